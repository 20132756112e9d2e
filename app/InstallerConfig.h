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
// The application registration stays when the program is removed.
inline constexpr bool AppModelUninstallUnregister = false;
inline constexpr const wchar_t* TempCopyName = L"uninstaller_temp.exe";

} // namespace InstallerConfig
