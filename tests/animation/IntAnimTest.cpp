// QNIntAnim on the frame clock: the order of its events and writes, restarts, freeing inside its
// own events, a target that goes away, latency adjustment, inverse and loops, pausing, errors,
// and a description that names one.
#include <algorithm>
#include <numeric>
#include <gtest/gtest.h>
#include "AnimationSupport.h"
#include "CountedWaits.h"
#include "Description.h"
#include "Forms.h"
#include "StdControls.h"

using namespace Platform;
using namespace Quen::Animation::Component;
using namespace AnimationTest;

namespace {
// Equal neighbours pass, since two steps may give the same value. An empty list passes as well, so
// the tests check the first and last values separately.
bool NonDecreasing(const std::vector<int>& v)
{
    return std::is_sorted(v.begin(), v.end());
}
// Sorted when read backwards means never rising when read forwards: {100, 50, 50, 0} reads as 0,
// 50, 50, 100 from its end.
bool NonIncreasing(const std::vector<int>& v)
{
    return std::is_sorted(v.rbegin(), v.rend());
}
} // namespace

class IntAnim : public AnimatedTest {};

// Follows one plain run from start to finish. 0.2 s with no step count given makes 20 steps of 10
// ms, numbered 0 to 19, and the recorder's log is checked against the values the probe received.
TEST_F(IntAnim, RunsItsStepsInOrderOnTheUIThreadAndEndsOnItsEndValue)
{
    // The probe is declared before the animation and so is destroyed after it; the animation never
    // outlives its target here. The other tests keep the same order.
    TOwnedPtr<TProbe> probe(new TProbe());
    TOwnedPtr<QNIntAnim> a(MakeAnimation(*probe, 0, 100, 0.2f));
    TRecorder rec;
    rec.Attach(*a);
    // Begins as true so that the check at the end passes only if the finish event came and
    // Running() was already false inside it.
    bool runningInFinish = true;
    rec.Then = [&](const TEvent& e) {
        if (e.Kind == "finish") runningInFinish = a->Running();
    };
    a->Start();
    EXPECT_TRUE(a->Running());
    EXPECT_TRUE(rec.Events.empty());                 // the first frame comes on a later loop turn
    a->Start();                                      // already running: nothing
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("finish") > 0; }));
    // Kinds() has to fold a row of equal events into one entry for this to hold, as there are
    // twenty step events. Count() and Steps() look at the single ones.
    EXPECT_EQ(rec.Kinds(), (std::vector<std::string>{"start", "step", "finish"}));
    EXPECT_EQ(rec.Count("start"), 1);
    std::vector<int> all(20);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(rec.Steps(), all);                     // without latency adjustment no step is left out
    for (const TEvent& e : rec.Events)
        if (e.Kind == "step") {
            // The event carries the number of steps, 20, not the index of the last one, 19.
            EXPECT_EQ(e.Total, 20);
        }
    EXPECT_TRUE(NonDecreasing(probe->Writes));
    // Step 0 writes the start value itself and step 19 the end value, so both ends of the range
    // reach the target.
    EXPECT_EQ(probe->Writes.front(), 0);
    EXPECT_EQ(probe->Writes.back(), 100);
    EXPECT_EQ(probe->Value(), 100);
    EXPECT_EQ(a->CurrentValue(), 100);
    for (DWORD t : probe->WriteThreads) EXPECT_EQ(t, GetCurrentThreadId());
    EXPECT_FALSE(runningInFinish);
    EXPECT_EQ(a->Status(), QNTaskStatus::Stopped);
    EXPECT_EQ(a->Percent(), 1.0f);
    // Steps are an interval apart: 20 steps of 10 ms take at least 19 intervals less the frame lead.
    EXPECT_GE(rec.Events.back().Time - rec.Events.front().Time, 19 * 5000);
}

// All 20 steps raise their event, but the target is written only when the truncated value changes.
// On an even climb the value at step s is 3 x s / 19 truncated: 0 up to step 6, 1 from step 7, 2
// from step 13 and 3 at step 19, which makes four writes.
TEST_F(IntAnim, UnchangedValuesAreNotWrittenAgain)
{
    TOwnedPtr<TProbe> probe(new TProbe());
    TOwnedPtr<QNIntAnim> a(MakeAnimation(*probe, 0, 3, 0.2f));   // 20 steps over a change of 3
    TRecorder rec;
    rec.Attach(*a);
    a->Start();
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("finish") > 0; }));
    EXPECT_EQ(rec.Count("step"), 20);
    EXPECT_EQ(probe->Writes, (std::vector<int>{0, 1, 2, 3}));
}

