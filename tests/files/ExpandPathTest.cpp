// Path expansion against Wine's real environment and registry: environment tokens, "shell:"
// names (through the helper library's names and the kit's), folders by kind, file-name cleaning.
#include <gtest/gtest.h>
#include <shlobj.h>
#include "Errors.h"
#include "Handles.h"
#include "Registry.h"
#include "Strings.h"
#include "Quen.Files.h"
#include "Varn.Files.h"
#include "TestSupport.h"

using TestSupport::EnvironmentValue;

using Varn::Files::GetCommonFolderPath;
using Varn::Files::GetUserFolderPath;
using Varn::Files::TCommonFolderKind;
using Varn::Files::TUserFolderKind;
using Varn::Files::ToValidFileName;
using Platform::ToUtf8;

namespace {

// Reads a string value as stored: RRF_NOEXPAND keeps tokens such as %USERPROFILE% in place, so the
// expected side of a test isn't expanded by Windows first. Returns an empty string if the value is
// missing or no string, which is why callers assert that it isn't empty.
std::wstring RegString(HKEY root, const wchar_t* key, const wchar_t* value)
{
    wchar_t buffer[4096];
    DWORD size = sizeof buffer;
    if (RegGetValueW(root, key, value, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, buffer, &size) !=
        ERROR_SUCCESS)
        return {};
    return buffer;
}

// The shell's own answer, used as the reference for the folder functions. Empty on failure, so
// callers must rule that out before comparing.
std::wstring ShellFolder(int csidl)
{
    wchar_t buffer[MAX_PATH];
    return SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer)) ? buffer : L"";
}

// The order matters to the fallback test: a value in this key wins, and the one below is read only
// if it is missing here.
const wchar_t* const UserShellFolders = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const wchar_t* const ShellFolders = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

} // namespace

// The helper library and the kit each publish the expansion under their own names; callers of
// either must get the same answer, so one table runs against both.
struct ExpansionCopy {
    const char* Name;
    // Replaces %NAME% tokens only and leaves shell names alone.
    std::wstring (*Tokens)(const std::wstring&);
    // Replaces "shell:" names only and leaves %NAME% tokens in its result.
    std::wstring (*Shell)(const std::wstring&);
    // Both steps in turn, shell names before tokens.
    std::wstring (*Path)(const std::wstring&);
};

// Each TEST_P of this suite runs once per copy, so a change made to only one of the two expansions
// fails under that copy's name.
class BothExpansionCopies : public ::testing::TestWithParam<ExpansionCopy> {};

INSTANTIATE_TEST_SUITE_P(
    Copies, BothExpansionCopies,
    ::testing::Values(ExpansionCopy{"helper library", &Varn::Files::ExpandEnvironmentTokens,
                                    &Varn::Files::ExpandShellFolders, &Varn::Files::ExpandPath},
                      ExpansionCopy{"kit", &Quen::Files::ExpandEnvironmentTokens, &Quen::Files::ExpandShellFolders,
                                    &Quen::Files::ExpandPath}),
    [](const ::testing::TestParamInfo<ExpansionCopy>& param) { return param.index == 0 ? "Varn" : "Quen"; });

