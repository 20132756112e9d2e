/*
 * Animates integers in steps, in two ways that share their options, step plan and curves.
 * QNAnimationController is called by the frame clock and returns between steps, while
 * QNAsyncAnim::Start blocks its thread until the run ends. Both call PlanRun and PrepareRun first,
 * then set FStepValue and call DoStepValue for a step, where the integer classes use QNIntRange to
 * compute the value and write it to a property or pass it to OnValue. Handlers may stop the run or
 * free the object, so a shared flag is checked after them.
 */
#include "Quen.Animation.Component.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <random>
#include "Application.h"
#include "Errors.h"

namespace Quen::Animation::Component {

using Platform::FrameClock;
using Platform::MonotonicMicroseconds;
using Platform::TFrameClock;

// ---- curves, plan and schedule ----

double Easing(QNAnimationKind Kind, int Step, int Steps, double Change, int RandomStep) noexcept
{
    using std::numbers::pi;
    // At least two steps, so that n - 1 below is not zero. The fraction a is then 0 at step 0 and
    // 1 at step n - 1; with 11 steps, step 5 gives 0.5.
    const int n = std::max(Steps, 2);
    const double s = Step;
    const double a = s / (n - 1);
    const double d = Change;
    const double sgn = (d > 0) - (d < 0);
    switch (Kind) {
    case QNAnimationKind::Linear: return a * d;
    // The power runs from 1 to |d| + 1, so the result runs from 0 to d, slowly at first. For a
    // change of 99, half way gives 100^0.5 - 1 = 9; ReverseExpo mirrors this and gives 99 - 9 =
    // 90.
    case QNAnimationKind::Exponential: return sgn * (std::pow(std::fabs(d) + 1, a) - 1);
    case QNAnimationKind::ReverseExpo: return d - sgn * (std::pow(std::fabs(d) + 1, 1 - a) - 1);
    // The step plays no part here, not even the last one, so a run of this kind ends wherever its
    // last draw puts it.
    case QNAnimationKind::Random: return double(RandomStep) / n * d;
    case QNAnimationKind::Spring: {
        // A fifth of the way back first, then toward the end. Both parts are written for the
        // distance and turned by its sign, so a negative change gives the mirror image.
        const double u = (n - 1) / 5.0;
        const double t = d / 5;
        const double r = (t + d) * sgn;          // 1.2 x |d|
        // With 11 steps and a change of 100, u is 2, t is 20 and r is 120. Step 0 gives 20 - 20 =
        // 0, step 1 about -15.5, and step 2, the first to take this branch, 120 - 20 - 120 = -20.
        if (s >= u) return sgn * (r - std::fabs(t) - std::pow(r, 1 - (s - u) / (n - u)));
        return sgn * std::pow(std::fabs(t), 1 - s / u) - t;
    }
    case QNAnimationKind::Sinus: return std::sin(a * pi / 2) * d;
    case QNAnimationKind::SinusArc:
        // Two quarter waves that meet at half the change: this one slows down toward the middle,
        // and the next picks up speed from there to the full change.
        if (a <= 0.5) return std::sin(a * pi) / 2 * d;
        return (std::sin((a + 1) * pi) / 2 + 1) * d;
    // Wobbly swings to +d at a quarter and -d at three quarters, and Pulse peaks at d half way.
    // Both come back to 0, so they end on the base value and not on the end value.
    case QNAnimationKind::Wobbly: return std::sin(a * 2 * pi) * d;
    case QNAnimationKind::Pulse: return std::sin(a * pi) * d;
    }
    return 0;
}

int RandomStep(int Steps)
{
    // One generator for each thread, so no lock is needed. The thread id goes into the seed to
    // keep threads that start at the same moment apart.
    thread_local std::minstd_rand generator(
        std::minstd_rand::result_type(MonotonicMicroseconds() ^ (int64_t(GetCurrentThreadId()) << 20)));
    return std::uniform_int_distribution<int>(0, std::max(Steps, 1) - 1)(generator);
}

// Truncates toward zero, but first snaps to a whole number that is within rounding error. Without
// that, a curve result of 8.999999999999998 would become 8 instead of 9; 9.5 still gives 9 and
// -9.5 gives -9.
int64_t TruncChange(double Change) noexcept
{
    const double whole = std::nearbyint(Change);
    if (std::fabs(Change - whole) <= 1e-13 * std::max(1.0, std::fabs(Change))) return int64_t(whole);
    return int64_t(std::trunc(Change));
}

int EasedValue(QNAnimationKind Kind, int Step, int Steps, int Base, int64_t Change, int RandomStep) noexcept
{
    // Added in 64 bits and then clamped, so a curve that overshoots near the ends of the int range
    // sticks at the limit instead of wrapping.
    const int64_t value = Base + TruncChange(Easing(Kind, Step, Steps, double(Change), RandomStep));
    return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// Without a step count it takes 100 steps a second: 2 s gives 200 steps of 10 ms. With one, the
// interval is cut to whole milliseconds, so 1 s in 300 steps gives 3 ms each and a run of about
// 900 ms. There are at least 2 steps, and the interval is at least 1 ms.
QNStepPlan MakeStepPlan(double Duration, int Steps) noexcept
{
    if (Steps <= 0) {
        if (Duration == 0) return {2, 1};
        const double steps = std::nearbyint(Duration * 100);
        return {int(std::clamp(steps, 2.0, double(INT_MAX))), 10};
    }
    const int steps = std::max(Steps, 2);
    const double interval = std::trunc(Duration * 1000 / steps);
    return {steps, int(std::clamp(interval, 1.0, double(INT_MAX)))};
}

int DelayMilliseconds(double Delay) noexcept
{
    return int(std::clamp(std::nearbyint(Delay * 1000), 0.0, double(INT_MAX)));
}

// Picks the longest of 100, 10 and 1 ms that divides the delay, so that Count times Segment is
// exactly the delay: 300 gives 3 of 100, 250 gives 25 of 10, 255 gives 255 of 1. No delay gives a
// count of 0.
QNDelaySegments MakeDelaySegments(int DelayMs) noexcept
{
    if (DelayMs <= 0) return {100, 0};
    const int segment = DelayMs % 100 == 0 ? 100 : DelayMs % 10 == 0 ? 10 : 1;
    return {segment, DelayMs / segment};
}

// Moves at least one step on and never past the last, so skipping cannot leave out the final
// value. With Last 3, Due 7 and 10 steps, the result is 7 when skipping is allowed and 4 when it
// is not.
int NextStep(int Last, int Due, int Steps, bool CanSkip) noexcept
{
    int next = Last + 1;
    if (CanSkip && Due > next) next = Due;
    return std::min(next, Steps - 1);
}

int DueStep(int64_t Elapsed, int Interval, int Steps) noexcept
{
    // Elapsed is in microseconds and Interval in milliseconds: 25000 at 10 ms means step 2 is due.
    // A negative time needs its own answer, because integer division would round it to 0 and make
    // step 0 due early.
    if (Elapsed < 0) return -1;
    const int64_t due = Elapsed / (int64_t(std::max(Interval, 1)) * 1000);
    return int(std::min<int64_t>(due, Steps - 1));
}

bool ClientAreaAnimationsEnabled() noexcept
{
    BOOL enabled = TRUE;
    // If the setting cannot be read, animations count as enabled.
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &enabled, 0)) return true;
    return enabled != FALSE;
}

