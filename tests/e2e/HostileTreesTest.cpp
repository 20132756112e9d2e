// What installs collect over years of use: paths past MAX_PATH, names Windows' usual path rules
// change, names in other scripts, trees of many thousand files, and a temporary folder the run
// cannot use. The real program removes each from cmd and touches nothing beside the install and
// data folders (the fixture's neighbour folder is checked after every test).
#include "E2ESupport.h"
#include <algorithm>
#include "Errors.h"
#include "Handles.h"
#include "Registry.h"
#include "Strings.h"
#include "Varn.Files.h"

using namespace Fixture;
using Platform::ToUtf8;

namespace {

const std::wstring LogFolder = L"C:\\varn-e2e-logs";

class HostileTrees : public EndToEnd {
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        if (!IsSkipped()) RemoveLogs();
    }
    void TearDown() override
    {
        if (InThrowawayPrefix()) RemoveLogs();
        EndToEnd::TearDown();
    }
    static void RemoveLogs()
    {
        if (PathExists(LogFolder)) Varn::Files::DeleteFolderTree(LogFolder);
    }
    static std::wstring LogFile()
    {
        CreateDirectoryW(LogFolder.c_str(), nullptr);
        return LogFolder + L"\\run.log";
    }
};

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void ExpectNothingRemoved(const Installed& installed)
{
    EXPECT_TRUE(RecordExists(installed.hive));
    EXPECT_TRUE(PathExists(installed.exePath));
    EXPECT_TRUE(PathExists(installed.uninstallerPath));
    EXPECT_TRUE(PathExists(installed.dataDir));
    EXPECT_TRUE(PathExists(installed.desktopLink));
}
} // namespace

