// The application registration and the shortcuts in a silent removal: the shipped program takes
// the Start-menu shortcut, the AppUserModelId key and the notification icon of the scope with it
// in its first step (a build configured to keep them leaves all three), and every shortcut goes
// by where it leads: into the install folder that the run deletes, or nowhere, it is removed;
// to a program elsewhere, or into a folder the run refuses, it stays (the registration with it).
#include "E2ESupport.h"
#include "Errors.h"
#include "Strings.h"

using namespace Fixture;

namespace {

std::wstring KeepingRegistration() { return BinDir() + L"\\uninstaller_keepregistration.exe"; }

// One flag covers all three traces: they must be all there or all gone, so a partial removal fails
// with either value.
void ExpectRegistration(const Installed& installed, bool present)
{
    EXPECT_EQ(PathExists(installed.programsLink), present);
    EXPECT_EQ(RegistrationKeyExists(installed.hive), present);
    EXPECT_EQ(PathExists(installed.notificationIcon), present);
}

Installed InstallRegistered(Scope scope)
{
    InstallOptions options;
    options.scope = scope;
    options.withRegistration = true;
    Installed installed = Install(options);
    ExpectRegistration(installed, true);
    return installed;
}

// Another program of the same name somewhere else, as a second copy of Orbitune in a folder of
// its own is: its shortcuts are none of this removal's business.
std::wstring OtherProgram()
{
    const std::wstring program = DefaultInstallDir(Scope::ThisUser) + L" Elsewhere\\Orbitune.exe";
    WriteFile(program, "another program");
    return program;
}

void RemoveOtherProgram()
{
    const std::wstring program = DefaultInstallDir(Scope::ThisUser) + L" Elsewhere\\Orbitune.exe";
    DeleteFileW(program.c_str());
    RemoveDirectoryW(Platform::ExcludeTrailingBackslash(Platform::ExtractFilePath(program)).c_str());
}
}

TEST_F(EndToEnd, TheShippedProgramRemovesTheRegistrationOfTheScope)
{
    for (Scope scope : {Scope::ThisUser, Scope::AllUsers}) {
        SCOPED_TRACE(scope == Scope::ThisUser ? "this user" : "all users");
        RemoveEverything();
        Installed installed = InstallRegistered(scope);
        RunResult run = RunUninstaller(L"--silent");
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(Lines(run.output), SilentSuccess);
        ExpectRegistration(installed, false);
        EXPECT_FALSE(PathExists(installed.desktopLink));
        EXPECT_FALSE(RecordExists(installed.hive));
        EXPECT_FALSE(PathExists(installed.installDir));
    }
}

TEST_F(EndToEnd, ABuildConfiguredToKeepTheRegistrationLeavesIt)
{
    Installed installed = InstallRegistered(Scope::ThisUser);
    RunResult run = RunUninstaller(L"--silent", KeepingRegistration());
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.output), SilentSuccess);
    ExpectRegistration(installed, true);
    EXPECT_FALSE(PathExists(installed.desktopLink));
    EXPECT_FALSE(RecordExists(installed.hive));
}

TEST_F(EndToEnd, AShortcutGoesByWhereItLeads)
{
    struct Case {
        const char* name;
        std::function<void(const Installed&)> change;   // what becomes of the desktop shortcut
        bool removed;
    };
    const Case cases[] = {
        {"into the install folder", [](const Installed&) {}, true},
        {"to a program elsewhere", [](const Installed& i) { MakeShortcut(i.desktopLink, OtherProgram()); }, false},
        {"to a file that does not exist",
         [](const Installed& i) { MakeShortcut(i.desktopLink, L"C:\\Program Files\\Nothing Here\\Orbitune.exe"); }, true},
        {"nowhere: the file is no shell link", [](const Installed& i) { WriteFile(i.desktopLink, "not a link"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveEverything();
        Installed installed = Install({});
        c.change(installed);
        RunResult run = RunUninstaller(L"--silent");
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(Lines(run.output), SilentSuccess);
        EXPECT_EQ(PathExists(installed.desktopLink), !c.removed);
        EXPECT_FALSE(RecordExists(installed.hive));
        DeleteFileW(installed.desktopLink.c_str());
    }
    RemoveOtherProgram();
}

TEST_F(EndToEnd, TheRegistrationOfAProgramElsewhereStaysWithItsShortcut)
{
    Installed installed = InstallRegistered(Scope::ThisUser);
    // The Start-menu shortcut of the registration leads to another copy of the program.
    MakeShortcut(installed.programsLink, OtherProgram(), AppModelID());
    RunResult run = RunUninstaller(L"--silent");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.output), SilentSuccess);
    EXPECT_TRUE(PathExists(installed.programsLink));
    EXPECT_TRUE(RegistrationKeyExists(installed.hive));
    EXPECT_FALSE(PathExists(installed.installDir));
    EXPECT_FALSE(RecordExists(installed.hive));
    RemoveOtherProgram();
}

TEST_F(EndToEnd, AShortcutIntoARefusedFolderStaysWithTheFolder)
{
    InstallOptions options;
    options.withRegistration = true;
    Installed installed = Install(options);
    // Without the application's own files the folder is not the application's: nothing in it
    // goes, and nothing that leads into it.
    ASSERT_TRUE(DeleteFileW(LongName(installed.exePath).c_str()));
    ASSERT_TRUE(DeleteFileW(LongName(installed.uninstallerPath).c_str()));
    RunResult run = RunUninstaller(L"--silent");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_TRUE(PathExists(installed.desktopLink));
    EXPECT_TRUE(PathExists(installed.programsLink));
    EXPECT_TRUE(RegistrationKeyExists(installed.hive));
    EXPECT_TRUE(PathExists(installed.installDir));
    EXPECT_TRUE(RecordExists(installed.hive));
}
