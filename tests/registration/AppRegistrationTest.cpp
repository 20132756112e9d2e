// The application registration against Wine's real shell links, registry and files. What Wine
// cannot show goes through seams: its link property store keeps nothing (a recording store takes
// its place), its process user model ID is not kept, and it never refuses registry access.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <cstring>
#include <functional>
#include <vector>
#include "Errors.h"
#include "Handles.h"
#include "Icons.h"
#include "OrbituneFixture.h"
#include "Registry.h"
#include "Runtime.h"
#include "Strings.h"
#include "Varn.Files.h"
#include "Varn.WindowsRT.AppRegistration.h"
#include "TestSupport.h"

using TestSupport::EnvironmentValue;

using namespace Varn::WindowsRT;
using namespace Varn::WindowsRT::AppRegistration;
using Platform::SameText;
using Platform::ToUtf8;

namespace {

std::wstring SystemFolder()
{
    wchar_t buffer[MAX_PATH];
    UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
    return std::wstring(buffer, n);
}

// True for folders as well as files, which the checks on Sandbox and LocalData rely on.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

HKEY Hive(bool global) { return global ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// Any failure to open counts as absent, not only a missing key. It calls the system directly, so
// the refusals that tests install in Platform::Registry() do not affect it.
bool KeyExists(HKEY hive, const std::wstring& key)
{
    Platform::RegKey opened;
    return RegOpenKeyExW(hive, key.c_str(), 0, KEY_READ, opened.Put()) == ERROR_SUCCESS;
}

// Fails for a missing value, for one of another type than REG_SZ and for text that does not fit
// the buffer. The output string is left as it was then, so callers that reuse it must check the
// result before comparing.
bool ReadString(HKEY hive, const std::wstring& key, const wchar_t* name, std::wstring& value)
{
    wchar_t buffer[2048];
    DWORD size = sizeof buffer;
    if (RegGetValueW(hive, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) return false;
    value = buffer;
    return true;
}

// -1 when the value is missing.
long long ReadDword(HKEY hive, const std::wstring& key, const wchar_t* name)
{
    // The DWORD is widened to long long, so that no stored value can be mistaken for the -1 of a
    // missing one: 0xFFFFFFFF reads as 4294967295.
    DWORD value = 0, size = sizeof value;
    if (RegGetValueW(hive, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) return -1;
    return value;
}

// Creates the key when it is missing. The size is in bytes and, for strings, has to include the
// terminator. A failed ASSERT leaves only this helper, not the test that called it.
void WriteValue(HKEY hive, const std::wstring& key, const wchar_t* name, DWORD type, const void* data, DWORD size)
{
    Platform::RegKey opened;
    ASSERT_EQ(RegCreateKeyExW(hive, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, opened.Put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(opened.Get(), name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
}

struct LinkContent {
    std::wstring Target, Arguments, Description, WorkingDirectory, IconFile;
    // Starts at -1 so that an index that was never read differs from the 0 that the tests expect.
    int IconIndex = -1;
};

// Loads a saved link through the shell and returns its fields. When the link cannot be loaded
// every field keeps its initial value, so the comparisons in the test fail rather than this
// helper. The COM scope is declared before the interface pointers, because destruction runs in
// reverse and the pointers must be released while COM is still initialized.
LinkContent ReadLink(const std::wstring& path)
{
    LinkContent content;
    Platform::ComScope com;
    Platform::ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid())))
        return content;
    auto file = link.As<IPersistFile>();
    if (!file || FAILED(file->Load(path.c_str(), STGM_READ))) return content;
    wchar_t text[MAX_PATH];
    // The raw path is the target as stored in the link, with any environment variables left
    // unexpanded.
    if (SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH))) content.Target = text;
    if (SUCCEEDED(link->GetArguments(text, MAX_PATH))) content.Arguments = text;
    if (SUCCEEDED(link->GetDescription(text, MAX_PATH))) content.Description = text;
    if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH))) content.WorkingDirectory = text;
    if (SUCCEEDED(link->GetIconLocation(text, MAX_PATH, &content.IconIndex))) content.IconFile = text;
    return content;
}

