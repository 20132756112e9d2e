// The kit's icon views: where the icon view's square goes (a table), the scales it refuses, the
// standard icon's shapes for every kind inside its content rectangle, its square bounds, and what
// both paint.
#include "Description.h"
#include "Quen.IconView.h"
#include "Quen.Layouts.h"
#include "TextViewsSupport.h"

using namespace Platform;
using namespace ControlsTest;
using namespace TextViewsTest;
using Quen::IconView::QNIconView;
using Quen::IconView::QNStandardIcon;
using Quen::IconView::QNStandardIconShapes;
using Quen::IconView::StandardIconShapes;
using Quen::IconView::StandardIconTextOrigin;
using Quen::Types::QNStandardIconType;
using Quen::Types::TLayout;

// It stands in the global namespace because POINT does: std::vector's == for Lines and Star finds
// it by argument-dependent lookup, which would miss it inside the unnamed namespace below.
inline bool operator==(const POINT& a, const POINT& b)
{
    return a.x == b.x && a.y == b.y;
}
// GoogleTest finds this by the same lookup and prints a failed point as (12, 31) instead of its
// raw bytes.
inline void PrintTo(const POINT& p, std::ostream* out)
{
    *out << "(" << p.x << ", " << p.y << ")";
}

namespace {
// One row of the table. Name ends up in the test's name, so it must be unique and hold only
// letters, digits or underscores; InnerFill is the inner margin on all four sides.
struct IconRectCase {
    const char* Name;
    int Width, Height;
    double Scale;
    TLayout Horizontal, Vertical;
    int InnerFill;
    RECT Expected;
};
void PrintTo(const IconRectCase& c, std::ostream* out) { *out << c.Name; }


// The side is the shorter inner dimension times the scale, placed by the two layouts.
// RoundedScale: 45 * 0.5 = 22.5 becomes 23, and centring in 50 leaves 27 / 2, taken as 13, so the
// square runs from 13 to 36. InsideTheInnerMargins: 70x60 less 5 on each side is 60x50, so the
// side is 50, left is 5 + (60 - 50) / 2 = 10 and top is 5. A scale above 1 may give negative
// edges: (40 - 60) / 2 = -10.
const IconRectCase IconRects[] = {
    {"WideCentred", 458, 60, 1.0, TLayout::Center, TLayout::Center, 0, {199, 0, 259, 60}},
    {"HalfScaleInTheMiddle", 60, 60, 0.5, TLayout::Center, TLayout::Center, 0, {15, 15, 45, 45}},
    {"TallAtTheStart", 45, 50, 1.0, TLayout::Beginning, TLayout::Beginning, 0, {0, 0, 45, 45}},
    {"TallAtTheEnd", 45, 50, 1.0, TLayout::Ending, TLayout::Ending, 0, {0, 5, 45, 50}},
    {"RoundedScale", 45, 50, 0.5, TLayout::Beginning, TLayout::Center, 0, {0, 13, 23, 36}},
    {"InsideTheInnerMargins", 70, 60, 1.0, TLayout::Center, TLayout::Center, 5, {10, 5, 60, 55}},
    {"LargerThanTheControl", 40, 40, 1.5, TLayout::Center, TLayout::Center, 0, {-10, -10, 50, 50}},
};

class IconViewRects : public TextViews, public ::testing::WithParamInterface<IconRectCase> {};

// Laid out by hand: without a window nothing lays it out.
class TLaidOutIconView : public QNIconView {
public:
    using QNIconView::QNIconView;
    using QNIconView::UpdateRects;
};
class TLaidOutStandardIcon : public QNStandardIcon {
public:
    using QNStandardIcon::QNStandardIcon;
    using QNStandardIcon::UpdateRects;
};

// Everything of a shape moved by (dx, dy).
QNStandardIconShapes Moved(QNStandardIconShapes s, int dx, int dy)
{
    // The shapes came in by value, so the caller's set keeps its place.
    OffsetRect(&s.Disc, dx, dy);
    for (POINT& p : s.Lines) p.x += dx, p.y += dy;
    for (POINT& p : s.Star) p.x += dx, p.y += dy;
    return s;
}

// All four edges count as inside, unlike PtInRect, which leaves out the right and bottom ones.
bool Inside(const RECT& r, const POINT& p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// The tests that loop over the kinds see only what is listed here, so a new kind has to be added
// by hand.
constexpr QNStandardIconType Kinds[] = {QNStandardIconType::None, QNStandardIconType::Checkmark,
                                        QNStandardIconType::Error, QNStandardIconType::Question,
                                        QNStandardIconType::Information, QNStandardIconType::Warning,
                                        QNStandardIconType::Star};
} // namespace

TEST_P(IconViewRects, TheIconSquareIsWhereTheTableSays)
{
    const IconRectCase& c = GetParam();
    TOwnedPtr<TLaidOutIconView> view(new TLaidOutIconView(nullptr));
    view->SetBounds(0, 0, c.Width, c.Height);
    view->InnerMarginsFill()->SetAround(c.InnerFill);
    view->SetScale(c.Scale);
    view->SetLayoutHorizontal(c.Horizontal);
    view->SetLayoutVertical(c.Vertical);
    // Must follow the setters: it computes the rectangles from the size, margins, scale and
    // layouts set above.
    view->UpdateRects();
    EXPECT_EQ(view->IconRect(), c.Expected);
    EXPECT_EQ(view->DrawRect(), view->ClientRect());
}

// The lambda gets GoogleTest's TestParamInfo, whose own param member is the table row, hence
// param.param.
INSTANTIATE_TEST_SUITE_P(Table, IconViewRects, ::testing::ValuesIn(IconRects),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST_F(TextViews, AnIconViewRefusesAScaleThatIsNotAboveZero)
{
    TOwnedPtr<QNIconView> view(new QNIconView(nullptr));
    view->SetScale(0.75);
    // NaN is false in every ordered comparison, so a plain "<= 0" check would let it through, and
    // HUGE_VAL is infinity, which is above zero but still refused. Each refusal must leave the
    // 0.75 set before.
    for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        view->SetScale(bad);
        EXPECT_EQ(view->Scale(), 0.75) << bad;
    }
}

TEST_F(TextViews, StandardIconShapesLieInTheContentRectangleForEveryKind)
{
    // Two frames of the same 60x60 size, 10 apart both ways, so shapes may differ only by that
    // shift.
    const RECT content{10, 10, 70, 70}, origin{0, 0, 60, 60};
    for (QNStandardIconType kind : Kinds) {
        SCOPED_TRACE(int(kind));
        const QNStandardIconShapes shapes = StandardIconShapes(kind, content, 10);
        const QNStandardIconShapes unpadded = StandardIconShapes(kind, origin, 10);
        // One frame for all: the disc and every symbol move together with the content.
        const QNStandardIconShapes moved = Moved(unpadded, 10, 10);
        EXPECT_EQ(shapes.Disc, content);
        EXPECT_EQ(shapes.Lines, moved.Lines);
        EXPECT_EQ(shapes.Star, moved.Star);
        // The 10 passed in is not a pixel width: on a side of 60 it gives a pen of 6.
        EXPECT_EQ(shapes.PenWidth, 6);
        EXPECT_EQ(shapes.FontSize, 33);
        // This tests the disc's bounding rectangle, not the circle itself.
        for (const POINT& p : shapes.Lines) EXPECT_TRUE(Inside(shapes.Disc, p)) << p.x << "," << p.y;
        for (const POINT& p : shapes.Star) EXPECT_TRUE(Inside(shapes.Disc, p)) << p.x << "," << p.y;
        EXPECT_TRUE(Inside(shapes.Disc, StandardIconTextOrigin(content, 20, 30)));
    }
    const QNStandardIconShapes check = StandardIconShapes(QNStandardIconType::Checkmark, origin, 10);
    EXPECT_EQ(check.Lines, (std::vector<POINT>{{12, 31}, {24, 42}, {44, 16}}));
    const QNStandardIconShapes cross = StandardIconShapes(QNStandardIconType::Error, origin, 10);
    // Taken in pairs, the points are the two diagonals; joined as one line they would add a side
    // from (40, 40) to (40, 20).
    EXPECT_EQ(cross.Lines, (std::vector<POINT>{{20, 20}, {40, 40}, {40, 20}, {20, 40}}));
    const QNStandardIconShapes star = StandardIconShapes(QNStandardIconType::Star, origin, 10);
    // Each step skips a tip of the star, and the sixth point repeats the first to close the
    // outline.
    EXPECT_EQ(star.Star, (std::vector<POINT>{{30, 8}, {17, 48}, {51, 23}, {9, 23}, {43, 48}, {30, 8}}));
    // Centred text: x is 10 + (60 - 20) / 2 = 30; y would be 24.5 for the odd height and is
    // expected as 25.
    EXPECT_EQ(StandardIconTextOrigin(content, 20, 31), (POINT{30, 25}));
    EXPECT_TRUE(StandardIconShapes(QNStandardIconType::Question, origin, 10).Lines.empty());
}

TEST_F(TextViews, AProportionalStandardIconStaysSquare)
{
    TOwnedPtr<TLaidOutStandardIcon> icon(new TLaidOutStandardIcon(nullptr));
    EXPECT_EQ(icon->BoundsRect(), (RECT{0, 0, 60, 60}));
    icon->SetBounds(0, 0, 80, 40);
    // Both dimensions change here, from 60x60, and the width wins over the height.
    EXPECT_EQ(icon->BoundsRect(), (RECT{0, 0, 80, 80}));   // a new width decides
    icon->SetHeight(50);
    EXPECT_EQ(icon->BoundsRect(), (RECT{0, 0, 50, 50}));   // a new height alone too
    icon->SetProportional(false);
    icon->SetBounds(0, 0, 80, 40);
    EXPECT_EQ(icon->BoundsRect(), (RECT{0, 0, 80, 40}));
    icon->SetProportional(true);
    // Switching it back on squares the present 80x40 at once, again by the width.
    EXPECT_EQ(icon->BoundsRect(), (RECT{0, 0, 80, 80}));
    icon->PaddingFill()->SetAround(10);
    icon->UpdateRects();
    EXPECT_EQ(icon->DrawRect(), (RECT{0, 0, 80, 80}));
    EXPECT_EQ(icon->MainRect(), (RECT{10, 10, 70, 70}));
}

TEST_F(TextViews, NeitherIconViewIsATabStop)
{
    auto form = ShownForm(200, 100);
    auto* view = new QNIconView(form.get());
    view->SetParent(form.get());
    auto* icon = new QNStandardIcon(form.get());
    icon->SetParent(form.get());
    EXPECT_FALSE(view->TabStop());
    EXPECT_FALSE(icon->TabStop());
    EXPECT_FALSE(GetWindowLongPtrW(view->Handle(), GWL_STYLE) & WS_TABSTOP);
    // The default is not written to descriptions.
    view->SetName(L"View");
    icon->SetName(L"Icon");
    const std::wstring text = WriteDescription(*form);
    EXPECT_EQ(text.find(L"TabStop"), std::wstring::npos) << text;
    // This also shows that the icon was written at all, without which the missing TabStop would
    // prove nothing.
    EXPECT_NE(text.find(L"SelectedIcon = Checkmark"), std::wstring::npos);   // always written
    EXPECT_NE(text.find(L"PenWidth = 10"), std::wstring::npos);
}

TEST_F(TextViews, AStandardIconPaintsItsDiscAndSymbolInsideItsPadding)
{
    auto form = ShownForm(200, 100);
    auto* layout = new Quen::Layouts::QNLayout(form.get());
    layout->SetBounds(0, 0, 200, 100);
    layout->SetParent(form.get());
    auto* icon = new QNStandardIcon(form.get());
    icon->SetBounds(10, 10, 80, 80);
    icon->PaddingFill()->SetAround(10);
    icon->SetParent(layout);
    const TColor background = layout->Color();
    const TColor ink = icon->DrawColors().ForeGround();
    // In the icon's own coordinates: its 80x80 less the padding of 10. That the icon also sits at
    // (10, 10) in the layout plays no part.
    const RECT content{10, 10, 70, 70};

    for (QNStandardIconType kind : Kinds) {
        SCOPED_TRACE(int(kind));
        icon->SetSelectedIcon(kind);
        const TBitmap& front = icon->FrontBuffer();
        const TColor disc = Quen::IconView::StandardIconColor(kind);
        EXPECT_EQ(BufferPixel(front, 5, 40), background);      // the padding stays clear
        EXPECT_EQ(BufferPixel(front, 40, 5), background);
        if (kind == QNStandardIconType::None) {
            // With no kind selected nothing may differ from the background, so the ink bounds are
            // empty and the disc checks are skipped.
            EXPECT_EQ(GraphicsTest::InkBounds(front, COLORREF(background)), (RECT{0, 0, 0, 0}));
            continue;
        }
        // At mid-height the disc spans x from 10 to 70; 13 and 67 lie three pixels in, away from
        // the blended edge and the symbol.
        EXPECT_EQ(BufferPixel(front, 13, 40), disc);           // the disc's left edge
        EXPECT_EQ(BufferPixel(front, 67, 40), disc);
        // The symbol is drawn in the text colour, inside the disc.
        const int inside = CountColor(front, content, ink, 8);
        EXPECT_GT(inside, 15);
        // Equal counts mean that no pixel in the symbol's colour lies outside the content
        // rectangle.
        EXPECT_EQ(CountColor(front, icon->AbsoluteRect(), ink, 8), inside);
    }

    icon->SetSelectedIcon(QNStandardIconType::Warning);
    icon->SetUseAccentColor(true);
    // The accent takes the place of the kind's own disc colour.
    EXPECT_EQ(BufferPixel(icon->FrontBuffer(), 13, 40), icon->DrawColors().Accent());
}

TEST_F(TextViews, AnIconViewDrawsItsGlyphInTheTextAccentOrDisabledColour)
{
    auto form = ShownForm(200, 100);
    auto* layout = new Quen::Layouts::QNLayout(form.get());
    layout->SetBounds(0, 0, 200, 100);
    layout->SetParent(form.get());
    auto* view = new QNIconView(form.get());
    view->SetBounds(0, 0, 120, 60);
    view->Image()->SetSelectSegoe(L"\uEA39");   // a filled disc with a cross
    view->SetParent(layout);
    const TColor background = layout->Color();

    const RECT ink = GraphicsTest::InkBounds(view->FrontBuffer(), COLORREF(background));
    EXPECT_GE(ink.left, view->IconRect().left);
    EXPECT_LE(ink.right, view->IconRect().right);
    // A lower limit on the width, so that a missing or tiny glyph fails even though it would lie
    // within the icon square.
    EXPECT_GT(ink.right - ink.left, 30);
    EXPECT_GT(CountColor(view->FrontBuffer(), view->IconRect(), view->DrawColors().ForeGround(), 8), 100);
    view->SetUseAccentAsForeground(true);
    EXPECT_GT(CountColor(view->FrontBuffer(), view->IconRect(), view->DrawColors().Accent(), 8), 100);
    // Accent goes off first, so that the disabled grey is checked against the ordinary text
    // colour.
    view->SetUseAccentAsForeground(false);
    view->SetEnabled(false);
    EXPECT_GT(CountColor(view->FrontBuffer(), view->IconRect(), 0x808080, 8), 100);
    // The grey count alone would pass with part of the glyph still in the text colour; this
    // demands that none is left.
    EXPECT_EQ(CountColor(view->FrontBuffer(), view->IconRect(), Quen::ThemeManager::ThemeManager().SystemColor->ForeGround(), 8), 0);
}