TEST_P(BothExpansionCopies, EnvironmentTokensFollowTheCandidateRules)
{
    const ExpansionCopy& copy = GetParam();
    SetEnvironmentVariableW(L"VARN_A", L"alpha");
    SetEnvironmentVariableW(L"VARN_B", L"beta");
    SetEnvironmentVariableW(L"VARN_SELF", L"%VARN_A%");
    SetEnvironmentVariableW(L"VARN_EMPTY", L"");   // set, but empty: left in place
    SetEnvironmentVariableW(L"VARN_LONG", std::wstring(1000, L'x').c_str());
    const std::wstring temp = EnvironmentValue(L"TEMP");
    ASSERT_FALSE(temp.empty());
    struct Case { std::wstring in, out; } cases[] = {
        {L"%TEMP%\\%TEMP%", temp + L"\\" + temp},            // each candidate takes the first unexpanded one
        {L"%temp%\\x", temp + L"\\x"},                        // names are looked up without regard to case
        {L"%VARN_NOT_SET%\\x", L"%VARN_NOT_SET%\\x"},        // unknown tokens stay
        {L"%VARN_EMPTY%", L"%VARN_EMPTY%"},
        {L"50%", L"50%"},
        {L"50% of %TEMP%", L"50% of " + temp},               // the closing % of one candidate opens the next
        {L"%%", L"%%"},
        {L"%TEMP%%TEMP%", temp + temp},                       // the shared "%" names "" in between
        {L"%VARN_A%%VARN_B%", L"alphabeta"},
        {L"%VARN_A%-%VARN_NOT_SET%-%VARN_B%", L"alpha-%VARN_NOT_SET%-beta"},
        {L"%VARN_SELF%", L"%VARN_A%"},                        // a value is not expanded again
        {L"%VARN_LONG%", std::wstring(1000, L'x')},
        {L"", L""},
        {L"no tokens at all", L"no tokens at all"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(copy.Tokens(c.in), c.out) << copy.Name << ": " << ToUtf8(c.in);
        EXPECT_EQ(copy.Path(c.in), c.out) << copy.Name << ": " << ToUtf8(c.in);
    }
}

TEST_P(BothExpansionCopies, ShellNamesReplaceTheLowerCaseTriggerWithAnyCaseName)
{
    const ExpansionCopy& copy = GetParam();
    const std::wstring desktop = RegString(HKEY_CURRENT_USER, ShellFolders, L"Desktop");
    const std::wstring startMenu = RegString(HKEY_CURRENT_USER, ShellFolders, L"Start Menu");
    const std::wstring commonDesktop = RegString(HKEY_LOCAL_MACHINE, ShellFolders, L"Common Desktop");
    ASSERT_FALSE(desktop.empty());
    ASSERT_FALSE(startMenu.empty());
    ASSERT_FALSE(commonDesktop.empty());
    ASSERT_NE(desktop, commonDesktop);
    struct Case { std::wstring in, out; } cases[] = {
        {L"shell:Desktop", desktop},
        {L"shell:DESKTOP\\notes.txt", desktop + L"\\notes.txt"},
        {L"shell:Start Menu", startMenu},
        {L"shell:Common Desktop\\x.lnk", commonDesktop + L"\\x.lnk"},   // the machine-wide key
        {L"Shell:Desktop", L"Shell:Desktop"},                 // the trigger is compared exactly
        {L"shell:NoSuchFolderName", L"shell:NoSuchFolderName"},
        {L"shell:desktop|shell:desktop", desktop + L"|" + desktop},
        {L"plain text", L"plain text"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(copy.Shell(c.in), c.out) << copy.Name << ": " << ToUtf8(c.in);
        EXPECT_EQ(copy.Path(c.in), c.out) << copy.Name << ": " << ToUtf8(c.in);
    }
    // The whole path: shell names first, then the environment tokens over the result.
    SetEnvironmentVariableW(L"VARN_SUB", L"Sub");
    EXPECT_EQ(copy.Path(L"shell:Desktop\\%VARN_SUB%"), desktop + L"\\Sub");
    EXPECT_EQ(copy.Shell(L"shell:desktop\\%VARN_SUB%"), desktop + L"\\%VARN_SUB%");
    EXPECT_EQ(copy.Path(L"%APPDATA%\\Varnel Software\\Orbitune"), EnvironmentValue(L"APPDATA") + L"\\Varnel Software\\Orbitune");
}

TEST(FolderPaths, MatchTheShellsOwnAnswer)
{
    EXPECT_EQ(GetUserFolderPath(TUserFolderKind::Profile), EnvironmentValue(L"USERPROFILE"));
    struct UserCase { TUserFolderKind kind; int csidl; } users[] = {
        {TUserFolderKind::Desktop, CSIDL_DESKTOPDIRECTORY}, {TUserFolderKind::Programs, CSIDL_PROGRAMS},
        {TUserFolderKind::AppData, CSIDL_APPDATA},          {TUserFolderKind::LocalAppData, CSIDL_LOCAL_APPDATA},
        {TUserFolderKind::Documents, CSIDL_PERSONAL},       {TUserFolderKind::StartMenu, CSIDL_STARTMENU},
        {TUserFolderKind::Startup, CSIDL_STARTUP},
    };
    for (const UserCase& c : users) {
        std::wstring expected = ShellFolder(c.csidl);
        EXPECT_FALSE(expected.empty());
        EXPECT_TRUE(Platform::SameText(GetUserFolderPath(c.kind), expected))
            << int(c.kind) << ": " << ToUtf8(GetUserFolderPath(c.kind)) << " vs " << ToUtf8(expected);
    }
    struct CommonCase { TCommonFolderKind kind; int csidl; } commons[] = {
        {TCommonFolderKind::CommonDesktop, CSIDL_COMMON_DESKTOPDIRECTORY},
        {TCommonFolderKind::CommonPrograms, CSIDL_COMMON_PROGRAMS},
        {TCommonFolderKind::CommonAppData, CSIDL_COMMON_APPDATA},
    };
    for (const CommonCase& c : commons) {
        std::wstring expected = ShellFolder(c.csidl);
        EXPECT_FALSE(expected.empty());
        EXPECT_TRUE(Platform::SameText(GetCommonFolderPath(c.kind), expected))
            << int(c.kind) << ": " << ToUtf8(GetCommonFolderPath(c.kind)) << " vs " << ToUtf8(expected);
    }
}

// Uses the 3D Objects value, which nothing else of the program reads, and puts it back. One test
// only: ctest runs cases side by side and they would share the value.
class FolderFallbackTest : public ::testing::Test {
protected:
    const wchar_t* Name = L"{31C0DD25-9439-4F12-BF41-7FF4EDA38722}";
    // Keeps type and raw bytes, so a value of whatever type goes back as it was; present tells a
    // missing value from one with no data.
    struct Saved { bool present = false; DWORD type = 0; std::vector<BYTE> data; };
    Saved FUser, FShell;

    // Asks for the size first and then for the data. If either call fails, present stays false and
    // the value counts as missing. RRF_NOEXPAND keeps an expandable string from being saved in
    // expanded form.
    static Saved Save(const wchar_t* key, const wchar_t* name)
    {
        Saved s;
        DWORD size = 0;
        if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY | RRF_NOEXPAND, &s.type, nullptr, &size) == ERROR_SUCCESS) {
            s.data.resize(size);
            s.present = RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY | RRF_NOEXPAND, &s.type, s.data.data(),
                                     &size) == ERROR_SUCCESS;
        }
        return s;
    }
    // A value that was missing before the test is deleted again, so the test leaves none behind.
    static void Restore(const wchar_t* key, const wchar_t* name, const Saved& s)
    {
        if (s.present)
            RegSetKeyValueW(HKEY_CURRENT_USER, key, name, s.type, s.data.data(), DWORD(s.data.size()));
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name);
    }
    // The size is in bytes and includes the terminating null: "C:\fallback\3D" has 14 characters
    // and is stored as 30 bytes.
    static void Set(const wchar_t* key, const wchar_t* name, DWORD type, const std::wstring& text)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, key, name, type, text.c_str(), DWORD((text.size() + 1) * sizeof(wchar_t)));
    }
    void SetUp() override { FUser = Save(UserShellFolders, Name); FShell = Save(ShellFolders, Name); }
    // GoogleTest also runs this after a failed assertion, so the user's own values return either
    // way.
    void TearDown() override { Restore(UserShellFolders, Name, FUser); Restore(ShellFolders, Name, FShell); }
};