namespace {
struct RestartCase {
    // Becomes part of the test's name through the generator lambda, so it must be unique within
    // the table and hold only characters that gtest allows in a name.
    const char* Name;
    int AtStep;          // the first run's step in whose event the animation restarts (-1: between frames)
    // True restarts with Stop() followed by Start(), false with a single Restart(). Both must lead
    // to the same result.
    bool StopThenStart;
};
// The run has 10 steps, so step 9 is the last. A restart in its event comes just before the old
// run would finish, and that finish must then not be raised.
const RestartCase RestartCases[] = {
    {"InAMiddleStep", 4, false},
    {"InTheLastStep", 9, false},
    {"StopThenStartInAStep", 4, true},
    {"BetweenFrames", -1, false},
};
} // namespace

// AnimatedTest already brings gtest's Test base, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class IntAnimRestart : public AnimatedTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(IntAnimRestart, TheOldRunNeverTouchesTheNewOne)
{
    const RestartCase& c = GetParam();
    TOwnedPtr<TProbe> probe(new TProbe());
    TOwnedPtr<QNIntAnim> a(MakeAnimation(*probe, 1, 1000, 0.1f));   // 10 steps, all writes positive
    TRecorder rec;
    rec.Attach(*a);
    size_t restartedAfter = 0;         // events and writes before the new run
    size_t writesBefore = 0;
    auto restart = [&] {
        restartedAfter = rec.Events.size();
        writesBefore = probe->Writes.size();
        a->SetStartValue(-1);          // the new run writes only negative values
        a->SetEndValue(-1000);
        if (c.StopThenStart) {
            a->Stop();
            a->Start();
        } else {
            a->Restart();
        }
    };
    rec.Then = [&](const TEvent& e) {
        if (restartedAfter == 0 && e.Kind == "step" && e.Step == c.AtStep) restart();
    };
    a->Start();
    if (c.AtStep < 0) {
        ASSERT_TRUE(PumpUntil([&] { return rec.Count("step") >= 4; }));
        restart();
    }
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("finish") > 0; }));
    ASSERT_TRUE(TestSupport::PumpFrames(5));
    ASSERT_GT(restartedAfter, 0u);
    // Before: the first run's start and steps, no finish. After: a whole new run from step 0.
    std::vector<TEvent> after(rec.Events.begin() + std::ptrdiff_t(restartedAfter), rec.Events.end());
    EXPECT_EQ(rec.Count("finish"), 1);
    EXPECT_EQ(rec.Count("start"), 2);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front().Kind, "start");
    EXPECT_EQ(after.back().Kind, "finish");
    std::vector<int> steps;
    for (const TEvent& e : after)
        if (e.Kind == "step") {
            steps.push_back(e.Step);
            EXPECT_LT(e.Value, 0) << "step " << e.Step;
        }
    std::vector<int> all(10);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(steps, all);
    for (size_t i = writesBefore; i < probe->Writes.size(); ++i) EXPECT_LT(probe->Writes[i], 0) << i;
    EXPECT_EQ(probe->Value(), -1000);
}

INSTANTIATE_TEST_SUITE_P(Table, IntAnimRestart, ::testing::ValuesIn(RestartCases),
                         [](const auto& param) { return std::string(param.param.Name); });

namespace {
// Kind and Step pick the event in which the animation is freed. A Step of -1 accepts the first
// event of that kind, and Loop is needed for the case that waits for a loop event.
struct FreeCase {
    const char* Name;
    std::string Kind;    // the event in which the animation frees itself
    int Step;
    bool Loop;
};
const FreeCase FreeCases[] = {
    {"InOnStart", "start", -1, false},
    {"InAMiddleOnStep", "step", 3, false},
    {"InTheLastOnStep", "step", 9, false},
    {"InOnFinish", "finish", -1, false},
    {"InOnLoop", "loop", -1, true},
};
} // namespace

class IntAnimFree : public AnimatedTest, public ::testing::WithParamInterface<FreeCase> {};

