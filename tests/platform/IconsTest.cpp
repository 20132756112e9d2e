// Icons as .ico files: what the writer stores reads back, through the system's own icon loaders,
// as the pixels and transparency of the icon it was given; the shell's icon of a file.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Errors.h"
#include "Handles.h"
#include "Icons.h"

using namespace Platform;

namespace {

// Odd sizes on purpose: the width is no multiple of 32, so every mask row is padded.
constexpr int W = 20, H = 12;

BitmapHandle Dib(int width, int height, WORD bits, const void* pixels)
{
    struct {
        BITMAPINFOHEADER Header;
        RGBQUAD Colors[2];
    } info{};
    info.Header.biSize = sizeof info.Header;
    info.Header.biWidth = width;
    info.Header.biHeight = -height;
    info.Header.biPlanes = 1;
    info.Header.biBitCount = bits;
    info.Header.biCompression = BI_RGB;
    info.Colors[1] = {255, 255, 255, 0};
    void* memory = nullptr;
    BitmapHandle bitmap(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &memory, nullptr, 0));
    const size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
    if (bitmap) std::memcpy(memory, pixels, stride * size_t(height));
    return bitmap;
}

// A 1-bit mask of width x rows, set where transparent(x, y).
template <typename F>
std::vector<uint8_t> Mask(int rows, F transparent)
{
    const size_t stride = ((size_t(W) + 31) / 32) * 4;
    std::vector<uint8_t> bits(stride * size_t(rows));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < W; ++x)
            if (transparent(x, y)) bits[size_t(y) * stride + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
    return bits;
}

// The icon's pixels as 32-bit BGRA, top-down, as an icon made from a file gives them.
std::vector<uint32_t> PixelsOf(HICON icon, int& width, int& height)
{
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return {};
    BitmapHandle color(info.hbmColor), mask(info.hbmMask);
    BITMAP shape{};
    GetObjectW(color.Get(), sizeof shape, &shape);
    width = shape.bmWidth;
    height = shape.bmHeight;
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    WindowDC screen(nullptr);
    if (GetDIBits(screen.Get(), color.Get(), 0, UINT(height), pixels.data(), &bi, DIB_RGB_COLORS) != height) return {};
    return pixels;
}

uint32_t Alpha(uint32_t pixel) { return pixel >> 24; }

struct IconCase {
    const char* name;
    IconHandle (*make)();
    uint32_t (*expected)(int x, int y);   // BGRA as read back
};

// Straight alpha that varies over the icon: the writer must keep it as it is.
uint32_t AlphaPixel(int x, int y) { return (uint32_t(x * 12) << 24) | (uint32_t(y * 20) << 16) | 0x00004080u; }
IconHandle AlphaIcon()
{
    std::vector<uint32_t> pixels(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) pixels[size_t(y) * W + size_t(x)] = AlphaPixel(x, y);
    BitmapHandle color = Dib(W, H, 32, pixels.data());
    std::vector<uint8_t> maskBits = Mask(H, [](int, int) { return false; });
    BitmapHandle mask = Dib(W, H, 1, maskBits.data());
    ICONINFO info{TRUE, 0, 0, mask.Get(), color.Get()};
    return IconHandle(CreateIconIndirect(&info));
}

// No alpha channel at all: what the mask hides becomes transparent, the rest opaque.
bool Hidden(int x, int y) { return x < 5 || y >= 9; }
uint32_t MaskedPixel(int x, int y) { return (Hidden(x, y) ? 0u : 0xFF000000u) | 0x00336699u; }
IconHandle MaskedIcon()
{
    std::vector<uint32_t> pixels(size_t(W) * H, 0x00336699u);
    BitmapHandle color = Dib(W, H, 32, pixels.data());
    std::vector<uint8_t> maskBits = Mask(H, Hidden);
    BitmapHandle mask = Dib(W, H, 1, maskBits.data());
    ICONINFO info{TRUE, 0, 0, mask.Get(), color.Get()};
    return IconHandle(CreateIconIndirect(&info));
}

