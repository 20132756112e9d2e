// The check that keeps the tree delete away from system and user folders. The expected answers
// come from what is known about the test prefix itself (its literal folders, a user that does not
// exist, links made for the test), not from the lists the check asks the system for.
#include <gtest/gtest.h>
#include <lmcons.h>
#include <algorithm>
#include "Errors.h"
#include "Handles.h"
#include "OrbituneFixture.h"
#include "Strings.h"
#include "Varn.Files.h"

using namespace Varn::Files;
using Platform::ToUtf8;
using P = TFolderProtection;

namespace {

std::wstring UserName()
{
    wchar_t buffer[UNLEN + 1];
    // UNLEN leaves out the terminator, hence the one extra character. The call counts in
    // characters, not bytes.
    DWORD n = UNLEN + 1;
    return GetUserNameW(buffer, &n) ? std::wstring(buffer) : std::wstring();
}

// Returns the first letter from Q to Y whose root does not exist, or 0 when all nine are taken.
// The caller then leaves its row out instead of testing a drive that is there.
wchar_t MissingDrive()
{
    for (wchar_t letter = L'Q'; letter <= L'Y'; ++letter) {
        // GetDriveTypeW wants a root with its trailing backslash, such as "Q:\", so the string is
        // built afresh for each letter.
        wchar_t root[] = {letter, L':', L'\\', 0};
        if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) return letter;
    }
    return 0;
}

struct Case { std::wstring path; P expected; };

// Uses EXPECT, so one wrong row does not hide the rows after it. The path is added to the message
// because the numbers alone would not tell which row failed.
void Check(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        EXPECT_EQ(int(CheckFolderProtection(c.path)), int(c.expected)) << ToUtf8(c.path);
    }
}

// User has to stay declared above Profile: members are initialised in the order of declaration,
// and Profile is built from User.
class ProtectedFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here keeps the test bodies from running at all. That matters beyond the
        // expected answers, because some of them write to HKEY_LOCAL_MACHINE, create folders in
        // C:\windows and delete trees.
        if (!Fixture::InThrowawayPrefix()) GTEST_SKIP() << "the expected answers are those of the test prefix";
        ASSERT_FALSE(User.empty());
    }
    const std::wstring User = UserName();
    const std::wstring Profile = L"C:\\users\\" + User;
};

} // namespace

// Each refusal has its own answer, so the rows also fix which reason is given. "C:folder" and "C:"
// have a drive but no root and depend on that drive's current folder, so they count as relative.
// The "\\?\" row is refused for its form alone: the same folder written plainly gets None in
// InstallFoldersBelowThemMayBeDeleted.
TEST_F(ProtectedFolder, PathsThatNameNoPlainLocalFolder)
{
    std::vector<Case> cases = {
        {L"", P::Relative},
        {L"relative\\folder", P::Relative},
        {L"\\rooted\\without\\drive", P::Relative},
        {L"C:folder", P::Relative},
        {L"C:", P::Relative},
        {L"\\\\server\\share", P::NetworkPath},
        {L"\\\\server\\share\\Varn's Orbitune", P::NetworkPath},
        {L"//server/share/app", P::NetworkPath},
        {L"\\\\?\\C:\\Program Files\\Varn's Orbitune", P::NotAPlainPath},
        {L"\\\\.\\C:\\app", P::NotAPlainPath},
        {L"C:\\app\\*", P::NotAPlainPath},
        {L"C:\\app\\a:b", P::NotAPlainPath},
        {L"%LOCALAPPDATA%\\Programs\\Varn's Orbitune", P::UnexpandedToken},
        {L"C:\\Users\\%USERNAME%", P::UnexpandedToken},
    };
    if (wchar_t drive = MissingDrive()) cases.push_back({std::wstring(1, drive) + L":\\apps\\Orbitune", P::NotLocalDrive});
    Check(cases);
}

