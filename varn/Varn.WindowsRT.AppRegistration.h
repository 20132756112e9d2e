// The registration that ties a desktop program to its application user model ID (AUMID): a
// Start-menu shortcut that carries the ID in its property store, and a key under
// "Software\Classes\AppUserModelId\" that names the program and its icon for notifications, per
// user or for all users. Every operation reads the file system and the registry afresh; failures
// are raised to the caller with fixed messages, and nothing done before a failure is rolled back.
#pragma once
#include <initializer_list>
#include <string>
#include <windows.h>
#include <propsys.h>
#include "Errors.h"
#include "Handles.h"
#include "Varn.WindowsRT.h"

namespace Varn::WindowsRT::AppRegistration {

// Raised by registering and unregistering with the messages of the failing step.
class EAppRegistration : public Platform::Exception { using Exception::Exception; };

enum class TRegistrationOption { StartMenu, Registry };

class TRegistrationOptions {
public:
    constexpr TRegistrationOptions() noexcept = default;
    constexpr TRegistrationOptions(std::initializer_list<TRegistrationOption> options) noexcept
    {
        for (TRegistrationOption option : options) FBits |= Bit(option);
    }
    constexpr bool Contains(TRegistrationOption option) const noexcept { return (FBits & Bit(option)) != 0; }
    constexpr bool Empty() const noexcept { return FBits == 0; }
    constexpr bool operator==(const TRegistrationOptions&) const noexcept = default;

private:
    static constexpr unsigned Bit(TRegistrationOption option) noexcept { return 1u << unsigned(option); }
    unsigned FBits = 0;
};

// PKEY_AppUserModel_ID: the property of a shortcut that names the application's ID.
inline constexpr PROPERTYKEY AppUserModelIDProperty = {
    {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};

// Where an icon is: a file and the index of the icon in it.
struct TIconLocation {
    std::wstring File;
    int Index = 0;
};
// "C:\App\app.exe, 2" gives the file C:\App\app.exe and index 2, unless the whole text names an
// existing file; a text whose part behind the file name's last "," is not a number is the file
// itself with index 0. Blanks behind the "," are ignored.
TIconLocation SplitIconLocation(const std::wstring& location);

class TAppRegistration {
public:
    TAppRegistration() = default;
    TAppRegistration(const TAppRegistration&) = delete;
    TAppRegistration& operator=(const TAppRegistration&) = delete;
    virtual ~TAppRegistration() = default;

    // The application's icon, owned by the caller; none when there is none. Here: the icon the
    // shell shows for AppExecutable, when that file exists.
    virtual Platform::IconHandle GetAppIcon();
    // AppName falls back to the file name of AppExecutable.
    virtual std::wstring AppName() const;
    virtual std::wstring AppUserModelID() const;
    virtual std::wstring AppExecutable() const;
    virtual void SetAppName(const std::wstring& value);
    virtual void SetAppUserModelID(const std::wstring& value);
    virtual void SetAppExecutable(const std::wstring& value);

    bool WantsAppIconPath() const noexcept { return FWantsAppIconPath; }
    void SetWantsAppIconPath(bool value) noexcept { FWantsAppIconPath = value; }
    // The icon path as set; when none is set and WantsAppIconPath is true, the notification icon
    // file, written from GetAppIcon first (empty when there is no icon).
    std::wstring AppIconPath();
    void SetAppIconPath(const std::wstring& value) { FAppIconPath = value; }
    const std::wstring& AppDescription() const noexcept { return FAppDescription; }
    void SetAppDescription(const std::wstring& value) { FAppDescription = value; }
    const std::wstring& AppLaunchArguments() const noexcept { return FAppLaunchArguments; }
    void SetAppLaunchArguments(const std::wstring& value) { FAppLaunchArguments = value; }
    TWinBoolean AppShowInSettings() const noexcept { return FAppShowInSettings; }
    void SetAppShowInSettings(TWinBoolean value) noexcept { FAppShowInSettings = value; }
    TRegistrationOptions RegistrationOptions() const noexcept { return FRegOptions; }
    void SetRegistrationOptions(TRegistrationOptions value) noexcept { FRegOptions = value; }

    // Global: false for the current user, true for all users.
    // Creates the shortcut (StartMenu) and then the registry key (Registry) of the options.
    void RegisterApp(bool global);
    // Removes the shortcut, the registry key and the notification icon file, whatever the options.
    void UnRegisterApp(bool global);
    // Both the shortcut and the registry key of the scope exist.
    bool Registered(bool global) const;
    bool RegisteredAny() const;
    // Unregisters each scope, current user first, where its shortcut or its registry key exists.
    void UnRegisterAll();

    // The scope's shortcut, or its registry key, exists.
    bool ShortcutExists(bool global) const;
    bool KeyExists(bool global) const;

    // The places of the registration, as worked out from the name and the ID; nothing is created.
    std::wstring ShortcutPath(bool global) const;
    std::wstring RegistryKeyPath() const;   // empty when the ID is empty
    std::wstring NotificationIconPath() const;

private:
    void RequireID() const;
    void CreateShortcut(bool global, const std::wstring& iconPath);
    void WriteRegistryKey(bool global, const std::wstring& iconPath);

    std::wstring FAppUserModelID;
    std::wstring FAppName;
    bool FWantsAppIconPath = true;
    std::wstring FAppIconPath;
    std::wstring FAppDescription;
    std::wstring FAppLaunchArguments;
    std::wstring FAppExecutable;
    TWinBoolean FAppShowInSettings = TWinBoolean::WinDefault;
    TRegistrationOptions FRegOptions{TRegistrationOption::StartMenu, TRegistrationOption::Registry};
};

// The registration of the running program: its executable, its application icon and the
// process's explicit ID. Setting the ID sets the process's ID; the executable cannot be set.
class TCurrentAppRegistration : public TAppRegistration {
public:
    Platform::IconHandle GetAppIcon() override;
    // The process's explicit ID, else the file name of the running executable.
    std::wstring AppUserModelID() const override;
    std::wstring AppExecutable() const override;
    void SetAppUserModelID(const std::wstring& value) override;

private:
    using TAppRegistration::SetAppExecutable;
};

// The running program's registration. Creating it only stores defaults: the process is asked
// for its ID and icon when they are read.
extern TCurrentAppRegistration CurrentAppRegistration;

} // namespace Varn::WindowsRT::AppRegistration
