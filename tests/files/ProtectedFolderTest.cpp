// The check that keeps the tree delete away from system and user folders, with its normalising.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <knownfolders.h>
#include "Errors.h"
#include "OrbituneFixture.h"
#include "Strings.h"
#include "Varn.Files.h"

using namespace Varn::Files;
using Platform::ToUtf8;
using P = TFolderProtection;

namespace {

std::wstring Env(const wchar_t* name)
{
    wchar_t buffer[4096];
    DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
    return (n && n < 4096) ? std::wstring(buffer, n) : std::wstring();
}

std::wstring Known(REFKNOWNFOLDERID id)
{
    PWSTR raw = nullptr;
    std::wstring out;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &raw)) && raw) out = raw;
    CoTaskMemFree(raw);
    return out;
}

std::wstring WindowsDir()
{
    wchar_t buffer[MAX_PATH];
    return std::wstring(buffer, GetWindowsDirectoryW(buffer, MAX_PATH));
}

wchar_t MissingDrive()
{
    for (wchar_t letter = L'Q'; letter <= L'Y'; ++letter) {
        wchar_t root[] = {letter, L':', L'\\', 0};
        if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) return letter;
    }
    return 0;
}

struct Case { std::wstring path; P expected; };

void Check(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        EXPECT_EQ(int(CheckFolderProtection(c.path)), int(c.expected)) << ToUtf8(c.path);
    }
}

} // namespace

TEST(ProtectedFolder, PathsThatAreNoAbsoluteLocalFolder)
{
    std::vector<Case> cases = {
        {L"", P::NotAbsoluteLocal},
        {L"relative\\folder", P::NotAbsoluteLocal},
        {L"\\rooted\\without\\drive", P::NotAbsoluteLocal},
        {L"C:folder", P::NotAbsoluteLocal},
        {L"C:", P::NotAbsoluteLocal},
        {L"\\\\server\\share", P::NotAbsoluteLocal},
        {L"\\\\server\\share\\Varn's Orbitune", P::NotAbsoluteLocal},
        {L"//server/share/app", P::NotAbsoluteLocal},
        {L"\\\\?\\C:\\Program Files\\Varn's Orbitune", P::NotAbsoluteLocal},
        {L"\\\\.\\C:\\app", P::NotAbsoluteLocal},
        {L"C:\\app\\*", P::NotAbsoluteLocal},
        {L"C:\\app\\a:b", P::NotAbsoluteLocal},
        {L"%LOCALAPPDATA%\\Programs\\Varn's Orbitune", P::UnexpandedToken},
        {L"C:\\Users\\%USERNAME%", P::UnexpandedToken},
    };
    if (wchar_t drive = MissingDrive()) cases.push_back({std::wstring(1, drive) + L":\\apps\\Orbitune", P::NotLocalDrive});
    Check(cases);
}

