// A run started from the install folder moves to a temporary copy, and that copy deletes its
// own file a few seconds after it ends.
#include <chrono>
#include <cstdio>
#include <optional>
#include <sstream>
#include <fstream>
#include <algorithm>
#include <thread>
#include "E2ESupport.h"
#include "Errors.h"
#include "Strings.h"
#include "Varn.Windows.h"

using namespace Fixture;


namespace {
// When the log line with text was written (its time stamp, local time), in 100 ns units.
std::optional<ULONGLONG> LoggedAt(const std::wstring& log, const std::string& text)
{
    std::optional<ULONGLONG> at;
    std::istringstream in(ReadWholeFile(log));
    for (std::string line; std::getline(in, line);) {
        if (line.find(text) == std::string::npos || line.size() < 23) continue;
        SYSTEMTIME t{};
        if (std::sscanf(line.c_str(), "%hu-%hu-%hu %hu:%hu:%hu.%hu", &t.wYear, &t.wMonth, &t.wDay, &t.wHour, &t.wMinute,
                        &t.wSecond, &t.wMilliseconds) != 7)
            continue;
        FILETIME f;
        if (SystemTimeToFileTime(&t, &f)) at = (ULONGLONG(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    }
    return at;
}

}

namespace {


}

// A script or a deployment tool starts the uninstaller the record names and looks, as soon as
// it ends, whether the application is gone: the run from the install folder waits for its copy
// and ends with the copy's outcome, its lines on the script's console.
TEST_F(EndToEnd, RunFromTheInstallFolderEndsWithTheCopysOutcomeAndTheCopyDeletesItself)
{
    Installed installed = Install({});
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring log = std::wstring(temp) + L"self-removal-test.log";
    DeleteFileW(log.c_str());
    // Started through a path in other letter case than the record holds: still the install folder.
    RunResult run = RunUninstaller(L"--silent --log " + Quoted(log), Platform::AsciiLower(installed.uninstallerPath));
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.output), SilentSuccess);
    // When the first run has ended, the application is gone; only its file and folder follow.
    EXPECT_FALSE(RecordExists(installed.hive));
    EXPECT_FALSE(PathExists(installed.exePath));
    EXPECT_FALSE(PathExists(installed.dataDir));
    EXPECT_FALSE(PathExists(installed.installDir + L"\\readme.txt"));
    ASSERT_TRUE(WaitUntil([&] { return !PathExists(installed.installDir); }, 30000));
    // The copy's cmd tries until the file is gone, once the copy has ended.
    ASSERT_TRUE(WaitUntil([] { return !TempCopyLeft(); }, 60000));
    EXPECT_TRUE(LoggedAt(log, "Exit code 0: uninstalled").has_value()) << ReadWholeFile(log);
    DeleteFileW(log.c_str());
}

TEST_F(EndToEnd, ACopyThatEndsWithoutItsOutcomeEndsTheFirstRunWith1)
{
    InstallOptions options;
    options.uninstallerFrom = FaultsExe();
    Installed installed = Install(options);
    ScopedEnvironment faults(L"VARN_TEST_FAULTS", L"stop-walk=1");
    DeleteFileW(WalkStoppedMark().c_str());
    RunResult run;
    std::thread first([&] { run = RunUninstaller(L"--silent", installed.uninstallerPath); });
    const bool stopped = WaitUntil([] { return PathExists(WalkStoppedMark()); }, 60000);
    // The copy is killed in the middle of its delete, as a task kill ends it.
    KillProcessesNamed(L"uninstaller_temp.exe");
    first.join();
    DeleteFileW(WalkStoppedMark().c_str());
    ASSERT_TRUE(stopped);
    EXPECT_EQ(run.exitCode, 1u);
    const LineList lines = Lines(run.output);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "(!) Uninstall type: silent");
    EXPECT_EQ(lines.back(), "<!> The temporary copy ended without telling its outcome (exit code 1): " +
                                QuotedUtf8(TempCopy()));
    EXPECT_TRUE(RecordExists(installed.hive));
    EXPECT_TRUE(PathExists(installed.uninstallerPath));
}

