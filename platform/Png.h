#pragma once
// A decoder for the common PNG kinds: 8 bits per sample, grey, grey with alpha, RGB and RGBA,
// not interlaced. GDI+ decodes them too, but under Wine its first decode loads the imaging
// libraries and costs a large part of the program's start; pictures of any other kind are left
// to GDI+.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform {

struct TPngPixels {
    int Width = 0, Height = 0;
    bool HasAlpha = false;             // grey with alpha or RGBA: straight (not premultiplied)
    std::vector<uint32_t> Argb;        // Width * Height pixels, rows top-down, 0xAARRGGBB
};

// Whether the bytes begin with the PNG signature (say nothing of what follows it).
bool HasPngSignature(const uint8_t* data, size_t size) noexcept;

// True with the pixels when the bytes are a PNG of a kind decoded here and complete; false for
// anything else (another format or kind, damaged or truncated data), which the caller hands to
// the general decoder.
bool DecodeSimplePng(const uint8_t* data, size_t size, TPngPixels& out);

} // namespace Platform
