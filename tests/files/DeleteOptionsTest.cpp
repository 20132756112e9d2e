// The folder-tree delete's options on real files under Wine: the application's files that go
// last, entries held for a moment and tried again, spared files, and the check for a folder that
// holds nothing but folders.
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <thread>
#include <vector>
#include "Handles.h"
#include "OrbituneFixture.h"
#include "Strings.h"
#include "TreeDeleteSupport.h"
#include "Varn.Files.h"

using namespace Varn::Files;
using Fixture::PathExists;
using Fixture::WriteFile;
using Platform::ToUtf8;
using TreeDelete::BeforeEntry;
using TreeDelete::FirstLeftover;
using TreeDelete::Hold;
using TreeDelete::List;
using TreeDelete::Listing;

namespace {

class DeleteOptionsTest : public TreeDelete::TreeTest {
protected:
    // An install as the application leaves it: its own files at the top, a folder that bears the
    // name of one of them, the same name again one level down, and other files around them.
    std::wstring Root;
    std::vector<std::wstring> AppFiles;   // at the top, in the order the walk meets them
    TDeleteOptions Options;

    void SetUp() override
    {
        TreeTest::SetUp();
        if (IsSkipped()) return;
        Root = Base + L"\\app";
        AppFiles = {Root + L"\\Orbitune.exe", Root + L"\\uninstaller.exe"};
        Options.LastAtTop = {L"ORBITUNE.exe", L"Uninstaller.EXE", L"data", L"missing.exe"};
    }
    void WriteInstall()
    {
        for (const std::wstring& file : AppFiles) WriteFile(file, "app");
        WriteFile(Root + L"\\a\\x.txt", "x");
        WriteFile(Root + L"\\data\\y.txt", "y");           // a folder of that name is walked as any other
        WriteFile(Root + L"\\sub\\Orbitune.exe", "copy");  // only the top is special
        WriteFile(Root + L"\\readme.txt", "r");
        WriteFile(Root + L"\\z.txt", "z");
    }
};

struct StopHere {};

std::vector<std::wstring> Recorded(const std::function<void()>& run)
{
    std::vector<std::wstring> seen;
    BeforeEntry hook([&seen](const std::wstring& entry) { seen.push_back(entry); });
    run();
    return seen;
}

size_t Count(const std::vector<std::wstring>& list, const std::wstring& what)
{
    return size_t(std::count(list.begin(), list.end(), what));
}

// folder continued by folders of 100 characters and one to make up the rest, to a path of length.
std::wstring PathOfLength(std::wstring folder, size_t length)
{
    while (length - folder.size() > 150) folder += L"\\" + std::wstring(99, L'n');
    return folder + L"\\" + std::wstring(length - folder.size() - 1, L'm');
}

} // namespace

TEST_F(DeleteOptionsTest, TheApplicationsFilesAtTheTopAreTheLastToGo)
{
    WriteInstall();
    TDeleteResult result;
    const std::vector<std::wstring> seen = Recorded([&] { result = DeleteFolderTree(Root, Options); });
    EXPECT_TRUE(result.Succeeded()) << FirstLeftover(result);
    EXPECT_TRUE(result.RootRemoved);
    EXPECT_FALSE(result.LastKept);
    EXPECT_EQ(result.FilesDeleted, 7u);
    EXPECT_FALSE(PathExists(Root));
    ASSERT_GE(seen.size(), AppFiles.size());
    EXPECT_EQ(std::vector<std::wstring>(seen.end() - long(AppFiles.size()), seen.end()), AppFiles);
    for (const std::wstring& file : AppFiles) EXPECT_EQ(Count(seen, file), 1u) << ToUtf8(file);
    for (const wchar_t* other : {L"\\data\\y.txt", L"\\sub\\Orbitune.exe", L"\\readme.txt", L"\\z.txt", L"\\data"})
        EXPECT_GE(Count(seen, Root + other), 1u) << ToUtf8(other);
    EXPECT_EQ(Count(seen, Root), 0u);   // the folder itself is no entry below it
}

