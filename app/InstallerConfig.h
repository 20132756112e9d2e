// What this uninstaller removes: the identity of the application, fixed when it is built.
#pragma once

namespace InstallerConfig {

inline constexpr const wchar_t* AppName = L"Varn's Orbitune";
inline constexpr const wchar_t* AppDataFolder = L"%APPDATA%\\Varnel Software\\Orbitune";
inline constexpr const wchar_t* ExeName = L"Orbitune.exe";
// The uninstaller's own file name in the install folder.
inline constexpr const wchar_t* UninstallerName = L"uninstaller.exe";
inline constexpr const wchar_t* AppModelID = L"com.varnelsoft.orbitune";
inline constexpr bool CanBeRun = true;
// Whether removing the program also removes its application registration (Start-menu entry,
// notification key and icon). The shipped program removes it: otherwise the Start menu keeps a
// shortcut to a deleted program. A build made with ORBITUNE_KEEP_REGISTRATION_ON_UNINSTALL
// keeps it.
#ifdef ORBITUNE_KEEP_REGISTRATION_ON_UNINSTALL
inline constexpr bool AppModelUninstallUnregister = false;
#else
inline constexpr bool AppModelUninstallUnregister = true;
#endif
inline constexpr const wchar_t* TempCopyName = L"uninstaller_temp.exe";

} // namespace InstallerConfig
