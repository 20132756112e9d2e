#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <vector>
#include <windows.h>
#include "Errors.h"
#include "Handles.h"
#include "Quen.Files.h"
#include "Quen.Registry.h"
#include "Strings.h"
#include "TestSupport.h"

using TestSupport::EnvironmentValue;

using namespace Quen::Files;
using Platform::TRegistry;

namespace {

// Fetches an expected value without going through the lookup under test. A key that cannot be
// opened gives an empty string.
std::wstring ReadFolder(HKEY root, const wchar_t* key, const wchar_t* name)
{
    TRegistry r;
    r.SetRootKey(root);
    if (!r.OpenKeyReadOnly(key)) return {};
    return r.ReadString(name);
}

// This key may hold variables such as %USERPROFILE% in its paths; the other one lists folders
// already expanded.
const wchar_t* const UserShellFolders = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const wchar_t* const ShellFolders = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

} // namespace

// The kit's names of the path expansion answer the same table as the helper library's: one
// table runs against both in tests/files.

TEST(KitFolderLookup, RealFoldersOfThisUser)
{
    std::vector<std::wstring> messages;
    Quen::Registry::RegistryMessageBox() = [&](const std::wstring& m) { messages.push_back(m); };
    EXPECT_EQ(GetUserFolderPath(TKitUserFolderKind::Profile), EnvironmentValue(L"USERPROFILE"));
    EXPECT_TRUE(Platform::SameText(GetUserFolderPath(TKitUserFolderKind::AppData), EnvironmentValue(L"APPDATA")));
    EXPECT_TRUE(Platform::SameText(GetUserFolderPath(TKitUserFolderKind::LocalAppData), EnvironmentValue(L"LOCALAPPDATA")));
    EXPECT_EQ(GetUserFolderPath(TKitUserFolderKind::Desktop), ReadFolder(HKEY_CURRENT_USER, ShellFolders, L"Desktop"));
    EXPECT_EQ(GetUserFolderPath(TKitUserFolderKind::Downloads),
              ExpandPath(ReadFolder(HKEY_CURRENT_USER, UserShellFolders, L"{374DE290-123F-4565-9164-39C4925E467B}")));
    EXPECT_TRUE(messages.empty());
    Quen::Registry::RegistryMessageBox() = nullptr;
}

namespace {
// Points the kit's reads of the user's shell folder keys at a scratch copy, so the lookup can be
// shown values the real prefix does not have without touching the prefix.
std::wstring ScratchRoot;
// Takes the place of the open call in the registry table. Names are compared without regard to
// case or a trailing backslash, and everything but the two shell folder keys passes through
// unchanged. It calls RegOpenKeyExW directly, so a redirected open does not come back here.
LSTATUS WINAPI RedirectShellFolders(HKEY key, LPCWSTR name, DWORD options, REGSAM sam, PHKEY result)
{
    // A null name is legal for this call and means the key itself; it must be excluded before a
    // string is built from it.
    if (key == HKEY_CURRENT_USER && name) {
        std::wstring n = Platform::ExcludeTrailingBackslash(name);
        if (Platform::SameText(n, UserShellFolders))
            return RegOpenKeyExW(key, (ScratchRoot + L"\\User Shell Folders").c_str(), options, sam, result);
        if (Platform::SameText(n, ShellFolders))
            return RegOpenKeyExW(key, (ScratchRoot + L"\\Shell Folders").c_str(), options, sam, result);
    }
    return RegOpenKeyExW(key, name, options, sam, result);
}

class KitFolderScratch : public ::testing::Test {
protected:
    std::vector<std::wstring> Messages;
    void SetUp() override
    {
        // The test's name keeps the branches of different tests apart.
        ScratchRoot = L"Software\\VarnTests\\KitFolders\\" +
                      Platform::FromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        TRegistry r;
        // Removes what an interrupted run may have left, so that values expected to be missing
        // really are.
        r.DeleteKey(L"\\" + ScratchRoot);
        ASSERT_TRUE(r.OpenKey(L"\\" + ScratchRoot + L"\\Shell Folders", true));
        // NetHood exists only in this key, and Personal gets different text in each, so a result
        // tells which key it was read from.
        r.WriteString(L"NetHood", L"C:\\from\\shell folders");
        r.WriteString(L"Personal", L"C:\\docs\\from\\shell folders");
        ASSERT_TRUE(r.OpenKey(L"\\" + ScratchRoot + L"\\User Shell Folders", true));
        r.WriteExpandString(L"Personal", L"%USERPROFILE%\\Scratch Documents");
        r.WriteInteger(L"My Music", 5);  // not a string
        Platform::Registry().OpenKeyEx = RedirectShellFolders;
        Quen::Registry::RegistryMessageBox() = [this](const std::wstring& m) { Messages.push_back(m); };
    }
    void TearDown() override
    {
        // The real calls come back first, so the cleanup does not depend on the redirection.
        Platform::Registry() = Platform::RegistryApi{};
        Quen::Registry::RegistryMessageBox() = nullptr;
        TRegistry r;
        r.DeleteKey(L"\\" + ScratchRoot);
    }
};
} // namespace