TEST_P(IntAnimFree, InsideItsOwnEventNeitherHangsNorCrashes)
{
    const FreeCase& c = GetParam();
    TOwnedPtr<TProbe> probe(new TProbe());
    QNIntAnim* a = MakeAnimation(*probe, 0, 100, 0.1f);
    a->SetLoop(c.Loop);
    TRecorder rec;
    rec.Attach(*a);
    bool freed = false;
    rec.Then = [&](const TEvent& e) {
        if (!freed && e.Kind == c.Kind && (c.Step < 0 || e.Step == c.Step)) {
            freed = true;
            a->Free();
        }
    };
    a->Start();
    ASSERT_TRUE(PumpUntil([&] { return freed; }));
    const size_t events = rec.Events.size();
    const size_t writes = probe->Writes.size();
    ASSERT_TRUE(TestSupport::PumpFrames(10));
    EXPECT_EQ(rec.Events.size(), events);            // nothing after the free
    EXPECT_EQ(probe->Writes.size(), writes);
    EXPECT_EQ(FrameClock().SubscriberCount(), 0u);
    EXPECT_TRUE(HookMessages().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, IntAnimFree, ::testing::ValuesIn(FreeCases),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST_F(IntAnim, AFreedTargetStopsEveryAnimationOfItAndIsNotWrittenAgain)
{
    auto* probe = new TProbe();
    std::vector<TOwnedPtr<QNIntAnim>> animations;
    std::vector<TRecorder> recs(3);
    for (int i = 0; i < 3; ++i) {
        animations.emplace_back(MakeAnimation(*probe, 0, 100 * (i + 1), 0.5f));
        recs[size_t(i)].Attach(*animations.back());
    }
    animations[1]->Start();
    animations[1]->SetPaused(true);                  // a paused one is stopped as well
    animations[0]->Start();
    animations[2]->Start();
    bool freed = false;
    recs[0].Then = [&](const TEvent& e) {
        if (e.Kind == "step" && e.Step == 5 && !freed) {
            freed = true;
            probe->Free();                            // inside a step of one of them
        }
    };
    ASSERT_TRUE(PumpUntil([&] { return freed; }));
    size_t counts[3];
    for (int i = 0; i < 3; ++i) counts[i] = recs[size_t(i)].Events.size();
    ASSERT_TRUE(TestSupport::PumpFrames(10));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(animations[size_t(i)]->Status(), QNTaskStatus::Stopped);
        EXPECT_EQ(animations[size_t(i)]->Component(), nullptr);
        EXPECT_EQ(recs[size_t(i)].Events.size(), counts[i]);
        EXPECT_EQ(recs[size_t(i)].Count("finish"), 0);
    }
    EXPECT_EQ(FrameClock().SubscriberCount(), 0u);
    EXPECT_TRUE(HookMessages().empty());
    // Without a target it still runs (for its events) when it does not start from the current value.
    animations[0]->Start();
    EXPECT_TRUE(animations[0]->Running());
    ASSERT_TRUE(PumpUntil([&] { return recs[0].Count("finish") > 0; }));
}

// Inverse leaves StartValue at 0 and EndValue at 100 and only runs between them the other way
// round, so the first write is 100.
TEST_F(IntAnim, InverseRunsFromTheEndBackToTheStart)
{
    TOwnedPtr<TProbe> probe(new TProbe());
    TOwnedPtr<QNIntAnim> a(MakeAnimation(*probe, 0, 100, 0.1f));
    a->SetInverse(true);
    TRecorder rec;
    rec.Attach(*a);
    a->Start();
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("finish") == 1; }));
    EXPECT_EQ(probe->Writes.front(), 100);
    EXPECT_EQ(probe->Writes.back(), 0);
    EXPECT_TRUE(NonIncreasing(probe->Writes));
    // StartInverse flips the direction back.
    probe->Writes.clear();
    // The flag was true, so StartInverse turns it to false and this run goes from 0 to 100 again.
    a->StartInverse();
    EXPECT_FALSE(a->Inverse());
    // The recorder keeps counting across runs, so the second finish is awaited here, not the
    // first.
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("finish") == 2; }));
    EXPECT_EQ(probe->Writes.front(), 0);
    EXPECT_EQ(probe->Writes.back(), 100);
}

