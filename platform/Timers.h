// Timers on the UI thread: TTimer fires OnTimer every Interval milliseconds while Enabled.
// An exception in OnTimer goes to the application's unhandled-error hook and the timer keeps
// running.
#pragma once
#include <memory>
#include "Components.h"

namespace Platform {

class TUtilityWindow;

class TTimer : public TComponent {
    PLATFORM_CLASS_INFO
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool Enabled() const noexcept { return FEnabled; }
    void SetEnabled(bool enabled);
    unsigned Interval() const noexcept { return FInterval; }
    void SetInterval(unsigned interval);
    // The timer runs only with a handler; assigning one (in code) restarts it.
    void SetOnTimer(TNotifyEvent handler);
    bool Running() const noexcept { return FRunning; }
    void Loaded() override;

    TNotifyEvent OnTimer;

protected:
    virtual void Timer();
    void BeforeDestruction() override;

private:
    void UpdateTimer();
    bool FEnabled = true;
    unsigned FInterval = 1000;
    bool FRunning = false;
    std::unique_ptr<TUtilityWindow> FWindow;
};

} // namespace Platform
