#include "E2ESupport.h"
#include <tlhelp32.h>
#include <algorithm>
#include <functional>
#include <regex>
#include "Errors.h"
#include "Handles.h"

const LineList SilentSuccess = {"", "(!) Uninstall type: silent", "(!) Successfully uninstalled!"};
const LineList HelpLines = {
    "Avalabile Parameters:",
    "",
    "------------------------",
    "--help -> Shows this information",
    "--language <id> -- Select language",
    "--silent -> Installs the program in the background with no GUI",
    "--start -> Starts the instalation process after opening the program",
    "--auto-close -> Close the uninstaller after the operation completed",
    "--keep-app-data -> Set the install path",
    "--auto-delete -> Auto-delete installer when closed",
    "",
};

std::wstring FaultsExe() { return Fixture::BinDir() + L"\\uninstaller_faults.exe"; }

std::wstring WalkStoppedMark()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"varn-walk-stopped.txt";
}

std::wstring UserTempCopy()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"uninstaller_temp.exe";
}

std::vector<std::wstring> PrivateCopyFolders()
{
    wchar_t windows[MAX_PATH];
    GetSystemWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring parent = std::wstring(windows) + L"\\Temp\\";
    std::vector<std::wstring> folders;
    WIN32_FIND_DATAW data;
    Platform::FindHandle find(FindFirstFileW((parent + L"varn-orbitune-*").c_str(), &data));
    if (!find) return folders;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) folders.push_back(parent + data.cFileName);
    } while (FindNextFileW(find.Get(), &data));
    return folders;
}

std::wstring TempCopy()
{
    for (const std::wstring& folder : PrivateCopyFolders())
        if (Fixture::PathExists(folder + L"\\uninstaller_temp.exe")) return folder + L"\\uninstaller_temp.exe";
    return UserTempCopy();
}

bool IsPrivateCopy(const std::string& path)
{
    wchar_t windows[MAX_PATH];
    GetSystemWindowsDirectoryW(windows, MAX_PATH);
    const std::string prefix = Platform::ToUtf8(std::wstring(windows) + L"\\Temp\\varn-orbitune-");
    const std::string name = "\\uninstaller_temp.exe";
    return path.size() == prefix.size() + 16 + name.size() && _strnicmp(path.c_str(), prefix.c_str(), prefix.size()) == 0 &&
           path.substr(prefix.size() + 16) == name &&
           path.substr(prefix.size(), 16).find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool TempCopyLeft() { return Fixture::PathExists(UserTempCopy()) || !PrivateCopyFolders().empty(); }

std::wstring SeamedExe() { return Fixture::BinDir() + L"\\uninstaller_seamed.exe"; }

// Blank lines stay in the list, but a line break at the very end adds no empty entry:
// "\r\nabc\r\n" gives {"", "abc"}. Empty output gives an empty list.
std::vector<std::string> Lines(const std::string& output)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        std::string line = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

std::string QuotedUtf8(const std::wstring& path)
{
    std::string quoted(1, '"');
    quoted += Platform::ToUtf8(path);
    quoted += '"';
    return quoted;
}

Fixture::RunResult RunUninstaller(const std::wstring& parameters, const std::wstring& exe)
{
    return Fixture::RunFromCmd(Quoted(exe) + (parameters.empty() ? L"" : L" " + parameters));
}

int KillProcessesNamed(const std::wstring& name)
{
    Platform::FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return 0;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize is set beforehand.
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL ok = Process32FirstW(snapshot.Get(), &entry); ok; ok = Process32NextW(snapshot.Get(), &entry)) {
        if (_wcsicmp(entry.szExeFile, name.c_str()) != 0) continue;
        Platform::KernelHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (!process) continue;
        TerminateProcess(process.Get(), 1);
        // TerminateProcess can return before the process is gone, and its executable cannot be
        // deleted until then; hence the wait of up to five seconds and the SYNCHRONIZE right it
        // needs.
        WaitForSingleObject(process.Get(), 5000);
        ++count;
    }
    return count;
}

std::string EndToEnd::ToUtf8(const std::wstring& text) { return Platform::ToUtf8(text); }

ScopedEnvironment::ScopedEnvironment(const wchar_t* name, const wchar_t* value) : FName(name)
{
    wchar_t buffer[32768];
    const DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
    // The call returns 0 for a missing variable and the size it would need when the buffer is too
    // small; neither leaves a value to restore.
    FHadOld = n > 0 && n < 32768;
    if (FHadOld) FOld.assign(buffer, n);
    SetEnvironmentVariableW(name, value);
}