TEST_F(IntAnim, LoopInverseRunsBackAndForthWithOnLoopAndNeverFinishes)
{
    TOwnedPtr<TProbe> probe(new TProbe());
    TOwnedPtr<QNIntAnim> a(MakeAnimation(*probe, 0, 100, 0.05f));   // 5 steps
    a->SetLoop(true);
    a->SetLoopInverse(true);
    a->SetLoopDelay(true);
    a->SetDelay(0.06f);
    TRecorder rec;
    rec.Attach(*a);
    const int64_t started = Now();
    a->Start();
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("loop") >= 4; }));
    a->Stop();
    ASSERT_TRUE(TestSupport::PumpFrames(10));   // longer than the loop's delay
    EXPECT_EQ(rec.Count("finish"), 0);
    EXPECT_EQ(rec.Count("start"), 1);
    // Passes between the loops alternate direction; each waits the loop delay after the last step.
    std::vector<std::vector<int>> passes(1);
    int64_t lastStep = 0;
    for (const TEvent& e : rec.Events) {
        if (e.Kind == "start") {
            EXPECT_GE(e.Time - started, 50000);      // the first delay
        }
        if (e.Kind == "loop") {
            EXPECT_GE(e.Time - lastStep, 50000);
            passes.emplace_back();
        }
        if (e.Kind == "step") {
            passes.back().push_back(e.Value);
            lastStep = e.Time;
        }
    }
    ASSERT_GE(passes.size(), 4u);
    for (size_t i = 0; i + 1 < passes.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(passes[i].size(), 5u);
        const bool forward = i % 2 == 0;
        EXPECT_EQ(passes[i].front(), forward ? 0 : 100);
        EXPECT_EQ(passes[i].back(), forward ? 100 : 0);
        EXPECT_TRUE(forward ? NonDecreasing(passes[i]) : NonIncreasing(passes[i]));
    }
}

TEST_F(IntAnim, StartFromCurrentReadsTheTargetOnTheUIThreadAtStart)
{
    TOwnedPtr<TProbe> probe(new TProbe());
    probe->SetValue(40);
    // Setting the value to 40 went through the probe's setter, so the logs are emptied to hold
    // only what the animation does.
    probe->Writes.clear();
    probe->ReadThreads.clear();
    TOwnedPtr<QNIntAnim> a(MakeAnimation(*probe, 0, 100, 0.1f));
    a->SetStartFromCurrent(true);
    TRecorder rec;
    rec.Attach(*a);
    a->Start();
    // Checked before the message loop runs: the current value is read once, inside Start() itself,
    // and replaces the start value of 0. The change is then 100 - 40 = 60.
    EXPECT_EQ(a->StartValue(), 40);
    EXPECT_EQ(a->Delta(), 60);
    EXPECT_EQ(probe->ReadThreads, std::vector<DWORD>{GetCurrentThreadId()});
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("finish") > 0; }));
    EXPECT_EQ(probe->Writes.front(), 40);
    EXPECT_EQ(probe->Writes.back(), 100);
    EXPECT_TRUE(NonDecreasing(probe->Writes));
    // Starting from the current value needs a target.
    a->SetComponent(nullptr);
    a->Start();
    EXPECT_FALSE(a->Running());
}

// The path is followed from the probe to its Inner object, whose Left is written. The probe's own
// Value must stay untouched, hence the empty write log.
TEST_F(IntAnim, ADottedPathReachesAPropertyOfASubObject)
{
    TOwnedPtr<TProbe> probe(new TProbe());
    TOwnedPtr<QNIntAnim> a(MakeAnimation(*probe, 3, 30, 0.1f));
    a->SetPropertyName(L"Inner.Left");
    TRecorder rec;
    rec.Attach(*a);
    a->Start();
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("finish") > 0; }));
    EXPECT_EQ(probe->Inner()->Left(), 30);
    EXPECT_TRUE(probe->Writes.empty());
}

TEST_F(IntAnim, AnUnusableTargetPropertyMakesStartDoNothing)
{
    // A string, a colour, a missing property, a path through a non-object, a missing sub-property.
    for (const wchar_t* path : {L"Text", L"Color", L"Missing", L"Value.Left", L"Inner.Nope", L""}) {
        SCOPED_TRACE(ToUtf8(path));
        TOwnedPtr<TProbe> probe(new TProbe());
        probe->SetText(L"unchanged");
        TOwnedPtr<QNIntAnim> a(MakeAnimation(*probe, 0, 100, 0.05f));
        a->SetPropertyName(path);
        TRecorder rec;
        rec.Attach(*a);
        a->Start();
        EXPECT_FALSE(a->Running());
        EXPECT_EQ(FrameClock().SubscriberCount(), 0u);
        ASSERT_TRUE(TestSupport::PumpFrames(4));
        EXPECT_TRUE(rec.Events.empty());
        EXPECT_EQ(probe->Text(), L"unchanged");
    }
}

