// The folder-tree delete on real files under Wine: protected entries, links that must not be
// followed, entries held open, trees deeper than MAX_PATH, and the errors it raises.
#include <gtest/gtest.h>
#include <algorithm>
#include <utility>
#include <vector>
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
using TreeDelete::FirstLeftover;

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
    // Attributes are set only after the whole tree is written, because a read-only file can't be
    // opened for writing.
    Attr(root + L"\\ro.txt", FILE_ATTRIBUTE_READONLY);
    Attr(root + L"\\sub\\hidden.txt", FILE_ATTRIBUTE_HIDDEN);
    Attr(root + L"\\sub\\deeper\\system.txt", FILE_ATTRIBUTE_SYSTEM);
    Attr(root + L"\\sub\\deeper\\all.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    Attr(root + L"\\lockedfolder", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    // The root gets the attribute too: the folder passed in needs the same treatment as the
    // entries found inside it.
    Attr(root, FILE_ATTRIBUTE_READONLY);

    TDeleteResult result = DeleteFolderTree(root);
    EXPECT_TRUE(result.Succeeded()) << result.LeftoverCount << " " << (result.Leftovers.empty() ? "" : ToUtf8(result.Leftovers[0]));
    // The six files are a.txt, ro.txt, hidden.txt, system.txt, all.txt and inner.txt.
    EXPECT_EQ(result.FilesDeleted, 6u);
    // The root counts as well: app, sub, deeper, lockedfolder and empty make five.
    EXPECT_EQ(result.FoldersDeleted, 5u);
    EXPECT_FALSE(PathExists(root));
    EXPECT_TRUE(PathExists(Base));   // only the folder asked for
}

TEST_F(DeleteFolderTreeTest, AcceptsForwardSlashesAndATrailingBackslash)
{
    // The second form mixes separators: backslashes within Base, then one forward slash before
    // "two".
    for (const std::wstring& form : {Base + L"\\one\\", Base + L"/two"}) {
        // The setup works on a normalised copy, while DeleteFolderTree gets the form unchanged.
        // "Base/two" is thus written as "Base\two\f.txt" but deleted through the slash.
        std::wstring folder = form;
        std::replace(folder.begin(), folder.end(), L'/', L'\\');
        WriteFile(Platform::ExcludeTrailingBackslash(folder) + L"\\f.txt", "f");
        EXPECT_TRUE(DeleteFolderTree(form).Succeeded()) << ToUtf8(form);
        EXPECT_FALSE(PathExists(folder)) << ToUtf8(form);
    }
}

TEST_F(DeleteFolderTreeTest, RaisesOnlyForAnInvalidPathOrAMissingFolder)
{
    // Also creates Base, so "missing" fails for its own absence and not for that of its parent.
    WriteFile(Base + L"\\file.txt", "not a folder");
    // Covers a missing folder, a missing parent, a path that names a file, an empty path, and
    // names with wildcard or reserved characters. They must raise the same type, so a caller needs
    // one handler for a bad argument.
    for (const std::wstring& bad : {Base + L"\\missing", Base + L"\\missing\\deeper", Base + L"\\file.txt",
                                    std::wstring(), Base + L"\\*", Base + L"\\a?b", Base + L"\\a|b"}) {
        EXPECT_THROW(DeleteFolderTree(bad), Platform::EInOutError) << ToUtf8(bad);
    }
    try {
        DeleteFolderTree(Base + L"\\missing");
        // Without this line a call that raises nothing would skip the catch block and the message
        // check would pass unnoticed.
        ADD_FAILURE() << "a missing folder raised nothing";
    } catch (const Platform::EInOutError& error) {
        // The message has to contain the full path, so that a log line made from it tells which
        // folder was meant.
        EXPECT_NE(error.Message().find(Base + L"\\missing"), std::wstring::npos) << error.what();
    }
    // Raising must come before any deletion: the file given as a folder is still there.
    EXPECT_TRUE(PathExists(Base + L"\\file.txt"));
}

