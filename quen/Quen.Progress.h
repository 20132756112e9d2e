// The kit's thin progress indicator: a hairline track with a thicker rounded bar over it that
// shows a percentage. A new value glides to its place instead of jumping, and the Intermediate
// kind runs a bar back and forth along the track; both motions are frames of the UI thread's
// frame clock, so nothing moves behind the control's back and nothing outlives it. Paused and
// Error recolour the bar. Screen readers read it as a progress bar whose value is the percentage.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "FrameClock.h"
#include "Quen.Colors.h"
#include "Quen.Controls.h"
#include "Quen.Types.h"

namespace Quen::Progress {

using Quen::Colors::TColor;
using Quen::Types::QNOrientation;
using Quen::Types::QNPercent;
using Quen::Types::QNProgressKind;

// ---- What the control works out (pure) -----------------------------------------------------------

// The bar and the track inside the client rectangle. ActiveSize and LineSize are their thickness
// across; Shown is the percentage the bar shows now (the value plus the glide's offset). For the
// Intermediate kind the bar is the running one: Offset along the track, InterSize long.
struct QNProgressRects {
    RECT Filled{};
    RECT Line{};
};
QNProgressRects ProgressLayout(const RECT& client, QNOrientation orientation, int activeSize, int lineSize,
                               double shown, bool intermediate, int offset, int interSize) noexcept;

// The running bar of the Intermediate kind. It alternates between a short, slower pass (a third
// of the track, 1/30 of it per step) and a long, faster one (1/2.2 of the track, 1/20 per step),
// re-entering from before the start after each pass.
struct QNIndeterminateState {
    int Offset = 0;
    int InterSize = 0;
    int LengthState = 0;   // 0 short pass, 1 long pass
    bool operator==(const QNIndeterminateState&) const = default;
};
// One step along a track of length pixels.
void IndeterminateStep(QNIndeterminateState& state, int length) noexcept;
// Milliseconds between two steps of the run.
constexpr int IndeterminateStepMs = 10;

// A value change glides linearly from the old value to the new one in this time.
constexpr int GlideMs = 250;
// The offset from the target that the bar shows elapsedUs into a glide that started at Start
// from the target; 0 once the glide is over.
float GlideOffset(float start, int64_t elapsedUs) noexcept;

// The bar's colour: Paused and Error take the state colours, the others the accent.
TColor ProgressBarColor(QNProgressKind kind, TColor accent, TColor pausedColor, TColor errorColor) noexcept;

// What a screen reader reads as the value: the percentage rounded to a whole number ("33%");
// nothing for the Intermediate kind, which shows no amount.
std::wstring ProgressAccessibleValue(QNProgressKind kind, QNPercent value);

// ---- The control -------------------------------------------------------------------------------------

class QNProgress : public Quen::Controls::QNWindowsControl {
    PLATFORM_CLASS_INFO
public:
    explicit QNProgress(Platform::TComponent* owner);
    ~QNProgress() override;

    QNPercent Value() const noexcept { return FValue; }
    // 0 to 100; anything else (NaN and the infinities too) is ignored. Glides from the old value
    // when Animations is on and Windows animates inside windows; else it shows at once.
    void SetValue(QNPercent value);
    bool Animations() const noexcept { return FAnimations; }
    void SetAnimations(bool value) noexcept { FAnimations = value; }
    QNOrientation Orientation() const noexcept { return FOrientation; }
    // A change swaps width and height at the same top-left corner (once the control is ready).
    void SetOrientation(QNOrientation value);
    QNProgressKind ProgressKind() const noexcept { return FProgressKind; }
    // Intermediate starts the running bar, any other kind stops it.
    void SetProgressKind(QNProgressKind value);
    int ProgressActiveLineSize() const noexcept { return FProgressActiveLineSize; }
    void SetProgressActiveLineSize(int value);
    int ProgressLineSize() const noexcept { return FProgressLineSize; }
    void SetProgressLineSize(int value);
    Quen::Colors::QNCompleteColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    // BackGround is the Error colour, ForeGround the Paused colour, per theme.
    Quen::Colors::QNColorSets* CustomOtherColors() const noexcept { return FCustomOtherColors.get(); }

    // Stops the running bar and any glide, and shows 0.
    void Reset();

    // What is shown now.
    const Quen::Colors::QNCompleteColorSet& DrawColors() const noexcept { return *FDrawColors; }
    const Quen::Colors::QNColorSet& OtherColors() const noexcept { return *FOtherColors; }
    TColor BarColor() const noexcept;
    const RECT& BarRect() const noexcept { return FilledRect; }
    const RECT& TrackRect() const noexcept { return LineRect; }
    // The offset from Value that the bar shows while a glide runs.
    float GlideValueOffset() const noexcept { return FValueAdd; }
    bool Gliding() const noexcept { return FGlideClock.Active(); }
    bool Running() const noexcept { return FThreadActive; }
    QNIndeterminateState RunState() const noexcept { return FRun; }

    TColor Background() override;

protected:
    // Screen readers read its value: a percentage (none while it runs without one).
    std::unique_ptr<Quen::Controls::QNControlAccessible> CreateAccessibility() override;
    void PaintBuffer() override;
    void UpdateRects() override;
    void UpdateColors() override;
    void BeforeDestruction() override;

    long AccessibleRole() const override { return ROLE_SYSTEM_PROGRESSBAR; }
    long AccessibleStateExtra() const override { return STATE_SYSTEM_READONLY; }

private:
    void StartGlide(QNPercent from);
    void StopGlide() noexcept;
    void GlideFrame(int64_t now);
    void SetIndeterminate(bool on);
    void RunFrame(int64_t now);
    int TrackLength() const noexcept;
    void Relayout();

    RECT DrawRect{};
    RECT FilledRect{};
    RECT LineRect{};
    std::unique_ptr<Quen::Colors::QNCompleteColorSet> FDrawColors;
    std::unique_ptr<Quen::Colors::QNCompleteColorSets> FCustomColors;
    std::unique_ptr<Quen::Colors::QNColorSet> FOtherColors;
    std::unique_ptr<Quen::Colors::QNColorSets> FCustomOtherColors;
    bool FAnimations = true;
    QNOrientation FOrientation = QNOrientation::Horizontal;
    QNIndeterminateState FRun;            // the running bar: offset, length and pass
    bool FThreadActive = false;           // the running bar is on
    QNPercent FValue = 0;
    float FValueAdd = 0;                  // offset from FValue shown while gliding
    float FValueAddMax = 0;               // the offset at the glide's start
    QNProgressKind FProgressKind = QNProgressKind::Normal;
    int FProgressActiveLineSize = 4;
    int FProgressLineSize = 2;

    // The motions on the frame clock; each is subscribed only while it moves.
    Platform::TFrameClock::TSubscription FGlideClock;
    int64_t FGlideStart = 0;
    Platform::TFrameClock::TSubscription FRunClock;
    int64_t FRunStart = 0;
    int64_t FRunSteps = 0;                // steps run since FRunStart
};

} // namespace Quen::Progress
