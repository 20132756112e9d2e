// QNAsyncIntAnim: a blocking run on the calling thread that dispatches no messages, cancelled,
// started again, paused without spinning, freeing itself, errors, latency adjustment.
#include <algorithm>
#include <thread>
#include <gtest/gtest.h>
#include "AnimationSupport.h"

using namespace Platform;
using namespace Quen::Animation::Component;
using namespace AnimationTest;

namespace {
// Records the procedures' calls: "start", "finish", "step" and the values.
struct TAsyncRecorder {
    std::vector<std::string> Calls;
    std::vector<int> Values;
    std::vector<int> Steps;
    std::function<void(const std::string&)> Then;
    // The handlers hold this recorder and the animation by address, so both must outlive the run.
    // A test that sets OnValue itself after Attach replaces the handler below and has to fill
    // Values on its own.
    void Attach(QNAsyncIntAnim& a)
    {
        a.OnStart = [this] { Add("start"); };
        a.OnFinish = [this] { Add("finish"); };
        a.OnStep = [this, &a] {
            // OnStep passes no arguments, so the index is read from the animation. It is stored
            // before Add, which lets Then look at Steps.back() for the current step.
            Steps.push_back(a.StepValue());
            Add("step");
        };
        a.OnValue = [this](int v) { Values.push_back(v); };
    }
    void Add(const std::string& call)
    {
        Calls.push_back(call);
        if (Then) Then(call);
    }
    int Count(const std::string& call) const { return int(std::count(Calls.begin(), Calls.end(), call)); }
};

// Sets no step count: the run takes it from the duration, and the tests below expect 10 steps for
// 0.1 s and 20 for 0.2 s. The unique_ptr owns the animation, so this must not be combined with
// FreeOnFinish, which would delete it a second time.
std::unique_ptr<QNAsyncIntAnim> MakeFade(int start, int end, float duration)
{
    auto a = std::make_unique<QNAsyncIntAnim>();
    a->SetStartValue(start);
    a->SetEndValue(end);
    a->SetDuration(duration);
    return a;
}

// Counts its destructions (FreeOnFinish deletes it).
class TCountedFade : public QNAsyncIntAnim {
public:
    explicit TCountedFade(int& deleted) : FDeleted(deleted) {}
    ~TCountedFade() override { ++FDeleted; }

private:
    // Refers to the test's own counter, which can therefore still be read after the object is
    // gone.
    int& FDeleted;
};

constexpr UINT WM_PROBE = WM_APP + 0x77;
} // namespace

class AsyncAnim : public AnimatedTest {};

TEST_F(AsyncAnim, RunsOnTheCallingThreadAndDispatchesNoMessages)
{
    auto a = MakeFade(0, 255, 0.1f);       // 10 steps of 10 ms
    TAsyncRecorder rec;
    rec.Attach(*a);
    std::vector<DWORD> threads;
    a->OnValue = [&](int v) {
        rec.Values.push_back(v);
        threads.push_back(GetCurrentThreadId());
    };
    bool runningInStep = false;
    rec.Then = [&](const std::string& call) {
        if (call == "step") runningInStep = a->Running();
    };
    // A thread message belongs to no window, so a message loop inside the run would take it off
    // the queue and lose it. Finding it at the end proves that there was none.
    PostThreadMessageW(GetCurrentThreadId(), WM_PROBE, 0, 0);
    const int64_t started = Now();
    a->Start();
    const int64_t elapsed = Now() - started;
    // All of it happened inside Start, in order.
    ASSERT_FALSE(rec.Calls.empty());
    EXPECT_EQ(rec.Calls.front(), "start");
    EXPECT_EQ(rec.Calls.back(), "finish");
    EXPECT_EQ(rec.Count("step"), 10);
    EXPECT_EQ(rec.Values.front(), 0);
    EXPECT_EQ(rec.Values.back(), 255);
    EXPECT_TRUE(std::is_sorted(rec.Values.begin(), rec.Values.end()));
    for (DWORD t : threads) EXPECT_EQ(t, GetCurrentThreadId());
    EXPECT_TRUE(runningInStep);
    EXPECT_FALSE(a->Running());
    EXPECT_EQ(a->Percent(), 1.0f);
    EXPECT_GE(elapsed, 9 * 10000);                   // nine sleeps between ten steps
    // The message posted before the run is still waiting: the run dispatched nothing.
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_PROBE, WM_PROBE, PM_REMOVE));
}