// The rows tell three kinds of protection apart. Windows and Common Files cover their whole
// subtree (InsideSystemFolder), Program Files and the profile folders cover only themselves, and a
// folder that merely holds a protected one is ParentOfSystemFolder. So AppData is refused because
// Roaming and Local lie in it, although it is not a known folder itself.
TEST_F(ProtectedFolder, WindowsCommonFilesProfilesAndTheUsersFolders)
{
    Check({
        {L"C:\\", P::DriveRoot}, {L"c:/", P::DriveRoot}, {L"C:\\.", P::DriveRoot}, {L"C:\\windows\\..", P::DriveRoot},
        // The Windows folder and everything below it.
        {L"C:\\windows", P::SystemFolder},
        {L"C:\\windows\\system32\\drivers", P::InsideSystemFolder},
        {L"C:\\windows\\winsxs", P::InsideSystemFolder},
        {L"C:\\windows\\temp", P::InsideSystemFolder},
        {L"C:\\WINDOWS\\Installer\\Varn's Orbitune", P::InsideSystemFolder},
        // The Common Files folders and everything below them.
        {L"C:\\Program Files\\Common Files", P::SystemFolder},
        {L"C:\\Program Files\\Common Files\\System", P::InsideSystemFolder},
        {L"C:\\Program Files (x86)\\Common Files\\Microsoft Shared", P::InsideSystemFolder},
        {L"C:\\Program Files", P::SystemFolder},
        {L"C:\\Program Files (x86)", P::SystemFolder},
        {L"C:\\ProgramData", P::SystemFolder},
        // The profiles folder and every profile in it, also of a user the system does not list.
        {L"C:\\users", P::SystemFolder},
        {Profile, P::SystemFolder},
        {L"C:\\users\\alice", P::SystemFolder},
        {L"C:\\Users\\Alice\\", P::SystemFolder},
        {L"C:\\users\\Default", P::SystemFolder},
        {L"C:\\users\\Public", P::SystemFolder},
        // The current user's known folders, and the folders that hold them.
        {Profile + L"\\Documents", P::SystemFolder},
        {Profile + L"\\Desktop", P::SystemFolder},
        {Profile + L"\\AppData\\Roaming", P::SystemFolder},
        {Profile + L"\\AppData\\Local", P::SystemFolder},
        {Profile + L"\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs", P::SystemFolder},
        {Profile + L"\\AppData", P::ParentOfSystemFolder},
        {Profile + L"\\AppData\\Roaming\\Microsoft", P::ParentOfSystemFolder},
        {L"C:\\users\\Public\\Desktop", P::SystemFolder},
    });
}

TEST_F(ProtectedFolder, SpellingsOfOneFolderGiveOneAnswer)
{
    Check({
        {L"C:\\PROGRAM FILES", P::SystemFolder},
        {L"C:\\Program Files\\", P::SystemFolder},
        {L"C:\\Program Files\\\\", P::SystemFolder},
        {L"C:\\Program Files\\Varn's Orbitune\\..", P::SystemFolder},
        {L"C:\\Program Files\\.\\", P::SystemFolder},
        {L"C:/Program Files", P::SystemFolder},
        {Profile + L"\\Desktop\\..\\Documents", P::SystemFolder},
        {L"C:\\windows\\.\\system32\\..\\system32\\drivers", P::InsideSystemFolder},
    });
    // The short form of a protected folder is that folder.
    wchar_t shortName[MAX_PATH];
    // On success the result is the length without the terminator. It is 0 on failure and the
    // needed size when the buffer is too small, so both bounds are checked before n is used as a
    // length.
    DWORD n = GetShortPathNameW(L"C:\\Program Files", shortName, MAX_PATH);
    ASSERT_TRUE(n && n < MAX_PATH);
    EXPECT_EQ(CheckFolderProtection(std::wstring(shortName, n)), P::SystemFolder) << ToUtf8(shortName);
    std::wstring matched;
    // The second argument receives the protected folder that decided the answer, not the path
    // asked about: for "drivers\etc" that is C:\windows, three levels up.
    EXPECT_EQ(CheckFolderProtection(L"C:\\windows\\system32\\drivers\\etc", &matched), P::InsideSystemFolder);
    EXPECT_TRUE(Platform::SameText(matched, L"C:\\windows")) << ToUtf8(matched);
}

// The counterpart of the refusals: a check that refused too much would block every uninstall.
// Program Files is protected, yet a folder directly in it gets None.
TEST_F(ProtectedFolder, InstallFoldersBelowThemMayBeDeleted)
{
    Check({
        {Profile + L"\\AppData\\Local\\Programs\\Varn's Orbitune", P::None},
        {L"C:\\Program Files\\Varn's Orbitune", P::None},
        {L"C:\\Program Files/Varn's Orbitune\\", P::None},
        {L"C:\\Program Files (x86)\\Varn's Orbitune", P::None},
        {Profile + L"\\AppData\\Roaming\\Varnel Software\\Orbitune", P::None},
        {Profile + L"\\Desktop\\Some Folder", P::None},
        {L"C:\\Games\\Varn's Orbitune", P::None},
        // Names that only start like a protected folder are no part of it.
        {L"C:\\Program Files Extra", P::None},
        {L"C:\\windowsapps\\Varn's Orbitune", P::None},
        {L"C:\\users-backup\\Orbitune", P::None},
    });
}

TEST_F(ProtectedFolder, AProfileListedOutsideTheProfilesFolder)
{
    const wchar_t* const key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-7-7-7-1777";
    Platform::RegKey sid;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, sid.Put(), nullptr), 0);
    // Stored as REG_EXPAND_SZ with the variable unexpanded, so the check must expand it before it
    // can match C:\Profiles\bob.
    const std::wstring path = L"%SystemDrive%\\Profiles\\bob";
    // The size is in bytes and includes the terminator: 26 characters plus one, times two, is 54.
    RegSetValueExW(sid.Get(), L"ProfileImagePath", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   DWORD((path.size() + 1) * sizeof(wchar_t)));
    sid.Reset();
    EXPECT_EQ(CheckFolderProtection(L"C:\\Profiles\\bob"), P::SystemFolder);
    EXPECT_EQ(CheckFolderProtection(L"C:\\Profiles"), P::ParentOfSystemFolder);
    EXPECT_EQ(CheckFolderProtection(L"C:\\Profiles\\bob\\AppData\\Local\\Programs\\Varn's Orbitune"), P::None);
    // The made-up profile is removed so that later tests do not find it in the list.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, key);
}

