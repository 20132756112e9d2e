// Links in the paths an elevated removal works on: a data folder reached through a link is kept,
// an install folder that is itself a link is judged by where it leads, a place that cannot be
// named counts as protected, a temporary folder or a log reached through a link is not taken
// for what it seems. Under Wine a link is a Unix link made from the Linux side.
#include <thread>
#include "E2ESupport.h"
#include "Errors.h"
#include "Strings.h"
#include "Varn.Files.h"

using namespace Fixture;

namespace {
std::wstring Environment(const wchar_t* name)
{
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(name, buffer, MAX_PATH);
    return n && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

// A folder of the user's own, outside everything the removal knows.
std::wstring Elsewhere(const std::wstring& name) { return Environment(L"USERPROFILE") + L"\\Documents\\" + name; }

// Takes away what a test made, whether it is still there or not: a link (also one that leads
// nowhere now), a folder or a file.
void Clear(const std::wstring& path)
{
    unsigned long error = 0;
    const DWORD attributes = GetFileAttributesW(LongName(path).c_str());
    // Nothing to see: perhaps a link whose target went (Windows calls do not see those under Wine).
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        Varn::Files::RemoveLink(path, error);
        return;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) Varn::Files::DeleteFolderTree(path);
    else DeleteFileW(LongName(path).c_str());
}

using Links = EndToEnd;
}

// With "Varnel Software" a link to another folder, the elevated delete of the data folder would
// delete whatever "Orbitune" is in that folder.
TEST_F(Links, ADataFolderReachedThroughALinkIsKeptAndTheRestGoes)
{
    InstallOptions options;
    options.withData = false;
    Installed installed = Install(options);
    const std::wstring other = Elsewhere(L"Someone Else's");
    WriteFile(other + L"\\Orbitune\\precious.txt", "keep me");
    const std::wstring vendor = Environment(L"APPDATA") + L"\\Varnel Software";
    RemoveDirectoryW(vendor.c_str());
    ASSERT_TRUE(MakeDirectoryLink(vendor, other));
    RunResult run = RunUninstaller(L"--silent");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(Lines(run.output), (LineList{"", "(!) Uninstall type: silent",
                                           "<!> Not deleted, " + QuotedUtf8(installed.dataDir) +
                                               " is reached through a link: " + QuotedUtf8(vendor),
                                           "<!> Error: an error occured"}));
    EXPECT_TRUE(PathExists(other + L"\\Orbitune\\precious.txt"));
    // Running it again would meet the same link: the rest of the application goes now.
    EXPECT_FALSE(PathExists(installed.installDir));
    EXPECT_FALSE(RecordExists(installed.hive));
    Clear(vendor);
    Clear(other);
}

// The application's folder moved elsewhere and a link left in its place: what it leads to is
// removed with the link when it is the application's, and nothing is when it is not.
TEST_F(Links, AnInstallFolderThatIsALinkIsJudgedByWhereItLeads)
{
    const std::wstring moved = Elsewhere(L"Orbitune moved");
    const std::wstring foreign = Elsewhere(L"Not Orbitune");
    for (bool application : {true, false}) {
        SCOPED_TRACE(application ? "to the application's folder" : "to another folder");
        RemoveEverything();
        Installed installed = Install({});
        ASSERT_TRUE(MoveFileW(installed.installDir.c_str(), moved.c_str()));
        if (!application) {
            WriteFile(foreign + L"\\notes.txt", "keep me");
            Varn::Files::DeleteFolderTree(moved);
        }
        const std::wstring target = application ? moved : foreign;
        ASSERT_TRUE(MakeDirectoryLink(installed.installDir, target));
        RunResult run = RunUninstaller(L"--silent");
        if (application) {
            EXPECT_EQ(run.exitCode, 0u) << run.output;
            EXPECT_EQ(Lines(run.output), SilentSuccess);
            EXPECT_FALSE(PathExists(target));
            EXPECT_FALSE(PathExists(installed.installDir));
            EXPECT_FALSE(RecordExists(installed.hive));
        } else {
            EXPECT_EQ(run.exitCode, 1u);
            EXPECT_EQ(Lines(run.output),
                      (LineList{"", "(!) Uninstall type: silent",
                                "<!> Not deleted, the folder holds neither Orbitune.exe nor uninstaller.exe: " +
                                    QuotedUtf8(target) + " (reached through the link " + QuotedUtf8(installed.installDir) + ")",
                                "<!> The install record is kept", "<!> Error: an error occured"}));
            EXPECT_TRUE(PathExists(foreign + L"\\notes.txt"));
            EXPECT_TRUE(PathExists(installed.installDir));
            EXPECT_TRUE(RecordExists(installed.hive));
        }
        Clear(installed.installDir);
        Clear(target);
    }
}

