/*
 * Checks the registry wrapper by writing and reading real keys. Each test works below its own base
 * key, which the fixture deletes before and after the run. Opening a key makes it current, and
 * later names without a leading backslash resolve against it. The last test swaps one entry in the
 * table of system calls to simulate a refusal.
 */
#include <gtest/gtest.h>
#include "Errors.h"
#include "Registry.h"

using namespace Platform;

namespace {
// Each test has its own key: ctest runs the cases of this file side by side.
class RegistryTest : public ::testing::Test {
protected:
    // Holds no leading backslash, so tests put one in front wherever they mean the path from the
    // root key.
    const std::wstring Base = L"Software\\VarnTests\\PlatformRegistry\\" +
        Platform::FromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());

    void SetUp() override { TRegistry r; r.DeleteKey(L"\\" + Base); }
    // The call table is restored first, so the cleanup really deletes even when a test stopped
    // while its replacement was in place.
    void TearDown() override { Registry() = RegistryApi{}; TRegistry r; r.DeleteKey(L"\\" + Base); }
};
}

TEST_F(RegistryTest, TypedValuesRoundTripAndWrongKindsRaise)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Base, true));
    reg.WriteString(L"s", L"text");
    reg.WriteInteger(L"i", -7);
    reg.WriteBool(L"b", true);
    reg.WriteFloat(L"f", 2.5);
    reg.WriteCurrency(L"c", 123456);
    EXPECT_EQ(reg.ReadString(L"s"), L"text");
    EXPECT_EQ(reg.ReadInteger(L"i"), -7);
    EXPECT_TRUE(reg.ReadBool(L"b"));
    EXPECT_DOUBLE_EQ(reg.ReadFloat(L"f"), 2.5);
    EXPECT_EQ(reg.ReadCurrency(L"c"), 123456);
    EXPECT_EQ(reg.GetDataType(L"f"), TRegDataType::rdBinary);
    EXPECT_EQ(reg.ReadString(L"missing"), L"");            // a missing string is no error
    EXPECT_THROW(reg.ReadInteger(L"missing"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger(L"s"), ERegistryException);
    EXPECT_THROW(reg.ReadString(L"i"), ERegistryException);
    EXPECT_THROW(reg.ReadFloat(L"i"), ERegistryException);
}

TEST_F(RegistryTest, RelativeNamesResolveAgainstTheCurrentKey)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Base, true));
    // Without a leading backslash the name opens below Base, not below the root.
    ASSERT_TRUE(reg.OpenKey(L"child", true));
    EXPECT_EQ(reg.CurrentPath(), Base + L"\\child");
    ASSERT_TRUE(reg.OpenKey(L"\\" + Base, false));
    EXPECT_TRUE(reg.KeyExists(L"child"));
    EXPECT_EQ(reg.GetKeyNames().Items(), std::vector<std::wstring>{L"child"});
}

TEST_F(RegistryTest, DeleteKeyRemovesTheWholeTree)
{
    TRegistry reg;
    ASSERT_TRUE(reg.CreateKey(L"\\" + Base + L"\\a\\b\\c"));
    ASSERT_TRUE(reg.CreateKey(L"\\" + Base + L"\\a\\d"));
    EXPECT_TRUE(reg.DeleteKey(L"\\" + Base + L"\\a"));
    EXPECT_FALSE(reg.KeyExists(L"\\" + Base + L"\\a"));
    EXPECT_TRUE(reg.KeyExists(L"\\" + Base));
}

TEST_F(RegistryTest, RefusedDeleteIsReported)
{
    TRegistry reg;
    ASSERT_TRUE(reg.CreateKey(L"\\" + Base + L"\\locked\\inner"));
    // Refuses every single-key delete, so the tree must still be whole afterwards, down to its
    // innermost key.
    Registry().DeleteKeyEx = [](HKEY, LPCWSTR, REGSAM, DWORD) -> LSTATUS { return ERROR_ACCESS_DENIED; };
    EXPECT_FALSE(reg.DeleteKey(L"\\" + Base + L"\\locked"));
    Registry() = RegistryApi{};
    EXPECT_TRUE(reg.KeyExists(L"\\" + Base + L"\\locked\\inner"));
}
