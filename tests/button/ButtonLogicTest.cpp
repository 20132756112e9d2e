// The button's layout and colour rules, without windows or fonts: the text metrics are given as
// numbers, the theme's colours as a fixed set.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include "Quen.Button.h"

using namespace Quen::Button;
using Platform::TLayout;
using Quen::Types::QNButtonKind;
using Quen::Types::QNDrawLayout;
using Quen::Types::QNTextFlag;

namespace {

// RECT has no stream operator, so failure messages go through here; the order is left, top, right,
// bottom, the same as in the expected values of the tables.
std::string Text(const RECT& r)
{
    std::ostringstream out;
    out << '(' << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << ')';
    return out.str();
}
// EqualRect compares the four edges, so the place of a rectangle without width is checked too:
// (85, 8, 85, 27) is not the same as (60, 8, 60, 27).
bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }
// Equal edges pass: a rectangle without width or height is accepted, and only one whose right or
// bottom edge lies before its left or top edge fails.
bool NotInverted(const RECT& r) { return r.right >= r.left && r.bottom >= r.top; }

// A 140 x 35 button with the default insets: caption rectangle (8, 8, 132, 27) (3 + 5 on each side).
QNButtonLayoutInput Plain()
{
    // Tests start from this input and change the fields they are about. What is not set here keeps
    // its default, including the margin and line width that add up to the 3 above, so a change of
    // those defaults moves nearly every expected rectangle.
    QNButtonLayoutInput in;
    in.ClientRect = RECT{0, 0, 140, 35};
    in.ContentRect = RECT{0, 0, 140, 35};
    // The icon size and the height of stacked text both follow from this: Round(16 x 1.25) = 20
    // for the icon, and 16 for each text line.
    in.TextHeight = 16;
    in.TextWidth = 40;
    return in;
}

QNTextFlags Flags(std::initializer_list<QNTextFlag> flags) { return QNTextFlags(flags); }

} // namespace

// Without an icon the text rectangle is the whole caption rectangle, so the two alignments show up
// only in the flags. The rows with wordWrap false expect the WordWrap flag all the same.
TEST(ButtonLayout, ACaptionAloneFillsTheCaptionRectangleAndAlwaysWraps)
{
    struct Case {
        TLayout h, v;
        bool wordWrap;
        QNTextFlags flags;
    } cases[] = {
        {TLayout::Center, TLayout::Center, true, Flags({QNTextFlag::WordWrap, QNTextFlag::Center, QNTextFlag::VerticalCenter})},
        {TLayout::Beginning, TLayout::Beginning, false, Flags({QNTextFlag::WordWrap, QNTextFlag::Left, QNTextFlag::Top})},
        {TLayout::Ending, TLayout::Ending, false, Flags({QNTextFlag::WordWrap, QNTextFlag::Right, QNTextFlag::Bottom})},
        {TLayout::Beginning, TLayout::Ending, true, Flags({QNTextFlag::WordWrap, QNTextFlag::Left, QNTextFlag::Bottom})},
    };
    for (const Case& c : cases) {
        QNButtonLayoutInput in = Plain();
        in.Horizontal = c.h;
        in.Vertical = c.v;
        in.WordWrap = c.wordWrap;
        const QNButtonLayout out = LayOutButton(in);
        EXPECT_TRUE(Same(out.CaptionRect, RECT{8, 8, 132, 27})) << Text(out.CaptionRect);
        EXPECT_TRUE(Same(out.TextRect, out.CaptionRect)) << Text(out.TextRect);
        // Comparing the whole set also catches a flag too many, such as Left together with Center,
        // which a check with Contains would let through.
        EXPECT_EQ(out.TextFlags.Bits(), c.flags.Bits()) << int(c.h) << " " << int(c.v);
    }
}

// The inset is 4 + 5 + 5 = 14 and is taken from ContentRect, not ClientRect: 2 + 14 = 16, 1 + 14 =
// 15, 138 - 14 = 124, 34 - 14 = 20. Rounding 4.5 to the even 4 would give (15, 14, 125, 21), so
// the expected values also fix that a half is rounded up.
TEST(ButtonLayout, TheInsetIsMarginPlusTheRoundedLineWidthPlusFive)
{
    QNButtonLayoutInput in = Plain();
    in.ContentRect = RECT{2, 1, 138, 34};   // padding of the base control
    in.Margin = 4;
    in.LineWidth = 4.5;                     // rounds to 5
    const QNButtonLayout out = LayOutButton(in);
    // The two input rectangles differ in this test, so it shows which one each output comes from:
    // DrawRect from ClientRect, MainRect from ContentRect.
    EXPECT_TRUE(Same(out.DrawRect, RECT{0, 0, 140, 35}));
    EXPECT_TRUE(Same(out.MainRect, in.ContentRect));
    EXPECT_TRUE(Same(out.CaptionRect, RECT{16, 15, 124, 20})) << Text(out.CaptionRect);
}