namespace {
// CanSkip matters only together with Latency. The case "Off" leaves it true to show that the
// permission alone skips nothing.
struct LatencyCase {
    const char* Name;
    bool Latency;
    bool CanSkip;
};
const LatencyCase LatencyCases[] = {
    {"Off", false, true},
    {"OnWithSkipping", true, true},
    {"OnWithoutSkipping", true, false},
};
} // namespace

class IntAnimLatency : public AnimatedTest, public ::testing::WithParamInterface<LatencyCase> {};

TEST_P(IntAnimLatency, WithASlowWrite)
{
    const LatencyCase& c = GetParam();
    TOwnedPtr<TProbe> probe(new TProbe());
    probe->WriteDelayMs = 25;                                        // slower than the 10 ms steps
    TOwnedPtr<QNIntAnim> a(MakeAnimation(*probe, 0, 3000, 0.3f));   // 30 steps, every value new
    a->SetLatencyAdjustments(c.Latency);
    a->SetLatencyCanSkipSteps(c.CanSkip);
    TRecorder rec;
    rec.Attach(*a);
    const int64_t started = Now();
    a->Start();
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("finish") > 0; }, 10000));
    const int64_t elapsed = Now() - started;
    RecordProperty("elapsed_ms", std::to_string(elapsed / 1000));
    const std::vector<int> steps = rec.Steps();
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_EQ(std::adjacent_find(steps.begin(), steps.end()), steps.end());   // no step twice
    EXPECT_EQ(steps.back(), 29);                                   // the last step always runs
    EXPECT_EQ(probe->Value(), 3000);
    if (c.Latency && c.CanSkip) {
        // Deadlines from the start: the run keeps about its length (290 ms) by leaving steps out.
        // Each write takes 25 ms, so the thirteenth run at the latest is past the last deadline,
        // however long the machine takes besides.
        EXPECT_LE(steps.size(), 13u);
    } else {
        // Every step runs, each at least as long as its write; without adjustment each is also
        // due an interval after the previous one ended (less the frame's lead of 5 ms).
        EXPECT_EQ(steps.size(), 30u);
        EXPECT_GE(elapsed, c.Latency ? 30 * 25000 : 30 * 25000 + 29 * 5000);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, IntAnimLatency, ::testing::ValuesIn(LatencyCases),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST_F(IntAnim, PausingLeavesTheClockAndThePauseDoesNotCountTowardTheRun)
{
    TOwnedPtr<TProbe> probe(new TProbe());
    TOwnedPtr<QNIntAnim> a(MakeAnimation(*probe, 0, 1000, 1.0f));   // 100 steps
    a->SetLatencyAdjustments(true);
    TRecorder rec;
    rec.Attach(*a);
    int pausedAt = -1;                               // step 5, or a later one on a slow machine
    rec.Then = [&](const TEvent& e) {
        if (e.Kind == "step" && e.Step >= 5 && pausedAt < 0) {
            pausedAt = e.Step;
            a->SetPaused(true);
        }
    };
    a->Start();
    ASSERT_TRUE(PumpUntil([&] { return a->Paused(); }));
    EXPECT_EQ(FrameClock().SubscriberCount(), 0u);
    EXPECT_FALSE(FrameClock().TimerRunning());
    EXPECT_FLOAT_EQ(a->Percent(), float(pausedAt) / 99.0f);
    a->Start();                                      // paused is not stopped: nothing
    a->SetRunning(true);                             // nor is this a start
    // Paused for longer than the whole run: 110 frames of 10 ms at the least.
    const size_t events = rec.Events.size();
    ASSERT_TRUE(TestSupport::PumpFrames(110));
    EXPECT_EQ(rec.Events.size(), events);
    rec.Then = nullptr;
    a->SetPaused(false);
    EXPECT_TRUE(a->Running());
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("finish") > 0; }));
    const std::vector<int> steps = rec.Steps();
    const auto resumed = std::find(steps.begin(), steps.end(), pausedAt) + 1;
    ASSERT_LT(resumed, steps.end());
    EXPECT_LT(*resumed, 99);                         // had the pause counted: the last step
    EXPECT_EQ(probe->Value(), 1000);
    // Stop from paused.
    a->Start();
    a->SetPaused(true);
    a->Stop();
    EXPECT_EQ(a->Status(), QNTaskStatus::Stopped);
    a->SetPaused(false);
    EXPECT_EQ(a->Status(), QNTaskStatus::Stopped);
}

