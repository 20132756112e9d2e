#include "Varn.Console.h"
#include <atomic>
#include <mutex>
#include <windows.h>
#include "Errors.h"
#include "Handles.h"
#include "Strings.h"
#include "Varn.Windows.h"

namespace Varn::Console {

using namespace Platform;

namespace {
// The steps may report from a worker thread while the UI thread writes: one line at a time.
std::mutex ConsoleLock;
bool ConsoleConnected = false;
HANDLE Output = nullptr;      // where lines go, chosen on the first write; not owned
FileHandle OwnedConsole;      // the CONOUT$ handle opened after attaching, when that is Output
HANDLE StdOutputBefore = nullptr;
bool OutputBroken = false;   // a write failed: no further line is tried
// Set when the lines go through another run of the program. The flags are read without the lock:
// ConsoleCalled is asked while it is held.
std::function<bool(const std::wstring&)> Forwarder;   // guarded by ConsoleLock
std::atomic<bool> Forwarding{false};
std::atomic<bool> ForwardedCalled{false};

// Where the lines go. When standard output already leads somewhere (a pipe, a file, or a
// console the process was given), write there: attaching and reopening CONOUT$ would lose it.
// Only otherwise attach to the parent's console and open its output.
HANDLE OutputHandle()
{
    if (Output) return Output;
    HANDLE inherited = GetStdHandle(STD_OUTPUT_HANDLE);
    if (inherited && inherited != INVALID_HANDLE_VALUE && GetFileType(inherited) != FILE_TYPE_UNKNOWN) {
        Output = inherited;
        return Output;
    }
    OwnedConsole.Reset(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
    if (OwnedConsole) {
        StdOutputBefore = inherited;
        SetStdHandle(STD_OUTPUT_HANDLE, OwnedConsole.Get());
        Output = OwnedConsole.Get();
    }
    return Output;
}
}

std::wstring sysconsole::GetParentProcessName()
{
    const DWORD parentId = Varn::Windows::ParentProcessID();
    if (!parentId) return {};
    KernelHandle parent(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, parentId));
    if (!parent) return {};
    std::wstring path(4096, L'\0');
    DWORD n = DWORD(path.size());
    if (!QueryFullProcessImageNameW(parent.Get(), 0, path.data(), &n) || n == 0) return {};
    path.resize(n);
    return path;
}

void sysconsole::Forward(bool called, std::function<bool(const std::wstring& line)> write)
{
    std::lock_guard<std::mutex> guard(ConsoleLock);
    ForwardedCalled = called;
    Forwarder = std::move(write);
    Forwarding = bool(Forwarder);
}

bool sysconsole::ConsoleCalled()
{
    if (Forwarding) return ForwardedCalled;
    // The parent of a run does not change while it runs, and asking opens that process: once is
    // enough (the start asks it several times before the window shows).
    static const bool called = [] {
        std::wstring name = LocaleLower(GetParentProcessName());
        size_t slash = name.rfind(L'\\');
        if (slash != std::wstring::npos) name.erase(0, slash + 1);
        return name == L"cmd.exe" || name == L"powershell.exe" || name == L"pwsh.exe";
    }();
    return called;
}

namespace {
bool ConnectLocked(bool force)
{
    if (ConsoleConnected) return false;
    if (!force && !sysconsole::ConsoleCalled()) return false;
    AttachConsole(ATTACH_PARENT_PROCESS);
    ConsoleConnected = true;
    return true;
}
}

bool sysconsole::Connect(bool force)
{
    std::lock_guard<std::mutex> guard(ConsoleLock);
    if (Forwarder) return false;
    return ConnectLocked(force);
}

void sysconsole::Disconnect()
{
    std::lock_guard<std::mutex> guard(ConsoleLock);
    if (Forwarder) return;
    ConsoleConnected = false;
    // The console handle was made standard output; give that its old value before closing.
    if (OwnedConsole) {
        SetStdHandle(STD_OUTPUT_HANDLE, StdOutputBefore);
        OwnedConsole.Reset();
    }
    Output = nullptr;
    FreeConsole();
}

bool sysconsole::Connected() noexcept
{
    std::lock_guard<std::mutex> guard(ConsoleLock);
    return ConsoleConnected;
}

bool sysconsole::QuickOutput(const std::wstring& text)
{
    std::lock_guard<std::mutex> guard(ConsoleLock);
    if (Forwarder) {
        if (!ForwardedCalled || OutputBroken) return false;
        if (!Forwarder(text)) OutputBroken = true;
        return !OutputBroken;
    }
    if (!ConsoleConnected && !ConnectLocked(false)) return false;
    // Once a line could not be written (the reading end of a pipe went away), the rest would
    // fail the same way: the run goes on without them and its exit code still tells the outcome.
    if (OutputBroken) return false;
    HANDLE out = OutputHandle();
    if (!out) return false;
    std::wstring line = text + L"\r\n";
    DWORD written = 0;
    BOOL ok;
    DWORD mode;
    if (GetFileType(out) == FILE_TYPE_CHAR && GetConsoleMode(out, &mode)) {
        ok = WriteConsoleW(out, line.data(), DWORD(line.size()), &written, nullptr);
    } else {
        // Pipes and files get UTF-8, which both a script reading them and a UTF-8 console read back.
        std::string bytes = ToUtf8(line);
        ok = WriteFile(out, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    }
    if (!ok) OutputBroken = true;
    return ok != FALSE;
}

} // namespace Varn::Console