ScopedEnvironment::~ScopedEnvironment() { SetEnvironmentVariableW(FName.c_str(), FHadOld ? FOld.c_str() : nullptr); }

size_t CountFiles(const std::wstring& folder, size_t* folders)
{
    WIN32_FIND_DATAW data;
    Platform::FindHandle find(FindFirstFileW((Fixture::LongName(folder) + L"\\*").c_str(), &data));
    if (!find) return 0;
    size_t count = 0;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Adds to the caller's number without resetting it, so the caller starts it at 0. The
            // top folder is not counted, which is why the test with twenty thousand files expects
            // folders + 1 in the log.
            if (folders) ++*folders;
            // Hands down the plain path, as LongName is applied afresh at each level.
            count += CountFiles(folder + L"\\" + name, folders);
        } else {
            ++count;
        }
    } while (FindNextFileW(find.Get(), &data));
    return count;
}

std::vector<LogEntry> ReadLog(const std::wstring& path)
{
    // Group 1 is the process id and group 2 the text: a time stamp followed by "[1234] Done"
    // becomes {1234, "Done"}.
    static const std::regex format(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[(\d+)\] (.*)$)");
    std::vector<LogEntry> entries;
    for (const std::string& line : Lines(Fixture::ReadWholeFile(path))) {
        if (line.empty()) continue;
        std::smatch match;
        if (std::regex_match(line, match, format)) entries.push_back({std::stoul(match[1]), match[2]});
        else entries.push_back({0, line});
    }
    return entries;
}

std::vector<std::string> LogTexts(const std::vector<LogEntry>& entries)
{
    std::vector<std::string> texts;
    for (const LogEntry& entry : entries) texts.push_back(entry.text);
    return texts;
}

namespace {
LineList ScreenRows(HANDLE output)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) return {};
    LineList rows;
    std::wstring row(size_t(info.dwSize.X), L' ');
    // Stops at the cursor's row, inclusive, so the last entry is the line being written;
    // RunAtCommandPrompt looks for the prompt there.
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        DWORD got = 0;
        ReadConsoleOutputCharacterW(output, row.data(), DWORD(row.size()), COORD{0, y}, &got);
        std::wstring text = row.substr(0, got);
        // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row
        // is erased and an empty string remains.
        text.erase(text.find_last_not_of(L' ') + 1);
        rows.push_back(Platform::ToUtf8(text));
    }
    return rows;
}

void Type(HANDLE input, const std::wstring& text)
{
    std::vector<INPUT_RECORD> keys;
    auto key = [&keys](wchar_t c, WORD vk) {
        // Each key goes in as a press and a release. A character outside the BMP is two wchar_t
        // and so arrives as two such pairs.
        for (BOOL down : {TRUE, FALSE}) {
            INPUT_RECORD record{};
            record.EventType = KEY_EVENT;
            record.Event.KeyEvent.bKeyDown = down;
            record.Event.KeyEvent.wRepeatCount = 1;
            record.Event.KeyEvent.wVirtualKeyCode = vk;
            record.Event.KeyEvent.uChar.UnicodeChar = c;
            keys.push_back(record);
        }
    };
    for (wchar_t c : text) key(c, 0);
    key(L'\r', VK_RETURN);
    DWORD written = 0;
    WriteConsoleInputW(input, keys.data(), DWORD(keys.size()), &written);
}
}

namespace {
bool HasRow(const LineList& rows, const std::string& text) { return std::find(rows.begin(), rows.end(), text) != rows.end(); }

// A cmd with a console of its own, this process attached to it while work runs.
LineList AtCommandPrompt(const std::function<void(HANDLE input, HANDLE output, LineList& rows)>& work)
{
    FreeConsole();
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    std::wstring command = L"cmd.exe /k";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW((std::wstring(system, n) + L"\\cmd.exe").c_str(), command.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info))
        return {"cannot start cmd"};
    Platform::KernelHandle process(info.hProcess), thread(info.hThread);
    LineList rows;
    if (Fixture::WaitUntil([&] { return AttachConsole(info.dwProcessId) != FALSE; }, 10000)) {
        Platform::FileHandle output(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                nullptr, OPEN_EXISTING, 0, nullptr));
        Platform::FileHandle input(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                               nullptr, OPEN_EXISTING, 0, nullptr));
        SetConsoleScreenBufferSize(output.Get(), COORD{1000, 200});
        // The prompt shows once cmd reads its input.
        Fixture::WaitUntil([&] {
            const LineList now = ScreenRows(output.Get());
            return !now.empty() && !now.back().empty() && now.back().back() == '>';
        }, 10000);
        work(input.Get(), output.Get(), rows);
    }
    TerminateProcess(process.Get(), 0);
    WaitForSingleObject(process.Get(), 5000);
    FreeConsole();
    return rows;
}
}

