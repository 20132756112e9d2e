// The kit's animations: numbers that move over time with one of nine easing curves.
//   QNIntAnim (on QNAnimationController): a component that moves an integer property of a target
//     component (a page's Left, a shade's opacity), driven by the process's frame clock on the UI
//     thread; events at start, on every step, on loop and at finish.
//   QNAsyncIntAnim (on QNAsyncAnim): a plain object whose run blocks the thread that starts it and
//     calls its procedures directly (the form's short fades).
// Both follow Windows' client-area animation setting: when it is off they jump to their end, and
// their events still fire in order (start, the last step, finish).
//
// Events follow the framework's convention (platform/Components.h): public std::function members
// OnXxx whose first argument is the sender; QNAsyncAnim's procedures take no sender.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include "Components.h"
#include "FrameClock.h"
#include "Handles.h"
#include "Quen.Types.h"

namespace Quen::Animation::Component {

using Platform::TComponent;
using Platform::TObject;
using Platform::TPropKind;

using Quen::Types::QNAnimationKind;
using Quen::Types::QNTaskStatus;

// Sender, the step (0 .. TotalSteps - 1) and the number of steps.
using TAniStepEvent = std::function<void(TObject* Sender, int Step, int TotalSteps)>;

// ---- The curves, the step plan and the schedule (pure) --------------------------------------------

// The change added to the start at step Step of Steps (>= 2) for a total change Change. Only
// Random uses RandomStep, an integer 0 <= r < Steps (see RandomStep). Spring is mirrored for a
// negative change (it first moves against the direction of travel, whichever that is).
double Easing(QNAnimationKind Kind, int Step, int Steps, double Change, int RandomStep = 0) noexcept;
// A random integer 0 <= r < Steps for the Random curve.
int RandomStep(int Steps);
// The integer part of an eased change, toward zero; a result within rounding noise of a whole
// number counts as that number (sin(2 pi) is not quite 0 in doubles, so SinusArc would end one
// short of its change).
int64_t TruncChange(double Change) noexcept;
// Base + the truncated eased change, kept inside the Integer range.
int EasedValue(QNAnimationKind Kind, int Step, int Steps, int Base, int64_t Change, int RandomStep = 0) noexcept;

struct QNStepPlan {
    int Steps = 2;
    int Interval = 1;      // milliseconds between steps
    bool operator==(const QNStepPlan&) const = default;
};
// Steps <= 0: Round(Duration x 100) steps (at least 2) 10 ms apart, or 2 steps 1 ms apart for a
// zero duration. Steps > 0: max(Steps, 2) steps, max(Trunc(Duration x 1000 / steps), 1) ms apart.
QNStepPlan MakeStepPlan(double Duration, int Steps) noexcept;

// A delay of Round(Delay x 1000) ms waited in Count segments of Segment ms (100, 10 or 1: the
// largest that divides it); the blocking run looks for a cancel after each segment.
struct QNDelaySegments {
    int Segment = 100;
    int Count = 0;
    bool operator==(const QNDelaySegments&) const = default;
};
int DelayMilliseconds(double Delay) noexcept;
QNDelaySegments MakeDelaySegments(int DelayMs) noexcept;

// The step that runs after Last when Due is the latest step whose time has come (with latency
// adjustment): Last + 1, or Due itself when steps may be skipped; never past the last step.
int NextStep(int Last, int Due, int Steps, bool CanSkip) noexcept;
// The latest step whose time has come Elapsed microseconds after step 0, at Interval ms apart.
int DueStep(int64_t Elapsed, int Interval, int Steps) noexcept;

// Whether Windows animates inside windows (SPI_GETCLIENTAREAANIMATION); true when it cannot say.
bool ClientAreaAnimationsEnabled() noexcept;

// ---- Property paths ------------------------------------------------------------------------------
// A path is a property name, or sub-object property names and the property joined by dots
// ("Margins.Left"), looked up in the classes' property tables (platform/Reflection.h).

// The object that holds the last property and that property; {} when a part is missing, is not
// an object, or raised while it was read.
Platform::TPropTarget ResolvePropertyPath(TObject& Root, std::wstring_view Path) noexcept;
// The kind of the named property; false when the path does not resolve.
bool PropertyPathKind(TObject& Root, std::wstring_view Path, TPropKind& Kind) noexcept;
// Reads and writes an ordinal property through a path; EArgumentError when it does not resolve,
// is not readable or writable, or is not ordinal.
int64_t ReadPropertyPath(TObject& Root, std::wstring_view Path);
void WritePropertyPath(TObject& Root, std::wstring_view Path, int64_t Value);

// A set of property kinds, one bit per TPropKind.
using QNPropKinds = uint32_t;
constexpr QNPropKinds PropKindBit(TPropKind Kind) noexcept { return QNPropKinds(1) << unsigned(Kind); }

// ---- The settings both kinds of animation share ----------------------------------------------------

// The curve, the timing and the step plan of a run. Negative durations and segment sizes are
// ignored by their setters.
class QNAnimationOptions {
public:
    QNAnimationKind Kind() const noexcept { return FKind; }
    void SetKind(QNAnimationKind Value) noexcept { FKind = Value; }
    float Delay() const noexcept { return FDelay; }
    void SetDelay(float Value) noexcept { FDelay = Value; }
    // Stored for stored forms; it changes nothing (a blocking run cuts its delay into segments
    // of at most 100 ms whatever it says).
    int DelayMaxSegment() const noexcept { return FDelayMaxSegment; }
    void SetDelayMaxSegment(int Value) noexcept;
    float Duration() const noexcept { return FDuration; }
    void SetDuration(float Value) noexcept;
    bool Inverse() const noexcept { return FInverse; }
    void SetInverse(bool Value) noexcept { FInverse = Value; }
    int Steps() const noexcept { return FSteps; }
    bool LatencyAdjustments() const noexcept { return FLatencyAdjust; }
    void SetLatencyAdjustments(bool Value) noexcept { FLatencyAdjust = Value; }
    bool LatencyCanSkipSteps() const noexcept { return FLatencyCanSkipSteps; }
    void SetLatencyCanSkipSteps(bool Value) noexcept { FLatencyCanSkipSteps = Value; }

