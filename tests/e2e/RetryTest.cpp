// A removal that did not get to its end can be finished by running it again: one killed half way
// (a task kill, a power cut) leaves the application's own files for last, so the folder is still
// recognised; one that met a file held for good keeps the record and those files, so the entry
// stays in the list of installed apps; a file held only for a moment is tried again and goes.
#include <algorithm>
#include <thread>
#include "E2ESupport.h"
#include "Errors.h"
#include "Handles.h"
#include "Strings.h"

using namespace Fixture;

namespace {



// Folders that Windows lists after uninstaller.exe, as an install that updated itself has them.
void AddLateFolders(const Installed& installed)
{
    WriteFile(installed.installDir + L"\\x64\\engine.dll", "engine");
    WriteFile(installed.installDir + L"\\x64\\codecs\\flac.dll", "codec");
    WriteFile(installed.installDir + L"\\updates\\2.4.2\\patch.bin", "patch");
}

// Every file below folder goes; the folders stay.
void DeleteFilesOnly(const std::wstring& folder)
{
    WIN32_FIND_DATAW data;
    Platform::FindHandle find(FindFirstFileW((LongName(folder) + L"\\*").c_str(), &data));
    if (!find) return;
    do {
        const std::wstring name = data.cFileName, path = folder + L"\\" + name;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            DeleteFilesOnly(path);
        } else {
            SetFileAttributesW(LongName(path).c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(LongName(path).c_str());
        }
    } while (FindNextFileW(find.Get(), &data));
}

using Retry = EndToEnd;
}

TEST_F(Retry, ARemovalKilledHalfWayIsFinishedByRunningItAgain)
{
    struct Case {
        const char* name;
        const wchar_t* stop;   // where the walk is when the run is killed
        bool installFolderGone;
    };
    const Case cases[] = {
        {"at its first entry", L"stop-walk=1", false},
        {"inside a folder listed after uninstaller.exe", L"stop-walk=x64", false},
        {"in the data folder, after the install folder", L"stop-walk=Orbitune\\", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveEverything();
        Installed installed = Install({});
        AddLateFolders(installed);
        {
            StoppedRemoval run(c.stop);
            ASSERT_TRUE(run.Stopped());
        }
        EXPECT_TRUE(RecordExists(installed.hive));
        EXPECT_EQ(PathExists(installed.installDir), !c.installFolderGone);
        if (!c.installFolderGone) {
            EXPECT_TRUE(PathExists(installed.exePath));
            EXPECT_TRUE(PathExists(installed.uninstallerPath));
        }

        RunResult retry = RunUninstaller(L"--silent");
        EXPECT_EQ(retry.exitCode, 0u) << retry.output;
        const LineList lines = Lines(retry.output);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "(!) Successfully uninstalled!") << retry.output;
        EXPECT_FALSE(PathExists(installed.installDir));
        EXPECT_FALSE(PathExists(installed.dataDir));
        EXPECT_FALSE(RecordExists(installed.hive));
        ExpectNeighboursUnchanged();
    }
}

TEST_F(Retry, AnInstallFolderOfEmptyFoldersIsTheLeftoverOfARemovalAndGoes)
{
    Installed installed = Install({});
    AddLateFolders(installed);
    // What a removal killed after the application's own files and before the folders leaves.
    DeleteFilesOnly(installed.installDir);
    ASSERT_TRUE(PathExists(installed.installDir + L"\\x64\\codecs"));
    RunResult run = RunUninstaller(L"--silent");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.output), SilentSuccess);
    EXPECT_FALSE(PathExists(installed.installDir));
    EXPECT_FALSE(RecordExists(installed.hive));
}

