// As a standard user: an all-users install restarts elevated through "runas" in every mode,
// a per-user install never asks.
#include <fstream>
#include "E2ESupport.h"
#include "Errors.h"

using namespace Fixture;

namespace {
std::wstring CallLog()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW ends its result with a backslash, so the file name follows directly.
    return std::wstring(temp) + L"uninstaller_seamed_calls.txt";
}


LineList Calls()
{
    // A file that does not exist reads as an empty list, which is what the tests expect when no
    // restart was asked for.
    std::ifstream in(Platform::ToUtf8(CallLog()));
    LineList calls;
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    return calls;
}

class Elevation : public EndToEnd {
protected:
    // Removes a call list left by an earlier run, which would otherwise be taken for this test's
    // calls. It runs even when the base SetUp skips the test, as GTEST_SKIP returns just from the
    // function it stands in.
    void SetUp() override { EndToEnd::SetUp(); DeleteFileW(CallLog().c_str()); }
    void TearDown() override { DeleteFileW(CallLog().c_str()); EndToEnd::TearDown(); }
};
}

TEST_F(Elevation, AllUsersInstallRestartsElevatedInEveryMode)
{
    InstallOptions options;
    options.scope = Scope::AllUsers;
    Installed installed = Install(options);
    std::string exe = Platform::ToUtf8(SeamedExe());
    for (const wchar_t* parameters : {L"--silent", L"", L"--start --language de"}) {
        DeleteFileW(CallLog().c_str());
        RunResult run = RunUninstaller(parameters, SeamedExe());
        std::string args = Platform::ToUtf8(parameters);
        EXPECT_EQ(run.exitCode, 3u) << args;
        EXPECT_EQ(Lines(run.output), (LineList{"", "(!) Restarting as administrator"})) << args;
        EXPECT_EQ(Calls(), LineList{"runas|" + exe + "|--alluser --force" + (args.empty() ? "" : " " + args)}) << args;
    }
    EXPECT_TRUE(RecordExists(installed.hive));
    EXPECT_TRUE(PathExists(installed.installDir));
}

TEST_F(Elevation, PerUserInstallNeverAsks)
{
    Installed installed = Install({});
    RunResult run = RunUninstaller(L"--silent", SeamedExe());
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.output), (LineList{"", "(!) User Install Type: false", "(!) Uninstall type: silent",
                                           "(!) Successfully uninstalled!"}));
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(RecordExists(installed.hive));
}

// A run that was restarted for the rights and still lacks them (User Account Control off, an
// account without them) says so and ends, instead of restarting once more.
TEST_F(Elevation, ARestartThatDidNotGetTheRightsEndsTheRun)
{
    InstallOptions options;
    options.scope = Scope::AllUsers;
    Installed installed = Install(options);
    RunResult run = RunUninstaller(L"--alluser --force --silent", SeamedExe());
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(Lines(run.output),
              (LineList{"", "<!> Administrator rights are needed to remove Varn's Orbitune for all users, and the "
                            "restart did not get them."}));
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(RecordExists(installed.hive));
    EXPECT_TRUE(PathExists(installed.installDir));
}

// The prompt for the rights is declined (or the restart cannot start): nothing runs for the
// removal, and the run says so instead of claiming a restart.
TEST_F(Elevation, ADeclinedRestartSaysSoAndEndsWith1)
{
    InstallOptions options;
    options.scope = Scope::AllUsers;
    Installed installed = Install(options);
    ScopedEnvironment declined(L"VARN_SEAMED_RUNAS", L"declined");
    RunResult run = RunUninstaller(L"--silent", SeamedExe());
    EXPECT_EQ(run.exitCode, 1u);
    const LineList lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 3u) << run.output;
    EXPECT_EQ(lines[1], "(!) Restarting as administrator");
    EXPECT_EQ(lines[2].rfind("<!> The restart with administrator rights did not start", 0), 0u) << lines[2];
    EXPECT_EQ(Calls().size(), 1u);
    EXPECT_TRUE(RecordExists(installed.hive));
    EXPECT_TRUE(PathExists(installed.installDir));
}

// Started from the install folder of an all-users install without the rights, the run restarts
// elevated from there, never from a copy in the user's %TEMP% that the user's programs could
// have replaced before the elevated restart ran it.
TEST_F(Elevation, ARestartFromTheInstallFolderRunsTheProgramThereNotACopy)
{
    InstallOptions options;
    options.scope = Scope::AllUsers;
    options.uninstallerFrom = SeamedExe();
    Installed installed = Install(options);
    RunResult run = RunUninstaller(L"--silent", installed.uninstallerPath);
    EXPECT_EQ(run.exitCode, 3u) << run.output;
    EXPECT_EQ(Lines(run.output), (LineList{"", "(!) Restarting as administrator"}));
    EXPECT_EQ(Calls(), LineList{"runas|" + Platform::ToUtf8(installed.uninstallerPath) + "|--alluser --force --silent"});
    EXPECT_FALSE(TempCopyLeft());
    EXPECT_TRUE(RecordExists(installed.hive));
}