// A property store that records what it is given, in place of Wine's, which keeps nothing.
class RecordingStore : public IPropertyStore {
public:
    // What SetValue and Commit return. A test sets a failure code here to simulate a refusal; the
    // call is counted and recorded all the same.
    HRESULT SetResult = S_OK, CommitResult = S_OK;
    PROPERTYKEY Key{};
    std::wstring Value;
    VARTYPE Type = VT_EMPTY;
    int Sets = 0, Commits = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid != IID_IUnknown && iid != IID_IPropertyStore) { *out = nullptr; return E_NOINTERFACE; }
        *out = static_cast<IPropertyStore*>(this);
        // A successful query hands out a reference of its own, which the caller must release.
        // TearDown checks that the count returns to 0.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++FRefs); }
    // Never deletes the object, because it is a member of the fixture. The count starts at 0
    // rather than 1, so 0 means that nobody but the test holds it.
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(--FRefs); }   // lives in the test
    HRESULT STDMETHODCALLTYPE GetCount(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAt(DWORD, PROPERTYKEY*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY, PROPVARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) override
    {
        ++Sets;
        Key = key;
        Type = value.vt;
        // The text is copied because the PROPVARIANT belongs to the caller and may be gone when
        // the test looks. Any type but VT_LPWSTR, or a null pointer, is recorded as an empty
        // string, with the type itself kept in Type.
        Value = value.vt == VT_LPWSTR && value.pwszVal ? value.pwszVal : L"";
        return SetResult;
    }
    HRESULT STDMETHODCALLTYPE Commit() override { ++Commits; return CommitResult; }
    long References() const { return FRefs; }

private:
    long FRefs = 0;
};

// The seam's function has no parameter for the test's own data, so it finds the store of the
// running test through this pointer. SetUp must set it before a link is written, since
// ActiveStoreOf uses it without a check.
RecordingStore* ActiveStore = nullptr;
HRESULT ActiveStoreOf(IShellLinkW*, IPropertyStore** store)
{
    *store = ActiveStore;
    // The caller receives a counted reference, as from any COM call that returns an interface, and
    // has to release it.
    ActiveStore->AddRef();
    return S_OK;
}

// Turns the running test's name into text that fits file names, registry keys and IDs: every
// character that is not a letter or digit becomes an underscore.
std::wstring CaseName()
{
    std::wstring name = Platform::FromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    for (wchar_t& c : name)
        if (!iswalnum(c)) c = L'_';
    return name;
}

class Registration : public ::testing::Test {
protected:
    const std::wstring Suffix = CaseName();
    const std::wstring ID = L"com.varntests.registration." + Suffix;
    const std::wstring Name = L"Varn Registration Test " + Suffix;
    const std::wstring Notepad = SystemFolder() + L"\\notepad.exe";
    std::wstring Sandbox;     // holds the private %LOCALAPPDATA%
    std::wstring LocalData;
    std::wstring SavedLocalData;
    RecordingStore Store;
    std::vector<std::wstring> ExtraLinks;   // links of other names a case makes

    void SetUp() override
    {
        SavedLocalData = EnvironmentValue(L"LOCALAPPDATA");
        Sandbox = EnvironmentValue(L"TEMP") + L"\\varn-registration-" + Suffix;
        LocalData = Sandbox + L"\\Local";
        Clean();
        ASSERT_TRUE(SetEnvironmentVariableW(L"LOCALAPPDATA", LocalData.c_str()));
        ActiveStore = &Store;
        ShellApi().LinkPropertyStore = ActiveStoreOf;
    }
    void TearDown() override
    {
        Platform::Registry() = Platform::RegistryApi{};
        ShellApi() = ShellCalls{};
        ActiveStore = nullptr;
        SetEnvironmentVariableW(L"LOCALAPPDATA", SavedLocalData.c_str());
        Clean();
        EXPECT_EQ(Store.References(), 0) << "the link's property store was not released";
    }
    void Clean()
    {
        for (bool global : {false, true}) {
            DeleteFileW(Link(global).c_str());
            RegDeleteTreeW(Hive(global), Key().c_str());
            RegDeleteKeyW(Hive(global), Key().c_str());
        }
        for (const std::wstring& link : ExtraLinks) DeleteFileW(link.c_str());
        if (Exists(Sandbox)) Varn::Files::DeleteFolderTree(Sandbox);
    }