TEST_F(FolderFallbackTest, UserShellFoldersFirstThenShellFoldersThenNothingAndNonStringsRaise)
{
    RegDeleteKeyValueW(HKEY_CURRENT_USER, UserShellFolders, Name);
    Set(ShellFolders, Name, REG_SZ, L"C:\\fallback\\3D");
    EXPECT_EQ(GetUserFolderPath(TUserFolderKind::Objects3D), L"C:\\fallback\\3D");

    Set(UserShellFolders, Name, REG_EXPAND_SZ, L"%USERPROFILE%\\3D Objects");   // read unexpanded, expanded here
    EXPECT_EQ(GetUserFolderPath(TUserFolderKind::Objects3D), EnvironmentValue(L"USERPROFILE") + L"\\3D Objects");

    RegDeleteKeyValueW(HKEY_CURRENT_USER, UserShellFolders, Name);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, ShellFolders, Name);
    EXPECT_EQ(GetUserFolderPath(TUserFolderKind::Objects3D), L"");

    // A value that is no string raises the registry object's error.
    DWORD number = 7;
    RegSetKeyValueW(HKEY_CURRENT_USER, UserShellFolders, Name, REG_DWORD, &number, sizeof number);
    EXPECT_THROW(GetUserFolderPath(TUserFolderKind::Objects3D), Platform::ERegistryException);
}

TEST(ToValidFileName, ReplacesTheReservedCharactersOnly)
{
    // The slash stays: the colon and the question mark are replaced, but "/" isn't among the
    // reserved characters here.
    EXPECT_EQ(ToValidFileName(L"a:b/c?"), L"a_b/c_");
    // Eight reserved characters give eight underscores; neighbours are not merged into one.
    EXPECT_EQ(ToValidFileName(L"\"*:<>?\\|"), L"________");
    // The length is given because a string built from the bare literal would end at the null
    // character and hold only "a".
    std::wstring withNul(L"a\0b", 3);
    EXPECT_EQ(ToValidFileName(withNul), L"a_b");
    EXPECT_EQ(ToValidFileName(L"Varn's Orbitune \u2022 \u00e9"), L"Varn's Orbitune \u2022 \u00e9");
    EXPECT_EQ(ToValidFileName(L""), L"");
}
