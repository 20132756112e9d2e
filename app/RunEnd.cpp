#include "RunEnd.h"
#include <atomic>
#include <mutex>
#include <windows.h>
#include "Handles.h"
#include "Handover.h"
#include "RunLog.h"

namespace RunEnd {

using namespace Platform;

namespace {
std::atomic<bool> Told{false};
std::atomic<bool> Stop{false};
std::atomic<bool> UnderWay{false};
std::atomic<bool> Restart{false};

std::mutex ForwardLock;
std::function<void()> Forward;

// Set once the outcome is told: a console that closes waits for it.
HANDLE ToldEvent()
{
    static KernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    return event.Get();
}

// The system ends the process once the handler returns from these, or after its own time limit
// (5 s for a closing console, more for a logoff or shutdown): the wait stays inside it.
constexpr DWORD HoldMs = 20000;

BOOL WINAPI ConsoleControl(DWORD event) noexcept
{
    try {
        Stop = true;
        std::function<void()> forward;
        {
            std::lock_guard<std::mutex> guard(ForwardLock);
            forward = Forward;
        }
        if (forward) forward();
        const bool ending = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
        if (ending && UnderWay && !Told) WaitForSingleObject(ToldEvent(), HoldMs);
    } catch (...) {
        // The handler runs on a thread of the system's: nothing may leave it.
    }
    // Handled: the run ends by itself, at the next step, with its outcome.
    return TRUE;
}
}

void Outcome(int code, const std::wstring& what) noexcept
{
    if (Told.exchange(true)) return;
    RunLog::Outcome(code, what);
    Handover::Report(code, what);
    if (HANDLE event = ToldEvent()) SetEvent(event);
}

bool OutcomeTold() noexcept { return Told; }

void WatchConsoleControl()
{
    ToldEvent();
    SetConsoleCtrlHandler(ConsoleControl, TRUE);
}

bool StopRequested() noexcept { return Stop || Handover::StopRequested(); }

void SetRemovalUnderWay(bool underWay) noexcept { UnderWay = underWay; }

void OnStopRequest(std::function<void()> forward)
{
    std::lock_guard<std::mutex> guard(ForwardLock);
    Forward = std::move(forward);
}

void MarkRestarting() noexcept { Restart = true; }
bool Restarting() noexcept { return Restart; }

} // namespace RunEnd
