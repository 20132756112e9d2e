// Records and install folders that must not lead to deleting the wrong thing.
#include <lmcons.h>
#include "E2ESupport.h"
#include "Errors.h"
#include "Registry.h"
#include "Strings.h"
#include "Varn.Files.h"

using namespace Fixture;

namespace {
// Rewrites the location in an existing record; the folder that Install created stays where it is.
// A failed ASSERT marks the test as failed but leaves just this helper, so the caller goes on.
void SetInstallLocation(HKEY hive, const std::wstring& location, DWORD type = REG_SZ)
{
    Platform::RegKey key;
    ASSERT_EQ(RegOpenKeyExW(hive, RecordKeyPath().c_str(), 0, KEY_SET_VALUE | KEY_WOW64_64KEY, key.Put()), 0);
    // The size is in bytes and includes the terminating null: "C:\" takes (3 + 1) * 2 = 8 bytes.
    ASSERT_EQ(RegSetValueExW(key.Get(), L"InstallLocation", 0, type, reinterpret_cast<const BYTE*>(location.c_str()),
                             DWORD((location.size() + 1) * sizeof(wchar_t))),
              0);
}

std::wstring Profile()
{
    wchar_t buffer[UNLEN + 1];
    // On input n is the size of the buffer with the null; UNLEN is the longest user name without
    // it.
    DWORD n = UNLEN + 1;
    GetUserNameW(buffer, &n);
    return std::wstring(L"C:\\users\\") + buffer;
}

// The two lines that end the output of a refused run, after the one that names the folder.
const LineList& Refused()
{
    static const LineList lines = {"<!> The install record is kept", "<!> Error: an error occured"};
    return lines;
}
}

// Whatever the record names, a folder that is not the application's own is left exactly as it is:
// the run names it and why, keeps the record for a corrected retry and ends with code 1.
TEST_F(EndToEnd, FoldersThatAreNotTheApplicationsAreNeverDeleted)
{
    const std::wstring probe = L"C:\\varn-e2e-probe";
    WriteFile(L"C:\\users\\alice\\ntuser.dat", "another user's profile");
    WriteFile(Profile() + L"\\Favorites\\site.url", "a favourite");
    WriteFile(probe + L"\\Games\\Other Game\\game.exe", "not ours");
    WriteFile(probe + L"\\notes.txt", "a file, not a folder");
    ASSERT_TRUE(MakeDirectoryLink(probe + L"\\lnk", Profile()));
    struct Case { std::wstring location; std::string says; } cases[] = {
        {L"C:\\", "this is the root of a drive"},
        {Profile(), "this is a system or user folder"},
        {Profile() + L"\\", "this is a system or user folder"},
        {L"C:\\users\\alice", "this is a system or user folder"},
        {Profile() + L"\\Documents", "this is a system or user folder"},
        {Profile() + L"\\AppData", "this folder holds system or user folders"},
        {L"C:\\windows\\system32\\drivers", "this folder belongs to Windows"},
        {L"C:\\windows\\winsxs", "this folder belongs to Windows"},
        {L"C:\\windows\\temp", "this folder belongs to Windows"},
        {L"C:\\Program Files\\Common Files\\System", "this folder belongs to Windows"},
        {probe + L"\\lnk\\Favorites", "this is a system or user folder"},
        {probe + L"\\Games\\Other Game", "the folder holds neither Orbitune.exe nor uninstaller.exe"},
        {probe + L"\\notes.txt", "the path names a file, not a folder"},
        {L"Varn's Orbitune", "the path is not a full path"},
        {L"C:Varn's Orbitune", "the path is not a full path"},
        {L"\\\\fileserver\\apps\\Varn's Orbitune", "the path names a network share"},
        {L"%VARN_NO_SUCH_VARIABLE%\\Varn's Orbitune", "the path still holds a %-token"},
    };
    for (const Case& c : cases) {
        const std::string where = Platform::ToUtf8(c.location);
        SCOPED_TRACE(where);
        RemoveEverything();
        Installed installed = Install({});
        SetInstallLocation(installed.hive, c.location);
        // A canary in every folder that exists: it must still be there afterwards.
        std::wstring canary;
        DWORD attributes = GetFileAttributesW(c.location.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            canary = Platform::IncludeTrailingBackslash(c.location) + L"varn_canary.txt";
            WriteFile(canary, "canary");
        }
        RunResult run = RunUninstaller(L"--silent");
        EXPECT_EQ(run.exitCode, 1u);
        LineList lines = Lines(run.output);
        ASSERT_EQ(lines.size(), 5u) << run.output;
        EXPECT_EQ(lines[1], "(!) Uninstall type: silent");
        EXPECT_EQ(lines[2].rfind("<!> Not deleted, " + c.says + ": \"" + where + "\"", 0), 0u) << lines[2];
        EXPECT_EQ(LineList(lines.begin() + 3, lines.end()), Refused());
        EXPECT_TRUE(RecordExists(installed.hive));
        EXPECT_TRUE(PathExists(installed.dataDir));       // the refusal stops the whole step
        EXPECT_TRUE(PathExists(installed.exePath));
        // The desktop shortcut leads to the program, which stays where it is.
        EXPECT_TRUE(PathExists(installed.desktopLink));
        if (!canary.empty()) {
            EXPECT_TRUE(PathExists(canary));
            DeleteFileW(canary.c_str());
        }
    }
    EXPECT_TRUE(PathExists(L"C:\\users\\alice\\ntuser.dat"));
    EXPECT_TRUE(PathExists(Profile() + L"\\Favorites\\site.url"));
    EXPECT_TRUE(PathExists(probe + L"\\Games\\Other Game\\game.exe"));
    EXPECT_TRUE(PathExists(L"C:\\windows\\system32\\drivers\\etc"));
    DeleteFileW((Profile() + L"\\Favorites\\site.url").c_str());
    Varn::Files::DeleteFolderTree(L"C:\\users\\alice");
    Varn::Files::DeleteFolderTree(probe);
}

