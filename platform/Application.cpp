/*
 * Runs the application's message loop and gives errors one place to end up. Run initializes if
 * needed, shows the main form and handles messages until FTerminated is set, waiting whenever the
 * queue is empty. A message-only window, FSync, brings synchronized calls and delayed releases
 * into that loop as messages. Exceptions from message handling and guarded calls go to
 * HandleException, so a failing handler does not end the loop.
 */
#include "Application.h"
#include "Hints.h"
#include "Controls.h"
#include "Forms.h"
#include "Graphics.h"
#include "Strings.h"
#include "Threads.h"

namespace Platform {

// Rethrows the stored exception to find its type. A null pointer gives an empty text.
std::wstring ExceptionMessage(const std::exception_ptr& error)
{
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return FromUtf8(e.what());
    } catch (...) {
        return L"An unknown error occurred.";
    }
}

// The result tells whether body ran to its end; an exception has already been reported when false
// comes back.
bool GuardedCall(const std::function<void()>& body) noexcept
{
    try {
        body();
        return true;
    } catch (...) {
        Application().HandleException(std::current_exception());
        return false;
    }
}

// ---- utility window ----

namespace {
const wchar_t* const UtilityClass = L"PlatformUtilityWindow";

void RegisterUtilityClass(WNDPROC proc)
{
    // A window class is registered once per process, however many utility windows are created.
    static bool done = false;
    if (done) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = UtilityClass;
    RegisterClassExW(&wc);
    done = true;
}
} // namespace

TUtilityWindow::TUtilityWindow(THandler handler) : FHandler(std::move(handler))
{
    RegisterUtilityClass(&TUtilityWindow::Proc);
    HWND h = CreateWindowExW(0, UtilityClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    if (!h) RaiseLastOSError(GetLastError());
    // Messages sent during CreateWindowExW arrive before this pointer is stored; Proc finds null
    // and leaves them to DefWindowProcW.
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    FWindow.Reset(h);
}

TUtilityWindow::~TUtilityWindow()
{
    // From here on Proc no longer reaches the handler, whatever messages still arrive while the
    // window goes.
    if (FWindow) SetWindowLongPtrW(FWindow.Get(), GWLP_USERDATA, 0);
}

LRESULT CALLBACK TUtilityWindow::Proc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    auto* self = reinterpret_cast<TUtilityWindow*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (self && self->FHandler) {
        LRESULT result = 0;
        bool handled = false;
        try {
            handled = self->FHandler(msg, w, l, result);
        } catch (...) {
            // An exception must not leave a window procedure through the system's code, so it is
            // reported here and the message counts as answered with 0.
            Application().HandleException(std::current_exception());
            return 0;
        }
        if (handled) return result;
    }
    return DefWindowProcW(h, msg, w, l);
}

// ---- application ----

TApplication::TApplication() : FMainThreadId(GetCurrentThreadId()) {}

TApplication::~TApplication()
{
    // The window goes before the other members are destroyed, and PostRelease does nothing from
    // then on.
    FSync.reset();
}

TApplication& Application()
{
    static TApplication app;
    return app;
}

void TApplication::Initialize()
{
    if (FInitialized) return;
    // Taken again because the object is built at the first call of Application(), which may have
    // come from another thread.
    FMainThreadId = GetCurrentThreadId();
    FCom = std::make_unique<ComScope>();
    TGdiPlus::Ensure();
    RegisterPlatformClasses();
    // These messages are dispatched by whichever loop runs on this thread, so the work also
    // proceeds while a message box has its own loop.
    FSync = std::make_unique<TUtilityWindow>([](UINT msg, WPARAM, LPARAM, LRESULT& result) {
        if (msg == WM_SYNCHRONIZE) { CheckSynchronize(); result = 0; return true; }
        if (msg == WM_RELEASE) { FreeReleasedComponents(); result = 0; return true; }
        return false;
    });
    if (FTitle.empty()) {
        wchar_t path[MAX_PATH] = L"";
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring name = ExtractFileName(path);
        // Only the last extension is cut: "tool.x64.exe" becomes "tool.x64". A title set before
        // Initialize is kept.
        size_t dot = name.rfind(L'.');
        if (dot != std::wstring::npos) name.erase(dot);
        FTitle = name;
    }
    // Set last, so a later call tries again if a step above raised an exception.
    FInitialized = true;
}

