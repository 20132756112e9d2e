// Windows-runtime helpers of the helper library: the three-state flag of settings whose default
// the system decides, the process's explicit application user model ID and icon, and the table
// of the shell calls behind them.
#pragma once
#include <string>
#include <windows.h>
#include <shobjidl.h>
#include <propsys.h>
#include "Handles.h"

namespace Varn::WindowsRT {

// WinDefault: the system's default applies, and the setting is not written at all.
enum class TWinBoolean { WinDefault, WinFalse, WinTrue };
bool WinBooleanToBoolean(TWinBoolean value, bool defaultValue) noexcept;

// The property store of a shell link, as the shell gives it (QueryInterface).
HRESULT ShellLinkPropertyStore(IShellLinkW* link, IPropertyStore** store);

// The shell calls these helpers and the application registration make, replaceable by tests:
// Wine's link property store and its process user model ID only pretend to store anything.
struct ShellCalls {
    HRESULT(WINAPI* GetExplicitAppUserModelID)(PWSTR*) = ::GetCurrentProcessExplicitAppUserModelID;
    HRESULT(WINAPI* SetExplicitAppUserModelID)(PCWSTR) = ::SetCurrentProcessExplicitAppUserModelID;
    HRESULT (*LinkPropertyStore)(IShellLinkW*, IPropertyStore**) = ShellLinkPropertyStore;
};
ShellCalls& ShellApi();   // the table in use

// The process's explicit application user model ID; empty when it has none or the call fails.
std::wstring GetProcessAppUserModelID();
HRESULT SetProcessAppUserModelID(const std::wstring& id);
// A copy of the program's application icon (its first icon resource, at the large icon size);
// none when the program carries no icon.
Platform::IconHandle CopyApplicationIcon();

} // namespace Varn::WindowsRT