// Whenever the removal stops, a retry still finds one of the application's files at the top.
TEST_F(DeleteOptionsTest, AStopAtAnyMomentLeavesOneOfTheApplicationsFiles)
{
    WriteInstall();
    const std::vector<std::wstring> full = Recorded([&] { DeleteFolderTree(Root, Options); });
    ASSERT_GT(full.size(), AppFiles.size());
    for (size_t stop = 0; stop < full.size(); ++stop) {
        WriteInstall();
        size_t calls = 0;
        {
            BeforeEntry hook([&calls, stop](const std::wstring&) {
                if (calls++ == stop) throw StopHere{};
            });
            EXPECT_THROW(DeleteFolderTree(Root, Options), StopHere) << stop;
        }
        const size_t left = size_t(std::count_if(AppFiles.begin(), AppFiles.end(), PathExists));
        EXPECT_GE(left, 1u) << "stopped before " << ToUtf8(full[stop]);
        if (stop < full.size() - AppFiles.size()) {
            EXPECT_EQ(left, AppFiles.size()) << "stopped before " << ToUtf8(full[stop]);
        }
        EXPECT_TRUE(PathExists(Root));
    }
}

TEST_F(DeleteOptionsTest, TheApplicationsFilesStayWhenSomethingElseIsLeftOver)
{
    struct Case {
        const char* what;
        bool writeApp, hold;
        bool lastKept, rootRemoved;
        size_t leftovers;
    };
    const Case cases[] = {
        {"nothing held", true, false, false, true, 0},
        {"a log held open", true, true, true, false, 1},
        {"a log held open, no application files", false, true, false, false, 1},
        {"nothing held, no application files", false, false, false, true, 0},
    };
    Options.RetryMilliseconds = 100;
    const std::wstring log = Root + L"\\logs\\today.log";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteInstall();
        if (!c.writeApp) {
            for (const std::wstring& file : AppFiles) ASSERT_TRUE(DeleteFileW(file.c_str()));
        }
        WriteFile(log, "log");
        Platform::FileHandle held = c.hold ? Hold(log) : Platform::FileHandle();
        ASSERT_EQ(held.Valid(), c.hold);
        TDeleteResult result;
        const std::vector<std::wstring> seen = Recorded([&] { result = DeleteFolderTree(Root, Options); });
        EXPECT_EQ(result.LeftoverCount, c.leftovers);
        EXPECT_EQ(result.LastKept, c.lastKept);
        EXPECT_EQ(result.RootRemoved, c.rootRemoved);
        EXPECT_EQ(PathExists(Root), !c.rootRemoved);
        if (c.hold) {
            ASSERT_EQ(result.Leftovers.size(), 1u);
            EXPECT_EQ(result.Leftovers[0], log);
            EXPECT_EQ(result.FirstError, static_cast<unsigned long>(ERROR_SHARING_VIOLATION));
        }
        for (const std::wstring& file : AppFiles) {
            EXPECT_EQ(PathExists(file), c.writeApp && c.lastKept) << ToUtf8(file);
            // Kept without a try: a removal stopped now would still find them.
            if (c.lastKept) {
                EXPECT_EQ(Count(seen, file), 0u) << ToUtf8(file);
            }
        }
        EXPECT_FALSE(PathExists(Root + L"\\a"));
        EXPECT_FALSE(PathExists(Root + L"\\z.txt"));
        held.Reset();
        if (PathExists(Root)) {
            const TDeleteResult retry = DeleteFolderTree(Root, Options);
            EXPECT_TRUE(retry.Succeeded()) << FirstLeftover(retry);
            EXPECT_TRUE(retry.RootRemoved);
        }
    }
}