    // Expects the file name as it ends up on disk. It replaces no characters, so a test with
    // special characters in the name passes the converted form.
    std::wstring Link(bool global, const std::wstring& fileName) const
    {
        return Fixture::ProgramsFolder(global ? Fixture::Scope::AllUsers : Fixture::Scope::ThisUser) + L"\\" + fileName +
               L".lnk";
    }
    std::wstring Link(bool global) const { return Link(global, Name); }
    std::wstring Key() const { return L"Software\\Classes\\AppUserModelId\\" + ID; }
    // Built from the private LocalData, so it only matches when the registration takes the folder
    // from the LOCALAPPDATA variable that SetUp changed.
    std::wstring IconFile() const
    {
        return LocalData + L"\\Microsoft\\Windows\\Notifications\\ActionCenter\\" + ID + L".ico";
    }
    // A file the shell knows no icon for, outside the local application data folder.
    std::wstring PlainFile() const
    {
        const std::wstring path = Sandbox + L"\\plain.varn-no-kind";
        // Creates Sandbox but not the Local folder below it, so a test can use this file and still
        // check that LocalData does not exist.
        SHCreateDirectoryExW(nullptr, Sandbox.c_str(), nullptr);
        Platform::FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        EXPECT_TRUE(file);
        return path;
    }
    // Sets only the ID, the name and the executable. Options, icon path and the settings switch
    // keep their defaults unless the test changes them, and changes to these three must come after
    // this call.
    void Prepare(TAppRegistration& registration) const
    {
        registration.SetAppUserModelID(ID);
        registration.SetAppName(Name);
        registration.SetAppExecutable(Notepad);
    }
    // Nothing of the registration in either scope; the private application data folder too is
    // only there when something was written into it.
    void ExpectNothingRegistered(bool folderMayExist = false) const
    {
        for (bool global : {false, true}) {
            EXPECT_FALSE(Exists(Link(global))) << "link, global " << global;
            EXPECT_FALSE(KeyExists(Hive(global), Key())) << "key, global " << global;
        }
        EXPECT_FALSE(Exists(IconFile()));
        if (!folderMayExist) {
            EXPECT_FALSE(Exists(LocalData)) << "the notification icon folder was created";
        }
    }
};

// Runs the action and returns the message of the exception it raised. When nothing is raised it
// returns a marker text, so the comparison fails and shows why. Exceptions not derived from
// Platform::Exception pass through to the test framework.
template <typename F>
std::wstring RaisedMessage(F action)
{
    try {
        action();
    } catch (const Platform::Exception& e) {
        return e.Message();
    }
    return L"(nothing raised)";
}

} // namespace

TEST(IconLocation, SplitsAtTheLastCommaOfTheFileName)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // A file whose own name ends like an index: as an existing file it is taken whole.
    const std::wstring existing = std::wstring(temp) + L"varn-icons,3";
    HANDLE file = CreateFileW(existing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    const std::wstring notepad = SystemFolder() + L"\\notepad.exe";
    struct Case {
        std::wstring location, file;
        int index;
    };
    // The text after the last comma is an index only when it is a whole number that fits an int;
    // otherwise the location stays whole with index 0. Spaces in it are dropped, so " 1 0 " gives
    // 10, while 99999999999 is too large. A comma in a folder name does not count:
    // "C:\\App,2\\app.exe" has none after its last backslash, whereas "C:\\App,1\\app.ico,7"
    // splits at the second comma and gives 7.
    const Case cases[] = {
        {notepad, notepad, 0},
        {existing, existing, 0},
        {L"C:\\Program Files\\App\\app.exe, 2", L"C:\\Program Files\\App\\app.exe", 2},
        {L"C:\\App\\app.exe,12", L"C:\\App\\app.exe", 12},
        {L"C:\\App\\app.exe,-3", L"C:\\App\\app.exe", -3},
        {L"C:\\App\\app.exe, 1 0 ", L"C:\\App\\app.exe", 10},
        {L"C:\\App\\app.exe,main", L"C:\\App\\app.exe,main", 0},
        {L"C:\\App\\app.exe,2x", L"C:\\App\\app.exe,2x", 0},
        {L"C:\\App\\app.exe,", L"C:\\App\\app.exe,", 0},
        {L"C:\\App\\app.exe,99999999999", L"C:\\App\\app.exe,99999999999", 0},
        {L"C:\\App,2\\app.exe", L"C:\\App,2\\app.exe", 0},
        {L"C:\\App,1\\app.ico,7", L"C:\\App,1\\app.ico", 7},
        {L"C:\\App\\a,b.ico,4", L"C:\\App\\a,b.ico", 4},
        {L"app.dll,4", L"app.dll", 4},
        {L"", L"", 0},
    };
    for (const Case& c : cases) {
        TIconLocation split = SplitIconLocation(c.location);
        EXPECT_EQ(split.File, c.file) << ToUtf8(c.location);
        EXPECT_EQ(split.Index, c.index) << ToUtf8(c.location);
    }
    DeleteFileW(existing.c_str());
}

TEST_F(Registration, LocationsComeFromScopeNameAndIDAndCreateNothing)
{
    TAppRegistration registration;
    Prepare(registration);
    EXPECT_EQ(registration.ShortcutPath(false), Link(false));
    EXPECT_EQ(registration.ShortcutPath(true), Link(true));
    EXPECT_EQ(registration.RegistryKeyPath(), Key());
    EXPECT_EQ(registration.NotificationIconPath(), IconFile());
    // Without a name the executable's file name stands in.
    registration.SetAppName(L"");
    EXPECT_EQ(registration.AppName(), L"notepad.exe");
    EXPECT_EQ(registration.ShortcutPath(false), Link(false, L"notepad.exe"));
    // Without an ID the key path is empty, not the bare parent key that all applications share,
    // and asking whether it is registered answers false instead of raising.
    registration.SetAppUserModelID(L"");
    EXPECT_EQ(registration.RegistryKeyPath(), L"");
    EXPECT_FALSE(registration.Registered(false));
    ExpectNothingRegistered();
}