LineList RunAtCommandPrompt(const std::wstring& commandLine, const std::string& lastLine, DWORD timeoutMs)
{
    return AtCommandPrompt([&](HANDLE input, HANDLE output, LineList& rows) {
        Type(input, commandLine);
        Fixture::WaitUntil([&] {
            rows = ScreenRows(output);
            return HasRow(rows, lastLine);
        }, timeoutMs);
    });
}

PromptRun RunAtCommandPromptAndPressCtrlC(const std::wstring& commandLine, const std::wstring& processName,
                                          const std::string& trigger, const std::string& lastLine, DWORD timeoutMs)
{
    PromptRun run;
    HANDLE program = nullptr;
    run.rows = AtCommandPrompt([&](HANDLE input, HANDLE output, LineList& rows) {
        // The event reaches every process of the console, this one too: it is not this one's to end.
        SetConsoleCtrlHandler(nullptr, TRUE);
        Type(input, commandLine);
        Fixture::WaitUntil([&] {
            rows = ScreenRows(output);
            return HasRow(rows, trigger);
        }, timeoutMs);
        Platform::FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof(entry);
        for (BOOL ok = Process32FirstW(snapshot.Get(), &entry); ok && !program; ok = Process32NextW(snapshot.Get(), &entry))
            if (_wcsicmp(entry.szExeFile, processName.c_str()) == 0)
                program = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        for (BOOL ok = Process32FirstW(snapshot.Get(), &entry); ok; ok = Process32NextW(snapshot.Get(), &entry))
            if (_wcsicmp(entry.szExeFile, L"cmd.exe") == 0)
                if (Platform::KernelHandle cmd(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID)); cmd) {
                    TerminateProcess(cmd.Get(), 0);
                    WaitForSingleObject(cmd.Get(), 5000);
                }
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        Fixture::WaitUntil([&] {
            rows = ScreenRows(output);
            return HasRow(rows, lastLine);
        }, timeoutMs);
        if (program && WaitForSingleObject(program, timeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(program, &run.exitCode);
        SetConsoleCtrlHandler(nullptr, FALSE);
    });
    if (program) CloseHandle(program);
    return run;
}

StartedProgram::StartedProgram(const std::wstring& exe, const std::wstring& args)
{
    std::wstring commandLine = Quoted(exe) + (args.empty() ? L"" : L" " + args);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return;
    CloseHandle(info.hThread);
    FProcess = info.hProcess;
    FId = info.dwProcessId;
}

StartedProgram::~StartedProgram()
{
    if (!FProcess) return;
    Kill();
    CloseHandle(FProcess);
}

DWORD StartedProgram::Wait(DWORD timeoutMs)
{
    if (!FProcess || WaitForSingleObject(FProcess, timeoutMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(FProcess, &code);
    return code;
}

void StartedProgram::Kill()
{
    if (!FProcess || WaitForSingleObject(FProcess, 0) == WAIT_OBJECT_0) return;
    TerminateProcess(FProcess, 1);
    WaitForSingleObject(FProcess, 10000);
}

HeldFile::HeldFile(const std::wstring& path)
    : FHandle(CreateFileW(Fixture::LongName(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr))
{
}

void HeldFile::Release()
{
    if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
    FHandle = INVALID_HANDLE_VALUE;
}

namespace {
std::wstring StartedFaulty(const std::wstring& stop)
{
    DeleteFileW(WalkStoppedMark().c_str());
    SetEnvironmentVariableW(L"VARN_TEST_FAULTS", stop.c_str());
    return FaultsExe();
}
}

StoppedRemoval::StoppedRemoval(const std::wstring& stop, const std::wstring& args) : FProgram(StartedFaulty(stop), args)
{
    // The program has its own copy of the environment now.
    SetEnvironmentVariableW(L"VARN_TEST_FAULTS", nullptr);
}

StoppedRemoval::~StoppedRemoval()
{
    FProgram.Kill();
    DeleteFileW(WalkStoppedMark().c_str());
}

bool StoppedRemoval::Stopped() const
{
    return FProgram.Started() && Fixture::WaitUntil([] { return Fixture::PathExists(WalkStoppedMark()); }, 60000);
}