// Under Wine the links among them must survive the scan for Unix links until the end, and then
// go as links: what they lead to stays.
TEST_F(DeleteOptionsTest, LinksAmongTheApplicationsFilesGoLastAndAsLinks)
{
    const std::wstring outside = Base + L"\\outside";
    WriteFile(outside + L"\\real.exe", "real");
    WriteFile(outside + L"\\tools\\tool.exe", "tool");
    Options.LastAtTop = {L"Orbitune.exe", L"tools", L"uninstaller.exe", L"gone.exe"};
    for (const bool hold : {true, false}) {
        SCOPED_TRACE(hold ? "something held" : "nothing held");
        WriteFile(AppFiles[1], "app");
        WriteFile(Root + L"\\bin\\lib.dll", "lib");
        ASSERT_TRUE(Fixture::MakeFileLink(AppFiles[0], outside + L"\\real.exe"));
        ASSERT_TRUE(Fixture::MakeDirectoryLink(Root + L"\\tools", outside + L"\\tools"));
        ASSERT_TRUE(Fixture::MakeFileLink(Root + L"\\gone.exe", outside + L"\\no-such-target.exe"));   // dangling
        Platform::FileHandle held = hold ? Hold(Root + L"\\bin\\lib.dll") : Platform::FileHandle();
        Options.RetryMilliseconds = 100;
        TDeleteResult result;
        const std::vector<std::wstring> seen = Recorded([&] { result = DeleteFolderTree(Root, Options); });
        EXPECT_TRUE(PathExists(outside + L"\\real.exe"));
        EXPECT_TRUE(PathExists(outside + L"\\tools\\tool.exe"));
        if (hold) {
            EXPECT_EQ(result.LeftoverCount, 1u) << FirstLeftover(result);
            EXPECT_TRUE(result.LastKept);
            for (const wchar_t* entry : {L"\\Orbitune.exe", L"\\tools", L"\\uninstaller.exe"})
                EXPECT_TRUE(PathExists(Root + entry)) << ToUtf8(entry);
            held.Reset();
            // Windows calls do not even list a dangling link: that it stayed too shows in the count.
            const TDeleteResult rest = DeleteFolderTree(Root);
            EXPECT_TRUE(rest.Succeeded()) << FirstLeftover(rest);
            EXPECT_EQ(rest.FilesDeleted, 5u);
            EXPECT_TRUE(PathExists(outside + L"\\real.exe"));
            continue;
        }
        EXPECT_TRUE(result.Succeeded()) << FirstLeftover(result);
        EXPECT_TRUE(result.RootRemoved);   // the dangling link went too
        EXPECT_EQ(result.FilesDeleted, 5u);
        EXPECT_FALSE(PathExists(Root));
        const std::vector<std::wstring> last = {AppFiles[0], Root + L"\\tools", AppFiles[1]};
        ASSERT_GE(seen.size(), last.size());
        EXPECT_EQ(std::vector<std::wstring>(seen.end() - long(last.size()), seen.end()), last);
    }
}

