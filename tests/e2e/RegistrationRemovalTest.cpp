// The application registration and a silent removal: a build configured to remove it takes the
// Start-menu shortcut, the AppUserModelId key and the notification icon with it in its first
// step; the shipped program leaves all three.
#include "E2ESupport.h"
#include "Errors.h"

using namespace Fixture;

namespace {
// Compared as a whole with the console lines, the leading empty one included, so a single extra
// warning fails the test.
const LineList SilentSuccess = {"", "(!) Uninstall type: silent", "(!) Successfully uninstalled!"};

std::wstring Unregistering() { return BinDir() + L"\\uninstaller_unregister.exe"; }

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
    InstallSpec spec;
    spec.scope = scope;
    spec.withRegistration = true;
    Installed installed = Install(spec);
    // Without this check, an install that had not written the three traces would let a later check
    // for their absence pass for nothing.
    ExpectRegistration(installed, true);
    return installed;
}
}

TEST_F(EndToEnd, ConfiguredBuildRemovesTheRegistrationOfTheScope)
{
    for (Scope scope : {Scope::ThisUser, Scope::AllUsers}) {
        SCOPED_TRACE(scope == Scope::ThisUser ? "this user" : "all users");
        RemoveEverything();
        Installed installed = InstallRegistered(scope);
        // Option and expected output are the same as for the shipped program below; only the
        // executable differs, so the registration's fate depends on the build.
        RunResult run = RunUninstaller(L"--silent", Unregistering());
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(Lines(run.output), SilentSuccess);
        ExpectRegistration(installed, false);
        EXPECT_FALSE(PathExists(installed.desktopLink));
        EXPECT_FALSE(RecordExists(installed.hive));
        EXPECT_FALSE(PathExists(installed.installDir));
    }
}

TEST_F(EndToEnd, ShippedProgramLeavesTheRegistration)
{
    Installed installed = InstallRegistered(Scope::ThisUser);
    RunResult run = RunUninstaller(L"--silent");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.output), SilentSuccess);
    ExpectRegistration(installed, true);
    // The desktop shortcut and the record are gone, which shows that the removal really ran and
    // still left the registration.
    EXPECT_FALSE(PathExists(installed.desktopLink));
    EXPECT_FALSE(RecordExists(installed.hive));
}