TEST_F(Registration, RegisterThenUnregisterLeavesNothing)
{
    for (bool global : {false, true}) {
        SCOPED_TRACE(global ? "all users" : "current user");
        // A fresh record for each scope, so that the counts of one set and one commit below belong
        // to this registration alone.
        Store = RecordingStore{};
        TAppRegistration registration;
        Prepare(registration);
        registration.SetAppDescription(L"Plays your music");
        registration.SetAppLaunchArguments(L"--from-start-menu");
        registration.RegisterApp(global);

        ASSERT_TRUE(Exists(Link(global)));
        EXPECT_FALSE(Exists(Link(!global)));
        LinkContent link = ReadLink(Link(global));
        // Paths are compared without regard to case, as Windows treats them; the texts the
        // application supplied must match exactly.
        EXPECT_TRUE(SameText(link.Target, Notepad)) << ToUtf8(link.Target);
        EXPECT_EQ(link.Arguments, L"--from-start-menu");
        EXPECT_EQ(link.Description, L"Plays your music");
        EXPECT_TRUE(SameText(link.WorkingDirectory, SystemFolder())) << ToUtf8(link.WorkingDirectory);
        EXPECT_EQ(link.IconFile, IconFile());
        EXPECT_EQ(link.IconIndex, 0);
        // The ID goes into the link as PKEY_AppUserModel_ID, and is committed.
        const GUID appUserModel = {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}};
        EXPECT_TRUE(IsEqualGUID(Store.Key.fmtid, appUserModel));
        EXPECT_EQ(Store.Key.pid, 5u);
        EXPECT_EQ(Store.Type, VT_LPWSTR);
        EXPECT_EQ(Store.Value, ID);
        EXPECT_EQ(Store.Sets, 1);
        EXPECT_EQ(Store.Commits, 1);

        std::wstring value;
        ASSERT_TRUE(ReadString(Hive(global), Key(), L"DisplayName", value));
        EXPECT_EQ(value, Name);
        ASSERT_TRUE(ReadString(Hive(global), Key(), L"IconUri", value));
        EXPECT_EQ(value, IconFile());
        // -1 means that the value is missing: with the setting left at its default nothing is
        // written for it.
        EXPECT_EQ(ReadDword(Hive(global), Key(), L"ShowInSettings"), -1);
        EXPECT_FALSE(KeyExists(Hive(!global), Key()));
        // The notification icon is notepad's icon as an .ico file the system loads.
        Platform::IconHandle icon(static_cast<HICON>(
            LoadImageW(nullptr, IconFile().c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE)));
        EXPECT_TRUE(icon);

        EXPECT_TRUE(registration.Registered(global));
        EXPECT_FALSE(registration.Registered(!global));
        EXPECT_TRUE(registration.RegisteredAny());

        registration.UnRegisterApp(global);
        ExpectNothingRegistered(true);
        EXPECT_FALSE(registration.Registered(global));
        EXPECT_FALSE(registration.RegisteredAny());
    }
}

TEST_F(Registration, NameWithColonOrQuestionMarkGetsAValidFileName)
{
    ShellApi() = ShellCalls{};   // Wine's own property store: it takes the ID and keeps nothing
    const std::wstring name = L"Varn: Orbitune? " + Suffix;
    // The colon and the question mark each become one underscore, and the space after each of them
    // stays.
    const std::wstring link = Link(false, L"Varn_ Orbitune_ " + Suffix);
    // Listed before registering, so that TearDown removes the link even if an assertion ends the
    // test early.
    ExtraLinks.push_back(link);
    TAppRegistration registration;
    Prepare(registration);
    registration.SetAppName(name);
    registration.RegisterApp(false);
    EXPECT_TRUE(Exists(link));
    EXPECT_EQ(registration.ShortcutPath(false), link);
    EXPECT_TRUE(registration.Registered(false));
    std::wstring value;
    ASSERT_TRUE(ReadString(HKEY_CURRENT_USER, Key(), L"DisplayName", value));
    EXPECT_EQ(value, name);   // the name itself is kept as it is
    registration.UnRegisterApp(false);
    EXPECT_FALSE(Exists(link));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Key()));
}