// A scanner that holds a file for a moment: the walk goes on, tries it again, and the folders
// that held it go too once it went.
TEST_F(DeleteOptionsTest, AnEntryHeldForAMomentGoesOnAnotherTryAndSoDoItsFolders)
{
    struct Case {
        const char* what;
        const wchar_t* held;   // below the root
        bool folder;
        DWORD attributes;
    };
    const Case cases[] = {
        {"a file", L"\\cache\\deep\\held.dat", false, 0},
        {"a read-only hidden file", L"\\cache\\deep\\held.dat", false, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
        {"an empty folder", L"\\cache\\deep\\held", true, 0},
    };
    Options.LastAtTop.clear();
    Options.RetryMilliseconds = 20000;   // a hang guard: the tries end once it went
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring held = Root + c.held;
        WriteFile(Root + L"\\cache\\before.txt", "b");
        WriteFile(Root + L"\\cache\\zafter.txt", "a");
        WriteFile(Root + L"\\other\\file.txt", "o");
        if (c.folder) {
            for (const std::wstring& folder : {Root + L"\\cache\\deep", held}) Folder(folder);
        } else {
            WriteFile(held, "held");
        }
        if (c.attributes) Attr(held, c.attributes);
        Platform::FileHandle handle = Hold(held);
        ASSERT_TRUE(handle.Valid());
        Platform::KernelHandle tried(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        // Released 300 ms after the first try, on another thread, as a scanner lets go.
        std::thread releaser([&handle, &tried] {
            if (WaitForSingleObject(tried.Get(), 60000) == WAIT_OBJECT_0) Sleep(300);
            handle.Reset();
        });
        size_t tries = 0;
        TDeleteResult result;
        {
            BeforeEntry hook([&](const std::wstring& entry) {
                if (entry == held && tries++ == 0) SetEvent(tried.Get());
            });
            result = DeleteFolderTree(Root, Options);
        }
        releaser.join();
        EXPECT_TRUE(result.Succeeded()) << FirstLeftover(result);
        EXPECT_TRUE(result.RootRemoved);
        EXPECT_FALSE(PathExists(Root));
        EXPECT_GE(tries, 2u);
        EXPECT_EQ(result.FilesDeleted, c.folder ? 3u : 4u);
        EXPECT_EQ(result.FoldersDeleted, c.folder ? 5u : 4u);   // cache, deep, other, the root (and held)
    }
}

TEST_F(DeleteOptionsTest, AnEntryHeldForGoodStaysWithItsFoldersAndIsToldOnce)
{
    Options.LastAtTop.clear();
    const std::wstring first = Root + L"\\cache\\deep\\a.dat", second = Root + L"\\cache\\deep\\b.dat";
    for (const unsigned long retry : {0ul, 300ul}) {
        SCOPED_TRACE(retry);
        Options.RetryMilliseconds = retry;
        WriteFile(first, "a");
        WriteFile(second, "b");
        WriteFile(Root + L"\\free.txt", "f");
        Platform::FileHandle heldA = Hold(first), heldB = Hold(second);
        ASSERT_TRUE(heldA.Valid() && heldB.Valid());
        std::vector<std::pair<std::wstring, unsigned long>> told;
        TDeleteResult result;
        const std::vector<std::wstring> seen = Recorded([&] {
            result = DeleteFolderTree(Root, Options, [&told](const std::wstring& path, unsigned long error) {
                told.emplace_back(path, error);
            });
        });
        const std::vector<std::pair<std::wstring, unsigned long>> expected = {{first, ERROR_SHARING_VIOLATION},
                                                                              {second, ERROR_SHARING_VIOLATION}};
        EXPECT_EQ(told, expected);
        EXPECT_EQ(result.LeftoverCount, 2u);   // the folders they keep are not counted
        EXPECT_EQ(result.Leftovers, (std::vector<std::wstring>{first, second}));
        EXPECT_EQ(result.FirstError, static_cast<unsigned long>(ERROR_SHARING_VIOLATION));
        EXPECT_FALSE(result.RootRemoved);
        EXPECT_TRUE(PathExists(first) && PathExists(second));
        EXPECT_FALSE(PathExists(Root + L"\\free.txt"));
        // Tried in rounds over the list, not one after the other with waits in between.
        std::vector<std::wstring> tries;
        std::copy_if(seen.begin(), seen.end(), std::back_inserter(tries),
                     [&](const std::wstring& entry) { return entry == first || entry == second; });
        if (retry == 0) {
            EXPECT_EQ(tries, (std::vector<std::wstring>{first, second}));
        } else {
            ASSERT_GE(tries.size(), 4u);
            for (size_t i = 0; i < tries.size(); ++i) EXPECT_EQ(tries[i], i % 2 ? second : first) << i;
        }
        heldA.Reset();
        heldB.Reset();
        EXPECT_TRUE(DeleteFolderTree(Root, Options).Succeeded());
    }
}

// Held folders and the entries in them, let go (or taken) in turns at given tries, as the walk's
// hook meets them: a folder waits while what it holds waits, one held for good is its own leftover
// once, and a folder kept only by a leftover below it is none.
TEST_F(DeleteOptionsTest, HeldFoldersAndTheEntriesInThemLetGoInTurns)
{
    enum Action { Release, Take };
    struct Event {
        const wchar_t* entry;   // below the root
        size_t atTry;           // the hook's count for the entry (a folder is also met when entered)
        Action action;
    };
    struct Case {
        const char* what;
        std::vector<const wchar_t*> files, held;
        std::vector<Event> events;
        std::vector<const wchar_t*> leftovers;
        unsigned long retry;   // long enough for the events, which come within the first rounds
    };
    const Case cases[] = {
        {"a folder let go before the file in it",
         {L"\\h\\f.dat"}, {L"\\h", L"\\h\\f.dat"},
         {{L"\\h", 3, Release}, {L"\\h\\f.dat", 3, Release}}, {}, 20000},
        {"a folder held for good, the file in it let go",
         {L"\\h\\f.dat"}, {L"\\h", L"\\h\\f.dat"},
         {{L"\\h\\f.dat", 2, Release}}, {L"\\h"}, 300},
        {"a folder taken on the way up, beside a file that went",
         {L"\\F\\S\\y.dat", L"\\F\\x.dat"}, {L"\\F\\S\\y.dat", L"\\F\\x.dat"},
         {{L"\\F\\S\\y.dat", 2, Release}, {L"\\F\\x.dat", 2, Release}, {L"\\F\\S", 3, Take}}, {L"\\F\\S"}, 20000},
    };
    Options.LastAtTop.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Options.RetryMilliseconds = c.retry;
        for (const wchar_t* file : c.files) WriteFile(Root + file, "f");
        std::map<std::wstring, Platform::FileHandle> handles;
        for (const wchar_t* entry : c.held) {
            handles[Root + entry] = Hold(Root + entry);
            ASSERT_TRUE(handles[Root + entry].Valid()) << ToUtf8(entry);
        }
        std::map<std::wstring, size_t> tries;
        std::vector<std::wstring> told;
        TDeleteResult result;
        {
            BeforeEntry hook([&](const std::wstring& entry) {
                const size_t count = ++tries[entry];
                for (const Event& event : c.events) {
                    if (Root + event.entry != entry || event.atTry != count) continue;
                    if (event.action == Release) handles.erase(entry);
                    else handles[entry] = Hold(entry);
                }
            });
            result = DeleteFolderTree(Root, Options, [&told](const std::wstring& path, unsigned long) { told.push_back(path); });
        }
        handles.clear();
        std::vector<std::wstring> expected;
        for (const wchar_t* entry : c.leftovers) expected.push_back(Root + entry);
        EXPECT_EQ(told, expected);
        EXPECT_EQ(result.LeftoverCount, expected.size());
        if (!expected.empty()) {
            EXPECT_EQ(result.FirstError, static_cast<unsigned long>(ERROR_SHARING_VIOLATION));
        }
        EXPECT_EQ(result.RootRemoved, expected.empty());
        for (const Event& event : c.events)
            EXPECT_GE(tries[Root + event.entry], event.atTry) << ToUtf8(event.entry);
        for (const wchar_t* file : c.files) EXPECT_FALSE(PathExists(Root + file)) << ToUtf8(file);
        if (PathExists(Root)) {
            EXPECT_TRUE(DeleteFolderTree(Root).Succeeded());
        }
    }
}