    // The current step, the number of steps and the milliseconds between steps of the run.
    int StepValue() const noexcept { return FStepValue; }
    int TotalStep() const noexcept { return FTotalStep; }
    int SleepStep() const noexcept { return FSleepStep; }

protected:
    QNAnimationOptions() = default;
    ~QNAnimationOptions() = default;
    // Step 0 and the plan of a new run from Duration and Steps.
    void PlanRun() noexcept;

    QNAnimationKind FKind = QNAnimationKind::Linear;
    float FDelay = 0;
    int FDelayMaxSegment = 2;
    float FDuration = 2;
    bool FInverse = false;
    int FSteps = 0;
    bool FLatencyAdjust = false;
    bool FLatencyCanSkipSteps = true;
    int FStepValue = 0;
    int FTotalStep = 0;
    int FSleepStep = 0;
};

// The integer range both integer animations move through: from StartValue to EndValue, by the
// run's change Delta (64-bit: EndValue - StartValue cannot overflow).
class QNIntRange {
public:
    int StartValue() const noexcept { return FStartValue; }
    void SetStartValue(int Value) noexcept { FStartValue = Value; }
    int EndValue() const noexcept { return FEndValue; }
    void SetEndValue(int Value) noexcept { FEndValue = Value; }
    int CurrentValue() const noexcept { return FCurrentValue; }
    int64_t Delta() const noexcept { return FDelta; }

protected:
    QNIntRange() = default;
    ~QNIntRange() = default;
    // At the start of a run.
    void TakeDelta() noexcept { FDelta = int64_t(FEndValue) - int64_t(FStartValue); }
    // CurrentValue at the run's current step: StartValue + the eased Delta, or with Inverse
    // EndValue + the eased -Delta (Random draws its own step).
    int UpdateCurrentValue(const QNAnimationOptions& Run);

