#include <gtest/gtest.h>
#include <windows.h>
#include "Quen.Colors.h"

using namespace Quen::Colors;

namespace {
// System colour values as the kit names them: the high bit set, the index in the low byte.
TColor SystemColor(int index) { return TColor(0xFF000000u | unsigned(index)); }
}

TEST(ColorArithmetic, ChangeColorLightClampsEachChannel)
{
    struct Case { TColor in; int amount; TColor out; };
    const Case cases[] = {
        {0xD77800, 50, 0xFFAA32},   // the automatic accent shade: RGB 50, 170, 255
        {0x000000, -25, 0x000000},
        {0xFFFFFF, 25, 0xFFFFFF},
        {0x102030, -0x18, 0x000818},
        {0x7F7F7F, 0, 0x7F7F7F},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChangeColorLight(c.in, c.amount), c.out) << std::hex << c.in << " " << std::dec << c.amount;
}

TEST(ColorArithmetic, SystemColoursAreResolvedWhereTheArithmeticNeedsRgb)
{
    const TColor window = TColor(GetSysColor(COLOR_WINDOW));
    const TColor text = TColor(GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(ChangeColorLight(SystemColor(COLOR_WINDOW), 0), window);
    EXPECT_EQ(ColorToGrayScale(SystemColor(COLOR_WINDOWTEXT)), ColorToGrayScale(text));
    // Luminance reads the low bytes of the value itself: 0xFF00000F has channels 0x0F, 0, 0.
    EXPECT_EQ(GetColorLuminance(SystemColor(COLOR_BTNFACE)), 0x0F / 3);
    // Blending uses the value as it stands, so the high byte never reaches the result.
    EXPECT_EQ(ColorBlend(SystemColor(0x30), 0x000000, 0), 0x000030);
}

TEST(ColorArithmetic, LuminanceGreyAndTextColour)
{
    struct Case { TColor in; int luminance; TColor grey; TColor text; };
    const Case cases[] = {
        {0x969696, 150, 0x969696, 0xF3F3F3},   // 150 is still dark
        {0x979797, 151, 0x979797, 0x202020},
        {0x0000FF, 85, 0x555555, 0xF3F3F3},
        {0xFFFFFF, 255, 0xFFFFFF, 0x202020},
        {0x000000, 0, 0x000000, 0xF3F3F3},
        {0x010203, 2, 0x020202, 0xF3F3F3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetColorLuminance(c.in), c.luminance) << std::hex << c.in;
        EXPECT_EQ(ColorToGrayScale(c.in), c.grey) << std::hex << c.in;
        EXPECT_EQ(GetTextColorFromBackground(c.in), c.text) << std::hex << c.in;
    }
}

TEST(ColorArithmetic, ColorBlendTruncatesTowardZero)
{
    struct Case { TColor a, b; uint8_t amount; TColor out; };
    const Case cases[] = {
        {0x000000, 0xFFFFFF, 128, 0x808080},
        {0x0A0A0A, 0x000000, 128, 0x050505},   // 10 - 1280 / 255: the quotient 5.02 truncates to 5
        {0x123456, 0xABCDEF, 0, 0x123456},
        {0x123456, 0xABCDEF, 255, 0xABCDEF},
        {0xFF0000, 0x0000FF, 1, 0xFE0001},     // blue 255 - 255/255, red 0 + 255/255
        {0x000001, 0x000000, 254, 0x000001},   // 1 - 254/255 truncates to 1, not 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorBlend(c.a, c.b, c.amount), c.out) << std::hex << c.a << " " << c.b << " " << int(c.amount);
}