TEST_F(KitFolderScratch, OnlyUserShellFoldersIsRead)
{
    EXPECT_EQ(GetUserFolderPath(TKitUserFolderKind::Documents), EnvironmentValue(L"USERPROFILE") + L"\\Scratch Documents");
    // Present in "Shell Folders" but missing from "User Shell Folders": the kit does not fall back.
    EXPECT_EQ(GetUserFolderPath(TKitUserFolderKind::NetHood), L"");
    EXPECT_EQ(GetUserFolderPath(TKitUserFolderKind::Desktop), L"");
    EXPECT_TRUE(Messages.empty());
}

TEST_F(KitFolderScratch, AValueOfAnotherKindShowsTheReadErrorAndGivesNothing)
{
    EXPECT_EQ(GetUserFolderPath(TKitUserFolderKind::Music), L"");
    EXPECT_EQ(Messages, std::vector<std::wstring>{L"Windows Registry Error: Cannot read from the Windows Registry"});
}

TEST(KitFileSize, MissingEmptyAndFilledEntries)
{
    wchar_t tempPath[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, tempPath), 0u);
    // The process id keeps runs at the same time from sharing a directory.
    const std::wstring dir = std::wstring(tempPath) + L"varn_kit_size_" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    const std::wstring empty = dir + L"\\empty.bin", filled = dir + L"\\filled.bin";
    {
        // Both handles close at the end of this block, before the sizes are asked for.
        Platform::FileHandle f(CreateFileW(empty.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(f);
        Platform::FileHandle g(CreateFileW(filled.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(g);
        std::vector<char> bytes(12345, 'x');
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(g.Get(), bytes.data(), DWORD(bytes.size()), &written, nullptr));
    }
    // A size above 4 GiB needs the high part. Extending a file writes nothing, so it costs no disk space
    // where the file system keeps holes (as the test prefix's does).
    const std::wstring big = dir + L"\\big.bin";
    bool haveBig = false;
    {
        Platform::FileHandle b(CreateFileW(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(b);
        LARGE_INTEGER size;
        // 5 GiB + 7 has 1 in its high 32 bits; dropping them would leave 1073741831.
        size.QuadPart = 5LL * 1024 * 1024 * 1024 + 7;
        haveBig = SetFilePointerEx(b.Get(), size, nullptr, FILE_BEGIN) && SetEndOfFile(b.Get());
    }
    // A missing entry gives -1, which keeps it apart from an empty file with size 0.
    EXPECT_EQ(GetFileSizeByPath(dir + L"\\missing.bin"), -1);
    EXPECT_EQ(GetFileSizeByPath(empty), 0);
    EXPECT_EQ(GetFileSizeByPath(filled), 12345);
    EXPECT_EQ(GetFileSizeByPath(dir + L"\\fill*.bin"), 12345);  // the first match of a pattern
    if (!haveBig) std::printf("no large file here: the high part is not checked\n");
    if (haveBig) {
        EXPECT_EQ(GetFileSizeByPath(big), 5LL * 1024 * 1024 * 1024 + 7);
    }
    // The number depends on the file system, so only the -1 for a missing entry is ruled out.
    EXPECT_GE(GetFileSizeByPath(dir), 0);  // a directory is an entry too
    // RemoveDirectoryW accepts only an empty directory, so the files go first.
    DeleteFileW(empty.c_str());
    DeleteFileW(filled.c_str());
    DeleteFileW(big.c_str());
    RemoveDirectoryW(dir.c_str());
}