// ---- property paths ----

Platform::TPropTarget ResolvePropertyPath(TObject& Root, std::wstring_view Path) noexcept
{
    // An error while the path is resolved is turned into an empty target, so callers test Property
    // instead of catching. NeedPath below is the form that throws.
    try {
        return Platform::ResolvePropPath(Root, Path);
    } catch (...) {
        return {};
    }
}

// Kind is left as it was when the path does not resolve.
bool PropertyPathKind(TObject& Root, std::wstring_view Path, TPropKind& Kind) noexcept
{
    const Platform::TPropTarget target = ResolvePropertyPath(Root, Path);
    if (!target.Property) return false;
    Kind = target.Property->Kind;
    return true;
}

namespace {
Platform::TPropTarget NeedPath(TObject& Root, std::wstring_view Path)
{
    const Platform::TPropTarget target = ResolvePropertyPath(Root, Path);
    if (!target.Property)
        throw Platform::EArgumentError(L"Property \"" + std::wstring(Path) + L"\" not found on " + Root.ClassName());
    return target;
}
} // namespace

int64_t ReadPropertyPath(TObject& Root, std::wstring_view Path)
{
    // The path is walked again on every read and write, so an object replaced half way along it
    // during a run is picked up at the next access.
    const Platform::TPropTarget target = NeedPath(Root, Path);
    return Platform::GetOrdProp(*target.Object, target.Property->Name);
}

