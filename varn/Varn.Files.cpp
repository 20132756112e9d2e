#include "Varn.Files.h"
#include <windows.h>
#include <shlobj.h>
#include <knownfolders.h>
#include <algorithm>
#include <iterator>
#include <memory>
#include "Errors.h"
#include "Handles.h"
#include "Registry.h"
#include "Strings.h"

using namespace Platform;

namespace Varn::Files {

namespace {

const wchar_t* const UserShellFoldersKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const wchar_t* const ShellFoldersKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

const wchar_t* const UserFolderValues[UserFolderKindCount] = {
    nullptr,
    L"{1B3EA5DC-B587-4786-B4EF-BD1DC332AEAE}",
    L"{4C5C32FF-BB9D-43B0-B5B4-2D72E54EAAA4}",
    L"{56784854-C6CB-462B-8169-88E350ACB882}",
    L"{7D1D3A04-DEBB-4115-95CF-2F29DA2920DA}",
    L"{BFB9D5E0-C6A9-404C-B2B2-AE6DB6AF4968}",
    L"{31C0DD25-9439-4F12-BF41-7FF4EDA38722}",
    L"Administrative Tools",
    L"AppData",
    L"{A520A1A4-1780-4FF6-BD18-167343C5AF16}",
    L"Local AppData",
    L"Cache",
    L"CD Burning",
    L"Cookies",
    L"Desktop",
    L"Favorites",
    L"Fonts",
    L"History",
    L"My Pictures",
    L"My Music",
    L"My Video",
    L"NetHood",
    L"Personal",
    L"PrintHood",
    L"Programs",
    L"Recent",
    L"SendTo",
    L"Start Menu",
    L"Startup",
    L"Templates",
    L"{374DE290-123F-4565-9164-39C4925E467B}",
};

const wchar_t* const CommonFolderValues[CommonFolderKindCount] = {
    L"{3D644C9B-1FB8-4f30-9B45-F670235F79C0}",
    L"Common Administrative Tools",
    L"Common AppData",
    L"Common Desktop",
    L"Common Documents",
    L"Common Programs",
    L"Common Start Menu",
    L"Common Startup",
    L"Common Templates",
    L"CommonMusic",
    L"CommonPictures",
    L"CommonVideo",
    L"OEM Links",
};

std::wstring EnvironmentValue(const std::wstring& name)
{
    if (name.empty()) return {};
    std::wstring value(64, L'\0');
    for (;;) {
        DWORD n = GetEnvironmentVariableW(name.c_str(), value.data(), DWORD(value.size()));
        if (n == 0) return {};
        if (n < value.size()) { value.resize(n); return value; }
        value.resize(n);   // n counts the terminating NUL when the buffer was too small
    }
}

// "User Shell Folders" first (values usually hold %TOKENS%), then "Shell Folders"; expanded.
std::wstring ReadFolder(HKEY root, const wchar_t* valueName)
{
    TRegistry reg(KEY_READ);
    reg.SetRootKey(root);
    std::wstring raw;
    if (reg.OpenKeyReadOnly(UserShellFoldersKey)) {
        if (reg.ValueExists(valueName)) raw = reg.ReadString(valueName);
        reg.CloseKey();
    }
    if (raw.empty() && reg.OpenKeyReadOnly(ShellFoldersKey)) {
        if (reg.ValueExists(valueName)) raw = reg.ReadString(valueName);
        reg.CloseKey();
    }
    return ExpandPath(raw);
}

void ReplaceShellNames(TRegistry& reg, HKEY root, const wchar_t* key, std::wstring& result)
{
    reg.SetRootKey(root);
    if (!reg.OpenKeyReadOnly(key)) return;
    TStringList names = reg.GetValueNames();
    for (const std::wstring& name : names) {
        std::wstring trigger = L"shell:" + AsciiLower(name);
        if (AsciiLower(result).find(trigger) == std::wstring::npos) continue;
        result = ReplaceText(result, trigger, reg.ReadString(AsciiLower(name)), true);
    }
    reg.CloseKey();
}

} // namespace

std::wstring ExpandEnvironmentTokens(const std::wstring& path)
{
    std::wstring result = path;
    size_t from = 0;
    for (;;) {
        // Candidates are found in the text as given; the closing "%" of one may open the next.
        size_t open = path.find(L'%', from);
        if (open == std::wstring::npos) break;
        size_t close = path.find(L'%', open + 1);
        if (close == std::wstring::npos) break;
        std::wstring token = path.substr(open, close - open + 1);
        std::wstring name = token;
        name.erase(std::remove(name.begin(), name.end(), L'%'), name.end());
        std::wstring value = EnvironmentValue(name);
        if (!value.empty()) result = ReplaceText(result, token, value, false);
        from = close;
    }
    return result;
}

std::wstring ExpandShellFolders(const std::wstring& path)
{
    if (path.find(L"shell:") == std::wstring::npos) return path;
    std::wstring result = path;
    TRegistry reg(KEY_READ);
    ReplaceShellNames(reg, HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\",
                      result);
    ReplaceShellNames(reg, HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\",
                      result);
    return result;
}

std::wstring ExpandPath(const std::wstring& path)
{
    return ExpandEnvironmentTokens(ExpandShellFolders(path));
}

std::wstring GetUserFolderPath(TUserFolderKind kind)
{
    int index = int(kind);
    if (kind == TUserFolderKind::Profile || index < 0 || index >= UserFolderKindCount)
        return ExpandPath(L"%USERPROFILE%");
    return ReadFolder(HKEY_CURRENT_USER, UserFolderValues[index]);
}

std::wstring GetCommonFolderPath(TCommonFolderKind kind)
{
    int index = int(kind);
    if (index < 0 || index >= CommonFolderKindCount) return {};
    return ReadFolder(HKEY_LOCAL_MACHINE, CommonFolderValues[index]);
}

std::wstring ToValidFileName(const std::wstring& name)
{
    std::wstring out = name;
    for (wchar_t& c : out) {
        switch (c) {
        case 0: case L'"': case L'*': case L':': case L'<': case L'>': case L'?': case L'\\': case L'|':
            c = L'_';
            break;
        default:
            break;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Folder-tree delete

namespace {

constexpr DWORD ProtectiveAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

bool HasInvalidPathChars(const std::wstring& path, size_t from)
{
    for (size_t i = from; i < path.size(); ++i) {
        wchar_t c = path[i];
        if (c < 32 || c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' || c == L'|') return true;
        if (c == L':' && i != from + 1) return true;
    }
    return false;
}

std::wstring FullPathOf(const std::wstring& path)
{
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr);
        if (n == 0) return {};
        if (n < full.size()) { full.resize(n); return full; }
        full.resize(n);
    }
}

// The "\\?\" form lifts the MAX_PATH limit for every call of the walk.
std::wstring LongForm(const std::wstring& full)
{
    if (StartsWith(full, L"\\\\?\\")) return full;
    if (StartsWith(full, L"\\\\.\\")) return L"\\\\?\\" + full.substr(4);
    if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring DisplayForm(const std::wstring& path)
{
    if (StartsWith(path, L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
    if (StartsWith(path, L"\\\\?\\")) return path.substr(4);
    return path;
}

bool Vanished(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool EntryPresent(const std::wstring& path)
{
    WIN32_FIND_DATAW data;
    FindHandle find(FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    return find.Valid();
}

// Wine shows a Unix symbolic link to a folder as a folder with the reparse attribute, but every
// Win32 call on it, deletes included, reaches the target (an empty target folder would be removed
// in place of the link). The only way to remove the link alone is the Unix unlink, which the
// system's rm does for a link. Wine starts Unix programs from CreateProcess but cannot wait for
// them, so the link is watched until it is gone.
bool RemoveUnixLink(const std::wstring& path, DWORD& error)
{
    using UnixNameFn = char*(CDECL*)(LPCWSTR);
    auto unixName = reinterpret_cast<UnixNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) { error = ERROR_NOT_SUPPORTED; return false; }
    // Wine gives the name from the process heap; the caller frees it.
    struct HeapFreer {
        void operator()(char* p) const noexcept { HeapFree(GetProcessHeap(), 0, p); }
    };
    std::unique_ptr<char, HeapFreer> name(unixName(path.c_str()));
    if (!name) { error = ERROR_PATH_NOT_FOUND; return false; }
    const std::wstring target = FromUtf8(name.get());
    if (target.empty() || target.front() != L'/' || target.find(L'"') != std::wstring::npos) {
        error = ERROR_INVALID_NAME;
        return false;
    }
    std::wstring command = L"/bin/rm -- \"" + target + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &info)) {
        error = GetLastError();
        return false;
    }
    const KernelHandle thread(info.hThread), process(info.hProcess);
    for (int waited = 0; waited < 5000; waited += 10) {
        if (!EntryPresent(path)) return true;
        Sleep(10);
    }
    error = ERROR_TIMEOUT;
    return false;
}

// Removes a junction, symbolic link or mount point itself. The handle is opened on the link (not
// its target) and the delete goes through that handle, so a link swapped meanwhile cannot
// redirect it.
bool RemoveLinkItself(const std::wstring& path, DWORD& error)
{
    FileHandle link(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!link) {
        error = GetLastError();
        // A link whose target is gone cannot be opened under Wine, yet it is still listed.
        DWORD unixError = 0;
        if (Vanished(error) && EntryPresent(path) && RemoveUnixLink(path, unixError)) return true;
        return false;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(link.Get(), FileAttributeTagInfo, &tag, sizeof tag)) {
        error = GetLastError();
        return false;
    }
    if (!(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || tag.ReparseTag == 0) {
        // No tag: the handle reached the target (Wine); never delete through it.
        link.Reset();
        return RemoveUnixLink(path, error);
    }
    if (tag.FileAttributes & FILE_ATTRIBUTE_READONLY) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = (tag.FileAttributes & ~ProtectiveAttributes) | FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(link.Get(), FileBasicInfo, &basic, sizeof basic);
    }
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!SetFileInformationByHandle(link.Get(), FileDispositionInfo, &disposition, sizeof disposition)) {
        error = GetLastError();
        return false;
    }
    return true;
}

// Depth-first walk with an explicit stack (no recursion limit on deep trees) over one path buffer
// that grows and shrinks as the walk goes down and up, so each entry costs the same whatever the
// depth or width. Attributes are only changed for entries that the find data show protected.
class TreeDeleter {
public:
    explicit TreeDeleter(std::wstring root) : FPath(std::move(root)) { FPath.reserve(1024); }

    TDeleteResult Run(DWORD rootAttributes)
    {
        if (rootAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            RemoveLink();
            return std::move(FResult);
        }
        if (rootAttributes & ProtectiveAttributes) SetFileAttributesW(FPath.c_str(), FILE_ATTRIBUTE_NORMAL);
        Walk(rootAttributes);
        return std::move(FResult);
    }

private:
    struct Frame {
        FindHandle Find;
        size_t Length;         // of the folder's path in FPath
        DWORD Attributes;
        size_t LeftoversBefore;
    };

    // Opens the folder at FPath[0, length); true with its first entry in FData.
    bool Open(size_t length, DWORD attributes)
    {
        FPath.resize(length);
        FPath.append(L"\\*");
        HANDLE find = FindFirstFileExW(FPath.c_str(), FindExInfoBasic, &FData, FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH);
        FPath.resize(length);
        // An empty or unreadable folder: an unreadable one is reported by its failing removal.
        if (find == INVALID_HANDLE_VALUE) return false;
        FStack.push_back(Frame{FindHandle(find), length, attributes, FResult.LeftoverCount});
        return true;
    }

    bool Next()
    {
        return FindNextFileW(FStack.back().Find.Get(), &FData) != FALSE;
    }

    void Walk(DWORD rootAttributes)
    {
        size_t rootLength = FPath.size();
        bool have = Open(rootLength, rootAttributes);
        if (!have) {
            RemoveFolder(rootAttributes, FResult.LeftoverCount);
            return;
        }
        while (!FStack.empty()) {
            if (!have) {
                Frame done = std::move(FStack.back());
                FStack.pop_back();
                done.Find.Reset();
                FPath.resize(done.Length);
                RemoveFolder(done.Attributes, done.LeftoversBefore);
                if (FStack.empty()) break;
                have = Next();
                continue;
            }
            const wchar_t* name = FData.cFileName;
            if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) {
                have = Next();
                continue;
            }
            DWORD attributes = FData.dwFileAttributes;
            FPath.resize(FStack.back().Length);
            FPath.push_back(L'\\');
            FPath.append(name);
            if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                RemoveLink();
            } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (attributes & ProtectiveAttributes) SetFileAttributesW(FPath.c_str(), FILE_ATTRIBUTE_NORMAL);
                size_t before = FResult.LeftoverCount;
                if (Open(FPath.size(), attributes)) {
                    have = true;
                    continue;
                }
                RemoveFolder(attributes, before);
            } else {
                DeleteFileEntry(attributes);
            }
            have = Next();
        }
    }

    void NoteLeftover(DWORD error)
    {
        if (FResult.LeftoverCount++ == 0) FResult.FirstError = error;
        if (FResult.Leftovers.size() < MaxReportedLeftovers) FResult.Leftovers.push_back(DisplayForm(FPath));
    }

    void DeleteFileEntry(DWORD attributes)
    {
        bool cleared = false;
        if (attributes & ProtectiveAttributes) cleared = SetFileAttributesW(FPath.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (DeleteFileW(FPath.c_str())) { ++FResult.FilesDeleted; return; }
        DWORD error = GetLastError();
        if (Vanished(error)) return;
        // The attributes may have changed since the folder was read.
        if (error == ERROR_ACCESS_DENIED && !cleared && SetFileAttributesW(FPath.c_str(), FILE_ATTRIBUTE_NORMAL)) {
            if (DeleteFileW(FPath.c_str())) { ++FResult.FilesDeleted; return; }
            error = GetLastError();
        }
        NoteLeftover(error);
    }

    // FPath is the folder; its contents have been walked.
    void RemoveFolder(DWORD attributes, size_t leftoversBefore)
    {
        if (RemoveDirectoryW(FPath.c_str())) { ++FResult.FoldersDeleted; return; }
        DWORD error = GetLastError();
        if (Vanished(error)) return;
        if (error == ERROR_ACCESS_DENIED && !(attributes & ProtectiveAttributes) &&
            SetFileAttributesW(FPath.c_str(), FILE_ATTRIBUTE_NORMAL)) {
            if (RemoveDirectoryW(FPath.c_str())) { ++FResult.FoldersDeleted; return; }
            error = GetLastError();
        }
        // A folder kept only by the leftovers below it is not a leftover of its own.
        if (error == ERROR_DIR_NOT_EMPTY && FResult.LeftoverCount > leftoversBefore) return;
        NoteLeftover(error);
    }

    void RemoveLink()
    {
        DWORD error = 0;
        if (RemoveLinkItself(FPath, error)) { ++FResult.FilesDeleted; return; }
        if (Vanished(error)) return;
        NoteLeftover(error);
    }

    std::wstring FPath;
    WIN32_FIND_DATAW FData{};
    std::vector<Frame> FStack;
    TDeleteResult FResult;
};

} // namespace

TDeleteResult DeleteFolderTree(const std::wstring& folder)
{
    std::wstring path = folder;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    size_t checkFrom = StartsWith(path, L"\\\\?\\") ? 4 : 0;
    if (path.empty() || HasInvalidPathChars(path, checkFrom)) RaiseLastOSError(ERROR_INVALID_NAME, folder);
    std::wstring full = checkFrom ? path : FullPathOf(path);
    if (full.empty()) RaiseLastOSError(ERROR_INVALID_NAME, folder);
    std::wstring root = LongForm(full);
    // "C:\" keeps its backslash; any other folder is walked without one.
    while (root.size() > 7 && root.back() == L'\\') root.pop_back();
    DWORD attributes = GetFileAttributesW(root.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) RaiseLastOSError(GetLastError(), folder);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) RaiseLastOSError(ERROR_DIRECTORY, folder);
    if (root.back() == L'\\') root.pop_back();
    TreeDeleter deleter(std::move(root));
    return deleter.Run(attributes);
}

// ---------------------------------------------------------------------------------------------
// Protected folders

namespace {

// Full path with backslashes, "." and ".." resolved, no trailing backslash (a root keeps its
// own), short names made long where the path exists. Empty when it is no drive path.
std::wstring NormaliseFolder(std::wstring path)
{
    std::replace(path.begin(), path.end(), L'/', L'\\');
    if (path.size() < 3 || !iswalpha(path[0]) || path[1] != L':' || path[2] != L'\\') return {};
    if (HasInvalidPathChars(path, 0)) return {};
    std::wstring full = FullPathOf(path);
    if (full.size() < 3) return {};
    while (full.size() > 3 && full.back() == L'\\') full.pop_back();
    // Only a name with "~" can be a short name; the lookup costs a walk of the path.
    if (full.find(L'~') == std::wstring::npos) return full;
    std::wstring longer(full.size() + MAX_PATH, L'\0');
    DWORD n = GetLongPathNameW(full.c_str(), longer.data(), DWORD(longer.size()));
    if (n > 0 && n < longer.size()) {
        longer.resize(n);
        full = std::move(longer);
        while (full.size() > 3 && full.back() == L'\\') full.pop_back();
    }
    return full;
}

std::wstring KnownFolder(REFKNOWNFOLDERID id)
{
    struct TaskMemFreer {
        void operator()(wchar_t* p) const noexcept { CoTaskMemFree(p); }
    };
    PWSTR raw = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &raw);
    // The call hands out its buffer also when it fails.
    const std::unique_ptr<wchar_t, TaskMemFreer> owned(raw);
    return SUCCEEDED(hr) && owned ? std::wstring(owned.get()) : std::wstring();
}

std::vector<std::wstring> SystemFolders()
{
    std::vector<std::wstring> raw;
    for (const wchar_t* name : {L"SystemRoot", L"windir", L"SystemDrive", L"ProgramFiles", L"ProgramFiles(x86)",
                                L"ProgramW6432", L"CommonProgramFiles", L"CommonProgramFiles(x86)",
                                L"CommonProgramW6432", L"ProgramData", L"ALLUSERSPROFILE", L"PUBLIC",
                                L"USERPROFILE", L"APPDATA", L"LOCALAPPDATA", L"TEMP", L"TMP"})
        raw.push_back(EnvironmentValue(name));
    wchar_t buffer[MAX_PATH + 1];
    if (UINT n = GetWindowsDirectoryW(buffer, MAX_PATH); n && n < MAX_PATH) raw.emplace_back(buffer, n);
    if (UINT n = GetSystemDirectoryW(buffer, MAX_PATH); n && n < MAX_PATH) raw.emplace_back(buffer, n);
    if (DWORD n = GetTempPathW(MAX_PATH, buffer); n && n < MAX_PATH) raw.emplace_back(buffer, n);
    static const KNOWNFOLDERID* const ids[] = {
        &FOLDERID_Desktop, &FOLDERID_Documents, &FOLDERID_Downloads, &FOLDERID_Music, &FOLDERID_Pictures,
        &FOLDERID_Videos, &FOLDERID_RoamingAppData, &FOLDERID_LocalAppData, &FOLDERID_LocalAppDataLow,
        &FOLDERID_StartMenu, &FOLDERID_Programs, &FOLDERID_Startup, &FOLDERID_Templates, &FOLDERID_Favorites,
        &FOLDERID_SendTo, &FOLDERID_Recent, &FOLDERID_Profile, &FOLDERID_UserProfiles, &FOLDERID_Public,
        &FOLDERID_PublicDesktop, &FOLDERID_PublicDocuments, &FOLDERID_PublicDownloads, &FOLDERID_PublicMusic,
        &FOLDERID_PublicPictures, &FOLDERID_PublicVideos, &FOLDERID_ProgramData, &FOLDERID_CommonStartMenu,
        &FOLDERID_CommonPrograms, &FOLDERID_CommonStartup, &FOLDERID_CommonTemplates, &FOLDERID_CommonAdminTools,
        &FOLDERID_AdminTools, &FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX64, &FOLDERID_ProgramFilesX86,
        &FOLDERID_ProgramFilesCommon, &FOLDERID_ProgramFilesCommonX64, &FOLDERID_ProgramFilesCommonX86,
        &FOLDERID_UserProgramFiles, &FOLDERID_UserProgramFilesCommon, &FOLDERID_Windows, &FOLDERID_System,
        &FOLDERID_SystemX86, &FOLDERID_Fonts, &FOLDERID_Links, &FOLDERID_SavedGames, &FOLDERID_Contacts,
        &FOLDERID_SavedSearches, &FOLDERID_Objects3D, &FOLDERID_Cookies, &FOLDERID_History,
        &FOLDERID_InternetCache, &FOLDERID_NetHood, &FOLDERID_PrintHood, &FOLDERID_CDBurning,
        &FOLDERID_ResourceDir, &FOLDERID_Libraries,
    };
    for (const KNOWNFOLDERID* id : ids) raw.push_back(KnownFolder(*id));
    for (int kind = 0; kind < UserFolderKindCount; ++kind) {
        try { raw.push_back(GetUserFolderPath(TUserFolderKind(kind))); } catch (const Exception&) {}
    }
    for (int kind = 0; kind < CommonFolderKindCount; ++kind) {
        try { raw.push_back(GetCommonFolderPath(TCommonFolderKind(kind))); } catch (const Exception&) {}
    }
    // The folder that holds the profiles, also where the system does not name it.
    std::wstring profile = NormaliseFolder(EnvironmentValue(L"USERPROFILE"));
    if (profile.size() > 3) raw.push_back(ExtractFilePath(profile));

    std::vector<std::wstring> folders;
    for (const std::wstring& entry : raw) {
        std::wstring folder = NormaliseFolder(entry);
        if (!folder.empty()) folders.push_back(std::move(folder));
    }
    return folders;
}

} // namespace

TFolderProtection CheckFolderProtection(const std::wstring& path, std::wstring* matched)
{
    if (path.find(L'%') != std::wstring::npos) return TFolderProtection::UnexpandedToken;
    std::wstring folder = NormaliseFolder(path);
    if (folder.empty()) return TFolderProtection::NotAbsoluteLocal;
    std::wstring root = folder.substr(0, 3);
    UINT type = GetDriveTypeW(root.c_str());
    if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE) return TFolderProtection::NotLocalDrive;
    if (folder.size() <= 3) return TFolderProtection::DriveRoot;
    std::wstring below = folder + L'\\';
    TFolderProtection found = TFolderProtection::None;
    for (const std::wstring& system : SystemFolders()) {
        if (SameText(system, folder)) {
            if (matched) *matched = system;
            return TFolderProtection::SystemFolder;
        }
        if (found == TFolderProtection::None && system.size() > below.size() &&
            SameText(std::wstring_view(system).substr(0, below.size()), below)) {
            found = TFolderProtection::ParentOfSystemFolder;
            if (matched) *matched = system;
        }
    }
    return found;
}

} // namespace Varn::Files
