/*
 * Routes window manager calls through one shared table of replacements and falls back to the
 * system where a member is empty. The table is consulted again at every call, so installing or
 * clearing a replacement takes effect from the next call. The version helpers compute on a value
 * passed in, while RealWindowsVersion asks the system directly and bypasses the table.
 */
#include "Dwm.h"

namespace Platform {

float VersionNumber(const TWindowsVersion& version) noexcept
{
    return float(version.Major) + float(version.Minor) / 10.0f;
}

bool IsBuildAtLeast(const TWindowsVersion& version, DWORD build) noexcept
{
    // Build numbers are compared within 10.0 alone: 10.0.22000 passes for 19041, and 6.1 fails for
    // any build.
    if (version.Major > 10) return true;
    return version.Major == 10 && version.Minor == 0 && version.Build >= build;
}

TWindowsVersion RealWindowsVersion() noexcept
{
    using RtlGetVersionFn = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);
    RTL_OSVERSIONINFOW info{};
    // RtlGetVersion expects the structure size to be filled in before the call. If the lookup
    // fails, the version stays 0.0.0.
    info.dwOSVersionInfoSize = sizeof(info);
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll"))
        if (auto fn = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion"))))
            fn(&info);
    return TWindowsVersion{info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};
}

namespace Dwm {

TFunctions& Functions()
{
    static TFunctions functions;
    return functions;
}

HRESULT SetWindowAttribute(HWND window, DWORD attribute, const void* data, DWORD size)
{
    if (Functions().SetWindowAttribute) return Functions().SetWindowAttribute(window, attribute, data, size);
    return DwmSetWindowAttribute(window, attribute, data, size);
}

HRESULT SetWindowAttributeInt(HWND window, DWORD attribute, int32_t value)
{
    return SetWindowAttribute(window, attribute, &value, sizeof(value));
}

HRESULT ExtendFrameIntoClientArea(HWND window, const MARGINS& margins)
{
    if (Functions().ExtendFrameIntoClientArea) return Functions().ExtendFrameIntoClientArea(window, margins);
    return DwmExtendFrameIntoClientArea(window, &margins);
}

bool CompositionEnabled()
{
    if (Functions().CompositionEnabled) return Functions().CompositionEnabled();
    BOOL enabled = FALSE;
    // A failed query counts as composition being off.
    return SUCCEEDED(DwmIsCompositionEnabled(&enabled)) && enabled;
}

TWindowsVersion WindowsVersion()
{
    if (Functions().WindowsVersion) return Functions().WindowsVersion();
    return RealWindowsVersion();
}

} // namespace Dwm
} // namespace Platform