void WritePropertyPath(TObject& Root, std::wstring_view Path, int64_t Value)
{
    const Platform::TPropTarget target = NeedPath(Root, Path);
    Platform::SetOrdProp(*target.Object, target.Property->Name, Value);
}

// ---- QNAnimationOptions ----

void QNAnimationOptions::SetDelayMaxSegment(int Value) noexcept
{
    if (Value >= 0) FDelayMaxSegment = Value;
}

void QNAnimationOptions::SetDuration(float Value) noexcept
{
    // Negative values are ignored and the old one stays; NaN fails the comparison too.
    if (Value >= 0) FDuration = Value;
}

// Fixes the step count and interval for the whole run. A change of duration or steps while it runs
// takes effect at the next start.
void QNAnimationOptions::PlanRun() noexcept
{
    FStepValue = 0;
    const QNStepPlan plan = MakeStepPlan(FDuration, FSteps);
    FTotalStep = plan.Steps;
    FSleepStep = plan.Interval;
}

// ---- QNIntRange ----

int QNIntRange::UpdateCurrentValue(const QNAnimationOptions& Run)
{
    const int steps = Run.TotalStep();
    const int random = Run.Kind() == QNAnimationKind::Random ? RandomStep(steps) : 0;
    // An inverse run starts at the end value and applies the negated change. With start 10, end
    // 110 and FDelta 100, a linear run half way gives 60 in either direction, and at a quarter 35
    // forward and 85 inverse.
    FCurrentValue = Run.Inverse() ? EasedValue(Run.Kind(), Run.StepValue(), steps, FEndValue, -FDelta, random)
                                  : EasedValue(Run.Kind(), Run.StepValue(), steps, FStartValue, FDelta, random);
    return FCurrentValue;
}

// ---- QNAnimationController ----

namespace {
// Half a frame: a step is run in the frame nearest to its time rather than in the first frame
// after it (the timer's period is near the usual step interval, and waiting for the frame after
// would make many steps take two frames).
constexpr int64_t FramePeriod = TFrameClock::Period * 1000;
constexpr int64_t FrameLead = FramePeriod / 2;
} // namespace

