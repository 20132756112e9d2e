// One removal at a time: a second one started while the first runs (a script started twice, a
// deployment tool and a person at once) says so and ends with 1 instead of fighting over the
// files; one that was killed leaves the way free.
#include <thread>
#include "E2ESupport.h"
#include "Errors.h"

using namespace Fixture;

namespace {
const std::string AnotherRuns = "<!> Another removal of Varn's Orbitune is running";


}

TEST_F(EndToEnd, ASecondRemovalWhileOneRunsSaysSoAndAKilledOneLeavesTheWayFree)
{
    Installed installed = Install({});
    {
        StoppedRemoval first(L"stop-walk=1");
        ASSERT_TRUE(first.Stopped());
        // The first one is in the middle of its delete.
        RunResult second = RunUninstaller(L"--silent");
        EXPECT_EQ(second.exitCode, 1u);
        EXPECT_EQ(Lines(second.output), LineList{AnotherRuns});
        EXPECT_TRUE(PathExists(installed.exePath));
        EXPECT_TRUE(RecordExists(installed.hive));
        // The help removes nothing and is answered all the same.
        RunResult help = RunUninstaller(L"--help");
        EXPECT_EQ(help.exitCode, 0u);
        EXPECT_EQ(Lines(help.output).front(), "Avalabile Parameters:");
    }
    RunResult third = RunUninstaller(L"--silent");
    EXPECT_EQ(third.exitCode, 0u);
    EXPECT_EQ(Lines(third.output), SilentSuccess);
    EXPECT_FALSE(PathExists(installed.installDir));
    EXPECT_FALSE(RecordExists(installed.hive));
}

TEST_F(EndToEnd, TwoSilentRemovalsStartedTogetherGiveOneRemovalAndOneTrueRefusal)
{
    Installed installed = Install({});
    // Enough files that the first is still deleting when the second starts.
    ASSERT_TRUE(WriteManyFiles(installed.installDir + L"\\library", 10, 10, 20));
    RunResult a, b;
    std::thread other([&] { b = RunUninstaller(L"--silent"); });
    a = RunUninstaller(L"--silent");
    other.join();
    for (const RunResult* run : {&a, &b}) {
        const LineList lines = Lines(run->output);
        if (run->exitCode == 0) {
            EXPECT_EQ(lines, SilentSuccess);
        } else {
            // The other one: refused while the first ran, or (started late) after it had removed
            // everything, when no record is left.
            EXPECT_TRUE(lines == LineList{AnotherRuns} ||
                        (run->exitCode == 10 && lines == LineList{"<!> There is no version of this software installed."}))
                << run->exitCode << "\n" << run->output;
            EXPECT_NE(run->exitCode, 0u);
        }
    }
    EXPECT_NE(a.exitCode == 0, b.exitCode == 0) << "exactly one of them removes";
    EXPECT_FALSE(PathExists(installed.installDir));
    EXPECT_FALSE(RecordExists(installed.hive));
}
