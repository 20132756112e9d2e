/*
 * Expands folder names and variables in path text and reads a size from a directory entry.
 * ExpandPath runs the shell-folder pass first and hands its result to the environment pass, so a
 * registry value that itself holds a %NAME% is still resolved. GetUserFolderPath reads one raw
 * registry value and sends it through the same two passes. No state is kept here between calls.
 */
#include "Quen.Files.h"
#include <windows.h>
#include "Handles.h"
#include "Quen.Registry.h"
#include "Registry.h"
#include "Strings.h"

namespace Quen::Files {

namespace {

std::wstring EnvironmentValue(const std::wstring& name)
{
    std::wstring value(64, L'\0');
    for (;;) {
        DWORD n = GetEnvironmentVariableW(name.c_str(), value.data(), DWORD(value.size()));
        if (n == 0) return {};
        // On success n leaves out the terminator, so it is below the buffer size. A value of 100
        // characters first returns 101, the buffer grows to 101, and the second call returns 100.
        // The loop also copes with a variable that grows between two calls.
        if (n < value.size()) { value.resize(n); return value; }
        value.resize(n);  // n is the size needed, terminator included
    }
}

// One "Shell Folders" key: every value name whose "shell:" form occurs in the text is replaced.
void ExpandFromKey(Platform::TRegistry& registry, HKEY root, const wchar_t* key, std::wstring& result)
{
    registry.SetRootKey(root);
    if (!registry.OpenKeyReadOnly(key)) return;
    const Platform::TStringList names = registry.GetValueNames();
    for (const std::wstring& name : names) {
        const std::wstring token = L"shell:" + Platform::AsciiLower(name);
        // The search runs over the text as changed so far, so a folder put in for one name can
        // itself be expanded by a later one.
        if (Platform::AsciiLower(result).find(token) == std::wstring::npos) continue;
        const std::wstring folder = registry.ReadString(Platform::AsciiLower(name));
        result = Platform::ReplaceText(result, token, folder, true);
    }
    registry.CloseKey();
}

// Indexed by TKitUserFolderKind, so both must keep the same order: Documents is 3 and gives
// "Personal". The first entry is null because GetUserFolderPath answers Profile before it looks
// here.
const wchar_t* const KitFolderValues[] = {
    nullptr, L"AppData", L"Local AppData", L"Personal", L"My Pictures", L"Desktop", L"My Music", L"My Video",
    L"NetHood", L"Recent", L"Start Menu", L"Startup", L"{374DE290-123F-4565-9164-39C4925E467B}", L"Programs",
};

} // namespace

std::wstring ExpandPath(const std::wstring& Path)
{
    return ExpandEnvironmentTokens(ExpandShellFolders(Path));
}

std::wstring ExpandShellFolders(const std::wstring& Path)
{
    if (Path.find(L"shell:") == std::wstring::npos) return Path;
    std::wstring result = Path;
    Platform::TRegistry registry(KEY_READ);
    // Machine-wide names first, then the user's; within a key the registry's enumeration order.
    ExpandFromKey(registry, HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\",
                  result);
    ExpandFromKey(registry, HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\",
                  result);
    return result;
}

std::wstring ExpandEnvironmentTokens(const std::wstring& Path)
{
    std::wstring result = Path;
    size_t from = 0;
    for (;;) {
        const size_t open = Path.find(L'%', from);
        if (open == std::wstring::npos) break;
        const size_t close = Path.find(L'%', open + 1);
        if (close == std::wstring::npos) break;
        const std::wstring token = Path.substr(open, close - open + 1);
        const std::wstring value = EnvironmentValue(token.substr(1, token.size() - 2));
        // Tokens are looked for in Path while the changes go into result, so percent signs inside
        // an inserted value never start a new token.
        if (!value.empty()) result = Platform::ReplaceText(result, token, value, false);
        // The closing "%" may open the next candidate: in "50% of %TEMP%" the first span names no
        // variable and the second is %TEMP%.
        from = close;
    }
    return result;
}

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
