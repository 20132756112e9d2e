// Checks of the fixtures themselves, where a fault would mislead the end-to-end tests: what
// Install writes, that RemoveEverything leaves nothing, the shortcuts, the stand-ins, the runners.
#include <gtest/gtest.h>
#include <shobjidl.h>
#include "Errors.h"
#include "Handles.h"
#include "OrbituneFixture.h"
#include "Registry.h"
#include "Strings.h"
#include "Varn.Files.h"
#include "Varn.WindowsRT.AppRegistration.h"

using namespace Fixture;

namespace {

// Every test starts and ends with RemoveEverything, so what an aborted run left behind cannot
// reach the next one, and TearDown runs after a failed ASSERT as well. Outside the throwaway
// prefix RemoveEverything throws, so each test then fails in SetUp before its body can touch
// anything.
class FixtureTest : public ::testing::Test {
protected:
    void SetUp() override { RemoveEverything(); }
    void TearDown() override { RemoveEverything(); }
};

// Loads the .lnk file through IPersistFile and asks the link object for its path. A failure on the
// way gives an empty string, which then fails the comparison with exePath.
std::wstring LinkTarget(const std::wstring& linkPath)
{
    // Declared before the interface pointers, so it is destroyed after them and COM is still up
    // when they are released.
    Platform::ComScope com;
    Platform::ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid())))
        return {};
    auto file = link.As<IPersistFile>();
    if (!file || FAILED(file->Load(linkPath.c_str(), STGM_READ))) return {};
    wchar_t target[MAX_PATH] = {};
    if (FAILED(link->GetPath(target, MAX_PATH, nullptr, 0))) return {};
    return target;
}

DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

} // namespace

TEST_F(FixtureTest, InstallWritesEverythingAndRemoveEverythingLeavesNothing)
{
    for (Scope scope : {Scope::ThisUser, Scope::AllUsers}) {
        SCOPED_TRACE(scope == Scope::ThisUser ? "this user" : "all users");
        InstallOptions options;
        options.scope = scope;
        Installed app = Install(options);
        HKEY hive = scope == Scope::ThisUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
        HKEY other = scope == Scope::ThisUser ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        EXPECT_EQ(app.hive, hive);
        EXPECT_EQ(app.installDir, DefaultInstallDir(scope));
        ASSERT_TRUE(RecordExists(hive));
        EXPECT_FALSE(RecordExists(other));
        {
            Platform::TRegistry reg(KEY_READ | KEY_WOW64_64KEY);
            reg.SetRootKey(hive);
            ASSERT_TRUE(reg.OpenKeyReadOnly(RecordKeyPath()));
            EXPECT_EQ(reg.ReadString(L"InstallLocation"), app.installDir);
            EXPECT_EQ(reg.ReadString(L"DisplayVersion"), L"2.4.1.0");
            EXPECT_EQ(reg.ReadString(L"DisplayName"), L"Varn's Orbitune");
        }
        EXPECT_TRUE(PathExists(app.exePath));
        EXPECT_TRUE(PathExists(app.uninstallerPath));
        EXPECT_TRUE(Attributes(app.installDir + L"\\license.txt") & FILE_ATTRIBUTE_READONLY);
        EXPECT_TRUE(Attributes(app.installDir + L"\\config\\hidden.dat") & FILE_ATTRIBUTE_HIDDEN);
        EXPECT_TRUE(Attributes(app.installDir + L"\\config\\system.dat") & FILE_ATTRIBUTE_SYSTEM);
        EXPECT_TRUE(Attributes(app.installDir + L"\\cache\\deep\\deeper\\blob1.bin") & FILE_ATTRIBUTE_READONLY);
        EXPECT_TRUE(PathExists(app.dataDir + L"\\playlists\\favourites.m3u"));
        EXPECT_TRUE(PathExists(app.desktopLink));
        EXPECT_TRUE(PathExists(app.programsLink));

        RemoveEverything();
        EXPECT_FALSE(RecordExists(HKEY_CURRENT_USER));
        EXPECT_FALSE(RecordExists(HKEY_LOCAL_MACHINE));
        for (const std::wstring& path : {app.installDir, app.dataDir, app.desktopLink, app.programsLink})
            EXPECT_FALSE(PathExists(path)) << Platform::ToUtf8(path);
    }
}