TEST_F(AsyncAnim, ACancelledRunEndsStoppedAndStartsAgain)
{
    auto a = MakeFade(0, 100, 0.1f);
    TAsyncRecorder rec;
    rec.Attach(*a);
    rec.Then = [&](const std::string& call) {
        // Stop comes from inside the handler of step 3, so that step is still recorded but no
        // later one, and finish is not reported.
        if (call == "step" && rec.Steps.back() == 3) a->Stop();
    };
    a->Start();
    EXPECT_EQ(a->Status(), QNTaskStatus::Stopped);
    EXPECT_TRUE(a->Canceled());
    EXPECT_EQ(rec.Count("finish"), 0);
    EXPECT_EQ(rec.Steps, (std::vector<int>{0, 1, 2, 3}));
    // Emptying the recorder also drops Then, so the second run is not stopped at step 3.
    rec = {};
    rec.Attach(*a);
    a->Start();
    EXPECT_FALSE(a->Canceled());
    EXPECT_EQ(rec.Count("step"), 10);
    EXPECT_EQ(rec.Calls.back(), "finish");
    EXPECT_EQ(rec.Values.back(), 100);
}

TEST_F(AsyncAnim, AStopFromAnotherThreadEndsTheDelayEarly)
{
    auto a = MakeFade(0, 100, 0.1f);
    a->SetDelay(60.0f);
    TAsyncRecorder rec;
    rec.Attach(*a);
    std::thread stopper([&] {
        Sleep(50);
        a->Stop();
    });
    const int64_t started = Now();
    a->Start();
    const int64_t elapsed = Now() - started;
    stopper.join();
    EXPECT_TRUE(rec.Calls.empty());
    EXPECT_LT(elapsed, 30000000);   // long before the delay's end
    EXPECT_EQ(a->Status(), QNTaskStatus::Stopped);
}

TEST_F(AsyncAnim, APausedRunWaitsWithoutSpinningAndThePauseDoesNotCount)
{
    auto a = MakeFade(0, 1000, 1.0f);         // 100 steps
    a->SetLatencyAdjustments(true);
    TAsyncRecorder rec;
    rec.Attach(*a);
    HANDLE self = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, THREAD_QUERY_INFORMATION, FALSE, 0);
    KernelHandle selfOwner(self);
    int64_t cpu = -1, wall = 0, spunCpu = -1;
    bool pausedSeen = false;
    std::thread watcher;
    int pausedAt = -1;                         // step 2, or a later one on a slow machine
    rec.Then = [&](const std::string& call) {
        if (call != "step" || rec.Steps.back() < 2 || pausedAt >= 0) return;
        pausedAt = rec.Steps.back();
        a->SetPaused(true);
        watcher = std::thread([&] {
            // The measure itself sees a thread that keeps the processor busy: it spins until the
            // measure has seen 50 ms of it (a busy machine gives it them later), or gives up.
            const int64_t spinCpu = ThreadCpuMicroseconds(GetCurrentThread()), spinWall = Now();
            do {
                spunCpu = ThreadCpuMicroseconds(GetCurrentThread()) - spinCpu;
            } while (spunCpu < 50000 && Now() - spinWall < 10000000);
            // Then the UI thread over a stretch of the pause, longer than the whole run.
            Sleep(20);
            pausedSeen = a->Paused();
            const int64_t cpu0 = ThreadCpuMicroseconds(self), wall0 = Now();
            Sleep(1100);
            cpu = ThreadCpuMicroseconds(self) - cpu0;
            wall = Now() - wall0;
            a->SetPaused(false);
        });
    };
    a->Start();
    ASSERT_TRUE(watcher.joinable());
    watcher.join();
    RecordProperty("paused_cpu_us", std::to_string(cpu));
    EXPECT_GE(spunCpu, 50000);
    EXPECT_TRUE(pausedSeen);
    ASSERT_GE(cpu, 0);
    EXPECT_LT(cpu, wall / 10);                 // a spinning wait would use all of it
    EXPECT_EQ(rec.Calls.back(), "finish");
    // The step after the pause was chosen before it; had the pause counted, the one after that
    // would have been the last.
    const auto resumed = std::find(rec.Steps.begin(), rec.Steps.end(), pausedAt) + 1;
    ASSERT_LT(resumed + 1, rec.Steps.end());
    EXPECT_LT(*(resumed + 1), 99);
    EXPECT_EQ(rec.Values.back(), 1000);
}

