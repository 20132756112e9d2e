/*
 * Exercises the message loop together with worker threads, timers, click handlers and forms.
 * Workers hand calls to the UI thread, which runs them either inside WaitFor or while PumpUntil
 * turns the loop. Exceptions thrown in such calls and in handlers are expected in the shared
 * HookMessages list, so the tests that count messages clear it first. The form tests drive a
 * nested modal loop and a form that frees itself.
 */
#include <gtest/gtest.h>
#include <stdexcept>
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
    // Nothing else turns the message loop here: if WaitFor merely blocked, the worker would wait
    // for its first hand-over and neither thread could go on.
    EXPECT_EQ(worker.WaitFor(), 7u);          // the UI thread waits and runs the hand-overs meanwhile
    DWORD elapsed = GetTickCount() - start;
    ASSERT_EQ(worker.Values.size(), 1000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(worker.Values[size_t(i)], i);
    EXPECT_EQ(worker.OffThread, 0);
    EXPECT_TRUE(worker.Finished());
    // A generous bound of 20 s that catches a stall for each hand-over without depending on the
    // speed of the machine.
    EXPECT_LT(elapsed, 20000u);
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
    // Pumps for 100 ms, more than six intervals of 15 ms, in which a timer that was still running
    // would tick.
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(ticks, stoppedAt);
}

TEST(Forms, ShowModalRunsANestedLoopUntilAResultAndDisablesTheOthers)
{
    TOwnedPtr<TForm> other(new TForm(nullptr));
    other->Show();
    TOwnedPtr<TForm> dialog(new TForm(nullptr));
    dialog->SetPosition(TPosition::ScreenCenter);
    dialog->SetBorderStyle(TFormBorderStyle::Dialog);
    dialog->SetClientSize(200, 100);
    auto* timer = new TTimer(dialog.get());
    bool otherWasDisabled = false;
    int step = 0;
    timer->SetInterval(20);
    timer->SetOnTimer([&](TObject*) {
        ++step;
        // The first tick runs while the modal loop is active, so it can see the other form
        // disabled. Its Close raises queries to 1 and is refused; the result set by the second
        // tick raises it to 2 and is let through.
        if (step == 1) {
            otherWasDisabled = !IsWindowEnabled(other->Handle());
            dialog->Close();          // OnCloseQuery refuses the first time
        } else if (step == 2) {
            dialog->SetModalResult(mrOk);
        }
    });
    int queries = 0;
    dialog->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++queries > 1; };
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_TRUE(otherWasDisabled);
    EXPECT_TRUE(IsWindowEnabled(other->Handle()));
    EXPECT_FALSE(IsWindowVisible(dialog->Handle()));
    EXPECT_EQ(queries, 2);
    EXPECT_EQ(dialog->ClientWidth(), 200);
    // Placed at the centre of the work area.
    RECT area;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // Halving whole numbers can lose a pixel on either side, hence the tolerance of 1.
    EXPECT_NEAR(dialog->Left() + dialog->Width() / 2, (area.left + area.right) / 2, 1);
    EXPECT_NEAR(dialog->Top() + dialog->Height() / 2, (area.top + area.bottom) / 2, 1);
}

TEST(Forms, CloseQueryAndDeferredFreeFromTheFormsOwnHandler)
{
    // A plain pointer, because OnClose asks for TCloseAction::Free and the form deletes itself; an
    // owning pointer would delete it a second time.
    auto* form = new TForm(nullptr);
    auto* button = new TButton(form);
    button->SetParent(form);
    button->SetBounds(0, 0, 50, 20);
    bool allow = false;
    bool destroyed = false;
    form->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = allow; };
    form->OnClose = [](TObject*, TCloseAction& action) { action = TCloseAction::Free; };
    form->OnDestroy = [&](TObject*) { destroyed = true; };
    bool stillThere = false;
    button->OnClick = [&](TObject*) {
        // Closes the form from a handler of its own button. Deleting it at once would destroy the
        // button whose OnClick is still running, so destroyed must still be false on the next
        // line.
        form->Close();
        stillThere = !destroyed;          // the form lives until the handler has returned
    };
    form->Show();
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    form->Close();
    EXPECT_TRUE(IsWindowVisible(form->Handle()));    // refused
    allow = true;
    PostMessageW(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessageW(button->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_TRUE(PumpUntil([&] { return destroyed; }));
    EXPECT_TRUE(stillThere);
}