const Platform::TClassInfo& QNAnimationController::StaticClassInfo()
{
    using C = QNAnimationController;
    namespace P = Platform::Props;
    // QNIntAnim names this table as its parent and adds its own two properties and a creator
    // function, which this one does without.
    static const Platform::TClassInfo info(L"QNAnimationController", &TComponent::StaticClassInfo(), {
        P::Enumeration<C>(L"Kind", &C::Kind, &C::SetKind,
                          {L"Linear", L"Exponential", L"ReverseExpo", L"Random", L"Spring", L"Sinus", L"SinusArc",
                           L"Wobbly", L"Pulse"},
                          QNAnimationKind::Linear),
        P::Float<C>(L"Delay", &C::Delay, &C::SetDelay, 0.0),
        P::Integer<C>(L"DelayMaxSegment", &C::DelayMaxSegment, &C::SetDelayMaxSegment, 2),
        P::Float<C>(L"Duration", &C::Duration, &C::SetDuration, 2.0),
        P::Boolean<C>(L"Inverse", &C::Inverse, &C::SetInverse, false),
        P::Integer<C>(L"Steps", &C::Steps, &C::SetSteps, 0),
        P::Boolean<C>(L"LatencyAdjustments", &C::LatencyAdjustments, &C::SetLatencyAdjustments, false),
        P::Boolean<C>(L"LatencyCanSkipSteps", &C::LatencyCanSkipSteps, &C::SetLatencyCanSkipSteps, true),
        P::Boolean<C>(L"Loop", &C::Loop, &C::SetLoop, false),
        P::Boolean<C>(L"LoopInverse", &C::LoopInverse, &C::SetLoopInverse, false),
        P::Boolean<C>(L"LoopDelay", &C::LoopDelay, &C::SetLoopDelay, false),
        P::Boolean<C>(L"StartFromCurrent", &C::StartFromCurrent, &C::SetStartFromCurrent, false),
        P::String<C>(L"PropertyName", &C::PropertyName, &C::SetPropertyName),
        P::Component<C, TComponent>(L"Component", &C::Component, &C::SetComponent),
        P::Event<C>(L"OnStart", &C::OnStart),
        P::Event<C>(L"OnFinish", &C::OnFinish),
        P::Event<C>(L"OnLoop", &C::OnLoop),
        P::Event<C>(L"OnStep", &C::OnStep),
    });
    return info;
}

QNAnimationController::QNAnimationController(TComponent* AOwner) : TComponent(AOwner) {}

QNAnimationController::~QNAnimationController()
{
    FGuard->Alive = false;
}

// The run is stopped first so that no further frame arrives. The guard then tells a Frame still on
// the call stack, which may be what led here, to leave the members alone. Clearing the target
// withdraws the free notification from it.
void QNAnimationController::BeforeDestruction()
{
    TComponent::BeforeDestruction();
    Stop();
    FGuard->Alive = false;
    SetComponent(nullptr);
}

void QNAnimationController::SetSteps(int Value) noexcept
{
    if (Value >= 0) FSteps = Value;
}

// Keeps the free notification in step with the target: withdrawn from the old one, asked of the
// new one. Notification relies on it to hear that the target is being destroyed.
void QNAnimationController::SetComponent(TComponent* Value)
{
    if (Value == FComponent) return;
    if (FComponent) FComponent->RemoveFreeNotification(this);
    FComponent = Value;
    if (FComponent) FComponent->FreeNotification(this);
}

void QNAnimationController::Notification(TComponent* AComponent, Platform::TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == Platform::TOperation::Remove && AComponent == FComponent) {
        // The target is going: nothing may write into it any more.
        FComponent = nullptr;
        // Ends the run without OnFinish, which is raised just for a run that reaches its last
        // step.
        Stop();
    }
}

// The property must be readable as well as writable, and of a kind the derived class has put into
// ValueKinds.
bool QNAnimationController::PropertyUsable() const noexcept
{
    if (!FComponent) return false;
    const Platform::TPropTarget target = ResolvePropertyPath(*FComponent, FPropertyName);
    return target.Property && target.Property->Get && target.Property->Writable() &&
           (ValueKinds & PropKindBit(target.Property->Kind)) != 0;
}

float QNAnimationController::Percent() const noexcept
{
    // A stopped run counts as complete; the second test keeps the divisor below from being 0. With
    // 200 steps the last, 199, gives exactly 1.
    if (FStatus == QNTaskStatus::Stopped || FTotalStep < 2) return 1;
    return float(FStepValue) / float(FTotalStep - 1);
}

