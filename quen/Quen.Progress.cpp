#include "Quen.Progress.h"
#include <algorithm>
#include <cmath>
#include "GdiPlus.h"
#include "Quen.Animation.Component.h"
#include "Quen.Graphics.h"
#include "Quen.ThemeManager.h"

using namespace Platform;

namespace Quen::Progress {

// ---- What the control works out -----------------------------------------------------------------

QNProgressRects ProgressLayout(const RECT& client, QNOrientation orientation, int activeSize, int lineSize,
                               double shown, bool intermediate, int offset, int interSize) noexcept
{
    QNProgressRects r;
    r.Filled = client;
    r.Line = client;
    // "Along" is the bar's direction of growth, "across" its thickness.
    const bool horizontal = orientation == QNOrientation::Horizontal;
    LONG& fillStart = horizontal ? r.Filled.left : r.Filled.top;
    LONG& fillEnd = horizontal ? r.Filled.right : r.Filled.bottom;
    LONG& fillAcrossStart = horizontal ? r.Filled.top : r.Filled.left;
    LONG& fillAcrossEnd = horizontal ? r.Filled.bottom : r.Filled.right;
    LONG& lineAcrossStart = horizontal ? r.Line.top : r.Line.left;
    LONG& lineAcrossEnd = horizontal ? r.Line.bottom : r.Line.right;
    const int across = horizontal ? client.bottom - client.top : client.right - client.left;
    const int acrossStart = horizontal ? client.top : client.left;

    fillAcrossStart = acrossStart + (across - activeSize) / 2;
    fillAcrossEnd = fillAcrossStart + activeSize;
    // One pixel short of the end, so that a full bar's rounded end stays inside the control.
    fillEnd -= 1;
    const int full = std::max<int>(fillEnd - fillStart, 0);
    const double fraction = std::clamp(shown, 0.0, 100.0) / 100;
    fillEnd = fillStart + int(std::lround(fraction * full));

    lineAcrossStart = acrossStart + (across - lineSize) / 2;
    lineAcrossEnd = lineAcrossStart + lineSize;

    if (intermediate) {
        fillStart += offset;
        fillEnd = fillStart + interSize;
    }
    return r;
}

void IndeterminateStep(QNIndeterminateState& state, int length) noexcept
{
    state.Offset += state.LengthState == 0 ? length / 30 : length / 20;
    const bool wrap = state.Offset >= length;
    if (wrap) state.LengthState = 1 - state.LengthState;
    state.InterSize = int(std::ceil(state.LengthState == 0 ? length / 3.0 : length / 2.2));
    // The next pass re-enters from before the start of the track.
    if (wrap) state.Offset = -state.InterSize;
}

float GlideOffset(float start, int64_t elapsedUs) noexcept
{
    constexpr int64_t total = int64_t(GlideMs) * 1000;
    if (elapsedUs >= total) return 0;
    if (elapsedUs <= 0) return start;
    return float(double(start) * double(total - elapsedUs) / double(total));
}

TColor ProgressBarColor(QNProgressKind kind, TColor accent, TColor pausedColor, TColor errorColor) noexcept
{
    switch (kind) {
    case QNProgressKind::Paused: return pausedColor;
    case QNProgressKind::Error: return errorColor;
    default: return accent;
    }
}

std::wstring ProgressAccessibleValue(QNProgressKind kind, QNPercent value)
{
    if (kind == QNProgressKind::Intermediate) return {};
    return std::to_wstring(std::lround(value)) + L"%";
}

// ---- The control -------------------------------------------------------------------------------------

const TClassInfo& QNProgress::StaticClassInfo()
{
    using C = QNProgress;
    static const TClassInfo info(L"QNProgress", &Quen::Controls::QNWindowsControl::StaticClassInfo(), {
        Props::Float<C>(L"Value", &C::Value, &C::SetValue, 0.0),
        Props::Boolean<C>(L"Animations", &C::Animations, &C::SetAnimations, true),
        Props::Enumeration<C>(L"Orientation", &C::Orientation, &C::SetOrientation, {L"Horizontal", L"Vertical"},
                              QNOrientation::Horizontal),
        Props::Enumeration<C>(L"ProgressKind", &C::ProgressKind, &C::SetProgressKind,
                              {L"Normal", L"Intermediate", L"Paused", L"Error"}, QNProgressKind::Normal),
        Props::Integer<C>(L"ProgressActiveLineSize", &C::ProgressActiveLineSize, &C::SetProgressActiveLineSize, 4),
        Props::Integer<C>(L"ProgressLineSize", &C::ProgressLineSize, &C::SetProgressLineSize, 2),
        Props::Object<C>(L"CustomColors", &C::CustomColors),
        Props::Object<C>(L"CustomOtherColors", &C::CustomOtherColors),
        Props::Boolean<C>(L"TabStop", &C::TabStop, &C::SetTabStop, false),
        Props::Boolean<C>(L"AutoFocusLine", &C::AutoFocusLine, &C::SetAutoFocusLine, true),
        Props::Integer<C>(L"Width", &C::Width, &C::SetWidth, 200),
        Props::Integer<C>(L"Height", &C::Height, &C::SetHeight, 20),
    }, [](TComponent* owner) { return new QNProgress(owner); });
    return info;
}

QNProgress::QNProgress(TComponent* owner)
    : QNWindowsControl(owner),
      FDrawColors(std::make_unique<Quen::Colors::QNCompleteColorSet>(this)),
      FCustomColors(std::make_unique<Quen::Colors::QNCompleteColorSets>(this)),
      FOtherColors(std::make_unique<Quen::Colors::QNColorSet>(this)),
      FCustomOtherColors(std::make_unique<Quen::Colors::QNColorSets>(this, false))
{
    SetAutoFocusLine(true);
    SetTabStop(false);
    SetBounds(Left(), Top(), 200, 20);
}

QNProgress::~QNProgress()
{
    // Whatever moved stops with the control: no frame reaches it after this.
    FGlideClock.Reset();
    FRunClock.Reset();
}

void QNProgress::BeforeDestruction()
{
    StopGlide();
    SetIndeterminate(false);
    QNWindowsControl::BeforeDestruction();
}

// ---- properties ----

void QNProgress::SetValue(QNPercent value)
{
    // NaN fails both tests, the infinities the range.
    if (!(value >= 0 && value <= 100) || value == FValue) return;
    const QNPercent old = FValue;
    FValue = value;
    if (FAnimations && !IsReading() && !IsLoading() && Quen::Animation::Component::ClientAreaAnimationsEnabled())
        StartGlide(old);
    else
        StopGlide();
    Relayout();
    // One event per new value: the glide's frames are no news to a screen reader.
    if (!IsReading() && FProgressKind != QNProgressKind::Intermediate) AccNotify(EVENT_OBJECT_VALUECHANGE);
}

void QNProgress::SetOrientation(QNOrientation value)
{
    if (value == FOrientation) return;
    FOrientation = value;
    if (Ready()) SetBounds(Left(), Top(), Height(), Width());
    Relayout();
}

void QNProgress::SetProgressKind(QNProgressKind value)
{
    if (value == FProgressKind) return;
    const bool amountShown = FProgressKind != QNProgressKind::Intermediate;
    SetIndeterminate(value == QNProgressKind::Intermediate);
    FProgressKind = value;
    Relayout();
    if (!IsReading() && amountShown != (value != QNProgressKind::Intermediate)) AccNotify(EVENT_OBJECT_VALUECHANGE);
}

void QNProgress::SetProgressActiveLineSize(int value)
{
    if (value == FProgressActiveLineSize) return;
    FProgressActiveLineSize = value;
    Relayout();
}

void QNProgress::SetProgressLineSize(int value)
{
    if (value == FProgressLineSize) return;
    FProgressLineSize = value;
    Relayout();
}

void QNProgress::Reset()
{
    const bool changed = FValue != 0;
    SetIndeterminate(false);
    StopGlide();
    FValue = 0;
    FRun.Offset = 0;
    FRun.InterSize = 0;
    UpdateRects();
    RedrawIfReady();
    if (changed && FProgressKind != QNProgressKind::Intermediate) AccNotify(EVENT_OBJECT_VALUECHANGE);
}

void QNProgress::Relayout()
{
    UpdateRectsAndRedraw();
}

// ---- the value glide ----

void QNProgress::StartGlide(QNPercent from)
{
    // A glide under way starts again from its previous target: the bar shows where the last
    // value was meant to be and glides on from there.
    FValueAdd = from - FValue;
    FValueAddMax = FValueAdd;
    FGlideStart = MonotonicMicroseconds();
    if (!FGlideClock.Active()) FGlideClock = FrameClock().Subscribe([this](int64_t now) { GlideFrame(now); });
}

void QNProgress::StopGlide() noexcept
{
    FGlideClock.Reset();
    FValueAdd = 0;
    FValueAddMax = 0;
}

void QNProgress::GlideFrame(int64_t now)
{
    FValueAdd = GlideOffset(FValueAddMax, now - FGlideStart);
    if (FValueAdd == 0) StopGlide();
    UpdateRects();
    RedrawIfReady();
}

// ---- the running bar ----

void QNProgress::SetIndeterminate(bool on)
{
    if (on == FThreadActive) return;
    FThreadActive = on;
    if (!on) {
        FRunClock.Reset();
        return;
    }
    FRun.Offset = 0;
    // The running bar replaces the value's bar: a glide has nothing left to show.
    StopGlide();
    FRunStart = MonotonicMicroseconds();
    FRunSteps = 0;
    FRunClock = FrameClock().Subscribe([this](int64_t now) { RunFrame(now); });
}

int QNProgress::TrackLength() const noexcept
{
    const RECT client = ClientRect();
    return FOrientation == QNOrientation::Horizontal ? client.right - client.left : client.bottom - client.top;
}

void QNProgress::RunFrame(int64_t now)
{
    // The steps whose time has come, each on the track as long as it is now. After a long stall
    // (a blocked loop) the bar does not race through what it missed.
    const int64_t due = (now - FRunStart) / (int64_t(IndeterminateStepMs) * 1000);
    if (due <= FRunSteps) return;
    const int64_t steps = std::min<int64_t>(due - FRunSteps, 5);
    FRunSteps = due;
    for (int64_t i = 0; i < steps; ++i) IndeterminateStep(FRun, TrackLength());
    UpdateRects();
    RedrawIfReady();
}

// ---- layout, colours, painting ----

void QNProgress::UpdateRects()
{
    DrawRect = ClientRect();
    const QNProgressRects r =
        ProgressLayout(DrawRect, FOrientation, FProgressActiveLineSize, FProgressLineSize, double(FValue) + FValueAdd,
                       FProgressKind == QNProgressKind::Intermediate, FRun.Offset, FRun.InterSize);
    FilledRect = r.Filled;
    LineRect = r.Line;
}

void QNProgress::UpdateColors()
{
    auto& manager = Quen::ThemeManager::ThemeManager();
    const bool dark = manager.DarkTheme();
    FDrawColors->LoadFrom(*manager.SystemColorSet, dark);
    if (!Enabled()) {
        FDrawColors->SetAccent(Quen::Colors::ColorToGrayScale(FDrawColors->Accent()));
    } else if (FCustomColors->Enabled()) {
        FDrawColors->LoadFrom(*FCustomColors, dark);
    } else {
        // The track contrasts with the window: light on the dark theme, dark on the light one; with
        // high contrast it takes the user's text colour.
        FDrawColors->SetBackGroundInterior(Quen::Colors::HighContrast() ? FDrawColors->ForeGround()
                                                                       : dark ? 0xFBFBFB : 0x2B2B2B);
    }
    // The state colours are resolved in every case, so that a control created or re-themed while
    // disabled shows Paused and Error in the colours of the theme it is in.
    if (FCustomOtherColors->Enabled()) {
        FOtherColors->LoadFrom(*FCustomOtherColors, dark);
    } else {
        FOtherColors->SetBackGround(dark ? 0xA499FF : 0x1C2BC4);
        FOtherColors->SetForeGround(dark ? 0x00E1FC : 0x005D9D);
    }
    SetColor(FDrawColors->BackGround());
}

TColor QNProgress::Background()
{
    return FDrawColors->BackGround();
}

TColor QNProgress::BarColor() const noexcept
{
    return ProgressBarColor(FProgressKind, FDrawColors->Accent(), FOtherColors->ForeGround(), FOtherColors->BackGround());
}

std::unique_ptr<Quen::Controls::QNControlAccessible> QNProgress::CreateAccessibility()
{
    return std::make_unique<Quen::Controls::QNValueAccessible>(
        *this, [this] { return ProgressAccessibleValue(FProgressKind, FValue); });
}

namespace {
// A rounded bar whose ends are half circles, opaque, without outline.
void FillPill(TCanvas& canvas, const RECT& r, TColor color)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    auto brush = Quen::Graphics::ToAlphaColor(color, 255).MakeBrush();
    Quen::Graphics::DrawRoundRect(canvas, Quen::Graphics::QNRoundRect(r, std::min(w, h)), brush.get(), nullptr);
}
} // namespace

void QNProgress::PaintBuffer()
{
    PaintBackground();
    TCanvas& canvas = GetBuffer();
    if (FProgressKind != QNProgressKind::Intermediate) FillPill(canvas, LineRect, FDrawColors->BackGroundInterior());
    FillPill(canvas, FilledRect, BarColor());
    QNWindowsControl::PaintBuffer();
}

} // namespace Quen::Progress
