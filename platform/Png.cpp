#include "Png.h"
#include <zlib.h>
#include <cstdlib>
#include <cstring>

namespace Platform {

namespace {

uint32_t BigEndian32(const uint8_t* p) noexcept
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

int Paeth(int a, int b, int c) noexcept
{
    // The predictor nearest to a + b - c; the distances written without that sum.
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Undoes the row filters in place; false for an unknown filter type. The row above the first
// is zeros, as is everything left of a row's first pixel.
bool Unfilter(std::vector<uint8_t>& raw, size_t rowBytes, size_t rows, size_t bpp)
{
    const size_t stride = rowBytes + 1;
    const std::vector<uint8_t> zeros(rowBytes);
    for (size_t y = 0; y < rows; ++y) {
        uint8_t* row = raw.data() + y * stride;
        uint8_t* cur = row + 1;
        const uint8_t* up = y ? raw.data() + (y - 1) * stride + 1 : zeros.data();
        switch (row[0]) {
        case 0: break;
        case 1:
            for (size_t i = bpp; i < rowBytes; ++i) cur[i] = uint8_t(cur[i] + cur[i - bpp]);
            break;
        case 2:
            for (size_t i = 0; i < rowBytes; ++i) cur[i] = uint8_t(cur[i] + up[i]);
            break;
        case 3:
            for (size_t i = 0; i < bpp; ++i) cur[i] = uint8_t(cur[i] + (up[i] >> 1));
            for (size_t i = bpp; i < rowBytes; ++i) cur[i] = uint8_t(cur[i] + ((cur[i - bpp] + up[i]) >> 1));
            break;
        case 4:
            for (size_t i = 0; i < bpp; ++i) cur[i] = uint8_t(cur[i] + up[i]);
            for (size_t i = bpp; i < rowBytes; ++i) cur[i] = uint8_t(cur[i] + Paeth(cur[i - bpp], up[i], up[i - bpp]));
            break;
        default: return false;
        }
    }
    return true;
}

} // namespace

bool HasPngSignature(const uint8_t* data, size_t size) noexcept
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return data && size >= sizeof signature && std::memcmp(data, signature, sizeof signature) == 0;
}

bool DecodeSimplePng(const uint8_t* data, size_t size, TPngPixels& out)
{
    if (size < 8 + 25 || !HasPngSignature(data, size)) return false;
    size_t pos = 8;
    uint32_t width = 0, height = 0;
    size_t channels = 0;
    bool header = false, end = false;
    std::vector<uint8_t> compressed;
    while (pos + 12 <= size) {
        const uint32_t length = BigEndian32(data + pos);
        const uint8_t* type = data + pos + 4;
        if (length > size - pos - 12) return false;   // a chunk past the end: truncated
        const uint8_t* body = data + pos + 8;
        // A damaged chunk is the general decoder's to refuse.
        if (crc32(crc32(0L, Z_NULL, 0), type, uInt(length) + 4) != BigEndian32(body + length)) return false;
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (header || length != 13) return false;
            width = BigEndian32(body);
            height = BigEndian32(body + 4);
            const uint8_t depth = body[8], colour = body[9], interlace = body[12];
            if (depth != 8 || body[10] != 0 || body[11] != 0 || interlace != 0) return false;
            switch (colour) {
            case 0: channels = 1; break;
            case 2: channels = 3; break;
            case 4: channels = 2; break;
            case 6: channels = 4; break;
            default: return false;   // palette pictures go to the general decoder
            }
            // Sizes a window could ever show; anything bigger is left to the general decoder.
            if (width == 0 || height == 0 || width > 16384 || height > 16384) return false;
            header = true;
        } else if (!header) {
            return false;            // IHDR must come first
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            compressed.insert(compressed.end(), body, body + length);
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            // A suggested palette of a true-colour picture: nothing to draw with.
        } else if (std::memcmp(type, "tRNS", 4) == 0 || std::memcmp(type, "gAMA", 4) == 0 ||
                   std::memcmp(type, "iCCP", 4) == 0) {
            return false;            // transparency keyed on a colour, or colour corrections: GDI+'s job
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            end = true;
            break;
        } else if (!(type[0] & 0x20)) {
            return false;            // an unknown critical chunk
        }
        pos += size_t(length) + 12;
    }
    if (!header || !end || compressed.empty()) return false;
    const size_t rowBytes = size_t(width) * channels;
    const size_t rawSize = (rowBytes + 1) * height;
    // Deflate packs at most about 1032 bytes into one: a header promising more than its data can
    // hold is not worth a buffer of its size.
    if (rawSize / 1032 > compressed.size() + 1) return false;
    // One spare byte tells data that inflates to more than the picture holds.
    std::vector<uint8_t> raw(rawSize + 1);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = compressed.data();
    z.avail_in = uInt(compressed.size());
    z.next_out = raw.data();
    z.avail_out = uInt(raw.size());
    const int rc = inflate(&z, Z_FINISH);
    const size_t produced = raw.size() - z.avail_out;
    inflateEnd(&z);
    if (rc != Z_STREAM_END || produced != rawSize) return false;
    raw.pop_back();
    if (!Unfilter(raw, rowBytes, height, channels)) return false;
    out.Width = int(width);
    out.Height = int(height);
    out.HasAlpha = channels == 2 || channels == 4;
    out.Argb.resize(size_t(width) * height);
    uint32_t* dst = out.Argb.data();
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* s = raw.data() + y * (rowBytes + 1) + 1;
        switch (channels) {
        case 1:
            for (size_t x = 0; x < width; ++x, ++s) *dst++ = 0xFF000000u | uint32_t(s[0]) * 0x010101u;
            break;
        case 2:
            for (size_t x = 0; x < width; ++x, s += 2) *dst++ = uint32_t(s[1]) << 24 | uint32_t(s[0]) * 0x010101u;
            break;
        case 3:
            for (size_t x = 0; x < width; ++x, s += 3)
                *dst++ = 0xFF000000u | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
            break;
        default:
            for (size_t x = 0; x < width; ++x, s += 4)
                *dst++ = uint32_t(s[3]) << 24 | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
            break;
        }
    }
    return true;
}

} // namespace Platform