// The probe folder holds a link to the profile, a link to C:\windows and an ordinary folder that
// is also called Favorites. The answer must follow where a path really leads, not the names in it.
TEST_F(ProtectedFolder, ALinkInThePathIsFollowed)
{
    const std::wstring base = L"C:\\varn-link-probe";
    Fixture::WriteFile(base + L"\\plain\\Favorites\\keep.txt", "not the profile's");
    ASSERT_TRUE(Fixture::MakeDirectoryLink(base + L"\\lnk", Profile));
    ASSERT_TRUE(Fixture::MakeDirectoryLink(base + L"\\win", L"C:\\windows"));
    // The result is ignored because a Favorites folder that already exists serves as well.
    CreateDirectoryW((Profile + L"\\Favorites").c_str(), nullptr);
    std::wstring matched;
    // The matched folder is reported by its real place in the profile, not by the path through the
    // link.
    EXPECT_EQ(CheckFolderProtection(base + L"\\lnk\\Favorites", &matched), P::SystemFolder);
    EXPECT_TRUE(Platform::SameText(matched, Profile + L"\\Favorites")) << ToUtf8(matched);
    EXPECT_EQ(CheckFolderProtection(base + L"\\lnk"), P::SystemFolder);   // the link itself leads to a profile
    EXPECT_EQ(CheckFolderProtection(base + L"\\win\\system32\\drivers"), P::InsideSystemFolder);
    // Same last name, but no link on the way, so nothing is protected.
    EXPECT_EQ(CheckFolderProtection(base + L"\\plain\\Favorites"), P::None);
    DeleteFolderTree(base);
    // The deleted tree contained links to both places, so these two checks show that the delete
    // removed the links and did not go through them.
    EXPECT_TRUE(Fixture::PathExists(Profile + L"\\Favorites"));
    EXPECT_TRUE(Fixture::PathExists(L"C:\\windows\\system32\\drivers"));
}

// The relation goes one way: the parent, C:\Program Files, is not inside the folder. "bin\.."
// resolves to the folder itself and counts as the same, while " Extras" makes a sibling that only
// shares its beginning.
TEST_F(ProtectedFolder, SamePlaceComparesNormalisedPaths)
{
    const std::wstring folder = L"C:\\Program Files\\Varn's Orbitune";
    struct Same { std::wstring path; bool inside; } cases[] = {
        {folder, true},
        {L"c:/program files/varn's orbitune/", true},
        {L"C:\\Program Files\\.\\Varn's Orbitune\\bin\\..", true},
        {folder + L"\\bin", true},
        {folder + L" Extras", false},
        {L"C:\\Program Files", false},
        {L"relative", false},
    };
    for (const Same& c : cases) EXPECT_EQ(IsSameOrInside(c.path, folder), c.inside) << ToUtf8(c.path);
}

// Paths past MAX_PATH get the same answers, also where a link in them leads elsewhere.
TEST_F(ProtectedFolder, LongPathsAreCheckedLikeShortOnes)
{
    // Two names of 140 characters with their backslashes make 282 characters, past MAX_PATH (260),
    // while each name stays below the 255 that a single one may have.
    const std::wstring tail = L"\\" + std::wstring(140, L'p') + L"\\" + std::wstring(140, L'q');
    const std::wstring inWindows = L"C:\\windows\\varn-long-probe" + tail;
    const std::wstring base = L"C:\\varn-long-probe";
    Fixture::WriteFile(inWindows + L"\\file.txt", "in the Windows folder");
    Fixture::WriteFile(base + tail + L"\\file.txt", "an ordinary folder");
    ASSERT_TRUE(Fixture::MakeDirectoryLink(base + L"\\win", L"C:\\windows"));
    // The third row takes the tail without its leading backslash, then steps out of the last
    // folder and back into it, so it resolves to base + tail. The last row reaches inWindows
    // through the link and must get the same answer as the first.
    Check({
        {inWindows, P::InsideSystemFolder},
        {base + tail, P::None},
        {base + L"\\.\\" + tail.substr(1) + L"\\..\\" + std::wstring(140, L'q'), P::None},
        {Profile + tail, P::None},
        {base + L"\\win\\varn-long-probe" + tail, P::InsideSystemFolder},
    });
    EXPECT_TRUE(IsSameOrInside(base + tail + L"\\inner", base + tail));
    EXPECT_TRUE(IsSameOrInside(inWindows, L"C:\\windows"));
    // One more letter makes the last name 141 characters long: a sibling, not the same folder.
    EXPECT_FALSE(IsSameOrInside(base + tail + L"x", base + tail));
    DeleteFolderTree(base);
    // This folder is below base only by way of the link, so it needs a delete of its own.
    DeleteFolderTree(L"C:\\windows\\varn-long-probe");
    EXPECT_TRUE(Fixture::PathExists(L"C:\\windows\\system32"));
}
