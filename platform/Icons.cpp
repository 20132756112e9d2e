#include "Icons.h"
#include <shellapi.h>
#include <algorithm>
#include <cstring>
#include "Errors.h"
#include "Streams.h"

namespace Platform {

IconHandle AssociatedIcon(const std::wstring& file, WORD index)
{
    // The call writes the path of the file it took the icon from (the opening program, or this
    // module when it found nothing) back into its argument, up to MAX_PATH characters: it gets a
    // copy of at least that size, never the caller's text.
    std::wstring buffer = file;
    buffer.resize(std::max<size_t>(file.size(), MAX_PATH) + 1, L'\0');
    return IconHandle(ExtractAssociatedIconW(GetModuleHandleW(nullptr), buffer.data(), &index));
}

namespace {

#pragma pack(push, 1)
struct IconDir {
    WORD Reserved;
    WORD Type;    // 1: icon
    WORD Count;
};
struct IconDirEntry {
    BYTE Width;   // 0 stands for 256
    BYTE Height;
    BYTE ColorCount;
    BYTE Reserved;
    WORD Planes;
    WORD BitCount;
    DWORD BytesInRes;
    DWORD ImageOffset;
};
#pragma pack(pop)

// A bitmap's pixels as a top-down DIB: 32 bits a pixel, or 1 bit a pixel (rows of whole DWORDs).
std::vector<uint8_t> ReadBits(HDC dc, HBITMAP bitmap, int width, int height, WORD bitCount)
{
    struct {
        BITMAPINFOHEADER Header;
        RGBQUAD Colors[2];
    } info{};
    info.Header.biSize = sizeof info.Header;
    info.Header.biWidth = width;
    info.Header.biHeight = -height;
    info.Header.biPlanes = 1;
    info.Header.biBitCount = bitCount;
    info.Header.biCompression = BI_RGB;
    const size_t stride = ((size_t(width) * bitCount + 31) / 32) * 4;
    std::vector<uint8_t> bits(stride * size_t(height));
    if (GetDIBits(dc, bitmap, 0, UINT(height), bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) !=
        height)
        throw EInvalidGraphic(L"The icon's bitmaps cannot be read");
    return bits;
}

bool MaskBit(const std::vector<uint8_t>& mask, size_t stride, int x, int y)
{
    return (mask[size_t(y) * stride + size_t(x) / 8] >> (7 - x % 8)) & 1;
}

} // namespace

std::vector<uint8_t> IconFileBytes(HICON icon)
{
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) throw EInvalidGraphic(L"Not an icon");
    BitmapHandle color(info.hbmColor), mask(info.hbmMask);
    BITMAP shape{};
    if (!mask || !GetObjectW(mask.Get(), sizeof shape, &shape)) throw EInvalidGraphic(L"The icon has no mask");
    const int width = shape.bmWidth;
    // A monochrome icon keeps its AND mask above its XOR mask in one bitmap of twice the height.
    const int height = color ? shape.bmHeight : shape.bmHeight / 2;
    if (width <= 0 || height <= 0 || width > 256 || height > 256) throw EInvalidGraphic(L"Unsupported icon size");

    WindowDC screen(nullptr);
    const size_t maskStride = ((size_t(width) + 31) / 32) * 4;
    std::vector<uint8_t> andMask = ReadBits(screen.Get(), mask.Get(), width, color ? height : height * 2, 1);
    std::vector<uint8_t> pixels;   // BGRA, top-down
    if (color) {
        pixels = ReadBits(screen.Get(), color.Get(), width, height, 32);
        bool hasAlpha = false;
        for (size_t i = 3; i < pixels.size() && !hasAlpha; i += 4) hasAlpha = pixels[i] != 0;
        if (!hasAlpha)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3] = MaskBit(andMask, maskStride, x, y) ? 0 : 255;
    } else {
        pixels.resize(size_t(width) * size_t(height) * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
                std::memset(p, MaskBit(andMask, maskStride, x, y + height) ? 255 : 0, 3);
                p[3] = MaskBit(andMask, maskStride, x, y) ? 0 : 255;
            }
        andMask.resize(maskStride * size_t(height));   // the AND half only
    }

    const size_t xorSize = size_t(width) * size_t(height) * 4;
    const size_t andSize = maskStride * size_t(height);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height * 2;   // the XOR image and the AND mask
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    header.biSizeImage = DWORD(xorSize + andSize);

    IconDir dir{0, 1, 1};
    IconDirEntry entry{};
    entry.Width = BYTE(width & 0xFF);
    entry.Height = BYTE(height & 0xFF);
    entry.Planes = 1;
    entry.BitCount = 32;
    entry.BytesInRes = DWORD(sizeof header + xorSize + andSize);
    entry.ImageOffset = DWORD(sizeof dir + sizeof entry);

    std::vector<uint8_t> out;
    out.reserve(entry.ImageOffset + entry.BytesInRes);
    auto append = [&out](const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        out.insert(out.end(), bytes, bytes + size);
    };
    append(&dir, sizeof dir);
    append(&entry, sizeof entry);
    append(&header, sizeof header);
    // Both images are stored bottom-up.
    for (int y = height; y-- > 0;) append(&pixels[size_t(y) * size_t(width) * 4], size_t(width) * 4);
    for (int y = height; y-- > 0;) append(&andMask[size_t(y) * maskStride], maskStride);
    return out;
}

void SaveIconToFile(HICON icon, const std::wstring& path)
{
    std::vector<uint8_t> bytes = IconFileBytes(icon);
    TFileStream file(path, TFileMode::Create);
    if (file.Write(bytes.data(), bytes.size()) != bytes.size()) RaiseLastOSError(ERROR_WRITE_FAULT, path);
}

} // namespace Platform