// Entries past MAX_PATH, with names that end with a dot or a blank or name a device, and with
// names in Japanese, accents and emoji, in both the install and the data folder; once with an
// install folder whose own path passes MAX_PATH.
TEST_F(HostileTrees, EveryKindOfHostileEntryIsRemoved)
{
    struct Case { const char* what; Hostile kind; bool longInstallFolder; } cases[] = {
        {"long paths", Hostile::LongPaths, false},
        {"odd names", Hostile::OddNames, false},
        {"non-ASCII names", Hostile::NonAscii, false},
        {"long paths below a long install folder", Hostile::LongPaths, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveEverything();
        InstallOptions options;
        if (c.longInstallFolder)
            options.installDir = DefaultInstallDir(Scope::ThisUser) + L"\\" + std::wstring(120, L'l') + L"\\" +
                              std::wstring(120, L'm') + L"\\Varn's Orbitune";
        Installed installed = Install(options);
        ASSERT_EQ(installed.installDir.size() > MAX_PATH, c.longInstallFolder);
        std::vector<std::wstring> files = WriteHostileEntries(installed.installDir, c.kind);
        const std::vector<std::wstring> data = WriteHostileEntries(installed.dataDir, c.kind);
        files.insert(files.end(), data.begin(), data.end());
        const size_t installFiles = CountFiles(installed.installDir), dataFiles = CountFiles(installed.dataDir);

        const std::wstring log = LogFile();
        RunResult run = RunUninstaller(L"--silent --log " + Quoted(log));
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(Lines(run.output), SilentSuccess);
        EXPECT_FALSE(RecordExists(installed.hive));
        EXPECT_FALSE(PathExists(installed.installDir));
        EXPECT_FALSE(PathExists(installed.dataDir));
        for (const std::wstring& file : files) EXPECT_FALSE(PathExists(file)) << ToUtf8(file);
        // The log counts every file, and names the folders in their plain form.
        const auto texts = LogTexts(ReadLog(log));
        auto deleted = [](const char* which, const std::wstring& folder, size_t count) {
            return std::string("Deleted the ") + which + " folder " + QuotedUtf8(folder) + ": " + std::to_string(count) +
                   " files and ";
        };
        auto hasPrefix = [&texts](const std::string& prefix) {
            return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
        };
        EXPECT_TRUE(hasPrefix(deleted("install", installed.installDir, installFiles))) << Fixture::ReadWholeFile(log);
        EXPECT_TRUE(hasPrefix(deleted("data", installed.dataDir, dataFiles))) << Fixture::ReadWholeFile(log);
        EXPECT_EQ(texts.back(), "Exit code 0: uninstalled");
        ExpectNeighboursUnchanged();
        RemoveLogs();
    }
}

// Entries that stay are named on the console and in the log as people write paths, in UTF-8,
// with no "\\?\" in front however long or odd they are.
TEST_F(HostileTrees, EntriesThatStayAreNamedInTheirPlainForm)
{
    Installed installed = Install({});
    std::vector<std::wstring> held;
    for (Hostile kind : {Hostile::LongPaths, Hostile::OddNames, Hostile::NonAscii}) {
        const std::vector<std::wstring> files = WriteHostileEntries(installed.installDir, kind);
        held.push_back(*std::max_element(files.begin(), files.end(),
                                         [](const auto& a, const auto& b) { return a.size() < b.size(); }));
    }
    held.push_back(installed.installDir + L"\\nul.txt");
    held.push_back(installed.installDir + L"\\emoji 😀.dat");
    std::vector<Platform::FileHandle> handles;
    for (const std::wstring& path : held) {
        handles.emplace_back(CreateFileW(LongName(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                         nullptr));
        ASSERT_TRUE(handles.back().Valid()) << ToUtf8(path);
    }
    const std::wstring log = LogFile();
    RunResult run = RunUninstaller(L"--silent --log " + Quoted(log));
    handles.clear();
    EXPECT_EQ(run.exitCode, 1u);
    const LineList lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 4 + held.size()) << run.output;
    EXPECT_EQ(lines[lines.size() - 2], "<!> The install record is kept");
    EXPECT_EQ(lines.back(), "<!> Error: an error occured");
    const auto texts = LogTexts(ReadLog(log));
    for (const std::wstring& path : held) {
        EXPECT_TRUE(Contains(lines, "<!> Could not delete " + QuotedUtf8(path))) << ToUtf8(path) << "\n" << run.output;
        const std::string logged = "Could not delete " + QuotedUtf8(path) + ": ";
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(logged, 0) == 0; }))
            << ToUtf8(path);
        EXPECT_TRUE(PathExists(path));
    }
    EXPECT_EQ(run.output.find("\\\\?\\"), std::string::npos) << run.output;
    const std::string summary = "The install folder " + QuotedUtf8(installed.installDir) + " is not completely deleted: ";
    const std::string count = ", " + std::to_string(held.size()) + " not deleted";
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
        return t.rfind(summary, 0) == 0 && t.size() > count.size() && t.substr(t.size() - count.size()) == count;
    })) << Fixture::ReadWholeFile(log);
    EXPECT_EQ(texts.back(), "Exit code 1: not (completely) uninstalled");
    // What is left keeps the record and the program's own files, for a retry once it is free.
    EXPECT_TRUE(PathExists(installed.exePath));
    EXPECT_TRUE(PathExists(installed.uninstallerPath));
    EXPECT_TRUE(RecordExists(installed.hive));
    EXPECT_FALSE(PathExists(installed.dataDir));   // the leftovers stop nothing else
}

// A big tree goes completely; the benchmark (scripts/bench-tree-delete.sh) measures the time and
// memory of 100,000 files beside 1,000.
TEST_F(HostileTrees, ATreeOfTwentyThousandFilesIsRemoved)
{
    Installed installed = Install({});
    ASSERT_TRUE(WriteManyFiles(installed.installDir + L"\\library", 100, 19, 10));
    size_t folders = 0;
    const size_t files = CountFiles(installed.installDir, &folders);
    ASSERT_GE(files, 20000u);
    const std::wstring log = LogFile();
    RunResult run = RunUninstaller(L"--silent --log " + Quoted(log), UninstallerExe());
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.output), SilentSuccess);
    EXPECT_FALSE(PathExists(installed.installDir));
    EXPECT_TRUE(Contains(LogTexts(ReadLog(log)), "Deleted the install folder " + QuotedUtf8(installed.installDir) + ": " +
                                                     std::to_string(files) + " files and " +
                                                     std::to_string(folders + 1) + " folders deleted"))
        << Fixture::ReadWholeFile(log);
}

