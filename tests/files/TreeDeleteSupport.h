// What the tests of the folder-tree delete share: a folder of their own for each case, inside the
// harness's throwaway prefix only.
#pragma once
#include <gtest/gtest.h>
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
    void TearDown() override { Clean(); }
    void Clean()
    {
        if (Base.empty() || !Fixture::PathExists(Base)) return;
        try { Varn::Files::DeleteFolderTree(Base); } catch (const Platform::Exception&) {}
    }
    void Attr(const std::wstring& path, DWORD attributes)
    {
        ASSERT_TRUE(SetFileAttributesW(Fixture::LongName(path).c_str(), attributes)) << Platform::ToUtf8(path);
    }
};

} // namespace TreeDelete