TEST_F(Retry, AnEmptyProtectedFolderIsStillRefused)
{
    Installed installed = Install({});
    // An empty user folder holds nothing but is no leftover of the application.
    wchar_t profile[MAX_PATH];
    ASSERT_GT(GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH), 0u);
    const std::wstring videos = std::wstring(profile) + L"\\Videos";
    CreateDirectoryW(videos.c_str(), nullptr);
    ASSERT_EQ(RegSetKeyValueW(installed.hive, RecordKeyPath().c_str(), L"InstallLocation", REG_SZ, videos.c_str(),
                              DWORD((videos.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RunResult run = RunUninstaller(L"--silent");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(Lines(run.output), (LineList{"", "(!) Uninstall type: silent",
                                           "<!> Not deleted, this is a system or user folder: " + QuotedUtf8(videos),
                                           "<!> The install record is kept", "<!> Error: an error occured"}));
    EXPECT_TRUE(PathExists(videos));
    EXPECT_TRUE(RecordExists(installed.hive));
}

TEST_F(Retry, AFileHeldForAMomentIsTriedAgainAndGoes)
{
    Installed installed = Install({});
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring log = std::wstring(temp) + L"retry-held-test.log";
    DeleteFileW(log.c_str());
    HeldFile held(installed.installDir + L"\\readme.txt");
    ASSERT_TRUE(held.Held());
    // Let go of it a moment after the delete has begun, as a virus scanner that looked at it does.
    std::thread scanner([&] {
        WaitUntil([&] { return ReadWholeFile(log).find("Step 2 (Delete files)") != std::string::npos; }, 60000);
        Sleep(200);
        held.Release();
    });
    RunResult run = RunUninstaller(L"--silent --log " + Quoted(log));
    scanner.join();
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.output), SilentSuccess);
    EXPECT_FALSE(PathExists(installed.installDir));
    EXPECT_FALSE(RecordExists(installed.hive));
    DeleteFileW(log.c_str());
}

// The removal as the list of installed apps starts it, from the install folder: a file held for
// good ends it with 1, and the entry stays with the program files that run it; once the file is
// free, the same entry finishes the removal.
TEST_F(Retry, AFileHeldForGoodKeepsTheRecordAndTheProgramFilesUntilItIsFree)
{
    Installed installed = Install({});
    const std::wstring path = installed.installDir + L"\\readme.txt";
    {
        HeldFile held(path);
        ASSERT_TRUE(held.Held());
        RunResult run = RunUninstaller(L"--silent", installed.uninstallerPath);
        EXPECT_EQ(run.exitCode, 1u);
        EXPECT_EQ(Lines(run.output), (LineList{"", "(!) Uninstall type: silent", "<!> Could not delete " + QuotedUtf8(path),
                                               "<!> The install record is kept", "<!> Error: an error occured"}));
        EXPECT_TRUE(RecordExists(installed.hive));
        EXPECT_TRUE(PathExists(installed.exePath));
        EXPECT_TRUE(PathExists(installed.uninstallerPath));
        EXPECT_FALSE(PathExists(installed.installDir + L"\\license.txt"));
        // The copy still deletes its own file.
        EXPECT_TRUE(WaitUntil([] { return !TempCopyLeft(); }, 30000));
    }
    RunResult retry = RunUninstaller(L"--silent", installed.uninstallerPath);
    EXPECT_EQ(retry.exitCode, 0u);
    EXPECT_EQ(Lines(retry.output), SilentSuccess);
    EXPECT_FALSE(RecordExists(installed.hive));
    EXPECT_FALSE(PathExists(installed.exePath));
    EXPECT_TRUE(WaitUntil([&] { return !PathExists(installed.installDir); }, 30000));
}

// Ctrl+C at the prompt while the steps run does not cut a step off: the run stops at the next
// step and says so, and running it again finishes the removal. The first run from the install
// folder passes the key on to its copy.
TEST_F(Retry, CtrlCStopsTheRemovalBetweenTwoStepsAndARetryFinishesIt)
{
    for (bool fromInstallFolder : {false, true}) {
        SCOPED_TRACE(fromInstallFolder ? "from the install folder" : "from elsewhere");
        RemoveEverything();
        Installed installed = Install({});
        // Enough files that step 2 is still at work when the key comes.
        ASSERT_TRUE(WriteManyFiles(installed.installDir + L"\\library", 20, 10, 50));
        const std::wstring exe = fromInstallFolder ? installed.uninstallerPath : UninstallerExe();
        const PromptRun run = RunAtCommandPromptAndPressCtrlC(Quoted(exe) + L" --silent", L"uninstaller.exe",
                                                              "(!) Uninstall type: silent", "<!> Error: an error occured");
        EXPECT_NE(std::find(run.rows.begin(), run.rows.end(),
                            "<!> The removal was stopped before it ended; run it again to finish it"),
                  run.rows.end())
            << testing::PrintToString(run.rows);
        EXPECT_EQ(run.exitCode, 1u);
        // No step was cut off in its middle: the record is still there for the retry.
        EXPECT_TRUE(RecordExists(installed.hive));
        RunResult retry = RunUninstaller(L"--silent");
        EXPECT_EQ(retry.exitCode, 0u) << retry.output;
        EXPECT_EQ(Lines(retry.output).back(), "(!) Successfully uninstalled!");
        EXPECT_FALSE(PathExists(installed.installDir));
        EXPECT_FALSE(RecordExists(installed.hive));
    }
}
