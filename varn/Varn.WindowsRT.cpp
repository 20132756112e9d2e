#include "Varn.WindowsRT.h"
#include <objbase.h>
#include "Handles.h"

using namespace Platform;

namespace Varn::WindowsRT {

bool WinBooleanToBoolean(TWinBoolean value, bool defaultValue) noexcept
{
    switch (value) {
    case TWinBoolean::WinFalse: return false;
    case TWinBoolean::WinTrue: return true;
    default: return defaultValue;
    }
}

HRESULT ShellLinkPropertyStore(IShellLinkW* link, IPropertyStore** store)
{
    // On success the store carries a reference that the caller must release.
    return link->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(store));
}

ShellCalls& ShellApi()
{
    static ShellCalls calls;
    return calls;
}

std::wstring GetProcessAppUserModelID()
{
    PWSTR id = nullptr;
    const HRESULT hr = ShellApi().GetExplicitAppUserModelID(&id);
    // Owned before anything else may throw.
    const TaskMemory owned(id);
    if (FAILED(hr) || !id) return {};
    return std::wstring(id);
}

HRESULT SetProcessAppUserModelID(const std::wstring& id)
{
    return ShellApi().SetExplicitAppUserModelID(id.c_str());
}

namespace {
// Called by Windows: only notes the first name, nothing here can throw.
BOOL CALLBACK TakeFirstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) noexcept
{
    auto* out = reinterpret_cast<std::wstring*>(found);
    // A resource may have a number instead of a name pointer; number 1 becomes "#1", a form
    // LoadImageW accepts.
    if (IS_INTRESOURCE(name)) *out = L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name));
    else *out = name;
    // Ends the enumeration, which makes EnumResourceNamesW report failure; the caller therefore
    // tests the name, not the result.
    return FALSE;
}
}

IconHandle CopyApplicationIcon()
{
    HMODULE self = GetModuleHandleW(nullptr);
    std::wstring name;
    EnumResourceNamesW(self, RT_GROUP_ICON, TakeFirstName, reinterpret_cast<LONG_PTR>(&name));
    if (name.empty()) return {};
    // Loaded without LR_SHARED, so the icon must be destroyed by its owner, the returned handle.
    return IconHandle(static_cast<HICON>(LoadImageW(self, name.c_str(), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                    GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR)));
}

} // namespace Varn::WindowsRT
