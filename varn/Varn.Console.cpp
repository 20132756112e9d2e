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

namespace {
// The process that started this one. The kernel keeps its number in the basic information of
// the process: one question, where a snapshot of every process costs several milliseconds.
DWORD ParentProcessId()
{
    struct BasicInformation {
        LONG_PTR ExitStatus;
        void* PebBaseAddress;
        ULONG_PTR AffinityMask;
        LONG_PTR BasePriority;
        ULONG_PTR UniqueProcessId;
        ULONG_PTR InheritedFromUniqueProcessId;
    };
    using QueryFn = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
        if (auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationProcess")))) {
            BasicInformation info{};
            if (query(GetCurrentProcess(), 0 /* ProcessBasicInformation */, &info, sizeof info, nullptr) >= 0)
                return DWORD(info.InheritedFromUniqueProcessId);
        }
    }
    FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    const DWORD self = GetCurrentProcessId();
    for (BOOL ok = Process32FirstW(snapshot.Get(), &entry); ok; ok = Process32NextW(snapshot.Get(), &entry))
        if (entry.th32ProcessID == self) return entry.th32ParentProcessID;
    return 0;
}
}

std::wstring sysconsole::GetParentProcessName()
{
    const DWORD parentId = ParentProcessId();
    if (!parentId) return {};
    KernelHandle parent(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, parentId));
    if (!parent) return {};
    std::wstring path(4096, L'\0');
    DWORD n = DWORD(path.size());
    if (!QueryFullProcessImageNameW(parent.Get(), 0, path.data(), &n) || n == 0) return {};
    path.resize(n);
    return path;
}

bool sysconsole::ConsoleCalled()
{
    // The parent of a run does not change while it runs, and asking opens that process: once is
    // enough (the start asks it several times before the window shows).
    static const bool called = [] {
        std::wstring name = LocaleLower(GetParentProcessName());
        size_t slash = name.rfind(L'\\');
        if (slash != std::wstring::npos) name.erase(0, slash + 1);
        return name == L"cmd.exe" || name == L"powershell.exe";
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
