// What a run tells must be what happened: install locations in the forms installers write them,
// a run from the install folder however it is spelled, read-only files of ours, an elevation that
// did not take, and a console that went away.
#include <fstream>
#include "E2ESupport.h"
#include "Errors.h"
#include "Handles.h"
#include "Strings.h"

using namespace Fixture;

namespace {
const LineList NoFolderNamed = {"", "(!) Uninstall type: silent",
                                "<!> The install record names no install folder; the application's files were not looked for",
                                "<!> Error: an error occured"};

void SetValue(HKEY hive, DWORD type, const void* data, DWORD size)
{
    Platform::RegKey key;
    ASSERT_EQ(RegOpenKeyExW(hive, RecordKeyPath().c_str(), 0, KEY_SET_VALUE | KEY_WOW64_64KEY, key.Put()), 0);
    ASSERT_EQ(RegSetValueExW(key.Get(), L"InstallLocation", 0, type, static_cast<const BYTE*>(data), size), 0);
}

void SetText(HKEY hive, const std::wstring& text, DWORD type = REG_SZ)
{
    SetValue(hive, type, text.c_str(), DWORD((text.size() + 1) * sizeof(wchar_t)));
}


std::wstring Env(const wchar_t* name)
{
    wchar_t buffer[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(name, buffer, MAX_PATH);
    return std::wstring(buffer, n);
}

void ExpectRemoved(const Installed& installed)
{
    EXPECT_FALSE(RecordExists(installed.hive));
    EXPECT_FALSE(PathExists(installed.installDir));
    EXPECT_FALSE(PathExists(installed.dataDir));
    EXPECT_FALSE(PathExists(installed.desktopLink));
}
}

TEST_F(EndToEnd, InstallLocationsInTheFormsInstallersWrite)
{
    struct Case { const char* what; std::function<void(const Installed&)> write; } cases[] = {
        {"expandable string", [](const Installed& i) {
             std::wstring tail = i.installDir.substr(Env(L"LOCALAPPDATA").size());
             SetText(i.hive, L"%LOCALAPPDATA%" + tail, REG_EXPAND_SZ);
         }},
        {"quoted, with blanks around", [](const Installed& i) { SetText(i.hive, L"  \"" + i.installDir + L"\\\" "); }},
        {"multi-string", [](const Installed& i) {
             std::wstring both = i.installDir + L'\0' + L"C:\\elsewhere" + L'\0';
             SetValue(i.hive, REG_MULTI_SZ, both.c_str(), DWORD((both.size() + 1) * sizeof(wchar_t)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveEverything();
        Installed installed = Install({});
        c.write(installed);
        RunResult run = RunUninstaller(L"--silent");
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(Lines(run.output), SilentSuccess);
        ExpectRemoved(installed);
    }
}

// A value of a kind that names no folder is as good as none: it never stops the start-up.
TEST_F(EndToEnd, AnInstallLocationThatIsNoTextNamesNoFolder)
{
    Installed installed = Install({});
    const DWORD number = 42;
    SetValue(installed.hive, REG_DWORD, &number, sizeof number);
    RunResult help = RunUninstaller(L"--help");
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_EQ(Lines(help.output).front(), "Avalabile Parameters:");
    RunResult run = RunUninstaller(L"--silent");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(Lines(run.output), NoFolderNamed);
    EXPECT_FALSE(RecordExists(installed.hive));
    EXPECT_FALSE(PathExists(installed.dataDir));
    EXPECT_TRUE(PathExists(installed.exePath));   // nothing names it
}

TEST_F(EndToEnd, AnInstallFolderThatIsGoneCountsAsRemoved)
{
    Installed installed = Install({});
    const std::wstring gone = L"C:\\varn-e2e-gone\\Varn's Orbitune";
    SetText(installed.hive, gone);
    RunResult run = RunUninstaller(L"--silent");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.output), (LineList{"", "(!) Uninstall type: silent",
                                           "(!) The install folder is already gone: \"" + Platform::ToUtf8(gone) + "\"",
                                           "(!) Successfully uninstalled!"}));
    EXPECT_FALSE(RecordExists(installed.hive));
    EXPECT_FALSE(PathExists(installed.dataDir));
}

// However the record spells the install folder, a run from it (or from a folder below it) moves
// to the temporary copy first, and that copy removes everything, the first run's file included.
TEST_F(EndToEnd, ARunFromTheInstallFolderIsRecognisedHoweverTheRecordSpellsIt)
{
    struct Case { const char* what; std::function<std::wstring(const Installed&)> location;
                  std::function<std::wstring(const Installed&)> exe; } cases[] = {
        {"forward slashes", [](const Installed& i) { std::wstring s = i.installDir; std::replace(s.begin(), s.end(), L'\\', L'/'); return s; },
         [](const Installed& i) { return i.uninstallerPath; }},
        {"a dot and a trailing backslash", [](const Installed& i) {
             return Platform::ExtractFilePath(i.installDir) + L".\\" + Platform::ExtractFileName(i.installDir) + L"\\"; },
         [](const Installed& i) { return i.uninstallerPath; }},
        {"a short name", [](const Installed& i) {
             wchar_t buffer[MAX_PATH];
             DWORD n = GetShortPathNameW(i.installDir.c_str(), buffer, MAX_PATH);
             return std::wstring(buffer, n); },
         [](const Installed& i) { return i.uninstallerPath; }},
        {"the program in a subfolder", [](const Installed& i) { return i.installDir; },
         [](const Installed& i) {
             std::wstring sub = i.installDir + L"\\tools\\uninstaller.exe";
             CreateDirectoryW((i.installDir + L"\\tools").c_str(), nullptr);
             CopyFileW(UninstallerExe().c_str(), sub.c_str(), FALSE);
             return sub; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveEverything();
        Installed installed = Install({});
        const std::wstring location = c.location(installed);
        ASSERT_NE(location, installed.installDir + L"x");
        SetText(installed.hive, location);
        RunResult run = RunUninstaller(L"--silent", c.exe(installed));
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(Lines(run.output), SilentSuccess);   // the copy's lines, through the first run
        EXPECT_TRUE(WaitUntil([&] { return !RecordExists(installed.hive) && !PathExists(installed.installDir); }, 30000))
            << Platform::ToUtf8(location);
        EXPECT_FALSE(PathExists(installed.dataDir));
        EXPECT_TRUE(WaitUntil([] { return !TempCopyLeft(); }, 15000));
    }
}

// A read-only uninstaller (as some deployment tools leave program files) hands a normal file to
// its copy, which then deletes itself; a read-only copy an earlier run left behind is replaced.
TEST_F(EndToEnd, AReadOnlyUninstallerRunsTwiceFromItsInstallFolder)
{
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        RemoveEverything();
        // A standard user's run: its copy goes into %TEMP%, where an earlier one may be left.
        InstallOptions options;
        options.uninstallerFrom = SeamedExe();
        Installed installed = Install(options);
        ASSERT_TRUE(SetFileAttributesW(installed.uninstallerPath.c_str(), FILE_ATTRIBUTE_READONLY));
        if (run == 2) {
            WriteFile(UserTempCopy(), "left read-only by an earlier run");
            ASSERT_TRUE(SetFileAttributesW(UserTempCopy().c_str(), FILE_ATTRIBUTE_READONLY));
        }
        RunResult result = RunUninstaller(L"--silent", installed.uninstallerPath);
        EXPECT_EQ(result.exitCode, 0u) << result.output;
        EXPECT_TRUE(WaitUntil([&] { return !RecordExists(installed.hive) && !PathExists(installed.installDir); }, 30000));
        EXPECT_TRUE(WaitUntil([] { return !TempCopyLeft(); }, 15000));
    }
}

TEST_F(EndToEnd, AReadOnlyShortcutIsDeletedLikeAReadOnlyFile)
{
    Installed installed = Install({});
    ASSERT_TRUE(SetFileAttributesW(installed.desktopLink.c_str(), FILE_ATTRIBUTE_READONLY));
    RunResult run = RunUninstaller(L"--silent");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.output), SilentSuccess);
    ExpectRemoved(installed);
}

// A script that pipes the output into a program which ends early: the removal goes on, and the
// exit code still tells its outcome.
TEST_F(EndToEnd, AConsoleThatGoesAwayNeverStopsTheRemoval)
{
    Installed installed = Install({});
    RunResult run = RunFromCmdWithoutReader(Quoted(UninstallerExe()) + L" --silent");
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    ExpectRemoved(installed);

    Installed again = Install({});
    HANDLE held = CreateFileW((again.installDir + L"\\held.log").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
    RunResult failed = RunFromCmdWithoutReader(Quoted(UninstallerExe()) + L" --silent");
    CloseHandle(held);
    EXPECT_EQ(failed.exitCode, 1u);
}