// The list of entries waiting for another try is bounded: past it an entry is left over at once,
// while the walk still goes on.
TEST_F(DeleteOptionsTest, EntriesPastTheBoundOfTheListAreLeftOverAtOnce)
{
    struct Case {
        const char* what;
        size_t files;
        size_t pathLength;   // of each file; 0: short
        size_t waiting;      // how many the list takes
    };
    // With or without the "\\?\\" in front, 21 paths of 3,000 characters fit in the list's
    // characters and 22 do not.
    static_assert(MaxPendingCharacters / 3000 == 21 && MaxPendingCharacters / 3004 == 21);
    const Case cases[] = {
        {"many short paths", MaxPendingEntries + 10, 0, MaxPendingEntries},
        {"a few long paths", 30, 3000, 21},
    };
    Options.LastAtTop.clear();
    Options.RetryMilliseconds = 20000;   // a hang guard: the tries end once all went
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring held = c.pathLength ? PathOfLength(Root + L"\\held", c.pathLength - 9) : Root + L"\\held";
        std::vector<std::wstring> files;
        for (size_t i = 0; i < c.files; ++i) {
            const std::wstring number = std::to_wstring(1000 + i).substr(1);
            files.push_back(held + L"\\f" + number + L".dat");
            WriteFile(files.back(), "held");
            if (c.pathLength) {
                ASSERT_EQ(files.back().size(), c.pathLength);
            }
        }
        const std::wstring marker = Root + L"\\zz\\marker.txt";   // met after every held file
        WriteFile(marker, "m");
        std::vector<Platform::FileHandle> handles;
        for (const std::wstring& file : files) {
            handles.push_back(Hold(file));
            ASSERT_TRUE(handles.back().Valid());
        }
        std::vector<std::wstring> told;
        bool releasedWhenTold = false;
        TDeleteResult result;
        {
            BeforeEntry hook([&](const std::wstring& entry) {
                if (entry == marker) handles.clear();
            });
            result = DeleteFolderTree(Root, Options, [&](const std::wstring& path, unsigned long) {
                told.push_back(path);
                releasedWhenTold = releasedWhenTold || handles.empty();
            });
        }
        EXPECT_FALSE(releasedWhenTold);   // told during the walk, before the rest was tried again
        EXPECT_EQ(told, std::vector<std::wstring>(files.begin() + long(c.waiting), files.end()));
        EXPECT_EQ(result.LeftoverCount, c.files - c.waiting);
        for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(PathExists(files[i]), i >= c.waiting) << i;
        EXPECT_FALSE(PathExists(marker));
        EXPECT_FALSE(result.RootRemoved);
        handles.clear();
        EXPECT_TRUE(DeleteFolderTree(Root, Options).Succeeded());
    }
}

