#include "RunLog.h"
#include <atomic>
#include <cstdio>
#include <windows.h>
#include "Errors.h"
#include "Strings.h"
#include "Varn.Console.h"
#include "Varn.Files.h"

namespace RunLog {

using namespace Platform;

namespace {
// Lines that wait for the file are the few of the start-up; a bound keeps a log that is never
// settled from holding more.
constexpr size_t MaxWaitingLines = 256;
}

namespace {
// The file behind handle is the one at path: its final path, with links followed, names the same
// place. (Under Wine a link to a file looks like the file itself; only the paths tell.)
bool IsFileAskedFor(HANDLE handle, const std::wstring& path)
{
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(handle, final.data(), DWORD(final.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return false;
        if (n < final.size()) {
            final.resize(n);
            break;
        }
        final.resize(n + 1);
    }
    const std::wstring opened = Varn::Files::NormaliseFolderPath(Varn::Files::ToPlainPath(final));
    const std::wstring asked = Varn::Files::NormaliseFolderPath(path);
    return !opened.empty() && SameText(opened, asked);
}
}

std::string FormatLine(const std::wstring& text)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u [%lu] ", unsigned(now.wYear),
                  unsigned(now.wMonth), unsigned(now.wDay), unsigned(now.wHour), unsigned(now.wMinute),
                  unsigned(now.wSecond), unsigned(now.wMilliseconds), GetCurrentProcessId());
    std::wstring flat = text;
    for (wchar_t& c : flat)
        if (c == L'\r' || c == L'\n') c = L' ';
    return stamp + ToUtf8(flat) + "\r\n";
}

void TRunLog::Request(const std::wstring& path)
{
    std::lock_guard<std::mutex> guard(FLock);
    FPath = path;
    FWaiting.clear();
    FFile.Reset();
    FState = path.empty() ? TState::None : TState::Waiting;
}

bool TRunLog::Requested() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FState != TState::None;
}

std::wstring TRunLog::Path() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FPath;
}

bool TRunLog::Open(unsigned long& error)
{
    std::lock_guard<std::mutex> guard(FLock);
    if (FState == TState::Open) return true;
    if (FState != TState::Waiting) {
        error = ERROR_INVALID_NAME;
        return false;
    }
    // Append-only access: every write lands at the end of the file, also when the run's
    // temporary copy or its elevated restart writes to it at the same time. A missing file is
    // made new, never one that appeared meanwhile; and the file written is the one asked for,
    // not one a link in its place leads to (an elevated run would write wherever it pointed).
    const std::wstring path = Varn::Files::ToLongPath(FPath);
    for (int attempt = 0; attempt < 2 && !FFile; ++attempt) {
        FFile.Reset(CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (FFile || GetLastError() != ERROR_FILE_NOT_FOUND) break;
        FFile.Reset(CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!FFile && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (FFile && !IsFileAskedFor(FFile.Get(), FPath)) {
        FFile.Reset();
        SetLastError(ERROR_CANT_RESOLVE_FILENAME);
    }
    if (!FFile) {
        error = GetLastError();
        FState = TState::Dropped;
        FWaiting.clear();
        return false;
    }
    FState = TState::Open;
    std::vector<std::string> waiting = std::move(FWaiting);
    FWaiting.clear();
    for (const std::string& line : waiting) Write(line);
    return true;
}

bool TRunLog::Settled() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FState == TState::Open || FState == TState::Dropped;
}

bool TRunLog::IsOpen() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FState == TState::Open;
}

void TRunLog::Drop()
{
    std::lock_guard<std::mutex> guard(FLock);
    if (FState == TState::None) return;
    FFile.Reset();
    FWaiting.clear();
    FState = TState::Dropped;
}

void TRunLog::Close()
{
    std::lock_guard<std::mutex> guard(FLock);
    FFile.Reset();
    if (FState == TState::Open) FState = TState::Dropped;
}

void TRunLog::Line(const std::wstring& text)
{
    std::lock_guard<std::mutex> guard(FLock);
    if (FState == TState::Waiting) {
        if (FWaiting.size() < MaxWaitingLines) FWaiting.push_back(FormatLine(text));
    } else if (FState == TState::Open) {
        Write(FormatLine(text));
    }
}

void TRunLog::Write(const std::string& bytes)
{
    DWORD written = 0;
    // A failed write (a full disk) loses this line; the run and the next lines go on.
    ::WriteFile(FFile.Get(), bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

TRunLog& Log()
{
    static TRunLog log;
    return log;
}

std::wstring CannotOpenText(const std::wstring& path, unsigned long error)
{
    const std::wstring why = error == ERROR_CANT_RESOLVE_FILENAME ? std::wstring(L"it is reached through a link")
                                                                  : SysErrorMessage(error);
    return L"<!> No log is written, the file cannot be opened: \"" + path + L"\" (" + why + L")";
}

void Outcome(int code, const std::wstring& what) noexcept
{
    // One outcome per run: an error report that ends the process after the run's outcome was
    // written adds none.
    static std::atomic<bool> told{false};
    if (told.exchange(true)) return;
    try {
        TRunLog& log = Log();
        if (log.Requested() && !log.Settled()) {
            unsigned long error = 0;
            if (!log.Open(error) && Varn::Console::sysconsole::ConsoleCalled())
                Varn::Console::sysconsole::QuickOutput(CannotOpenText(log.Path(), error));
        }
        log.Line(L"Exit code " + std::to_wstring(code) + L": " + what);
    } catch (...) {
        // Out of memory: the exit code still tells the outcome.
    }
}

} // namespace RunLog