// An elevated run's copy runs with administrator rights: it never lies where the user's programs
// could replace it, and it carries no mark of a download that would make Windows ask first.
TEST_F(EndToEnd, AnElevatedRunsCopyLiesInAFreshFolderOnlyAdministratorsCanWrite)
{
    InstallOptions options;
    options.uninstallerFrom = FaultsExe();
    Installed installed = Install(options);
    // As a browser marks a downloaded program (where the file system keeps streams).
    const std::wstring zone = installed.uninstallerPath + L":Zone.Identifier";
    bool marked = false;
    if (HANDLE stream = CreateFileW(zone.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        stream != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        marked = WriteFile(stream, "[ZoneTransfer]\r\nZoneId=3\r\n", 26, &written, nullptr) != FALSE;
        CloseHandle(stream);
    }
    ScopedEnvironment faults(L"VARN_TEST_FAULTS", L"stop-walk=1");
    DeleteFileW(WalkStoppedMark().c_str());
    RunResult run;
    std::thread first([&] { run = RunUninstaller(L"--silent", installed.uninstallerPath); });
    const bool stopped = WaitUntil([] { return PathExists(WalkStoppedMark()); }, 60000);
    const std::vector<std::wstring> folders = PrivateCopyFolders();
    const bool copyMarked = folders.size() == 1 && PathExists(folders[0] + L"\\uninstaller_temp.exe:Zone.Identifier");
    KillProcessesNamed(L"uninstaller_temp.exe");
    first.join();
    DeleteFileW(WalkStoppedMark().c_str());
    ASSERT_TRUE(stopped);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(IsPrivateCopy(ToUtf8(folders[0] + L"\\uninstaller_temp.exe"))) << ToUtf8(folders[0]);
    // (What the folder lets in is read back from the descriptor it is made with, in the steps'
    // tests: Wine keeps no descriptors of its own on disk.)
    EXPECT_FALSE(PathExists(UserTempCopy()));
    if (marked) {
        EXPECT_FALSE(copyMarked);
    }
    EXPECT_EQ(run.exitCode, 1u);
}

TEST_F(EndToEnd, ACopyThatCannotStartRemovesNothingAndEndsWith1)
{
    InstallOptions options;
    options.uninstallerFrom = FaultsExe();
    Installed installed = Install(options);
    ScopedEnvironment faults(L"VARN_TEST_FAULTS", L"no-copy-start");
    RunResult run = RunUninstaller(L"--silent", installed.uninstallerPath);
    EXPECT_EQ(run.exitCode, 1u);
    const LineList lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 1u) << run.output;
    EXPECT_EQ(lines[0].rfind("<!> The temporary copy could not be started, ", 0), 0u) << lines[0];
    const size_t path = lines[0].rfind(": \"");
    ASSERT_NE(path, std::string::npos) << lines[0];
    EXPECT_TRUE(IsPrivateCopy(lines[0].substr(path + 3, lines[0].size() - path - 4))) << lines[0];
    EXPECT_TRUE(RecordExists(installed.hive));
    EXPECT_TRUE(PathExists(installed.exePath));
    EXPECT_TRUE(PathExists(installed.dataDir));
    // The copy written for nothing is gone again, with its folder.
    EXPECT_FALSE(TempCopyLeft());
}

TEST_F(EndToEnd, TheCopysLinesReachTheConsoleTheFirstRunWasStartedFrom)
{
    Installed installed = Install({});
    const LineList rows = RunAtCommandPrompt(Quoted(installed.uninstallerPath) + L" --silent", "(!) Successfully uninstalled!");
    EXPECT_NE(std::find(rows.begin(), rows.end(), "(!) Uninstall type: silent"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "(!) Successfully uninstalled!"), rows.end());
    EXPECT_TRUE(WaitUntil([&] { return !PathExists(installed.installDir); }, 30000));
}

