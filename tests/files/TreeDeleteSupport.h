// What the tests of the folder-tree delete share: a folder of their own for each case, inside the
// harness's throwaway prefix only, held entries, and the walk's hook for the length of a case.
#pragma once
#include <gtest/gtest.h>
#include <functional>
#include <string>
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
        Varn::Files::DeleteHooks().BeforeEntry = nullptr;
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

// The walk's hook, set for the life of the object.
class BeforeEntry {
public:
    explicit BeforeEntry(std::function<void(const std::wstring&)> hook)
    {
        Varn::Files::DeleteHooks().BeforeEntry = std::move(hook);
    }
    ~BeforeEntry() { Varn::Files::DeleteHooks().BeforeEntry = nullptr; }
    BeforeEntry(const BeforeEntry&) = delete;
    BeforeEntry& operator=(const BeforeEntry&) = delete;
};

inline std::string FirstLeftover(const Varn::Files::TDeleteResult& result)
{
    return result.Leftovers.empty() ? std::string() : Platform::ToUtf8(result.Leftovers.front());
}

} // namespace TreeDelete