// Monochrome: the AND mask above the XOR mask in one bitmap; XOR set is white.
bool White(int x, int y) { return (x + y) % 3 == 0; }
uint32_t MonochromePixel(int x, int y)
{
    if (Hidden(x, y)) return White(x, y) ? 0x00FFFFFFu : 0u;
    return White(x, y) ? 0xFFFFFFFFu : 0xFF000000u;
}
IconHandle MonochromeIcon()
{
    std::vector<uint8_t> bits = Mask(H * 2, [](int x, int y) { return y < H ? Hidden(x, y) : White(x, y - H); });
    BitmapHandle mask = Dib(W, H * 2, 1, bits.data());
    ICONINFO info{TRUE, 0, 0, mask.Get(), nullptr};
    return IconHandle(CreateIconIndirect(&info));
}

void PrintTo(const IconCase& c, std::ostream* out) { *out << c.name; }

class IconFile : public ::testing::TestWithParam<IconCase> {};

} // namespace

TEST_P(IconFile, ReadsBackAsTheSameImage)
{
    const IconCase& c = GetParam();
    IconHandle icon = c.make();
    ASSERT_TRUE(icon) << c.name;
    std::vector<uint8_t> bytes = IconFileBytes(icon.Get());

    // One 32-bit image of the icon's size, right behind the directory.
    ASSERT_GT(bytes.size(), 22u + sizeof(BITMAPINFOHEADER));
    WORD dir[3];
    std::memcpy(dir, bytes.data(), sizeof dir);
    EXPECT_EQ(dir[0], 0);
    EXPECT_EQ(dir[1], 1);
    EXPECT_EQ(dir[2], 1);
    EXPECT_EQ(bytes[6], W);
    EXPECT_EQ(bytes[7], H);
    DWORD size = 0, offset = 0;
    std::memcpy(&size, &bytes[14], 4);
    std::memcpy(&offset, &bytes[18], 4);
    EXPECT_EQ(offset, 22u);
    const size_t maskStride = ((W + 31) / 32) * 4;
    EXPECT_EQ(size, sizeof(BITMAPINFOHEADER) + size_t(W) * H * 4 + maskStride * H);
    ASSERT_EQ(bytes.size(), offset + size);

    IconHandle loaded(CreateIconFromResourceEx(&bytes[offset], size, TRUE, 0x00030000, W, H, LR_DEFAULTCOLOR));
    ASSERT_TRUE(loaded) << c.name;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels = PixelsOf(loaded.Get(), width, height);
    ASSERT_EQ(width, W);
    ASSERT_EQ(height, H);
    int wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint32_t got = pixels[size_t(y) * W + size_t(x)], want = c.expected(x, y);
            // Fully transparent pixels carry no colour worth comparing.
            if (Alpha(want) == 0 ? Alpha(got) != 0 : got != want) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, IconFile,
                         ::testing::Values(IconCase{"alpha", AlphaIcon, AlphaPixel},
                                           IconCase{"masked", MaskedIcon, MaskedPixel},
                                           IconCase{"monochrome", MonochromeIcon, MonochromePixel}),
                         [](const auto& kind) { return std::string(kind.param.name); });

TEST(IconFiles, SavedFileLoadsAsAnIconAndFailuresRaise)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"varn-icons-test.ico";
    IconHandle icon = MaskedIcon();
    SaveIconToFile(icon.Get(), path);
    IconHandle loaded(static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE)));
    DeleteFileW(path.c_str());
    ASSERT_TRUE(loaded);
    int width = 0, height = 0;
    PixelsOf(loaded.Get(), width, height);
    EXPECT_EQ(width, W);
    EXPECT_EQ(height, H);

    EXPECT_THROW(IconFileBytes(nullptr), EInvalidGraphic);
    EXPECT_THROW(SaveIconToFile(icon.Get(), std::wstring(temp) + L"varn-no-such-folder\\x.ico"), EInOutError);
    // A system icon is shared, not owned: it is read all the same.
    EXPECT_GT(IconFileBytes(LoadIconW(nullptr, IDI_APPLICATION)).size(), 22u);
}

TEST(AssociatedIcon, ProgramsGiveTheirIconAndShortPathsSurviveTheLookup)
{
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_TRUE(AssociatedIcon(std::wstring(system) + L"\\notepad.exe"));
    EXPECT_FALSE(AssociatedIcon(std::wstring(system) + L"\\notepad.exe", 500));
    // With nothing found, the call writes this program's own (longer) path into its argument:
    // short texts, kept in place by the string itself, must not be the buffer it writes into.
    for (const wchar_t* shortPath : {L"C:\\a", L"x", L""}) {
        const std::wstring path = shortPath;
        EXPECT_FALSE(AssociatedIcon(path));
        EXPECT_EQ(path, shortPath);
    }
}