namespace {
// Where says which part fails: "write" makes the probe refuse a value, "step" and "start" throw
// from the recorder's hook inside that event.
struct ErrorCase {
    const char* Name;
    std::string Where;
};
const ErrorCase ErrorCases[] = {{"InTheWrite", "write"}, {"InOnStep", "step"}, {"InOnStart", "start"}};
} // namespace

class IntAnimError : public AnimatedTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(IntAnimError, StopsTheRunAndIsReportedOnce)
{
    const ErrorCase& c = GetParam();
    TOwnedPtr<TProbe> probe(new TProbe());
    TOwnedPtr<QNIntAnim> a(MakeAnimation(*probe, 0, 100, 0.11f));   // 11 steps: 0, 10, ... 100
    if (c.Where == "write") probe->ThrowOnWrite = 30;
    TRecorder rec;
    rec.Attach(*a);
    rec.Then = [&](const TEvent& e) {
        if ((c.Where == "step" && e.Kind == "step" && e.Step == 3) || (c.Where == "start" && e.Kind == "start"))
            throw EInvalidOperation(L"The handler fails");
    };
    a->Start();
    ASSERT_TRUE(PumpUntil([&] { return !a->Running(); }));
    const size_t events = rec.Events.size();
    const size_t writes = probe->Writes.size();
    ASSERT_TRUE(TestSupport::PumpFrames(8));
    EXPECT_EQ(HookMessages(), std::vector<std::wstring>{c.Where == "write" ? L"The probe refuses 30" : L"The handler fails"});
    EXPECT_EQ(rec.Events.size(), events);
    EXPECT_EQ(probe->Writes.size(), writes);
    EXPECT_EQ(rec.Count("finish"), 0);
    EXPECT_EQ(a->Status(), QNTaskStatus::Stopped);
    if (c.Where == "write") {
        EXPECT_EQ(probe->Value(), 20);
    } else if (c.Where == "step") {
        EXPECT_EQ(probe->Value(), 30);     // step 3's value was written before its event
    }
}

INSTANTIATE_TEST_SUITE_P(Table, IntAnimError, ::testing::ValuesIn(ErrorCases),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST_F(IntAnim, AMessageLoopInsideAnEventDoesNotReenterTheRunButOthersGoOn)
{
    TOwnedPtr<TProbe> first(new TProbe());
    TOwnedPtr<TProbe> second(new TProbe());
    TOwnedPtr<QNIntAnim> a(MakeAnimation(*first, 0, 100, 0.1f));
    TOwnedPtr<QNIntAnim> b(MakeAnimation(*second, 0, 100, 0.5f));
    TRecorder rec;
    rec.Attach(*a);
    size_t secondDuring = 0;
    bool inside = false, reentered = false;
    rec.Then = [&](const TEvent& e) {
        reentered |= inside;
        if (e.Kind == "step" && e.Step == 2) {
            const size_t before = second->Writes.size();
            inside = true;
            TestSupport::PumpFrames(8);            // as a dialog shown from the event would
            inside = false;
            secondDuring = second->Writes.size() - before;
        }
    };
    a->Start();
    b->Start();
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("finish") > 0; }));
    std::vector<int> all(10);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(rec.Steps(), all);
    EXPECT_FALSE(reentered);
    EXPECT_GT(secondDuring, 2u);
    b->Stop();
}