TEST(ProtectedFolder, DriveRootsSystemFoldersAndKnownShellFolders)
{
    const std::wstring windows = WindowsDir(), profile = Env(L"USERPROFILE");
    ASSERT_FALSE(profile.empty());
    std::vector<Case> cases = {
        {L"C:\\", P::DriveRoot}, {L"c:/", P::DriveRoot}, {L"C:\\.", P::DriveRoot}, {L"C:\\Windows\\..", P::DriveRoot},
        {windows, P::SystemFolder},
        {windows + L"\\system32", P::SystemFolder},
        {profile, P::SystemFolder},
        {Platform::ExcludeTrailingBackslash(Platform::ExtractFilePath(profile)), P::SystemFolder},   // the Users folder
    };
    for (const wchar_t* name : {L"ProgramFiles", L"ProgramFiles(x86)", L"CommonProgramFiles", L"ProgramData", L"PUBLIC",
                                L"APPDATA", L"LOCALAPPDATA", L"TEMP"}) {
        std::wstring value = Env(name);
        EXPECT_FALSE(value.empty()) << ToUtf8(name);
        if (!value.empty()) cases.push_back({value, P::SystemFolder});
    }
    for (const KNOWNFOLDERID* id : {&FOLDERID_Desktop, &FOLDERID_Documents, &FOLDERID_Downloads, &FOLDERID_Music,
                                    &FOLDERID_Pictures, &FOLDERID_Videos, &FOLDERID_RoamingAppData,
                                    &FOLDERID_LocalAppData, &FOLDERID_LocalAppDataLow, &FOLDERID_StartMenu,
                                    &FOLDERID_Programs, &FOLDERID_Startup, &FOLDERID_Templates, &FOLDERID_Favorites,
                                    &FOLDERID_SendTo, &FOLDERID_Recent, &FOLDERID_PublicDesktop,
                                    &FOLDERID_CommonPrograms, &FOLDERID_CommonStartMenu, &FOLDERID_UserProgramFiles}) {
        std::wstring value = Known(*id);
        if (!value.empty()) cases.push_back({value, P::SystemFolder});
    }
    for (TUserFolderKind kind : {TUserFolderKind::Desktop, TUserFolderKind::Programs, TUserFolderKind::AppData,
                                 TUserFolderKind::Downloads})
        cases.push_back({GetUserFolderPath(kind), P::SystemFolder});
    cases.push_back({GetCommonFolderPath(TCommonFolderKind::CommonDesktop), P::SystemFolder});
    Check(cases);
}

TEST(ProtectedFolder, ParentsOfProtectedFoldersAndNormalisedSpellings)
{
    const std::wstring programFiles = Env(L"ProgramFiles"), appData = Env(L"APPDATA"), profile = Env(L"USERPROFILE");
    Check({
        {Platform::ExcludeTrailingBackslash(Platform::ExtractFilePath(appData)), P::ParentOfSystemFolder},  // ...\AppData
        {Platform::AsciiUpper(programFiles), P::SystemFolder},
        {programFiles + L"\\", P::SystemFolder},
        {programFiles + L"\\\\", P::SystemFolder},
        {programFiles + L"\\Varn's Orbitune\\..", P::SystemFolder},
        {programFiles + L"\\.\\", P::SystemFolder},
        {[&] { std::wstring s = programFiles; std::replace(s.begin(), s.end(), L'\\', L'/'); return s; }(),
         P::SystemFolder},
        {profile + L"\\Desktop\\..\\Documents", P::SystemFolder},
    });
}

TEST(ProtectedFolder, InstallFoldersBelowThemMayBeDeleted)
{
    const std::wstring programFiles = Env(L"ProgramFiles");
    Check({
        {Fixture::DefaultInstallDir(Fixture::Scope::ThisUser), P::None},
        {Fixture::DefaultInstallDir(Fixture::Scope::AllUsers), P::None},
        {programFiles + L"\\Varn's Orbitune\\", P::None},
        {programFiles + L"/Varn's Orbitune", P::None},
        {Env(L"APPDATA") + L"\\Varnel Software\\Orbitune", P::None},
        {Known(FOLDERID_Desktop) + L"\\Some Folder", P::None},
        {L"C:\\Games\\Varn's Orbitune", P::None},
        // A name that only starts like a protected folder is no child of it.
        {programFiles + L" Extra", P::None},
    });
    EXPECT_TRUE(IsProtectedFolder(programFiles));
    EXPECT_FALSE(IsProtectedFolder(programFiles + L"\\Varn's Orbitune"));
    // The short form of a protected folder is that folder.
    wchar_t shortName[MAX_PATH];
    DWORD n = GetShortPathNameW(programFiles.c_str(), shortName, MAX_PATH);
    if (n && n < MAX_PATH && std::wstring(shortName, n) != programFiles) {
        EXPECT_EQ(CheckFolderProtection(std::wstring(shortName, n)), P::SystemFolder) << ToUtf8(shortName);
    }
    std::wstring matched;
    EXPECT_EQ(CheckFolderProtection(Env(L"ProgramFiles") + L"\\.", &matched), P::SystemFolder);
    EXPECT_TRUE(Platform::SameText(matched, programFiles)) << ToUtf8(matched);
}
