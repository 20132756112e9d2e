#include "Handover.h"
#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <optional>
#include <windows.h>
#include "Errors.h"
#include "Handles.h"
#include "MainUnit.h"
#include "RunEnd.h"
#include "RunLog.h"
#include "Runtime.h"
#include "Strings.h"
#include "Varn.Console.h"
#include "Varn.Files.h"
#include "Varn.Windows.h"

namespace Handover {

using namespace Platform;
using Varn::Console::sysconsole;

namespace {
// What travels from the copy to the waiting run: UTF-8 lines, "C <text>" for a console line and
// "X <code> <what>" for the outcome, which is the last.
constexpr char LineMark = 'C';
constexpr char OutcomeMark = 'X';

std::wstring PipeName()
{
    // The one instance is made first (FILE_FLAG_FIRST_PIPE_INSTANCE): a name told beforehand could
    // only make the start fail, never let somebody else's pipe in.
    return L"\\\\.\\pipe\\varn-orbitune-handover-" + std::to_wstring(GetCurrentProcessId()) + L"-" + RandomHexName(8);
}

// A line of the waiting run's own: its console and its log.
void SayHere(const std::wstring& line)
{
    if (sysconsole::ConsoleCalled()) sysconsole::QuickOutput(line);
    RunLog::Log().Line(StartsWith(line, L"<!> ") ? line.substr(4) : line);
}

[[noreturn]] void EndHere(int code, const std::wstring& what)
{
    RunEnd::Outcome(code, what);
    Halt(code);
}

// Takes whole lines out of pending as they arrive; the outcome line gives its code and text.
void TakeLines(std::string& pending, std::optional<int>& code, std::wstring& what)
{
    for (size_t end; !code && (end = pending.find('\n')) != std::string::npos;) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (line.size() >= 2 && line[0] == LineMark && line[1] == ' ') {
            if (sysconsole::ConsoleCalled()) sysconsole::QuickOutput(FromUtf8(line.substr(2)));
        } else if (line.size() >= 3 && line[0] == OutcomeMark && line[1] == ' ') {
            const std::string rest = line.substr(2);
            const size_t blank = rest.find(' ');
            code = std::atoi(rest.substr(0, blank).c_str());
            what = blank == std::string::npos ? std::wstring() : FromUtf8(rest.substr(blank + 1));
        }
    }
}

// Lets the messages of this thread through while it waits: a broadcast that waits for every
// top-level thread must not wait for this one.
void PassMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}
}

void RunCopyAndWait(const std::wstring& copy, const std::wstring& parameters, const std::wstring& folder, FileHandle held)
{
    auto cannot = [&copy, &folder, &held](const std::wstring& reason) -> void {
        // The copy that was written for nothing goes again, with its folder of its own.
        held.Reset();
        DeleteFileW(Varn::Files::ToLongPath(copy).c_str());
        if (MainUnit::IsPrivateCopyFolder(folder)) RemoveDirectoryW(Varn::Files::ToLongPath(folder).c_str());
        SayHere(L"<!> The temporary copy could not be started, " + reason + L": " + Quoted(copy));
        EndHere(1, L"not uninstalled, the temporary copy could not be started");
    };
    const std::wstring name = PipeName();
    FileHandle server(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                                       65536, 0, nullptr));
    if (!server) cannot(SysErrorMessage(GetLastError()));
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // This run holds the only end the copy writes to: nobody else can connect to the one instance.
    FileHandle client(CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, 0, nullptr));
    if (!client) cannot(SysErrorMessage(GetLastError()));
    HANDLE selfRaw = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &selfRaw,
                         SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0))
        cannot(SysErrorMessage(GetLastError()));
    KernelHandle self(selfRaw);
    KernelHandle stop(CreateEventW(&inherit, TRUE, FALSE, nullptr));
    if (!stop) cannot(SysErrorMessage(GetLastError()));

    wchar_t handles[96];
    std::swprintf(handles, 96, L"%llx,%llx,%llx,%d", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(client.Get())),
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(self.Get())),
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(stop.Get())), sysconsole::ConsoleCalled() ? 1 : 0);
    std::wstring command = Quoted(copy) + L" --auto-delete --" + OptionName + L" " + handles;
    if (!parameters.empty()) command += L" " + parameters;
    HANDLE processRaw = nullptr;
    const DWORD error =
        Varn::Windows::StartProgram(copy, command, folder, {client.Get(), self.Get(), stop.Get()}, 0, &processRaw);
    KernelHandle process(processRaw);
    // The copy runs from its file now; and it holds its own ends: the pipe reports its end when
    // the copy's end closes.
    held.Reset();
    client.Reset();
    self.Reset();
    if (error) cannot(SysErrorMessage(error));
    RunLog::Log().Line(L"Handed over to the temporary copy " + Quoted(copy) + L", waiting for its outcome");

    RunEnd::SetRemovalUnderWay(true);
    const HANDLE stopEvent = stop.Get();
    RunEnd::OnStopRequest([stopEvent] { SetEvent(stopEvent); });

    KernelHandle readDone(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED overlapped{};
    overlapped.hEvent = readDone.Get();
    char buffer[4096];
    std::string pending;
    std::optional<int> code;
    std::wstring what;
    bool ended = false;        // the pipe has no writer any more
    bool copyEnded = false;
    auto read = [&] {
        ResetEvent(readDone.Get());
        if (!ReadFile(server.Get(), buffer, sizeof buffer, nullptr, &overlapped) && GetLastError() != ERROR_IO_PENDING)
            ended = true;   // broken: the copy's end is closed
    };
    read();
    while (!code && !ended) {
        const HANDLE waits[2] = {readDone.Get(), process.Get()};
        // Once the copy has ended, what it wrote is still read, for a short while at most.
        const DWORD result = MsgWaitForMultipleObjects(copyEnded ? 1 : 2, waits, FALSE, copyEnded ? 2000 : INFINITE,
                                                       QS_ALLINPUT);
        if (result == WAIT_OBJECT_0) {
            DWORD got = 0;
            if (!GetOverlappedResult(server.Get(), &overlapped, &got, FALSE)) {
                ended = true;
                break;
            }
            pending.append(buffer, got);
            TakeLines(pending, code, what);
            if (!code) read();
        } else if (result == WAIT_OBJECT_0 + 1 && !copyEnded) {
            copyEnded = true;
        } else if (result == WAIT_OBJECT_0 + (copyEnded ? 1 : 2)) {
            PassMessages();
        } else {
            // The copy ended and its end of the pipe stayed open elsewhere, or the wait failed.
            ended = true;
        }
    }
    CancelIo(server.Get());
    if (code) EndHere(*code, what.empty() ? L"told by the temporary copy" : what + L" (told by the temporary copy)");
    WaitForSingleObject(process.Get(), 5000);
    DWORD exitCode = 0;
    const bool gone = GetExitCodeProcess(process.Get(), &exitCode) && exitCode != STILL_ACTIVE;
    SayHere(L"<!> The temporary copy ended without telling its outcome" +
            (gone ? L" (exit code " + std::to_wstring(exitCode) + L")" : std::wstring()) + L": " + Quoted(copy));
    EndHere(1, L"not (completely) uninstalled, the temporary copy ended without telling its outcome");
}

