// The three uninstall steps and the running-application check, run in-process against a
// fixture install.
#include <gtest/gtest.h>
#include <tuple>
#include <utility>
#include "InstallerShared.h"
#include "MainUnit.h"
#include "OrbituneFixture.h"
#include "Registry.h"

using namespace MainUnit;

namespace {
class Steps : public ::testing::Test {
protected:
    void SetUp() override
    {
        Fixture::RemoveEverything();
        // Each test is a run of its own: nothing an earlier one set carries over.
        RunState = TRunState();
    }
    void TearDown() override
    {
        Platform::Registry() = Platform::RegistryApi{};
        Fixture::RemoveEverything();
    }
    Fixture::Installed InstallAndLoad(Fixture::InstallOptions options = {})
    {
        options.copyUninstaller = false;
        Fixture::Installed installed = Fixture::Install(options);
        LoadAppInfo();
        return installed;
    }
};
}

TEST_F(Steps, UnknownStepChangesNothing)
{
    InstallAndLoad();
    DoUninstallStep(4);
    DoUninstallStep(0);
    EXPECT_FALSE(RunState.UninstallFailed);
    EXPECT_FALSE(RunState.UninstallSucceeded);
    EXPECT_TRUE(Fixture::RecordExists(HKEY_CURRENT_USER));
}

TEST_F(Steps, PrepareRemovesTheShortcutsOfTheScope)
{
    for (auto scope : {Fixture::Scope::ThisUser, Fixture::Scope::AllUsers}) {
        Fixture::RemoveEverything();
        Fixture::InstallOptions options;
        options.scope = scope;
        auto installed = InstallAndLoad(options);
        ASSERT_TRUE(Fixture::PathExists(installed.desktopLink));
        DoUninstallStep(1);
        EXPECT_FALSE(Fixture::PathExists(installed.desktopLink));
        // The registration goes with the program, and with it its Start-menu entry.
        EXPECT_FALSE(Fixture::PathExists(installed.programsLink));
    }
}

namespace {
// What is left of the registrations of the two scopes (the icon file serves both).
void ExpectRegistrations(const Fixture::Installed& user, bool userStays, const Fixture::Installed& machine,
                         bool machineStays)
{
    EXPECT_EQ(Fixture::PathExists(user.programsLink), userStays);
    EXPECT_EQ(Fixture::RegistrationKeyExists(HKEY_CURRENT_USER), userStays);
    EXPECT_EQ(Fixture::PathExists(machine.programsLink), machineStays);
    EXPECT_EQ(Fixture::RegistrationKeyExists(HKEY_LOCAL_MACHINE), machineStays);
    // The shared icon is expected only while both registrations stay; in the per-user case that is
    // false && true, so it must be gone.
    EXPECT_EQ(Fixture::PathExists(user.notificationIcon), userStays && machineStays);
}
}

TEST_F(Steps, PrepareRemovesTheRegistrationOnlyWhenConfigured)
{
    // Registrations in both scopes; the record found decides which of them go.
    auto registerBoth = [this](Fixture::Scope recordScope) {
        Fixture::RemoveEverything();
        Fixture::InstallOptions machine;
        machine.scope = Fixture::Scope::AllUsers;
        machine.withData = false;
        machine.withRegistration = true;
        Fixture::InstallOptions user;
        user.withRegistration = true;
        Fixture::Installed machineInstall = Fixture::Install(machine);
        Fixture::Installed userInstall = InstallAndLoad(user);
        if (recordScope == Fixture::Scope::AllUsers) {
            RegDeleteTreeW(HKEY_CURRENT_USER, Fixture::RecordKeyPath().c_str());
            RegDeleteKeyW(HKEY_CURRENT_USER, Fixture::RecordKeyPath().c_str());
            LoadAppInfo();
        }
        EXPECT_EQ(RunState.AppInfo.UserInstall, recordScope == Fixture::Scope::ThisUser);
        return std::make_pair(userInstall, machineInstall);
    };

    // Configured to keep them, both stay.
    auto [user, machine] = registerBoth(Fixture::Scope::ThisUser);
    ASSERT_TRUE(RunState.AppInfo.AppModelUninstallUnregister);
    RunState.AppInfo.AppModelUninstallUnregister = false;
    DoUninstallStep(1);
    ExpectRegistrations(user, true, machine, true);

    // A per-user install removes the current user's registration only (the shipped configuration).
    std::tie(user, machine) = registerBoth(Fixture::Scope::ThisUser);
    DoUninstallStep(1);
    ExpectRegistrations(user, false, machine, true);

    // An all-users install removes it wherever it is registered for it: the program, run by this
    // user, registered itself for this user too, with a shortcut to the program of all users.
    std::tie(user, machine) = registerBoth(Fixture::Scope::AllUsers);
    Fixture::MakeShortcut(user.programsLink, machine.exePath, Fixture::AppModelID());
    DoUninstallStep(1);
    ExpectRegistrations(user, false, machine, false);
    EXPECT_FALSE(Fixture::PathExists(machine.desktopLink));
    EXPECT_FALSE(RunState.UninstallFailed);
}