TEST(PropertyPaths, ResolveReadAndWriteThroughSubObjects)
{
    TOwnedPtr<TProbe> probe(new TProbe());
    // Starts as String so that the Integer expected first can only come from the call. Each later
    // check also expects a kind other than the one left by the call before.
    TPropKind kind = TPropKind::String;
    ASSERT_TRUE(PropertyPathKind(*probe, L"inner.left", kind));       // names without regard to case
    EXPECT_EQ(kind, TPropKind::Integer);
    ASSERT_TRUE(PropertyPathKind(*probe, L"Text", kind));
    EXPECT_EQ(kind, TPropKind::String);
    ASSERT_TRUE(PropertyPathKind(*probe, L"Inner", kind));
    EXPECT_EQ(kind, TPropKind::Persistent);
    // Covers an empty path, unknown names at both levels, a dot with nothing after or before it,
    // and a path that goes through an integer. Asking for the kind or the target reports failure
    // by its result; reading and writing throw.
    for (const wchar_t* bad : {L"", L"Nope", L"Inner.", L"Inner.Nope", L"Value.Left", L".Value"}) {
        SCOPED_TRACE(ToUtf8(bad));
        EXPECT_FALSE(PropertyPathKind(*probe, bad, kind));
        EXPECT_EQ(ResolvePropertyPath(*probe, bad).Property, nullptr);
        EXPECT_THROW(ReadPropertyPath(*probe, bad), EArgumentError);
        EXPECT_THROW(WritePropertyPath(*probe, bad, 1), EArgumentError);
    }
    const TPropTarget target = ResolvePropertyPath(*probe, L"Inner.Left");
    // The target holds the object that owns the last name of the path, here Inner and not the
    // probe the path started from.
    EXPECT_EQ(target.Object, probe->Inner());
    WritePropertyPath(*probe, L"Inner.Left", 42);
    EXPECT_EQ(probe->Inner()->Left(), 42);
    EXPECT_EQ(ReadPropertyPath(*probe, L"Inner.Left"), 42);
    WritePropertyPath(*probe, L"Value", -5);
    EXPECT_EQ(probe->Value(), -5);
    EXPECT_THROW(WritePropertyPath(*probe, L"Text", 3), EArgumentError);   // not ordinal
}

// A negative value is ignored and not clamped: -1 leaves the duration at 2.0 instead of turning it
// into 0. Zero is the lowest value accepted.
TEST_F(IntAnim, SettersRejectNegativeValues)
{
    TOwnedPtr<QNIntAnim> a(new QNIntAnim(nullptr));
    a->SetDuration(-1);
    a->SetSteps(-3);
    a->SetDelayMaxSegment(-2);
    EXPECT_EQ(a->Duration(), 2.0f);
    EXPECT_EQ(a->Steps(), 0);
    EXPECT_EQ(a->DelayMaxSegment(), 2);
    a->SetSteps(0);
    a->SetDuration(0);
    EXPECT_EQ(a->Duration(), 0.0f);
}

