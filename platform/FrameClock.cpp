#include "FrameClock.h"
#include <utility>
#include "Application.h"

namespace Platform {

namespace {
constexpr UINT_PTR FrameTimerId = 1;

int64_t CounterFrequency() noexcept
{
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart > 0 ? int64_t(f.QuadPart) : int64_t(1);
    }();
    return frequency;
}
} // namespace

int64_t MonotonicMicroseconds() noexcept
{
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    const int64_t f = CounterFrequency();
    // Whole seconds and the rest apart, so that the product cannot overflow.
    return c.QuadPart / f * 1000000 + c.QuadPart % f * 1000000 / f;
}

// ---- subscriptions ----

TFrameClock::TSubscription::TSubscription(TSubscription&& other) noexcept : FId(std::exchange(other.FId, 0)) {}

TFrameClock::TSubscription& TFrameClock::TSubscription::operator=(TSubscription&& other) noexcept
{
    if (this != &other) {
        Reset();
        FId = std::exchange(other.FId, 0);
    }
    return *this;
}

void TFrameClock::TSubscription::Reset() noexcept
{
    if (FId) FrameClock().Unsubscribe(std::exchange(FId, 0));
}

// ---- the clock ----

TFrameClock& FrameClock()
{
    // Lives for the process: subscriptions held by static objects may end after statics are gone.
    static TFrameClock* clock = new TFrameClock();
    return *clock;
}

TFrameClock::TFrameClock() : FThreadId(GetCurrentThreadId())
{
    FWindow = std::make_unique<TUtilityWindow>([this](UINT msg, WPARAM w, LPARAM, LRESULT& result) {
        if (msg != WM_TIMER || w != FrameTimerId) return false;
        Frame();
        result = 0;
        return true;
    });
}

HWND TFrameClock::Handle() const noexcept
{
    return FWindow->Handle();
}

TFrameClock::TSubscription TFrameClock::Subscribe(TFrameEvent event)
{
    if (GetCurrentThreadId() != FThreadId)
        throw EInvalidOperation(L"The frame clock is used on the UI thread only");
    auto entry = std::make_shared<Entry>();
    entry->Id = FNextId++;
    entry->Event = std::move(event);
    if (!FTimerRunning) {
        if (!SetTimer(FWindow->Handle(), FrameTimerId, Period, nullptr))
            throw EOutOfResources(L"Not enough timers available");
        FTimerRunning = true;
    }
    FEntries.push_back(entry);
    return TSubscription(entry->Id);
}

void TFrameClock::Unsubscribe(uint64_t id) noexcept
{
    for (auto it = FEntries.begin(); it != FEntries.end(); ++it) {
        if ((*it)->Id != id) continue;
        (*it)->Active = false;
        FEntries.erase(it);
        break;
    }
    if (FEntries.empty() && FTimerRunning) {
        // Nothing moves: no more frames until the next subscriber.
        KillTimer(FWindow->Handle(), FrameTimerId);
        FTimerRunning = false;
    }
}

void TFrameClock::Frame()
{
    ++FFrames;
    const int64_t now = MonotonicMicroseconds();
    // A copy: subscribers may subscribe, unsubscribe or destroy each other while being called.
    const std::vector<std::shared_ptr<Entry>> entries = FEntries;
    for (const auto& entry : entries) {
        if (!entry->Active) continue;
        // Each subscriber on its own: one that fails does not stop the frame for the others.
        try {
            entry->Event(now);
        } catch (...) {
            Application().HandleException(std::current_exception());
        }
    }
}

} // namespace Platform
