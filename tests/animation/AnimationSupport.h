// Shared pieces of the animation tests: a target component that records what is written into it,
// a recorder of an animation's events, Windows' animation setting held for a test (the shared
// TClientAnimations) and the processor time of a thread.
#pragma once
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>
#include "ClientAnimations.h"
#include "Controls.h"
#include "FrameworkSupport.h"
#include "Quen.Animation.Component.h"

namespace AnimationTest {

using FrameworkTest::HookMessages;
using FrameworkTest::PumpUntil;

// A target: Value (integer) records every write and the thread it came on; Text is a string,
// Inner a sub-object (its Left is an integer behind a dotted path), Color a colour.
class TProbe : public Platform::TComponent {
    PLATFORM_CLASS_INFO
public:
    explicit TProbe(Platform::TComponent* owner = nullptr);
    int Value() const;
    void SetValue(int value);
    const std::wstring& Text() const noexcept { return FText; }
    void SetText(const std::wstring& text) { FText = text; }
    Platform::TMargins* Inner() const noexcept { return FInner.get(); }
    Platform::TColor Color() const noexcept { return FColor; }
    void SetColor(Platform::TColor color) { FColor = color; }

    std::vector<int> Writes;
    std::vector<DWORD> WriteThreads;
    mutable std::vector<DWORD> ReadThreads;
    int WriteDelayMs = 0;                     // a slow target
    int ThrowOnWrite = 0;                     // raises at the write of this value (when not 0)
    std::function<void(int)> OnWrite;

private:
    int FValue = 0;
    std::wstring FText;
    Platform::TColor FColor = 0;
    std::unique_ptr<Platform::TMargins> FInner = std::make_unique<Platform::TMargins>();
};

// An animation of probe.Value from start to end over duration seconds.
Quen::Animation::Component::QNIntAnim* MakeAnimation(TProbe& probe, int start, int end, float duration);

// Records an animation's events in order ("start", "step", "loop", "finish") with the step, the
// animation's current value and the time of each.
struct TEvent {
    std::string Kind;
    int Step = -1;
    int Total = 0;
    int Value = 0;
    int64_t Time = 0;       // microseconds on the monotonic clock
};
class TRecorder {
public:
    void Attach(Quen::Animation::Component::QNIntAnim& animation);
    int Count(const std::string& kind) const;
    std::vector<int> Steps() const;
    std::vector<int> Values() const;
    std::vector<std::string> Kinds() const;
    std::vector<TEvent> Events;
    // Runs inside the handlers after the event is recorded.
    std::function<void(const TEvent&)> Then;
};

using TAnimationSetting = TestSupport::TClientAnimations;

// Tests of running animations: the setting on, and no animation left on the clock after.
class AnimatedTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<TAnimationSetting> FSetting;
};

// User plus kernel time of a thread, in microseconds.
int64_t ThreadCpuMicroseconds(HANDLE thread);
int64_t Now();

} // namespace AnimationTest