// A link that leads past the length Wine names a final path for leaves the place unknown: the
// folder counts as protected.
TEST_F(Links, AFolderWhosePlaceCannotBeNamedIsRefused)
{
    const std::wstring top = DefaultInstallDir(Scope::ThisUser) + L" Deep";
    const std::wstring link = Elsewhere(L"Orbitune Shortcut Folder");
    Clear(link);
    Clear(top);
    std::wstring deep = top;
    while (deep.size() < 300) deep += L"\\a folder of some length";
    WriteFile(deep + L"\\Orbitune.exe", "not the one");
    ASSERT_TRUE(MakeDirectoryLink(link, deep));
    InstallOptions options;
    options.withData = false;
    Installed installed = Install(options);
    ASSERT_EQ(RegSetKeyValueW(installed.hive, RecordKeyPath().c_str(), L"InstallLocation", REG_SZ, link.c_str(),
                              DWORD((link.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RunResult run = RunUninstaller(L"--silent");
    EXPECT_EQ(run.exitCode, 1u);
    const LineList lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 5u) << run.output;
    EXPECT_EQ(lines[2].rfind("<!> Not deleted, the place it leads to cannot be named: " + QuotedUtf8(link), 0), 0u)
        << lines[2];
    EXPECT_TRUE(PathExists(deep + L"\\Orbitune.exe"));
    EXPECT_TRUE(RecordExists(installed.hive));
    Clear(link);
    Clear(top);
}

// A temporary folder reached through a link into the install folder lies inside it: the copy
// would be deleted with the folder.
TEST_F(Links, ATemporaryFolderLinkedIntoTheInstallFolderIsInsideIt)
{
    InstallOptions options;
    options.uninstallerFrom = SeamedExe();   // only a run without the rights uses %TEMP%
    Installed installed = Install(options);
    CreateDirectoryW((installed.installDir + L"\\cache").c_str(), nullptr);
    const std::wstring temp = installed.neighbourDir + L" Temp";
    ASSERT_TRUE(MakeDirectoryLink(temp, installed.installDir + L"\\cache"));
    RunResult run;
    {
        ScopedEnvironment scoped(L"TEMP", temp.c_str());
        run = RunUninstaller(L"--silent", installed.uninstallerPath);
    }
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(Lines(run.output), LineList{"<!> No usable temporary folder for the uninstaller's copy, it lies inside the "
                                          "install folder: " + QuotedUtf8(temp)});
    EXPECT_TRUE(RecordExists(installed.hive));
    EXPECT_TRUE(PathExists(installed.exePath));
    Clear(temp);
}

// A log whose name is a link to another file: the elevated run would append to whatever it names.
TEST_F(Links, ALogThatIsALinkIsNotWritten)
{
    Installed installed = Install({});
    const std::wstring other = Elsewhere(L"system.ini copy");
    WriteFile(other, "[boot]\r\n");
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring log = std::wstring(folder) + L"links-test.log";
    Clear(log);
    ASSERT_TRUE(MakeFileLink(log, other));
    RunResult run = RunUninstaller(L"--silent --log " + Quoted(log));
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.output), (LineList{"", "<!> No log is written, the file cannot be opened: " + QuotedUtf8(log) +
                                                   " (it is reached through a link)",
                                           "(!) Uninstall type: silent", "(!) Successfully uninstalled!"}));
    EXPECT_EQ(ReadWholeFile(other), "[boot]\r\n");
    EXPECT_FALSE(RecordExists(installed.hive));
    // Under Wine a delete of a link to a file deletes the file: the file goes first, then the link.
    DeleteFileW(other.c_str());
    Clear(log);
}

// Another program with the user's rights swaps a folder of the install folder for a link to a
// folder of the user's own, after the removal read the install folder and before it reaches that
// folder. The removal leaves the link as it is, touches nothing it leads to, and says the folder
// was not deleted (exit 1, the record kept); the next run removes the link as a link and ends
// with 0.
TEST_F(Links, AFolderSwappedForALinkDuringTheWalkIsNotFollowed)
{
    Installed installed = Install({});
    WriteFile(installed.installDir + L"\\updates\\2.4.2\\patch.bin", "patch");
    const std::wstring precious = Elsewhere(L"Precious");
    Clear(precious);
    WriteFile(precious + L"\\letter.txt", "keep me");
    WriteFile(precious + L"\\deep\\photo.jpg", "keep me too");
    const std::wstring movedAway = Elsewhere(L"updates moved away");
    Clear(movedAway);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring paused = std::wstring(temp) + L"varn-walk-paused.txt", go = std::wstring(temp) + L"varn-walk-go.txt";
    DeleteFileW(paused.c_str());
    DeleteFileW(go.c_str());

    // The first folder the walk reads is the install folder itself.
    SetEnvironmentVariableW(L"VARN_TEST_FAULTS", L"pause-listing=1");
    RunResult run;
    std::thread removal([&run] { run = RunFromCmd(Quoted(FaultsExe()) + L" --silent", 180000); });
    const bool pausedThere = WaitUntil([&] { return PathExists(paused); }, 60000);
    SetEnvironmentVariableW(L"VARN_TEST_FAULTS", nullptr);
    const std::wstring swapped = installed.installDir + L"\\updates";
    if (pausedThere) {
        EXPECT_TRUE(MoveFileExW(swapped.c_str(), movedAway.c_str(), 0));
        EXPECT_TRUE(MakeDirectoryLink(swapped, precious));
    }
    WriteFile(go, "");
    removal.join();
    ASSERT_TRUE(pausedThere);

    EXPECT_EQ(run.exitCode, 1u) << run.output;
    EXPECT_EQ(Lines(run.output), (LineList{"", "(!) Uninstall type: silent", "<!> Could not delete " + QuotedUtf8(swapped),
                                           "<!> The install record is kept", "<!> Error: an error occured"}));
    EXPECT_EQ(ReadWholeFile(precious + L"\\letter.txt"), "keep me");
    EXPECT_EQ(ReadWholeFile(precious + L"\\deep\\photo.jpg"), "keep me too");
    EXPECT_EQ(ReadWholeFile(movedAway + L"\\2.4.2\\patch.bin"), "patch");
    EXPECT_TRUE(RecordExists(installed.hive));

    RunResult retry = RunUninstaller(L"--silent");
    EXPECT_EQ(retry.exitCode, 0u) << retry.output;
    EXPECT_EQ(Lines(retry.output), SilentSuccess);
    EXPECT_FALSE(PathExists(installed.installDir));
    EXPECT_FALSE(RecordExists(installed.hive));
    EXPECT_EQ(ReadWholeFile(precious + L"\\letter.txt"), "keep me");
    EXPECT_EQ(ReadWholeFile(precious + L"\\deep\\photo.jpg"), "keep me too");
    Clear(precious);
    Clear(movedAway);
    DeleteFileW(paused.c_str());
}
