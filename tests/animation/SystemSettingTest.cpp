// Windows' client-area animation setting, switched for real: off, every animation jumps to the
// end of its curve with its events in order; on again, it animates.
#include <gtest/gtest.h>
#include "AnimationSupport.h"

using namespace Platform;
using namespace Quen::Animation::Component;
using namespace AnimationTest;

// Runs animations under both values of the system setting, held by scoped TAnimationSetting
// objects that must stay alive while the animation they govern runs. A component animation is
// started on a probe and then pumped until the recorder sees its finish event, after which the
// events and the written values are compared. A blocking run needs no pumping, since its callbacks
// have fired by the time Start returns.
TEST(SystemAnimationSetting, IsReadFromWindows)
{
    {
        TAnimationSetting off(false);
        EXPECT_FALSE(ClientAreaAnimationsEnabled());
    }
    TAnimationSetting on(true);
    EXPECT_TRUE(ClientAreaAnimationsEnabled());
}

TEST(SystemAnimationSetting, OffMakesAComponentJumpToTheEndOfItsCurveWithItsEventsInOrder)
{
    HookMessages().clear();
    struct {
        QNAnimationKind Kind;
        bool Loop;
    } const cases[] = {{QNAnimationKind::Linear, false}, {QNAnimationKind::Spring, false},
                       {QNAnimationKind::Pulse, false}, {QNAnimationKind::Linear, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Kind));
        TAnimationSetting off(false);
        TOwnedPtr<TProbe> probe(new TProbe());
        TOwnedPtr<QNIntAnim> a(MakeAnimation(*probe, 0, 300, 2.0f));   // 200 steps when animated
        a->SetKind(c.Kind);
        a->SetLoop(c.Loop);                       // a loop has no end to reach: it ends there
        a->SetDelay(60.0f);                       // and a jump does not wait: it ends within the guard
        TRecorder rec;
        rec.Attach(*a);
        a->Start();
        ASSERT_TRUE(PumpUntil([&] { return rec.Count("finish") > 0; }, 30000));
        ASSERT_EQ(rec.Events.size(), 3u);
        EXPECT_EQ(rec.Events[0].Kind, "start");
        EXPECT_EQ(rec.Events[1].Kind, "step");
        EXPECT_EQ(rec.Events[1].Step, 199);
        EXPECT_EQ(rec.Events[1].Total, 200);
        EXPECT_EQ(rec.Events[2].Kind, "finish");
        const int end = EasedValue(c.Kind, 199, 200, 0, 300);
        EXPECT_EQ(probe->Writes, std::vector<int>{end});
        EXPECT_FALSE(a->Running());
    }
    EXPECT_EQ(FrameClock().SubscriberCount(), 0u);
    EXPECT_TRUE(HookMessages().empty());
    // On again: the next start animates.
    TAnimationSetting on(true);
    TOwnedPtr<TProbe> probe(new TProbe());
    TOwnedPtr<QNIntAnim> a(MakeAnimation(*probe, 0, 100, 0.1f));
    TRecorder rec;
    rec.Attach(*a);
    a->Start();
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("finish") > 0; }));
    EXPECT_EQ(rec.Count("step"), 10);
}

TEST(SystemAnimationSetting, OffMakesABlockingRunJumpToItsEnd)
{
    TAnimationSetting off(false);
    QNAsyncIntAnim a;
    a.SetEndValue(255);
    a.SetDuration(0.3f);
    a.SetDelay(60.0f);
    std::vector<std::string> calls;
    a.OnStart = [&] { calls.push_back("start"); };
    a.OnValue = [&](int v) { calls.push_back(std::to_string(v)); };
    a.OnStep = [&] { calls.push_back("step " + std::to_string(a.StepValue())); };
    a.OnFinish = [&] { calls.push_back("finish"); };
    const int64_t started = Now();
    a.Start();
    EXPECT_LT(Now() - started, 30000000);   // long before the delay's end
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "255", "step 29", "finish"}));
}
