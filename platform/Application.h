// The application object: start-up, the message loop on the UI thread, the main form, task-bar
// ownership, and the one place where exceptions stop. Every exception that escapes an event
// handler, a timer, a window procedure or a synchronised call is caught at the Win32 boundary
// and handed to HandleException, which calls the replaceable unhandled-error hook.
#pragma once
#include <exception>
#include <functional>
#include <string>
#include <windows.h>
#include "Components.h"
#include "Handles.h"

namespace Platform {

class TForm;

// The message of any exception: Platform::Exception's own text, what() of a std::exception,
// or a fixed text for anything else.
std::wstring ExceptionMessage(const std::exception_ptr& error);

// The framework's window-procedure boundary: runs body and hands any exception to the
// application's hook. Returns false when an exception was caught.
bool GuardedCall(const std::function<void()>& body) noexcept;

// A hidden message-only window that hands its messages to a handler (timers, hand-overs).
// The handler returns true when it handled the message; Result is then returned.
class TUtilityWindow {
public:
    using THandler = std::function<bool(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)>;
    explicit TUtilityWindow(THandler handler);
    TUtilityWindow(const TUtilityWindow&) = delete;
    TUtilityWindow& operator=(const TUtilityWindow&) = delete;
    ~TUtilityWindow();
    HWND Handle() const noexcept { return FWindow.Get(); }

private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    THandler FHandler;
    WindowHandle FWindow;
};

using TExceptionHook = std::function<void(const std::exception_ptr& error)>;

class TApplication {
public:
    TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    ~TApplication();

    // COM, common controls, GDI+, the class registry and the hand-over window; on the UI thread.
    void Initialize();
    bool Initialized() const noexcept { return FInitialized; }
    DWORD MainThreadId() const noexcept { return FMainThreadId; }
    bool IsUIThread() const noexcept { return GetCurrentThreadId() == FMainThreadId; }

    // Shows the main form and runs the loop until Terminate (or the main form closes).
    void Run();
    // Handles one message, waiting for one when the queue is empty.
    void HandleMessage();
    // Handles every message that is waiting, then returns.
    void ProcessMessages();
    void Terminate();
    bool Terminated() const noexcept { return FTerminated; }
    // Clears the terminated state (tests that run several loops in one process).
    void ResetTerminated() noexcept { FTerminated = false; }

    // Creates a form, completes its construction (AfterConstruction: OnCreate) and makes the
    // first one created this way the main form.
    template <typename T, typename... A>
    T* CreateForm(A&&... args);
    TForm* MainForm() const noexcept { return FMainForm; }
    void SetMainForm(TForm* form) noexcept { FMainForm = form; }
    // true: the main form has its own task-bar button and owns the other forms; false: a hidden
    // application window owns every form and stands for the program on the task bar.
    bool MainFormOnTaskbar = true;
    const std::wstring& Title() const noexcept { return FTitle; }
    void SetTitle(const std::wstring& title);
    // The hidden application window (owner of forms when MainFormOnTaskbar is false).
    HWND Handle();

    // The unhandled-error hook: the default shows a plain message box; the kit's theme manager
    // installs its own. Setting an empty hook restores the default.
    void SetOnException(TExceptionHook hook) { FOnException = std::move(hook); }
    const TExceptionHook& OnException() const noexcept { return FOnException; }
    // Called from every catch at the Win32 boundary; never throws.
    void HandleException(const std::exception_ptr& error) noexcept;
    // The plain message box with the exception's message.
    void ShowException(const std::exception_ptr& error) noexcept;
    // How many errors reached HandleException (a silent run reports failure by it).
    int UnhandledErrorCount() const noexcept { return FErrorCount; }

    // The hand-over window of threads; created by Initialize.
    HWND SyncWindow() const noexcept { return FSync ? FSync->Handle() : nullptr; }
    // Posted to SyncWindow when a thread queued a call; the loop then runs the queue.
    static constexpr UINT WM_SYNCHRONIZE = WM_APP + 0x301;
    static constexpr UINT WM_RELEASE = WM_APP + 0x302;
    // Makes the loop free released components on its next turn.
    void PostRelease() noexcept;

    // Hook for key messages before dispatch (the form's focus navigation); true consumes it.
    bool IsKeyMessage(MSG& msg);

private:
    bool ProcessMessage(MSG& msg);
    bool FInitialized = false;
    bool FTerminated = false;
    DWORD FMainThreadId;
    TForm* FMainForm = nullptr;                  // not owned: the form's owner frees it
    std::wstring FTitle;
    TExceptionHook FOnException;
    int FErrorCount = 0;
    std::unique_ptr<TUtilityWindow> FSync;
    WindowHandle FAppWindow;
    std::unique_ptr<ComScope> FCom;
    friend class TForm;
};

TApplication& Application();

// Completes a form's construction; defined in Forms.cpp.
void AfterFormConstruction(TForm* form);

template <typename T, typename... A>
T* TApplication::CreateForm(A&&... args)
{
    T* form = new T(std::forward<A>(args)...);
    if (!FMainForm) FMainForm = form;
    AfterFormConstruction(form);
    return form;
}

} // namespace Platform
