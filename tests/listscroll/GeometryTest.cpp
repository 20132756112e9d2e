// The scroll bar's and the lists' geometry as tables, without windows: the thumb and the arrow
// buttons, the drag mapping, the linear item layout (rows, columns, justification, full lines,
// hidden items), the page size and the keyboard's target.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>
#include "Quen.DrawList.h"
#include "Quen.ScrollBar.h"

using namespace Quen::ScrollBar;
using namespace Quen::DrawList;
using Quen::Types::QNContentJustify;
using Quen::Types::QNOrientation;
using Key = Quen::Types::QNSpecialUsageKey;

namespace {

// The longest LONG prints as 11 characters, so four of them with the brackets, the commas and the
// closing zero need 50 bytes and the buffer of 64 never cuts the text.
std::string Text(const RECT& r)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%ld,%ld,%ld,%ld)", r.left, r.top, r.right, r.bottom);
    return text;
}

// EqualRect compares the four coordinates and returns a BOOL; the comparison with FALSE turns it
// into a real bool for EXPECT_TRUE.
bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// Shared edges count as inside. Only coordinates are compared, so an empty inner rectangle must
// still lie within the outer one, which matters for the bar that is too short for a thumb.
bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

} // namespace

// ---- the scroll bar ----

TEST(ScrollbarGeometry, PercentageOfAValueInItsRange)
{
    // The bounds are 64-bit on purpose: in the last case max - min is 2^64 - 1, which does not fit
    // into int64_t, so a plain signed subtraction would overflow. For -10 in 0..100 the span grows
    // to 110 while the distance from the new start is 0, which gives 0.0 and not a negative share.
    struct Case { int64_t v, min, max; double expected; };
    const Case cases[] = {
        {50, 0, 100, 0.5}, {0, 0, 100, 0.0}, {100, 0, 100, 1.0}, {150, 100, 200, 0.5},
        {-10, 0, 100, 0.0},          // below the range: both parts grow, the value counts as the start
        {5, 5, 5, 0.0},              // an empty range
        {INT64_MAX, INT64_MIN, INT64_MAX, 1.0},   // no overflow at the ends of the type
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ScrollbarPercentage(c.v, c.min, c.max), c.expected) << c.v << " in " << c.min << ".." << c.max;
}

