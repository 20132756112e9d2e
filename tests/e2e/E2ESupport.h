// Shared pieces of the end-to-end tests: console output as lines, and a clean fixture per test.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "OrbituneFixture.h"

using LineList = std::vector<std::string>;

// What a silent removal that succeeded writes.
extern const LineList SilentSuccess;
// The help's eleven lines as the program prints them, its spelling included.
extern const LineList HelpLines;
// The build's program with test faults (VARN_TEST_FAULTS), and the file its stopped walk writes.
std::wstring FaultsExe();
std::wstring WalkStoppedMark();
// Where a run from the install folder puts its temporary copy: an elevated run (every run under
// Wine but the seamed program's) into a fresh folder "varn-orbitune-<random>" of the system's
// temporary folder, a run without the rights into %TEMP%. The copy that is there now, else the
// %TEMP% one; and whether any copy or copy folder is left.
std::wstring TempCopy();
std::wstring UserTempCopy();
bool TempCopyLeft();
// The path (UTF-8, as a log or a console line shows it) is a copy in such a fresh folder.
bool IsPrivateCopy(const std::string& path);
// The fresh folders of elevated runs' copies that are there now.
std::vector<std::wstring> PrivateCopyFolders();
// The seamed program: a standard user's run (not elevated, all-users records read-only, "runas"
// recorded instead of shown).
std::wstring SeamedExe();

std::vector<std::string> Lines(const std::string& output);
std::wstring Quoted(const std::wstring& path);
// The path in double quotes, in UTF-8, as console lines and the log show it.
std::string QuotedUtf8(const std::wstring& path);
// Ends every process whose executable file name is name; returns how many there were.
int KillProcessesNamed(const std::wstring& name);
// The uninstaller of the build, run from cmd with the given parameters.
Fixture::RunResult RunUninstaller(const std::wstring& parameters, const std::wstring& exe = Fixture::UninstallerExe());

// Sets an environment variable of this process, and so of the programs it starts, for a scope;
// a null value removes it.
class ScopedEnvironment {
public:
    ScopedEnvironment(const wchar_t* name, const wchar_t* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::wstring FName, FOld;
    bool FHadOld = false;
};

// Files below folder, found through long-form paths; folders, when given, gets the number of
// folders below it.
size_t CountFiles(const std::wstring& folder, size_t* folders = nullptr);

// One line of a log file: the process that wrote it and its text, time stamp taken off.
struct LogEntry {
    unsigned long pid = 0;
    std::string text;
};
// Every line of the log; a line not in the log's format comes back with pid 0 and all its text.
std::vector<LogEntry> ReadLog(const std::wstring& path);
// The texts of the entries, in order.
std::vector<std::string> LogTexts(const std::vector<LogEntry>& entries);

// Types commandLine at the prompt of a cmd that has a console of its own (no pipe: what a person
// at a command prompt sees), and gives the console's rows, trailing blanks dropped, once a row
// reads lastLine or timeoutMs passed. The console has no window; it is wide enough that no
// line wraps.
LineList RunAtCommandPrompt(const std::wstring& commandLine, const std::string& lastLine, DWORD timeoutMs = 60000);
// The same, and when a row reads trigger, presses Ctrl+C at that console (once) for the program
// named processName, which the prompt started: the prompt itself is gone by then (it does not
// wait for a windowed program, and Wine's cmd would end on the key). Gives the rows once one
// reads lastLine, and the program's exit code.
struct PromptRun {
    LineList rows;
    DWORD exitCode = STILL_ACTIVE;
};
PromptRun RunAtCommandPromptAndPressCtrlC(const std::wstring& commandLine, const std::wstring& processName,
                                          const std::string& trigger, const std::string& lastLine,
                                          DWORD timeoutMs = 120000);

// A program started on its own and not waited for (no console, as a double-click starts it);
// one still running at the end of the scope is ended.
class StartedProgram {
public:
    StartedProgram(const std::wstring& exe, const std::wstring& args);
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;
    bool Started() const noexcept { return FProcess != nullptr; }
    DWORD Id() const noexcept { return FId; }
    // Its exit code once it has ended within timeoutMs; STILL_ACTIVE otherwise.
    DWORD Wait(DWORD timeoutMs);
    // Ends it as a task kill does, in the middle of whatever it does.
    void Kill();

private:
    HANDLE FProcess = nullptr;
    DWORD FId = 0;
};

// A file held open without delete sharing, as a program that uses it (a virus scanner, an
// editor) holds it; Release lets it go.
class HeldFile {
public:
    explicit HeldFile(const std::wstring& path);
    ~HeldFile() { Release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool Held() const noexcept { return FHandle != INVALID_HANDLE_VALUE; }
    void Release();

private:
    HANDLE FHandle = INVALID_HANDLE_VALUE;
};

// A removal by the faults program that stops for good in its tree delete where stop says
// ("stop-walk=1", "stop-walk=x64"), as one that is killed or loses its power is in the moment
// before. Stopped() waits until it is there; it is killed when the scope ends.
class StoppedRemoval {
public:
    explicit StoppedRemoval(const std::wstring& stop, const std::wstring& args = L"--silent");
    ~StoppedRemoval();
    StoppedRemoval(const StoppedRemoval&) = delete;
    StoppedRemoval& operator=(const StoppedRemoval&) = delete;
    bool Stopped() const;
    void Kill() { FProgram.Kill(); }

private:
    StartedProgram FProgram;
};

// Every end-to-end test runs the real program against a fixture install, and afterwards finds the
// folder beside the install folder exactly as it was: a run never reaches past what it removes.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Fixture::InThrowawayPrefix()) GTEST_SKIP() << "runs only inside the test harness's throwaway Wine prefix";
        KillProcessesNamed(L"uninstaller_temp.exe");
        Fixture::RemoveEverything();
    }
    void TearDown() override
    {
        if (!Fixture::InThrowawayPrefix()) return;
        KillProcessesNamed(L"uninstaller_temp.exe");
        ExpectNeighboursUnchanged();
        Fixture::RemoveEverything();
    }
    // For tests that install more than once: the neighbours of this install, before the next.
    static void ExpectNeighboursUnchanged()
    {
        for (const std::wstring& changed : Fixture::ChangedNeighbours())
            ADD_FAILURE() << "the folder beside the install folder changed: " << ToUtf8(changed);
    }
    static std::string ToUtf8(const std::wstring& text);
};

