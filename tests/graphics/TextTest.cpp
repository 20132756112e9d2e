// Text inside a rectangle: wrapping, alignment, measuring what is drawn, trimming, font heights
// and icon glyphs; and the string splitter under it.
#include <gtest/gtest.h>
#include "GraphicsSupport.h"
#include "Quen.Graphics.h"
#include "Quen.ThemeManager.h"
#include "Varn.GDI.h"

using namespace Quen::Graphics;
using namespace GraphicsTest;
using F = Quen::Types::QNTextFlag;

namespace {

const COLORREF White = RGB(255, 255, 255);

// A white surface whose canvas draws black text in the kit's form font.
std::unique_ptr<TBitmap> TextSurface(int width, int height)
{
    auto b = Surface(width, height);
    b->Canvas().Font().SetName(L"Segoe UI");
    b->Canvas().Font().SetHeight(-15);
    b->Canvas().Font().SetColor(0);
    return b;
}

using Lines = std::vector<std::wstring>;

} // namespace

TEST(SplitString, PiecesBetweenDelimiters)
{
    struct Case { std::wstring text; std::vector<std::wstring> delimiters; Lines pieces; };
    const Case cases[] = {
        {L"a b c", {L" "}, {L"a", L"b", L"c"}},
        {L"a ", {L" "}, {L"a", L""}},
        {L"", {L" "}, {L""}},
        {L"  ", {L" "}, {L"", L"", L""}},
        {L"a::b:c", {L"::"}, {L"a", L"b:c"}},
        {L"a;b,c", {L",", L";"}, {L"a", L"b", L"c"}},   // the earliest delimiter wins
        {L"abc", {L""}, {L"abc"}},                      // an empty delimiter splits nothing
        {L"a,b", {L"", L","}, {L"a", L"b"}},
        {L"abc", {}, {L"abc"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitString(c.text, c.delimiters), c.pieces);
        EXPECT_EQ(Varn::GDI::SplitString(c.text, c.delimiters), c.pieces);
    }
}

TEST(WrapText, LinesBreakAtBlanksAndLineBreaks)
{
    auto b = TextSurface(400, 100);
    TCanvas& canvas = b->Canvas();
    const int helloWidth = canvas.TextWidth(L"Hello ");
    struct Case { std::wstring text; int width; Lines lines; };
    const Case cases[] = {
        // Narrower than each word: one word a line, the first on the first line (never after
        // an empty one).
        {L"Hello world", 5, {L"Hello ", L"world"}},
        {L"Deinstallieren", 5, {L"Deinstallieren"}},
        {L"a Deinstallieren b", helloWidth, {L"a ", L"Deinstallieren ", L"b"}},
        {L"Hello world", 400, {L"Hello world"}},
        {L"Hello world", helloWidth + 2, {L"Hello ", L"world"}},
        {L"a\r\nb", 400, {L"a", L"", L"b"}},   // CR LF is two breaks
        {L"a\n\rb", 400, {L"a", L"b"}},        // LF CR is one
        {L"a\nb\rc", 400, {L"a", L"b", L"c"}},
        {L"one\r", 400, {L"one", L""}},
        {L"\rone two", 400, {L"", L"one two"}},
        {L"", 400, {L""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WrapTextLines(canvas, c.text, RECT{0, 0, c.width, 50}), c.lines)
            << testing::PrintToString(c.text) << " in " << c.width;
}

// Chinese and Japanese have no blanks: their lines break between characters, never before a
// closing mark or after an opening one; Latin words in between stay whole.
TEST(WrapText, ChineseAndJapaneseBreakBetweenCharacters)
{
    auto b = TextSurface(400, 100);
    TCanvas& canvas = b->Canvas();
    const int two = canvas.TextWidth(L"\u30A2\u30F3");
    struct Case { std::wstring text; int width; Lines lines; };
    const Case cases[] = {
        {L"\u30A2\u30F3\u30A4\u30F3", two + 1, {L"\u30A2\u30F3", L"\u30A4\u30F3"}},
        // The full stop stays with the character before it.
        {L"\u30A2\u30F3\u3002", two + 1, {L"\u30A2", L"\u30F3\u3002"}},
        {L"\u300C\u30A2\u30F3", two + 1, {L"\u300C\u30A2", L"\u30F3"}},
        {L"Varn \u30A2\u30F3", 400, {L"Varn \u30A2\u30F3"}},
        // Latin brackets around Japanese: never a line that ends with the opening one.
        {L"[\u30A2\u30F3]", two + 1, {L"[\u30A2", L"\u30F3]"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WrapTextLines(canvas, c.text, RECT{0, 0, c.width, 50}), c.lines)
            << testing::PrintToString(c.text) << " in " << c.width;
}

TEST(TextRect, MeasureCoversExactlyTheLinesThatAreDrawn)
{
    struct Case { std::wstring text; Quen::Types::QNTextFlags flags; int padding; };
    const Case cases[] = {
        {L"Several words wrapped into a narrow column", {F::WordWrap}, 0},
        {L"Several words wrapped into a narrow column", {F::WordWrap, F::VerticalCenter, F::Center}, 4},
        {L"First\n\nafter an empty line", {F::WordWrap, F::VerticalCenter}, 0},
        {L"First\n\nafter an empty line", {F::WordWrap, F::Bottom, F::Right}, 2},
        {L"An automatic text too wide for one line", {F::Auto, F::VerticalCenter}, 0},
    };
    const RECT box{10, 10, 110, 190};
    for (const auto& c : cases) {
        auto b = TextSurface(130, 200);
        TCanvas& canvas = b->Canvas();
        const RECT measured = MeasureTextRect(canvas, box, c.text, c.flags, c.padding);
        DrawTextRect(canvas, box, c.text, c.flags, c.padding);
        const RECT ink = InkBounds(*b, White);
        const int line = GetLineHeight(canvas, L"Fg");
        SCOPED_TRACE(testing::PrintToString(c.text));
        ASSERT_NE(ink.right, 0);
        // Every drawn pixel is inside the measured rectangle, and its first and last lines hold ink.
        EXPECT_GE(ink.top, measured.top);
        EXPECT_LE(ink.bottom, measured.bottom);
        EXPECT_LT(ink.top, measured.top + line);
        EXPECT_GT(ink.bottom, measured.bottom - line);
        EXPECT_GE(ink.left, box.left + c.padding);
        EXPECT_LE(ink.right, box.right - c.padding);
        EXPECT_EQ(measured.left, box.left + c.padding);
        EXPECT_EQ(measured.right, box.right - c.padding);
        const int lines = int(WrapTextLines(canvas, c.text, RECT{0, 0, 100 - 2 * c.padding, 1}).size());
        EXPECT_EQ(measured.bottom - measured.top, lines * line);
        const int free = (box.bottom - c.padding) - (box.top + c.padding) - lines * line;
        if (c.flags.Contains(F::VerticalCenter)) {
            EXPECT_NEAR(measured.top - box.top - c.padding, free / 2.0, 1);
        }
        if (c.flags.Contains(F::Bottom)) {
            EXPECT_EQ(measured.bottom, box.bottom - c.padding);
        }
    }
    // Nothing to measure: the padded rectangle.
    auto b = TextSurface(10, 10);
    EXPECT_EQ(MeasureTextRect(b->Canvas(), RECT{0, 0, 50, 50}, L"", {F::WordWrap}, 3), (RECT{3, 3, 47, 47}));
}

namespace {
// What DrawTextRect gives the canvas, line by line.
struct DrawnLine {
    std::wstring Text;
    RECT Rect;
    UINT Flags;
};
std::vector<DrawnLine> DrawnLines(TCanvas& canvas, const RECT& box, const std::wstring& text, Quen::Types::QNTextFlags flags)
{
    std::vector<DrawnLine> lines;
    Platform::CanvasHooks().TextDrawn = [&](TCanvas&, const RECT& r, const std::wstring& t, UINT f) {
        lines.push_back(DrawnLine{t, r, f});
    };
    DrawTextRect(canvas, box, text, flags);
    Platform::CanvasHooks().TextDrawn = nullptr;
    return lines;
}
} // namespace

// Where the text has no room, no line is cut: a word wider than its line stays on the first
// line and ends with an ellipsis; lines below the room are left out, the last one shown ending
// with an ellipsis; with NoClip the lines may leave the rectangle but not the surface.
TEST(TextRect, WhatHasNoRoomEndsWithAnEllipsisAndNoLineIsCut)
{
    auto b = TextSurface(300, 60);
    TCanvas& canvas = b->Canvas();
    const int line = GetLineHeight(canvas, L"Hello");
    // "Hello" is wider than "Hell": two lines of a rectangle as wide as the first.
    const int hello = canvas.TextWidth(L"Hello");
    struct Case {
        const char* name;
        std::wstring text;
        RECT box;
        Quen::Types::QNTextFlags flags;
        std::vector<std::wstring> lines;   // as drawn
        std::vector<bool> ellipsis;        // DT_END_ELLIPSIS on each
    };
    const Case cases[] = {
        {"a word wider than its line", L"Deinstallieren", RECT{0, 0, hello, 3 * line}, {F::WordWrap}, {L"Deinstallieren"}, {true}},
        {"the word fits", L"Hello", RECT{0, 0, hello, 3 * line}, {F::WordWrap}, {L"Hello"}, {false}},
        {"two lines in the room of one", L"Hello Hell", RECT{0, 0, hello + 2, line + 3},
         {F::WordWrap, F::VerticalCenter}, {L"Hello Hell"}, {true}},
        {"two lines with room for both", L"Hello Hell", RECT{0, 0, hello + 2, 2 * line},
         {F::WordWrap, F::VerticalCenter}, {L"Hello ", L"Hell"}, {false, false}},
        {"short lines after a break", L"a\nb", RECT{0, 0, hello, line}, {F::WordWrap}, {L"a\u2026"}, {false}},
        // NoClip: out of the rectangle, within the surface (60 high).
        {"no clip within the surface", L"Hello Hell", RECT{0, 0, hello + 2, line}, {F::WordWrap, F::NoClip},
         {L"Hello ", L"Hell"}, {false, false}},
        {"no clip past the surface", L"Hello Hell", RECT{0, 60 - line - 1, hello + 2, 60}, {F::WordWrap, F::NoClip},
         {L"Hello Hell"}, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto drawn = DrawnLines(canvas, c.box, c.text, c.flags);
        ASSERT_EQ(drawn.size(), c.lines.size());
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].Text, c.lines[i]);
            EXPECT_EQ((drawn[i].Flags & DT_END_ELLIPSIS) != 0, c.ellipsis[i]) << i;
            // Whole lines only, each as high as it is.
            EXPECT_EQ(drawn[i].Rect.bottom - drawn[i].Rect.top, GetLineHeight(canvas, drawn[i].Text)) << i;
            EXPECT_GE(drawn[i].Rect.top, 0) << i;
            EXPECT_LE(drawn[i].Rect.bottom, 60) << i;
        }
        // What is left of a text in a clipping rectangle stays in it, aligned as asked.
        if (!c.flags.Contains(F::NoClip) && c.flags.Contains(F::VerticalCenter)) {
            const int free = int(c.box.bottom - c.box.top) - int(drawn.size()) * line;
            EXPECT_NEAR(drawn.front().Rect.top - c.box.top, free / 2.0, 1);
        }
    }
    // The measure reports the lines the drawing keeps in a rectangle, and every line with NoClip.
    EXPECT_EQ(MeasureTextRect(canvas, RECT{0, 0, hello + 2, line + 3}, L"Hello Hell", {F::WordWrap}).bottom, line);
    EXPECT_EQ(MeasureTextRect(canvas, RECT{0, 0, hello + 2, line + 3}, L"Hello Hell", {F::WordWrap, F::NoClip}).bottom,
              2 * line);
}

TEST(TextRect, SingleLinesAlignAndTrim)
{
    const std::wstring longText = L"A long single line that cannot fit into the rectangle at all";
    const RECT box{5, 5, 85, 35};
    auto draw = [&](Quen::Types::QNTextFlags flags, const std::wstring& text = {}) {
        auto b = TextSurface(120, 40);
        DrawTextRect(b->Canvas(), box, text.empty() ? longText : text, flags);
        return b;
    };
    auto plain = draw({});
    auto dots = draw({F::TrimDots});
    auto cutoff = draw({F::TrimCutoff});
    // TrimDots adds nothing: the line is clipped without an ellipsis, like no flag at all.
    EXPECT_EQ(InkMask(*dots, White), InkMask(*plain, White));
    EXPECT_NE(InkMask(*cutoff, White), InkMask(*plain, White));
    EXPECT_LE(InkBounds(*plain, White).right, box.right);
    EXPECT_GT(InkBounds(*draw({F::NoClip}), White).right, box.right);

    const RECT left = InkBounds(*draw({}, L"Hi"), White);
    const RECT right = InkBounds(*draw({F::Right, F::Bottom}, L"Hi"), White);
    const RECT centre = InkBounds(*draw({F::Center, F::VerticalCenter}, L"Hi"), White);
    EXPECT_LT(left.left, box.left + 3);
    EXPECT_GT(right.right, box.right - 3);
    EXPECT_GT(right.bottom, box.bottom - 6);
    EXPECT_NEAR((centre.left + centre.right) / 2.0, (box.left + box.right) / 2.0, 2);
    EXPECT_NEAR((centre.top + centre.bottom) / 2.0, (box.top + box.bottom) / 2.0, 3);
    // "&" is shown as it is unless accelerator characters are asked for.
    EXPECT_NE(InkMask(*draw({}, L"&&&"), White), InkMask(*draw({F::ShowAccelChar}, L"&&&"), White));
}

TEST(FontHeights, LineHeightsAndTheLargestFittingFont)
{
    auto b = TextSurface(10, 10);
    TCanvas& canvas = b->Canvas();
    EXPECT_EQ(GetLineHeight(canvas, L""), canvas.TextHeight(L"|"));
    EXPECT_GT(GetLineHeight(canvas, L""), 0);

    struct Case { std::wstring text; int width, height; };
    const Case cases[] = {
        {L"W", 1000, 30}, {L"W", 1000, 200}, {L"Wide text", 60, 500}, {L"x", 3, 3}, {L"W", 1000, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        const int h = GetMaxFontHeight(canvas, c.text, c.width, c.height);
        ASSERT_LE(h, -1);
        ASSERT_GE(h, -c.height);
        EXPECT_EQ(canvas.Font().Height(), h);
        SIZE s = canvas.TextExtent(c.text);
        EXPECT_LE(s.cx, c.width);
        EXPECT_LE(s.cy, c.height);
        if (h > -c.height) {   // one pixel more does not fit
            canvas.Font().SetHeight(h - 1);
            s = canvas.TextExtent(c.text);
            EXPECT_TRUE(s.cx > c.width || s.cy > c.height);
        }
    }
    // Nothing fits: the smallest height, never 0 (the default size) or a cell height.
    EXPECT_EQ(GetMaxFontHeight(canvas, L"A text that fits nowhere", 2, 40), -1);
    EXPECT_EQ(GetMaxFontHeight(canvas, L"W", 10, 0), -1);
    EXPECT_EQ(GetMaxFontHeight(canvas, L"", 10, 10), 0);
}

TEST(IconText, GlyphsAreCentredAndTheFontIsRestored)
{
    ASSERT_TRUE(RegisterIconFont());
    Quen::ThemeManager::ThemeManager().IconFont = L"Segoe Fluent Icons";
    // The ring fills its em square: its ink shows the size that was chosen and where it went.
    auto ringIn = [](const RECT& box) {
        auto b = TextSurface(80, 80);
        DrawIconText(b->Canvas(), L"\uEA3A", RGB(0, 0, 200), box);
        EXPECT_EQ(b->Canvas().Font().Name(), L"Segoe UI");
        EXPECT_EQ(b->Canvas().Font().Height(), -15);
        EXPECT_EQ(b->Canvas().Font().Color(), 0);
        return InkBounds(*b, White);
    };
    struct Case { RECT box; int size; };
    const Case cases[] = {{{10, 10, 50, 50}, 40}, {{10, 10, 30, 30}, 20}, {{5, 20, 75, 44}, 24}};
    for (const auto& c : cases) {
        const RECT ink = ringIn(c.box);
        SCOPED_TRACE(testing::PrintToString(c.box));
        EXPECT_GE(ink.left, c.box.left);
        EXPECT_LE(ink.right, c.box.right);
        EXPECT_GE(ink.top, c.box.top);
        EXPECT_LE(ink.bottom, c.box.bottom);
        EXPECT_NEAR((ink.left + ink.right) / 2.0, (c.box.left + c.box.right) / 2.0, 1.5);
        EXPECT_NEAR((ink.top + ink.bottom) / 2.0, (c.box.top + c.box.bottom) / 2.0, 1.5);
        EXPECT_GE(ink.bottom - ink.top, c.size * 3 / 4);   // sized to the rectangle
    }

    // Layered glyphs: the check box outline and its check mark over each other cover more than
    // the outline alone.
    const RECT box{10, 10, 50, 50};
    auto outline = TextSurface(60, 60), both = TextSurface(60, 60);
    DrawIconText(outline->Canvas(), L"\uE003", 0, box);
    DrawIconText(both->Canvas(), L"\uE003\uE73E", 0, box);
    EXPECT_GT(CountInk(*both, box, White), CountInk(*outline, box, White));
    auto empty = TextSurface(60, 60);
    DrawIconText(empty->Canvas(), L"", 0, box);
    EXPECT_EQ(CountInk(*empty, box, White), 0);
}
