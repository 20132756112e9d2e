// The folder-tree delete on real files under Wine: protected entries, links that must not be
// followed, entries held open, trees deeper than MAX_PATH, and the errors it raises.
#include <gtest/gtest.h>
#include <algorithm>
#include "Errors.h"
#include "Handles.h"
#include "OrbituneFixture.h"
#include "Strings.h"
#include "TreeDeleteSupport.h"
#include "Varn.Files.h"

using namespace Varn::Files;
using Fixture::PathExists;
using Fixture::WriteFile;
using Platform::ToUtf8;

using DeleteFolderTreeTest = TreeDelete::TreeTest;

TEST_F(DeleteFolderTreeTest, DeletesNestedTreeWithReadOnlyHiddenAndSystemEntries)
{
    const std::wstring root = Base + L"\\app";
    WriteFile(root + L"\\a.txt", "a");
    WriteFile(root + L"\\ro.txt", "r");
    WriteFile(root + L"\\sub\\hidden.txt", "h");
    WriteFile(root + L"\\sub\\deeper\\system.txt", "s");
    WriteFile(root + L"\\sub\\deeper\\all.txt", "x");
    WriteFile(root + L"\\lockedfolder\\inner.txt", "i");
    CreateDirectoryW((root + L"\\empty").c_str(), nullptr);
    Attr(root + L"\\ro.txt", FILE_ATTRIBUTE_READONLY);
    Attr(root + L"\\sub\\hidden.txt", FILE_ATTRIBUTE_HIDDEN);
    Attr(root + L"\\sub\\deeper\\system.txt", FILE_ATTRIBUTE_SYSTEM);
    Attr(root + L"\\sub\\deeper\\all.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    Attr(root + L"\\lockedfolder", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    Attr(root, FILE_ATTRIBUTE_READONLY);

    TDeleteResult result = DeleteFolderTree(root);
    EXPECT_TRUE(result.Succeeded()) << result.LeftoverCount << " " << (result.Leftovers.empty() ? "" : ToUtf8(result.Leftovers[0]));
    EXPECT_EQ(result.FilesDeleted, 6u);
    EXPECT_EQ(result.FoldersDeleted, 5u);
    EXPECT_FALSE(PathExists(root));
    EXPECT_TRUE(PathExists(Base));   // only the folder asked for
}

TEST_F(DeleteFolderTreeTest, AcceptsForwardSlashesAndATrailingBackslash)
{
    for (const std::wstring& form : {Base + L"\\one\\", Base + L"/two"}) {
        std::wstring folder = form;
        std::replace(folder.begin(), folder.end(), L'/', L'\\');
        WriteFile(Platform::ExcludeTrailingBackslash(folder) + L"\\f.txt", "f");
        EXPECT_TRUE(DeleteFolderTree(form).Succeeded()) << ToUtf8(form);
        EXPECT_FALSE(PathExists(folder)) << ToUtf8(form);
    }
}

TEST_F(DeleteFolderTreeTest, RaisesOnlyForAnInvalidPathOrAMissingFolder)
{
    WriteFile(Base + L"\\file.txt", "not a folder");
    for (const std::wstring& bad : {Base + L"\\missing", Base + L"\\missing\\deeper", Base + L"\\file.txt",
                                    std::wstring(), Base + L"\\*", Base + L"\\a?b", Base + L"\\a|b"}) {
        EXPECT_THROW(DeleteFolderTree(bad), Platform::EInOutError) << ToUtf8(bad);
    }
    try {
        DeleteFolderTree(Base + L"\\missing");
        ADD_FAILURE() << "a missing folder raised nothing";
    } catch (const Platform::EInOutError& error) {
        EXPECT_NE(error.Message().find(Base + L"\\missing"), std::wstring::npos) << error.what();
    }
    EXPECT_TRUE(PathExists(Base + L"\\file.txt"));
}

TEST_F(DeleteFolderTreeTest, NeverEntersALinkAndRemovesTheLinkItself)
{
    // Targets outside the deleted tree: one with content, one empty (a delete through the link
    // would remove an empty target in place of the link).
    const std::wstring keep = Base + L"\\keep", empty = Base + L"\\keep-empty", root = Base + L"\\app";
    WriteFile(keep + L"\\precious.txt", "precious");
    WriteFile(keep + L"\\nested\\more.txt", "more");
    ASSERT_TRUE(CreateDirectoryW(empty.c_str(), nullptr));
    WriteFile(root + L"\\own.txt", "own");
    WriteFile(root + L"\\sub\\own2.txt", "own");
    ASSERT_TRUE(Fixture::MakeDirectoryLink(root + L"\\link-to-keep", keep));
    ASSERT_TRUE(Fixture::MakeDirectoryLink(root + L"\\sub\\link-to-empty", empty));

    TDeleteResult result = DeleteFolderTree(root);
    EXPECT_TRUE(result.Succeeded()) << (result.Leftovers.empty() ? "" : ToUtf8(result.Leftovers[0]));
    EXPECT_FALSE(PathExists(root));
    EXPECT_TRUE(PathExists(keep + L"\\precious.txt"));
    EXPECT_TRUE(PathExists(keep + L"\\nested\\more.txt"));
    EXPECT_TRUE(PathExists(empty));
}

TEST_F(DeleteFolderTreeTest, AFolderThatIsItselfALinkLosesOnlyTheLink)
{
    const std::wstring keep = Base + L"\\keep", link = Base + L"\\link";
    WriteFile(keep + L"\\precious.txt", "precious");
    ASSERT_TRUE(Fixture::MakeDirectoryLink(link, keep));
    TDeleteResult result = DeleteFolderTree(link);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_FALSE(PathExists(link));
    EXPECT_TRUE(PathExists(keep + L"\\precious.txt"));
}

TEST_F(DeleteFolderTreeTest, EntriesHeldOpenAreReportedAndDoNotStopTheWalk)
{
    const std::wstring root = Base + L"\\app";
    std::vector<std::wstring> held;
    for (int i = 0; i < 7; ++i) held.push_back(root + L"\\busy\\b" + std::to_wstring(i) + L".dat");
    for (const auto& path : held) WriteFile(path, "busy");
    WriteFile(root + L"\\a\\free1.txt", "free");
    WriteFile(root + L"\\z\\free2.txt", "free");
    std::vector<Platform::FileHandle> handles;
    for (const auto& path : held)   // open without FILE_SHARE_DELETE, as a running program holds its files
        handles.emplace_back(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    for (const auto& handle : handles) ASSERT_TRUE(handle.Valid());

    TDeleteResult result = DeleteFolderTree(root);
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.LeftoverCount, held.size());          // the folders kept by them are not counted again
    ASSERT_EQ(result.Leftovers.size(), MaxReportedLeftovers);
    for (const auto& entry : result.Leftovers)
        EXPECT_NE(std::find(held.begin(), held.end(), entry), held.end()) << ToUtf8(entry);
    EXPECT_NE(result.FirstError, 0ul);
    EXPECT_FALSE(PathExists(root + L"\\a"));
    EXPECT_FALSE(PathExists(root + L"\\z"));
    for (const auto& path : held) EXPECT_TRUE(PathExists(path));

    handles.clear();
    EXPECT_TRUE(DeleteFolderTree(root).Succeeded());
    EXPECT_FALSE(PathExists(root));
}

TEST_F(DeleteFolderTreeTest, DeletesTreesDeeperThanMaxPath)
{
    const std::wstring root = Base + L"\\deep";
    WriteFile(Base + L"\\placeholder.txt", "");
    std::wstring path = L"\\\\?\\" + root;
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) << GetLastError();
    for (int level = 0; level < 40; ++level) {
        path += L"\\level-" + std::to_wstring(level) + L"-abcdefghij";
        ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << level << " " << GetLastError();
        if (level % 10 == 9) {
            std::wstring file = path + L"\\file.txt";
            Platform::FileHandle handle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                    FILE_ATTRIBUTE_READONLY, nullptr));
            ASSERT_TRUE(handle.Valid());
        }
    }
    ASSERT_GT(path.size(), 600u);
    TDeleteResult result = DeleteFolderTree(root);
    EXPECT_TRUE(result.Succeeded()) << (result.Leftovers.empty() ? "" : ToUtf8(result.Leftovers[0]));
    EXPECT_EQ(result.FilesDeleted, 4u);
    EXPECT_EQ(result.FoldersDeleted, 41u);
    EXPECT_FALSE(PathExists(root));

    // A folder whose own path is past MAX_PATH, given in the "\\?\" form.
    std::wstring longRoot = L"\\\\?\\" + Base + L"\\" + std::wstring(200, L'x') + L"\\" + std::wstring(200, L'y');
    ASSERT_TRUE(CreateDirectoryW(longRoot.substr(0, longRoot.size() - 201).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(longRoot.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((longRoot + L"\\inner").c_str(), nullptr));
    EXPECT_TRUE(DeleteFolderTree(longRoot).Succeeded());
    EXPECT_EQ(GetFileAttributesW(longRoot.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Names Windows' usual path rules change: a plain path would miss them ("name." is "name") or
// reach a device ("con", "nul.txt"). The walk builds long-form paths and deletes them all.
TEST_F(DeleteFolderTreeTest, DeletesNamesThatPlainPathsCannotReach)
{
    const std::wstring root = Base + L"\\app";
    const std::vector<std::wstring> files = Fixture::WriteHostileEntries(root, Fixture::Hostile::OddNames);
    for (const std::wstring& file : files) {
        ASSERT_TRUE(PathExists(file)) << ToUtf8(file);
        // Through its plain path the entry is out of reach, as on Windows: the case is real.
        EXPECT_FALSE(DeleteFileW(file.c_str())) << ToUtf8(file);
    }
    TDeleteResult result = DeleteFolderTree(root);
    EXPECT_TRUE(result.Succeeded()) << (result.Leftovers.empty() ? "" : ToUtf8(result.Leftovers[0]));
    EXPECT_EQ(result.FilesDeleted, files.size());
    EXPECT_FALSE(PathExists(root));
}

// Each leftover reaches the handler with its error, past the few the result keeps, and every
// path it names is plain, however long or odd.
TEST_F(DeleteFolderTreeTest, EveryLeftoverIsToldWithItsErrorAsAPlainPath)
{
    const std::wstring root = Base + L"\\app";
    std::vector<std::wstring> held = Fixture::WriteHostileEntries(root, Fixture::Hostile::LongPaths);
    for (const Fixture::Hostile kind : {Fixture::Hostile::OddNames, Fixture::Hostile::NonAscii}) {
        const std::vector<std::wstring> more = Fixture::WriteHostileEntries(root, kind);
        held.insert(held.end(), more.begin(), more.end());
    }
    ASSERT_GT(held.size(), MaxReportedLeftovers);
    ASSERT_GT(std::max_element(held.begin(), held.end(), [](auto& a, auto& b) { return a.size() < b.size(); })->size(),
              1100u);
    std::vector<Platform::FileHandle> handles;
    for (const auto& path : held) {
        handles.emplace_back(CreateFileW(Fixture::LongName(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(handles.back().Valid()) << ToUtf8(path);
    }
    std::vector<std::pair<std::wstring, unsigned long>> told;
    TDeleteResult result = DeleteFolderTree(root, [&](const std::wstring& path, unsigned long error) {
        told.emplace_back(path, error);
    });
    EXPECT_EQ(result.LeftoverCount, held.size());
    EXPECT_EQ(result.Leftovers.size(), MaxReportedLeftovers);
    ASSERT_EQ(told.size(), held.size());
    for (const auto& [path, error] : told) {
        EXPECT_NE(std::find(held.begin(), held.end(), path), held.end()) << ToUtf8(path);
        EXPECT_EQ(error, static_cast<unsigned long>(ERROR_SHARING_VIOLATION)) << ToUtf8(path);
    }
    for (const auto& path : result.Leftovers) EXPECT_EQ(path.rfind(Base, 0), 0u) << ToUtf8(path);
    handles.clear();
    EXPECT_TRUE(DeleteFolderTree(root).Succeeded());
    EXPECT_FALSE(PathExists(root));
}

TEST_F(DeleteFolderTreeTest, DeletesNonAsciiNamesAndTreesWhoseOwnPathIsLong)
{
    // The folder itself lies past MAX_PATH and is given plainly.
    const std::wstring root = Base + L"\\" + std::wstring(150, L'a') + L"\\" + std::wstring(150, L'b') + L"\\Orbitüne 日本";
    const std::vector<std::wstring> files = Fixture::WriteHostileEntries(root, Fixture::Hostile::NonAscii);
    ASSERT_GT(root.size(), size_t(MAX_PATH));
    TDeleteResult result = DeleteFolderTree(root);
    EXPECT_TRUE(result.Succeeded()) << (result.Leftovers.empty() ? "" : ToUtf8(result.Leftovers[0]));
    EXPECT_EQ(result.FilesDeleted, files.size());
    EXPECT_FALSE(PathExists(root));
    EXPECT_TRUE(PathExists(Platform::ExtractFilePath(root)));
}
