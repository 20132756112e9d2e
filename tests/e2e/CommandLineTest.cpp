// The option grammar and the help, as cmd passes them to the real program.
#include "E2ESupport.h"
#include "Errors.h"

using namespace Fixture;

TEST_F(EndToEnd, OptionSpellings)
{
    struct Case { const wchar_t* parameters; bool silent; } cases[] = {
        {L"--SILENT", true}, {L"/-silent", true}, {L"--start --silent", true},
        {L"-silent", false}, {L"/silent", false}, {L"--silent=1", false},
    };
    for (const auto& c : cases) {
        RemoveEverything();
        Installed installed = Install({});
        RunResult run = RunUninstaller(c.parameters);
        std::string what = Platform::ToUtf8(c.parameters);
        if (c.silent) {
            EXPECT_EQ(run.exitCode, 0u) << what;
            EXPECT_FALSE(RecordExists(installed.hive)) << what;
        } else {
            // Not a mode option: the wizard would open, and until it exists the run ends as a
            // closed window does, with nothing removed.
            EXPECT_EQ(run.exitCode, 1u) << what;
            EXPECT_EQ(Lines(run.output), LineList{""}) << what;
            EXPECT_TRUE(RecordExists(installed.hive)) << what;
            EXPECT_TRUE(PathExists(installed.installDir)) << what;
        }
    }
}

TEST_F(EndToEnd, HelpPrintsElevenLinesAndWinsOverSilent)
{
    const LineList help = {
        "Avalabile Parameters:",
        "",
        "------------------------",
        "--help -> Shows this information",
        "--language <id> -- Select language",
        "--silent -> Installs the program in the background with no GUI",
        "--start -> Starts the instalation process after opening the program",
        "--auto-close -> Close the uninstaller after the operation completed",
        "--keep-app-data -> Set the install path",
        "--auto-delete -> Auto-delete installer when closed",
        "",
    };
    Installed installed = Install({});
    for (const wchar_t* parameters : {L"--help", L"--help --silent"}) {
        RunResult run = RunUninstaller(parameters);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(Lines(run.output), help);
    }
    EXPECT_TRUE(RecordExists(installed.hive));
    EXPECT_TRUE(PathExists(installed.installDir));
}