TEST_F(DeleteFolderTreeTest, NeverEntersALinkAndRemovesTheLinkItself)
{
    // Targets outside the deleted tree: one with content, one empty (a delete through the link
    // would remove an empty target in place of the link).
    const std::wstring keep = Base + L"\\keep", empty = Base + L"\\keep-empty", root = Base + L"\\app";
    // Writing these files first also creates Base, which the CreateDirectoryW call below needs,
    // since it makes only the last level of a path.
    WriteFile(keep + L"\\precious.txt", "precious");
    WriteFile(keep + L"\\nested\\more.txt", "more");
    ASSERT_TRUE(CreateDirectoryW(empty.c_str(), nullptr));
    WriteFile(root + L"\\own.txt", "own");
    WriteFile(root + L"\\sub\\own2.txt", "own");
    // One link sits directly in the root and one a level deeper, so both the top level and the
    // recursion have to recognise links.
    ASSERT_TRUE(Fixture::MakeDirectoryLink(root + L"\\link-to-keep", keep));
    ASSERT_TRUE(Fixture::MakeDirectoryLink(root + L"\\sub\\link-to-empty", empty));

    TDeleteResult result = DeleteFolderTree(root);
    // Links count as deleted entries, not as leftovers: a skipped link would also keep its parent
    // folder from being removed.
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
    // Here the link is the argument itself, so it has to be recognised before the walk starts and
    // not only among the entries found in a folder.
    TDeleteResult result = DeleteFolderTree(link);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_FALSE(PathExists(link));
    EXPECT_TRUE(PathExists(keep + L"\\precious.txt"));
}

TEST_F(DeleteFolderTreeTest, EntriesHeldOpenAreReportedAndDoNotStopTheWalk)
{
    const std::wstring root = Base + L"\\app";
    std::vector<std::wstring> held;
    // Seven must be no fewer than MaxReportedLeftovers, because the test expects the list of
    // leftovers to be full while the count still covers all seven files.
    for (int i = 0; i < 7; ++i) held.push_back(root + L"\\busy\\b" + std::to_wstring(i) + L".dat");
    for (const auto& path : held) WriteFile(path, "busy");
    WriteFile(root + L"\\a\\free1.txt", "free");
    WriteFile(root + L"\\z\\free2.txt", "free");
    std::vector<Platform::FileHandle> handles;
    for (const auto& path : held)   // open without FILE_SHARE_DELETE, as a running program holds its files
        handles.emplace_back(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // A handle that failed to open would hold nothing, and its file would be deleted instead of
    // reported.
    for (const auto& handle : handles) ASSERT_TRUE(handle.Valid());

    TDeleteResult result = DeleteFolderTree(root);
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.LeftoverCount, held.size());          // the folders kept by them are not counted again
    // The list is capped but LeftoverCount is not, so a caller has to take the total from the
    // count and not from the size of the list.
    ASSERT_EQ(result.Leftovers.size(), MaxReportedLeftovers);
    for (const auto& entry : result.Leftovers)
        EXPECT_NE(std::find(held.begin(), held.end(), entry), held.end()) << ToUtf8(entry);
    EXPECT_NE(result.FirstError, 0ul);
    // The names "a" and "z" lie on either side of "busy" in sorted order, so one of these folders
    // is met after the held files if the walk follows the names.
    EXPECT_FALSE(PathExists(root + L"\\a"));
    EXPECT_FALSE(PathExists(root + L"\\z"));
    for (const auto& path : held) EXPECT_TRUE(PathExists(path));

    // Closing the handles removes the only obstacle. The second call then finishes the job, which
    // shows that a partly deleted tree can be passed in again.
    handles.clear();
    EXPECT_TRUE(DeleteFolderTree(root).Succeeded());
    EXPECT_FALSE(PathExists(root));
}

