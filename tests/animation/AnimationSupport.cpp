#include "AnimationSupport.h"
#include <chrono>
#include <thread>

using namespace Platform;
using namespace Quen::Animation::Component;

namespace AnimationTest {

const TClassInfo& TProbe::StaticClassInfo()
{
    using C = TProbe;
    static const TClassInfo info(L"TProbe", &TComponent::StaticClassInfo(), {
        Props::Integer<C>(L"Value", &C::Value, &C::SetValue, 0),
        Props::String<C>(L"Text", &C::Text, &C::SetText),
        Props::Object<C>(L"Inner", &C::Inner),
        Props::Color<C>(L"Color", &C::Color, &C::SetColor, 0),
    }, [](TComponent* owner) -> TComponent* { return new TProbe(owner); });
    return info;
}

TProbe::TProbe(TComponent* owner) : TComponent(owner) {}

namespace {
// Descriptions in the tests name the probe.
[[maybe_unused]] const bool ProbeRegistered = (RegisterClass(TProbe::StaticClassInfo()), true);
} // namespace

int TProbe::Value() const
{
    ReadThreads.push_back(GetCurrentThreadId());
    return FValue;
}

void TProbe::SetValue(int value)
{
    // The refusal comes before the delay and the store, so a refused value leaves FValue and the
    // write logs unchanged.
    if (ThrowOnWrite != 0 && value == ThrowOnWrite) throw EInvalidOperation(L"The probe refuses " + std::to_wstring(value));
    if (WriteDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(WriteDelayMs));
    FValue = value;
    Writes.push_back(value);
    WriteThreads.push_back(GetCurrentThreadId());
    // Called last, so the handler already finds the value in Writes.
    if (OnWrite) OnWrite(value);
}

QNIntAnim* MakeAnimation(TProbe& probe, int start, int end, float duration)
{
    // Created without an owner, so freeing it falls to the caller.
    auto* a = new QNIntAnim(nullptr);
    a->SetComponent(&probe);
    a->SetPropertyName(L"Value");
    a->SetStartValue(start);
    a->SetEndValue(end);
    a->SetDuration(duration);
    return a;
}

void TRecorder::Attach(QNIntAnim& animation)
{
    // The handlers keep this pointer to the recorder, so it must stay in place while the animation
    // can still raise events.
    auto record = [this](const char* kind, TObject* sender, int step, int total) {
        auto* a = static_cast<QNIntAnim*>(sender);
        Events.push_back({kind, step, total, a->CurrentValue(), Now()});
        if (Then) Then(Events.back());
    };
    animation.OnStart = [record](TObject* s) { record("start", s, -1, 0); };
    animation.OnLoop = [record](TObject* s) { record("loop", s, -1, 0); };
    animation.OnFinish = [record](TObject* s) { record("finish", s, -1, 0); };
    animation.OnStep = [record](TObject* s, int step, int total) { record("step", s, step, total); };
}

int TRecorder::Count(const std::string& kind) const
{
    int n = 0;
    for (const TEvent& e : Events) n += e.Kind == kind;
    return n;
}

std::vector<int> TRecorder::Steps() const
{
    std::vector<int> out;
    for (const TEvent& e : Events)
        if (e.Kind == "step") out.push_back(e.Step);
    return out;
}

std::vector<int> TRecorder::Values() const
{
    std::vector<int> out;
    for (const TEvent& e : Events)
        if (e.Kind == "step") out.push_back(e.Value);
    return out;
}

std::vector<std::string> TRecorder::Kinds() const
{
    std::vector<std::string> out;
    // Repeats in a row collapse into one: start, step, step, finish gives start, step, finish.
    for (const TEvent& e : Events)
        if (out.empty() || out.back() != e.Kind) out.push_back(e.Kind);
    return out;
}

void AnimatedTest::SetUp()
{
    FSetting = std::make_unique<TAnimationSetting>(true);
    HookMessages().clear();
}

void AnimatedTest::TearDown()
{
    // Whatever a test left behind, nothing may stay on the clock.
    EXPECT_EQ(FrameClock().SubscriberCount(), 0u);
    FSetting.reset();
}

int64_t ThreadCpuMicroseconds(HANDLE thread)
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(thread, &created, &exited, &kernel, &user)) return -1;
    // FILETIME counts units of 100 ns, so dividing by 10 gives microseconds: 50000 units are 5000.
    auto micro = [](const FILETIME& t) { return ((int64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10; };
    return micro(kernel) + micro(user);
}

int64_t Now()
{
    return MonotonicMicroseconds();
}

} // namespace AnimationTest
