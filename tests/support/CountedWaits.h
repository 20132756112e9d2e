// Waits of the GUI tests that count events instead of watching the clock. That something did not
// happen is shown by events that must come after the one that would have done it: frames of the
// frame clock (whatever moves on the clock had them to move in), the tick of a timer started now
// (the ticks of the thread's timers that were due before it come first), or a marker among the
// screen-reader events (the events raised before it arrive first). Frames and ticks also measure
// how long something took, as a count that a busy machine can only make smaller: a timer never
// ticks more often than its interval. Each wait has a guard of seconds that fails it only when
// the event never comes: a slow machine makes the wait longer, never its outcome different.
#pragma once
#include <windows.h>
#include <functional>
#include "Application.h"
#include "FrameClock.h"
#include "TestSupport.h"
#include "Timers.h"

namespace TestSupport {

constexpr DWORD CountedWaitGuardMs = 10000;

// Runs the message loop at least once, then until done() or the guard; true when done.
inline bool PumpUntilCounted(const std::function<bool()>& done, DWORD guardMs = CountedWaitGuardMs)
{
    Platform::Application().ProcessMessages();
    return PumpUntil(done, guardMs);
}

// Counts the frames of the process's frame clock while it lives; being a subscriber, it keeps the
// clock running.
class TFrameCounter {
public:
    TFrameCounter() : FSubscription(Platform::FrameClock().Subscribe([this](int64_t) { ++FFrames; })) {}
    TFrameCounter(const TFrameCounter&) = delete;
    TFrameCounter& operator=(const TFrameCounter&) = delete;
    int Frames() const noexcept { return FFrames; }

private:
    int FFrames = 0;
    Platform::TFrameClock::TSubscription FSubscription;
};

// Runs the message loop until the frame clock has delivered this many frames from now on: every
// animation on the clock ran in them (one that jumps to its end does so in its first frame).
inline bool PumpFrames(int frames, DWORD guardMs = CountedWaitGuardMs)
{
    TFrameCounter counter;
    return PumpUntilCounted([&] { return counter.Frames() >= frames; }, guardMs);
}

// Dispatches the frame clock's next frame and no other message: whatever moves on the clock has
// taken one step more, and only one (an animation takes its first step in the first frame it
// gets, however late that comes). The clock must have a subscriber, or no frame comes.
inline bool DispatchNextFrame(DWORD guardMs = CountedWaitGuardMs)
{
    const ULONGLONG end = GetTickCount64() + guardMs;
    const HWND clock = Platform::FrameClock().Handle();
    MSG msg;
    while (!PeekMessageW(&msg, clock, WM_TIMER, WM_TIMER, PM_REMOVE)) {
        if (GetTickCount64() > end) return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, 5, QS_TIMER, 0);
    }
    DispatchMessageW(&msg);
    return true;
}

// Counts the ticks of a timer of its own, started at its construction. A thread's timers tick in
// the order they fall due: one started before it with a shorter interval ticks before it, one
// started after it with a longer interval after it. (Started the other way round, the time a
// busy machine takes between the two starts decides.)
class TTickCounter {
public:
    explicit TTickCounter(unsigned intervalMs) : FTimer(new Platform::TTimer(nullptr))
    {
        FTimer->SetInterval(intervalMs);
        FTimer->SetOnTimer([this](Platform::TObject*) { ++FTicks; });
    }
    TTickCounter(const TTickCounter&) = delete;
    TTickCounter& operator=(const TTickCounter&) = delete;
    int Ticks() const noexcept { return FTicks; }
    bool Ticked() const noexcept { return FTicks > 0; }

private:
    int FTicks = 0;
    Platform::TOwnedPtr<Platform::TTimer> FTimer;
};

// Runs the message loop until a timer of intervalMs, started now, has ticked: by then every timer
// of this thread that was due earlier (one started before with a shorter interval) has ticked and
// its handler has run.
inline bool PumpPastTimer(unsigned intervalMs, DWORD guardMs = CountedWaitGuardMs)
{
    TTickCounter witness(intervalMs);
    return PumpUntilCounted([&] { return witness.Ticked(); }, guardMs + intervalMs);
}

// A window of this process that only marks a point in the stream of its screen-reader events:
// a hook gets the events raised before a marker before the marker itself, so a test that has
// seen the marker has every earlier event.
inline HWND WinEventMarkerWindow()
{
    static const HWND window =
        CreateWindowExW(0, L"STATIC", L"WinEvent marker", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    return window;
}

inline void RaiseWinEventMarker(DWORD event)
{
    NotifyWinEvent(event, WinEventMarkerWindow(), OBJID_CLIENT, CHILDID_SELF);
}

} // namespace TestSupport
