/*
 * Registers a desktop program under its application user model ID by saving a Start-menu shortcut
 * and writing a registry key, and removes both again. Registering resolves one icon path and hands
 * it first to the shortcut step, then to the registry step. All places are derived afresh from the
 * current name and ID, so unregistering finds what registering made just as long as these are
 * unchanged. The properties are read through virtual getters, which lets the class for the running
 * program supply its own executable, ID and icon to the same steps.
 */
#include "Varn.WindowsRT.AppRegistration.h"
#include <shlobj.h>
#include <shobjidl.h>
#include <propvarutil.h>
#include <cerrno>
#include <cwchar>
#include <climits>
#include "Icons.h"
#include "Registry.h"
#include "Runtime.h"
#include "Strings.h"
#include "Varn.Files.h"

using namespace Platform;

namespace Varn::WindowsRT::AppRegistration {

TCurrentAppRegistration CurrentAppRegistration;

namespace {

const wchar_t* const EmptyIDMessage = L"App User Model ID is empty.";
const wchar_t* const RegisterStartMenuMessage = L"Failed to register application in start menu.";
const wchar_t* const UnregisterStartMenuMessage = L"Failed to unregister application in start menu.";
const wchar_t* const CreateClassMessage = L"Could not create registry class.";
const wchar_t* const OpenClassMessage = L"Could not open registry class.";
const wchar_t* const DeleteClassMessage = L"Could not delete registry class.";

// True for files, not for folders. A path whose attributes cannot be read, for example an empty
// one, counts as not existing.
bool FileExists(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

HKEY HiveOf(bool global) { return global ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// A whole text read as a decimal integer with an optional sign.
bool ReadInteger(const std::wstring& text, int& value)
{
    // Needed because wcstoll on an empty text stops at its start, which is also its end, and the
    // check below would accept that as 0.
    if (text.empty()) return false;
    wchar_t* end = nullptr;
    // wcstoll sets errno on overflow but does not reset it on success, so an older error would be
    // mistaken for one of this call.
    errno = 0;
    long long parsed = std::wcstoll(text.c_str(), &end, 10);
    // The end check rejects trailing text such as "12x"; the range check rejects 2147483648, which
    // fits a long long but not an int.
    if (errno != 0 || end != text.c_str() + text.size() || parsed < INT_MIN || parsed > INT_MAX) return false;
    // wcstoll also takes leading white space, which is not part of a number here.
    if (text[0] != L'+' && text[0] != L'-' && (text[0] < L'0' || text[0] > L'9')) return false;
    value = int(parsed);
    return true;
}

// The icon at a location (file and index); none when the file does not exist.
IconHandle IconFromLocation(const std::wstring& location)
{
    TIconLocation icon = SplitIconLocation(location);
    if (!FileExists(icon.File)) return {};
    // A negative index is replaced by 0, the first icon.
    return AssociatedIcon(icon.File, WORD(icon.Index < 0 ? 0 : icon.Index));
}

// Makes folder and the folders above it.
void MakeFolders(const std::wstring& folder)
{
    // The error code is the return value itself, so it is passed on rather than read with
    // GetLastError. A folder that is already there is no failure.
    int rc = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (rc != ERROR_SUCCESS && rc != ERROR_ALREADY_EXISTS && rc != ERROR_FILE_EXISTS) RaiseLastOSError(DWORD(rc), folder);
}

[[noreturn]] void Fail(const wchar_t* message) { throw EAppRegistration(message); }

} // namespace

TIconLocation SplitIconLocation(const std::wstring& location)
{
    if (FileExists(location)) return {location, 0};
    const size_t nameStart = location.find_last_of(L'\\') == std::wstring::npos ? 0 : location.find_last_of(L'\\') + 1;
    const size_t comma = location.find_last_of(L',');
    // A comma before the file name belongs to a folder: in "C:\a,b\app.exe" the comma is at 4 and
    // the name starts at 7, so the whole text is the file.
    if (comma == std::wstring::npos || comma < nameStart) return {location, 0};
    std::wstring number = location.substr(comma + 1);
    std::erase(number, L' ');
    int index = 0;
    if (!ReadInteger(number, index)) return {location, 0};
    return {location.substr(0, comma), index};
}

// ---- properties -------------------------------------------------------------------------------

IconHandle TAppRegistration::GetAppIcon()
{
    // Checked before the text is treated as a location: a missing "app.exe,2" gives no icon here,
    // instead of being split into app.exe and index 2.
    const std::wstring executable = AppExecutable();
    if (!FileExists(executable)) return {};
    return IconFromLocation(executable);
}

std::wstring TAppRegistration::AppName() const
{
    return FAppName.empty() ? ExtractFileName(AppExecutable()) : FAppName;
}

std::wstring TAppRegistration::AppUserModelID() const { return FAppUserModelID; }
std::wstring TAppRegistration::AppExecutable() const { return FAppExecutable; }
void TAppRegistration::SetAppName(const std::wstring& value) { FAppName = value; }
void TAppRegistration::SetAppUserModelID(const std::wstring& value) { FAppUserModelID = value; }
void TAppRegistration::SetAppExecutable(const std::wstring& value) { FAppExecutable = value; }

std::wstring TAppRegistration::AppIconPath()
{
    // A path that was set is returned unchecked. A derived one is not stored in FAppIconPath, so
    // each read writes the icon file again.
    if (!FAppIconPath.empty() || !FWantsAppIconPath) return FAppIconPath;
    IconHandle icon = GetAppIcon();
    if (!icon) return {};
    const std::wstring path = NotificationIconPath();
    // The folder is made here, where a file goes into it, and nowhere else: working out the path
    // (as unregistering does) leaves the disk as it is.
    MakeFolders(ExcludeTrailingBackslash(ExtractFilePath(path)));
    SaveIconToFile(icon.Get(), path);
    return path;
}

// ---- locations ----------------------------------------------------------------------------------

std::wstring TAppRegistration::ShortcutPath(bool global) const
{
    // The file name comes from AppName, so after a change of name the shortcut saved under the old
    // one is no longer found.
    const std::wstring programs =
        global ? Varn::Files::ExpandPath(L"%systemdrive%\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\")
               : IncludeTrailingBackslash(Varn::Files::ExpandPath(L"shell:Start Menu")) + L"Programs\\";
    return programs + Varn::Files::ToValidFileName(AppName()) + L".lnk";
}

std::wstring TAppRegistration::RegistryKeyPath() const
{
    const std::wstring id = AppUserModelID();
    // Without this case an empty ID would give the parent key that holds the classes of other
    // applications too.
    return id.empty() ? std::wstring() : L"Software\\Classes\\AppUserModelId\\" + id;
}

std::wstring TAppRegistration::NotificationIconPath() const
{
    // The place lies in the current user's profile and does not depend on the scope, so both
    // scopes share one icon file per ID.
    const std::wstring folder = IncludeTrailingBackslash(Varn::Files::ExpandEnvironmentTokens(L"%localappdata%")) +
                                L"Microsoft\\Windows\\Notifications\\ActionCenter";
    return folder + L"\\" + AppUserModelID() + L".ico";
}

// ---- registering --------------------------------------------------------------------------------

void TAppRegistration::RequireID() const
{
    if (AppUserModelID().empty()) Fail(EmptyIDMessage);
}

bool TAppRegistration::ShortcutExists(bool global) const { return FileExists(ShortcutPath(global)); }

bool TAppRegistration::KeyExists(bool global) const
{
    const std::wstring key = RegistryKeyPath();
    if (key.empty()) return false;
    // Read access is enough here, and an ordinary user normally has no write access to the machine
    // hive.
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HiveOf(global));
    return reg.KeyExists(key);
}

void TAppRegistration::CreateShortcut(bool global, const std::wstring& iconPath)
{
    const TIconLocation icon = SplitIconLocation(iconPath);
    const std::wstring executable = AppExecutable();
    std::wstring folder = ExtractFilePath(executable);
    // A drive root such as "C:\" has 3 characters and keeps its backslash, as "C:" alone means the
    // current folder of that drive; "C:\App\" becomes "C:\App".
    if (folder.size() > 3) folder = ExcludeTrailingBackslash(folder);

    // Declared before the COM pointers so that it is destroyed after they have released their
    // objects.
    ComScope com;
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid())))
        Fail(RegisterStartMenuMessage);
    link->SetArguments(FAppLaunchArguments.c_str());
    link->SetDescription(FAppDescription.c_str());
    link->SetPath(executable.c_str());
    link->SetWorkingDirectory(folder.c_str());
    // With no icon location set, the shell shows the icon of the shortcut's target.
    if (!icon.File.empty()) link->SetIconLocation(icon.File.c_str(), icon.Index);

