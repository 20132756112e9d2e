#include "RemovalLock.h"
#include <sddl.h>
#include "Handles.h"
#include "Runtime.h"

namespace RemovalLock {

using namespace Platform;

namespace {
// In the machine-wide namespace: every session and account sees the same object.
const wchar_t* const MutexName = L"Global\\com.varnelsoft.orbitune.removal";

// Everyone may wait on the lock and release it; only the system and administrators may do more.
// A run of another user that made it first must not be able to lock an elevated run out by
// changing what the object allows.
const wchar_t* const MutexSecurity = L"D:(A;;0x00100001;;;WD)(A;;GA;;;SY)(A;;GA;;;BA)";
constexpr DWORD MutexAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE;

KernelHandle& Mutex()
{
    static KernelHandle mutex;
    return mutex;
}

// Makes the mutex, or opens the one another run made; null when neither works.
KernelHandle OpenLock()
{
    PSECURITY_DESCRIPTOR raw = nullptr;
    LocalMemory descriptor;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(MutexSecurity, SDDL_REVISION_1, &raw, nullptr))
        descriptor.Reset(raw);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.Get(), FALSE};
    KernelHandle mutex(CreateMutexExW(descriptor ? &attributes : nullptr, MutexName, 0, MutexAccess));
    if (!mutex) mutex.Reset(OpenMutexW(MutexAccess, FALSE, MutexName));
    return mutex;
}
}

TTake Take(DWORD waitMs)
{
    if (Mutex()) return TTake::Taken;
    KernelHandle mutex = OpenLock();
    if (!mutex) return TTake::Unusable;
    switch (WaitForSingleObject(mutex.Get(), waitMs)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:   // its holder was killed: nothing runs any more
        break;
    case WAIT_TIMEOUT: return TTake::Held;
    default: return TTake::Unusable;
    }
    Mutex() = std::move(mutex);
    // Released on the way out, so that a run waiting for it need not wait for the process's end.
    AddExitProc([] {
        if (Mutex()) ReleaseMutex(Mutex().Get());
    });
    return TTake::Taken;
}

bool HeldNow()
{
    if (Mutex()) return true;
    // Only opened: a lock that does not exist is held by nobody, and asking makes none.
    KernelHandle mutex(OpenMutexW(MutexAccess, FALSE, MutexName));
    if (!mutex) return false;
    switch (WaitForSingleObject(mutex.Get(), 0)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:
        ReleaseMutex(mutex.Get());
        return false;
    default: return true;
    }
}

} // namespace RemovalLock
