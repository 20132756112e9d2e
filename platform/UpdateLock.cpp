#include "UpdateLock.h"
#include <utility>

namespace Platform {

namespace {
// One desktop, one UI thread: plain state.
HWND LockedHandle = nullptr;
int Count = 0;
} // namespace

TWindowUpdateLock::TWindowUpdateLock(HWND window) noexcept
{
    if (!window) return;
    if (Count > 0) {
        if (window != LockedHandle) return;   // another window holds the one lock
        ++Count;
        FHeld = true;
        return;
    }
    if (!LockWindowUpdate(window)) return;    // someone outside the counted locks holds it
    LockedHandle = window;
    Count = 1;
    FHeld = true;
}

TWindowUpdateLock::TWindowUpdateLock(TWindowUpdateLock&& other) noexcept : FHeld(std::exchange(other.FHeld, false)) {}

TWindowUpdateLock& TWindowUpdateLock::operator=(TWindowUpdateLock&& other) noexcept
{
    if (this != &other) {
        Release();
        FHeld = std::exchange(other.FHeld, false);
    }
    return *this;
}

void TWindowUpdateLock::Release() noexcept
{
    if (!FHeld) return;
    FHeld = false;
    if (--Count > 0) return;
    Count = 0;
    LockedHandle = nullptr;
    LockWindowUpdate(nullptr);
}

HWND TWindowUpdateLock::LockedWindow() noexcept
{
    return LockedHandle;
}

int TWindowUpdateLock::LockCount() noexcept
{
    return Count;
}

} // namespace Platform
