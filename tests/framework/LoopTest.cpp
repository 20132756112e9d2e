#include <gtest/gtest.h>
#include <stdexcept>
#include "CountedWaits.h"
#include "Forms.h"
#include "FrameworkSupport.h"
#include "StdControls.h"
#include "Threads.h"
#include "Timers.h"

using namespace Platform;
using FrameworkTest::HookMessages;
using FrameworkTest::PumpUntil;

namespace {
// Hands Count values to the UI thread, one blocking call each.
class TCounterThread : public TThread {
public:
    explicit TCounterThread(int count) : FCount(count) {}
    std::vector<int> Values;
    // Counts hand-overs that ran on some thread other than the UI thread; the tests expect it to
    // stay 0.
    int OffThread = 0;
    // Index of the call that throws; -1 matches none because the indexes start at 0.
    int ThrowAt = -1;

protected:
    void Execute() override
    {
        // Terminated is looked at between hand-overs, so a stop request takes effect after the
        // call in progress.
        for (int i = 0; i < FCount && !Terminated(); ++i) {
            Synchronize([this, i] {
                if (!Application().IsUIThread()) ++OffThread;
                // Thrown before the push, so the failing index is absent from Values while the
                // loop carries on with the next one.
                if (i == ThrowAt) throw EInvalidOperation(L"handed-over call failed");
                Values.push_back(i);
            });
        }
        // The value that WaitFor hands back to the waiting thread.
        ReturnValue = 7;
    }

private:
    int FCount;
};
} // namespace

TEST(Threads, WorkerHandsAThousandValuesWhileTheUIThreadWaitsForIt)
{
    TCounterThread worker(1000);
    DWORD start = GetTickCount();
    worker.Start();
    EXPECT_EQ(worker.WaitFor(), 7u);          // the UI thread waits and runs the hand-overs meanwhile
    DWORD elapsed = GetTickCount() - start;
    ASSERT_EQ(worker.Values.size(), 1000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(worker.Values[size_t(i)], i);
    EXPECT_EQ(worker.OffThread, 0);
    EXPECT_TRUE(worker.Finished());
    std::printf("1000 hand-overs while waiting: %lu ms\n", static_cast<unsigned long>(elapsed));
}

TEST(Threads, HandOversAlsoRunFromTheLoopAndAFailedOneReachesTheHook)
{
    HookMessages().clear();
    TCounterThread worker(50);
    worker.ThrowAt = 10;
    int terminated = 0;
    worker.OnTerminate = [&](TObject*) { ++terminated; };
    worker.Start();
    // The hand-overs run from the message loop in this test, unlike the one above where WaitFor
    // runs them.
    EXPECT_TRUE(PumpUntil([&] { return worker.Finished(); }));
    worker.WaitFor();
    EXPECT_EQ(worker.Values.size(), 49u);      // the failing call is skipped, the worker goes on
    EXPECT_EQ(terminated, 1);
    ASSERT_EQ(HookMessages().size(), 1u);
    EXPECT_EQ(HookMessages()[0], L"handed-over call failed");
}

TEST(Threads, DestroyingARunningThreadTerminatesAndWaits)
{
    // A million values keep the worker busy long after the few that the pump below waits for.
    auto worker = std::make_unique<TCounterThread>(1000000);
    worker->Start();
    // The thread must really be running and handing over, or the destructor has nothing to stop.
    ASSERT_TRUE(PumpUntil([&] { return worker->Values.size() > 5; }));
    worker.reset();     // must not hang: the destructor terminates, then waits running hand-overs
}

TEST(Loop, ExceptionInAClickHandlerReachesTheHookAndTheLoopGoesOn)
{
    HookMessages().clear();
    TOwnedPtr<TForm> form(new TForm(nullptr));
    auto* button = new TButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(10, 10, 80, 30);
    int clicks = 0;
    button->OnClick = [&](TObject*) {
        ++clicks;
        throw std::runtime_error("click failed");
    };
    form->HandleNeeded();
    // Clicks twice, since only a second click shows that the loop survived the first exception.
    // The messages are posted, so the handler runs from the loop rather than inside this call.
    for (int i = 0; i < 2; ++i) {
        PostMessageW(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(button->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }
    EXPECT_TRUE(PumpUntil([&] { return clicks == 2; }));
    EXPECT_EQ(HookMessages(), (std::vector<std::wstring>{L"click failed", L"click failed"}));
}

TEST(Loop, ExceptionInATimerReachesTheHookAndTheTimerKeepsRunning)
{
    HookMessages().clear();
    TOwnedPtr<TTimer> timer(new TTimer(nullptr));
    int ticks = 0;
    timer->SetInterval(15);
    timer->SetOnTimer([&](TObject*) {
        ++ticks;
        throw EInvalidOperation(L"tick " + std::to_wstring(ticks));
    });
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }));
    EXPECT_TRUE(timer->Running());
    ASSERT_GE(HookMessages().size(), 3u);
    EXPECT_EQ(HookMessages()[0], L"tick 1");
    EXPECT_EQ(HookMessages()[2], L"tick 3");
    timer->SetEnabled(false);
    int stoppedAt = ticks;
    ASSERT_TRUE(TestSupport::PumpPastTimer(30));   // two of its periods
    EXPECT_EQ(ticks, stoppedAt);
}
