// "--log <file>": what a script learns of a run from the log file, whichever process ends the
// removal (the first run, its temporary copy, an elevated restart) and however the run ends.
#include <fstream>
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
const std::wstring LogPath = LogFolder + L"\\run.log";


std::wstring SeamedCallLog()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"uninstaller_seamed_calls.txt";
}

class LogFile : public EndToEnd {
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        if (IsSkipped()) return;
        RemoveLogs();
        ASSERT_TRUE(CreateDirectoryW(LogFolder.c_str(), nullptr));
    }
    void TearDown() override
    {
        if (InThrowawayPrefix()) RemoveLogs();
        DeleteFileW(SeamedCallLog().c_str());
        EndToEnd::TearDown();
    }
    static void RemoveLogs()
    {
        if (PathExists(LogFolder)) Varn::Files::DeleteFolderTree(LogFolder);
    }
    // The uninstaller run from cmd in the log folder, so that a relative log path lands there.
    static RunResult RunInLogFolder(const std::wstring& parameters, const std::wstring& exe = UninstallerExe())
    {
        return RunFromCmd(L"cd /d " + Quoted(LogFolder) + L" && " + Quoted(exe) + L" " + parameters);
    }
    static std::vector<std::string> Texts() { return LogTexts(ReadLog(LogPath)); }
};
} // namespace

// The start (version, options, record and scope), each step with what it removed, and the
// outcome with its exit code, in UTF-8, after what the file held already.
TEST_F(LogFile, ALogTellsTheWholeRun)
{
    InstallOptions options;
    options.installDir = DefaultInstallDir(Scope::ThisUser) + L"\\Orbitüne 日本 🎵\\Varn's Orbitune";
    Installed installed = Install(options);
    WriteFile(LogPath, "an earlier line\r\n");
    RunResult run = RunUninstaller(L"--silent --log " + Quoted(LogPath));
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.output), SilentSuccess);   // the log adds nothing to the console
    const std::vector<LogEntry> entries = ReadLog(LogPath);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().pid, 0u);
    EXPECT_EQ(entries.front().text, "an earlier line");
    const std::vector<std::string> expected = {
        "Varn's Orbitune Uninstaller 1.0.0.0 started: " + QuotedUtf8(UninstallerExe()) + " --silent --log " + ToUtf8(LogPath),
        "Install record: HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varn's Orbitune, "
        "version 2.4.1.0, installed for this user",
        "Install folder: " + QuotedUtf8(installed.installDir),
        "Data folder: " + QuotedUtf8(installed.dataDir),
        "Mode: silent; the data folder is removed; administrator rights: yes",
        "Step 1 (Prepare)",
        "Deleted the shortcut " + QuotedUtf8(installed.desktopLink),
        "Removed the application registration",
        "Step 2 (Delete files)",
        "Deleted the install folder " + QuotedUtf8(installed.installDir) + ": 30 files and 14 folders deleted",
        "Deleted the data folder " + QuotedUtf8(installed.dataDir) + ": 4 files and 2 folders deleted",
        "Step 3 (Remove records)",
        "Deleted the install record",
        "Exit code 0: uninstalled",
    };
    const std::vector<LogEntry> run1(entries.begin() + 1, entries.end());
    EXPECT_EQ(LogTexts(run1), expected);
    for (const LogEntry& entry : run1) EXPECT_EQ(entry.pid, run1.front().pid) << entry.text;
    EXPECT_NE(run1.front().pid, 0u);
    EXPECT_NE(Fixture::ReadWholeFile(LogPath).find("\r\n"), std::string::npos);
    EXPECT_FALSE(PathExists(installed.installDir));
}