void TApplication::SetTitle(const std::wstring& title)
{
    FTitle = title;
    if (FAppWindow) SetWindowTextW(FAppWindow.Get(), title.c_str());
}

HWND TApplication::Handle()
{
    if (!FAppWindow) {
        // A zero-size, never-shown popup that owns the forms and carries the task-bar button
        // when the main form does not.
        static bool registered = false;
        if (!registered) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"PlatformApplication";
            RegisterClassExW(&wc);
            registered = true;
        }
        FAppWindow.Reset(CreateWindowExW(0, L"PlatformApplication", FTitle.c_str(),
                                         WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                                         nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    }
    return FAppWindow.Get();
}

void TApplication::HandleException(const std::exception_ptr& error) noexcept
{
    // Counts each error, also one that the FOnException hook handles without showing it.
    ++FErrorCount;
    try {
        if (FOnException) FOnException(error);
        else ShowException(error);
    } catch (...) {
        // The hook itself failed: the plain message is the last word.
        ShowException(std::current_exception());
    }
}

void TApplication::ShowException(const std::exception_ptr& error) noexcept
{
    try {
        std::wstring text = ExceptionMessage(error);
        if (!text.empty() && text.back() != L'.') text += L'.';
        HWND owner = nullptr;
        // Handle is asked for only when a window already exists; otherwise the message box has no
        // owner.
        if (FMainForm && FMainForm->HandleAllocated()) owner = FMainForm->Handle();
        MessageBoxW(owner, text.c_str(), FTitle.c_str(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    } catch (...) {
    }
}

void TApplication::PostRelease() noexcept
{
    // Posted instead of run at once, so the handler that asks for the release can return first.
    // Before Initialize there is no window and nothing is posted.
    if (FSync) PostMessageW(FSync->Handle(), WM_RELEASE, 0, 0);
}

bool TApplication::IsKeyMessage(MSG& msg)
{
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN && msg.message != WM_KEYUP &&
        msg.message != WM_SYSKEYUP)
        return false;
    TControl* target = FindControl(msg.hwnd);
    if (!target) return false;
    UINT reflected = (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) ? CN_KEYDOWN : CN_KEYUP;
    // A nonzero answer means that the control used the key; ProcessMessage then neither translates
    // nor dispatches it, so no character message follows.
    return target->Perform(reflected, msg.wParam, msg.lParam) != 0;
}

// True means that a message was taken from the queue, also when it was WM_QUIT or its handler
// failed.
bool TApplication::ProcessMessage(MSG& msg)
{
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (msg.message == WM_QUIT) {
        // PM_REMOVE has taken WM_QUIT out of the queue, so the flag carries it on to Run, even
        // from a nested ProcessMessages.
        FTerminated = true;
        return true;
    }
    try {
        Hints().Observe(msg);
        if (!IsKeyMessage(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    } catch (...) {
        HandleException(std::current_exception());
    }
    return true;
}

void TApplication::ProcessMessages()
{
    MSG msg;
    while (ProcessMessage(msg)) {
    }
    CheckSynchronize();
}

void TApplication::HandleMessage()
{
    MSG msg;
    if (!ProcessMessage(msg)) {
        CheckSynchronize();
        // CheckSynchronize may have run code that called Terminate; waiting is skipped then, so
        // that Run sees the flag.
        if (!FTerminated) WaitMessage();
    }
}

void TApplication::Terminate()
{
    if (FTerminated) return;
    FTerminated = true;
    // The flag ends Run; the quit message also reaches other message loops on this thread.
    PostQuitMessage(0);
}

void TApplication::Run()
{
    if (!FInitialized) Initialize();
    if (FMainForm) {
        // A failure to show the form is reported, and the loop starts all the same.
        GuardedCall([this] { FMainForm->Show(); });
    }
    while (!FTerminated) HandleMessage();
    // Frees components whose WM_RELEASE was still in the queue when the loop ended.
    FreeReleasedComponents();
}

} // namespace Platform
