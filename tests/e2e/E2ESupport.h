// Shared pieces of the end-to-end tests: console output as lines, and a clean fixture per test.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "OrbituneFixture.h"

using LineList = std::vector<std::string>;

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