TEST_F(IntAnim, ThePageSlideMovesAPanelsLeftToZero)
{
    // As the main window's PanelAnimate: 0.5 s, ReverseExpo, latency adjustments, from the current Left.
    TOwnedPtr<TForm> form(new TForm(nullptr));
    form->SetClientWidth(458);
    form->SetClientHeight(359);
    auto* page = new TPanel(form.get());
    page->SetParent(form.get());
    // Placed exactly one client width to the right, so the page begins just outside the visible
    // area and slides in.
    page->SetBounds(458, 0, 458, 359);
    auto* slide = new QNIntAnim(form.get());
    slide->SetDuration(0.5f);
    slide->SetKind(QNAnimationKind::ReverseExpo);
    slide->SetLatencyAdjustments(true);
    slide->SetStartFromCurrent(true);
    slide->SetPropertyName(L"Left");
    slide->SetComponent(page);
    std::vector<int> lefts;
    bool finished = false;
    // A step's value is written before its event, so Left already holds the new position here and
    // the first entry is the start position, 458.
    slide->OnStep = [&](TObject*, int, int) { lefts.push_back(page->Left()); };
    slide->OnFinish = [&](TObject*) { finished = true; };
    // Creates the windows before the run, so the slide moves a real window and not just the stored
    // bounds.
    form->HandleNeeded();
    slide->Start();
    // With no step count set, 0.5 s gives 50 steps of 10 ms. The plan is already known when
    // Start() returns.
    EXPECT_EQ(slide->TotalStep(), 50);
    EXPECT_EQ(slide->SleepStep(), 10);
    ASSERT_TRUE(PumpUntil([&] { return finished; }));
    // Late steps may be skipped, but the last one always runs, so the page arrives at 0 even on a
    // slow machine.
    EXPECT_EQ(page->Left(), 0);
    EXPECT_TRUE(NonIncreasing(lefts));
    EXPECT_EQ(lefts.front(), 458);
    RECT r;
    GetWindowRect(page->Handle(), &r);
    // Turns the screen rectangle into the form's client coordinates, treating it as two points.
    // This checks where the window really is, independently of the Left property.
    MapWindowPoints(nullptr, form->Handle(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 0);
}

TEST_F(IntAnim, IsReadFromAStoredDescriptionWithItsPropertiesAndEvents)
{
    // OnLoop names the same handler as OnStart. As Loop is off, a loop event raised by mistake
    // would appear as a second "start" and break the count of events at the end.
    const wchar_t* text = LR"(object Root: TComponent
  object Target: TProbe
    Value = 7
  end
  object PanelAnimate: QNIntAnim
    Duration = 0.25
    Kind = ReverseExpo
    Delay = 0.02
    DelayMaxSegment = 5
    Steps = 10
    Inverse = False
    LatencyAdjustments = True
    LatencyCanSkipSteps = False
    StartFromCurrent = True
    Loop = False
    LoopInverse = True
    LoopDelay = True
    PropertyName = "Value"
    Component = Target
    StartValue = 0
    EndValue = 70
    OnStart = AnimStart
    OnStep = AnimStep
    OnFinish = AnimFinish
    OnLoop = AnimStart
  end
end
)";
    // Filled before the description is read, because the event lines in the text refer to these
    // handlers by name.
    TMethodTable methods;
    std::vector<std::string> events;
    methods.Add<TNotifyEvent>(L"AnimStart", [&](TObject*) { events.push_back("start"); });
    methods.Add<TNotifyEvent>(L"AnimFinish", [&](TObject*) { events.push_back("finish"); });
    methods.Add<TAniStepEvent>(L"AnimStep", [&](TObject*, int step, int total) {
        events.push_back(std::to_string(step) + "/" + std::to_string(total));
    });
    TOwnedPtr<TComponent> root(new TComponent(nullptr));
    ReadDescription(*root, text, methods);
    auto* a = dynamic_cast<QNIntAnim*>(root->FindComponent(L"PanelAnimate"));
    auto* target = dynamic_cast<TProbe*>(root->FindComponent(L"Target"));
    // Either pointer is null if the component is missing or has another type, so the test ends
    // here before using them.
    ASSERT_TRUE(a && target);
    EXPECT_EQ(a->Duration(), 0.25f);
    EXPECT_EQ(a->Kind(), QNAnimationKind::ReverseExpo);
    EXPECT_EQ(a->Delay(), 0.02f);
    EXPECT_EQ(a->DelayMaxSegment(), 5);
    EXPECT_EQ(a->Steps(), 10);
    EXPECT_TRUE(a->LatencyAdjustments());
    EXPECT_FALSE(a->LatencyCanSkipSteps());
    EXPECT_TRUE(a->StartFromCurrent());
    EXPECT_TRUE(a->LoopInverse());
    EXPECT_TRUE(a->LoopDelay());
    EXPECT_EQ(a->PropertyName(), L"Value");
    EXPECT_EQ(a->Component(), target);
    EXPECT_EQ(a->EndValue(), 70);
    // Written back: only what differs from the defaults.
    const std::wstring written = WriteDescription(*root);
    for (const wchar_t* line : {L"Kind = ReverseExpo", L"Duration = 0.25", L"Steps = 10", L"LatencyAdjustments = True",
                                L"LatencyCanSkipSteps = False", L"Component = Target", L"EndValue = 70"})
        EXPECT_NE(written.find(line), std::wstring::npos) << ToUtf8(line);
    // Searching for this text would also match "LoopInverse = False"; the check works because
    // LoopInverse is set to True in this description.
    EXPECT_EQ(written.find(L"Inverse = False"), std::wstring::npos);
    a->Start();
    // The ten steps are 25 ms apart, the duration of 0.25 s divided by the given step count.
    ASSERT_TRUE(PumpUntil([&] { return !events.empty() && events.back() == "finish"; }));
    EXPECT_EQ(events.front(), "start");
    EXPECT_EQ(events[1], "0/10");
    EXPECT_EQ(events[events.size() - 2], "9/10");
    // One start, ten steps and one finish.
    EXPECT_EQ(events.size(), 12u);                 // no skipping: every step
    EXPECT_EQ(target->Writes.front(), 7);          // from the current value
    EXPECT_EQ(target->Value(), 70);
}
