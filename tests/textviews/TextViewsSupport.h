// Shared pieces of the text and picture control tests: the kit with the program's icon font and
// a forced theme, PNG pictures made byte by byte, what a kit control shows (its front buffer with
// its children over it), and counting pixels of a colour.
#pragma once
#include <memory>
#include "ControlsSupport.h"
#include "GraphicsSupport.h"
#include "Quen.ThemeManager.h"

namespace TextViewsTest {

using Platform::TBitmap;
using Platform::TPicture;
using Quen::Colors::TColor;

// The kit set up once; every test starts in the light theme with the program's icon font.
class TextViews : public ControlsTest::KitControls {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
    // Light or dark, held against the Windows setting.
    static void UseTheme(bool dark);
};

// A PNG of width x height in one colour (0x00BBGGRR) with an alpha for every pixel (an opaque
// one has no alpha channel).
std::unique_ptr<TPicture> SolidPicture(int width, int height, TColor colour, uint8_t alpha = 255);
// An opaque PNG (no alpha channel) whose left half is one colour and whose right half another.
std::unique_ptr<TPicture> HalvesPicture(int width, int height, TColor left, TColor right);

// The control's front buffer with its kit children composed over it, as its window shows it.
std::unique_ptr<TBitmap> Shown(Quen::Controls::QNWindowsControl& control);
// Pixels of area within tolerance of the colour.
int CountColor(const TBitmap& bitmap, const RECT& area, TColor colour, int tolerance = 3);

} // namespace TextViewsTest
