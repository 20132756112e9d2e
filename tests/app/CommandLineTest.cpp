// The option grammar, parameter reassembly for restarts, the version parse and the help text.
#include <gtest/gtest.h>
#include "E2ESupport.h"
#include "Errors.h"
#include "InstallerShared.h"
#include "MainUnit.h"
#include "Runtime.h"
#include "Varn.Windows.h"
#include <shellapi.h>

using namespace MainUnit;

namespace {
// Feeds made-up command lines and version texts to the parsing code and compares the results with
// fixed tables. SetArgs replaces the process-wide parameter list that the option lookup and the
// restart command line read, so a test calls it before each new set of queries. The version and
// help text checks do not depend on that list.
void SetArgs(std::vector<std::wstring> args)
{
    // The program name takes index 0, so the first argument of a test has index 1.
    args.insert(args.begin(), L"uninstaller.exe");
    Platform::SetParameters(std::move(args));
}
}

TEST(OptionGrammar, WhichSpellingsNameAnOption)
{
    // A leading slash counts as a hyphen, and then two hyphens are required: "/-silent" reads as
    // "--silent" and matches, while "/silent" reads as "-silent" and does not. Case is ignored,
    // but the rest must match in full.
    struct Case { const wchar_t* parameter; bool matches; } cases[] = {
        {L"--silent", true}, {L"--SILENT", true}, {L"/-silent", true}, {L"--Silent", true},
        {L"-silent", false}, {L"/silent", false}, {L"--silent=1", false}, {L"silent", false},
        {L"--", false}, {L"---silent", false}, {L"--silént", false},
    };
    for (const auto& c : cases) {
        SetArgs({c.parameter});
        EXPECT_EQ(HasOption(L"silent"), c.matches) << Platform::ToUtf8(c.parameter);
    }
}

TEST(OptionGrammar, FirstMatchWinsAndValueIsTheNextParameter)
{
    SetArgs({L"--language", L"de", L"--silent", L"--language", L"fr"});
    EXPECT_EQ(FindOption(L"language"), 1);
    EXPECT_EQ(GetOptionValue(L"language"), L"de");
    SetArgs({L"--silent", L"--language"});
    EXPECT_EQ(GetOptionValue(L"language"), L"");     // past the last parameter
    SetArgs({L"--language", L"/x"});
    EXPECT_EQ(GetOptionValue(L"language"), L"-x");   // the slash rule applies to values too
}

// What the copy and a restart get is read back by the new process exactly as this one got it.
TEST(Parameters, QuotedSoThatTheNewProcessReadsThemBack)
{
    const std::vector<std::vector<std::wstring>> cases = {
        {},
        {L"--silent", L"de"},
        {L"C:\\Program Files\\x"},
        {L"tab\there", L""},
        {L"say \"hi\"", L"\"", L"\\\""},
        {L"C:\\Logs\\", L"C:\\My Logs\\", L"a\\\\b"},
        {L"trailing backslashes\\\\", L"\\\\server\\share\\run.log"},
        {L"\u65e5\u672c \U0001F3B5", L"line\nbreak"},
    };
    for (const auto& parameters : cases) {
        const std::wstring line = L"uninstaller.exe " + Varn::Windows::QuoteParameters(parameters);
        int count = 0;
        LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
        ASSERT_NE(argv, nullptr);
        std::vector<std::wstring> back(argv + 1, argv + count);
        LocalFree(argv);
        EXPECT_EQ(back, parameters) << Platform::ToUtf8(line);
    }
}

TEST(Parameters, ARestartGetsOptionNamesRewrittenAndValuesAsGiven)
{
    SetArgs({L"--silent", L"/-start", L"--log", L"/tmp/run.log", L"--language", L"/-x", L"/silent"});
    EXPECT_EQ(Varn::Windows::RestartParameters(InstallerShared::ValueOptions()),
              (std::vector<std::wstring>{L"--silent", L"--start", L"--log", L"/tmp/run.log", L"--language", L"/-x", L"/silent"}));
}

TEST(Parameters, RestartsDoNotPileUpOptions)
{
    struct Case {
        std::vector<std::wstring> args;
        const wchar_t* extra;
        const wchar_t* expected;
    } cases[] = {
        {{L"--silent"}, L"--alluser", L"--alluser --force --silent"},
        {{L"--alluser", L"--force", L"--silent"}, L"--alluser", L"--alluser --force --silent"},
        {{L"--language", L"fr", L"--start", L"--log", L"C:\\My Logs\\run.log"}, L"--language de",
         L"--language de --force --start --log \"C:\\My Logs\\run.log\""},
        {{L"--force", L"--language", L"de"}, L"--language ja --keep-app-data", L"--language ja --keep-app-data --force"},
        {{}, L"", L"--force"},
    };
    for (const Case& c : cases) {
        SetArgs(c.args);
        EXPECT_EQ(InstallerShared::RestartCommandLine(c.extra), c.expected) << Platform::ToUtf8(c.extra);
    }
}

TEST(Version, ParseTable)
{
    // One separator splits the whole text. In "1.2,3" it is the dot, so the second part is "2,3",
    // which is no number and gives 0. A part too large for 32 bits also gives 0, and a fifth part
    // is dropped.
    struct Case { const wchar_t* text; uint32_t major, minor, maintenance, build; } cases[] = {
        {L"2.4.1.7", 2, 4, 1, 7}, {L"2,4", 2, 4, 0, 0}, {L"3-1-2", 3, 1, 2, 0}, {L"12", 12, 0, 0, 0},
        {L"1.2.3.4.5", 1, 2, 3, 4}, {L"", 0, 0, 0, 0}, {L"1.x.3", 1, 0, 3, 0}, {L"1.2,3", 1, 0, 0, 0},
        {L"99999999999.1", 0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        auto v = InstallerShared::TVersion::Parse(c.text);
        EXPECT_EQ(v.Major, c.major) << Platform::ToUtf8(c.text);
        EXPECT_EQ(v.Minor, c.minor) << Platform::ToUtf8(c.text);
        EXPECT_EQ(v.Maintenance, c.maintenance) << Platform::ToUtf8(c.text);
        EXPECT_EQ(v.Build, c.build) << Platform::ToUtf8(c.text);
    }
}

// The built program, run from cmd as a user runs it: its console gets the help's eleven lines as
// written (typos included), each a line of its own, and nothing else.
TEST_F(EndToEnd, TheBuiltProgramsHelpIsItsElevenLinesEachOnALineOfItsOwn)
{
    Fixture::Install({});
    const Fixture::RunResult run = RunUninstaller(L"--help");
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    std::string expected;
    for (const std::string& line : HelpLines) expected += line + "\r\n";
    EXPECT_EQ(run.output, expected);
}
