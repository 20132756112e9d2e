#include "Quen.ScrollBar.h"
#include <algorithm>
#include <cmath>
#include <vector>
#include <windowsx.h>
#include "GdiPlus.h"
#include "Quen.Animation.Component.h"
#include "Quen.Graphics.h"
#include "Quen.ThemeManager.h"
#include "Timers.h"

using namespace Platform;
using Quen::Animation::Component::QNIntAnim;
using Quen::Colors::QNControlState;
using Quen::Graphics::RectHeight;
using Quen::Graphics::RectWidth;

namespace Quen::ScrollBar {

namespace {

constexpr unsigned RepeatDelay = 500;      // ms before a held arrow button repeats
constexpr unsigned RepeatInterval = 50;    // ms between the repeated steps
// Neither length is a guarantee: LayoutScrollbar still cuts the thumb down to the free track on a
// short bar.
constexpr int MinimumPagedThumb = 20;
constexpr int UnpagedThumb = 40;

bool Horizontal(QNOrientation o) noexcept { return o == QNOrientation::Horizontal; }

// The triangle of an arrow button, filled in the colour without an outline.
void FillTriangle(TCanvas& canvas, const std::vector<POINT>& points, TColor color)
{
    canvas.Brush().SetStyle(TBrushStyle::Solid);
    canvas.Brush().SetColor(color);
    canvas.Pen().SetStyle(TPenStyle::Clear);
    canvas.Polygon(points);
    // The canvas is shared with the drawing that follows, so the pen must not stay clear. The
    // brush colour is left changed.
    canvas.Pen().SetStyle(TPenStyle::Solid);
}

} // namespace

// ---- Geometry -----------------------------------------------------------------------------------

double ScrollbarPercentage(int64_t V, int64_t Min, int64_t Max) noexcept
{
    // In doubles: the differences of extreme 64-bit values would overflow.
    double a = double(V) - double(Min);
    double b = double(Max) - double(Min);
    // A value below Min gives 0: with V = -10 in 0..100, a = -10 makes b = 110, then a becomes 0.
    // Above Max there is no limit here (V = 150 gives 1.5), so LayoutScrollbar clamps the result.
    if (a < 0) {
        b -= a;
        a = 0;
    }
    return b == 0 ? 0.0 : a / b;
}

// Example: a vertical bar of 12 x 225 with buttons, spacing 3 and page size 1 has a thickness of
// 12 and a free track of 219 - 6 - 24 = 189. The thumb is 40 long, and value 50 of 0..100 puts it
// at 3 + 12 + int(0.5 x 149) = 89, so it covers 89 to 129.
QNScrollbarLayout LayoutScrollbar(const QNScrollbarMetrics& m) noexcept
{
    QNScrollbarLayout out;
    const RECT& c = m.Client;
    const bool horizontal = Horizontal(m.Orientation);
    const int thickness = horizontal ? RectHeight(c) : RectWidth(c);
    const int length = horizontal ? RectWidth(c) : RectHeight(c);
    const int k = m.SliderSpacing;
    out.Track = c;
    out.Button1 = RECT{c.left, c.top, c.left + thickness, c.top + thickness};
    out.Button2 = out.Button1;
    if (horizontal) OffsetRect(&out.Button2, length - thickness, 0);
    else OffsetRect(&out.Button2, 0, length - thickness);
    const int buttons = m.EnableButtons ? 2 * thickness : 0;

    RECT slider{c.left + k, c.top + k, c.right - k, c.bottom - k};
    const int sliderLength = horizontal ? RectWidth(slider) : RectHeight(slider);
    // Stored as computed, so it goes negative on a very short bar; the sums below use the copy
    // that stops at 0.
    out.FreeTrack = sliderLength - 2 * k - buttons;
    const int free = std::max(out.FreeTrack, 0);

    int thumb = UnpagedThumb;
    if (m.CustomSize > 0) {
        thumb = m.CustomSize;
    } else if (m.PageSize >= 2) {
        // The visible share of the range: a page of the range's size (or more) fills the track.
        const double range = double(m.Max) - double(m.Min);
        // An empty range counts as fully visible, which also avoids dividing by zero.
        const double share = range <= 0 ? 1.0 : std::min(1.0, m.PageSize / range);
        // With a free track of 189 and a range of 100, a page of 50 gives 94, while a page of 10
        // gives 18 and is raised to 20.
        thumb = std::max(MinimumPagedThumb, int(share * free));
    }
    // This comes after the minimum of 20 so that the free track has the last word. It relies on
    // free being at least 0, as std::clamp needs its bounds in order.
    thumb = std::clamp(thumb, 0, free);
    out.ThumbLength = thumb;

    const double at = std::clamp(ScrollbarPercentage(m.Value, m.Min, m.Max), 0.0, 1.0);
    // Half of the buttons' total is the one at the start. The fraction applies to the free track
    // less the thumb, so at 1.0 the thumb's end meets the end of the free track.
    const int start = buttons / 2 + int(at * (free - thumb));
    if (horizontal) {
        slider.left += start;
        slider.right = slider.left + thumb;
    } else {
        slider.top += start;
        slider.bottom = slider.top + thumb;
    }
    out.Thumb = slider;
    out.Roundness = thickness / 2;
    // Taken across the bar, where the thumb has not been moved or resized: 12 less two insets of 3
    // is 6, so the resting thumb is 3 thick.
    out.SliderSize = std::max(horizontal ? RectHeight(slider) : RectWidth(slider), 0) / 2;
    return out;
}

// The pointer is matched to the middle of the thumb. With p = 112, a track of 225 from 0 and a
// thumb of 40, the share is (112 - 20) / 185 = 0.497, which gives 50 in a range of 0..100.
int64_t ScrollbarDragValue(int p, int trackStart, int trackLength, int thumbLength, int64_t Min, int64_t Max,
                           int64_t current) noexcept
{
    if (Max <= Min) return Min;
    const int travel = trackLength - thumbLength;
    if (travel <= 0) return current;   // the thumb fills the track
    const double share = (p - trackStart - thumbLength / 2.0) / travel;
    const double range = double(Max) - double(Min);
    const double value = double(Min) + std::round(share * range);
    // The ends are returned as integers before the cast. A Max near INT64_MAX rounds up to 2^63 as
    // a double, and converting that back to int64_t would be undefined.
    if (value <= double(Min)) return Min;
    if (value >= double(Max)) return Max;
    return int64_t(value);
}

// ---- QNScrollbar --------------------------------------------------------------------------------

const TClassInfo& QNScrollbar::StaticClassInfo()
{
    using C = QNScrollbar;
    // The defaults listed here equal the state a new bar has from its field initialisers and
    // constructor, so change the two together. The closing lambda creates a bar for a given owner.
    static const TClassInfo info(L"QNScrollbar", &Quen::Controls::QNWindowsControl::StaticClassInfo(), {
        Props::Integer<C>(L"Value", &C::Value, &C::SetValue, 0),
        Props::Integer<C>(L"Min", &C::Min, &C::SetMin, 0),
        Props::Integer<C>(L"Max", &C::Max, &C::SetMax, 100),
        Props::Integer<C>(L"SmallChange", &C::SmallChange, &C::SetSmallChange, 1),
        Props::Integer<C>(L"PageSize", &C::PageSize, &C::SetPageSize, 1),
        Props::Enumeration<C>(L"Orientation", &C::Orientation, &C::SetOrientation, {L"Horizontal", L"Vertical"},
                              QNOrientation::Vertical),
        Props::Boolean<C>(L"Minimised", &C::Minimised, &C::SetMinimised, true),
        Props::Boolean<C>(L"AutoMinimise", &C::AutoMinimise, &C::SetAutoMinimise, true),
        [] {
            auto p = Props::Boolean<C>(L"Animation", &C::Animation, &C::SetAnimation, true);
            p.Default = std::monostate{};   // always written
            return p;
        }(),
        Props::Boolean<C>(L"EnableButtons", &C::EnableButtons, &C::SetEnableButtons, true),
        Props::Integer<C>(L"CustomScrollbarSize", &C::CustomScrollbarSize, &C::SetCustomScrollbarSize, 0),
        Props::Boolean<C>(L"PreferLeftSide", &C::PreferLeftSide, &C::SetPreferLeftSide, false),
        Props::Object<C>(L"CustomColors", &C::CustomColors),
        Props::Boolean<C>(L"AutoFocusLine", &C::AutoFocusLine, &C::SetAutoFocusLine, true),
        Props::Integer<C>(L"Width", &C::Width, &C::SetWidth, 12),
        Props::Integer<C>(L"Height", &C::Height, &C::SetHeight, 225),
        Props::Event<C>(L"OnChange", &C::OnChange),
        Props::Event<C>(L"OnChangeValue", &C::OnChangeValue),
    }, [](TComponent* owner) { return new QNScrollbar(owner); });
    return info;
}

QNScrollbar::QNScrollbar(TComponent* owner)
    : QNWindowsControl(owner),
      FRepeater(new TTimer(nullptr)),
      FAnim(new QNIntAnim(nullptr)),
      FCustomColors(std::make_unique<Quen::Colors::QNCompleteColorSets>(this)),
      FDrawColors(std::make_unique<Quen::Colors::QNCompleteColorSet>(this))
{
    SetAutoFocusLine(true);
    SetBounds(Left(), Top(), 12, 225);
    FRepeater->SetEnabled(false);
    FRepeater->SetInterval(RepeatDelay);
    // Both callbacks capture this without holding the bar alive, which is why BeforeDestruction
    // stops the timer and the animation.
    FRepeater->SetOnTimer([this](TObject*) { ArrowStep(); });
    FAnim->SetStartValue(0);
    // The end value is 255 because PaintBuffer uses the current value directly as an 8-bit blend
    // amount.
    FAnim->SetEndValue(255);
    FAnim->SetKind(Quen::Types::QNAnimationKind::ReverseExpo);
    FAnim->SetLatencyAdjustments(true);
    FAnim->OnStep = [this](TObject*, int, int) { RedrawIfReady(); };
}

// Defined in this file because the header only forward-declares the timer and animation types that
// the owning pointers have to destroy.
QNScrollbar::~QNScrollbar() = default;

void QNScrollbar::BeforeDestruction()
{
    // Stopped before the base begins its own teardown, so that no step or tick reaches a bar that
    // is partly gone.
    FAnim->Stop();
    FRepeater->SetEnabled(false);
    QNWindowsControl::BeforeDestruction();
}

// ---- properties ----

void QNScrollbar::ChangeValue(int64_t value)
{
    const int64_t old = FValue;
    FValue = value;
    // While properties are being read, Min and Max may not have arrived yet, so the raw value is
    // kept without events and Loaded clamps it later.
    if (IsReading()) return;
    // The upper bound is never below FMin, as std::clamp requires.
    FValue = std::clamp(FValue, FMin, std::max(FMin, FMax));
    // Compared after clamping: setting 150 on a bar already at its Max of 100 raises no event and
    // redraws nothing.
    if (FValue == old) return;
    // The thumb is moved before anyone is told, so a handler that asks for ThumbRect gets the new
    // position.
    if (Ready()) UpdateRects();
    AccNotify(EVENT_OBJECT_VALUECHANGE);
    if (OnChangeValue) OnChangeValue(this);
    RedrawIfReady();
}

void QNScrollbar::SetValue(int64_t value)
{
    if (value == FValue) return;
    ChangeValue(value);
}

void QNScrollbar::SetMin(int64_t value)
{
    if (value == FMin) return;
    FMin = value;
    if (!IsReading()) {
        // Max is raised first so that ChangeValue clamps against a valid range. With 0..100 at 50,
        // a new Min of 120 leaves Min, Max and Value all at 120.
        if (FMax < FMin) FMax = FMin;
        if (FValue < FMin) ChangeValue(FMin);
    }
    UpdateRectsAndRedraw();
}

void QNScrollbar::SetMax(int64_t value)
{
    if (value == FMax) return;
    FMax = value;
    if (!IsReading()) {
        // The range follows the new end down rather than turning inside out.
        if (FMin > FMax) FMin = FMax;
        // Only OnChangeValue can follow from here, not OnChange, since the user did not scroll.
        if (FValue > FMax) ChangeValue(FMax);
    }
    UpdateRectsAndRedraw();
}

void QNScrollbar::SetSmallChange(int value)
{
    // A positive step is also what keeps the overflow checks in ArrowStep and WndProc from
    // overflowing themselves.
    if (value <= 0) return;
    FSmallChange = value;
}

void QNScrollbar::SetPageSize(int value)
{
    if (value <= 0 || value == FPageSize) return;
    FPageSize = value;
    UpdateRectsAndRedraw();
}

void QNScrollbar::SetOrientation(QNOrientation value)
{
    if (value == FOrientation) return;
    FOrientation = value;
    // A bar of 12 x 225 becomes 225 x 12. During reading the swap is left out, because Width and
    // Height are properties of their own and would be swapped on top of what was read.
    if (!IsReading()) SetBounds(Left(), Top(), Height(), Width());
    UpdateRectsAndRedraw();
}

void QNScrollbar::SetMinimised(bool value)
{
    // ApplyMinimised leaves layout and redraw to its caller, because InteractionStateChanged does
    // those itself.
    if (!ApplyMinimised(value)) return;
    UpdateRectsAndRedraw();
}

bool QNScrollbar::ApplyMinimised(bool value)
{
    if (value == FMinimised) return false;
    FMinimised = value;
    FAnim->Stop();
    // The animation is started even when it is switched off, since TrackFade takes the track's
    // state from FAnim alone and not from FMinimised.
    FAnim->SetDuration(FAnimation ? 1.0f : 0.0f);
    // Backwards (255 down to 0) to rest, forwards to expand.
    FAnim->SetInverse(value);
    FAnim->Start();
    return true;
}

void QNScrollbar::SetEnableButtons(bool value)
{
    if (value == FEnableButtons) return;
    FEnableButtons = value;
    UpdateRectsAndRedraw();
}

void QNScrollbar::SetCustomScrollbarSize(int value)
{
    if (value == FCustomScrollBarHeight) return;
    // Only a thumb shorter than the bar along its track fits (a description may give the size
    // before the bounds: it is stored as it stands).
    const int along = Horizontal(FOrientation) ? Width() : Height();
    if (!IsReading() && value >= along) return;
    ApplyCustomSize(value);
    // Kept free of the current scale: 60 set at a scale of 1.5 is stored as 40, and a later scale
    // of 2 gives 80.
    FCustomDesign = value / FScale;
}

void QNScrollbar::ApplyCustomSize(int value)
{
    // Anything negative becomes 0, which means automatic length.
    FCustomScrollBarHeight = std::max(value, 0);
    UpdateRectsAndRedraw();
}

TColor QNScrollbar::Background()
{
    return FDrawColors->BackGround();
}

RECT QNScrollbar::VisibleThumbRect() const noexcept
{
    // With a thumb from 3 to 9 across the bar and a resting thickness of 3, the result runs from 6
    // to 9, or from 3 to 6 when the near side is preferred. The length along the track stays the
    // same.
    RECT r = SliderRect;
    if (!FMinimised) return r;
    // Half as thick, and on the far side (bottom or right) unless the near one is preferred.
    const int shift = FPreferLeftSide ? 0 : FSliderSize;
    if (Horizontal(FOrientation)) {
        r.bottom = r.top + FSliderSize;
        OffsetRect(&r, 0, shift);
    } else {
        r.right = r.left + FSliderSize;
        OffsetRect(&r, shift, 0);
    }
    return r;
}

int QNScrollbar::TrackFade() const noexcept
{
    // The limit keeps PaintBuffer's cast to uint8_t from wrapping if the animation's value leaves
    // 0..255.
    return std::clamp(FAnim->CurrentValue(), 0, 255);
}

bool QNScrollbar::Repeating() const noexcept
{
    return FRepeater->Enabled();
}

void QNScrollbar::Loaded()
{
    // Properties came in any order: only now is the range known.
    if (FMin > FMax) FMin = FMax;
    // Needs the range put in order just above: Min 200, Max 100 and Value 150 end as 100, 100 and
    // 100. No change event is raised for this.
    FValue = std::clamp(FValue, FMin, FMax);
    QNWindowsControl::Loaded();
}

// ---- colours, layout, painting ----

void QNScrollbar::UpdateColors()
{
    auto& manager = Quen::ThemeManager::ThemeManager();
    const bool dark = manager.DarkTheme();
    // Loaded first because the custom set goes over it, and because the derived thumb colour is
    // computed from its interior background.
    FDrawColors->LoadFrom(*manager.SystemColorSet, dark);
    if (FCustomColors->Enabled()) {
        FDrawColors->LoadFrom(*FCustomColors, dark);
    } else {
        // The thumb and the arrows: the raised background, 75 lighter in the dark theme and
        // 75 darker in the light one.
        FDrawColors->SetForeGround(Quen::Colors::ChangeColorLight(FDrawColors->BackGroundInterior(), dark ? 75 : -75));
    }
    // Comes after the thumb colour has been derived, so disabling the bar changes the background
    // and accent but not the thumb.
    if (!Enabled()) {
        const TColor faded = Quen::Colors::ChangeColorLight(FDrawColors->BackGround(), 20);
        FDrawColors->SetAccent(faded);
        FDrawColors->SetBackGround(faded);
    }
    SetColor(FDrawColors->BackGround());
}

void QNScrollbar::UpdateRects()
{
    QNScrollbarMetrics m;
    m.Client = ClientRect();
    m.Orientation = FOrientation;
    m.EnableButtons = FEnableButtons;
    m.SliderSpacing = FSliderSpacing;
    m.CustomSize = FCustomScrollBarHeight;
    m.PageSize = FPageSize;
    m.Value = FValue;
    m.Min = FMin;
    m.Max = FMax;
    // ThumbLength is kept along with the rectangles because MouseMove needs it to turn a pointer
    // position into a value.
    const QNScrollbarLayout layout = LayoutScrollbar(m);
    DrawRect = layout.Track;
    SliderRect = layout.Thumb;
    Button1 = layout.Button1;
    Button2 = layout.Button2;
    FScrollBarHeight = layout.ThumbLength;
    FRoundness = layout.Roundness;
    FSliderSize = layout.SliderSize;
}

void QNScrollbar::PaintBuffer()
{
    using Quen::Graphics::QNRoundRect;
    using Quen::Graphics::ToAlphaColor;
    PaintBackground();
    TCanvas& canvas = GetBuffer();
    const TColor track = Quen::Colors::ColorBlend(FDrawColors->BackGround(), FDrawColors->BackGroundInterior(),
                                                  uint8_t(TrackFade()));
    // Corners never larger than the shape is thick: a resting thumb is thinner than its
    // roundness, and larger corners would draw past its ends.
    auto corner = [](const RECT& r, int size) { return std::min({size, RectWidth(r), RectHeight(r)}); };
    auto trackBrush = ToAlphaColor(track).MakeBrush();
    Quen::Graphics::DrawRoundRect(canvas, QNRoundRect(DrawRect, corner(DrawRect, 2 * FRoundness)), trackBrush.get(),
                                  nullptr);

    const RECT thumb = VisibleThumbRect();
    // On a bar 12 thick with buttons, a length of 36 or less leaves no free track and so an empty
    // thumb, which is not drawn.
    if (RectWidth(thumb) > 0 && RectHeight(thumb) > 0) {
        auto thumbBrush = ToAlphaColor(FDrawColors->ForeGround()).MakeBrush();
        Quen::Graphics::DrawRoundRect(canvas, QNRoundRect(thumb, corner(thumb, FRoundness)), thumbBrush.get(), nullptr);
    }

    if (FEnableButtons && !FMinimised) {
        const int k = FSliderSpacing;
        const bool pressed = InteractionState() == QNControlState::Press;
        const bool horizontal = Horizontal(FOrientation);
        // With a spacing of 3 the inset is 2, or 3 for the arrow being pressed, so that arrow
        // shrinks by one pixel on each side.
        auto inset = [&](bool over) { return pressed && over ? k : int(std::lround(k / 2.0)); };
        RECT b1 = Button1;
        // Only the outer edge moves in by the spacing, before the even inset. A vertical first
        // button of 0..12 ends as 2..10 across and 5..10 down, with its tip at (6, 5).
        if (horizontal) b1.left += k;
        else b1.top += k;
        InflateRect(&b1, -inset(Contains1), -inset(Contains1));
        RECT b2 = Button2;
        if (horizontal) b2.right -= k;
        else b2.bottom -= k;
        InflateRect(&b2, -inset(Contains2), -inset(Contains2));
        if (horizontal) {
            FillTriangle(canvas, {{b1.left, (b1.top + b1.bottom) / 2}, {b1.right, b1.top}, {b1.right, b1.bottom}},
                         FDrawColors->ForeGround());
            FillTriangle(canvas, {{b2.right, (b2.top + b2.bottom) / 2}, {b2.left, b2.top}, {b2.left, b2.bottom}},
                         FDrawColors->ForeGround());
        } else {
            FillTriangle(canvas, {{(b1.left + b1.right) / 2, b1.top}, {b1.right, b1.bottom}, {b1.left, b1.bottom}},
                         FDrawColors->ForeGround());
            FillTriangle(canvas, {{(b2.left + b2.right) / 2, b2.bottom}, {b2.right, b2.top}, {b2.left, b2.top}},
                         FDrawColors->ForeGround());
        }
    }
    QNWindowsControl::PaintBuffer();
}

// ---- interaction ----

void QNScrollbar::InteractionStateChanged(QNControlState state)
{
    // Hovering expands the bar, leaving it lets it rest; the base's redraw shows either.
    if (FAutoMinimise) ApplyMinimised(state == QNControlState::None);
    // Run before the base call, whose redraw would otherwise use the rectangles of the previous
    // layout.
    UpdateRects();
    QNWindowsControl::InteractionStateChanged(state);
}

void QNScrollbar::ScaleChanged(double Scaling)
{
    // FScale is a running product and also a divisor in SetCustomScrollbarSize, so one zero, NaN
    // or infinite factor would spoil every later size.
    if (Scaling > 0 && std::isfinite(Scaling)) {
        FScale *= Scaling;
        // From the 96-dpi length: scaling up and back gives the same thumb again.
        ApplyCustomSize(int(std::lround(FCustomDesign * FScale)));
    }
    QNWindowsControl::ScaleChanged(Scaling);
}

void QNScrollbar::UserChange(int64_t value)
{
    // OnChangeValue therefore comes before OnChange. OnChange follows even if clamping left the
    // value as it was, as with an arrow step at the end of the range.
    ChangeValue(value);
    if (OnChange) OnChange(this);
}

void QNScrollbar::ArrowStep()
{
    // The first tick comes after 500 ms and switches the timer to 50, so a held arrow steps at
    // about 0, 500, 550 and 600 ms. If the pointer has left both arrows the tick changes nothing,
    // and stepping resumes when it returns.
    FRepeater->SetInterval(RepeatInterval);
    // In steps of SmallChange, kept inside the 64-bit range.
    if (Contains1) UserChange(FValue > INT64_MIN + FSmallChange ? FValue - FSmallChange : INT64_MIN);
    else if (Contains2) UserChange(FValue < INT64_MAX - FSmallChange ? FValue + FSmallChange : INT64_MAX);
}

bool QNScrollbar::UpdateHotSpots(int x, int y)
{
    const bool was1 = Contains1, was2 = Contains2;
    Contains1 = Contains2 = false;
    // During a drag neither arrow counts as hit, so crossing one with the pointer does not make it
    // react.
    if (FEnableButtons && !FPressInitiated) {
        const POINT p{x, y};
        Contains1 = PtInRect(&Button1, p) != FALSE;
        Contains2 = PtInRect(&Button2, p) != FALSE;
    }
    return was1 != Contains1 || was2 != Contains2;
}

void QNScrollbar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    QNWindowsControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::Left) return;
    UpdateHotSpots(x, y);
    if (FEnableButtons && !Contains1 && !Contains2) {
        // With the buttons enabled, a press anywhere outside them starts a drag, not just one on
        // the thumb. The value changes with the next mouse move, not with the press itself.
        FPressInitiated = true;
    } else if (Contains1 || Contains2) {
        ArrowStep();
        // Must follow ArrowStep, which sets the short interval; the other way round the first
        // repeat would come after 50 ms instead of 500.
        FRepeater->SetInterval(RepeatDelay);
        FRepeater->SetEnabled(true);
    }
    RedrawIfReady();
}

