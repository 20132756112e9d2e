// A run started from the install folder moves to a temporary copy, and that copy deletes its
// own file a few seconds after it ends.
#include <chrono>
#include "E2ESupport.h"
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

TEST_F(EndToEnd, RunFromTheInstallFolderMovesToATempCopyThatDeletesItself)
{
    Installed installed = Install({});
    // Started through a path in other letter case than the record holds: still the install folder.
    RunResult run = RunUninstaller(L"--silent", Platform::AsciiLower(installed.uninstallerPath));
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output, "");   // the copy's parent is not a console
    ASSERT_TRUE(WaitUntil([&] { return !RecordExists(installed.hive) && !PathExists(installed.installDir); }, 30000));
    auto copyDone = std::chrono::steady_clock::now();
    EXPECT_FALSE(PathExists(installed.dataDir));
    ASSERT_TRUE(WaitUntil([] { return !PathExists(TempCopy()); }, 15000));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - copyDone).count();
    EXPECT_GT(seconds, 2.0);    // cmd waits three seconds before it deletes the file
    EXPECT_LT(seconds, 10.0);
}

TEST_F(EndToEnd, HelpFromTheInstallFolderIsAnsweredByTheCopyWhichStays)
{
    Installed installed = Install({});
    RunResult run = RunUninstaller(L"--help", installed.uninstallerPath);
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_TRUE(WaitUntil([] { return PathExists(TempCopy()); }, 10000));
    // The copy has no console (its parent is the first run), so it shows the help in a message
    // box; it never reaches the end-of-run routine, so nothing deletes it.
    ASSERT_TRUE(WaitUntil([] { return FindWindowW(nullptr, L"Help") != nullptr; }, 10000));
    PostMessageW(FindWindowW(nullptr, L"Help"), WM_CLOSE, 0, 0);
    Sleep(4500);
    KillProcessesNamed(L"uninstaller_temp.exe");
    EXPECT_TRUE(PathExists(TempCopy()));
    EXPECT_TRUE(RecordExists(installed.hive));
}

TEST_F(EndToEnd, ARunFromElsewhereNeverDeletesItsOwnFile)
{
    Installed installed = Install({});
    std::wstring elsewhere = BinDir() + L"\\uninstaller_elsewhere.exe";
    ASSERT_TRUE(CopyFileW(UninstallerExe().c_str(), elsewhere.c_str(), FALSE));
    RunResult run = RunUninstaller(L"--silent", elsewhere);
    EXPECT_EQ(run.exitCode, 0u);
    Sleep(4500);
    EXPECT_TRUE(PathExists(elsewhere));
    DeleteFileW(elsewhere.c_str());
}
