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