namespace {
// The seamed program records every program it starts in this log (one "verb|file|parameters" line
// each): what a run did not start can be read there instead of waited for.
std::wstring CallLog()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"uninstaller_seamed_calls.txt";
}

std::vector<std::string> StartedCommandInterpreters()
{
    std::ifstream in(Platform::ToUtf8(CallLog()));
    std::vector<std::string> calls;
    for (std::string line; std::getline(in, line);)
        if (line.find("\\cmd.exe|") != std::string::npos) calls.push_back(line);
    return calls;
}
}

namespace {
class SeamedSelfRemoval : public EndToEnd {
protected:
    void SetUp() override { EndToEnd::SetUp(); DeleteFileW(CallLog().c_str()); }
    void TearDown() override { DeleteFileW(CallLog().c_str()); EndToEnd::TearDown(); }
};
}

TEST_F(SeamedSelfRemoval, HelpFromTheInstallFolderIsAnsweredByTheCopyWhichGoes)
{
    InstallOptions options;
    options.uninstallerFrom = SeamedExe();
    Installed installed = Install(options);
    // From a prompt: the copy's help reaches the prompt's console.
    RunResult console = RunUninstaller(L"--help", installed.uninstallerPath);
    EXPECT_EQ(console.exitCode, 0u);
    EXPECT_EQ(Lines(console.output).front(), "Avalabile Parameters:");
    // Started without a console (a double-click): the copy shows the help in a message box.
    StartedProgram direct(installed.uninstallerPath, L"--help");
    ASSERT_TRUE(WaitUntil([] { return FindWindowW(nullptr, L"Help") != nullptr; }, 20000));
    PostMessageW(FindWindowW(nullptr, L"Help"), WM_CLOSE, 0, 0);
    EXPECT_EQ(direct.Wait(20000), 0u);
    // Either way the copy ends with the help, and deletes its own file as every copy does.
    EXPECT_EQ(StartedCommandInterpreters().size(), 2u);
    EXPECT_TRUE(WaitUntil([] { return !TempCopyLeft(); }, 30000));
    EXPECT_TRUE(RecordExists(installed.hive));
    EXPECT_TRUE(PathExists(installed.exePath));
}

TEST_F(SeamedSelfRemoval, OnlyARunWithAutoDeleteDeletesItsOwnFile)
{
    const std::wstring elsewhere = BinDir() + L"\\uninstaller_elsewhere.exe";
    ASSERT_TRUE(CopyFileW(SeamedExe().c_str(), elsewhere.c_str(), FALSE));
    Install({});
    RunResult run = RunUninstaller(L"--silent", elsewhere);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(StartedCommandInterpreters().empty());
    Install({});
    RunResult deleting = RunUninstaller(L"--silent --auto-delete", elsewhere);
    EXPECT_EQ(deleting.exitCode, 0u);
    const auto calls = StartedCommandInterpreters();
    ASSERT_EQ(calls.size(), 1u);
    // The system's cmd by its full path, without AutoRun and "!" expansion, trying until the file
    // is gone; the path only in its environment.
    const std::string system = ToUtf8(Varn::Windows::SystemFolder());
    EXPECT_EQ(calls[0], "start|" + system + "\\cmd.exe|\"" + system + "\\cmd.exe\" /d /q /v:off /c \"(for /l %n in (1,1,30) "
                        "do (if exist \"%VARN_UNINSTALLER_FILE%\" (del /f /q \"%VARN_UNINSTALLER_FILE%\" >nul 2>&1 & if "
                        "exist \"%VARN_UNINSTALLER_FILE%\" \"" + system + "\\timeout.exe\" /t 1 /nobreak >nul)))\"");
    EXPECT_TRUE(WaitUntil([&] { return !PathExists(elsewhere); }, 15000));
    DeleteFileW(elsewhere.c_str());
}