    ComPtr<IPropertyStore> store;
    if (FAILED(ShellApi().LinkPropertyStore(link.Get(), store.Put())) || !store) Fail(RegisterStartMenuMessage);
    PROPVARIANT value;
    if (FAILED(InitPropVariantFromString(AppUserModelID().c_str(), &value))) Fail(RegisterStartMenuMessage);
    // The result is kept until the variant is cleared, because Fail throws and would leave its
    // string allocated.
    HRESULT hr = store->SetValue(AppUserModelIDProperty, value);
    PropVariantClear(&value);
    if (FAILED(hr) || FAILED(store->Commit())) Fail(RegisterStartMenuMessage);

    ComPtr<IPersistFile> file = link.As<IPersistFile>();
    // Saving comes last: the ID has to be committed to the link's property store before the link
    // is written to disk.
    if (!file || FAILED(file->Save(ShortcutPath(global).c_str(), FALSE))) Fail(RegisterStartMenuMessage);
}

void TAppRegistration::WriteRegistryKey(bool global, const std::wstring& iconPath)
{
    const std::wstring key = RegistryKeyPath();
    TRegistry reg(KEY_READ | KEY_WRITE);
    reg.SetRootKey(HiveOf(global));
    if (!reg.CreateKey(key)) Fail(CreateClassMessage);
    if (!reg.OpenKey(key, false)) Fail(OpenClassMessage);
    reg.WriteString(L"DisplayName", AppName());
    // The value needs an existing plain file, so a location with an index, as in "app.exe,2",
    // normally does not qualify. An IconUri left by an earlier registration is then removed.
    if (FWantsAppIconPath && FileExists(iconPath))
        reg.WriteString(L"IconUri", iconPath);
    else if (reg.ValueExists(L"IconUri"))
        reg.DeleteValue(L"IconUri");
    // WinDefault is ruled out here, so the default of true in the conversion never decides the
    // value.
    if (FAppShowInSettings != TWinBoolean::WinDefault)
        reg.WriteInteger(L"ShowInSettings", WinBooleanToBoolean(FAppShowInSettings, true) ? 1 : 0);
    reg.CloseKey();
}

