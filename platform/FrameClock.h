// One frame clock for the whole process, on the UI thread. Everything that moves subscribes to it
// and is called once per frame with the current monotonic time; values are worked out from that
// time, not from how many frames went by. The clock's timer runs only while at least one
// subscriber is subscribed, so nothing ticks while nothing moves.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <windows.h>

namespace Platform {

class TUtilityWindow;

// Microseconds on the performance counter: monotonic, unaffected by changes of the wall clock.
int64_t MonotonicMicroseconds() noexcept;

class TFrameClock {
public:
    // Called once per frame with the frame's time (MonotonicMicroseconds).
    using TFrameEvent = std::function<void(int64_t Now)>;
    // The frame period asked of the timer, in milliseconds (Windows rounds it up to its own tick).
    static constexpr UINT Period = 10;

    // A subscription to the clock; destroying it (or Reset) unsubscribes. Move-only. Safe to end
    // from inside a frame, also one's own: a subscription that ended is not called again, not
    // even later in the frame that is running.
    class TSubscription {
    public:
        TSubscription() noexcept = default;
        TSubscription(const TSubscription&) = delete;
        TSubscription& operator=(const TSubscription&) = delete;
        TSubscription(TSubscription&& other) noexcept;
        TSubscription& operator=(TSubscription&& other) noexcept;
        ~TSubscription() { Reset(); }
        void Reset() noexcept;
        bool Active() const noexcept { return FId != 0; }

    private:
        friend class TFrameClock;
        explicit TSubscription(uint64_t id) noexcept : FId(id) {}
        uint64_t FId = 0;
    };

    TFrameClock(const TFrameClock&) = delete;
    TFrameClock& operator=(const TFrameClock&) = delete;

    // Starts the timer with the first subscriber (EOutOfResources when Windows has none left). A
    // subscriber added during a frame is first called in the next frame. Raises
    // EInvalidOperation off the clock's thread.
    [[nodiscard]] TSubscription Subscribe(TFrameEvent event);
    size_t SubscriberCount() const noexcept { return FEntries.size(); }
    bool TimerRunning() const noexcept { return FTimerRunning; }
    // Frames delivered since the process started.
    uint64_t FrameCount() const noexcept { return FFrames; }
    // The clock's message window, whose WM_TIMER messages are the frames.
    HWND Handle() const noexcept;

private:
    friend TFrameClock& FrameClock();
    TFrameClock();
    struct Entry {
        uint64_t Id = 0;
        TFrameEvent Event;
        bool Active = true;
    };
    void Unsubscribe(uint64_t id) noexcept;
    void Frame();

    // Shared so that a frame keeps the entries it calls alive while they unsubscribe.
    std::vector<std::shared_ptr<Entry>> FEntries;
    uint64_t FNextId = 1;
    uint64_t FFrames = 0;
    bool FTimerRunning = false;
    DWORD FThreadId;
    std::unique_ptr<TUtilityWindow> FWindow;
};

// The process's clock, created on first use on the UI thread; it lives for the process.
TFrameClock& FrameClock();

} // namespace Platform