    int FStartValue = 0;
    int FEndValue = 0;
    int FCurrentValue = 0;
    int64_t FDelta = 0;
};

// ---- QNAnimationController -----------------------------------------------------------------------

// The base of the kit's animation components. A run goes through the delay, then OnStart, then
// its steps; a step computes the value (DoStepValue) and fires OnStep. After the last step a
// looping run waits its loop delay, fires OnLoop and runs again; any other run stops and fires
// OnFinish. Steps are due at fixed intervals: with LatencyAdjustments the deadlines count from
// the run's first step, so slow steps do not stretch the run (and with LatencyCanSkipSteps the
// steps whose time has passed are skipped); without it each step is due one interval after the
// previous one ended. Everything happens on the UI thread in frames of the frame clock; the
// component is subscribed to the clock only while it runs.
class QNAnimationController : public TComponent, public QNAnimationOptions {
    PLATFORM_CLASS_INFO
public:
    explicit QNAnimationController(TComponent* AOwner);
    ~QNAnimationController() override;

    // Nothing unless stopped; nothing without a target when StartFromCurrent is set, or with a
    // target whose property is not usable (ValueKinds). The first frame comes on a later turn of
    // the message loop.
    void Start();
    // When stopped: flips Inverse, then Start.
    void StartInverse();
    // Ends the run at once, without events.
    void Stop();
    // When running or paused: Stop, then Start.
    void Restart();

    QNTaskStatus Status() const noexcept { return FStatus; }
    bool Running() const noexcept { return FStatus == QNTaskStatus::Running; }
    void SetRunning(bool Value);
    bool Paused() const noexcept { return FStatus == QNTaskStatus::Paused; }
    // Pausing leaves the clock; the time spent paused does not count toward the run.
    void SetPaused(bool Value);
    // Step / (steps - 1) while it runs or is paused, 1 otherwise.
    float Percent() const noexcept;

    // 0 derives the steps from the duration; negative values are ignored.
    void SetSteps(int Value) noexcept;
    bool Loop() const noexcept { return FLoop; }
    void SetLoop(bool Value) { FLoop = Value; }
    bool LoopInverse() const noexcept { return FLoopInverse; }
    void SetLoopInverse(bool Value) { FLoopInverse = Value; }
    bool LoopDelay() const noexcept { return FLoopDelay; }
    void SetLoopDelay(bool Value) { FLoopDelay = Value; }
    bool StartFromCurrent() const noexcept { return FStartFromCurrent; }
    void SetStartFromCurrent(bool Value) { FStartFromCurrent = Value; }
    const std::wstring& PropertyName() const noexcept { return FPropertyName; }
    void SetPropertyName(const std::wstring& Value) { FPropertyName = Value; }
    // The target (not owned). It is watched: when it is freed the run stops and the target is
    // forgotten.
    TComponent* Component() const noexcept { return FComponent; }
    void SetComponent(TComponent* Value);
    bool ComponentBased() const noexcept { return FComponentBased; }

    Platform::TNotifyEvent OnStart;
    Platform::TNotifyEvent OnFinish;
    Platform::TNotifyEvent OnLoop;
    TAniStepEvent OnStep;

protected:
    // Property kinds the animation can write; none in the base.
    QNPropKinds ValueKinds = 0;
    // At the start of a run, on the UI thread, before the first frame.
    virtual void PrepareRun() {}
    // The value of the current step (StepValue of TotalStep), written where it goes.
    virtual void DoStepValue() {}
    // Whether the target's property can take the animation's values.
    bool PropertyUsable() const noexcept;

    void Notification(TComponent* AComponent, Platform::TOperation Operation) override;
    void BeforeDestruction() override;

private:
    enum class TPhase { Delay, Steps, LoopWait };
    // What a frame needs to know after it called out: whether the component still exists, and
    // whether a frame is already running (a nested message loop inside an event).
    struct TFrameGuard {
        bool Alive = true;
        bool InFrame = false;
    };
    void Frame(int64_t Now);
    // False when the run in progress is no longer the one that called out (restarted, stopped
    // or paused in an event). Whether the component still exists is asked of the guard first.
    bool Same(uint64_t Run) const noexcept;
    bool RunStep(int Step, const std::shared_ptr<TFrameGuard>& Guard, uint64_t Run);
    void BeginPass(int64_t Now);
    void EndPass(int64_t Now);

    QNTaskStatus FStatus = QNTaskStatus::Stopped;
    bool FComponentBased = false;
    bool FLoop = false;
    bool FLoopInverse = false;
    bool FLoopDelay = false;
    bool FStartFromCurrent = false;
    std::wstring FPropertyName;
    TComponent* FComponent = nullptr;   // not owned; watched through FreeNotification

