#include "Quen.Files.h"
#include <windows.h>
#include "Handles.h"
#include "Quen.Registry.h"
#include "Varn.Files.h"

namespace Quen::Files {

namespace {

// Indexed by TKitUserFolderKind, so both must keep the same order: Documents is 3 and gives
// "Personal". The first entry is null because GetUserFolderPath answers Profile before it looks
// here.
const wchar_t* const KitFolderValues[] = {
    nullptr, L"AppData", L"Local AppData", L"Personal", L"My Pictures", L"Desktop", L"My Music", L"My Video",
    L"NetHood", L"Recent", L"Start Menu", L"Startup", L"{374DE290-123F-4565-9164-39C4925E467B}", L"Programs",
};

} // namespace

// The text expansion is the helper library's: the kit's callers must see exactly what the rest
// of the program sees for the same stored path.
std::wstring ExpandPath(const std::wstring& Path) { return Varn::Files::ExpandPath(Path); }
std::wstring ExpandShellFolders(const std::wstring& Path) { return Varn::Files::ExpandShellFolders(Path); }
std::wstring ExpandEnvironmentTokens(const std::wstring& Path) { return Varn::Files::ExpandEnvironmentTokens(Path); }

// The kit's own lookup: only the current user's "User Shell Folders", through the kit's registry
// wrapper, which reports a value it cannot read and gives nothing for it. The helper library's
// lookup also falls back to "Shell Folders" and lets a read error reach its caller; the blur
// material, the kit's one caller, wants a missing or unreadable folder to mean "no wallpaper".
std::wstring GetUserFolderPath(TKitUserFolderKind Kind)
{
    if (Kind == TKitUserFolderKind::Profile) return ExpandPath(L"%USERPROFILE%");
    const size_t index = size_t(Kind);
    if (index >= std::size(KitFolderValues)) return {};
    const std::wstring raw = Registry::QNQuickReg::GetStringValue(
        L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
        KitFolderValues[index]);
    return ExpandPath(raw);
}

int64_t GetFileSizeByPath(const std::wstring& Path)
{
    WIN32_FIND_DATAW data;
    Platform::FindHandle find(FindFirstFileW(Path.c_str(), &data));
    if (!find) return -1;
    // The high half counts units of 2^32 bytes: high 1 and low 5 give 4294967301. Widening both
    // halves first keeps the shift from overflowing.
    return (int64_t(data.nFileSizeHigh) << 32) + int64_t(data.nFileSizeLow);
}

} // namespace Quen::Files
