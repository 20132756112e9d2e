/*
 * Moves calls from worker threads to the UI thread through one locked queue and runs the TThread
 * life cycle on top of it. Post appends a call, then signals an event and posts a message, so both
 * a waiting WaitFor and the message loop notice it. CheckSynchronize empties the queue on the UI
 * thread and releases the workers that wait. ThreadProc runs Execute, hands OnTerminate over the
 * same way, and marks the object finished before it may delete it.
 */
#include "Threads.h"
#include <deque>
#include <memory>
#include <mutex>
#include <process.h>
#include "Application.h"

namespace Platform {

namespace {
struct Handover {
    std::function<void()> Call;
    KernelHandle Done;      // null for queued calls nobody waits for
};

struct HandoverQueue {
    std::mutex Lock;
    std::deque<std::shared_ptr<Handover>> Items;
    // One signal can stand for several items: three posts before a wait leave a single wake-up, so
    // the receiver has to empty the whole queue.
    KernelHandle Pending{CreateEventW(nullptr, FALSE, FALSE, nullptr)};   // auto-reset
};

HandoverQueue& Handovers()
{
    static HandoverQueue* queue = new HandoverQueue();   // lives for the process: workers may outlive statics
    return *queue;
}

void Post(std::shared_ptr<Handover> item)
{
    HandoverQueue& q = Handovers();
    {
        std::lock_guard<std::mutex> guard(q.Lock);
        q.Items.push_back(std::move(item));
    }
    // The item is already in the queue here, so whoever wakes finds it. The event serves WaitFor,
    // the message serves the message loop.
    SetEvent(q.Pending.Get());
    if (HWND w = Application().SyncWindow()) PostMessageW(w, TApplication::WM_SYNCHRONIZE, 0, 0);
}
} // namespace

bool CheckSynchronize()
{
    if (!Application().IsUIThread()) return false;
    HandoverQueue& q = Handovers();
    bool ran = false;
    while (true) {
        std::shared_ptr<Handover> item;
        {
            // The lock covers only the removal. The call runs without it, so it may queue further
            // calls itself.
            std::lock_guard<std::mutex> guard(q.Lock);
            if (q.Items.empty()) break;
            item = q.Items.front();
            q.Items.pop_front();
        }
        try {
            item->Call();
        } catch (...) {
            Application().HandleException(std::current_exception());
        }
        if (item->Done) SetEvent(item->Done.Get());
        ran = true;
    }
    return ran;
}

void TThread::Synchronize(const std::function<void()>& call)
{
    if (Application().IsUIThread()) {
        call();
        return;
    }
    if (!Application().Initialized())
        throw EThread(L"Synchronize needs an initialised application");
    auto item = std::make_shared<Handover>();
    item->Call = call;
    // Manual-reset and private to this call. The local item keeps the handle open through the
    // wait, even after the queue has dropped its reference.
    item->Done.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!item->Done) RaiseLastOSError(GetLastError());
    HANDLE done = item->Done.Get();
    Post(item);
    WaitForSingleObject(done, INFINITE);
}

void TThread::Queue(std::function<void()> call)
{
    // Done stays null, so nobody is released and the caller may be gone when the call runs;
    // whatever it captures must live that long.
    auto item = std::make_shared<Handover>();
    item->Call = std::move(call);
    Post(std::move(item));
}

TThread::TThread()
{
    unsigned id = 0;
    uintptr_t h = _beginthreadex(nullptr, 0, &TThread::ThreadProc, this, CREATE_SUSPENDED, &id);
    if (!h) throw EThread(L"Thread creation error: " + SysErrorMessage(GetLastError()));
    FHandle.Reset(reinterpret_cast<HANDLE>(h));
    FThreadId = id;
    FSuspended = true;
}

TThread::~TThread()
{
    // ThreadProc sets FFinished before it deletes the object, which keeps this from waiting for
    // its own thread. A thread that never started is terminated first, then resumed, so it skips
    // Execute and ends.
    if (FHandle && !FFinished && !FreeOnTerminate) {
        Terminate();
        if (FSuspended) Resume();
        WaitFor();
    }
}

void TThread::Start()
{
    if (FStarted) throw EThread(L"Cannot call Start on a running or terminated thread");
    FStarted = true;
    Resume();
}

void TThread::Suspend()
{
    if (FSuspended || FFinished) return;
    // Set before the call: a thread that suspends itself stops inside SuspendThread, and Resume
    // does nothing while the flag is false.
    FSuspended = true;
    SuspendThread(FHandle.Get());
}

void TThread::Resume()
{
    if (!FSuspended) return;
    FStarted = true;
    FSuspended = false;
    ResumeThread(FHandle.Get());
}

unsigned __stdcall TThread::ThreadProc(void* param)
{
    // The thread's boundary: nothing unwinds out of here.
    auto* self = static_cast<TThread*>(param);
    try {
        if (!self->FTerminated) self->Execute();
    } catch (...) {
        self->FFatal = std::current_exception();
    }
    bool freeIt = self->FreeOnTerminate;
    if (self->OnTerminate) {
        try {
            Synchronize([self] { self->OnTerminate(self); });
        } catch (...) {
        }
    }
    // Read before the object can be deleted; it becomes the exit code that WaitFor returns.
    DWORD result = self->ReturnValue;
    self->FFinished = true;
    if (freeIt) delete self;
    return result;
}

DWORD TThread::WaitFor()
{
    if (GetCurrentThreadId() == FThreadId) throw EThread(L"A thread cannot wait for itself");
    if (Application().IsUIThread()) {
        HANDLE handles[2] = {FHandle.Get(), Handovers().Pending.Get()};
        while (true) {
            // The thread's handle comes first and wins when both are signalled; the
            // CheckSynchronize after the loop runs what is still queued.
            DWORD r = MsgWaitForMultipleObjects(2, handles, FALSE, INFINITE, QS_SENDMESSAGE);
            if (r == WAIT_OBJECT_0) break;
            if (r == WAIT_OBJECT_0 + 1) {
                CheckSynchronize();
            } else if (r == WAIT_OBJECT_0 + 2) {
                MSG msg;   // delivers messages sent from other threads
                PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            } else {
                break;
            }
        }
        CheckSynchronize();
    } else {
        WaitForSingleObject(FHandle.Get(), INFINITE);
    }
    DWORD code = 0;
    GetExitCodeThread(FHandle.Get(), &code);
    return code;
}

TThreadPriority TThread::Priority() const
{
    switch (GetThreadPriority(FHandle.Get())) {
    case THREAD_PRIORITY_IDLE: return TThreadPriority::Idle;
    case THREAD_PRIORITY_LOWEST: return TThreadPriority::Lowest;
    case THREAD_PRIORITY_BELOW_NORMAL: return TThreadPriority::Lower;
    case THREAD_PRIORITY_ABOVE_NORMAL: return TThreadPriority::Higher;
    case THREAD_PRIORITY_HIGHEST: return TThreadPriority::Highest;
    case THREAD_PRIORITY_TIME_CRITICAL: return TThreadPriority::TimeCritical;
    default: return TThreadPriority::Normal;
    }
}

void TThread::SetPriority(TThreadPriority priority)
{
    // Indexed by the enum's order: Higher is 4 and gives THREAD_PRIORITY_ABOVE_NORMAL.
    static const int values[] = {THREAD_PRIORITY_IDLE, THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL,
                                 THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                                 THREAD_PRIORITY_TIME_CRITICAL};
    SetThreadPriority(FHandle.Get(), values[int(priority)]);
}

} // namespace Platform
