#include "DllSearch.h"
#include <windows.h>

namespace Platform {

void LoadLibrariesFromSystem32Only() noexcept
{
    // Looked up rather than imported: Windows 7 has it only with its loader update of 2011
    // (KB2533623), and an import would keep the program from starting without that. There the
    // search stays as it was.
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (setDefault) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

} // namespace Platform