// Started from the install folder with a relative path, as a script started in its own folder
// does: the path is taken from that folder, and the copy, which starts in the temporary
// folder, appends its run to the same file.
TEST_F(LogFile, TheTemporaryCopyAppendsToTheSameFile)
{
    Installed installed = Install({});
    RunResult run = RunInLogFolder(L"--silent --log run.log", installed.uninstallerPath);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.output), SilentSuccess);
    const std::vector<LogEntry> entries = ReadLog(LogPath);
    const unsigned long first = entries.front().pid;
    std::vector<std::string> firstRun, copy;
    unsigned long copyPid = 0;
    for (const LogEntry& entry : entries) {
        if (entry.pid == first) firstRun.push_back(entry.text);
        else copy.push_back(entry.text), copyPid = entry.pid;
    }
    ASSERT_NE(copyPid, 0ul);
    for (const LogEntry& entry : entries) EXPECT_TRUE(entry.pid == first || entry.pid == copyPid) << entry.text;
    ASSERT_FALSE(firstRun.empty());
    EXPECT_EQ(firstRun.front(), "Varn's Orbitune Uninstaller 1.0.0.0 started: " + QuotedUtf8(installed.uninstallerPath) +
                                    " --silent --log " + ToUtf8(LogPath));
    // The first run waits for the copy and ends with its outcome, after it. The copy of this
    // elevated run lies in a fresh folder of its own.
    ASSERT_FALSE(copy.empty());
    const std::string started = "Varn's Orbitune Uninstaller 1.0.0.0 started: \"";
    ASSERT_EQ(copy.front().rfind(started, 0), 0u) << copy.front();
    const size_t end = copy.front().find('"', started.size());
    ASSERT_NE(end, std::string::npos);
    const std::string copyPath = copy.front().substr(started.size(), end - started.size());
    EXPECT_TRUE(IsPrivateCopy(copyPath)) << copyPath;
    EXPECT_EQ(copy.front().substr(end), "\" --auto-delete --silent --log " + ToUtf8(LogPath));
    ASSERT_GE(firstRun.size(), 2u);
    EXPECT_EQ(Platform::AsciiLower(Platform::FromUtf8(firstRun[firstRun.size() - 2])),
              Platform::AsciiLower(Platform::FromUtf8("Handed over to the temporary copy \"" + copyPath + "\", waiting for its outcome")));
    EXPECT_EQ(firstRun.back(), "Exit code 0: uninstalled (told by the temporary copy)");
    EXPECT_EQ(entries.back().pid, first);
    EXPECT_EQ(copy.back(), "Exit code 0: uninstalled");
    // All but the first run's own file, which goes with the folder once that run has ended.
    EXPECT_NE(std::find(copy.begin(), copy.end(), "Deleted the install folder " + QuotedUtf8(installed.installDir) +
                                                      ": 29 files and 13 folders deleted"),
              copy.end());
    EXPECT_TRUE(WaitUntil([&] { return !PathExists(installed.installDir); }, 30000));
    EXPECT_FALSE(PathExists(Platform::ExtractFilePath(Platform::FromUtf8(copyPath)) + L"run.log"));
    EXPECT_TRUE(WaitUntil([] { return !TempCopyLeft(); }, 60000));
}

