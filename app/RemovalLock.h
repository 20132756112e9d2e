// One removal of the application at a time. Two removals at once would both delete, report the
// entries the other took as left over and end with the wrong code: every run that may remove
// something takes this lock first, a named mutex that the runs of every user on the machine see
// (an elevated run under another account and the user's own run must meet). A run that was
// killed leaves it abandoned, which counts as free.
#pragma once
#include <windows.h>

namespace RemovalLock {

enum class TTake {
    Taken,      // this run holds the lock until it ends
    Held,       // another removal holds it
    Unusable,   // the lock cannot be made or opened: the run goes on without it
};

// Takes the lock, waiting up to waitMs for a holder to let go (a restarted run waits for the run
// that started it). The lock is held for the rest of the process and released when it ends.
TTake Take(DWORD waitMs);

// True when some run holds the lock now (this one included). Takes nothing.
bool HeldNow();

} // namespace RemovalLock