// Does nothing, without an error, if a run is active or paused, if the current value is wanted but
// there is no target, or if the target's property cannot be animated.
void QNAnimationController::Start()
{
    if (FStatus != QNTaskStatus::Stopped) return;
    FComponentBased = FComponent != nullptr;
    if (!FComponentBased && FStartFromCurrent) return;
    if (FComponentBased && !PropertyUsable()) return;
    PlanRun();
    // Subscribed first (it refuses other threads); given up again if preparing fails.
    Platform::TFrameClock::TSubscription clock = FrameClock().Subscribe([this](int64_t now) { Frame(now); });
    PrepareRun();
    FClock = std::move(clock);
    // A new number makes Same fail for a frame of an earlier run that is still on the call stack,
    // as when a handler stops and starts the animation.
    ++FRun;
    FStatus = QNTaskStatus::Running;
    // With animations turned off in Windows the run skips its delay and goes straight to the last
    // step. The start and finish events still come.
    FJump = !ClientAreaAnimationsEnabled();
    FPhase = TPhase::Delay;
    FLastStep = -1;
    FDeadline = MonotonicMicroseconds() + (FJump ? 0 : int64_t(DelayMilliseconds(FDelay)) * 1000);
}

// The direction stays turned after the run, so calling this again once a run has finished plays it
// back the other way.
void QNAnimationController::StartInverse()
{
    if (FStatus != QNTaskStatus::Stopped) return;
    FInverse = !FInverse;
    Start();
}

// Raises no event. The changed run number makes Frame return as soon as the handler that called
// this is done.
void QNAnimationController::Stop()
{
    if (FStatus == QNTaskStatus::Stopped) return;
    FStatus = QNTaskStatus::Stopped;
    ++FRun;
    FClock.Reset();
}

void QNAnimationController::Restart()
{
    if (FStatus == QNTaskStatus::Stopped) return;
    Stop();
    Start();
}

void QNAnimationController::SetRunning(bool Value)
{
    if (Value == Running()) return;
    if (Value) Start();
    else Stop();
}

void QNAnimationController::SetPaused(bool Value)
{
    if (FStatus == QNTaskStatus::Stopped || Value == Paused()) return;
    const int64_t now = MonotonicMicroseconds();
    if (Value) {
        FStatus = QNTaskStatus::Paused;
        FPausedAt = now;
        // Without a subscription no frames arrive, so a paused run costs nothing.
        FClock.Reset();
        return;
    }
    // Subscribing comes before the times are moved: if it throws, nothing has changed and the run
    // is still paused.
    FClock = FrameClock().Subscribe([this](int64_t time) { Frame(time); });
    // The time spent paused does not count toward the run.
    const int64_t shift = now - FPausedAt;
    // A step due at 1000 ms and a pause of 300 ms make it due at 1300 ms; the distance to it is
    // the same as before the pause.
    FDeadline += shift;
    FPassStart += shift;
    FNextDue += shift;
    FStatus = QNTaskStatus::Running;
}

// False after a stop, a restart or a pause, so a handler that does one of these also ends the
// frame it was called from.
bool QNAnimationController::Same(uint64_t Run) const noexcept
{
    return FRun == Run && FStatus == QNTaskStatus::Running;
}

void QNAnimationController::BeginPass(int64_t Now)
{
    FPhase = TPhase::Steps;
    FPassStart = Now;
    FNextDue = Now;
    FLastStep = -1;
}

// Returns false when the caller must return at once; the object may be gone by then, so no member
// may be touched. The value is written before OnStep, so the handler finds the target already
// updated.
bool QNAnimationController::RunStep(int Step, const std::shared_ptr<TFrameGuard>& Guard, uint64_t Run)
{
    FStepValue = Step;
    FLastStep = Step;
    DoStepValue();
    if (!Guard->Alive || !Same(Run)) return false;
    if (OnStep) {
        // A copy: the handler may free the component, and with it this member.
        const TAniStepEvent handler = OnStep;
        handler(this, Step, FTotalStep);
        if (!Guard->Alive || !Same(Run)) return false;
    }
    return true;
}

void QNAnimationController::EndPass(int64_t Now)
{
    // A run that jumps ends even when looping is on, as it would otherwise repeat its last step
    // over and over without animating anything.
    if (!FLoop || FJump) {
        // Stopped before OnFinish, so that the handler can start a new run. Nothing may touch the
        // members after the call, since it may free the component.
        Stop();
        if (OnFinish) {
            const Platform::TNotifyEvent handler = OnFinish;
            handler(this);
        }
        return;
    }
    FPhase = TPhase::LoopWait;
    // The next pass waits for the full delay, or with latency adjustment until the planned length
    // of this pass is over (200 steps of 10 ms: 2 s after it began), or else for one step
    // interval.
    if (FLoopDelay) FDeadline = Now + int64_t(DelayMilliseconds(FDelay)) * 1000;
    else if (FLatencyAdjust) FDeadline = FPassStart + int64_t(FTotalStep) * FSleepStep * 1000;
    else FDeadline = Now + int64_t(FSleepStep) * 1000;
}

