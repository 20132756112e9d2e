// Counted locks of window updates. LockWindowUpdate allows one locked window per desktop and
// LockWindowUpdate(NULL) releases it whoever took it, so nested users (a theme update inside a
// theme update, a fade step inside a locked update) would release each other's lock. Every
// user takes a TWindowUpdateLock instead: the first lock of a window locks it, nested locks of
// the same window only count, and the last one to go releases it, on every path out (errors
// included). A lock asked for another window while one is held locks nothing: Windows cannot
// hold two, and freezing the wrong one would be worse than not freezing at all.
// UI thread only, like the windows it locks.
#pragma once
#include <windows.h>

namespace Platform {

class TWindowUpdateLock {
public:
    explicit TWindowUpdateLock(HWND window) noexcept;
    TWindowUpdateLock(const TWindowUpdateLock&) = delete;
    TWindowUpdateLock& operator=(const TWindowUpdateLock&) = delete;
    TWindowUpdateLock(TWindowUpdateLock&& other) noexcept;
    TWindowUpdateLock& operator=(TWindowUpdateLock&& other) noexcept;
    ~TWindowUpdateLock() { Release(); }

    // Gives this lock up early (the destructor does nothing afterwards).
    void Release() noexcept;
    // Whether this lock counts towards a held lock (false when another window was locked).
    bool Held() const noexcept { return FHeld; }

    // The window that is locked now, or nullptr, and how many locks hold it.
    static HWND LockedWindow() noexcept;
    static int LockCount() noexcept;

private:
    bool FHeld = false;
};

} // namespace Platform