void QNScrollbar::MouseMove(TShiftState shift, int x, int y)
{
    // Done before the drag and also while an arrow is held, since the repeat timer looks at these
    // flags to choose its direction.
    if (UpdateHotSpots(x, y)) RedrawIfReady();
    if (FPressInitiated) {
        const bool horizontal = Horizontal(FOrientation);
        const int p = horizontal ? x : y;
        const int start = horizontal ? DrawRect.left : DrawRect.top;
        const int length = horizontal ? RectWidth(DrawRect) : RectHeight(DrawRect);
        // Each move recomputes the value from the pointer's position alone, so rounding does not
        // build up over a drag. The current value is used only when the thumb leaves no room to
        // travel.
        UserChange(ScrollbarDragValue(p, start, length, FScrollBarHeight, FMin, FMax, FValue));
    }
    QNWindowsControl::MouseMove(shift, x, y);
}

void QNScrollbar::EndPress()
{
    // Harmless to run twice for one press, which happens if releasing the capture sends
    // WM_CAPTURECHANGED as well.
    FPressInitiated = false;
    FRepeater->SetEnabled(false);
}

void QNScrollbar::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    QNWindowsControl::MouseUp(button, shift, x, y);
    EndPress();
    if (FEnableButtons) RedrawIfReady();
}