// The copy needs a temporary folder to run from. Without one the run says so, ends with 1 and
// deletes nothing; the log tells the same.
TEST_F(HostileTrees, NoUsableTemporaryFolderStopsTheRunBeforeAnythingIsDeleted)
{
    struct Case { const char* what; std::function<std::wstring(const Installed&)> temp; std::string says; } cases[] = {
        {"a missing folder", [](const Installed&) { return std::wstring(L"C:\\varn-e2e-no-such-temp"); },
         "it does not exist"},
        {"a file", [](const Installed& i) { return i.neighbourDir + L"\\notes.txt"; }, "it is a file"},
        {"inside the install folder", [](const Installed& i) {
             CreateDirectoryW((i.installDir + L"\\tmp").c_str(), nullptr);
             return i.installDir + L"\\tmp"; },
         "it lies inside the install folder"},
        {"a relative path", [](const Installed&) { return std::wstring(L"temp"); }, "it is not a full path"},
    };
    // Only a run without administrator rights puts its copy into %TEMP%.
    InstallOptions options;
    options.uninstallerFrom = SeamedExe();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveEverything();
        Installed installed = Install(options);
        const std::wstring temp = c.temp(installed);
        const std::wstring log = LogFile();
        RunResult run;
        {
            const ScopedEnvironment scoped(L"TEMP", temp.c_str());
            run = RunUninstaller(L"--silent --log " + Quoted(log), installed.uninstallerPath);
        }
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 1u);
        const std::string line = "No usable temporary folder for the uninstaller's copy, " + c.says + ": " + QuotedUtf8(temp);
        EXPECT_EQ(Lines(run.output), LineList{"<!> " + line});
        ExpectNothingRemoved(installed);
        EXPECT_FALSE(PathExists(Platform::IncludeTrailingBackslash(temp) + L"uninstaller_temp.exe"));
        EXPECT_EQ(LogTexts(ReadLog(log)).back(), "Exit code 1: " + line);
        ExpectNeighboursUnchanged();
        RemoveLogs();
    }
}

// Where no copy is needed, a temporary folder that is missing changes nothing: the removal
// goes on and its link scan does not wait for a list it cannot write.
TEST_F(HostileTrees, AMissingTemporaryFolderDoesNotMatterWhenNoCopyIsNeeded)
{
    Installed installed = Install({});
    RunResult run;
    {
        const ScopedEnvironment temp(L"TEMP", L"C:\\varn-e2e-no-such-temp");
        const ScopedEnvironment tmp(L"TMP", L"C:\\varn-e2e-no-such-temp");
        run = RunUninstaller(L"--silent");
    }
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.output), SilentSuccess);
    EXPECT_FALSE(PathExists(installed.installDir));
    EXPECT_FALSE(RecordExists(installed.hive));
}

// At a command prompt the lines reach the console itself, not a pipe: names in Japanese, with
// accents and with emoji outside the BMP show as written.
TEST_F(HostileTrees, NonAsciiNamesShowAsWrittenAtACommandPrompt)
{
    InstallOptions options;
    options.installDir = DefaultInstallDir(Scope::ThisUser) + L"\\Orbitüne 日本\\Varn's Orbitune";
    Installed installed = Install(options);
    const std::vector<std::wstring> files = WriteHostileEntries(installed.installDir, Hostile::NonAscii);
    const std::wstring held[] = {installed.installDir + L"\\emoji 😀.dat",
                                 installed.installDir + L"\\🎵 Playlists 🎶\\🎸 rock.m3u"};
    std::vector<Platform::FileHandle> handles;
    for (const std::wstring& path : held) {
        handles.emplace_back(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(handles.back().Valid()) << ToUtf8(path);
    }
    const LineList rows = RunAtCommandPrompt(Quoted(UninstallerExe()) + L" --silent", "<!> Error: an error occured");
    handles.clear();
    for (const std::wstring& path : held)
        EXPECT_NE(std::find(rows.begin(), rows.end(), "<!> Could not delete " + QuotedUtf8(path)), rows.end())
            << ToUtf8(path) << "\n" << testing::PrintToString(rows);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "(!) Uninstall type: silent"), rows.end()) << testing::PrintToString(rows);
    EXPECT_TRUE(RecordExists(installed.hive));
    for (const std::wstring& file : files) {
        if (file == held[0] || file == held[1]) continue;
        EXPECT_FALSE(PathExists(file)) << ToUtf8(file);
    }
}
