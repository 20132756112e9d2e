// What GUI tests share for the desktop itself: a real mouse event at a screen point, and the
// clipboard's text after an action, on a clipboard that other test programs use at the same time.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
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
