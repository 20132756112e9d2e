/*
 * Reads and writes the system clipboard as Unicode text: reading, writing and clearing each hold
 * it open through a stack guard whose destructor closes it even when an exception leaves the call,
 * while the query for text opens nothing.
 */
#include "Clipboard.h"
#include <cstring>
#include <windows.h>
#include "Errors.h"
#include "Handles.h"

namespace Platform {

TClipboard& Clipboard()
{
    static TClipboard clipboard;
    return clipboard;
}

namespace {
// OpenClipboard for the lifetime of the guard.
class ClipboardOpen {
public:
    // Tries ten times with a pause of 10 ms after each failure, so a caller may block for about a
    // tenth of a second before the exception.
    ClipboardOpen()
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (OpenClipboard(nullptr)) { FOpen = true; return; }
            Sleep(10);
        }
        throw EClipboardException(L"Cannot open clipboard: " + SysErrorMessage(GetLastError()));
    }
    ClipboardOpen(const ClipboardOpen&) = delete;
    ClipboardOpen& operator=(const ClipboardOpen&) = delete;
    ~ClipboardOpen() { if (FOpen) CloseClipboard(); }

private:
    bool FOpen = false;
};
} // namespace

std::wstring TClipboard::AsText() const
{
    ClipboardOpen open;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (!data) return {};
    GlobalLockGuard lock(data);
    auto* text = static_cast<const wchar_t*>(lock.Get());
    if (!text) return {};
    size_t max = GlobalSize(data) / sizeof(wchar_t);
    size_t n = 0;
    while (n < max && text[n]) ++n;   // never read past the block when the text lacks its null
    return std::wstring(text, n);
}

void TClipboard::SetAsText(const std::wstring& text)
{
    ClipboardOpen open;
    EmptyClipboard();
    GlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t)));
    if (!memory) throw EClipboardException(L"Out of memory");
    {
        // The lock ends with this block, because SetClipboardData needs the memory unlocked.
        GlobalLockGuard lock(memory.Get());
        std::memcpy(lock.Get(), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    }
    // Ownership passes only on success; after a failure the block still belongs to memory, which
    // frees it as the exception leaves.
    if (!SetClipboardData(CF_UNICODETEXT, memory.Get()))
        throw EClipboardException(L"Cannot set clipboard data: " + SysErrorMessage(GetLastError()));
    memory.Release();    // the clipboard owns it now
}

bool TClipboard::HasText() const
{
    return IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
}

void TClipboard::Clear()
{
    ClipboardOpen open;
    EmptyClipboard();
}

} // namespace Platform