void QNAnimationController::Frame(int64_t Now)
{
    const std::shared_ptr<TFrameGuard> guard = FGuard;
    // An event that runs a message loop (a dialog) lets frames through: this run waits for it.
    if (guard->InFrame) return;
    guard->InFrame = true;
    // Clears the mark on every way out, exceptions included. It lives in the shared guard and not
    // in the component, so this works even if a handler has freed the component.
    struct Leave {
        TFrameGuard& G;
        ~Leave() { G.InFrame = false; }
    } leave{*guard};
    const uint64_t run = FRun;
    try {
        if (FPhase != TPhase::Steps) {
            if (Now + FrameLead < FDeadline) return;
            const bool looping = FPhase == TPhase::LoopWait;
            if (looping && FLoopInverse) FInverse = !FInverse;
            // The pass begins before the event is raised, so with latency adjustment the time
            // spent in the handler counts toward the steps.
            BeginPass(Now);
            const Platform::TNotifyEvent handler = looping ? OnLoop : OnStart;
            if (handler) {
                handler(this);
                if (!guard->Alive || !Same(run)) return;
            }
        }
        while (true) {
            int step;
            if (FJump) {
                step = FTotalStep - 1;
            } else if (FLatencyAdjust) {
                // Deadlines count from step 0 of the pass: time spent in writes and events is
                // made up, and with skipping the steps whose time has passed are left out.
                const int due = DueStep(Now + FrameLead - FPassStart, FSleepStep, FTotalStep);
                if (due <= FLastStep) return;
                // With step 3 done and step 7 due, skipping runs 7 now. Without it step 4 runs,
                // and the loop goes on with 5, 6 and 7 as long as the frame has time.
                step = NextStep(FLastStep, due, FTotalStep, FLatencyCanSkipSteps);
            } else {
                // Each step one interval after the previous one ended.
                if (FLastStep >= 0 && Now + FrameLead < FNextDue) return;
                step = FLastStep + 1;
            }
            if (!RunStep(step, guard, run)) return;
            if (step >= FTotalStep - 1) {
                // Takes the time afresh, because writing the value and the handlers may have used
                // up much of the frame.
                EndPass(MonotonicMicroseconds());
                return;
            }
            if (!FLatencyAdjust) {
                FNextDue = MonotonicMicroseconds() + int64_t(FSleepStep) * 1000;
                return;
            }
            // Steps that are due are caught up in this frame, but a frame that has taken its
            // period leaves the rest to the next one, so that the window paints and takes input
            // in between.
            if (MonotonicMicroseconds() - Now >= FramePeriod) return;
        }
    } catch (...) {
        // The run ends and the error is reported once; a run started since is left alone.
        if (guard->Alive && FRun == run) Stop();
        // The error is reported here and does not reach the frame clock. No member is used, so
        // this also holds when the component is gone.
        Platform::Application().HandleException(std::current_exception());
    }
}

// ---- QNIntAnim ----

const Platform::TClassInfo& QNIntAnim::StaticClassInfo()
{
    using C = QNIntAnim;
    namespace P = Platform::Props;
    static const Platform::TClassInfo info(L"QNIntAnim", &QNAnimationController::StaticClassInfo(), {
        P::Integer<C>(L"StartValue", &C::StartValue, &C::SetStartValue, 0),
        P::Integer<C>(L"EndValue", &C::EndValue, &C::SetEndValue, 0),
    }, [](TComponent* owner) -> TComponent* { return new QNIntAnim(owner); });
    return info;
}