void QNScrollbar::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_CHAR:
        if (m.WParam == L'-') {
            // The limit is tested before subtracting, because signed overflow is undefined: at
            // INT64_MIN + 3 with a step of 5 the request becomes INT64_MIN, which ChangeValue then
            // clamps to Min.
            UserChange(FValue > INT64_MIN + FSmallChange ? FValue - FSmallChange : INT64_MIN);
            m.Result = 0;
            return;
        }
        if (m.WParam == L'+') {
            UserChange(FValue < INT64_MAX - FSmallChange ? FValue + FSmallChange : INT64_MAX);
            m.Result = 0;
            return;
        }
        break;
    case WM_CAPTURECHANGED:
        // Another window took the mouse (a dialog, a menu): the drag and the repeat end with the
        // press, or they would go on without a button held.
        QNWindowsControl::WndProc(m);
        // Capture also changes when no press is active, and then there is nothing to end or
        // redraw.
        if (FPressInitiated || FRepeater->Enabled()) {
            EndPress();
            RedrawIfReady();
        }
        return;
    default:
        break;
    }
    QNWindowsControl::WndProc(m);
}

std::unique_ptr<Quen::Controls::QNControlAccessible> QNScrollbar::CreateAccessibility()
{
    return std::make_unique<Quen::Controls::QNValueAccessible>(*this, [this] { return std::to_wstring(FValue); });
}

// ---- QNDrawListScrollBar --------------------------------------------------------------------------

const TClassInfo& QNDrawListScrollBar::StaticClassInfo()
{
    using C = QNDrawListScrollBar;
    // Lists TabStop again to give it a default of false, matching what the constructor sets.
    static const TClassInfo info(L"QNDrawListScrollBar", &QNScrollbar::StaticClassInfo(), {
        Props::Boolean<C>(L"TabStop", &C::TabStop, &C::SetTabStop, false),
    }, [](TComponent* owner) { return new QNDrawListScrollBar(owner); });
    return info;
}

QNDrawListScrollBar::QNDrawListScrollBar(TComponent* owner) : QNScrollbar(owner)
{
    SetTabStop(false);
}

} // namespace Quen::ScrollBar