TEST_F(Registration, UnregisteringNothingOrTwiceChangesNothingAndRaisesNothing)
{
    TAppRegistration registration;
    Prepare(registration);
    EXPECT_NO_THROW(registration.UnRegisterApp(false));
    EXPECT_NO_THROW(registration.UnRegisterApp(true));
    EXPECT_NO_THROW(registration.UnRegisterAll());
    ExpectNothingRegistered();   // not even the icon folder

    // Now with something to remove the first time: the second removal and UnRegisterAll find
    // nothing and must stay silent.
    registration.RegisterApp(false);
    registration.UnRegisterApp(false);
    EXPECT_NO_THROW(registration.UnRegisterApp(false));
    EXPECT_NO_THROW(registration.UnRegisterAll());
    ExpectNothingRegistered(true);
}

TEST_F(Registration, UnregisterDeletesTheNotificationIconAtItsPlaceOnly)
{
    // The application names an icon of its own: registering leaves the notification icon alone,
    // unregistering deletes the file at the notification icon's place and nothing else.
    const std::wstring own = LocalData + L"\\own.ico";
    // The call reports success only when it creates the folder, so this also relies on SetUp
    // having cleared an earlier one. Missing parent folders are created too.
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, LocalData.c_str(), nullptr), ERROR_SUCCESS);
    {
        Platform::IconHandle icon = Platform::AssociatedIcon(Notepad);
        ASSERT_TRUE(icon);
        ASSERT_NO_THROW(Platform::SaveIconToFile(icon.Get(), own));
    }
    TAppRegistration registration;
    Prepare(registration);
    registration.SetAppIconPath(own);
    registration.RegisterApp(false);
    // Link and key both name the application's own file, and no copy is made at the notification
    // icon's place.
    EXPECT_EQ(ReadLink(Link(false)).IconFile, own);
    std::wstring value;
    ASSERT_TRUE(ReadString(HKEY_CURRENT_USER, Key(), L"IconUri", value));
    EXPECT_EQ(value, own);
    EXPECT_FALSE(Exists(IconFile()));

    // One left by an earlier registration.
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, Platform::ExtractFilePath(IconFile()).c_str(), nullptr), ERROR_SUCCESS);
    // FALSE lets the copy replace an existing file. It plants an icon that this registration did
    // not write, to show that removal goes by place and not by who wrote it.
    ASSERT_TRUE(CopyFileW(own.c_str(), IconFile().c_str(), FALSE));
    registration.UnRegisterApp(false);
    EXPECT_FALSE(Exists(IconFile()));
    EXPECT_TRUE(Exists(own));
    ExpectNothingRegistered(true);
}

TEST_F(Registration, OnePartAloneIsNotARegistrationAndUnRegisterAllRemovesIt)
{
    for (bool global : {false, true})
        for (TRegistrationOption part : {TRegistrationOption::StartMenu, TRegistrationOption::Registry}) {
            const bool registryOnly = part == TRegistrationOption::Registry;
            SCOPED_TRACE(std::string(global ? "all users, " : "current user, ") + (registryOnly ? "key" : "shortcut"));
            TAppRegistration registration;
            Prepare(registration);
            registration.SetRegistrationOptions({part});
            registration.RegisterApp(global);
            // Exactly the chosen part appears. The icon file is written with either one, because
            // both the link and the key refer to it.
            EXPECT_EQ(Exists(Link(global)), !registryOnly);
            EXPECT_EQ(KeyExists(Hive(global), Key()), registryOnly);
            EXPECT_TRUE(Exists(IconFile()));
            // Registered needs the link and the key together, so a single part counts as not
            // registered in this scope and in any.
            EXPECT_FALSE(registration.Registered(global));
            EXPECT_FALSE(registration.RegisteredAny());

            // Whatever the options say, everything of the scope goes.
            registration.SetRegistrationOptions({});
            registration.UnRegisterAll();
            ExpectNothingRegistered(true);
        }
}

TEST_F(Registration, ShowInSettingsIsWrittenOnlyWhenNotTheWindowsDefault)
{
    struct Case {
        TWinBoolean setting;
        long long before, after;   // -1: no value
    };
    // The default setting leaves the value alone, so a 0 or 1 already there survives and a missing
    // one stays missing. An explicit setting overwrites: WinFalse turns 1 into 0, WinTrue turns 0
    // into 1.
    const Case cases[] = {
        {TWinBoolean::WinDefault, -1, -1}, {TWinBoolean::WinDefault, 0, 0}, {TWinBoolean::WinDefault, 1, 1},
        {TWinBoolean::WinFalse, -1, 0},    {TWinBoolean::WinFalse, 1, 0},   {TWinBoolean::WinTrue, -1, 1},
        {TWinBoolean::WinTrue, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "setting " << int(c.setting) << ", before " << c.before);
        // The cases share one key and do not unregister, so the value from the previous case must
        // go before this one sets its own starting point.
        RegDeleteTreeW(HKEY_CURRENT_USER, Key().c_str());
        if (c.before >= 0) {
            DWORD value = DWORD(c.before);
            WriteValue(HKEY_CURRENT_USER, Key(), L"ShowInSettings", REG_DWORD, &value, sizeof value);
        }
        TAppRegistration registration;
        Prepare(registration);
        registration.SetRegistrationOptions({TRegistrationOption::Registry});
        registration.SetAppShowInSettings(c.setting);
        registration.RegisterApp(false);
        EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, Key(), L"ShowInSettings"), c.after);
        EXPECT_FALSE(Exists(Link(false)));
    }
}

