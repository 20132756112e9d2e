// Finding the install record under the two hives, and what the program learns from it.
#include <gtest/gtest.h>
#include "InstallerShared.h"
#include "MainUnit.h"
#include "OrbituneFixture.h"
#include "Registry.h"

using namespace InstallerShared;

namespace {
// Writes uninstall records into the real registry under either hive, then checks what
// FindPreviousInstall and LoadAppInfo make of them. The tests share the one record name below, so
// the fixture removes leftovers before and after each test. One test also swaps a function in the
// global registry table, which the fixture puts back before it cleans up.
const std::wstring Name = L"Varn's Orbitune";

// Creates the key if needed. A null location or version leaves that value unwritten, though a
// value from an earlier call would stay.
void WriteRecord(HKEY hive, const wchar_t* location, const wchar_t* version = L"2.4.1.0")
{
    Platform::TRegistry reg;
    reg.SetRootKey(hive);
    ASSERT_TRUE(reg.OpenKey(UninstallKeyPath(Name), true));
    if (location) reg.WriteString(L"InstallLocation", location);
    if (version) reg.WriteString(L"DisplayVersion", version);
}

class InstallRecord : public ::testing::Test {
protected:
    void SetUp() override { Fixture::RemoveEverything(); }
    void TearDown() override
    {
        Platform::Registry() = Platform::RegistryApi{};
        Fixture::RemoveEverything();
    }
};
}

TEST_F(InstallRecord, CurrentUserWinsOverLocalMachine)
{
    WriteRecord(HKEY_LOCAL_MACHINE, L"C:\\Machine");
    WriteRecord(HKEY_CURRENT_USER, L"C:\\User", L"3.1");
    TPreviousInstall record;
    FindPreviousInstall(record, Name, TInstallSupport::Both);
    EXPECT_TRUE(record.Exists);
    EXPECT_TRUE(record.UserInstall());
    EXPECT_EQ(record.InstallPath, L"C:\\User");
    EXPECT_EQ(record.Version.Major, 3u);
    EXPECT_EQ(record.Version.Minor, 1u);

    TPreviousInstall machine;
    // Asking for all-users records alone must reach the machine record even though a user record
    // exists.
    FindPreviousInstall(machine, Name, TInstallSupport::AllUser);
    EXPECT_EQ(machine.Kind, TInstallSupport::AllUser);
    EXPECT_EQ(machine.InstallPath, L"C:\\Machine");
}

TEST_F(InstallRecord, ScopesAndMissingRecords)
{
    TPreviousInstall none;
    FindPreviousInstall(none, Name, TInstallSupport::Both);
    EXPECT_FALSE(none.Exists);

    WriteRecord(HKEY_LOCAL_MACHINE, L"C:\\Machine");
    TPreviousInstall userOnly;
    // A this-user search does not fall back to the machine record.
    FindPreviousInstall(userOnly, Name, TInstallSupport::ThisUser);
    EXPECT_FALSE(userOnly.Exists);
    TPreviousInstall both;
    FindPreviousInstall(both, Name, TInstallSupport::Both);
    EXPECT_TRUE(both.Exists);
    EXPECT_FALSE(both.UserInstall());
}

TEST_F(InstallRecord, WithoutWriteAccessTheValuesStayUnread)
{
    WriteRecord(HKEY_LOCAL_MACHINE, L"C:\\Machine");
    // A standard user may read an all-users record but not open it for writing.
    Platform::Registry().OpenKeyEx = [](HKEY key, LPCWSTR sub, DWORD options, REGSAM sam, PHKEY out) -> LSTATUS {
        // Refuses just those opens that ask for a write right on an uninstall key. Read-only opens
        // pass, so the record is still found, but its values stay empty.
        if ((sam & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) && sub && std::wstring(sub).find(L"Uninstall") != std::wstring::npos)
            return ERROR_ACCESS_DENIED;
        // Calls Windows directly; going through the table would land in this lambda again.
        return RegOpenKeyExW(key, sub, options, sam, out);
    };
    TPreviousInstall record;
    FindPreviousInstall(record, Name, TInstallSupport::Both);
    EXPECT_TRUE(record.Exists);
    EXPECT_EQ(record.Kind, TInstallSupport::AllUser);
    EXPECT_EQ(record.InstallPath, L"");
}

TEST_F(InstallRecord, OddValuesNeverStopTheStart)
{
    Platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(UninstallKeyPath(Name), true));
    reg.WriteInteger(L"DisplayVersion", 7);   // a version of the wrong kind
    TPreviousInstall record;
    FindPreviousInstall(record, Name, TInstallSupport::Both);
    EXPECT_TRUE(record.Exists);
    EXPECT_EQ(record.InstallPath, L"");
    EXPECT_EQ(record.Version.Major, 0u);
}

TEST_F(InstallRecord, ExeLocationIgnoresATrailingBackslash)
{
    for (const wchar_t* location : {L"C:\\Apps\\Orbitune", L"C:\\Apps\\Orbitune\\"}) {
        WriteRecord(HKEY_CURRENT_USER, location);
        MainUnit::LoadAppInfo();
        EXPECT_EQ(MainUnit::RunState.AppInfo.ExeLocation, L"C:\\Apps\\Orbitune\\Orbitune.exe");
        EXPECT_TRUE(MainUnit::RunState.AppInfo.UserInstall);
    }
    Platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(UninstallKeyPath(Name), false));
    reg.DeleteValue(L"InstallLocation");
    MainUnit::LoadAppInfo();
    EXPECT_EQ(MainUnit::RunState.AppInfo.ExeLocation, L"\\Orbitune.exe");
}
