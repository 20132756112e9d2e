// What the tests of the folder-tree delete share: a folder of their own for each case, inside the
// harness's throwaway prefix only, held entries, and the walk's hook for the length of a case.
#pragma once
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "Errors.h"
#include "Handles.h"
#include "OrbituneFixture.h"
#include "Strings.h"
#include "Varn.Files.h"

namespace TreeDelete {

// Every case works in a folder of its own (ctest runs the cases side by side) and deletes
// things: it runs only inside the harness's throwaway prefix.
class TreeTest : public ::testing::Test {
protected:
    std::wstring Base;

    void SetUp() override
    {
        if (!Fixture::InThrowawayPrefix()) GTEST_SKIP() << "runs only inside the test harness's throwaway Wine prefix";
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        Base = std::wstring(temp) + L"VarnTreeDelete\\" +
               Platform::FromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        Clean();
    }
    void TearDown() override
    {
        Varn::Files::DeleteHooks() = {};
        Clean();
    }
    void Clean()
    {
        if (Base.empty() || !Fixture::PathExists(Base)) return;
        try { Varn::Files::DeleteFolderTree(Base); } catch (const Platform::Exception&) {}
    }
    void Attr(const std::wstring& path, DWORD attributes)
    {
        ASSERT_TRUE(SetFileAttributesW(Fixture::LongName(path).c_str(), attributes)) << Platform::ToUtf8(path);
    }
    void Folder(const std::wstring& path)
    {
        ASSERT_TRUE(CreateDirectoryW(Fixture::LongName(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
            << Platform::ToUtf8(path);
    }
};

// Opens a file or folder without delete sharing, as a running program holds its files.
inline Platform::FileHandle Hold(const std::wstring& path)
{
    return Platform::FileHandle(CreateFileW(Fixture::LongName(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// One of the walk's hooks, set for the life of the object.
template <std::function<void(const std::wstring&)> Varn::Files::TDeleteHooks::*Hook>
class ScopedHook {
public:
    explicit ScopedHook(std::function<void(const std::wstring&)> hook) { Varn::Files::DeleteHooks().*Hook = std::move(hook); }
    ~ScopedHook() { Varn::Files::DeleteHooks().*Hook = nullptr; }
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;
};
using BeforeEntry = ScopedHook<&Varn::Files::TDeleteHooks::BeforeEntry>;
using AfterListing = ScopedHook<&Varn::Files::TDeleteHooks::AfterListing>;

// Every entry below folder with its attributes, links not entered.
using Listing = std::vector<std::pair<std::wstring, DWORD>>;
inline void List(const std::wstring& folder, Listing& out)
{
    WIN32_FIND_DATAW data;
    Platform::FindHandle find(FindFirstFileW((Fixture::LongName(folder) + L"\\*").c_str(), &data));
    for (bool have = find.Valid(); have; have = FindNextFileW(find.Get(), &data)) {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        out.emplace_back(folder + L"\\" + name, data.dwFileAttributes);
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            List(folder + L"\\" + name, out);
    }
}

inline std::string FirstLeftover(const Varn::Files::TDeleteResult& result)
{
    return result.Leftovers.empty() ? std::string() : Platform::ToUtf8(result.Leftovers.front());
}

} // namespace TreeDelete
