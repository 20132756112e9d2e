// A run started from the install folder moves to a temporary copy, and that copy deletes its
// own file a few seconds after it ends.
#include <chrono>
#include <cstdio>
#include <optional>
#include <sstream>
#include <fstream>
#include "E2ESupport.h"
#include "Errors.h"
#include "Strings.h"

using namespace Fixture;

namespace {
std::wstring TempCopy()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"uninstaller_temp.exe";
}
}

namespace {
// When the last line before the first one with text was written (its time stamp, local time), in
// 100 ns units.
std::optional<ULONGLONG> LoggedBefore(const std::wstring& log, const std::string& text)
{
    std::optional<ULONGLONG> before;
    std::istringstream in(ReadWholeFile(log));
    for (std::string line; std::getline(in, line);) {
        if (line.find(text) != std::string::npos) return before;
        SYSTEMTIME t{};
        if (line.size() < 23 || std::sscanf(line.c_str(), "%hu-%hu-%hu %hu:%hu:%hu.%hu", &t.wYear, &t.wMonth, &t.wDay,
                                            &t.wHour, &t.wMinute, &t.wSecond, &t.wMilliseconds) != 7)
            continue;
        FILETIME f;
        if (SystemTimeToFileTime(&t, &f)) before = (ULONGLONG(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    }
    return std::nullopt;
}

ULONGLONG LocalNow()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    FILETIME f;
    SystemTimeToFileTime(&t, &f);
    return (ULONGLONG(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}
}

TEST_F(EndToEnd, RunFromTheInstallFolderMovesToATempCopyThatDeletesItself)
{
    Installed installed = Install({});
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring log = std::wstring(temp) + L"self-removal-test.log";
    DeleteFileW(log.c_str());
    // Started through a path in other letter case than the record holds: still the install folder.
    RunResult run = RunUninstaller(L"--silent --log " + Quoted(log), Platform::AsciiLower(installed.uninstallerPath));
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output, "");   // the copy's parent is not a console
    ASSERT_TRUE(WaitUntil([&] { return !RecordExists(installed.hive) && !PathExists(installed.installDir); }, 30000));
    EXPECT_FALSE(PathExists(installed.dataDir));
    // cmd waits three seconds before it deletes the file; a loaded machine may take longer.
    ASSERT_TRUE(WaitUntil([] { return !PathExists(TempCopy()); }, 30000));
    const ULONGLONG gone = LocalNow();
    // The copy starts that cmd after all it logged before its outcome, and logs its outcome next:
    // the file went at least about three seconds after the line before the outcome, however late
    // this test saw it go or the copy wrote its outcome (starting cmd can take a second on a busy
    // machine).
    const std::optional<ULONGLONG> ended = LoggedBefore(log, "Exit code 0: uninstalled");
    ASSERT_TRUE(ended.has_value()) << ReadWholeFile(log);
    const double seconds = double(gone - *ended) / 1e7;
    EXPECT_GT(seconds, 2.0) << "deleted before cmd's three seconds were over";
    EXPECT_LT(seconds, 25.0);
    DeleteFileW(log.c_str());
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
        if (line.find("|cmd|") != std::string::npos) calls.push_back(line);
    return calls;
}

class SeamedSelfRemoval : public EndToEnd {
protected:
    void SetUp() override { EndToEnd::SetUp(); DeleteFileW(CallLog().c_str()); }
    void TearDown() override { DeleteFileW(CallLog().c_str()); EndToEnd::TearDown(); }
    static std::wstring Seamed() { return BinDir() + L"\\uninstaller_seamed.exe"; }
};
}

TEST_F(SeamedSelfRemoval, HelpFromTheInstallFolderIsAnsweredByTheCopyWhichStays)
{
    InstallSpec spec;
    spec.uninstallerFrom = Seamed();
    Installed installed = Install(spec);
    RunResult run = RunUninstaller(L"--help", installed.uninstallerPath);
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_TRUE(WaitUntil([] { return PathExists(TempCopy()); }, 10000));
    // The copy has no console (its parent is the first run), so it shows the help in a message
    // box; it never reaches the end-of-run routine, so nothing deletes it.
    ASSERT_TRUE(WaitUntil([] { return FindWindowW(nullptr, L"Help") != nullptr; }, 10000));
    PostMessageW(FindWindowW(nullptr, L"Help"), WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([] { return KillProcessesNamed(L"uninstaller_temp.exe") == 0; }, 10000));
    EXPECT_TRUE(StartedCommandInterpreters().empty());
    EXPECT_TRUE(PathExists(TempCopy()));
    EXPECT_TRUE(RecordExists(installed.hive));
}

TEST_F(SeamedSelfRemoval, OnlyARunWithAutoDeleteDeletesItsOwnFile)
{
    const std::wstring elsewhere = BinDir() + L"\\uninstaller_elsewhere.exe";
    ASSERT_TRUE(CopyFileW(Seamed().c_str(), elsewhere.c_str(), FALSE));
    Install({});
    RunResult run = RunUninstaller(L"--silent", elsewhere);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(StartedCommandInterpreters().empty());
    Install({});
    RunResult deleting = RunUninstaller(L"--silent --auto-delete", elsewhere);
    EXPECT_EQ(deleting.exitCode, 0u);
    const auto calls = StartedCommandInterpreters();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "open|cmd|/c \"timeout /t 3 && del \"%VARN_UNINSTALLER_FILE%\"\"");
    EXPECT_TRUE(WaitUntil([&] { return !PathExists(elsewhere); }, 15000));
    DeleteFileW(elsewhere.c_str());
}
