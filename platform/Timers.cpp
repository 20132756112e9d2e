/*
 * Keeps one Windows timer in step with the enabled flag, the interval and the handler. The setters
 * and Loaded all end in UpdateTimer, which stops the old timer and sets a new one when all three
 * allow it; WM_TIMER then reaches OnTimer through the virtual Timer.
 */
#include "Timers.h"
#include "Application.h"

namespace Platform {

const TClassInfo& TTimer::StaticClassInfo()
{
    static const TClassInfo info(L"TTimer", &TComponent::StaticClassInfo(), {
        Props::Boolean<TTimer>(L"Enabled", &TTimer::Enabled, &TTimer::SetEnabled, true),
        Props::Integer<TTimer>(L"Interval", &TTimer::Interval, &TTimer::SetInterval, 1000),
        Props::Event<TTimer>(L"OnTimer", &TTimer::OnTimer),
    }, [](TComponent* owner) { return new TTimer(owner); });
    return info;
}

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer()
{
    if (FWindow && FRunning) KillTimer(FWindow->Handle(), 1);
}

void TTimer::BeforeDestruction()
{
    TComponent::BeforeDestruction();
    // The timer is killed while its window still exists; afterwards the destructor finds no window
    // and does nothing.
    if (FWindow && FRunning) KillTimer(FWindow->Handle(), 1);
    FRunning = false;
    FWindow.reset();
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == FEnabled) return;
    FEnabled = enabled;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned interval)
{
    if (interval == FInterval) return;
    FInterval = interval;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler)
{
    OnTimer = std::move(handler);
    UpdateTimer();
}

void TTimer::Loaded()
{
    TComponent::Loaded();
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    // While properties are being read the setters only store their values; Loaded calls this
    // again.
    if (IsReading() || IsLoading() || IsDestroying()) return;
    const bool run = FEnabled && FInterval > 0 && OnTimer;
    if (!run && !FWindow) return;   // its window comes with its first run: most timers wait
    if (!FWindow) {
        FWindow = std::make_unique<TUtilityWindow>([this](UINT msg, WPARAM w, LPARAM, LRESULT& result) {
            if (msg != WM_TIMER || w != 1) return false;
            // An error in the handler is reported by the utility window's own boundary; the
            // timer stays set and goes on.
            Timer();
            result = 0;
            return true;
        });
    }
    // Every update starts a full new period: going from 1000 to 500 after 400 ms fires 500 ms from
    // now.
    if (FRunning) KillTimer(FWindow->Handle(), 1);
    FRunning = false;
    if (run) {
        if (!SetTimer(FWindow->Handle(), 1, FInterval, nullptr))
            throw EOutOfResources(L"Not enough timers available");
        FRunning = true;
    }
}

void TTimer::Timer()
{
    if (OnTimer) OnTimer(this);
}

} // namespace Platform
