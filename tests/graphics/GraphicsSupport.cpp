#include "GraphicsSupport.h"
#include <cstdlib>
#include <zlib.h>
#include "Drawing.h"
#include "GdiPlus.h"
#include "Handles.h"

namespace GraphicsTest {

using namespace Platform;

std::unique_ptr<TBitmap> Surface(int width, int height, COLORREF colour)
{
    auto bitmap = std::make_unique<TBitmap>(width, height, TPixelFormat::pf32bit);
    bitmap->Canvas().Brush().SetColor(TColor(colour));
    bitmap->Canvas().FillRect(RECT{0, 0, width, height});
    GdiFlush();
    return bitmap;
}

// Writes the channels in memory order: blue, green, red. Alpha is used only for 32-bit bitmaps;
// other formats are stepped through at 3 bytes a pixel.
void FillPixels(TBitmap& bitmap, uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha)
{
    GdiFlush();
    const int bytes = bitmap.PixelFormat() == TPixelFormat::pf32bit ? 4 : 3;
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += bytes) {
            p[0] = blue;
            p[1] = green;
            p[2] = red;
            if (bytes == 4) p[3] = alpha;
        }
    }
}

// Swaps the stored blue, green, red into a COLORREF and drops alpha. The coordinates are not
// checked, so they must lie inside the bitmap.
COLORREF Rgb(const TBitmap& bitmap, int x, int y)
{
    GdiFlush();
    const int bytes = bitmap.PixelFormat() == TPixelFormat::pf32bit ? 4 : 3;
    const uint8_t* p = bitmap.ScanLine(y) + x * bytes;
    return RGB(p[2], p[1], p[0]);
}

// Only for 32-bit bitmaps: the offset assumes 4 bytes a pixel with alpha last.
uint8_t Alpha(const TBitmap& bitmap, int x, int y)
{
    GdiFlush();
    return bitmap.ScanLine(y)[x * 4 + 3];
}

// The match is exact, so a smoothed edge pixel one level off the background counts as ink. Alpha
// plays no part.
bool Ink(const TBitmap& bitmap, int x, int y, COLORREF background)
{
    return Rgb(bitmap, x, y) != background;
}

// Right and bottom are exclusive: a single ink pixel at (3, 5) gives {3, 5, 4, 6}.
RECT InkBounds(const TBitmap& bitmap, COLORREF background)
{
    // Starts inside out, so that the first ink pixel sets all four sides.
    RECT r{bitmap.Width(), bitmap.Height(), 0, 0};
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (Ink(bitmap, x, y, background)) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    // Any ink makes right at least 1, so 0 means none was found.
    if (r.right == 0) return RECT{};
    return r;
}

// The area is clipped to the bitmap first; one wholly outside counts 0.
int CountInk(const TBitmap& bitmap, const RECT& area, COLORREF background)
{
    int count = 0;
    for (int y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, bitmap.Height()); ++y)
        for (int x = std::max<LONG>(area.left, 0); x < std::min<LONG>(area.right, bitmap.Width()); ++x)
            if (Ink(bitmap, x, y, background)) ++count;
    return count;
}

// Row by row, so pixel (x, y) is at y * width + x.
std::vector<bool> InkMask(const TBitmap& bitmap, COLORREF background)
{
    std::vector<bool> mask;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) mask.push_back(Ink(bitmap, x, y, background));
    return mask;
}

namespace {

// Highest byte first, as PNG stores its numbers.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// The length counts the data alone, but the checksum covers the type as well.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    Put32(out, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

} // namespace

// Expects tightly packed rows of 8-bit samples. The filters are reused in turn down the rows: {0,
// 4} over three rows gives 0, 4, 0; an empty list means no filtering.
std::vector<uint8_t> MakePng(int width, int height, int colourType, const std::vector<uint8_t>& pixels,
                             const std::vector<uint8_t>& palette, const std::vector<uint8_t>& trns,
                             const std::vector<uint8_t>& filters)
{
    const int channels = colourType == 0 || colourType == 3 ? 1 : colourType == 4 ? 2 : colourType == 2 ? 3 : 4;
    const size_t rowBytes = size_t(width) * size_t(channels);
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        const uint8_t filter = filters.empty() ? 0 : filters[size_t(y) % filters.size()];
        raw.push_back(filter);
        const uint8_t* cur = pixels.data() + size_t(y) * rowBytes;
        const uint8_t* up = y ? cur - rowBytes : nullptr;
        for (size_t i = 0; i < rowBytes; ++i) {
            // Left, above and upper left neighbours, taken from the unfiltered pixels; those
            // outside the image count as 0.
            const int a = i >= size_t(channels) ? cur[i - size_t(channels)] : 0, b = up ? up[i] : 0;
            const int c = up && i >= size_t(channels) ? up[i - size_t(channels)] : 0;
            int predicted = 0;
            switch (filter) {
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            case 3: predicted = (a + b) / 2; break;
            case 4: {
                // The Paeth predictor: the neighbour nearest to a + b - c, ties going to a, then
                // b. With a = 10, b = 20, c = 15 the estimate is 15, so c is chosen.
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default: break;
            }
            // Wraps modulo 256: 5 less a prediction of 10 is stored as 251, and a decoder's
            // addition wraps back to 5.
            raw.push_back(uint8_t(cur[i] - predicted));
        }
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9);
    // compress2 has replaced the worst-case bound with the real length.
    packed.resize(packedSize);

    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, uint32_t(width));
    Put32(header, uint32_t(height));
    header.insert(header.end(), {8, uint8_t(colourType), 0, 0, 0});
    Chunk(png, "IHDR", header);
    // PNG requires the palette before tRNS, and both before the image data.
    if (!palette.empty()) Chunk(png, "PLTE", palette);
    if (!trns.empty()) Chunk(png, "tRNS", trns);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});
    return png;
}

bool RegisterIconFont()
{
    // Runs once per process; later calls get the same answer, even after a failure.
    static const bool registered = [] {
        HMODULE self = GetModuleHandleW(nullptr);
        HRSRC info = FindResourceW(self, L"font_segoe", MAKEINTRESOURCEW(10));   // RT_RCDATA
        HGLOBAL data = info ? LoadResource(self, info) : nullptr;
        void* bytes = data ? LockResource(data) : nullptr;
        if (!bytes) return false;
        DWORD fonts = 0;
        // Static, so that the font's handle outlives this call.
        static FontResource font(AddFontMemResourceEx(bytes, SizeofResource(self, info), nullptr, &fonts));
        return bool(font) && fonts > 0;
    }();
    return registered;
}

} // namespace GraphicsTest