TEST_F(DeleteOptionsTest, SparedFilesAndTheFoldersHoldingThemStay)
{
    const std::wstring outside = Base + L"\\outside.ini";
    WriteFile(outside, "outside");
    const std::vector<std::wstring> spared = {Root + L"\\keep.txt", Root + L"\\settings\\user.ini",
                                              Root + L"\\deep\\er\\est\\notes.txt", Root + L"\\linked.ini"};
    const std::vector<std::wstring> folders = {Root, Root + L"\\settings", Root + L"\\deep", Root + L"\\deep\\er",
                                               Root + L"\\deep\\er\\est"};
    const std::vector<std::wstring> gone = {Root + L"\\settings\\other.ini", Root + L"\\bin\\a.dll",
                                            Root + L"\\deep\\other\\b.txt", Root + L"\\deep\\er\\c.txt",
                                            Root + L"\\Orbitune.exe"};
    // The ways a caller may write the same paths.
    struct Case {
        const char* what;
        std::function<std::wstring(std::wstring)> write;
    };
    const Case cases[] = {
        {"as they are", [](std::wstring p) { return p; }},
        {"in capitals", [](std::wstring p) { return Platform::AsciiUpper(p); }},
        {"with forward slashes", [](std::wstring p) { std::replace(p.begin(), p.end(), L'\\', L'/'); return p; }},
        {"in the long form", [](std::wstring p) { return L"\\\\?\\" + p; }},
        {"with a dot part", [](std::wstring p) { return p.insert(p.rfind(L'\\'), L"\\."); }},
    };
    Options.LastAtTop = {L"Orbitune.exe"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::wstring& file : spared)
            if (file != spared.back()) WriteFile(file, "spared");
        ASSERT_TRUE(Fixture::MakeFileLink(spared.back(), outside));   // a link is spared as a link
        for (const std::wstring& file : gone) WriteFile(file, "gone");
        Options.Spared.clear();
        for (const std::wstring& file : spared) Options.Spared.push_back(c.write(file));
        Options.Spared.push_back(c.write(outside));   // outside the tree: no matter
        // A window open on folders that hold spared files does not make them leftovers.
        Platform::FileHandle heldRoot = Hold(Root), heldFolder = Hold(Root + L"\\deep\\er");
        ASSERT_TRUE(heldRoot.Valid() && heldFolder.Valid());
        TDeleteResult result;
        const std::vector<std::wstring> seen = Recorded([&] { result = DeleteFolderTree(Root, Options); });
        heldRoot.Reset();
        heldFolder.Reset();
        EXPECT_TRUE(result.Succeeded()) << FirstLeftover(result);
        EXPECT_FALSE(result.RootRemoved);
        EXPECT_FALSE(result.LastKept);
        EXPECT_EQ(result.FilesDeleted, gone.size());
        EXPECT_EQ(result.FoldersDeleted, 2u);   // bin, deep\other
        for (const std::wstring& file : spared) {
            EXPECT_TRUE(PathExists(file)) << ToUtf8(file);
            EXPECT_EQ(Count(seen, file), 0u) << ToUtf8(file);
        }
        for (const std::wstring& folder : folders) EXPECT_TRUE(PathExists(folder)) << ToUtf8(folder);
        for (const std::wstring& file : gone) EXPECT_FALSE(PathExists(file)) << ToUtf8(file);
        EXPECT_EQ(Fixture::ReadWholeFile(spared.back()), "outside");
        EXPECT_EQ(Fixture::ReadWholeFile(outside), "outside");
        ASSERT_TRUE(DeleteFolderTree(Root).Succeeded());
    }
}