TEST_F(Steps, DeleteFilesFollowsTheDataChoice)
{
    auto installed = InstallAndLoad();
    RunState.AppInfo.RemoveProgramData = false;
    DoUninstallStep(2);
    EXPECT_FALSE(RunState.UninstallFailed);
    EXPECT_FALSE(Fixture::PathExists(installed.installDir));
    EXPECT_TRUE(Fixture::PathExists(installed.dataDir));
    RunState.AppInfo.RemoveProgramData = true;
    DoUninstallStep(2);
    EXPECT_FALSE(Fixture::PathExists(installed.dataDir));
}

TEST_F(Steps, WithoutInstallPathOnlyTheDataGoes)
{
    Fixture::InstallOptions options;
    options.writeInstallLocation = false;
    auto installed = InstallAndLoad(options);
    DoUninstallStep(2);
    EXPECT_FALSE(RunState.UninstallFailed);
    EXPECT_TRUE(Fixture::PathExists(installed.installDir));
    EXPECT_FALSE(Fixture::PathExists(installed.dataDir));
    // The record goes, but the run cannot claim that the application's files did.
    DoUninstallStep(3);
    EXPECT_FALSE(Fixture::RecordExists(HKEY_CURRENT_USER));
    EXPECT_TRUE(RunState.UninstallFailed);
    EXPECT_FALSE(RunState.UninstallSucceeded);
}

TEST_F(Steps, RemoveRecordsDecidesTheOutcome)
{
    InstallAndLoad();
    DoUninstallStep(3);
    EXPECT_TRUE(RunState.UninstallSucceeded);
    EXPECT_FALSE(Fixture::RecordExists(HKEY_CURRENT_USER));
    DoUninstallStep(3);   // already gone: nothing to delete, still a success
    EXPECT_TRUE(RunState.UninstallSucceeded);
    EXPECT_FALSE(RunState.UninstallFailed);
}

TEST_F(Steps, ARecordThatStaysFailsTheStep)
{
    InstallAndLoad();
    Platform::Registry().DeleteKeyEx = [](HKEY, LPCWSTR, REGSAM, DWORD) -> LSTATUS { return ERROR_ACCESS_DENIED; };
    DoUninstallStep(3);
    Platform::Registry() = Platform::RegistryApi{};
    EXPECT_TRUE(RunState.UninstallFailed);
    EXPECT_FALSE(RunState.UninstallSucceeded);
    EXPECT_TRUE(Fixture::RecordExists(HKEY_CURRENT_USER));
}