TEST_F(FixtureTest, SpecOptionsShapeTheRecordAndTheFolders)
{
    InstallOptions options;
    options.installDir = DefaultInstallDir(Scope::ThisUser) + L" Custom";
    options.trailingBackslash = true;
    options.withData = false;
    options.withShortcuts = false;
    options.copyUninstaller = false;
    options.displayVersion = L"3.0.0.7";
    Installed app = Install(options);
    Platform::TRegistry reg(KEY_READ | KEY_WOW64_64KEY);
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKeyReadOnly(RecordKeyPath()));
    EXPECT_EQ(reg.ReadString(L"InstallLocation"), options.installDir + L"\\");
    EXPECT_EQ(reg.ReadString(L"DisplayVersion"), L"3.0.0.7");
    reg.CloseKey();
    EXPECT_TRUE(PathExists(app.exePath));
    EXPECT_FALSE(PathExists(app.uninstallerPath));
    EXPECT_FALSE(PathExists(app.dataDir));
    EXPECT_TRUE(app.desktopLink.empty());

    options.writeInstallLocation = false;
    Install(options);
    ASSERT_TRUE(reg.OpenKeyReadOnly(RecordKeyPath()));
    EXPECT_FALSE(reg.ValueExists(L"InstallLocation"));
    reg.CloseKey();

    RemoveEverything();   // a folder Install made outside the defaults goes too
    EXPECT_FALSE(PathExists(app.installDir));
}

TEST_F(FixtureTest, ShortcutsLoadBackPointAtTheProgramAndLieWhereTheUninstallerLooks)
{
    Installed user = Install({});
    EXPECT_TRUE(Platform::SameText(LinkTarget(user.desktopLink), user.exePath));
    EXPECT_TRUE(Platform::SameText(LinkTarget(user.programsLink), user.exePath));
    using namespace Varn::Files;
    EXPECT_TRUE(Platform::SameText(user.desktopLink, GetUserFolderPath(TUserFolderKind::Desktop) + L"\\Varn's Orbitune.lnk"));
    EXPECT_TRUE(Platform::SameText(user.programsLink, GetUserFolderPath(TUserFolderKind::Programs) + L"\\Varn's Orbitune.lnk"));

    InstallOptions all;
    all.scope = Scope::AllUsers;
    Installed common = Install(all);
    EXPECT_TRUE(Platform::SameText(LinkTarget(common.desktopLink), common.exePath));
    EXPECT_TRUE(Platform::SameText(common.desktopLink,
                                   GetCommonFolderPath(TCommonFolderKind::CommonDesktop) + L"\\Varn's Orbitune.lnk"));
    EXPECT_TRUE(Platform::SameText(common.programsLink,
                                   GetCommonFolderPath(TCommonFolderKind::CommonPrograms) + L"\\Varn's Orbitune.lnk"));
}

TEST_F(FixtureTest, RegistrationLiesWhereTheApplicationRegistrationLooks)
{
    for (Scope scope : {Scope::ThisUser, Scope::AllUsers}) {
        SCOPED_TRACE(scope == Scope::ThisUser ? "this user" : "all users");
        InstallOptions options;
        options.scope = scope;
        options.withShortcuts = false;
        options.withRegistration = true;
        Installed app = Install(options);
        const bool global = scope == Scope::AllUsers;
        EXPECT_TRUE(Platform::SameText(LinkTarget(app.programsLink), app.exePath));
        EXPECT_TRUE(app.desktopLink.empty());
        EXPECT_TRUE(RegistrationKeyExists(app.hive));
        EXPECT_FALSE(RegistrationKeyExists(global ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE));
        {
            Platform::TRegistry reg(KEY_READ);
            reg.SetRootKey(app.hive);
            ASSERT_TRUE(reg.OpenKeyReadOnly(RegistrationKeyPath()));
            EXPECT_EQ(reg.ReadString(L"DisplayName"), L"Varn's Orbitune");
            EXPECT_EQ(reg.ReadString(L"IconUri"), app.notificationIcon);
        }
        Platform::IconHandle icon(static_cast<HICON>(
            LoadImageW(nullptr, app.notificationIcon.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE)));
        EXPECT_TRUE(icon);

        Varn::WindowsRT::AppRegistration::TAppRegistration registration;
        registration.SetAppUserModelID(AppModelID());
        registration.SetAppName(L"Varn's Orbitune");
        EXPECT_TRUE(registration.Registered(global));
        EXPECT_FALSE(registration.Registered(!global));
        EXPECT_EQ(registration.NotificationIconPath(), app.notificationIcon);

        RemoveEverything();
        EXPECT_FALSE(registration.RegisteredAny());
        EXPECT_FALSE(PathExists(app.notificationIcon));
    }
}