TEST_F(DeleteFolderTreeTest, DeletesTreesDeeperThanMaxPath)
{
    const std::wstring root = Base + L"\\deep";
    // Written only to bring Base into being, since CreateDirectoryW below doesn't create missing
    // parents.
    WriteFile(Base + L"\\placeholder.txt", "");
    // The "\\?\" prefix lifts the MAX_PATH limit for the setup calls; DeleteFolderTree later gets
    // the plain root and has to cope with the depth itself.
    std::wstring path = L"\\\\?\\" + root;
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) << GetLastError();
    for (int level = 0; level < 40; ++level) {
        path += L"\\level-" + std::to_wstring(level) + L"-abcdefghij";
        ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << level << " " << GetLastError();
        // Levels 9, 19, 29 and 39 get a file, which makes the four files counted below. They are
        // read-only, so that step is needed at depth too.
        if (level % 10 == 9) {
            std::wstring file = path + L"\\file.txt";
            // The handle closes at the end of this block; left open without sharing, it would
            // block the delete.
            Platform::FileHandle handle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                    FILE_ATTRIBUTE_READONLY, nullptr));
            ASSERT_TRUE(handle.Valid());
        }
    }
    // Confirms the setup is deep enough. Levels 0 to 9 add 19 characters each and levels 10 to 39
    // add 20, so 790 come on top of the root.
    ASSERT_GT(path.size(), 600u);
    TDeleteResult result = DeleteFolderTree(root);
    EXPECT_TRUE(result.Succeeded()) << (result.Leftovers.empty() ? "" : ToUtf8(result.Leftovers[0]));
    EXPECT_EQ(result.FilesDeleted, 4u);
    // Forty levels plus the root.
    EXPECT_EQ(result.FoldersDeleted, 41u);
    EXPECT_FALSE(PathExists(root));

    // A folder whose own path is past MAX_PATH, given in the "\\?\" form.
    std::wstring longRoot = L"\\\\?\\" + Base + L"\\" + std::wstring(200, L'x') + L"\\" + std::wstring(200, L'y');
    // Cuts the last 201 characters, a backslash and 200 times "y", to create the parent folder
    // first.
    ASSERT_TRUE(CreateDirectoryW(longRoot.substr(0, longRoot.size() - 201).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(longRoot.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((longRoot + L"\\inner").c_str(), nullptr));
    EXPECT_TRUE(DeleteFolderTree(longRoot).Succeeded());
    // Asks Windows directly with the prefixed path, which is already in the form that reaches past
    // MAX_PATH.
    EXPECT_EQ(GetFileAttributesW(longRoot.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Names Windows' usual path rules change: a plain path would miss them ("name." is "name") or
// reach a device ("con", "nul.txt"). The walk builds long-form paths and deletes them all.
TEST_F(DeleteFolderTreeTest, DeletesNamesThatPlainPathsCannotReach)
{
    const std::wstring root = Base + L"\\app";
    // The returned paths are plain ones, so the loop below can show the difference between
    // PathExists, which finds the entries, and a direct DeleteFileW, which doesn't.
    const std::vector<std::wstring> files = Fixture::WriteHostileEntries(root, Fixture::Hostile::OddNames);
    for (const std::wstring& file : files) {
        ASSERT_TRUE(PathExists(file)) << ToUtf8(file);
        // Through its plain path the entry is out of reach, as on Windows: the case is real.
        EXPECT_FALSE(DeleteFileW(file.c_str())) << ToUtf8(file);
    }
    TDeleteResult result = DeleteFolderTree(root);
    EXPECT_TRUE(result.Succeeded()) << (result.Leftovers.empty() ? "" : ToUtf8(result.Leftovers[0]));
    // The expected number comes from the helper's list, so names added there need no change here.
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
    // Only with more held files than the result keeps can the test show that the handler hears of
    // those beyond the cap.
    ASSERT_GT(held.size(), MaxReportedLeftovers);
    // Makes sure that at least one path is far beyond MAX_PATH, since a shorter set would not test
    // the conversion back to plain form.
    ASSERT_GT(std::max_element(held.begin(), held.end(), [](auto& a, auto& b) { return a.size() < b.size(); })->size(),
              1100u);
    std::vector<Platform::FileHandle> handles;
    for (const auto& path : held) {
        // Opened through the long form, as the plain path would fail for these names. Sharing for
        // reading only is what makes the later delete fail.
        handles.emplace_back(CreateFileW(Fixture::LongName(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(handles.back().Valid()) << ToUtf8(path);
    }
    std::vector<std::pair<std::wstring, unsigned long>> told;
    // The handler is called during the walk; copying path and error into a list lets the checks
    // run afterwards.
    TDeleteResult result = DeleteFolderTree(root, [&](const std::wstring& path, unsigned long error) {
        told.emplace_back(path, error);
    });
    EXPECT_EQ(result.LeftoverCount, held.size());
    EXPECT_EQ(result.Leftovers.size(), MaxReportedLeftovers);
    ASSERT_EQ(told.size(), held.size());
    for (const auto& [path, error] : told) {
        // The held list has plain paths, so a path told with its "\\?\" prefix would not be found
        // in it.
        EXPECT_NE(std::find(held.begin(), held.end(), path), held.end()) << ToUtf8(path);
        // Windows gives this error when a file is open without FILE_SHARE_DELETE. A folder that
        // merely isn't empty would give another, so this also shows that kept parent folders
        // aren't told.
        EXPECT_EQ(error, static_cast<unsigned long>(ERROR_SHARING_VIOLATION)) << ToUtf8(path);
    }
    // Position 0 means the entry starts with Base, so a leading "\\?\" would fail here.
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
    // The two long names and the backslash between them already make 301 characters, above
    // MAX_PATH's 260, however short Base is.
    ASSERT_GT(root.size(), size_t(MAX_PATH));
    TDeleteResult result = DeleteFolderTree(root);
    EXPECT_TRUE(result.Succeeded()) << (result.Leftovers.empty() ? "" : ToUtf8(result.Leftovers[0]));
    EXPECT_EQ(result.FilesDeleted, files.size());
    EXPECT_FALSE(PathExists(root));
    // The folder above the root stays, as it was not part of the request.
    EXPECT_TRUE(PathExists(Platform::ExtractFilePath(root)));
}

namespace {

// The tree the cases below swap entries of, with the content of each file.
const std::vector<std::wstring> SwapTree = {L"\\a\\one.txt",       L"\\sub\\late\\l.txt",       L"\\sub\\z.dat",
                                             L"\\z-late\\file.txt", L"\\z-late\\inner\\deep.txt", L"\\zz\\inner\\i.txt",
                                             L"\\zz\\two.txt"};
std::string ContentOf(const std::wstring& relative) { return "own " + ToUtf8(relative); }

bool IsBelowOrAt(const std::wstring& path, const std::wstring& folder)
{
    return path == folder || path.rfind(folder + L"\\", 0) == 0;
}

// TMP and TEMP set to a path for the life of the object.
class TemporaryFolderSetting {
public:
    explicit TemporaryFolderSetting(const std::wstring& path)
    {
        for (const wchar_t* name : {L"TMP", L"TEMP"}) {
            wchar_t value[MAX_PATH];
            const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
            FSaved.emplace_back(name, n && n < MAX_PATH ? std::wstring(value, n) : std::wstring());
            SetEnvironmentVariableW(name, path.c_str());
        }
    }
    ~TemporaryFolderSetting()
    {
        for (const auto& [name, value] : FSaved) SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
    }
    TemporaryFolderSetting(const TemporaryFolderSetting&) = delete;
    TemporaryFolderSetting& operator=(const TemporaryFolderSetting&) = delete;

private:
    std::vector<std::pair<const wchar_t*, std::wstring>> FSaved;
};

} // namespace

// Another program swaps an entry for a link while the walk runs. Swapped once its folder was
// read, the entry is not what the listing named when the walk comes to it: it is left as it is
// and told with EntryReplacedError (the run fails, and a later one meets the link in the listing
// and removes it as a link). Swapped before its folder is read, it is listed as a link and goes
// as one. Either way nothing the link leads to is touched, nor a folder beside the tree.
TEST_F(DeleteFolderTreeTest, AnEntrySwappedForALinkDuringTheWalkNeverLeadsItThere)
{
    enum class Seam { AfterListing, BeforeEntry };
    enum class Target { Elsewhere, ItselfMovedAway };
    struct Case {
        const char* what;
        const wchar_t* swapped;   // below the root
        bool folder;
        Target target;
        Seam seam;
        const wchar_t* at;        // below the root: the folder just read, or the entry about to be met
        bool left;                // left and told; otherwise gone as a link
    };
    const Case cases[] = {
        {"a folder late at the top, once the top was read, for a link to another folder", L"\\z-late", true,
         Target::Elsewhere, Seam::AfterListing, L"", true},
        {"the same, for a link to the folder itself moved away", L"\\z-late", true, Target::ItselfMovedAway,
         Seam::AfterListing, L"", true},
        {"a folder deeper down, once its folder was read", L"\\sub\\late", true, Target::Elsewhere, Seam::AfterListing,
         L"\\sub", true},
        {"a file, once its folder was read, for a link to another file", L"\\sub\\z.dat", false, Target::Elsewhere,
         Seam::AfterListing, L"\\sub", true},
        {"a folder, before its folder is read", L"\\zz\\inner", true, Target::Elsewhere, Seam::BeforeEntry,
         L"\\a\\one.txt", false},
    };
    const std::wstring root = Base + L"\\app", outside = Base + L"\\outside", moved = Base + L"\\moved",
                       neighbour = Base + L"\\app Extras";
    const std::vector<std::pair<std::wstring, std::string>> kept = {
        {outside + L"\\precious.txt", "precious"}, {outside + L"\\nested\\more.txt", "more"},
        {neighbour + L"\\n.txt", "neighbour"},     {neighbour + L"\\deep\\m.txt", "neighbour deep"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::wstring& file : SwapTree) WriteFile(root + file, ContentOf(file));
        for (const auto& [path, content] : kept) WriteFile(path, content);
        const std::wstring swapped = root + c.swapped;
        const std::wstring target = c.target == Target::ItselfMovedAway ? moved
                                    : c.folder                          ? outside
                                                                        : outside + L"\\precious.txt";
        bool done = false;
        auto swap = [&] {
            if (done) return;
            done = true;
            ASSERT_TRUE(MoveFileExW(Fixture::LongName(swapped).c_str(), Fixture::LongName(moved).c_str(), 0));
            ASSERT_TRUE(c.folder ? Fixture::MakeDirectoryLink(swapped, target) : Fixture::MakeFileLink(swapped, target));
        };
        std::vector<std::pair<std::wstring, unsigned long>> told;
        TDeleteResult result;
        {
            TreeDelete::AfterListing afterListing([&](const std::wstring& folder) {
                if (c.seam == Seam::AfterListing && folder == root + c.at) swap();
            });
            TreeDelete::BeforeEntry beforeEntry([&](const std::wstring& entry) {
                if (c.seam == Seam::BeforeEntry && entry == root + c.at) swap();
            });
            result = DeleteFolderTree(root, [&told](const std::wstring& path, unsigned long error) {
                told.emplace_back(path, error);
            });
        }
        ASSERT_TRUE(done);
        const size_t movedFiles = size_t(std::count_if(SwapTree.begin(), SwapTree.end(), [&](const std::wstring& file) {
            return IsBelowOrAt(root + file, swapped);
        }));
        EXPECT_EQ(result.FilesDeleted, SwapTree.size() - movedFiles + (c.left ? 0 : 1));
        auto untouched = [&] {
            for (const auto& [path, content] : kept) EXPECT_EQ(Fixture::ReadWholeFile(path), content) << ToUtf8(path);
            for (const std::wstring& file : SwapTree)
                if (IsBelowOrAt(root + file, swapped)) {
                    const std::wstring at = moved + (root + file).substr(swapped.size());
                    EXPECT_EQ(Fixture::ReadWholeFile(at), ContentOf(file)) << ToUtf8(at);
                }
        };
        untouched();
        if (c.left) {
            const std::vector<std::pair<std::wstring, unsigned long>> expected = {{swapped, EntryReplacedError}};
            EXPECT_EQ(told, expected);
            EXPECT_EQ(result.LeftoverCount, 1u);
            EXPECT_EQ(result.FirstError, EntryReplacedError);
            EXPECT_FALSE(result.RootRemoved);
            // Nothing stays but the link and the way down to it.
            TreeDelete::Listing left;
            TreeDelete::List(root, left);
            std::vector<std::wstring> names, way;
            for (const auto& entry : left) names.push_back(entry.first);
            for (size_t at = swapped.find(L'\\', root.size() + 1); at != std::wstring::npos; at = swapped.find(L'\\', at + 1))
                way.push_back(swapped.substr(0, at));
            way.push_back(swapped);
            EXPECT_EQ(names, way);
            // A later run meets the link in the listing: it goes as a link.
            const TDeleteResult again = DeleteFolderTree(root);
            EXPECT_TRUE(again.Succeeded()) << FirstLeftover(again);
            untouched();
        } else {
            EXPECT_TRUE(result.Succeeded()) << FirstLeftover(result);
            EXPECT_TRUE(result.RootRemoved);
        }
        EXPECT_FALSE(PathExists(root));
        ASSERT_TRUE(DeleteFolderTree(Base).Succeeded());
    }
}

// The seam between reading a folder and opening its entries runs for every folder, the root
// included: once the folder was entered and read, before any entry of it is met.
TEST_F(DeleteFolderTreeTest, TheListingSeamRunsOnceAFolderIsReadAndBeforeItsEntries)
{
    const std::wstring root = Base + L"\\app";
    for (const wchar_t* file : {L"\\a\\b\\y.txt", L"\\a\\x.txt", L"\\c.txt"}) WriteFile(root + file, "f");
    std::vector<std::wstring> seen;
    TDeleteResult result;
    {
        TreeDelete::AfterListing afterListing([&seen](const std::wstring& folder) { seen.push_back(L"read " + folder); });
        TreeDelete::BeforeEntry beforeEntry([&seen](const std::wstring& entry) { seen.push_back(entry); });
        result = DeleteFolderTree(root);
    }
    EXPECT_TRUE(result.Succeeded()) << FirstLeftover(result);
    const std::wstring a = root + L"\\a", b = a + L"\\b";
    const std::vector<std::wstring> expected = {L"read " + root, a, L"read " + a, b, L"read " + b, b + L"\\y.txt", b,
                                                a + L"\\x.txt", a, root + L"\\c.txt"};
    EXPECT_EQ(seen, expected);
}

// Without the scan for Unix links (here: no temporary folder for its list) the walk meets the
// links itself: one to a folder is listed as a link, one to a file as the file it leads to, and
// the place its handle reaches tells it from a file; past MAX_PATH too, and files whose names
// Windows' path rules change are not taken for links. Both go as links; what they lead to stays.
TEST_F(DeleteFolderTreeTest, WithoutTheScanForUnixLinksEachLinkIsFoundAndGoesAsALink)
{
    const std::wstring root = Base + L"\\app", outside = Base + L"\\outside";
    const std::wstring deep = root + L"\\" + std::wstring(150, L'd') + L"\\" + std::wstring(150, L'e');
    WriteFile(outside + L"\\precious.txt", "precious");
    WriteFile(outside + L"\\folder\\inner.txt", "inner");
    std::vector<std::wstring> files = Fixture::WriteHostileEntries(root + L"\\odd", Fixture::Hostile::OddNames);
    for (const std::wstring& file : {root + L"\\own.txt", deep + L"\\own.txt"}) {
        WriteFile(file, "own");
        files.push_back(file);
    }
    ASSERT_TRUE(Fixture::MakeFileLink(root + L"\\file-link.txt", outside + L"\\precious.txt"));
    ASSERT_TRUE(Fixture::MakeFileLink(deep + L"\\deep-link.txt", outside + L"\\precious.txt"));
    ASSERT_TRUE(Fixture::MakeDirectoryLink(root + L"\\odd\\folder-link", outside + L"\\folder"));
    TDeleteResult result;
    {
        const TemporaryFolderSetting noTemporaryFolder(Base + L"\\no such folder");
        result = DeleteFolderTree(root);
    }
    EXPECT_TRUE(result.Succeeded()) << FirstLeftover(result);
    EXPECT_EQ(result.FilesDeleted, files.size() + 3);
    EXPECT_FALSE(PathExists(root));
    EXPECT_EQ(Fixture::ReadWholeFile(outside + L"\\precious.txt"), "precious");
    EXPECT_EQ(Fixture::ReadWholeFile(outside + L"\\folder\\inner.txt"), "inner");
}