TEST_F(EndToEnd, AFileHeldOpenFailsTheRunAndIsNamed)
{
    Installed installed = Install({});
    std::wstring held = installed.installDir + L"\\held.log";
    HANDLE h = CreateFileW(held.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    RunResult run = RunUninstaller(L"--silent");
    CloseHandle(h);
    EXPECT_EQ(run.exitCode, 1u);
    LineList lines = Lines(run.output);
    ASSERT_GE(lines.size(), 4u) << run.output;
    EXPECT_NE(run.output.find("<!> Could not delete \"" + Platform::ToUtf8(held) + "\""), std::string::npos)
        << run.output;
    EXPECT_EQ(lines.back(), "<!> Error: an error occured");
    EXPECT_TRUE(PathExists(held));
    // The record and the program's own files stay for a retry from the list of installed apps.
    EXPECT_TRUE(PathExists(installed.exePath));
    EXPECT_TRUE(RecordExists(installed.hive));
    EXPECT_FALSE(PathExists(installed.installDir + L"\\readme.txt"));
    EXPECT_FALSE(PathExists(installed.dataDir));   // leftovers do not stop the rest
}

TEST_F(EndToEnd, LinksInsideTheInstallFolderAreRemovedWithoutTouchingTheirTargets)
{
    Installed installed = Install({});
    // Lies outside the install folder, so a run that followed the links instead of removing them
    // would delete these files.
    std::wstring target = Profile() + L"\\Documents\\Varn precious";
    WriteFile(target + L"\\keep.txt", "keep me");
    WriteFile(target + L"\\inner\\keep too.txt", "and me");
    ASSERT_TRUE(MakeDirectoryLink(installed.installDir + L"\\linked", target));
    // Under Wine a link to a file looks like the file itself, and a dangling one is not even listed.
    ASSERT_TRUE(MakeFileLink(installed.installDir + L"\\config\\settings-link.json", target + L"\\keep.txt"));
    ASSERT_TRUE(MakeFileLink(installed.installDir + L"\\lang\\gone.lng", target + L"\\no such file"));
    RunResult run = RunUninstaller(L"--silent");
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    // Comparing the whole output also rules out a "Could not delete" line for one of the links.
    EXPECT_EQ(Lines(run.output), (LineList{"", "(!) Uninstall type: silent", "(!) Successfully uninstalled!"}));
    EXPECT_FALSE(PathExists(installed.installDir));
    EXPECT_TRUE(PathExists(target + L"\\keep.txt"));
    EXPECT_TRUE(PathExists(target + L"\\inner\\keep too.txt"));
    Varn::Files::DeleteFolderTree(target);
}

// Errors that no step catches: a silent run names them on the console and ends with 1, and
// never shows a window (which would keep a script waiting).
TEST_F(EndToEnd, AnUncaughtErrorInASilentRunIsReportedOnTheConsole)
{
    Installed installed = Install({});
    // Sharing for reading alone makes the deletion of the desktop link fail, and that belongs to
    // the first step of the removal.
    HANDLE link = CreateFileW(installed.desktopLink.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(link, INVALID_HANDLE_VALUE);
    RunResult run = RunUninstaller(L"--silent", UninstallerExe());
    CloseHandle(link);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1u);
    LineList lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 3u) << run.output;
    EXPECT_EQ(lines[1], "(!) Uninstall type: silent");
    EXPECT_EQ(lines[2].rfind("<!> ", 0), 0u);
    // The system's sentence and the path are joined cleanly: no full stop before the colon.
    const std::string path = ": \"" + Platform::ToUtf8(installed.desktopLink) + "\"";
    // Makes sure there is a message between the marker of 4 characters and the path: with a path
    // part of 30 the line needs at least 36, which leaves 2 or more. It also keeps the
    // subtractions below from wrapping.
    ASSERT_GT(lines[2].size(), path.size() + 5);
    EXPECT_EQ(lines[2].substr(lines[2].size() - path.size()), path) << lines[2];
    EXPECT_NE(lines[2][lines[2].size() - path.size() - 1], '.') << lines[2];
    EXPECT_TRUE(RecordExists(installed.hive));   // the run stopped at the first step

    // Without a console it only tells through the exit code.
    HANDLE again = CreateFileW(installed.desktopLink.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               0, nullptr);
    RunResult direct = RunDirect(UninstallerExe(), L"--silent", 30000);
    CloseHandle(again);
    EXPECT_FALSE(direct.timedOut);
    EXPECT_EQ(direct.exitCode, 1u);
    EXPECT_EQ(direct.output, "");
}

// A run without administrator rights puts its copy into the user's %TEMP%; an elevated run never
// does, so an old copy there is none of its business.
TEST_F(EndToEnd, ATempCopyThatCannotBeReplacedEndsTheRunWithAnError)
{
    InstallOptions options;
    options.uninstallerFrom = SeamedExe();
    Installed installed = Install(options);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring copy = std::wstring(temp) + L"uninstaller_temp.exe";
    WriteFile(copy, "an earlier copy, still in use");
    HANDLE held = CreateFileW(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    RunResult run = RunUninstaller(L"--silent", installed.uninstallerPath);
    CloseHandle(held);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1u);
    LineList lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 1u) << run.output;
    EXPECT_EQ(lines[0].rfind("<!> ", 0), 0u);
    EXPECT_TRUE(RecordExists(installed.hive));
    EXPECT_TRUE(PathExists(installed.installDir));
    // The elevated run does not look there.
    HANDLE again = CreateFileW(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    RunResult elevated = RunUninstaller(L"--silent", UninstallerExe());
    CloseHandle(again);
    EXPECT_EQ(elevated.exitCode, 0u);
    EXPECT_EQ(Lines(elevated.output), SilentSuccess);
    DeleteFileW(copy.c_str());
}
