// The Desktop Window Manager calls of the framework and the kit, made through one replaceable
// table: tests put recorders in it (under Wine every call returns S_OK and changes nothing, so
// only a record shows what a window asked for). The Windows version that decides between call
// forms is read through the same table, so tests can stand in for Windows 10 and 11 on a prefix
// that reports Windows 7; the helpers that decide take the version as an argument.
#pragma once
#include <cstdint>
#include <functional>
#include <windows.h>
#include <dwmapi.h>

namespace Platform {

struct TWindowsVersion {
    DWORD Major = 0;
    DWORD Minor = 0;
    DWORD Build = 0;
};

// Major + minor / 10 (6.1 for Windows 7, 10.0 for Windows 10 and 11).
float VersionNumber(const TWindowsVersion& version) noexcept;
// Above 10, or exactly 10.0 with at least this build.
bool IsBuildAtLeast(const TWindowsVersion& version, DWORD build) noexcept;
// The version of the running system as RtlGetVersion reports it (a manifest cannot bend it).
TWindowsVersion RealWindowsVersion() noexcept;

namespace Dwm {

// Attributes of DwmSetWindowAttribute that the framework and the kit use.
constexpr DWORD UseImmersiveDarkModeBefore20H1 = 19;   // builds before 18985
constexpr DWORD UseImmersiveDarkMode = 20;
constexpr DWORD WindowCornerPreference = 33;
constexpr DWORD SystemBackdropType = 38;

// The calls; an empty member calls the system.
struct TFunctions {
    std::function<HRESULT(HWND window, DWORD attribute, const void* data, DWORD size)> SetWindowAttribute;
    std::function<HRESULT(HWND window, const MARGINS& margins)> ExtendFrameIntoClientArea;
    std::function<bool()> CompositionEnabled;
    std::function<TWindowsVersion()> WindowsVersion;
};
TFunctions& Functions();

HRESULT SetWindowAttribute(HWND window, DWORD attribute, const void* data, DWORD size);
// A 32-bit value (Booleans, enumerations).
HRESULT SetWindowAttributeInt(HWND window, DWORD attribute, int32_t value);
HRESULT ExtendFrameIntoClientArea(HWND window, const MARGINS& margins);
bool CompositionEnabled();
// The version the framework and the kit decide by: the system's unless a test says otherwise.
TWindowsVersion WindowsVersion();

} // namespace Dwm
} // namespace Platform