// Every way out of the program writes its line, with the code the run ends with. The path is
// given relative to the working folder, and a restart gets it in full.
TEST_F(LogFile, EveryWayOutWritesItsExitCode)
{
    auto install = [](Scope scope) {
        InstallOptions options;
        options.scope = scope;
        return Install(options);
    };
    struct Case {
        const char* what;
        std::function<Platform::FileHandle()> prepare;   // may hand back something to hold during the run
        std::wstring parameters, exe;
        DWORD code;
        std::string last;
        std::vector<std::string> also = {};   // lines the log holds before the last one
    } cases[] = {
        {"no install record", [] { return Platform::FileHandle(); }, L"--silent", UninstallerExe(), 10,
         "Exit code 10: There is no version of this software installed."},
        {"the help", [&] { install(Scope::ThisUser); return Platform::FileHandle(); }, L"--help", UninstallerExe(), 0,
         "Exit code 0: the help was shown"},
        {"a refused install folder", [&] {
             Installed i = install(Scope::ThisUser);
             Platform::TRegistry reg(KEY_ALL_ACCESS | KEY_WOW64_64KEY);
             reg.SetRootKey(i.hive);
             reg.OpenKey(RecordKeyPath(), false);
             reg.WriteString(L"InstallLocation", L"C:\\");
             return Platform::FileHandle();
         }, L"--silent", UninstallerExe(), 1, "Exit code 1: not (completely) uninstalled",
         {"Not deleted, this is the root of a drive: \"C:\\\"", "The install record is kept"}},
        {"an error no step catches", [&] {
             // The shortcut is held open: step 1 cannot delete it.
             Installed i = install(Scope::ThisUser);
             return Platform::FileHandle(CreateFileW(i.desktopLink.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                     OPEN_EXISTING, 0, nullptr));
         }, L"--silent", UninstallerExe(), 1, "Exit code 1: stopped by an error: "},
        {"the elevated restart", [&] { install(Scope::AllUsers); return Platform::FileHandle(); }, L"--silent",
         BinDir() + L"\\uninstaller_seamed.exe", 3, "Exit code 3: restarted with administrator rights"},
        {"a restart that did not get the rights", [&] { install(Scope::AllUsers); return Platform::FileHandle(); },
         L"--alluser --force --silent", BinDir() + L"\\uninstaller_seamed.exe", 1,
         "Exit code 1: not uninstalled, nothing was removed",
         {"Administrator rights are needed to remove Varn's Orbitune for all users, and the restart did not get them."}},
    };
    DeleteFileW(SeamedCallLog().c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveEverything();
        DeleteFileW(LogPath.c_str());
        Platform::FileHandle held = c.prepare();
        RunResult run = RunInLogFolder(c.parameters + L" --log run.log", c.exe);
        held.Reset();
        EXPECT_EQ(run.exitCode, c.code) << run.output;
        const std::vector<std::string> texts = Texts();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front().rfind("Varn's Orbitune Uninstaller 1.0.0.0 started: ", 0), 0u) << texts.front();
        EXPECT_EQ(texts.back().rfind(c.last, 0), 0u) << texts.back();
        for (const std::string& line : c.also)
            EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end()) << line << "\n" << Fixture::ReadWholeFile(LogPath);
        // One outcome per run.
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("Exit code ", 0) == 0; }),
                  1) << Fixture::ReadWholeFile(LogPath);
        ExpectNeighboursUnchanged();
    }
    std::ifstream calls(ToUtf8(SeamedCallLog()));
    std::string call;
    std::getline(calls, call);
    EXPECT_EQ(call, "runas|" + ToUtf8(BinDir()) + "\\uninstaller_seamed.exe|--alluser --force --silent --log " + ToUtf8(LogPath));
}