// Three figures explain the table. The free track is the length less 36 (225 gives 189, 236 gives
// 200, 40 gives 4), or less 12 without buttons (213). The thumb's length comes from the page or
// the fixed size and is cut to that track. The start is the inset plus the truncated share of what
// is left: at value 50 of 100, 189 - 40 = 149 and half of it is 74, so the thumb starts at 15 + 74
// = 89.
TEST(ScrollbarGeometry, ThumbLengthAndPlaceStayInsideTheTrack)
{
    // The default bar: 12 x 225, spacing 3, arrow buttons of 12: the free track is
    // 225 - 4 x 3 - 2 x 12 = 189 pixels, starting 3 + 12 from the top.
    struct Case {
        const char* name;
        int length;
        QNOrientation orientation;
        bool buttons;
        int custom, page;
        int64_t value, min, max;
        int thumbStart, thumbLength;   // along the track
    };
    // A page of 1 expects the 40-pixel thumb; larger pages expect their share of the track with a
    // floor of 20, so page 2 of 100 would be 4 pixels and becomes 20. The track has the last word:
    // 40 shrinks to 4 in the short bar, and the 20-pixel bar, whose free track would be -16, gets
    // 0 and no negative length.
    const Case cases[] = {
        {"page 1: a 40-pixel thumb at the top", 225, QNOrientation::Vertical, true, 0, 1, 0, 0, 100, 15, 40},
        {"at the end", 225, QNOrientation::Vertical, true, 0, 1, 100, 0, 100, 15 + 149, 40},
        {"half way, truncated", 225, QNOrientation::Vertical, true, 0, 1, 50, 0, 100, 15 + 74, 40},
        {"page 10 of 100 over 200 free pixels: 20", 236, QNOrientation::Vertical, true, 0, 10, 0, 0, 100, 15, 20},
        {"a small page is never below 20", 236, QNOrientation::Vertical, true, 0, 2, 0, 0, 100, 15, 20},
        {"page 50 of 100: half the track", 236, QNOrientation::Vertical, true, 0, 50, 0, 0, 100, 15, 100},
        {"the share counts from Min", 236, QNOrientation::Vertical, true, 0, 50, 100, 100, 200, 15, 100},
        {"a page of the whole range fills the track", 236, QNOrientation::Vertical, true, 0, 100, 0, 0, 100, 15, 200},
        {"a page beyond the range still fits", 236, QNOrientation::Vertical, true, 0, 400, 50, 0, 100, 15, 200},
        {"a paged empty range fills the track", 236, QNOrientation::Vertical, true, 0, 5, 0, 0, 0, 15, 200},
        {"a short bar: the thumb shrinks to the track", 40, QNOrientation::Vertical, true, 0, 1, 100, 0, 100, 15, 4},
        {"shorter than its buttons: no thumb", 20, QNOrientation::Vertical, true, 0, 1, 50, 0, 100, 15, 0},
        {"a fixed length", 225, QNOrientation::Vertical, true, 30, 1, 0, 0, 100, 15, 30},
        {"a fixed length longer than the track", 225, QNOrientation::Vertical, true, 500, 1, 0, 0, 100, 15, 189},
        {"without buttons the track starts at the inset", 225, QNOrientation::Vertical, false, 0, 1, 100, 0, 100,
         3 + 173, 40},
        {"horizontal", 225, QNOrientation::Horizontal, true, 0, 1, 50, 0, 100, 15 + 74, 40},
    };
    for (const Case& c : cases) {
        // A fresh object for each case keeps settings from leaking into the next one. The spacing
        // is never set here, so the expected numbers depend on its default of 3.
        QNScrollbarMetrics m;
        const bool horizontal = c.orientation == QNOrientation::Horizontal;
        // Swapping the sides lets one table of lengths serve both orientations; the bar stays 12
        // thick either way.
        m.Client = horizontal ? RECT{0, 0, c.length, 12} : RECT{0, 0, 12, c.length};
        m.Orientation = c.orientation;
        m.EnableButtons = c.buttons;
        m.CustomSize = c.custom;
        m.PageSize = c.page;
        m.Value = c.value;
        m.Min = c.min;
        m.Max = c.max;
        const QNScrollbarLayout l = LayoutScrollbar(m);
        const RECT& t = l.Thumb;
        EXPECT_EQ(l.ThumbLength, c.thumbLength) << c.name;
        EXPECT_EQ(horizontal ? t.left : t.top, c.thumbStart) << c.name << " " << Text(t);
        EXPECT_EQ(horizontal ? t.right - t.left : t.bottom - t.top, c.thumbLength) << c.name;
        // Across the track the thumb keeps the inset of 3 on both sides.
        EXPECT_EQ(horizontal ? t.top : t.left, 3) << c.name;
        // 9 is the thickness of 12 less the inset of 3, which leaves a thumb 6 pixels thick.
        EXPECT_EQ(horizontal ? t.bottom : t.right, 9) << c.name;
        EXPECT_TRUE(Inside(t, l.Track)) << c.name << " " << Text(t) << " leaves " << Text(l.Track);
        // Two buttons of 12 need at least 24 pixels. The 20-pixel bar cannot hold both, so the
        // order of button, thumb, button is not checked for it.
        if (c.buttons && c.length >= 24) {
            // Between the two arrow buttons.
            EXPECT_GE(horizontal ? t.left : t.top, horizontal ? l.Button1.right : l.Button1.bottom) << c.name;
            EXPECT_LE(horizontal ? t.right : t.bottom, horizontal ? l.Button2.left : l.Button2.top) << c.name;
        }
        // Both values are expected to be the same in every case, whatever the length, page,
        // buttons or orientation.
        EXPECT_EQ(l.Roundness, 6) << c.name;
        EXPECT_EQ(l.SliderSize, 3) << c.name;
    }
}