// The chevron is cut from the right end of the caption rectangle, and the caption ends 5 pixels
// before it. With a text height of 41 the chevron starts at 132 - 41 = 91 and the caption ends at
// 91 - 5 = 86; with 30 or less they are 102 and 97.
TEST(ButtonLayout, TheDropdownChevronTakesAtLeastThirtyPixels)
{
    struct Case {
        int textHeight;
        RECT indicator, caption;
    } cases[] = {
        {16, {102, 8, 132, 27}, {8, 8, 97, 27}},    // a small font: still 30 wide
        {30, {102, 8, 132, 27}, {8, 8, 97, 27}},
        {41, {91, 8, 132, 27}, {8, 8, 86, 27}},     // a large one: as wide as its line
    };
    for (const Case& c : cases) {
        QNButtonLayoutInput in = Plain();
        in.Dropdown = true;
        in.TextHeight = c.textHeight;
        const QNButtonLayout out = LayOutButton(in);
        EXPECT_TRUE(Same(out.IndicatorRect, c.indicator)) << c.textHeight << " " << Text(out.IndicatorRect);
        EXPECT_TRUE(Same(out.CaptionRect, c.caption)) << c.textHeight << " " << Text(out.CaptionRect);
    }
}

// At another scale the fixed gaps (the inset's five pixels, the chevron's thirty and the gap
// before it, the icon's gap) scale with the margin, the line width and the font: the whole
// layout is the 96-dpi one times the factor, within rounding.
TEST(ButtonLayout, TheFixedGapsFollowTheScale)
{
    struct Case {
        bool dropdown;
        bool image;
        RECT caption, indicator;
    } cases[] = {
        // 210 x 53: inset Round(4.5) + Round(7.5) = 13.
        {false, false, {13, 13, 197, 40}, {0, 0, 0, 0}},
        // The chevron: max(24, 45) wide, then Round(7.5) = 8 before it.
        {true, false, {13, 13, 144, 40}, {152, 13, 197, 40}},
        // The icon Round(24 x 1.25) = 30 at the left, the text Round(7.5) = 8 after it.
        {false, true, {13, 13, 197, 40}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        QNButtonLayoutInput in;
        in.ClientRect = in.ContentRect = RECT{0, 0, 210, 53};
        in.LineWidth = 4.5;
        in.TextHeight = 24;
        in.TextWidth = 60;
        in.Scale = 1.5;
        in.Dropdown = c.dropdown;
        in.HasImage = c.image;
        in.Horizontal = TLayout::Beginning;
        const QNButtonLayout out = LayOutButton(in);
        EXPECT_TRUE(Same(out.CaptionRect, c.caption)) << Text(out.CaptionRect);
        if (c.dropdown) {
            EXPECT_TRUE(Same(out.IndicatorRect, c.indicator)) << Text(out.IndicatorRect);
        }
        if (c.image) {
            EXPECT_EQ(out.ImageRect.right - out.ImageRect.left, 30);
            EXPECT_EQ(out.TextRect.left, out.ImageRect.right + 8);
        }
    }
}

// The room a caption has on one line: the caption rectangle, less the icon and its gap beside it.
TEST(ButtonLayout, TheCaptionsLineRoomLeavesOutTheIconBesideIt)
{
    struct Case {
        bool image;
        QNDrawLayout layout;
        double scale;
        int room;
    } cases[] = {
        {false, QNDrawLayout::Left, 1.0, 124},
        {true, QNDrawLayout::Left, 1.0, 124 - 20 - 5},
        {true, QNDrawLayout::Right, 1.0, 124 - 20 - 5},
        {true, QNDrawLayout::Top, 1.0, 124},          // stacked, the caption keeps the whole width
        {false, QNDrawLayout::Left, 1.5, 140 - 2 * (3 + 8)},
    };
    for (const Case& c : cases) {
        QNButtonLayoutInput in = Plain();
        in.HasImage = c.image;
        in.ImageLayout = c.layout;
        in.Scale = c.scale;
        in.TextWidth = 500;   // what the caption measures does not change its room
        EXPECT_EQ(CaptionLineRoom(in), c.room) << c.image << " " << int(c.layout) << " " << c.scale;
    }
}

TEST(ButtonLayout, AnIconBesideTheCaption)
{
    // Caption rectangle 124 x 19 at (8, 8); icon size Round(16 x 1.25) = 20; text 40 wide. The icon
    // is one pixel higher than the rectangle: centred, it moves by (19 - 20) div 2 = 0.
    struct Case {
        // The side decides which part comes first. A gap of 5 pixels lies between the parts and is
        // not counted in the block's width: centred with the icon at the left, the icon ends at 60
        // and the text runs from 65 to 105. With Right and Ending the block starts at 132 - 60 =
        // 72, the text ends at 112 and the icon starts at 117.
        QNDrawLayout side;
        TLayout h, v;
        int textWidth;
        bool showText;
        RECT image, text;
        // The horizontal flag is Left in each row, because the horizontal alignment has already
        // moved the block as a whole. The vertical flag still follows the vertical alignment.
        QNTextFlags flags;
    } cases[] = {
        // centred: the block of 20 + 40 starts at 8 + Round((124 - 60) / 2) = 40
        {QNDrawLayout::Left, TLayout::Center, TLayout::Center, 40, true, {40, 8, 60, 28}, {65, 8, 105, 27},
         Flags({QNTextFlag::WordWrap, QNTextFlag::Left, QNTextFlag::VerticalCenter})},
        {QNDrawLayout::Right, TLayout::Center, TLayout::Center, 40, true, {85, 8, 105, 28}, {40, 8, 80, 27},
         Flags({QNTextFlag::WordWrap, QNTextFlag::Left, QNTextFlag::VerticalCenter})},
        {QNDrawLayout::Left, TLayout::Beginning, TLayout::Beginning, 40, true, {8, 8, 28, 28}, {33, 8, 73, 27},
         Flags({QNTextFlag::WordWrap, QNTextFlag::Left, QNTextFlag::Top})},
        {QNDrawLayout::Right, TLayout::Ending, TLayout::Ending, 40, true, {117, 7, 137, 27}, {72, 8, 112, 27},
         Flags({QNTextFlag::WordWrap, QNTextFlag::Left, QNTextFlag::Bottom})},
        // a caption wider than the room beside the icon: cut to 104 and started at the left
        {QNDrawLayout::Left, TLayout::Center, TLayout::Center, 300, true, {8, 8, 28, 28}, {33, 8, 137, 27},
         Flags({QNTextFlag::WordWrap, QNTextFlag::Left, QNTextFlag::VerticalCenter})},
        // no text shown: the icon alone is centred
        {QNDrawLayout::Left, TLayout::Center, TLayout::Center, 0, false, {60, 8, 80, 28}, {85, 8, 85, 27},
         Flags({QNTextFlag::WordWrap, QNTextFlag::Left, QNTextFlag::VerticalCenter})},
    };
    for (const Case& c : cases) {
        QNButtonLayoutInput in = Plain();
        in.HasImage = true;
        in.ImageLayout = c.side;
        in.Horizontal = c.h;
        in.Vertical = c.v;
        // Hidden text reaches the layout as a width of 0. The icon is then centred alone, at 8 +
        // (124 - 20) / 2 = 60, and the text rectangle still follows after the gap, at 85, without
        // any width.
        in.TextWidth = c.showText ? c.textWidth : 0;
        const QNButtonLayout out = LayOutButton(in);
        EXPECT_EQ(out.ImageSize, 20);
        EXPECT_TRUE(Same(out.ImageRect, c.image)) << int(c.side) << " " << c.textWidth << " " << Text(out.ImageRect);
        EXPECT_TRUE(Same(out.TextRect, c.text)) << int(c.side) << " " << c.textWidth << " " << Text(out.TextRect);
        EXPECT_EQ(out.TextFlags.Bits(), c.flags.Bits()) << int(c.side) << " " << c.textWidth;
    }
}

// The stacked text rectangle keeps the full caption width, and only its height depends on the
// text. The 5-pixel gap is again outside the block: with Ending, 50 pixels of text need one line,
// the block is 20 + 16 = 36 high and starts at 92 - 36 = 56, and the text starts at 76 + 5 = 81.
TEST(ButtonLayout, AnIconAboveOrBelowTheCaption)
{
    // A 100 x 100 button: caption rectangle (8, 8, 92, 92), 84 wide; icon 20; line height 16.
    struct Case {
        QNDrawLayout side;
        TLayout h, v;
        // A width of 2000 needs Ceil(2000 / 84) = 24 lines, 384 pixels, which is cut to 84 - 20 =
        // 64; the text then runs from 33 to 97.
        int textWidth;
        RECT image, text;
        // The vertical flag follows the icon's side, not the vertical alignment: Top under an
        // icon, Bottom above one, so the text stays next to the icon. The horizontal alignment
        // becomes the horizontal flag.
        QNTextFlags flags;
    } cases[] = {
        // 200 pixels of text need Ceil(200 / 84) = 3 lines: 48 high; block 68 centred at 8 + 8
        {QNDrawLayout::Top, TLayout::Center, TLayout::Center, 200, {40, 16, 60, 36}, {8, 41, 92, 89},
         Flags({QNTextFlag::WordWrap, QNTextFlag::Top, QNTextFlag::Center})},
        {QNDrawLayout::Bottom, TLayout::Center, TLayout::Center, 200, {40, 69, 60, 89}, {8, 16, 92, 64},
         Flags({QNTextFlag::WordWrap, QNTextFlag::Bottom, QNTextFlag::Center})},
        {QNDrawLayout::Top, TLayout::Beginning, TLayout::Beginning, 50, {8, 8, 28, 28}, {8, 33, 92, 49},
         Flags({QNTextFlag::WordWrap, QNTextFlag::Top, QNTextFlag::Left})},
        {QNDrawLayout::Top, TLayout::Ending, TLayout::Ending, 50, {72, 56, 92, 76}, {8, 81, 92, 97},
         Flags({QNTextFlag::WordWrap, QNTextFlag::Top, QNTextFlag::Right})},
        // too many lines for the height: cut to height - icon and started at the top
        {QNDrawLayout::Top, TLayout::Center, TLayout::Center, 2000, {40, 8, 60, 28}, {8, 33, 92, 97},
         Flags({QNTextFlag::WordWrap, QNTextFlag::Top, QNTextFlag::Center})},
        // no text: no lines, the icon centred
        {QNDrawLayout::Top, TLayout::Center, TLayout::Center, 0, {40, 40, 60, 60}, {8, 65, 92, 65},
         Flags({QNTextFlag::WordWrap, QNTextFlag::Top, QNTextFlag::Center})},
    };
    for (const Case& c : cases) {
        QNButtonLayoutInput in = Plain();
        in.ClientRect = in.ContentRect = RECT{0, 0, 100, 100};
        in.HasImage = true;
        in.ImageLayout = c.side;
        in.Horizontal = c.h;
        in.Vertical = c.v;
        in.TextWidth = c.textWidth;
        const QNButtonLayout out = LayOutButton(in);
        EXPECT_TRUE(Same(out.ImageRect, c.image)) << int(c.side) << " " << c.textWidth << " " << Text(out.ImageRect);
        EXPECT_TRUE(Same(out.TextRect, c.text)) << int(c.side) << " " << c.textWidth << " " << Text(out.TextRect);
        EXPECT_EQ(out.TextFlags.Bits(), c.flags.Bits()) << int(c.side) << " " << c.textWidth;
    }
}

// The same input is laid out twice and only HasImage changes, so the icon alone accounts for the
// different result.
TEST(ButtonLayout, WordWrapIsOptionalOnlyBesideAnIcon)
{
    QNButtonLayoutInput in = Plain();
    in.WordWrap = false;
    EXPECT_TRUE(LayOutButton(in).TextFlags.Contains(QNTextFlag::WordWrap));
    in.HasImage = true;
    EXPECT_FALSE(LayOutButton(in).TextFlags.Contains(QNTextFlag::WordWrap));
}

// A button narrower (or lower) than its insets has no room for a caption: the stacked layout
// divided the caption's width by a width of 0 or less, and rectangles came out inverted.
TEST(ButtonLayout, ATinyButtonGetsNoTextLinesAndNoInvertedRectangles)
{
    // With the default inset of 8, a width of 10 leaves 10 - 16 = -6 for the caption. In the last
    // row 40 - 16 = 24 is left, less than the 30 + 5 that the chevron and its gap take.
    struct Case {
        int width, height;
        QNDrawLayout side;
        bool dropdown;
    } cases[] = {
        {16, 80, QNDrawLayout::Top, false},    // caption width exactly 0
        {10, 80, QNDrawLayout::Top, false},    // negative before clamping
        {10, 80, QNDrawLayout::Bottom, false},
        {0, 0, QNDrawLayout::Top, false},
        {30, 10, QNDrawLayout::Left, false},
        {0, 0, QNDrawLayout::Right, true},
        {40, 35, QNDrawLayout::Top, true},     // the chevron eats the caption's width
    };
    for (const Case& c : cases) {
        QNButtonLayoutInput in = Plain();
        in.ClientRect = in.ContentRect = RECT{0, 0, c.width, c.height};
        in.HasImage = true;
        in.ImageLayout = c.side;
        in.Dropdown = c.dropdown;
        // The text has a real width, so an empty text rectangle comes from the lack of room and
        // not from a missing caption.
        in.TextWidth = 60;
        const QNButtonLayout out = LayOutButton(in);
        const std::string where = std::to_string(c.width) + "x" + std::to_string(c.height);
        for (const RECT* r : {&out.CaptionRect, &out.ImageRect, &out.TextRect, &out.IndicatorRect})
            EXPECT_TRUE(NotInverted(*r)) << where << " " << Text(*r);
        // The rows 80 pixels high have height to spare, so no lines there can only come from the
        // missing width. Beside an icon the text height is not counted in lines, so those rows are
        // left out.
        if (c.side == QNDrawLayout::Top || c.side == QNDrawLayout::Bottom) {
            EXPECT_EQ(out.TextRect.bottom - out.TextRect.top, 0) << where << ": no text lines";
        }
        // LONG is named because the difference is a LONG and the 0 an int, from which std::max
        // cannot deduce one type.
        EXPECT_LE(out.TextRect.right - out.TextRect.left, std::max<LONG>(out.CaptionRect.right - out.CaptionRect.left, 0))
            << where;
    }
    // Without an icon the caption rectangle is merely empty.
    QNButtonLayoutInput in = Plain();
    in.ClientRect = in.ContentRect = RECT{0, 0, 6, 6};
    const QNButtonLayout out = LayOutButton(in);
    EXPECT_TRUE(NotInverted(out.TextRect)) << Text(out.TextRect);
    // IsRectEmpty is also true for an inverted rectangle, so this check needs the one before it to
    // show that the edges merely meet.
    EXPECT_TRUE(IsRectEmpty(&out.TextRect));
}

// ---- colours ----

TEST(ButtonColors, TheToggleAndDropdownKindsLookLikeAccentWhenChecked)
{
    // Checked matters for three kinds only. An unchecked FlatToggle falls back to Flat, not
    // Normal, and Normal, Flat and Link stay what they are even when checked.
    struct Case {
        QNButtonKind kind;
        bool checked;
        QNButtonKind effective;
    } cases[] = {
        {QNButtonKind::Toggle, false, QNButtonKind::Normal},      {QNButtonKind::Toggle, true, QNButtonKind::Accent},
        {QNButtonKind::Dropdown, false, QNButtonKind::Normal},    {QNButtonKind::Dropdown, true, QNButtonKind::Accent},
        {QNButtonKind::FlatToggle, false, QNButtonKind::Flat},    {QNButtonKind::FlatToggle, true, QNButtonKind::Accent},
        {QNButtonKind::Normal, true, QNButtonKind::Normal},       {QNButtonKind::Accent, false, QNButtonKind::Accent},
        {QNButtonKind::Link, true, QNButtonKind::Link},           {QNButtonKind::Flat, true, QNButtonKind::Flat},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EffectiveButtonKind(c.kind, c.checked), c.effective) << int(c.kind) << " " << c.checked;
}

namespace {
// The accent is the same in both themes, so differences between the light and dark accent colours
// come from the dark argument of MakeButtonColors and from the other three colours.
void Theme(bool dark, QNCompleteColorSet& d)
{
    d.SetAccent(0xD47800);
    d.SetBackGround(dark ? 0x202020 : 0xF3F3F3);
    d.SetForeGround(dark ? 0xFFFFFF : 0x000000);
    d.SetBackGroundInterior(dark ? 0x2B2B2B : 0xFBFBFB);
}
}

// Hover moves the body by 0x0A per channel, darker or lighter by kind and theme, and a channel
// stops at 0x00 or 0xFF. The light accent goes from 0xD47800 to 0xDE820A, the dark one to
// 0xCA6E00, where the last channel is already 0.
TEST(ButtonColors, EachKindsStateColoursInBothThemes)
{
    struct Case {
        QNButtonKind kind;
        bool dark;
        double border;
        // Except for Link, the pressed text lies 100/255 of the way from the text colour to the
        // resting body. For the light Accent, 0xF3 toward 0xD4 is 243 - 31 x 100 / 255 = 231, or
        // 0xE7. The pressed Link text equals the accent's hover colour instead.
        TColor none, hover, press, fore, forePress;
    } cases[] = {
        {QNButtonKind::Normal, false, 1.0, 0xFFFFFF, 0xF5F5F5, 0xFFFFFF, 0x000000, 0x646464},
        {QNButtonKind::Accent, false, 1.0, 0xD47800, 0xDE820A, 0xE3870F, 0xF3F3F3, 0xE7C394},
        {QNButtonKind::Link, false, 0.0, 0xF3F3F3, 0xE9E9E9, 0xF8F8F8, 0xD47800, 0xDE820A},
        {QNButtonKind::Flat, false, 0.0, 0xF3F3F3, 0xE9E9E9, 0xFFFFFF, 0x000000, 0x5F5F5F},
        {QNButtonKind::Normal, true, 1.0, 0x262626, 0x303030, 0x212121, 0xFFFFFF, 0xAAAAAA},
        {QNButtonKind::Accent, true, 1.0, 0xD47800, 0xCA6E00, 0xC56900, 0x202020, 0x664214},
        {QNButtonKind::Link, true, 0.0, 0x202020, 0x2A2A2A, 0x1B1B1B, 0xD47800, 0xCA6E00},
        {QNButtonKind::Flat, true, 0.0, 0x202020, 0x2A2A2A, 0x212121, 0xFFFFFF, 0xA8A8A8},
    };
    for (const Case& c : cases) {
        // Both sets are new for each case, so no colour of one kind or theme carries over to the
        // next.
        QNCompleteColorSet d;
        Theme(c.dark, d);
        QNColorStateSet states;
        const double border = MakeButtonColors(c.kind, c.dark, d, states);
        const std::string what = std::to_string(int(c.kind)) + (c.dark ? " dark" : " light");
        EXPECT_EQ(border, c.border) << what;
        EXPECT_EQ(states.BackgroundNone(), c.none) << what;
        EXPECT_EQ(states.BackgroundHover(), c.hover) << what;
        EXPECT_EQ(states.BackgroundPress(), c.press) << what;
        EXPECT_EQ(states.ForeGroundNone(), c.fore) << what;
        // Compared with the resting text colour on purpose: hovering changes the body and leaves
        // the text as it is.
        EXPECT_EQ(states.ForeGroundHover(), c.fore) << what;
        EXPECT_EQ(states.ForeGroundPress(), c.forePress) << what;
    }
}

TEST(ButtonColors, ADisabledAccentButtonPaintsGrey)
{
    struct Case {
        bool dark;
        // The grey of the accent equals the mean of its channels: (212 + 120 + 0) / 3 = 110, or
        // 0x6E. Black and white have equal channels and so stay as they are.
        TColor accent, fore, none, caption;
    } cases[] = {
        {false, 0x6E6E6E, 0x000000, 0x6E6E6E, 0xA2A2A2},
        {true, 0x6E6E6E, 0xFFFFFF, 0x6E6E6E, 0x505050},
    };
    for (const Case& c : cases) {
        QNCompleteColorSet d;
        Theme(c.dark, d);
        // Read before the calls below, since graying changes the colour set in place.
        const TColor window = d.BackGround();
        QNColorStateSet states;
        MakeButtonColors(QNButtonKind::Accent, c.dark, d, states);
        // Works on the colours MakeButtonColors has just filled in, so it has to come second; it
        // changes the theme's set as well as the states.
        GrayButtonColors(d, states);
        EXPECT_EQ(d.Accent(), c.accent);
        EXPECT_EQ(d.ForeGround(), c.fore);
        EXPECT_EQ(states.BackgroundNone(), c.none);
        // The caption's grey moved toward the body by 100/255.
        EXPECT_EQ(states.ForeGroundNone(), c.caption);
        EXPECT_EQ(d.BackGround(), window);   // the window colour stays
    }
}
