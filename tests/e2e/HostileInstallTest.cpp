// Records and install folders that must not lead to deleting the wrong thing.
#include "E2ESupport.h"
#include "Errors.h"
#include "Registry.h"
#include "Strings.h"

using namespace Fixture;

namespace {
void SetInstallLocation(HKEY hive, const std::wstring& location)
{
    Platform::TRegistry reg;
    reg.SetRootKey(hive);
    ASSERT_TRUE(reg.OpenKey(RecordKeyPath(), false));
    reg.WriteString(L"InstallLocation", location);
}

std::wstring Env(const wchar_t* name)
{
    wchar_t buffer[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(name, buffer, MAX_PATH);
    return std::wstring(buffer, n);
}

void WriteEmptyFile(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}
}

TEST_F(EndToEnd, SystemAndUserFoldersAreNeverDeleted)
{
    for (const std::wstring& location : {std::wstring(L"C:\\"), Env(L"USERPROFILE"), Env(L"USERPROFILE") + L"\\"}) {
        RemoveEverything();
        InstallSpec spec;
        spec.writeInstallLocation = false;
        Installed installed = Install(spec);
        SetInstallLocation(installed.hive, location);
        std::wstring canary = Platform::ExcludeTrailingBackslash(location) + L"\\varn_canary.txt";
        WriteEmptyFile(canary);
        RunResult run = RunUninstaller(L"--silent");
        std::string what = Platform::ToUtf8(location);
        EXPECT_EQ(run.exitCode, 1u) << what;
        LineList lines = Lines(run.output);
        ASSERT_EQ(lines.size(), 4u) << run.output;
        EXPECT_EQ(lines[2].rfind("<!> ", 0), 0u) << lines[2];
        EXPECT_NE(lines[2].find(what), std::string::npos) << lines[2];
        EXPECT_EQ(lines[3], "<!> Error: an error occured");
        EXPECT_TRUE(PathExists(canary)) << what;
        DeleteFileW(canary.c_str());
    }
}

TEST_F(EndToEnd, AFileHeldOpenFailsTheRunAndIsNamed)
{
    Installed installed = Install({});
    std::wstring held = installed.installDir + L"\\held.log";
    HANDLE h = CreateFileW(held.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    RunResult run = RunUninstaller(L"--silent");
    CloseHandle(h);
    EXPECT_EQ(run.exitCode, 1u);
    LineList lines = Lines(run.output);
    ASSERT_GE(lines.size(), 4u) << run.output;
    EXPECT_NE(run.output.find("<!> Could not delete \"" + Platform::ToUtf8(held) + "\""), std::string::npos)
        << run.output;
    EXPECT_EQ(lines.back(), "<!> Error: an error occured");
    EXPECT_TRUE(PathExists(held));
    EXPECT_FALSE(PathExists(installed.exePath));
    EXPECT_FALSE(PathExists(installed.dataDir));   // leftovers do not stop the rest
}

TEST_F(EndToEnd, ALinkInsideTheInstallFolderIsRemovedWithoutTouchingItsTarget)
{
    Installed installed = Install({});
    std::wstring target = Env(L"USERPROFILE") + L"\\Documents\\Varn precious";
    WriteFile(target + L"\\keep.txt", "keep me");
    WriteFile(target + L"\\inner\\keep too.txt", "and me");
    ASSERT_TRUE(MakeDirectoryLink(installed.installDir + L"\\linked", target));
    RunResult run = RunUninstaller(L"--silent");
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_FALSE(PathExists(installed.installDir));
    EXPECT_TRUE(PathExists(target + L"\\keep.txt"));
    EXPECT_TRUE(PathExists(target + L"\\inner\\keep too.txt"));
    DeleteFileW((target + L"\\inner\\keep too.txt").c_str());
    RemoveDirectoryW((target + L"\\inner").c_str());
    DeleteFileW((target + L"\\keep.txt").c_str());
    RemoveDirectoryW(target.c_str());
}

// Errors that no step catches: a silent run names them on the console and ends with 1, and
// never shows a window (which would keep a script waiting).
TEST_F(EndToEnd, AnUncaughtErrorInASilentRunIsReportedOnTheConsole)
{
    Installed installed = Install({});
    HANDLE link = CreateFileW(installed.desktopLink.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(link, INVALID_HANDLE_VALUE);
    RunResult run = RunUninstaller(L"--silent", UninstallerExe());
    CloseHandle(link);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1u);
    LineList lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 3u) << run.output;
    EXPECT_EQ(lines[1], "(!) Uninstall type: silent");
    EXPECT_EQ(lines[2].rfind("<!> ", 0), 0u);
    EXPECT_NE(lines[2].find(Platform::ToUtf8(installed.desktopLink)), std::string::npos) << lines[2];
    EXPECT_TRUE(RecordExists(installed.hive));   // the run stopped at the first step

    // Without a console it only tells through the exit code.
    HANDLE again = CreateFileW(installed.desktopLink.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               0, nullptr);
    RunResult direct = RunDirect(UninstallerExe(), L"--silent", 30000);
    CloseHandle(again);
    EXPECT_FALSE(direct.timedOut);
    EXPECT_EQ(direct.exitCode, 1u);
    EXPECT_EQ(direct.output, "");
}

TEST_F(EndToEnd, ATempCopyThatCannotBeReplacedEndsTheRunWithAnError)
{
    Installed installed = Install({});
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring copy = std::wstring(temp) + L"uninstaller_temp.exe";
    WriteFile(copy, "an earlier copy, still in use");
    HANDLE held = CreateFileW(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    RunResult run = RunUninstaller(L"--silent", installed.uninstallerPath);
    CloseHandle(held);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1u);
    LineList lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 1u) << run.output;
    EXPECT_EQ(lines[0].rfind("<!> ", 0), 0u);
    EXPECT_TRUE(RecordExists(installed.hive));
    EXPECT_TRUE(PathExists(installed.installDir));
}
