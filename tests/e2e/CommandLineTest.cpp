// The option grammar and the help, as cmd passes them to the real program.
#include "E2ESupport.h"
#include "Errors.h"

using namespace Fixture;

// Spellings that are mode options; those that are not open the wizard (tests/wizard).
TEST_F(EndToEnd, OptionSpellings)
{
    // Upper case, a slash before the dash, and a second option in front must each still give a
    // silent run, seen by the exit code and the vanished record.
    for (const wchar_t* parameters : {L"--SILENT", L"/-silent", L"--start --silent"}) {
        // Each round needs a fresh installation, because the run before it removed the last one.
        RemoveEverything();
        Installed installed = Install({});
        RunResult run = RunUninstaller(parameters);
        std::string what = Platform::ToUtf8(parameters);
        EXPECT_EQ(run.exitCode, 0u) << what;
        EXPECT_FALSE(RecordExists(installed.hive)) << what;
    }
}

TEST_F(EndToEnd, HelpPrintsElevenLinesAndWinsOverSilent)
{
    // Compared word for word, spelling included; the closing empty string is the eleventh line.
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
    // One installation serves both rounds, since help must remove nothing.
    Installed installed = Install({});
    for (const wchar_t* parameters : {L"--help", L"--help --silent"}) {
        RunResult run = RunUninstaller(parameters);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(Lines(run.output), help);
    }
    // Had --silent taken effect beside --help, the record and the folder would be gone.
    EXPECT_TRUE(RecordExists(installed.hive));
    EXPECT_TRUE(PathExists(installed.installDir));
}
