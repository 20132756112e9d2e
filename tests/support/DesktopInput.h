// What GUI tests share for the desktop itself: a real mouse event at a screen point, the pointer
// away from every test window, the end of the real input sent so far, and the clipboard's text
// after an action, on a clipboard that other test programs use at the same time.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include "Application.h"
#include "Clipboard.h"

namespace TestSupport {

// One mouse event (MOUSEEVENTF_MOVE, _LEFTDOWN, ...) at a point of the primary screen, sent as
// real input.
inline void SendMouse(DWORD flags, POINT screen)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    // Absolute coordinates run from 0 to 65535 over the primary screen.
    in.mi.dx = LONG((screen.x * 65535 + GetSystemMetrics(SM_CXSCREEN) / 2) / (GetSystemMetrics(SM_CXSCREEN) - 1));
    in.mi.dy = LONG((screen.y * 65535 + GetSystemMetrics(SM_CYSCREEN) / 2) / (GetSystemMetrics(SM_CYSCREEN) - 1));
    in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof(in));
}

// Moves the real pointer to the bottom-right corner of the primary screen, where no test puts a
// window: nothing is hovered that a test does not hover, wherever an earlier test left it.
inline void PointerAway()
{
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
}

// Sends a key that nothing uses (F24) as real input and runs the message loop until this thread
// has taken it: the input sent before it has been handled then, and so have the messages posted
// before (they come before input). A keyboard hook of the thread takes it away from the windows.
// Keys go to the foreground window: false when that is not this thread's, or when the key does
// not come within the guard.
inline bool InputHandled(DWORD guardMs = 10000)
{
    static int taken = 0;
    if (GetWindowThreadProcessId(GetForegroundWindow(), nullptr) != GetCurrentThreadId()) return false;
    HHOOK hook = SetWindowsHookExW(
        WH_KEYBOARD,
        [](int code, WPARAM key, LPARAM flags) -> LRESULT {
            if (code == HC_ACTION && key == VK_F24) {
                if (flags & (LPARAM(1) << 31)) ++taken;   // its release: the last of it
                return 1;
            }
            return CallNextHookEx(nullptr, code, key, flags);
        },
        nullptr, GetCurrentThreadId());
    if (!hook) return false;
    const int until = taken + 1;
    INPUT marker[2]{};
    for (INPUT& in : marker) {
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = VK_F24;
    }
    marker[1].ki.dwFlags = KEYEVENTF_KEYUP;
    bool done = SendInput(2, marker, sizeof(INPUT)) == 2;
    for (const ULONGLONG end = GetTickCount64() + guardMs; done && taken < until;) {
        Platform::Application().ProcessMessages();
        if (taken >= until) break;
        if (GetTickCount64() > end) done = false;
        else MsgWaitForMultipleObjectsEx(0, nullptr, 5, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    UnhookWindowsHookEx(hook);
    return done;
}

// Runs action after putting "before" on the clipboard and gives the clipboard's text afterwards;
// copies tells whether the action writes the clipboard once. When some other program changed the
// clipboard meanwhile (more changes than the action's own), tries again.
inline std::wstring ClipboardAfter(const std::function<void()>& action, bool copies)
{
    std::wstring text;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // How far one write of ours moves the clipboard's sequence number.
        const DWORD start = GetClipboardSequenceNumber();
        Platform::Clipboard().SetAsText(L"before");
        const DWORD before = GetClipboardSequenceNumber();
        action();
        text = Platform::Clipboard().AsText();
        if (GetClipboardSequenceNumber() - before == (copies ? before - start : 0u)) return text;
    }
    return text;
}

} // namespace TestSupport