TEST(ScrollbarGeometry, ArrowButtonsAreSquaresAtBothEnds)
{
    // Buttons and orientation are not set before the first layout, so this part also relies on the
    // defaults: buttons shown, bar vertical. The second button starts at 225 - 12 = 213.
    QNScrollbarMetrics m;
    m.Client = RECT{0, 0, 12, 225};
    QNScrollbarLayout v = LayoutScrollbar(m);
    EXPECT_TRUE(Same(v.Button1, RECT{0, 0, 12, 12})) << Text(v.Button1);
    EXPECT_TRUE(Same(v.Button2, RECT{0, 213, 12, 225})) << Text(v.Button2);
    m.Client = RECT{0, 0, 225, 12};
    m.Orientation = QNOrientation::Horizontal;
    QNScrollbarLayout h = LayoutScrollbar(m);
    EXPECT_TRUE(Same(h.Button1, RECT{0, 0, 12, 12})) << Text(h.Button1);
    EXPECT_TRUE(Same(h.Button2, RECT{213, 0, 225, 12})) << Text(h.Button2);
}

TEST(ScrollbarGeometry, DragMapsThePointerOntoTheRange)
{
    // A 225-pixel track with a 40-pixel thumb: the thumb's middle moves from 20 to 205.
    struct Case { const char* name; int p, start, length, thumb; int64_t min, max, current, expected; };
    // The thumb can travel 225 - 40 = 185 pixels. At 113 its middle has moved 113 - 20 = 93, and
    // 93 / 185 of 100 is 50.27, rounded to 50; with a track starting at 20 the pointer at 133
    // gives the same 93. The current value of 7 is a marker: no mapped result equals it, so a 7
    // shows that the function kept the current value because the travel was zero or negative.
    const Case cases[] = {
        {"the thumb's middle at the start", 20, 0, 225, 40, 0, 100, 7, 0},
        {"half way, rounded", 113, 0, 225, 40, 0, 100, 7, 50},
        {"at the end", 205, 0, 225, 40, 0, 100, 7, 100},
        {"beyond the end: Max", 400, 0, 225, 40, 0, 100, 7, 100},
        {"before the start: Min", -50, 0, 225, 40, 0, 100, 7, 0},
        {"a track that starts later", 133, 20, 225, 40, 0, 100, 7, 50},
        {"a range below zero", 113, 0, 225, 40, -50, 50, 7, 0},
        {"an empty range gives Min", 113, 0, 225, 40, 5, 5, 7, 5},
        {"the thumb fills the track: nothing to drag", 30, 0, 40, 40, 0, 100, 7, 7},
        {"a thumb longer than the track", 30, 0, 40, 60, 0, 100, 7, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollbarDragValue(c.p, c.start, c.length, c.thumb, c.min, c.max, c.current), c.expected) << c.name;
}

// ---- the linear layout ----

namespace {

// Only the client is set. Orientation, justification, the item size and the gaps of 8 keep their
// defaults, and the expected rectangles below are worked out from them.
QNLinearLayoutSettings Grid()
{
    // The default list (350 x 250) without the bars' room, default items of 150 x 100.
    QNLinearLayoutSettings s;
    s.Client = RECT{0, 0, 338, 238};
    return s;
}

// The results have one rectangle for each item, hidden ones included, so an index into them is the
// item's own index. The layout result is handed out only when the caller asks for it.
std::vector<RECT> Arrange(const QNLinearLayoutSettings& s, const std::vector<bool>& visible,
                          QNLinearLayoutResult* result = nullptr)
{
    // -1 in all four places marks a rectangle as untouched, which lets the tests tell an item that
    // was skipped from one that was placed.
    std::vector<RECT> rects(visible.size(), RECT{-1, -1, -1, -1});
    QNLinearLayoutResult r = ArrangeLinearItems(s, visible, rects);
    if (result) *result = r;
    return rects;
}

} // namespace

TEST(LinearLayout, RowsWrapWithEachJustification)
{
    // Two 150-pixel items fit into 338 with a gap of 8: 30 pixels are left over.
    struct Case { const char* name; QNContentJustify justify; RECT first, second, third; int actualWidth; };
    // The 30 spare pixels are shared out differently: SpaceBetween adds all of them to the one gap
    // (150 + 8 + 30 = 188), SpaceAround and SpaceEvenly both put 10 before, between and after the
    // two items, and Stretch widens each item by 15. The third item is alone on its row yet
    // expects the same left edge and width as the first, so a short last row stays in line with
    // the columns above it.
    const Case cases[] = {
        {"Start", QNContentJustify::Start, {0, 0, 150, 100}, {158, 0, 308, 100}, {0, 108, 150, 208}, 150},
        {"Center", QNContentJustify::Center, {15, 0, 165, 100}, {173, 0, 323, 100}, {15, 108, 165, 208}, 150},
        {"SpaceBetween", QNContentJustify::SpaceBetween, {0, 0, 150, 100}, {188, 0, 338, 100}, {0, 108, 150, 208}, 150},
        {"SpaceAround", QNContentJustify::SpaceAround, {10, 0, 160, 100}, {178, 0, 328, 100}, {10, 108, 160, 208}, 150},
        {"SpaceEvenly", QNContentJustify::SpaceEvenly, {10, 0, 160, 100}, {178, 0, 328, 100}, {10, 108, 160, 208}, 150},
        {"Ending", QNContentJustify::Ending, {30, 0, 180, 100}, {188, 0, 338, 100}, {30, 108, 180, 208}, 150},
        {"Stretch", QNContentJustify::Stretch, {0, 0, 165, 100}, {173, 0, 338, 100}, {0, 108, 165, 208}, 165},
    };
    for (const Case& c : cases) {
        QNLinearLayoutSettings s = Grid();
        s.JustifyContent = c.justify;
        QNLinearLayoutResult r;
        std::vector<RECT> rects = Arrange(s, {true, true, true}, &r);
        EXPECT_TRUE(r.Arranged) << c.name;
        // The last item in a row needs no gap after it, so the gap is added once to the width:
        // (338 + 8) div (150 + 8) = 2.
        EXPECT_EQ(r.LineItemCount, 2) << c.name;
        EXPECT_FALSE(r.LineIsColumn) << c.name;
        EXPECT_EQ(r.ActualSize.x, c.actualWidth) << c.name;
        EXPECT_EQ(r.ActualSize.y, 100) << c.name;
        EXPECT_TRUE(Same(rects[0], c.first)) << c.name << " " << Text(rects[0]);
        EXPECT_TRUE(Same(rects[1], c.second)) << c.name << " " << Text(rects[1]);
        EXPECT_TRUE(Same(rects[2], c.third)) << c.name << " " << Text(rects[2]);
    }
}

TEST(LinearLayout, ColumnsFillTopToBottomAndWrapRight)
{
    QNLinearLayoutSettings s = Grid();
    // Horizontal here means that items fill a column first. The third item starts a new column at
    // 150 + 8 = 158.
    s.Orientation = QNOrientation::Horizontal;
    QNLinearLayoutResult r;
    std::vector<RECT> rects = Arrange(s, {true, true, true}, &r);
    EXPECT_EQ(r.LineItemCount, 2);   // (238 + 8) div 108
    EXPECT_TRUE(r.LineIsColumn);
    EXPECT_TRUE(Same(rects[0], RECT{0, 0, 150, 100})) << Text(rects[0]);
    EXPECT_TRUE(Same(rects[1], RECT{0, 108, 150, 208})) << Text(rects[1]);
    EXPECT_TRUE(Same(rects[2], RECT{158, 0, 308, 100})) << Text(rects[2]);
}

TEST(LinearLayout, FullLinesStackAndHiddenItemsTakeNoPlace)
{
    // The wizard's process list: full-line items of 40 with a row spacing of 8.
    QNLinearLayoutSettings s = Grid();
    // A client that does not start at 0 shows that the rectangles are offset by its corner and
    // that the full width is right minus left, 338.
    s.Client = RECT{10, 10, 348, 248};
    s.FullLine = true;
    // Each row advances by 40 + 8 = 48, so the visible items start at 10, 58 and 106. The hidden
    // one between them adds no step.
    s.ItemHeight = 40;
    QNLinearLayoutResult r;
    std::vector<RECT> rects = Arrange(s, {true, false, true, true}, &r);
    EXPECT_EQ(r.LineItemCount, 1);
    EXPECT_TRUE(Same(rects[0], RECT{10, 10, 348, 50})) << Text(rects[0]);
    EXPECT_TRUE(Same(rects[1], RECT{-1, -1, -1, -1})) << "a hidden item keeps its rectangle: " << Text(rects[1]);
    EXPECT_TRUE(Same(rects[2], RECT{10, 58, 348, 98})) << Text(rects[2]);
    EXPECT_TRUE(Same(rects[3], RECT{10, 106, 348, 146})) << Text(rects[3]);
    // Full columns.
    s.Orientation = QNOrientation::Horizontal;
    // In full columns the item's width sets the step, 60 + 8 = 68, and the height comes from the
    // client. The 40 set above no longer matters.
    s.ItemWidth = 60;
    rects = Arrange(s, {true, true}, &r);
    EXPECT_TRUE(r.LineIsColumn);
    EXPECT_TRUE(Same(rects[0], RECT{10, 10, 70, 248})) << Text(rects[0]);
    EXPECT_TRUE(Same(rects[1], RECT{78, 10, 138, 248})) << Text(rects[1]);
}

// The number of items in a line comes from dividing by item size plus gap. A gap of -150 makes
// that divisor 0 and one of -400 makes it -250; an empty client gives 8 div 158 = 0 items. Each of
// these must still end in a usable layout, while an item size of zero or less is refused.
TEST(LinearLayout, DegenerateSizesNeverDivideByZero)
{
    struct Case { const char* name; RECT client; bool fullLine; int width, height, row, column; bool arranged; };
    const Case cases[] = {
        {"a full-line list no wider than its bar", {0, 0, 0, 238}, true, 150, 40, 8, 8, true},
        {"a full-line list narrower than nothing", {0, 0, -5, 238}, true, 150, 40, 8, 8, true},
        {"a column gap that eats the item", {0, 0, 338, 238}, false, 150, 100, 8, -150, true},
        {"a column gap beyond the item", {0, 0, 338, 238}, false, 150, 100, 8, -400, true},
        {"an empty client", {0, 0, 0, 0}, false, 150, 100, 8, 8, true},
        {"no item height: nothing placed", {0, 0, 338, 238}, false, 150, 0, 8, 8, false},
        {"no item width: nothing placed", {0, 0, 338, 238}, false, -3, 100, 8, 8, false},
    };
    for (const Case& c : cases) {
        QNLinearLayoutSettings s = Grid();
        s.Client = c.client;
        s.FullLine = c.fullLine;
        s.ItemWidth = c.width;
        s.ItemHeight = c.height;
        s.SpacingRow = c.row;
        s.SpacingColumn = c.column;
        QNLinearLayoutResult r;
        std::vector<RECT> rects = Arrange(s, {true, true, true}, &r);
        EXPECT_EQ(r.Arranged, c.arranged) << c.name;
        // The count stays at 1 or more even when nothing was placed, so it can be used as a
        // divisor or a step without a check of Arranged.
        EXPECT_GE(r.LineItemCount, 1) << c.name;
        if (!c.arranged) {
            // When Arranged is false the marker must still be there: a refused layout leaves the
            // caller's rectangle as it was.
            EXPECT_TRUE(Same(rects[0], RECT{-1, -1, -1, -1})) << c.name;
        }
        // The page size is asked for with the same broken settings, since it has to cope with them
        // on its own and not through a layout that was arranged first.
        EXPECT_GE(LinearPageSize(s), 1) << c.name;
    }
}

TEST(LinearLayout, PageSizeIsTheWholeLinesThatFit)
{
    struct Case { const char* name; RECT client; QNOrientation orientation; bool fullLine; int height, row; int expected; };
    // Traced: 246 div 108 = 2 rows times 346 div 158 = 2 columns is 4; full rows give 246 div 48 =
    // 5; full columns use the default width of 150, so 346 div 158 = 2 and the height plays no
    // part. A client 20 high gives 28 div 48 = 0, raised to 1. The last two cases have divisors of
    // 0 and -20 and also expect 1.
    const Case cases[] = {
        {"rows x columns", {0, 0, 338, 238}, QNOrientation::Vertical, false, 100, 8, 4},
        {"full rows", {0, 0, 338, 238}, QNOrientation::Vertical, true, 40, 8, 5},
        {"full columns count columns", {0, 0, 338, 238}, QNOrientation::Horizontal, true, 40, 8, 2},
        {"less than one row is one", {0, 0, 338, 20}, QNOrientation::Vertical, true, 40, 8, 1},
        {"row height plus spacing of 0", {0, 0, 338, 238}, QNOrientation::Vertical, true, 10, -10, 1},
        {"row height plus spacing below 0", {0, 0, 338, 238}, QNOrientation::Vertical, true, 10, -30, 1},
    };
    for (const Case& c : cases) {
        QNLinearLayoutSettings s = Grid();
        s.Client = c.client;
        s.Orientation = c.orientation;
        s.FullLine = c.fullLine;
        s.ItemHeight = c.height;
        s.SpacingRow = c.row;
        EXPECT_EQ(LinearPageSize(s), c.expected) << c.name;
    }
}

// ---- the keyboard's target ----

TEST(Navigation, KeysMoveToVisibleItemsAndStopAtTheEnds)
{
    // Ten items, 3 and 7 hidden; two items a row, pages of three.
    std::vector<bool> visible(10, true);
    visible[3] = visible[7] = false;
    // The values are the page size, the number of items in a line, and whether a line is a column.
    // The flag swaps the arrows: the pair along the line moves one item, the pair across it moves
    // a whole line.
    const QNNavigationSettings rows{3, 2, false};
    const QNNavigationSettings columns{3, 2, true};
    struct Case { const char* name; Key key; int from; const QNNavigationSettings* settings; int expected; };
    // Steps count visible items, not indexes. Down from 2 passes 4 and lands on 5, because 3 is
    // hidden; Page Down from 0 goes 1, 2, 4; Page Up from 8 goes 6, 5, 4. A step that runs out of
    // items stops at the last one reached, as Up from 1 does at 0. A start of -1 means no item
    // yet, and a key that does not navigate returns the start unchanged.
    const Case cases[] = {
        {"Right: the next item", Key::Right, 0, &rows, 1},
        {"Down: a row further", Key::Down, 0, &rows, 2},
        {"Down skips the hidden item", Key::Down, 2, &rows, 5},
        {"Left at the first item stays", Key::Left, 0, &rows, 0},
        {"Up stops at the first item", Key::Up, 1, &rows, 0},
        {"Page Down: a page of visible items", Key::PageDown, 0, &rows, 4},
        {"Page Up", Key::PageUp, 8, &rows, 4},
        {"End", Key::ToEnd, 2, &rows, 9},
        {"Home", Key::ToHome, 5, &rows, 0},
        {"in columns Right moves a column", Key::Right, 0, &columns, 2},
        {"in columns Down moves one item", Key::Down, 0, &columns, 1},
        {"from no item Down starts at the first", Key::Down, -1, &rows, 0},
        {"from no item Up starts at the first", Key::Up, -1, &rows, 0},
        {"from no item Home goes to the first", Key::ToHome, -1, &rows, 0},
        {"from no item End goes to the last", Key::ToEnd, -1, &rows, 9},
        {"Tab is no navigation key", Key::Tab, 4, &rows, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(NavigationTarget(c.key, c.from, visible, *c.settings), c.expected) << c.name;

    // With both ends hidden, the first and last targets must be the nearest visible items, 1 and
    // 8, rather than index 0 and size - 1.
    std::vector<bool> edges(10, true);
    edges[0] = edges[9] = false;
    EXPECT_EQ(NavigationTarget(Key::ToEnd, 4, edges, rows), 8);
    EXPECT_EQ(NavigationTarget(Key::ToHome, 4, edges, rows), 1);
    EXPECT_EQ(NavigationTarget(Key::Down, -1, edges, rows), 1);
    // When no item is visible, or there are no items at all, the answer is -1, the same value that
    // stands for no item as a start. A caller has to check for it before using the result as an
    // index.
    EXPECT_EQ(NavigationTarget(Key::Down, -1, std::vector<bool>(4, false), rows), -1);
    EXPECT_EQ(NavigationTarget(Key::Down, -1, {}, rows), -1);
}