QNIntAnim::QNIntAnim(TComponent* AOwner) : QNAnimationController(AOwner)
{
    // Start asks PropertyUsable, which refuses any other kind of property because of this mask.
    ValueKinds = PropKindBit(TPropKind::Integer);
}

void QNIntAnim::PrepareRun()
{
    // On the UI thread, before the first frame: the value the target shows now.
    if (StartFromCurrent() && Component())
        FStartValue = int(std::clamp<int64_t>(ReadPropertyPath(*Component(), PropertyName()), INT_MIN, INT_MAX));
    // Comes after the start value has been read, since the change depends on it.
    TakeDelta();
    // Forces the first write of the run, even if its value equals the last one written by the run
    // before.
    FWritten = false;
}

void QNIntAnim::DoStepValue()
{
    UpdateCurrentValue(*this);
    // Steps that give the same value again are not written: a linear run from 0 to 10 in 200 steps
    // calls the setter 11 times. The current value is updated either way, for OnStep to read.
    if (!Component() || (FWritten && FCurrentValue == FLastWritten)) return;
    WritePropertyPath(*Component(), PropertyName(), FCurrentValue);
    FWritten = true;
    FLastWritten = FCurrentValue;
}

void RegisterAnimationClasses()
{
    Platform::RegisterClass(QNIntAnim::StaticClassInfo());
}

namespace {
// Registers the classes while the program's static objects are initialised, before main; the comma
// expression turns the void call into a value for the constant.
[[maybe_unused]] const bool ClassesRegistered = (RegisterAnimationClasses(), true);
} // namespace

// ---- QNAsyncAnim ----

QNAsyncAnim::QNAsyncAnim() : FWake(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
    // The event resets itself when a wait takes it, but stays set until then. A Stop that comes
    // between the test of FCanceled and the wait is therefore not missed.
    if (!FWake) Platform::RaiseLastOSError(GetLastError());
}

QNAsyncAnim::~QNAsyncAnim()
{
    *FAlive = false;
}

void QNAsyncAnim::SetSteps(int Value) noexcept
{
    // Zero is ignored here, whereas QNAnimationController accepts it to let MakeStepPlan choose
    // the number of steps.
    if (Value > 0) FSteps = Value;
}

float QNAsyncAnim::Percent() const noexcept
{
    if (FStatus == QNTaskStatus::Stopped || FTotalStep <= 0) return 1;
    return float(FStepValue) / float(FTotalStep);
}

void QNAsyncAnim::Stop() noexcept
{
    // Asks the run to end and does not wait for it; Start returns once Execute next tests the
    // flag. The flag is set before the event, so that the woken wait finds it.
    FCanceled = true;
    SetEvent(FWake.Get());
}

void QNAsyncAnim::SetPaused(bool Value) noexcept
{
    QNTaskStatus expected = Value ? QNTaskStatus::Running : QNTaskStatus::Paused;
    // The exchange succeeds only from the opposite state, so a stopped run is neither paused nor
    // resumed. Only the resume signals the event, as a running thread notices a pause by itself
    // before its next step.
    if (FStatus.compare_exchange_strong(expected, Value ? QNTaskStatus::Paused : QNTaskStatus::Running) && !Value)
        SetEvent(FWake.Get());
}

// Runs the whole animation before it returns, on the calling thread, which therefore also runs the
// handlers. A Stop made before this call has no effect, as the flag is cleared here.
void QNAsyncAnim::Start()
{
    if (FStatus != QNTaskStatus::Stopped) return;
    FCanceled = false;
    PlanRun();
    FStatus = QNTaskStatus::Running;
    const std::shared_ptr<bool> alive = FAlive;
    // However the run ends it leaves the object stopped (or gone, with FreeOnFinish).
    auto end = [this, &alive] {
        if (!*alive) return;
        FStatus = QNTaskStatus::Stopped;
        // The last thing done with the object: neither path that calls end touches a member
        // afterwards.
        if (FFreeOnFinish) delete this;
    };
    try {
        Execute(alive);
    } catch (...) {
        end();
        throw;
    }
    end();
}

