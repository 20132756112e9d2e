// A silent removal started from cmd: exit code, console lines, and what is left on disk and in
// the registry.
#include "E2ESupport.h"
#include "Errors.h"

using namespace Fixture;

namespace {
// The whole console text in order. Tests compare the full list, so an extra, missing or reordered
// line fails, and the empty first entry requires a blank line before the messages.
const LineList SilentSuccess = {"", "(!) Uninstall type: silent", "(!) Successfully uninstalled!"};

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
    // The application keeps its registration and with it the Start-menu shortcut.
    EXPECT_TRUE(PathExists(installed.programsLink));
}

TEST_F(EndToEnd, AllUsersSilentRemoval)
{
    InstallSpec spec;
    spec.scope = Scope::AllUsers;
    Installed installed = Install(spec);
    RunResult run = RunUninstaller(L"--silent");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.output), SilentSuccess);
    ExpectAllGone(installed);
    // ExpectAllGone looked only in the hive of this install; this also rules out a record in the
    // per-user hive after a machine-wide removal.
    EXPECT_FALSE(RecordExists(HKEY_CURRENT_USER));
}

TEST_F(EndToEnd, CurrentUserRecordWinsOverTheMachineOne)
{
    InstallSpec machineSpec;
    machineSpec.scope = Scope::AllUsers;
    machineSpec.withData = false;
    Installed machine = Install(machineSpec);
    // Both installs now exist at once, so the run has to choose one of them.
    Installed user = Install({});
    RunResult run = RunUninstaller(L"--silent");
    EXPECT_EQ(run.exitCode, 0u);
    ExpectAllGone(user);
    // One run removes one install: the machine-wide record and its folder must both survive, or
    // the user's run would have taken more than the install it chose.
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

TEST_F(EndToEnd, RecordWithoutInstallLocationRemovesWhatItKnows)
{
    InstallSpec spec;
    // The record itself exists, so the run doesn't end with code 10; it only lacks the value that
    // names the program folder.
    spec.writeInstallLocation = false;
    Installed installed = Install(spec);
    RunResult run = RunUninstaller(L"--silent");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.output), SilentSuccess);
    EXPECT_FALSE(RecordExists(installed.hive));
    EXPECT_FALSE(PathExists(installed.dataDir));
    // This is why ExpectAllGone is not used here: success is reported although the program folder
    // stays.
    EXPECT_TRUE(PathExists(installed.installDir));   // nothing names it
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