TEST_F(DeleteOptionsTest, HoldsOnlyEmptyFoldersLooksEverywhereBelowAndChangesNothing)
{
    const std::wstring outside = Base + L"\\outside";
    WriteFile(outside + L"\\target.txt", "t");
    const std::wstring deep = Root + L"\\a\\b\\c";
    const std::wstring pastMaxPath = PathOfLength(Root + L"\\long", 400);
    auto folders = [this](std::initializer_list<std::wstring> list) {
        for (const std::wstring& folder : list) Folder(folder);
    };
    auto chain = [this](const std::wstring& path) {
        for (size_t at = Root.size(); at != std::wstring::npos; at = path.find(L'\\', at + 1)) Folder(path.substr(0, at));
        Folder(path);
    };
    struct Case {
        const char* what;
        std::function<void()> make;
        bool only;
        std::wstring asked;   // empty: Root
    };
    const Case cases[] = {
        {"an empty folder", [&] { folders({Root}); }, true, {}},
        {"nested empty folders, one hidden and read-only",
         [&] {
             chain(deep);
             folders({Root + L"\\d"});
             Attr(Root + L"\\d", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
         },
         true, {}},
        {"empty folders past MAX_PATH and with odd names",
         [&] {
             chain(pastMaxPath);
             folders({Root + L"\\con", Root + L"\\name."});
         },
         true, {}},
        {"asked with slashes and a trailing backslash", [&] { chain(deep); }, true, Base + L"/app/"},
        {"a file deep down", [&] { WriteFile(deep + L"\\f.txt", "f"); }, false, {}},
        {"a file past MAX_PATH", [&] { WriteFile(pastMaxPath + L"\\f.txt", "f"); }, false, {}},
        {"a hidden file at the top",
         [&] {
             WriteFile(Root + L"\\h.txt", "h");
             Attr(Root + L"\\h.txt", FILE_ATTRIBUTE_HIDDEN);
         },
         false, {}},
        {"a link to a folder",
         [&] {
             chain(deep);
             ASSERT_TRUE(Fixture::MakeDirectoryLink(deep + L"\\l", outside));
         },
         false, {}},
        {"a link to a file",
         [&] {
             chain(deep);
             ASSERT_TRUE(Fixture::MakeFileLink(deep + L"\\l.txt", outside + L"\\target.txt"));
         },
         false, {}},
        {"a dangling link",
         [&] {
             chain(deep);
             ASSERT_TRUE(Fixture::MakeFileLink(deep + L"\\l.txt", outside + L"\\none.txt"));
         },
         false, {}},
        {"a folder that is itself a link to an empty folder",
         [&] {
             folders({outside + L"\\empty"});
             ASSERT_TRUE(Fixture::MakeDirectoryLink(Root, outside + L"\\empty"));
         },
         false, {}},
        {"a missing folder", [] {}, false, {}},
        {"a file in place of the folder", [&] { WriteFile(Root, "f"); }, false, {}},
        {"a path that is not valid", [&] { folders({Root}); }, false, Base + L"\\a|b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        Listing before, after;
        List(Base, before);
        EXPECT_EQ(HoldsOnlyEmptyFolders(c.asked.empty() ? Root : c.asked), c.only);
        List(Base, after);
        EXPECT_EQ(after, before);
        EXPECT_EQ(Fixture::ReadWholeFile(outside + L"\\target.txt"), "t");
        const DWORD attributes = GetFileAttributesW(Fixture::LongName(Root).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            ASSERT_TRUE(DeleteFileW(Fixture::LongName(Root).c_str()));
        } else if (PathExists(Root)) {
            ASSERT_TRUE(DeleteFolderTree(Root).Succeeded());
        }
        ASSERT_FALSE(PathExists(Root));
    }
}