bool QNAsyncAnim::WaitUntil(int64_t Time)
{
    while (!FCanceled) {
        // The wait below rounds up to whole milliseconds, so 1500 microseconds wait for 2 ms;
        // rounding down would spin through waits of 0 ms at the end.
        const int64_t left = Time - MonotonicMicroseconds();
        if (left <= 0) return true;
        // The event also wakes on the end of a pause; the loop then just waits on.
        WaitForSingleObject(FWake.Get(), DWORD((left + 999) / 1000));
    }
    return false;
}

// Gives the length of the pause in microseconds, which Execute adds to the start of the pass so
// that the paused time is not seen as lateness. A Stop also ends the wait.
int64_t QNAsyncAnim::WaitWhilePaused()
{
    if (FStatus != QNTaskStatus::Paused) return 0;
    const int64_t from = MonotonicMicroseconds();
    while (FStatus == QNTaskStatus::Paused && !FCanceled) WaitForSingleObject(FWake.Get(), INFINITE);
    return MonotonicMicroseconds() - from;
}

void QNAsyncAnim::Execute(const std::shared_ptr<bool>& Alive)
{
    PrepareRun();
    const bool jump = !ClientAreaAnimationsEnabled();
    if (!jump) {
        const QNDelaySegments delay = MakeDelaySegments(DelayMilliseconds(FDelay));
        const int64_t from = MonotonicMicroseconds();
        // Each segment's end is counted from the start of the delay, so late wake-ups do not add
        // up.
        for (int i = 1; i <= delay.Count; ++i)
            if (!WaitUntil(from + int64_t(i) * delay.Segment * 1000)) return;
    }
    if (FCanceled) return;
    if (OnStart) {
        // A copy is called, because the handler may free the object and with it the member
        // function object.
        const std::function<void()> handler = OnStart;
        handler();
        if (!*Alive) return;
    }
    int step = jump ? FTotalStep - 1 : 0;
    int64_t passStart = MonotonicMicroseconds();
    while (true) {
        // A pause takes hold here, between steps, and a wait already under way runs to its end
        // first.
        passStart += WaitWhilePaused();
        if (FCanceled) return;
        FStepValue = step;
        DoStepValue();
        if (!*Alive) return;
        if (OnStep) {
            const std::function<void()> handler = OnStep;
            handler();
            if (!*Alive) return;
        }
        if (FCanceled) return;
        if (step >= FTotalStep - 1) {
            // Set before OnFinish, so that the handler sees a stopped animation with Percent at 1.
            FStatus = QNTaskStatus::Stopped;
            if (OnFinish) {
                const std::function<void()> handler = OnFinish;
                handler();
            }
            return;
        }
        int next = step + 1;
        int64_t due;
        if (FLatencyAdjust) {
            // Deadlines count from step 0, so the time of the value and the procedures is made up.
            const int late = DueStep(MonotonicMicroseconds() - passStart, FSleepStep, FTotalStep);
            // On time after step 3, late is 3 and next is 4, due 40 ms into the pass at 10 ms a
            // step. If 75 ms have gone by, late is 7, and with skipping next is 7, whose time has
            // passed, so the wait returns at once.
            next = NextStep(step, late, FTotalStep, FLatencyCanSkipSteps);
            due = passStart + int64_t(next) * FSleepStep * 1000;
        } else {
            due = MonotonicMicroseconds() + int64_t(FSleepStep) * 1000;
        }
        if (!WaitUntil(due)) return;
        step = next;
    }
}

// ---- QNAsyncIntAnim ----

void QNAsyncIntAnim::PrepareRun()
{
    TakeDelta();
}

void QNAsyncIntAnim::DoStepValue()
{
    UpdateCurrentValue(*this);
    if (OnValue) {
        // Called on every step, even when the value has not changed, unlike the property write in
        // QNIntAnim. No member is used after the call; Execute then checks whether the object
        // still exists.
        const std::function<void(int)> handler = OnValue;
        handler(FCurrentValue);
    }
}

} // namespace Quen::Animation::Component
