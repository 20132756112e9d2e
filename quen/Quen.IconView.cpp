#include "Quen.IconView.h"
#include <algorithm>
#include <cmath>
#include <iterator>
#include "GdiPlus.h"
#include "Quen.Graphics.h"
#include "Quen.ThemeManager.h"

using namespace Platform;

namespace Quen::IconView {

using Quen::Graphics::RectHeight;
using Quen::Graphics::RectWidth;

namespace {
// Drops the fraction toward zero, so 31.58 gives 31 and -0.5 gives 0. The value must fit an int.
int Trunc(double v) noexcept
{
    return int(std::trunc(v));
}

// Where a part of side within space starts, by layout (divisions truncate toward zero).
int Place(int space, int side, TLayout layout) noexcept
{
    // A side larger than the space gives a negative start, so the part overhangs both edges alike:
    // space 60 and side 90 start at -15. Space 60 and side 45 start at 7.
    if (layout == TLayout::Center) return (space - side) / 2;
    if (layout == TLayout::Ending) return space - side;
    return 0;
}
} // namespace

// ---- Icon view --------------------------------------------------------------------------------------

const TClassInfo& QNIconView::StaticClassInfo()
{
    using C = QNIconView;
    // Built on the first call and shared by all instances. The defaults here repeat the
    // constructor and the member initialisers (60 x 60, scale 1.0, centred, no tab stop), so a
    // change in one place belongs in the other too.
    static const TClassInfo info(L"QNIconView", &Quen::Controls::QNWindowsControl::StaticClassInfo(), {
        Props::Object<C>(L"Image", &C::Image),
        Props::Float<C>(L"Scale", &C::Scale, &C::SetScale, 1.0),
        Props::Enumeration<C>(L"LayoutHorizontal", &C::LayoutHorizontal, &C::SetLayoutHorizontal, TLayoutNames,
                              TLayout::Center),
        Props::Enumeration<C>(L"LayoutVertical", &C::LayoutVertical, &C::SetLayoutVertical, TLayoutNames,
                              TLayout::Center),
        Props::Boolean<C>(L"UseAccentAsForeground", &C::UseAccentAsForeground, &C::SetUseAccentAsForeground, false),
        Props::Object<C>(L"CustomColors", &C::CustomColors),
        Props::Boolean<C>(L"TabStop", &C::TabStop, &C::SetTabStop, false),
        Props::Integer<C>(L"Width", &C::Width, &C::SetWidth, 60),
        Props::Integer<C>(L"Height", &C::Height, &C::SetHeight, 60),
    }, [](TComponent* owner) { return new QNIconView(owner); });
    return info;
}

QNIconView::QNIconView(TComponent* owner)
    : QNWindowsControl(owner),
      FDrawColors(std::make_unique<Quen::Colors::QNCompleteColorSet>(this)),
      FCustomColors(std::make_unique<Quen::Colors::QNColorSets>(this, false)),
      FImage(std::make_unique<Quen::Controls::QNIconSelect>(this))
{
    // A picture shows something; it takes no focus.
    SetTabStop(false);
    FImage->SetTo(Quen::Types::QNIconType::SegoeIcon, true);
    FImage->SetSelectSegoe(L"\uE734");
    // Attached after the first glyph is chosen, so the two calls above do not reach this handler.
    // From here on it is what turns a change inside the icon choice into a new layout. Capturing
    // this works because the control owns FImage.
    FImage->OnChange = [this](TObject*) { UpdateRectsAndRedraw(); };
    SetBounds(Left(), Top(), 60, 60);
}

QNIconView::~QNIconView() = default;

void QNIconView::SetImage(const Quen::Controls::QNIconSelect& image)
{
    FImage->Assign(image);   // its change re-lays out and redraws
}

void QNIconView::SetScale(double value)
{
    // Written as !(value > 0) and not as value <= 0 because each comparison with NaN is false:
    // this form refuses NaN along with zero and negatives. Infinity needs the separate test, since
    // UpdateRects multiplies by the scale and rounds to an integer.
    if (!(value > 0) || !std::isfinite(value) || value == FScale) return;
    FScale = value;
    UpdateRectsAndRedraw();
}

void QNIconView::SetLayoutHorizontal(TLayout value)
{
    if (value == FHorizLayout) return;
    FHorizLayout = value;
    UpdateRectsAndRedraw();
}

void QNIconView::SetLayoutVertical(TLayout value)
{
    if (value == FVertLayout) return;
    FVertLayout = value;
    UpdateRectsAndRedraw();
}

void QNIconView::SetUseAccentAsForeground(bool value)
{
    if (value == FUseAccentAsForeground) return;
    FUseAccentAsForeground = value;
    // Only the colour differs, so the rectangles stay as they are and a redraw is enough.
    RedrawIfReady();
}

TColor QNIconView::Background()
{
    return FDrawColors->BackGround();
}

void QNIconView::UpdateColors()
{
    // The order sets the priority: the theme first, enabled custom colours over it, and the grey
    // of a disabled control last. A disabled control skips the custom colours altogether. The cast
    // makes the call look up LoadFrom in QNColorSet, the class QNStandardIcon calls with the same
    // argument.
    auto& manager = Quen::ThemeManager::ThemeManager();
    FDrawColors->LoadFrom(*manager.SystemColorSet, manager.DarkTheme());
    if (Enabled() && FCustomColors->Enabled())
        static_cast<Quen::Colors::QNColorSet&>(*FDrawColors).LoadFrom(*FCustomColors, manager.DarkTheme());
    if (!Enabled()) FDrawColors->SetForeGround(0x808080);
    SetColor(FDrawColors->BackGround());
}

void QNIconView::UpdateRects()
{
    // The smaller of the two scaled sides gives the square. A 60 x 40 client at scale 0.5 offers
    // 30 and 20, so side is 20; centred, x is 20 and y is 10, and the icon rectangle is {20, 10,
    // 40, 30}. A scale above 1 makes the square larger than the smaller client side, and Place
    // then returns a negative offset for centred or ending alignment.
    FDrawRect = ClientRect();
    const int width = RectWidth(FDrawRect), height = RectHeight(FDrawRect);
    const int side = std::min(int(std::lround(width * FScale)), int(std::lround(height * FScale)));
    const int x = FDrawRect.left + Place(width, side, FHorizLayout);
    const int y = FDrawRect.top + Place(height, side, FVertLayout);
    FIconRect = RECT{x, y, x + side, y + side};
}

// Scaling is not the Scale property: FScale stays unchanged here. The rectangles are refreshed
// first, so whatever the base class does with them starts from the client size of this moment.
void QNIconView::ScaleChanged(double Scaling)
{
    UpdateRects();
    QNWindowsControl::ScaleChanged(Scaling);
}

void QNIconView::PaintBuffer()
{
    // The background goes down before the glyph, and the clear brush keeps the text drawing from
    // filling the area behind it. The icon takes its colour from the canvas font, so that has to
    // be set before DrawIcon.
    PaintBackground();
    TCanvas& canvas = GetBuffer();
    canvas.Brush().SetStyle(TBrushStyle::Clear);
    canvas.Font().SetColor(FUseAccentAsForeground ? FDrawColors->Accent() : FDrawColors->ForeGround());
    FImage->DrawIcon(canvas, FIconRect);
    QNWindowsControl::PaintBuffer();
}

long QNIconView::AccessibleRole() const
{
    return ROLE_SYSTEM_GRAPHIC;
}

// ---- Standard icon geometry -----------------------------------------------------------------------

QNStandardIconShapes StandardIconShapes(QNStandardIconType kind, const RECT& content, int penWidth)
{
    // Every part is placed in the content rectangle: the disc fills it and the symbols are drawn
    // from its corner, so padding moves and shrinks them together.
    const int L = content.left, T = content.top, w = RectWidth(content), h = RectHeight(content);
    QNStandardIconShapes shapes;
    shapes.Disc = content;
    // Multiplied before dividing, as penWidth / 100 alone would be 0 in integers for values below
    // 100. A content width of 60 at 10 percent gives 6; a width of 9 gives 0.
    shapes.PenWidth = w * penWidth / 100;
    shapes.FontSize = Trunc(std::min(w, h) / 1.8);
    switch (kind) {
    case QNStandardIconType::Checkmark:
        // Content of 60 x 60 at the origin gives (12, 31), (24, 42) and (44, 16): a short stroke
        // down to the right, then a long one up.
        shapes.Lines = {POINT{Trunc(L + w / 4.9), Trunc(T + h / 1.9)}, POINT{Trunc(L + w / 2.5), Trunc(T + h / 1.4)},
                        POINT{Trunc(L + w / 1.35), Trunc(T + h / 3.6)}};
        break;
    case QNStandardIconType::Error:
        // The points are two pairs, one for each diagonal. Content of 60 x 60 gives (20, 20) to
        // (40, 40) and (40, 20) to (20, 40).
        shapes.Lines = {POINT{Trunc(L + w / 3.0), Trunc(T + h / 3.0)}, POINT{Trunc(L + w - w / 3.0), Trunc(T + h - h / 3.0)},
                        POINT{Trunc(L + w - w / 3.0), Trunc(T + h / 3.0)}, POINT{Trunc(L + w / 3.0), Trunc(T + h - h / 3.0)}};
        break;
    case QNStandardIconType::Star: {
        // The tips are the corners of a regular pentagon with side s: 0.809 and 0.588 are the
        // cosine and sine of 36 degrees, and 3.078 / 2 is the pentagon's height for a side of 1.
        // The size comes from the width; the height only sets the top. Content of 60 x 60 gives s
        // = 26, a = 21, b = 15 and c = 40, so the tips are (30, 8), (9, 23), (17, 48), (43, 48)
        // and (51, 23).
        const int cx = L + w / 2;
        const int top = T + int(std::lround(h / 7.5));
        const int s = Trunc(w / 2.25);
        const int a = Trunc(s * 0.809), b = Trunc(s * 0.588), c = Trunc(s * 3.078 / 2);
        const POINT p0{cx, top}, p1{cx - a, top + b}, p2{cx - s / 2, top + c}, p3{cx + s / 2, top + c},
            p4{cx + a, top + b};
        // Each step skips one corner, which makes the lines cross into a star. They run around the
        // middle pentagon twice, so an alternate fill would leave it empty.
        shapes.Star = {p0, p2, p4, p1, p3, p0};
        break;
    }
    // The letter symbols and None leave Lines and Star empty; the letters need only FontSize.
    default:
        break;
    }
    return shapes;
}

POINT StandardIconTextOrigin(const RECT& content, int textWidth, int textHeight)
{
    // Each half is truncated by itself: content 60 wide and text 25 wide give 30 - 12 = 18. Text
    // larger than the content starts before its edge and overhangs on both sides.
    return POINT{content.left + RectWidth(content) / 2 - textWidth / 2,
                 content.top + RectHeight(content) / 2 - textHeight / 2};
}

TColor StandardIconColor(QNStandardIconType kind)
{
    // Blue is the high byte: 0xA499FF is red FF, green 99, blue A4, and 0x00E1FC is red FC, green
    // E1, blue 00. Written in web order, the values would come out with red and blue swapped.
    switch (kind) {
    case QNStandardIconType::Checkmark: return 0x5FCB6C;
    case QNStandardIconType::Error: return 0xA499FF;
    case QNStandardIconType::Question:
    case QNStandardIconType::Information: return 0xD6C5B0;
    case QNStandardIconType::Warning:
    case QNStandardIconType::Star: return 0x00E1FC;
    case QNStandardIconType::None: break;
    }
    return clNone;
}

// ---- Standard icon ----------------------------------------------------------------------------------

const TClassInfo& QNStandardIcon::StaticClassInfo()
{
    using C = QNStandardIcon;
    // The icon names stand in the same order as the array in AccName; keep the two in step when a
    // kind is added.
    static const TClassInfo info(L"QNStandardIcon", &Quen::Controls::QNWindowsControl::StaticClassInfo(), {
        Props::Always(Props::Enumeration<C>(L"SelectedIcon", &C::SelectedIcon, &C::SetSelectedIcon,
                                     {L"None", L"Checkmark", L"Error", L"Question", L"Information", L"Warning", L"Star"},
                                     QNStandardIconType::Checkmark)),
        Props::Always(Props::Integer<C>(L"PenWidth", &C::PenWidth, &C::SetPenWidth, 10)),
        Props::Boolean<C>(L"Proportional", &C::Proportional, &C::SetProportional, true),
        Props::Boolean<C>(L"UseAccentColor", &C::UseAccentColor, &C::SetUseAccentColor, false),
        Props::Object<C>(L"CustomColors", &C::CustomColors),
        Props::Boolean<C>(L"TabStop", &C::TabStop, &C::SetTabStop, false),
        Props::Integer<C>(L"Width", &C::Width, &C::SetWidth, 60),
        Props::Integer<C>(L"Height", &C::Height, &C::SetHeight, 60),
    }, [](TComponent* owner) { return new QNStandardIcon(owner); });
    return info;
}

QNStandardIcon::QNStandardIcon(TComponent* owner)
    : QNWindowsControl(owner),
      FDrawColors(std::make_unique<Quen::Colors::QNColorSet>(this)),
      FCustomColors(std::make_unique<Quen::Colors::QNColorSets>(this, false))
{
    SetTabStop(false);
    SetBounds(Left(), Top(), 60, 60);
}

QNStandardIcon::~QNStandardIcon() = default;

// Squares the requested size before the base class applies it. From 60 x 60, a request for 80 x 50
// gives 80 x 80, and one for 60 x 50 gives 50 x 50. A pure move matches neither test and keeps the
// size.
void QNStandardIcon::SetBounds(int left, int top, int width, int height)
{
    if (FProportional) {
        // Square: a new width decides (with or without a new height); a new height alone does.
        if (width != Width()) height = width;
        else if (height != Height()) width = height;
    }
    QNWindowsControl::SetBounds(left, top, width, height);
}

void QNStandardIcon::SetSelectedIcon(QNStandardIconType value)
{
    if (value == FIcon) return;
    FIcon = value;
    // Sent after FIcon is stored, because AccName derives the name from it: a screen reader that
    // asks back at once gets the new kind.
    AccNotify(EVENT_OBJECT_NAMECHANGE);
    UpdateRectsAndRedraw();
}

void QNStandardIcon::SetPenWidth(int value)
{
    if (value == FPenWidth) return;
    FPenWidth = value;
    UpdateRectsAndRedraw();
}

void QNStandardIcon::SetProportional(bool value)
{
    if (value == FProportional) return;
    // The width wins when the sides differ: 80 x 50 becomes 80 x 80.
    if (value && Height() != Width()) SetHeight(Width());
    FProportional = value;
    UpdateRects();
    UpdateRectsAndRedraw();
}

void QNStandardIcon::SetUseAccentColor(bool value)
{
    if (value == FUseAccentColor) return;
    FUseAccentColor = value;
    UpdateRectsAndRedraw();
}

TColor QNStandardIcon::Background()
{
    return FDrawColors->BackGround();
}

void QNStandardIcon::UpdateColors()
{
    auto& manager = Quen::ThemeManager::ThemeManager();
    // Custom colours are loaded over the theme's, also while the control is disabled, unlike in
    // QNIconView. The foreground loaded here becomes the colour of the symbol; the disc uses this
    // set only for the accent.
    FDrawColors->LoadFrom(*manager.SystemColorSet, manager.DarkTheme());
    if (FCustomColors->Enabled()) FDrawColors->LoadFrom(*FCustomColors, manager.DarkTheme());
    SetColor(FDrawColors->BackGround());
}

void QNStandardIcon::UpdateRects()
{
    FDrawRect = ClientRect();
    FMainRect = ContentRect();
}

void QNStandardIcon::PaintBuffer()
{
    PaintBackground();
    const TColor disc = FUseAccentColor ? FDrawColors->Accent() : StandardIconColor(FIcon);
    if (disc == clNone) return;   // no icon: only what lies behind
    TCanvas& canvas = GetBuffer();
    const QNStandardIconShapes shapes = StandardIconShapes(FIcon, FMainRect, FPenWidth);
    auto brush = Quen::Graphics::ToAlphaColor(disc).MakeBrush();
    // The disc comes first because the symbol is drawn on top of it.
    Quen::Graphics::DrawEllipse(canvas, shapes.Disc, brush.get(), nullptr);

    const TColor ink = FDrawColors->ForeGround();
    canvas.Brush().SetStyle(TBrushStyle::Clear);
    canvas.Pen().SetStyle(TPenStyle::Solid);
    canvas.Pen().SetColor(ink);
    canvas.Pen().SetWidth(shapes.PenWidth);
    canvas.Font().SetName(L"Calibri");
    canvas.Font().SetStyle(fsBold);
    canvas.Font().SetColor(ink);
    canvas.Font().SetSize(shapes.FontSize);
    switch (FIcon) {
    case QNStandardIconType::Checkmark:
        canvas.Polyline(shapes.Lines);
        break;
    case QNStandardIconType::Error:
        // Drawn as two polylines, since a single one through all four points would add a line
        // joining the two strokes.
        canvas.Polyline({shapes.Lines[0], shapes.Lines[1]});
        canvas.Polyline({shapes.Lines[2], shapes.Lines[3]});
        break;
    case QNStandardIconType::Question:
    case QNStandardIconType::Information:
    case QNStandardIconType::Warning: {
        const std::wstring text = FIcon == QNStandardIconType::Question ? L"?"
                                  : FIcon == QNStandardIconType::Information ? L"i" : L"!";
        // Measured after the font is set above, so the size belongs to the text as it is drawn.
        const SIZE size = canvas.TextExtent(text);
        const POINT at = StandardIconTextOrigin(FMainRect, size.cx, size.cy);
        canvas.TextOut(at.x, at.y, text);
        break;
    }
    case QNStandardIconType::Star:
        // The star is filled, not stroked: without a pen its outline adds nothing to the computed
        // shape.
        canvas.Pen().SetStyle(TPenStyle::Clear);
        canvas.Brush().SetStyle(TBrushStyle::Solid);
        canvas.Brush().SetColor(ink);
        canvas.Polygon(shapes.Star, true);
        break;
    case QNStandardIconType::None:
        break;
    }
    QNWindowsControl::PaintBuffer();
}

long QNStandardIcon::AccessibleRole() const
{
    return ROLE_SYSTEM_GRAPHIC;
}

namespace {
class QNStandardIconAccessible : public Quen::Controls::QNControlAccessible {
public:
    explicit QNStandardIconAccessible(QNStandardIcon& icon) noexcept : QNControlAccessible(icon), FIcon(icon) {}
    std::wstring AccName(int element) const override
    {
        if (element > 0 || !FIcon.AccessibleName().empty()) return QNControlAccessible::AccName(element);
        static const wchar_t* const names[] = {L"", L"Checkmark", L"Error", L"Question", L"Information", L"Warning", L"Star"};
        const int kind = int(FIcon.SelectedIcon());
        if (kind > 0 && kind < int(std::size(names))) return names[kind];
        return FIcon.Hint();
    }
    std::wstring AccDescription(int element) const override
    {
        // The hint, where the kind (or the given name) is the name.
        if (element > 0 || AccName(0) == FIcon.Hint()) return {};
        return FIcon.Hint();
    }

private:
    const QNStandardIcon& FIcon;
};
} // namespace

std::unique_ptr<Quen::Controls::QNControlAccessible> QNStandardIcon::CreateAccessibility()
{
    return std::make_unique<QNStandardIconAccessible>(*this);
}

} // namespace Quen::IconView