TEST_F(AsyncAnim, WithFreeOnFinishItDeletesItselfWhenItsRunEnds)
{
    int deleted = 0;
    {
        // Held by a raw pointer because the animation deletes itself inside Start. After that call
        // only the test's locals may be touched.
        auto* a = new TCountedFade(deleted);
        a->SetDuration(0.03f);
        a->SetFreeOnFinish(true);
        bool finished = false;
        a->OnFinish = [&] { finished = true; };
        a->Start();
        EXPECT_TRUE(finished);
        EXPECT_EQ(deleted, 1);
    }
    {
        auto* a = new TCountedFade(deleted);
        a->SetDuration(0.05f);
        a->SetFreeOnFinish(true);
        a->OnStep = [a] { a->Stop(); };         // cancelled: nobody else would free it
        a->Start();
        EXPECT_EQ(deleted, 2);
    }
    {
        auto* a = new TCountedFade(deleted);
        a->SetDuration(0.05f);
        a->SetFreeOnFinish(true);
        a->OnValue = [](int) { throw EInvalidOperation(L"no value"); };
        // The error must still reach the caller of Start although the object is deleted on the way
        // out.
        EXPECT_THROW(a->Start(), EInvalidOperation);
        EXPECT_EQ(deleted, 3);
    }
}

TEST_F(AsyncAnim, AnErrorInAProcedureLeavesItStoppedAndReadyAgain)
{
    auto a = MakeFade(0, 100, 0.1f);
    int values = 0;
    a->OnValue = [&](int) {
        if (++values == 3) throw EInvalidOperation(L"value failed");
    };
    EXPECT_THROW(a->Start(), EInvalidOperation);
    EXPECT_EQ(a->Status(), QNTaskStatus::Stopped);
    // Moves the count past 3, so the handler does not throw in the second run.
    values = 100;
    bool finished = false;
    a->OnFinish = [&] { finished = true; };
    a->Start();
    EXPECT_TRUE(finished);
}

TEST_F(AsyncAnim, DeletedInsideItsOwnProcedureTheRunJustEnds)
{
    int deleted = 0;
    auto* a = new TCountedFade(deleted);
    a->SetDuration(0.1f);
    int steps = 0;
    a->OnStep = [&, a] {
        // The delete also destroys the stored handler with its captures, so nothing may follow it
        // here. The count is raised before it for the same reason.
        if (++steps == 3) delete a;
    };
    a->Start();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(steps, 3);
}

TEST_F(AsyncAnim, LatencyAdjustmentKeepsTheLengthWithASlowValue)
{
    for (bool latency : {false, true}) {
        SCOPED_TRACE(latency);
        auto a = MakeFade(0, 2000, 0.2f);      // 20 steps
        a->SetLatencyAdjustments(latency);
        TAsyncRecorder rec;
        rec.Attach(*a);
        a->OnValue = [&](int v) {
            rec.Values.push_back(v);
            Sleep(25);
        };
        const int64_t started = Now();
        a->Start();
        const int64_t elapsed = Now() - started;
        RecordProperty(latency ? "adjusted_ms" : "fixed_ms", std::to_string(elapsed / 1000));
        EXPECT_EQ(rec.Values.back(), 2000);
        EXPECT_EQ(rec.Steps.back(), 19);
        if (latency) {
            // Each value takes 25 ms and the steps after it whose time passed are left out, so
            // the ninth run at the latest is past the last deadline (190 ms): the run keeps its
            // length in steps, however long the machine takes besides.
            EXPECT_LE(rec.Count("step"), 9);
        } else {
            EXPECT_EQ(rec.Count("step"), 20);
            EXPECT_GE(elapsed, 20 * 25000 + 19 * 10000);
        }
    }
}

TEST_F(AsyncAnim, SettersTakeOnlyValidValues)
{
    QNAsyncIntAnim a;
    a.SetDuration(-0.5f);
    a.SetDelayMaxSegment(-1);
    a.SetSteps(0);
    a.SetSteps(-4);
    // The refused values leave the earlier settings in place: a negative duration keeps 2 s, and a
    // negative step count keeps 0.
    EXPECT_EQ(a.Duration(), 2.0f);
    EXPECT_EQ(a.DelayMaxSegment(), 2);
    EXPECT_EQ(a.Steps(), 0);
    a.SetSteps(4);
    EXPECT_EQ(a.Steps(), 4);
    // The form's cross-fade: 0.1 s in 4 steps, exponential, 0 to 255.
    a.SetDuration(0.1f);
    a.SetKind(QNAnimationKind::Exponential);
    a.SetEndValue(255);
    std::vector<int> values;
    a.OnValue = [&](int v) { values.push_back(v); };
    a.Start();
    // The cube root of 256 is about 6.35, so step 1 gives 5.35, cut to 5, and step 2 gives 40.32 -
    // 1 = 39.32, cut to 39. The first and last steps land exactly on 0 and 255.
    EXPECT_EQ(values, (std::vector<int>{0, 5, 39, 255}));      // 256^(k/3) - 1, truncated
}