// A log in a folder that the removal deletes would go with it, or, held open, keep the folder:
// it is refused, said so, and the removal goes on. With the data kept, the data folder is fine.
TEST_F(LogFile, ALogInsideAFolderThatIsRemovedIsRefused)
{
    struct Case { const char* what; std::function<std::wstring(const Installed&)> log; const char* folder; } cases[] = {
        {"install folder", [](const Installed& i) { return i.installDir + L"\\logs\\run.log"; }, "install"},
        {"install folder itself", [](const Installed& i) { return i.installDir; }, "install"},
        {"data folder", [](const Installed& i) { return i.dataDir + L"\\run.log"; }, "data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveEverything();
        Installed installed = Install({});
        const std::wstring log = c.log(installed);
        RunResult run = RunUninstaller(L"--silent --log " + Quoted(log));
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(Lines(run.output),
                  (LineList{"", std::string("<!> No log is written, the file would lie inside the ") + c.folder +
                                    " folder, which the removal deletes: " + QuotedUtf8(log),
                            "(!) Uninstall type: silent", "(!) Successfully uninstalled!"}));
        EXPECT_FALSE(PathExists(installed.installDir));
        EXPECT_FALSE(PathExists(installed.dataDir));
        EXPECT_FALSE(RecordExists(installed.hive));
        ExpectNeighboursUnchanged();
    }

    // Said by the first run, on its console; the copy gets no log option and writes nothing.
    RemoveEverything();
    Installed fromInside = Install({});
    const std::wstring inside = fromInside.installDir + L"\\run.log";
    RunResult handedOver = RunUninstaller(L"--silent --log " + Quoted(inside), fromInside.uninstallerPath);
    EXPECT_EQ(handedOver.exitCode, 0u);
    EXPECT_EQ(Lines(handedOver.output),
              (LineList{"<!> No log is written, the file would lie inside the install folder, which the removal "
                        "deletes: " + QuotedUtf8(inside),
                        "", "(!) Uninstall type: silent", "(!) Successfully uninstalled!"}));
    EXPECT_TRUE(WaitUntil([&] { return !RecordExists(fromInside.hive) && !PathExists(fromInside.installDir); }, 30000));
    EXPECT_FALSE(PathExists(inside));
    ExpectNeighboursUnchanged();

    // Kept data may hold the log.
    RemoveEverything();
    Installed keeping = Install({});
    const std::wstring kept = keeping.dataDir + L"\\run.log";
    RunResult run = RunUninstaller(L"--silent --keep-app-data --log " + Quoted(kept));
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.output), SilentSuccess);
    EXPECT_EQ(LogTexts(ReadLog(kept)).back(), "Exit code 0: uninstalled");
}

// A log that cannot be written is said on the console, and the removal goes on as without one.
TEST_F(LogFile, ALogThatCannotBeOpenedIsReportedAndTheRunGoesOn)
{
    struct Case { const char* what; std::wstring parameters; std::string says; } cases[] = {
        {"a missing folder", L"--log " + Quoted(LogFolder + L"\\missing\\run.log"),
         "<!> No log is written, the file cannot be opened: " + QuotedUtf8(LogFolder + L"\\missing\\run.log") + " ("},
        {"a folder", L"--log " + Quoted(LogFolder),
         "<!> No log is written, the file cannot be opened: " + QuotedUtf8(LogFolder) + " ("},
        {"a file another program holds", L"--log " + Quoted(LogPath),
         "<!> No log is written, the file cannot be opened: " + QuotedUtf8(LogPath) + " ("},
        {"no file name", L"--log", "<!> No log is written, no file name follows --log"},
        {"the next option in place of the name", L"--log --keep-app-data", "<!> No log is written, no file name follows --log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveEverything();
        Installed installed = Install({});
        Platform::FileHandle held(CreateFileW(LogPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(held.Valid());
        RunResult run = RunUninstaller(L"--silent " + c.parameters);
        held.Reset();
        EXPECT_EQ(run.exitCode, 0u);
        const LineList lines = Lines(run.output);
        ASSERT_EQ(lines.size(), 4u) << run.output;
        EXPECT_EQ(lines[0], "");
        EXPECT_EQ(lines[1].rfind(c.says, 0), 0u) << lines[1];
        EXPECT_EQ(LineList(lines.begin() + 2, lines.end()), LineList(SilentSuccess.begin() + 1, SilentSuccess.end()));
        EXPECT_FALSE(PathExists(installed.installDir));
        EXPECT_FALSE(RecordExists(installed.hive));
        EXPECT_EQ(Fixture::ReadWholeFile(LogPath), "");
        DeleteFileW(LogPath.c_str());
        ExpectNeighboursUnchanged();
    }
}

// Without the option nothing is written: not in the working folder, not beside the program.
TEST_F(LogFile, WithoutTheOptionNothingIsWritten)
{
    Installed installed = Install({});
    RunResult run = RunInLogFolder(L"--silent");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.output), SilentSuccess);
    EXPECT_EQ(CountFiles(LogFolder), 0u);
}