// ---- the copy ----

namespace {
std::mutex PipeLock;
bool IsActive = false;
bool Reported = false;
FileHandle Pipe;           // guarded by PipeLock
KernelHandle WaitingRun;
KernelHandle StopEvent;

bool WriteToPipe(const std::string& bytes)
{
    std::lock_guard<std::mutex> guard(PipeLock);
    if (!Pipe) return false;
    DWORD written = 0;
    return WriteFile(Pipe.Get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
}

HANDLE HandleFromText(const std::wstring& text)
{
    wchar_t* end = nullptr;
    const unsigned long long value = std::wcstoull(text.c_str(), &end, 16);
    if (end == text.c_str() || *end != 0 || value == 0) return nullptr;
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
}

// The handles are what the waiting run passed on: the pipe is a pipe, the process is this
// run's parent, the event is an event. Anything else means they were never passed on, and
// whatever this process has at those numbers is not touched.
bool PassedOn(HANDLE pipe, HANDLE process, HANDLE stop)
{
    if (!pipe || !process || !stop) return false;
    DWORD flags = 0;
    for (HANDLE h : {pipe, process, stop})
        if (!GetHandleInformation(h, &flags)) return false;
    if (GetFileType(pipe) != FILE_TYPE_PIPE) return false;
    const DWORD parent = Varn::Windows::ParentProcessID();
    if (!parent || GetProcessId(process) != parent) return false;
    const DWORD state = WaitForSingleObject(stop, 0);
    return state == WAIT_OBJECT_0 || state == WAIT_TIMEOUT;
}
}

bool TakeFromCommandLine()
{
    const int index = MainUnit::FindOption(OptionName);
    if (index == -1) return false;
    const std::wstring value = MainUnit::GetOptionValue(OptionName);
    // The option goes in any case: a restart of this run must not carry it on.
    std::vector<std::wstring> parameters;
    for (int i = 0; i <= ParamCount(); ++i)
        if (i != index && i != index + 1) parameters.push_back(ParamStr(i));
    SetParameters(std::move(parameters));

    std::vector<std::wstring> parts;
    for (size_t start = 0;;) {
        const size_t comma = value.find(L',', start);
        parts.push_back(value.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
        if (comma == std::wstring::npos) break;
        start = comma + 1;
    }
    if (parts.size() != 4) return false;
    HANDLE pipe = HandleFromText(parts[0]), process = HandleFromText(parts[1]), stop = HandleFromText(parts[2]);
    if (!PassedOn(pipe, process, stop)) return false;
    // Nothing this run starts (the delayed delete, a restart) may hold them: the waiting run
    // learns the copy's end from the pipe's end.
    for (HANDLE h : {pipe, process, stop}) SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
    Pipe.Reset(pipe);
    WaitingRun.Reset(process);
    StopEvent.Reset(stop);
    IsActive = true;
    sysconsole::Forward(parts[3] == L"1", [](const std::wstring& line) {
        return WriteToPipe(std::string(1, LineMark) + " " + ToUtf8(line) + "\n");
    });
    return true;
}

bool Active() noexcept { return IsActive; }

void Drop()
{
    if (!IsActive) return;
    IsActive = false;
    sysconsole::Forward(false, nullptr);
    {
        std::lock_guard<std::mutex> guard(PipeLock);
        Pipe.Reset();
    }
    WaitingRun.Reset();
    StopEvent.Reset();
}

std::wstring WaitingRunFile() { return IsActive ? Varn::Windows::ProcessImagePath(WaitingRun.Get()) : std::wstring(); }

void Report(int code, const std::wstring& what) noexcept
{
    if (!IsActive || Reported) return;
    Reported = true;
    try {
        WriteToPipe(std::string(1, OutcomeMark) + " " + std::to_string(code) + " " + ToUtf8(what) + "\n");
    } catch (...) {
        // Out of memory: the waiting run then reports that no outcome came.
    }
}

bool StopRequested() noexcept
{
    return IsActive && StopEvent && WaitForSingleObject(StopEvent.Get(), 0) == WAIT_OBJECT_0;
}

void WaitForWaitingRun()
{
    if (IsActive && WaitingRun) WaitForSingleObject(WaitingRun.Get(), INFINITE);
}

} // namespace Handover
