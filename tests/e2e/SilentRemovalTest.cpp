// A silent removal started from cmd: exit code, console lines, and what is left on disk and in
// the registry.
#include "E2ESupport.h"
#include "Errors.h"

using namespace Fixture;

namespace {

// Looks in the hive the install was made for. The data folder is left out on purpose: whether it
// goes depends on the options of the run, so each test that cares checks it separately.
void ExpectAllGone(const Installed& installed)
{
    EXPECT_FALSE(RecordExists(installed.hive));
    EXPECT_FALSE(PathExists(installed.installDir));
    EXPECT_FALSE(PathExists(installed.desktopLink));
}
}

TEST_F(EndToEnd, PerUserSilentRemoval)
{
    Installed installed = Install({});
    RunResult run = RunUninstaller(L"--silent");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.output), SilentSuccess);
    ExpectAllGone(installed);
    EXPECT_FALSE(PathExists(installed.dataDir));
    // Its Start-menu shortcut leads into the folder that went: it goes too.
    EXPECT_FALSE(PathExists(installed.programsLink));
}

TEST_F(EndToEnd, AllUsersSilentRemoval)
{
    InstallOptions options;
    options.scope = Scope::AllUsers;
    Installed installed = Install(options);
    RunResult run = RunUninstaller(L"--silent");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.output), SilentSuccess);
    ExpectAllGone(installed);
    EXPECT_FALSE(RecordExists(HKEY_CURRENT_USER));
}

TEST_F(EndToEnd, CurrentUserRecordWinsOverTheMachineOne)
{
    InstallOptions machineSpec;
    machineSpec.scope = Scope::AllUsers;
    machineSpec.withData = false;
    Installed machine = Install(machineSpec);
    Installed user = Install({});
    RunResult run = RunUninstaller(L"--silent");
    EXPECT_EQ(run.exitCode, 0u);
    ExpectAllGone(user);
    EXPECT_TRUE(RecordExists(HKEY_LOCAL_MACHINE));
    EXPECT_TRUE(PathExists(machine.installDir));
}

TEST_F(EndToEnd, NoRecordEndsWithCode10AndSaysSo)
{
    // No Install call comes first, so there is no record to find.
    RunResult silent = RunUninstaller(L"--silent");
    EXPECT_EQ(silent.exitCode, 10u);
    EXPECT_EQ(Lines(silent.output), LineList{"<!> There is no version of this software installed."});
    // Before the command line is read: even the help ends here.
    RunResult help = RunUninstaller(L"--help");
    EXPECT_EQ(help.exitCode, 10u);
    EXPECT_EQ(Lines(help.output), LineList{"There is no version of this software installed."});
}

TEST_F(EndToEnd, KeepAppDataLeavesTheDataFolder)
{
    Installed installed = Install({});
    RunResult run = RunUninstaller(L"--silent --keep-app-data");
    EXPECT_EQ(run.exitCode, 0u);
    ExpectAllGone(installed);
    // ExpectAllGone has already required the record, program folder and desktop link to be gone,
    // so the option spares the data and nothing else that is checked there.
    EXPECT_TRUE(PathExists(installed.dataDir));
}

// The record is removed with what it names, but the application's files may be anywhere: the
// run says so and cannot end with success.
TEST_F(EndToEnd, RecordWithoutInstallLocationRemovesWhatItKnowsAndSaysWhatItCannot)
{
    InstallOptions options;
    options.writeInstallLocation = false;
    Installed installed = Install(options);
    RunResult run = RunUninstaller(L"--silent");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(Lines(run.output), (LineList{"", "(!) Uninstall type: silent",
                                           "<!> The install record names no install folder; the application's files were not looked for",
                                           "<!> Error: an error occured"}));
    EXPECT_FALSE(RecordExists(installed.hive));
    EXPECT_FALSE(PathExists(installed.dataDir));
    EXPECT_TRUE(PathExists(installed.installDir));   // nothing names it
    // The desktop shortcut leads to a program that is still there.
    EXPECT_TRUE(PathExists(installed.desktopLink));
}

// With APPDATA unset the data folder's path keeps its token: it names no folder, and the run
// may not take that for a folder that is gone.
TEST_F(EndToEnd, ADataFolderWithoutItsAppDataIsRefusedNotTakenForGone)
{
    Installed installed = Install({});
    RunResult run;
    {
        ScopedEnvironment unset(L"APPDATA", nullptr);
        run = RunUninstaller(L"--silent");
    }
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(Lines(run.output), (LineList{"", "(!) Uninstall type: silent",
                                           "<!> Not deleted, the path still holds a %-token: \"%APPDATA%\\Varnel Software\\Orbitune\"",
                                           "<!> The install record is kept", "<!> Error: an error occured"}));
    EXPECT_TRUE(PathExists(installed.dataDir));
    EXPECT_FALSE(PathExists(installed.installDir));
    EXPECT_TRUE(RecordExists(installed.hive));
}

TEST_F(EndToEnd, SilentRunStartedOutsideAConsoleWritesNothing)
{
    Installed installed = Install({});
    // Without console output the exit code is the only report of the run, so the removal is
    // checked on disk and in the registry.
    RunResult run = RunDirect(UninstallerExe(), L"--silent");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output, "");
    ExpectAllGone(installed);
}
