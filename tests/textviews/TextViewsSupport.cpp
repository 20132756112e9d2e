/*
 * Forces a known theme and icon font around each test, and builds the pictures and pixel counts
 * that the tests compare. The picture makers fill an RGBA byte buffer row by row and pass it
 * through PNG encoding and loading, so the pictures come from the real decoder. A control is drawn
 * into a bitmap, whose pixels can then be counted by colour.
 */
#include "TextViewsSupport.h"
#include <vector>

using namespace Platform;

namespace TextViewsTest {

void TextViews::SetUpTestSuite()
{
    KitControls::SetUpTestSuite();
    GraphicsTest::RegisterIconFont();
    Quen::ThemeManager::ThemeManager().IconFont = L"Segoe Fluent Icons";
}

void TextViews::SetUp()
{
    UseTheme(false);
}

void TextViews::TearDown()
{
    // The theme manager is shared between tests, so a test that went dark must not leave that
    // behind.
    UseTheme(false);
}

void TextViews::UseTheme(bool dark)
{
    Quen::ThemeManager::ThemeManager().SetDarkThemeMode(dark ? Quen::ThemeManager::QNDarkSetting::ForceDark
                                                             : Quen::ThemeManager::QNDarkSetting::ForceLight);
}

namespace {
// An RGB PNG (no alpha channel) when every pixel is opaque, else an RGBA one.
std::unique_ptr<TPicture> PictureOf(int width, int height, const std::vector<uint8_t>& rgba)
{
    bool opaque = true;
    // Alpha is each fourth byte, starting at index 3. One value below 255 keeps the alpha channel
    // for the whole picture.
    for (size_t i = 3; i < rgba.size(); i += 4) opaque = opaque && rgba[i] == 255;
    std::vector<uint8_t> rgb;
    if (opaque)
        for (size_t i = 0; i < rgba.size(); ++i)
            if (i % 4 != 3) rgb.push_back(rgba[i]);
    // In PNG, colour type 2 is RGB and 6 is RGBA. The buffer passed must match the type: three or
    // four bytes a pixel.
    const std::vector<uint8_t> png = GraphicsTest::MakePng(width, height, opaque ? 2 : 6, opaque ? rgb : rgba);
    auto picture = std::make_unique<TPicture>();
    picture->LoadFromBuffer(png.data(), png.size());
    return picture;
}

void Append(std::vector<uint8_t>& rgba, TColor colour, uint8_t alpha)
{
    // Red is the lowest byte of a TColor, so 0x00BBGGRR is stored as RR, GG, BB.
    rgba.insert(rgba.end(), {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), alpha});
}
} // namespace

std::unique_ptr<TPicture> SolidPicture(int width, int height, TColor colour, uint8_t alpha)
{
    std::vector<uint8_t> rgba;
    for (int i = 0; i < width * height; ++i) Append(rgba, colour, alpha);
    return PictureOf(width, height, rgba);
}

std::unique_ptr<TPicture> HalvesPicture(int width, int height, TColor left, TColor right)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) Append(rgba, x < width / 2 ? left : right, 255);
    return PictureOf(width, height, rgba);
}

std::unique_ptr<TBitmap> Shown(Quen::Controls::QNWindowsControl& control)
{
    auto bitmap = std::make_unique<TBitmap>(control.Width(), control.Height());
    control.DrawTo(bitmap->Canvas(), control.AbsoluteRect());
    // GDI may batch drawing calls; flushing completes them before the pixels are read from memory.
    GdiFlush();
    return bitmap;
}

int CountColor(const TBitmap& bitmap, const RECT& area, TColor colour, int tolerance)
{
    int count = 0;
    // The area is clipped to the bitmap, so one that reaches outside counts just the pixels that
    // exist.
    for (int y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, bitmap.Height()); ++y)
        for (int x = std::max<LONG>(area.left, 0); x < std::min<LONG>(area.right, bitmap.Width()); ++x)
            if (ControlsTest::NearColor(ControlsTest::BufferPixel(bitmap, x, y), colour, tolerance)) ++count;
    return count;
}

} // namespace TextViewsTest
