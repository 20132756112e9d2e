// The kit's sets, percentages, key names, GDI+ colours and rectangle helpers.
#include <gtest/gtest.h>
#include "GraphicsSupport.h"
#include "Quen.Graphics.h"
#include "Quen.Types.h"

using namespace Quen::Types;
using namespace Quen::Graphics;

// A set is stored as one unsigned value in which each member owns the bit numbered by its enum
// ordinal, so reordering an enum changes these numbers. The three flags together give 1 + 2 + 8 =
// 11.
TEST(KitSets, MembersAreBitsOfTheirOrdinals)
{
    // The redraw flag values the base control names: 11 and 27.
    const QNRedrawFlags plain{QNRedrawFlag::RedrawBuffer, QNRedrawFlag::Paint, QNRedrawFlag::UpdateChildren};
    EXPECT_EQ(plain.Bits(), 11u);
    // Adding UpdateAbove raises 11 by 16, which puts it at ordinal 4.
    EXPECT_EQ((plain + QNRedrawFlags{QNRedrawFlag::UpdateAbove}).Bits(), 27u);
    EXPECT_TRUE(QNRedrawFlags::FromBits(27).Contains(QNRedrawFlag::UpdateAbove));
    EXPECT_FALSE(plain.Contains(QNRedrawFlag::Force));

    QNTextFlags text{QNTextFlag::WordWrap, QNTextFlag::Center};
    // Both calls change the set in place and can be chained; WordWrap is gone again before the
    // comparisons below.
    text.Include(QNTextFlag::TrimPath).Exclude(QNTextFlag::WordWrap);
    EXPECT_EQ(text, (QNTextFlags{QNTextFlag::Center, QNTextFlag::TrimPath}));
    EXPECT_EQ(text.Bits(), (1u << 5) | (1u << 15));
    // Minus drops the members of the right-hand set, and the product keeps only shared ones: Left
    // is not in the text set, so it does not appear.
    EXPECT_EQ(text - QNTextFlags{QNTextFlag::Center}, (QNTextFlags{QNTextFlag::TrimPath}));
    EXPECT_EQ((text * QNTextFlags{QNTextFlag::Center, QNTextFlag::Left}), (QNTextFlags{QNTextFlag::Center}));
    EXPECT_TRUE(QNFocusFlags{}.Empty());
}

TEST(KitPercent, FractionAndAlphaByte)
{
    struct Case { QNPercent value; uint8_t alpha; };
    // Out-of-range percentages are clamped to 0 and 255. The rest are rounded, not truncated: 50
    // gives 127.5 and so 128, 10 gives 25.5 and so 26, 99.9 gives 254.7 and so 255.
    const Case cases[] = {{0, 0}, {50, 128}, {100, 255}, {150, 255}, {-5, 0}, {10, 26}, {99.9f, 255}};
    for (const auto& c : cases) EXPECT_EQ(PercentToAlpha(c.value), c.alpha) << c.value;
    EXPECT_FLOAT_EQ(PercentToFraction(25), 0.25f);
}

TEST(KitKeys, VirtualKeysMapToTheKeysControlsHandle)
{
    struct Case { unsigned key; QNSpecialUsageKey name; };
    // Delete, Space and letters have no name of their own here and must come back as Unknown.
    const Case cases[] = {
        {VK_LEFT, QNSpecialUsageKey::Left}, {VK_UP, QNSpecialUsageKey::Up}, {VK_RIGHT, QNSpecialUsageKey::Right},
        {VK_DOWN, QNSpecialUsageKey::Down}, {VK_PRIOR, QNSpecialUsageKey::PageUp},
        {VK_NEXT, QNSpecialUsageKey::PageDown}, {VK_TAB, QNSpecialUsageKey::Tab},
        {VK_CONTROL, QNSpecialUsageKey::Ctrl}, {VK_SHIFT, QNSpecialUsageKey::Shift}, {VK_MENU, QNSpecialUsageKey::Alt},
        {VK_RETURN, QNSpecialUsageKey::Enter}, {VK_ESCAPE, QNSpecialUsageKey::Esc},
        {VK_HOME, QNSpecialUsageKey::ToHome}, {VK_END, QNSpecialUsageKey::ToEnd},
        {VK_INSERT, QNSpecialUsageKey::Insert}, {'A', QNSpecialUsageKey::Unknown},
        {VK_DELETE, QNSpecialUsageKey::Unknown}, {VK_SPACE, QNSpecialUsageKey::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(GetSpecialUsageKey(c.key), c.name) << c.key;
}

TEST(AlphaColors, ChannelsSwapAndSystemColoursResolve)
{
    const QNAlphaColor c = ToAlphaColor(0x123456, 0x80);   // TColor 0x00BBGGRR
    // Red moves from the lowest byte to the third and blue the other way, while green stays; alpha
    // fills the top byte.
    EXPECT_EQ(c.Value, 0x80563412u);
    EXPECT_EQ(c.Red(), 0x56);
    EXPECT_EQ(c.Green(), 0x34);
    EXPECT_EQ(c.Blue(), 0x12);
    EXPECT_EQ(c.Alpha(), 0x80);

    // A system colour constant holds an index instead of channels, so the expected value is read
    // from Windows at run time.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const QNAlphaColor button = ToAlphaColor(Platform::clBtnFace, 255);
    EXPECT_EQ(button.Red(), GetRValue(face));
    EXPECT_EQ(button.Green(), GetGValue(face));
    EXPECT_EQ(button.Blue(), GetBValue(face));
    EXPECT_EQ(button.Alpha(), 255);
}

TEST(Rectangles, RoundRectsAndGeometryHelpers)
{
    const QNRoundRect one(RECT{1, 2, 101, 42}, 8);
    EXPECT_EQ(one.Width(), 100);
    EXPECT_EQ(one.Height(), 40);
    EXPECT_EQ(one.BottomRight, 8);
    // Two different radii become one: the mean of 6 and 9 is 7.5, cut to 7.
    const QNRoundRect settings(RECT{0, 0, 10, 10}, 6, 9);   // a control's round width and height
    EXPECT_EQ(settings.TopLeft, 7);
    EXPECT_EQ(settings.BottomLeft, 7);

    // The points are the top right and bottom left corners, so the edges have to be sorted.
    EXPECT_EQ(PointsToRect(POINT{30, 5}, POINT{10, 25}), (RECT{10, 5, 30, 25}));
    // The shift is the distance between the top left corners of the last two rectangles, (5, -5);
    // their sizes play no part.
    EXPECT_EQ(TranslateRect(RECT{1, 1, 5, 5}, RECT{10, 10, 20, 20}, RECT{15, 5, 16, 6}), (RECT{6, -4, 10, 0}));
    // Width and height shrink to a quarter, 100 x 20 to 25 x 5, with the top left corner fixed.
    EXPECT_EQ(PercentageOfRect(RECT{10, 10, 110, 30}, 25), (RECT{10, 10, 35, 15}));
    EXPECT_EQ(OffsetRectBy(RECT{0, 0, 2, 2}, 3, -1), (RECT{3, -1, 5, 1}));
}