TEST_F(Steps, AFailedDeleteKeepsTheRecordAndTheProgramFiles)
{
    auto installed = InstallAndLoad();
    HANDLE held = CreateFileW((installed.installDir + L"\\held.dat").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    DoUninstallStep(2);
    DoUninstallStep(3);
    CloseHandle(held);
    EXPECT_TRUE(RunState.UninstallFailed);
    EXPECT_FALSE(RunState.UninstallSucceeded);
    // The entry stays in the list of installed apps, and the folder is still the application's.
    EXPECT_TRUE(Fixture::RecordExists(HKEY_CURRENT_USER));
    EXPECT_TRUE(Fixture::PathExists(installed.installDir + L"\\held.dat"));
    EXPECT_TRUE(Fixture::PathExists(installed.exePath));
    EXPECT_FALSE(Fixture::PathExists(installed.installDir + L"\\readme.txt"));   // the rest went
}

TEST_F(Steps, TheRunningInstanceIsTheOneFromTheInstallFolder)
{
    auto installed = InstallAndLoad();
    EXPECT_FALSE(IsAppRunning());
    EXPECT_TRUE(RunState.RunningProcess.Module.empty());

    // The application started from another folder holds none of the install folder's files.
    std::wstring folder = installed.neighbourDir + L" Other";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    std::wstring elsewhere = folder + L"\\Orbitune.exe";
    ASSERT_TRUE(CopyFileW((Fixture::BinDir() + L"\\Orbitune.exe").c_str(), elsewhere.c_str(), FALSE));
    DWORD other = Fixture::StartStandIn(elsewhere);
    ASSERT_NE(other, 0u) << "the copy elsewhere did not start";
    EXPECT_FALSE(IsAppRunning());
    EXPECT_TRUE(Fixture::IsProcessAlive(other));

    // Names are compared as Windows compares them: without regard to letter case.
    std::wstring lower = installed.installDir + L"\\bin\\orbitune.exe";
    Fixture::WriteFile(lower, "");
    ASSERT_TRUE(CopyFileW((Fixture::BinDir() + L"\\Orbitune.exe").c_str(), lower.c_str(), FALSE));
    DWORD pid = Fixture::StartStandIn(lower);
    ASSERT_TRUE(IsAppRunning());
    EXPECT_EQ(DWORD(RunState.RunningProcess.PID), pid);
    EXPECT_TRUE(InstallerShared::IsPlacedIn(RunState.RunningProcess, RunState.AppInfo.InstallPath));
    RunState.RunningProcess.KillProcess();
    EXPECT_TRUE(Fixture::WaitUntil([&] { return !Fixture::IsProcessAlive(pid); }, 10000));
    EXPECT_FALSE(IsAppRunning());
    RunState.RunningProcess.KillProcess();   // ended already: no effect, no error
    EXPECT_TRUE(Fixture::IsProcessAlive(other));

    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, other);
    if (process) { TerminateProcess(process, 0); CloseHandle(process); }
    Fixture::WaitUntil([&] { return !Fixture::IsProcessAlive(other); }, 10000);
    DeleteFileW(elsewhere.c_str());
    RemoveDirectoryW(folder.c_str());
}

// An elevated run's copy is made in a folder that only the system and the administrators may
// write, owned by the administrators, with nothing inherited from the folder above: read back
// from the descriptor the folder is made with (Wine keeps none on disk).
TEST(PrivateCopyFolder, OnlyTheSystemAndTheAdministratorsMayWriteIt)
{
    Platform::LocalMemory descriptor = PrivateCopyFolderSecurity();
    ASSERT_TRUE(descriptor);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor.Get(), &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    ASSERT_TRUE(GetSecurityDescriptorOwner(descriptor.Get(), &owner, &defaulted));
    BYTE administrators[SECURITY_MAX_SID_SIZE], system[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
    size = sizeof system;
    ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &size));
    EXPECT_TRUE(owner && EqualSid(owner, administrators));
    BOOL present = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.Get(), &present, &dacl, &defaulted));
    ASSERT_TRUE(present && dacl);
    ACL_SIZE_INFORMATION info{};
    ASSERT_TRUE(GetAclInformation(dacl, &info, sizeof info, AclSizeInformation));
    ASSERT_EQ(info.AceCount, 2u);
    for (DWORD i = 0; i < info.AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
        EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        PSID who = &ace->SidStart;
        EXPECT_TRUE(EqualSid(who, system) || EqualSid(who, administrators)) << i;
        EXPECT_EQ(ace->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE), OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    }
}
