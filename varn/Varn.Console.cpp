#include "Varn.Console.h"
#include <mutex>
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
#include "Errors.h"
#include "Handles.h"
#include "Strings.h"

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
    FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return {};
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    DWORD self = GetCurrentProcessId();
    for (BOOL ok = Process32FirstW(snapshot.Get(), &entry); ok; ok = Process32NextW(snapshot.Get(), &entry)) {
        if (entry.th32ProcessID != self) continue;
        KernelHandle parent(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE,
                                        entry.th32ParentProcessID));
        if (!parent) return {};
        std::wstring path(4096, L'\0');
        DWORD n = GetModuleFileNameExW(parent.Get(), nullptr, path.data(), DWORD(path.size()));
        if (n == 0) return {};
        path.resize(n);
        size_t nul = path.find(L'\0');
        if (nul != std::wstring::npos) path.resize(nul);
        return path;
    }
    return {};
}

bool sysconsole::ConsoleCalled()
{
    std::wstring name = LocaleLower(GetParentProcessName());
    size_t slash = name.rfind(L'\\');
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    return name == L"cmd.exe" || name == L"powershell.exe";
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
    return ConnectLocked(force);
}

void sysconsole::Disconnect()
{
    std::lock_guard<std::mutex> guard(ConsoleLock);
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