void TAppRegistration::RegisterApp(bool global)
{
    // Comes first so that an empty ID raises before the icon file, shortcut or key is touched.
    RequireID();
    const bool shortcut = FRegOptions.Contains(TRegistrationOption::StartMenu);
    const bool registry = FRegOptions.Contains(TRegistrationOption::Registry);
    // Both parts use the same icon: the icon file is written once.
    const std::wstring iconPath = shortcut || (registry && FWantsAppIconPath) ? AppIconPath() : std::wstring();
    if (shortcut) CreateShortcut(global, iconPath);
    if (registry) WriteRegistryKey(global, iconPath);
}

void TAppRegistration::UnRegisterApp(bool global)
{
    RequireID();
    const std::wstring shortcut = ShortcutPath(global);
    // After a failed delete the file is looked up again: if it has vanished in the meantime, the
    // goal is reached and nothing is raised.
    if (FileExists(shortcut) && !DeleteFileW(shortcut.c_str()) && FileExists(shortcut))
        Fail(UnregisterStartMenuMessage);

    TRegistry reg(KEY_READ | KEY_WRITE);
    reg.SetRootKey(HiveOf(global));
    const std::wstring key = RegistryKeyPath();
    if (reg.KeyExists(key) && !reg.DeleteKey(key)) Fail(DeleteClassMessage);

    // The file at its derived place: reading AppIconPath would write the icon first.
    const std::wstring icon = NotificationIconPath();
    if (FileExists(icon) && !DeleteFileW(icon.c_str())) {
        // The error is saved first because FileExists calls the system again and may overwrite it.
        DWORD error = GetLastError();
        if (FileExists(icon)) RaiseLastOSError(error);
    }
}

// Needs both parts, so a registration made with just one of the two options does not count as
// registered.
bool TAppRegistration::Registered(bool global) const { return ShortcutExists(global) && KeyExists(global); }

bool TAppRegistration::RegisteredAny() const { return Registered(false) || Registered(true); }

void TAppRegistration::UnRegisterAll()
{
    // Either part is enough here, so partial registrations are removed too. An exception in the
    // user scope ends the loop before the machine scope.
    for (bool global : {false, true})
        if (ShortcutExists(global) || KeyExists(global)) UnRegisterApp(global);
}

// ---- the running program ----------------------------------------------------------------------

IconHandle TCurrentAppRegistration::GetAppIcon()
{
    IconHandle icon = CopyApplicationIcon();
    // The qualified name avoids virtual dispatch, which would call this method again without end.
    // The base version still gets the running executable through the virtual AppExecutable.
    return icon ? std::move(icon) : TAppRegistration::GetAppIcon();
}

std::wstring TCurrentAppRegistration::AppUserModelID() const
{
    // The fallback lets RequireID pass for a process without an explicit ID; reading it does not
    // set the ID on the process.
    std::wstring id = GetProcessAppUserModelID();
    return id.empty() ? ExtractFileName(ExeName()) : id;
}

std::wstring TCurrentAppRegistration::AppExecutable() const { return ExeName(); }

void TCurrentAppRegistration::SetAppUserModelID(const std::wstring& value) { SetProcessAppUserModelID(value); }

} // namespace Varn::WindowsRT::AppRegistration