TEST_F(FixtureTest, StandInRunsUntilEndedAndRemoveEverythingEndsIt)
{
    Installed app = Install({});
    DWORD pid = StartStandIn(app.exePath);
    ASSERT_NE(pid, 0u);   // it reached its wait
    EXPECT_TRUE(IsProcessAlive(pid));
    RemoveEverything();
    EXPECT_TRUE(WaitUntil([&] { return !IsProcessAlive(pid); }, 5000));
    EXPECT_FALSE(PathExists(app.installDir));   // the running program no longer holds its file
}

TEST_F(FixtureTest, RunnersReportOutputAndExitCodes)
{
    // One line goes to standard output and one to standard error. Both must turn up, as
    // RunWithPipe hands the same pipe to both, and cmd must pass on the 7.
    RunResult echo = RunFromCmd(L"echo first line& echo second line 1>&2& exit /b 7");
    EXPECT_FALSE(echo.timedOut);
    EXPECT_EQ(echo.exitCode, 7u);
    EXPECT_NE(echo.output.find("first line"), std::string::npos) << echo.output;
    EXPECT_NE(echo.output.find("second line"), std::string::npos) << echo.output;

    // A quoted program path with arguments: cmd must keep the quotes.
    std::wstring timeoutExe = BinDir() + L"\\timeout.exe";
    RunResult quoted = RunFromCmd(L"\"" + timeoutExe + L"\" /t 0 /nobreak");
    EXPECT_EQ(quoted.exitCode, 0u) << quoted.output;

    RunResult bad = RunDirect(timeoutExe, L"/x");
    EXPECT_EQ(bad.exitCode, 1u);
    EXPECT_NE(bad.output.find("Invalid syntax"), std::string::npos) << bad.output;

    // The program would wait 5 seconds but gets 500 ms, so the runner has to end it.
    RunResult slow = RunDirect(L"C:\\windows\\system32\\timeout.exe", L"/t 5", 500);
    EXPECT_TRUE(slow.timedOut);
}

TEST_F(FixtureTest, TimeoutInThePrefixWaitsThenLetsTheNextCommandRun)
{
    std::wstring marker = DefaultInstallDir(Scope::ThisUser) + L"\\marker.txt";
    WriteFile(marker, "x");
    DWORD start = GetTickCount();
    // With && the del runs only if timeout returned 0, so the missing marker proves both that the
    // wait succeeded and that the next command ran.
    RunResult run = RunFromCmd(L"timeout /t 1 /nobreak > NUL && del \"" + marker + L"\"");
    DWORD took = GetTickCount() - start;
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    // The bound is 900 and not 1000 because GetTickCount moves in steps of some 10 to 16 ms, and a
    // wait of one second may measure slightly short.
    EXPECT_GE(took, 900u);
    EXPECT_FALSE(PathExists(marker));
}

TEST_F(FixtureTest, DirectoryLinkShowsAsReparsePointOverItsTarget)
{
    std::wstring base = DefaultInstallDir(Scope::ThisUser);
    WriteFile(base + L"\\target\\keep.txt", "keep");
    ASSERT_TRUE(MakeDirectoryLink(base + L"\\link", base + L"\\target"));
    DWORD attributes = Attributes(base + L"\\link");
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(PathExists(base + L"\\link\\keep.txt"));
    RemoveEverything();
    EXPECT_FALSE(PathExists(base));
}

// The end-to-end tests rely on this check to see a run reach past the install folder.
TEST_F(FixtureTest, ANeighbourFolderThatChangedIsNoticed)
{
    ASSERT_TRUE(InThrowawayPrefix());
    Installed app = Install({});
    EXPECT_TRUE(PathExists(app.neighbourDir + L"\\notes.txt"));
    EXPECT_TRUE(ChangedNeighbours().empty());
    // The new text replaces the one that NeighbourContent gives, so the folder counts as changed
    // although its file names are the same.
    WriteFile(app.neighbourDir + L"\\notes.txt", "changed");
    EXPECT_EQ(ChangedNeighbours(), std::vector<std::wstring>{app.neighbourDir});
    // Install rewrites each neighbour file, which makes the comparison match again. The folder
    // stays listed once, so the next change is reported once.
    Install({});   // written anew
    EXPECT_TRUE(ChangedNeighbours().empty());
    SetFileAttributesW((app.neighbourDir + L"\\keep\\inner.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW((app.neighbourDir + L"\\keep\\inner.dat").c_str());
    // The contents still there are right and only a file is missing, which makes the list of found
    // files shorter than the expected one.
    EXPECT_EQ(ChangedNeighbours().size(), 1u);
    RemoveEverything();
    EXPECT_FALSE(PathExists(app.neighbourDir));
}
