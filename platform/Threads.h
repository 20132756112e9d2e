// Threads: TThread runs Execute on its own thread and hands calls to the UI thread with
// Synchronize, which blocks the worker until the UI thread has run the call. The UI thread runs
// waiting hand-overs in its message loop and also while it waits for a thread to end (WaitFor),
// so a worker that synchronises while the UI thread waits for it cannot deadlock.
#pragma once
#include <atomic>
#include <exception>
#include <functional>
#include <windows.h>
#include "Components.h"
#include "Handles.h"

namespace Platform {

enum class TThreadPriority { Idle, Lowest, Lower, Normal, Higher, Highest, TimeCritical };

// Runs the waiting hand-overs on the UI thread; true when it ran any. An exception of a
// handed-over call goes to the application's hook; the worker is released all the same.
bool CheckSynchronize();

class TThread : public TObject {
public:
    // The thread is created suspended: Execute belongs to the derived class, which is only
    // complete after construction, so the thread begins with Start().
    TThread();
    // Terminates and waits for a thread that still runs.
    virtual ~TThread();

    void Start();
    // Only asks: Execute is expected to look at Terminated().
    void Terminate() noexcept { FTerminated = true; }
    bool Terminated() const noexcept { return FTerminated; }
    bool Finished() const noexcept { return FFinished; }
    // Waits for the end of the thread and returns its ReturnValue. On the UI thread it runs
    // hand-overs (and sent messages) while it waits.
    DWORD WaitFor();
    // Pauses and continues the thread (SuspendThread / ResumeThread).
    void Suspend();
    void Resume();
    bool Suspended() const noexcept { return FSuspended; }
    TThreadPriority Priority() const;
    void SetPriority(TThreadPriority priority);
    HANDLE Handle() const noexcept { return FHandle.Get(); }
    DWORD ThreadID() const noexcept { return FThreadId; }
    // The exception that ended Execute, if any.
    std::exception_ptr FatalException() const noexcept { return FFatal; }
    // Delete the object when the thread ends (after OnTerminate); then never touch it after Start.
    bool FreeOnTerminate = false;
    // Runs on the UI thread after Execute.
    TNotifyEvent OnTerminate;

    // Runs call on the UI thread and waits for it; on the UI thread itself it just calls.
    static void Synchronize(const std::function<void()>& call);
    // Queues call for the UI thread without waiting.
    static void Queue(std::function<void()> call);

protected:
    virtual void Execute() = 0;
    DWORD ReturnValue = 0;

private:
    static unsigned __stdcall ThreadProc(void* self);
    KernelHandle FHandle;
    DWORD FThreadId = 0;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    bool FSuspended = false;
    bool FStarted = false;
    std::exception_ptr FFatal;
};

} // namespace Platform
