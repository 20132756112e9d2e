// The frame clock: frames only while something is subscribed, subscribers that change the list
// inside a frame, errors stopped at the frame, time that only goes forward.
#include <thread>
#include <gtest/gtest.h>
#include "AnimationSupport.h"
#include "CountedWaits.h"
#include "FrameClock.h"

using namespace Platform;
using namespace AnimationTest;

namespace {
std::string Call(const char* name, int frame)
{
    std::string call = name;
    call += std::to_string(frame);
    return call;
}
} // namespace

TEST(FrameClock, TicksOnlyWhileSomethingIsSubscribed)
{
    TFrameClock& clock = FrameClock();
    ASSERT_EQ(clock.SubscriberCount(), 0u);
    EXPECT_FALSE(clock.TimerRunning());
    std::vector<int64_t> times;
    {
        TFrameClock::TSubscription s = clock.Subscribe([&](int64_t now) { times.push_back(now); });
        EXPECT_TRUE(clock.TimerRunning());
        ASSERT_TRUE(PumpUntil([&] { return times.size() >= 20; }));
    }
    EXPECT_FALSE(clock.TimerRunning());
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i], times[i - 1]);
    const double period = double(times.back() - times.front()) / double(times.size() - 1) / 1000;
    RecordProperty("frame_period_ms", std::to_string(period));
    EXPECT_GT(period, 5.0);    // one frame per period of the timer, not a busy loop
    // Idle: no timer message comes for the clock's window and no frame is counted, while timers
    // of three and of fifteen periods tick.
    const uint64_t frames = clock.FrameCount();
    ASSERT_TRUE(TestSupport::PumpPastTimer(30));        // a frame already under way may finish
    const uint64_t settled = clock.FrameCount();
    EXPECT_LE(settled - frames, 1u);
    ASSERT_TRUE(TestSupport::PumpPastTimer(150));
    EXPECT_EQ(clock.FrameCount(), settled);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, clock.Handle(), WM_TIMER, WM_TIMER, PM_NOREMOVE));
}

TEST(FrameClock, SubscribersMayEndThemselvesAndOthersOrJoinInsideAFrame)
{
    TFrameClock& clock = FrameClock();
    std::vector<std::string> calls;
    TFrameClock::TSubscription a, b, c, late;
    int frame = 0;
    a = clock.Subscribe([&](int64_t) {
        calls.push_back(Call("a", frame));
        if (frame == 1) {
            b.Reset();                    // b comes after a in this frame: it is not called
            a.Reset();                    // a ends inside its own call
            late = clock.Subscribe([&](int64_t) { calls.push_back(Call("late", frame)); });
        }
    });
    b = clock.Subscribe([&](int64_t) { calls.push_back(Call("b", frame)); });
    c = clock.Subscribe([&](int64_t) {
        calls.push_back(Call("c", frame));
        ++frame;
    });
    ASSERT_TRUE(PumpUntil([&] { return frame >= 3; }));
    c.Reset();
    late.Reset();
    // The newcomer joins at the end of the list, from the next frame on.
    EXPECT_EQ(calls, (std::vector<std::string>{"a0", "b0", "c0", "a1", "c1", "c2", "late3"}));
    EXPECT_EQ(clock.SubscriberCount(), 0u);
    EXPECT_FALSE(clock.TimerRunning());
}

TEST(FrameClock, AnErrorOfOneSubscriberGoesToTheHookAndTheFrameGoesOn)
{
    TFrameClock& clock = FrameClock();
    HookMessages().clear();
    int others = 0;
    bool thrown = false;
    TFrameClock::TSubscription failing = clock.Subscribe([&](int64_t) {
        if (thrown) return;
        thrown = true;
        throw EInvalidOperation(L"frame failed");
    });
    TFrameClock::TSubscription other = clock.Subscribe([&](int64_t) { ++others; });
    ASSERT_TRUE(PumpUntil([&] { return others >= 3; }));
    EXPECT_EQ(HookMessages(), std::vector<std::wstring>{L"frame failed"});
}

TEST(FrameClock, IsSubscribedToOnTheUIThreadOnly)
{
    TFrameClock& clock = FrameClock();
    bool refused = false;
    std::thread worker([&] {
        try {
            auto s = clock.Subscribe([](int64_t) {});
        } catch (const EInvalidOperation&) {
            refused = true;
        }
    });
    worker.join();
    EXPECT_TRUE(refused);
    EXPECT_EQ(clock.SubscriberCount(), 0u);
}

TEST(FrameClock, MovedSubscriptionsUnsubscribeOnce)
{
    TFrameClock& clock = FrameClock();
    int calls = 0;
    TFrameClock::TSubscription first = clock.Subscribe([&](int64_t) { ++calls; });
    TFrameClock::TSubscription second = std::move(first);
    EXPECT_FALSE(first.Active());
    EXPECT_TRUE(second.Active());
    EXPECT_EQ(clock.SubscriberCount(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return calls >= 1; }));
    second = TFrameClock::TSubscription();
    EXPECT_EQ(clock.SubscriberCount(), 0u);
    EXPECT_FALSE(clock.TimerRunning());
}
