#include "Quen.CheckBox.h"
#include <algorithm>
#include <cmath>
#include "GdiPlus.h"
#include "Quen.Animation.Component.h"
#include "Quen.Graphics.h"
#include "Quen.ThemeManager.h"

using namespace Platform;

namespace Quen::CheckBox {

namespace {
constexpr wchar_t GlyphOutline[] = L"\xE003";
constexpr wchar_t GlyphChecked[] = L"\xE005";
constexpr wchar_t GlyphFilled[] = L"\xE73B";
constexpr wchar_t GlyphMixed[] = L"\xE73C";
const std::wstring DefaultCaption = L"Check box";

// Besides negatives this keeps out NaN, which compares unequal to itself and would get past the
// setters' equality test into the rounding in UpdateRects. Zero is accepted and gives a size of 0.
bool UsableScale(float value) noexcept
{
    return std::isfinite(value) && value >= 0;
}
} // namespace

// ---- What the control works out -----------------------------------------------------------------

QNCheckBoxRects CheckBoxLayout(const RECT& client, QNDrawLayout layout, int iconSize, int imageSize,
                               int spacing) noexcept
{
    const int L = client.left, T = client.top, R = client.right, B = client.bottom;
    const int is = iconSize, s = spacing;
    const int centredLeft = L + (R - L - is) / 2;
    QNCheckBoxRects r;
    switch (layout) {
    case QNDrawLayout::Left:
        // The box's rectangle is wider than the glyph size by two gaps and spans the full height.
        // In a client 180 by 30 with iconSize 8 and spacing 6, Icon runs from 0 to 20 and Text
        // from 26 to 180.
        r.Icon = RECT{L, T, L + is + 2 * s, B};
        r.Text = RECT{r.Icon.right + s, T, R, B};
        r.TextLayout = TLayout::Beginning;
        break;
    case QNDrawLayout::Right:
        // One gap of padding here, but two before the caption: with the same numbers Icon runs
        // from 166 to 180 and Text ends at 154.
        r.Icon = RECT{R - is - s, T, R, B};
        r.Text = RECT{L, T, r.Icon.left - 2 * s, B};
        r.TextLayout = TLayout::Beginning;
        break;
    case QNDrawLayout::Top:
        r.Icon = RECT{centredLeft, T, centredLeft + is, T + is};
        r.Text = RECT{L, T + is + 3 * s, R, B};
        r.TextLayout = TLayout::Center;
        break;
    case QNDrawLayout::Bottom:
        // The same gap between the box and the caption as above the box in the Top layout.
        r.Icon = RECT{centredLeft, B - is, centredLeft + is, B};
        r.Text = RECT{L, T, R, B - is - 3 * s};
        r.TextLayout = TLayout::Center;
        break;
    }
    // The picture is cut from the caption's left or top edge, so this must follow the switch that
    // places the caption. In the Left example a picture of 24 takes 26 to 50 and the caption then
    // starts at 56. In the Right layout the picture still stands left of the caption, at the
    // client's left edge.
    if (imageSize > 0) {
        if (layout == QNDrawLayout::Left || layout == QNDrawLayout::Right) {
            r.Image = RECT{r.Text.left, T, r.Text.left + imageSize, B};
            r.Text.left = r.Image.right + s;
        } else {
            r.Image = RECT{L, r.Text.top, R, r.Text.top + imageSize};
            r.Text.top = r.Image.bottom + s;
        }
    }
    return r;
}

QNCheckBoxState NextUserState(QNCheckBoxState state, bool allowGrayed) noexcept
{
    using S = QNCheckBoxState;
    if (allowGrayed) {
        switch (state) {
        case S::Unchecked: return S::Checked;
        case S::Checked: return S::Grayed;
        case S::Grayed: return S::Unchecked;
        }
    }
    // Reached without allowGrayed, and also by a value outside the enumeration, since the switch
    // above has no default. Either way the result differs from the state passed in.
    return state == S::Unchecked ? S::Checked : S::Unchecked;
}

// Both changes add a mark to draw. The others, Unchecked straight to Grayed among them, show their
// final picture at once.
bool AnimatedChange(QNCheckBoxState from, QNCheckBoxState to) noexcept
{
    using S = QNCheckBoxState;
    return (from == S::Unchecked && to == S::Checked) || (from == S::Checked && to == S::Grayed);
}

int AnimationStatusAt(int64_t elapsedUs) noexcept
{
    constexpr int64_t total = int64_t(StateAnimationMs) * 1000;
    // A frame stamped at or before the start counts as nothing drawn yet, so the status never goes
    // below 0.
    if (elapsedUs <= 0) return 0;
    if (elapsedUs >= total) return 100;
    // Multiplying first keeps the precision: 50000 of 200000 microseconds gives 25, while dividing
    // first would give 0 until the end.
    return int(elapsedUs * 100 / total);
}

RECT SquareBox(const RECT& box) noexcept
{
    const int w = box.right - box.left, h = box.bottom - box.top;
    RECT r = box;
    // A box 20 wide and 30 high at top 0 becomes 5 to 25. One that is wider than high reaches past
    // its own edges: 20 by 10 becomes -5 to 15.
    r.top += h / 2 - w / 2;
    r.bottom = r.top + w;
    return r;
}

QNStroke PartOfStroke(POINT a, POINT b, double fraction) noexcept
{
    // Fraction 0 gives a and 1 gives exactly b, so a finished stroke ends where the next one
    // starts. Halves round away from zero: half of the way from 0 to 3 is 2.
    return QNStroke{a, POINT{a.x + LONG(std::lround(fraction * (b.x - a.x))), a.y + LONG(std::lround(fraction * (b.y - a.y)))}};
}

namespace {
struct Centre {
    int X, Y, W;
};
Centre CentreOf(const RECT& square) noexcept
{
    const int w = square.right - square.left;
    return Centre{square.left + w / 2, square.top + (square.bottom - square.top) / 2, w};
}
} // namespace

std::vector<QNStroke> CheckMarkStrokes(const RECT& square, int status) noexcept
{
    const Centre c = CentreOf(square);
    // The three corners are offsets from the centre, cut to whole pixels, so the tick scales with
    // the box. For a square from (0, 5) to (20, 25) the centre is (10, 15) and the corners are (5,
    // 13), (8, 17) and (15, 10).
    const POINT p1{c.X - LONG(c.W / 4.0), c.Y - LONG(c.W / 10.0)};
    const POINT p2{c.X - LONG(c.W / 10.0), c.Y + LONG(c.W / 10.0)};
    const POINT p3{c.X + LONG(c.W / 4.0), c.Y - LONG(c.W / 4.0)};
    std::vector<QNStroke> strokes;
    if (status <= 0) return strokes;
    // Each stroke owns half of the status range: 25 draws half of the short stroke, 75 all of it
    // and half of the long one. The cap of 1 keeps the short stroke from growing past its corner.
    strokes.push_back(PartOfStroke(p1, p2, std::min(status / 50.0, 1.0)));
    if (status > 50) strokes.push_back(PartOfStroke(p2, p3, std::min((status - 50) / 50.0, 1.0)));
    return strokes;
}

std::vector<QNStroke> DashStrokes(const RECT& square, int status) noexcept
{
    const Centre c = CentreOf(square);
    const LONG reach = LONG(std::lround(c.W / 3.0));
    if (status <= 0) return {};
    // The dash grows from left to right, one pixel above the centre. With a width of 20, reach is
    // 7, so around a centre of (10, 15) it goes from 3 to 16 at height 14.
    return {PartOfStroke(POINT{c.X - reach, c.Y - 1}, POINT{c.X + reach - 1, c.Y - 1}, std::min(status / 100.0, 1.0))};
}

std::wstring CheckBoxDefaultAction(QNCheckBoxState state)
{
    return state == QNCheckBoxState::Unchecked ? L"Check" : L"Uncheck";
}

// ---- The control -------------------------------------------------------------------------------------

const TClassInfo& QNCheckBox::StaticClassInfo()
{
    using C = QNCheckBox;
    static const TClassInfo info(L"QNCheckBox", &Quen::Controls::QNWindowsControl::StaticClassInfo(), {
        Props::Enumeration<C>(L"State", &C::State, &C::SetState, {L"Checked", L"Unchecked", L"Grayed"},
                              QNCheckBoxState::Unchecked),
        [] {
            auto p = Props::Boolean<C>(L"Checked", &C::Checked, &C::SetChecked, false);
            p.Stored = false;   // State holds it
            return p;
        }(),
        Props::Boolean<C>(L"AllowGrayed", &C::AllowGrayed, &C::SetAllowGrayed, false),
        Props::Float<C>(L"IconScale", &C::IconScale, &C::SetIconScale, 0.5),
        Props::Integer<C>(L"TextSpacing", &C::TextSpacing, &C::SetTextSpacing, 6),
        Props::String<C>(L"Text", &C::Text, &C::SetText, DefaultCaption),
        Props::Boolean<C>(L"WordWrap", &C::WordWrap, &C::SetWordWrap, true),
        Props::Boolean<C>(L"AutoHeight", &C::AutoHeight, &C::SetAutoHeight, false),
        Props::Object<C>(L"Image", &C::Image),
        Props::Float<C>(L"ImageScale", &C::ImageScale, &C::SetImageScale, 1.5),
        Props::Enumeration<C>(L"Layout", &C::Layout, &C::SetLayout, {L"Left", L"Top", L"Right", L"Bottom"},
                              QNDrawLayout::Left),
        Props::Boolean<C>(L"AnimationEnabled", &C::AnimationEnabled, &C::SetAnimationEnabled, true),
        Props::Boolean<C>(L"AutomaticCursorPointer", &C::AutomaticCursorPointer, &C::SetAutomaticCursorPointer, false),
        Props::Object<C>(L"CustomColors", &C::CustomColors),
        Props::Event<C>(L"OnChange", &C::OnChange),
        Props::Event<C>(L"OnChangeValue", &C::OnChangeValue),
        Props::Boolean<C>(L"AutoFocusLine", &C::AutoFocusLine, &C::SetAutoFocusLine, true),
        Props::Integer<C>(L"Width", &C::Width, &C::SetWidth, 180),
        Props::Integer<C>(L"Height", &C::Height, &C::SetHeight, 30),
    }, [](TComponent* owner) { return new QNCheckBox(owner); });
    return info;
}

QNCheckBox::QNCheckBox(TComponent* owner)
    : QNWindowsControl(owner),
      FCustomColors(std::make_unique<Quen::Colors::QNColorSets>(this, false)),
      FIconAccentColors(std::make_unique<Quen::Colors::QNSingleColorStateSet>()),
      FText(DefaultCaption),
      FDrawColors(std::make_unique<Quen::Colors::QNCompleteColorSet>(this)),
      FImage(std::make_unique<Quen::Controls::QNIconSelect>(this))
{
    SetAutoFocusLine(true);
    FImage->SetIconType(Quen::Types::QNIconType::None);
    // The handler holds this, so BeforeDestruction has to clear it. It is attached after the icon
    // type is set, so that setting does not start a layout during construction.
    FImage->OnChange = [this](TObject*) { UpdateRectsAndRedraw(); };
    // Set directly because FText already holds the default: SetText would see an equal value and
    // return before setting the window text.
    SetCaption(FText);
    SetBounds(Left(), Top(), 180, 30);
}

QNCheckBox::~QNCheckBox()
{
    // The subscribed callback holds this, so the subscription must end before the object does,
    // even if BeforeDestruction has already stopped it.
    FAnimateClock.Reset();
}

void QNCheckBox::BeforeDestruction()
{
    // Both callbacks into this control are cut before the base class starts its own teardown, so
    // neither can lay out or redraw a half-destroyed control.
    StopAnimation();
    FImage->OnChange = nullptr;
    QNWindowsControl::BeforeDestruction();
}

// ---- properties ----

void QNCheckBox::SetState(QNCheckBoxState value)
{
    if (value == FState) return;
    // A state that comes from reading or loading appears finished, as it does in the designer or
    // when the system's client area animations are off.
    if (FAnimationEnabled && AnimatedChange(FState, value) && !Quen::ThemeManager::ThemeManager().Designing() &&
        !IsReading() && !IsLoading() && Quen::Animation::Component::ClientAreaAnimationsEnabled()) {
        FAnimationStatus = 0;
        FAnimateStart = MonotonicMicroseconds();
        // A growth still running keeps its subscription and merely starts again from 0, as when
        // Checked turns Grayed before the tick is complete.
        if (!FAnimateClock.Active())
            FAnimateClock = FrameClock().Subscribe([this](int64_t now) { AnimationFrame(now); });
    } else {
        StopAnimation();
    }
    // Stored before the notification and the event, so a screen reader or handler that asks for
    // the state gets the new one. The handler may call SetState itself, because this call has
    // nothing left to store.
    FState = value;
    AccNotify(EVENT_OBJECT_STATECHANGE);
    if (OnChangeValue) OnChangeValue(this);
    RedrawIfReady();
}

void QNCheckBox::SetChecked(bool value)
{
    // Checked cannot tell Grayed from Checked. Without this test, reading a Checked value after
    // State would overwrite a grayed box.
    if (IsReading() && FState == QNCheckBoxState::Grayed) return;
    SetState(value ? QNCheckBoxState::Checked : QNCheckBoxState::Unchecked);
}

void QNCheckBox::SetAllowGrayed(bool value)
{
    if (value == FAllowGrayed) return;
    FAllowGrayed = value;
    // AllowGrayed steers the user's toggles and this one correction. SetState accepts Grayed
    // whatever its value.
    if (!value && FState == QNCheckBoxState::Grayed) {
        // Straight to Unchecked: no OnChangeValue, no animation.
        StopAnimation();
        FState = QNCheckBoxState::Unchecked;
        AccNotify(EVENT_OBJECT_STATECHANGE);
    }
    UpdateRectsAndRedraw();
}

void QNCheckBox::SetIconScale(float value)
{
    if (!UsableScale(value) || value == FIconScale) return;
    FIconScale = value;
    UpdateRectsAndRedraw();
}

void QNCheckBox::SetImageScale(float value)
{
    if (!UsableScale(value) || value == FImageScale) return;
    FImageScale = value;
    UpdateRectsAndRedraw();
}

void QNCheckBox::SetTextSpacing(int value)
{
    if (value == FTextSpacing) return;
    FTextSpacing = value;
    // Turned back to 96 dpi so that later scale changes start from it: 9 pixels at scale 1.5 are
    // kept as 6. FScale starts at 1 and is multiplied by positive factors alone, so it is a usable
    // divisor.
    FTextSpacingDesign = value / FScale;
    UpdateRectsAndRedraw();
}

void QNCheckBox::SetText(const std::wstring& value)
{
    if (value == FText) return;
    FText = value;
    // The window text is the caption, for screen readers and for tools that read window text.
    SetCaption(value);
    UpdateRectsAndRedraw();
}

void QNCheckBox::SetWordWrap(bool value)
{
    if (value == FWordWrap) return;
    FWordWrap = value;
    UpdateRectsAndRedraw();
}

void QNCheckBox::SetLayout(QNDrawLayout value)
{
    if (value == FLayout) return;
    FLayout = value;
    UpdateRectsAndRedraw();
}

// ---- the state animation ----

void QNCheckBox::StopAnimation() noexcept
{
    FAnimateClock.Reset();
    // 100 is the resting value: painting then draws the whole tick or dash without asking whether
    // an animation ever ran.
    FAnimationStatus = 100;
}

void QNCheckBox::AnimationFrame(int64_t now)
{
    // The difference has a meaning only if the frame's time and MonotonicMicroseconds count from
    // the same origin in the same unit. Progress follows elapsed time, so late frames make the
    // growth coarser, not longer.
    FAnimationStatus = AnimationStatusAt(now - FAnimateStart);
    if (FAnimationStatus >= 100) StopAnimation();
    RedrawIfReady();
}

// ---- the user ----

void QNCheckBox::UserToggle()
{
    if (!Enabled()) return;
    // NextUserState never returns the current state, so SetState does not stop early here and
    // OnChangeValue comes before OnChange.
    SetState(NextUserState(FState, FAllowGrayed));
    if (OnChange) OnChange(this);
}

void QNCheckBox::Click()
{
    QNWindowsControl::Click();
    // Asked after the base call, so a control that was disabled during it is not toggled.
    if (Enabled()) UserToggle();
}

void QNCheckBox::WndProc(TMessage& m)
{
    // Both keys end here, repeats included, and the base class does not see them.
    if (m.Msg == WM_CHAR && (m.WParam == L' ' || m.WParam == L'\r')) {
        // Once per press: a held key's repeats carry the previous key state (bit 30).
        if (!(m.LParam & (LPARAM(1) << 30))) UserToggle();
        m.Result = 0;
        return;
    }
    QNWindowsControl::WndProc(m);
}

void QNCheckBox::MouseMove(TShiftState shift, int x, int y)
{
    QNWindowsControl::MouseMove(shift, x, y);
    // With the property off the cursor is left alone. With it on, the hand covers the whole Icon
    // rectangle, which in the Left and Right layouts includes the padding and the full height.
    if (!FAutomaticMouseCursor) return;
    const POINT p{x, y};
    SetCursor(PtInRect(&FRects.Icon, p) ? TCursor::Hand : TCursor::Default);
}

long QNCheckBox::AccessibleStateExtra() const
{
    switch (FState) {
    case QNCheckBoxState::Checked: return STATE_SYSTEM_CHECKED;
    case QNCheckBoxState::Grayed: return STATE_SYSTEM_MIXED;
    default: return 0;
    }
}

// ---- layout, colours, scale, painting ----

int QNCheckBox::TextLineHeight()
{
    // A one-pixel bitmap supplies a canvas for measuring outside a paint. It needs the same font
    // that PaintBuffer uses, or the box would not match the caption's size.
    TBitmap probe(1, 1);
    TCanvas& canvas = probe.Canvas();
    canvas.Font().Assign(*TextFont());
    return canvas.TextHeight(L"ABC...");
}

QNCheckBoxRects QNCheckBox::LayOut()
{
    DrawRect = ClientRect();
    // The line height already follows the control's scale, and so do the box and the picture.
    const int lineHeight = TextLineHeight();
    const int iconSize = int(std::lround(lineHeight * double(FIconScale)));
    const int imageSize = FImage->Enabled() ? int(std::lround(lineHeight * double(FImageScale))) : 0;
    return CheckBoxLayout(DrawRect, FLayout, iconSize, imageSize, FTextSpacing);
}

void QNCheckBox::UpdateRects()
{
    FRects = LayOut();
    if (FAutoHeight && FWordWrap && !FText.empty() && !IsReading() && !IsLoading() && Parent()) {
        // The caption's lines in its width, each further line added to the given height; the
        // size change lays the box out again.
        TBitmap measure;
        TCanvas& canvas = measure.Canvas();
        canvas.Font().Assign(*TextFont());
        Quen::Types::QNTextFlags all = CaptionFlags();
        all.Include(Quen::Types::QNTextFlag::NoClip);   // every line, also those the height cannot hold yet
        const RECT lines = Quen::Graphics::MeasureTextRect(canvas, FRects.Text, FText, all);
        GrowTo(-1, BaseHeight() + (lines.bottom - lines.top) - canvas.TextHeight(L"ABC..."));
        FRects = LayOut();
    }
}

void QNCheckBox::SetAutoHeight(bool value)
{
    if (value == FAutoHeight) return;
    FAutoHeight = value;
    if (!value && !IsReading() && !IsLoading()) GrowTo(-1, 0);   // back to the height it was given
    UpdateRectsAndRedraw();
}

Quen::Types::QNTextFlags QNCheckBox::CaptionFlags() const noexcept
{
    using Quen::Types::QNTextFlag;
    Quen::Types::QNTextFlags flags{QNTextFlag::VerticalCenter};
    switch (FRects.TextLayout) {
    case TLayout::Beginning: flags.Include(QNTextFlag::Left); break;
    case TLayout::Center: flags.Include(QNTextFlag::Center); break;
    case TLayout::Ending: flags.Include(QNTextFlag::Right); break;
    }
    if (FWordWrap) flags.Include(QNTextFlag::WordWrap);
    return flags;
}

void QNCheckBox::UpdateColors()
{
    using Quen::Colors::ChangeColorLight;
    auto& manager = Quen::ThemeManager::ThemeManager();
    const bool dark = manager.DarkTheme();
    // Every pass starts again from the system colours, so the grey of a disabled control or an
    // earlier custom colour does not linger. Custom colours go on top and the accent is read after
    // them.
    FDrawColors->LoadFrom(*manager.SystemColorSet, dark);
    if (Enabled()) {
        if (FCustomColors->Enabled())
            static_cast<Quen::Colors::QNColorSet&>(*FDrawColors).LoadFrom(*FCustomColors, dark);
        const TColor accent = FDrawColors->Accent();
        FIconAccentColors->LoadColors(accent, ChangeColorLight(accent, 25), ChangeColorLight(accent, -25));
    } else {
        // A disabled control skips its custom colours. Grey replaces the accent for the box and
        // the foreground for the caption and the unchecked outline.
        const TColor grey = Quen::Colors::DisabledTextColor();
        FIconAccentColors->LoadColors(grey, ChangeColorLight(grey, 25), ChangeColorLight(grey, -25));
        FDrawColors->SetForeGround(grey);
    }
    SetColor(FDrawColors->BackGround());
}

TColor QNCheckBox::Background()
{
    return FDrawColors->BackGround();
}

void QNCheckBox::ScaleChanged(double Scaling)
{
    // Written as a negated comparison so that NaN is refused too. One bad factor would stay in
    // FScale for good, since each later change multiplies it.
    if (!(Scaling > 0) || !std::isfinite(Scaling)) return;
    FScale *= Scaling;
    // From the design value: rounding at every step would drift over a scale change and back.
    FTextSpacing = int(std::lround(FTextSpacingDesign * FScale));
    // The icon and image scales multiply the line height, which the font's scaling already
    // changes: they stay as they are.
    QNWindowsControl::ScaleChanged(Scaling);
}

void QNCheckBox::PaintBuffer()
{
    PaintBackground();
    TCanvas& canvas = GetBuffer();
    canvas.Font().Assign(*TextFont());
    canvas.Font().SetColor(FDrawColors->ForeGround());
    canvas.Brush().SetStyle(TBrushStyle::Clear);
    Quen::Graphics::DrawTextRect(canvas, FRects.Text, FText, CaptionFlags());

    // A glyph picture takes the caption's colour, which the font holds now.
    if (FImage->Enabled()) FImage->DrawIcon(canvas, FRects.Image);

    RECT r = FRects.Icon;
    const int k = std::min((r.right - r.left) / 12, (r.bottom - r.top) / 12);
    const TColor accent = FIconAccentColors->GetColor(InteractionState());
    const TColor inner = FDrawColors->BackGround();
    auto filledBox = [&] {
        Quen::Graphics::DrawIconText(canvas, GlyphOutline, accent, r);
        RECT grown = r;
        InflateRect(&grown, k, k);
        Quen::Graphics::DrawIconText(canvas, GlyphFilled, accent, grown);
    };
    auto strokes = [&](const std::vector<QNStroke>& lines, float width) {
        auto pen = Quen::Graphics::ToAlphaColor(inner, 255).MakePen(width);
        for (const QNStroke& s : lines)
            Quen::Graphics::DrawLine(canvas, RECT{s.From.x, s.From.y, s.To.x, s.To.y}, pen.get());
    };
    switch (FState) {
    case QNCheckBoxState::Unchecked:
        Quen::Graphics::DrawIconText(canvas, GlyphOutline, FDrawColors->ForeGround(), r);
        break;
    case QNCheckBoxState::Checked:
        if (FAnimationEnabled) {
            filledBox();
            strokes(CheckMarkStrokes(SquareBox(r), FAnimationStatus), 1.8f);
        } else {
            Quen::Graphics::DrawIconText(canvas, GlyphChecked, accent, r);
        }
        break;
    case QNCheckBoxState::Grayed:
        filledBox();
        if (FAnimationEnabled) strokes(DashStrokes(SquareBox(r), FAnimationStatus), 2.0f);
        else Quen::Graphics::DrawIconText(canvas, GlyphMixed, inner, r);
        break;
    }
    QNWindowsControl::PaintBuffer();
}

} // namespace Quen::CheckBox