TEST_F(Registration, IconUriNamesAnExistingIconOnly)
{
    const std::wstring stale = L"C:\\stale\\old.ico";
    struct Case {
        const char* what;
        std::function<void(TAppRegistration&)> setUp;
    };
    const Case cases[] = {
        {"no icon wanted", [](TAppRegistration& r) { r.SetWantsAppIconPath(false); }},
        // A file of no known kind: Wine's shell has no icon for it.
        {"executable without an icon", [this](TAppRegistration& r) { r.SetAppExecutable(PlainFile()); }},
        {"named icon missing", [](TAppRegistration& r) { r.SetAppIconPath(L"C:\\missing\\app.ico"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Plants an old icon path, so the test shows that the value is removed and not merely left
        // unwritten. The size counts bytes with the terminator: 16 characters give (16 + 1) * 2 =
        // 34.
        WriteValue(HKEY_CURRENT_USER, Key(), L"IconUri", REG_SZ, stale.c_str(), DWORD((stale.size() + 1) * 2));
        TAppRegistration registration;
        Prepare(registration);
        // Runs after Prepare, which sets the executable to Notepad and would otherwise undo the
        // case that picks a file without an icon.
        c.setUp(registration);
        registration.SetRegistrationOptions({TRegistrationOption::Registry});
        registration.RegisterApp(false);
        std::wstring value;
        EXPECT_FALSE(ReadString(HKEY_CURRENT_USER, Key(), L"IconUri", value)) << ToUtf8(value);
        // The key itself must still be written: a missing icon costs only the IconUri value, not
        // the registration.
        EXPECT_TRUE(ReadString(HKEY_CURRENT_USER, Key(), L"DisplayName", value));
        EXPECT_FALSE(Exists(LocalData)) << "an icon file was written";
    }
}

TEST_F(Registration, EmptyIDIsRefusedBeforeAnythingIsTouched)
{
    TAppRegistration registration;
    Prepare(registration);
    registration.SetAppUserModelID(L"");
    const std::wstring message = L"App User Model ID is empty.";
    for (bool global : {false, true}) {
        EXPECT_EQ(RaisedMessage([&] { registration.RegisterApp(global); }), message);
        EXPECT_EQ(RaisedMessage([&] { registration.UnRegisterApp(global); }), message);
    }
    // RaisedMessage accepts any Platform::Exception, so the exact type is checked separately.
    EXPECT_THROW(registration.RegisterApp(false), EAppRegistration);
    EXPECT_NO_THROW(registration.UnRegisterAll());   // nothing of either scope exists
    EXPECT_EQ(Store.Sets, 0);
    ExpectNothingRegistered();
}

TEST_F(Registration, RefusedAllUsersAccessRaisesTheMessageOfTheStep)
{
    using Platform::Registry;
    struct Case {
        const char* what;
        bool unregister;
        void (*refuse)();
        const wchar_t* message;
    };
    const Case cases[] = {
        {"create", false,
         [] {
             // Only the all-users hive is refused. Other keys go on to the real function, so the
             // current user's registration at the end of each case still works while the refusal
             // is in place.
             Registry().CreateKeyEx = [](HKEY key, LPCWSTR sub, DWORD reserved, LPWSTR cls, DWORD options, REGSAM sam,
                                         LPSECURITY_ATTRIBUTES security, PHKEY out, LPDWORD disposition) -> LSTATUS {
                 if (key == HKEY_LOCAL_MACHINE) return ERROR_ACCESS_DENIED;
                 return RegCreateKeyExW(key, sub, reserved, cls, options, sam, security, out, disposition);
             };
         },
         L"Could not create registry class."},
        {"open", false,
         [] {
             Registry().OpenKeyEx = [](HKEY key, LPCWSTR sub, DWORD options, REGSAM sam, PHKEY out) -> LSTATUS {
                 // Refuses only opens that ask for write access. Opens for reading pass, and so
                 // does creating the key, so the failure comes at the step that opens it for
                 // writing.
                 if (key == HKEY_LOCAL_MACHINE && (sam & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
                 return RegOpenKeyExW(key, sub, options, sam, out);
             };
         },
         L"Could not open registry class."},
        {"delete", true,
         [] {
             Registry().DeleteKeyEx = [](HKEY key, LPCWSTR sub, REGSAM sam, DWORD reserved) -> LSTATUS {
                 if (key == HKEY_LOCAL_MACHINE) return ERROR_ACCESS_DENIED;
                 return RegDeleteKeyExW(key, sub, sam, reserved);
             };
         },
         L"Could not delete registry class."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAppRegistration registration;
        Prepare(registration);
        // Has to come before the refusal is installed, so that there is a complete registration to
        // remove.
        if (c.unregister) registration.RegisterApp(true);
        c.refuse();
        if (c.unregister) {
            EXPECT_EQ(RaisedMessage([&] { registration.UnRegisterApp(true); }), c.message);
            // The shortcut went before the key was refused; the icon file comes after it.
            EXPECT_FALSE(Exists(Link(true)));
            EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, Key()));
            EXPECT_TRUE(Exists(IconFile()));
        } else {
            EXPECT_EQ(RaisedMessage([&] { registration.RegisterApp(true); }), c.message);
            // Nothing is rolled back: the shortcut made before the key stays.
            EXPECT_TRUE(Exists(Link(true)));
        }
        // The current user's scope is not refused.
        registration.RegisterApp(false);
        EXPECT_TRUE(registration.Registered(false));
        registration.UnRegisterApp(false);
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Key()));

        // The real calls must be back before UnRegisterAll, which would otherwise be refused again
        // and leave all-users parts behind.
        Registry() = Platform::RegistryApi{};
        registration.UnRegisterAll();
        ExpectNothingRegistered(true);
    }
}

TEST_F(Registration, ShortcutFailuresRaiseTheStartMenuMessages)
{
    struct Case {
        const char* what;
        void (*fail)(RecordingStore&);
        // Replaces the application's name when set. Only the last case needs this, because its
        // failure comes from the file name and not from the property store.
        const wchar_t* name;   // null: the case's own
    };
    const Case cases[] = {
        {"property refused", [](RecordingStore& s) { s.SetResult = E_FAIL; }, nullptr},
        {"commit refused", [](RecordingStore& s) { s.CommitResult = E_ACCESSDENIED; }, nullptr},
        {"no property store",
         [](RecordingStore&) {
             ShellApi().LinkPropertyStore = [](IShellLinkW*, IPropertyStore** store) -> HRESULT {
                 *store = nullptr;
                 return E_NOINTERFACE;
             };
         },
         nullptr},
        // "/" is kept in the file name, and the folder it would name does not exist.
        {"link not saved", [](RecordingStore&) {}, L"Varn/Registration/Missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store = RecordingStore{};
        // The third case replaces this function, so it is installed anew for each case before the
        // failure is set up.
        ShellApi().LinkPropertyStore = ActiveStoreOf;
        c.fail(Store);
        TAppRegistration registration;
        Prepare(registration);
        if (c.name) registration.SetAppName(c.name);
        EXPECT_EQ(RaisedMessage([&] { registration.RegisterApp(false); }),
                  L"Failed to register application in start menu.");
        // Asks the registration for the path because the last case uses another name. A link that
        // could not be given its ID must not be left in the Start menu.
        EXPECT_FALSE(Exists(registration.ShortcutPath(false)));
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Key()));   // the key comes after the shortcut
    }

    Store = RecordingStore{};
    ShellApi().LinkPropertyStore = ActiveStoreOf;
    TAppRegistration registration;
    Prepare(registration);
    registration.RegisterApp(false);
    {
        // Held open without delete sharing, the shortcut cannot go: the rest stays too.
        Platform::FileHandle held(CreateFileW(Link(false).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        EXPECT_EQ(RaisedMessage([&] { registration.UnRegisterApp(false); }),
                  L"Failed to unregister application in start menu.");
        // Removal goes link, key, icon file, and stops at the first failure. With the link held,
        // the other two must be untouched.
        EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, Key()));
        EXPECT_TRUE(Exists(IconFile()));
    }
    {
        // The icon file last: its failure is the file system's own.
        Platform::FileHandle held(CreateFileW(IconFile().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        try {
            registration.UnRegisterApp(false);
            // Needed because the checks sit in the catch block: without it the test would pass
            // when nothing is raised.
            ADD_FAILURE() << "nothing raised";
        } catch (const Platform::EInOutError& e) {
            EXPECT_EQ(e.Code(), DWORD(ERROR_SHARING_VIOLATION));
            EXPECT_EQ(e.Message(), Platform::SysErrorMessage(ERROR_SHARING_VIOLATION));
        }
        // Link and key were already gone when the icon file failed, and they are not restored.
        EXPECT_FALSE(Exists(Link(false)));
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Key()));
    }
    // With the handle closed, a second call finishes the job: the missing link and key do not stop
    // it from reaching the icon file.
    registration.UnRegisterApp(false);
    ExpectNothingRegistered(true);
}

namespace {
// A global because the two functions below match system calls that carry no context. It outlives a
// test, so a test clears it before use.
std::wstring ProcessID;   // what the process user model ID seam holds
HRESULT WINAPI GetRecordedID(PWSTR* id)
{
    *id = nullptr;
    // An empty text stands for a process without an explicit ID, which the caller sees as a failed
    // call with a null pointer.
    if (ProcessID.empty()) return E_FAIL;
    // Room for the terminator too: an ID of 2 characters needs (2 + 1) * 2 = 6 bytes. The memory
    // comes from the COM allocator because the caller of this system function frees it with
    // CoTaskMemFree.
    const size_t bytes = (ProcessID.size() + 1) * sizeof(wchar_t);
    *id = static_cast<PWSTR>(CoTaskMemAlloc(bytes));
    std::memcpy(*id, ProcessID.c_str(), bytes);
    return S_OK;
}
HRESULT WINAPI SetRecordedID(PCWSTR id)
{
    ProcessID = id;
    return S_OK;
}
}

TEST_F(Registration, TheRunningProgramRegistersWithItsOwnExecutableAndID)
{
    // Program load only stored the defaults.
    EXPECT_TRUE(CurrentAppRegistration.WantsAppIconPath());
    EXPECT_EQ(CurrentAppRegistration.RegistrationOptions(),
              (TRegistrationOptions{TRegistrationOption::StartMenu, TRegistrationOption::Registry}));
    EXPECT_EQ(CurrentAppRegistration.AppShowInSettings(), TWinBoolean::WinDefault);

    const std::wstring self = Platform::ExeName();
    TCurrentAppRegistration current;
    // The program's own icon (an orange square with a transparent corner), at the large size.
    {
        Platform::IconHandle icon = current.GetAppIcon();
        ASSERT_TRUE(icon);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon.Get(), &info));
        // GetIconInfo creates new copies of both bitmaps, which the caller must delete, so they go
        // straight into owning handles.
        Platform::BitmapHandle color(info.hbmColor), mask(info.hbmMask);
        BITMAP shape{};
        GetObjectW(color.Get(), sizeof shape, &shape);
        EXPECT_EQ(shape.bmWidth, GetSystemMetrics(SM_CXICON));
        std::vector<uint32_t> pixels(size_t(shape.bmWidth) * size_t(shape.bmHeight));
        BITMAPINFO bi{};
        // The negative height asks for rows from the top down, so front() below is the top left
        // pixel and back() the bottom right one.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), shape.bmWidth, -shape.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        Platform::WindowDC screen(nullptr);
        ASSERT_EQ(GetDIBits(screen.Get(), color.Get(), 0, UINT(shape.bmHeight), pixels.data(), &bi, DIB_RGB_COLORS),
                  shape.bmHeight);
        // Alpha is in the highest byte, then red, green and blue: FF, E0, 80, 20 is opaque orange.
        // The opposite corner needs only alpha 0, whatever its colour.
        EXPECT_EQ(pixels.back(), 0xFFE08020u);
        EXPECT_EQ(pixels.front() >> 24, 0u);
    }
    EXPECT_EQ(current.AppExecutable(), self);
    TAppRegistration& base = current;
    base.SetAppExecutable(Notepad);   // stored, but the running program's file wins
    EXPECT_EQ(current.AppExecutable(), self);
    EXPECT_EQ(current.AppName(), Platform::ExtractFileName(self));
    // Wine keeps no process ID: the executable's file name stands in.
    EXPECT_EQ(current.AppUserModelID(), Platform::ExtractFileName(self));

    // Emptied before the recording functions go in, so the ID read back can only come from the
    // SetAppUserModelID call below.
    ProcessID.clear();
    ShellApi().GetExplicitAppUserModelID = GetRecordedID;
    ShellApi().SetExplicitAppUserModelID = SetRecordedID;
    ShellApi().LinkPropertyStore = ActiveStoreOf;
    current.SetAppUserModelID(ID);
    // For the running program the ID is set on the process itself and read back from there, so
    // both must agree.
    EXPECT_EQ(ProcessID, ID);
    EXPECT_EQ(current.AppUserModelID(), ID);

    // Gives the link the name that Link(false) and Clean look for; otherwise it would be named
    // after the executable.
    current.SetAppName(Name);
    current.RegisterApp(false);
    EXPECT_EQ(Store.Value, ID);
    EXPECT_TRUE(SameText(ReadLink(Link(false)).Target, self));
    std::wstring value;
    ASSERT_TRUE(ReadString(HKEY_CURRENT_USER, Key(), L"IconUri", value));
    EXPECT_EQ(value, IconFile());
    EXPECT_TRUE(Exists(IconFile()));
    EXPECT_TRUE(current.Registered(false));
    current.UnRegisterApp(false);
    ExpectNothingRegistered(true);
}