    // The run on the clock.
    Platform::TFrameClock::TSubscription FClock;
    std::shared_ptr<TFrameGuard> FGuard = std::make_shared<TFrameGuard>();
    uint64_t FRun = 0;             // counts starts and stops: a frame works for one run only
    TPhase FPhase = TPhase::Delay;
    bool FJump = false;            // Windows' animations are off: the run goes straight to its end
    int64_t FDeadline = 0;         // end of the delay or of the wait between loops
    int64_t FPassStart = 0;        // time of step 0 of this pass
    int64_t FNextDue = 0;          // without latency adjustment: when the next step is due
    int64_t FPausedAt = 0;
    int FLastStep = -1;            // the last step run in this pass
};

// Moves an integer property of its target from StartValue to EndValue (or back with Inverse).
// Without a target it only computes CurrentValue for its events.
class QNIntAnim : public QNAnimationController, public QNIntRange {
    PLATFORM_CLASS_INFO
public:
    explicit QNIntAnim(TComponent* AOwner);

protected:
    // With StartFromCurrent, StartValue := the target's value now (on the UI thread).
    void PrepareRun() override;
    // CurrentValue, written into the target unless it equals the value last written in this run.
    void DoStepValue() override;

private:
    bool FWritten = false;
    int FLastWritten = 0;
};

// Registers QNIntAnim (and its base) for stored window descriptions; also done at program load.
void RegisterAnimationClasses();

// ---- QNAsyncAnim ---------------------------------------------------------------------------------

// An animation that runs its steps inside Start on the calling thread, sleeping between them, and
// calls its procedures directly; it dispatches no messages. Stop and Paused may come from the
// procedures or from another thread; a paused run waits without using the processor. Every end
// of a run (finished, cancelled, or an error, which propagates out of Start) leaves it stopped,
// ready to start again. With FreeOnFinish (only for objects made with new) it deletes itself when
// its run ends; then nobody may touch it after Start.
class QNAsyncAnim : public QNAnimationOptions {
public:
    QNAsyncAnim();
    QNAsyncAnim(const QNAsyncAnim&) = delete;
    QNAsyncAnim& operator=(const QNAsyncAnim&) = delete;
    virtual ~QNAsyncAnim();

    void Start();
    // Asks the run to end (the cancel flag); it ends at its next look, without OnFinish.
    void Stop() noexcept;
    bool Running() const noexcept { return FStatus == QNTaskStatus::Running; }
    bool Paused() const noexcept { return FStatus == QNTaskStatus::Paused; }
    void SetPaused(bool Value) noexcept;
    QNTaskStatus Status() const noexcept { return FStatus; }
    bool Canceled() const noexcept { return FCanceled; }
    // Step / steps while it runs, 1 otherwise.
    float Percent() const noexcept;

    bool FreeOnFinish() const noexcept { return FFreeOnFinish; }
    void SetFreeOnFinish(bool Value) noexcept { FFreeOnFinish = Value; }
    // Only values above 0 are taken.
    void SetSteps(int Value) noexcept;

    std::function<void()> OnStart;
    std::function<void()> OnStep;
    std::function<void()> OnFinish;

protected:
    // Before the delay of a run.
    virtual void PrepareRun() {}
    // The value of the current step.
    virtual void DoStepValue() {}

private:
    // The run itself; false when it ended because the object was deleted in a procedure.
    void Execute(const std::shared_ptr<bool>& Alive);
    // Waits until the time (microseconds) or a cancel; false when cancelled.
    bool WaitUntil(int64_t Time);
    // Waits while paused; returns how long it waited (microseconds).
    int64_t WaitWhilePaused();
    bool Wanted() const noexcept { return !FCanceled; }

    bool FFreeOnFinish = false;
    std::atomic<QNTaskStatus> FStatus{QNTaskStatus::Stopped};
    std::atomic<bool> FCanceled{false};
    Platform::KernelHandle FWake;              // auto-reset: a cancel or the end of a pause
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

class QNAsyncIntAnim : public QNAsyncAnim, public QNIntRange {
public:
    QNAsyncIntAnim() = default;

    // Called with the value of every step.
    std::function<void(int Value)> OnValue;

protected:
    void PrepareRun() override;
    void DoStepValue() override;
};

} // namespace Quen::Animation::Component
