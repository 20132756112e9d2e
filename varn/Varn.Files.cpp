#include "Varn.Files.h"
#include <windows.h>
#include <winternl.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <knownfolders.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>
#include "Errors.h"
#include "Handles.h"
#include "Registry.h"
#include "Runtime.h"
#include "Strings.h"
#include "Varn.Windows.h"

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

// The "\\?\" form of a full path: it lifts the MAX_PATH limit and takes every name as written.
std::wstring LongForm(const std::wstring& full)
{
    if (StartsWith(full, L"\\\\?\\")) return full;
    if (StartsWith(full, L"\\\\.\\")) return L"\\\\?\\" + full.substr(4);
    if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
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

using UnixNameFn = char*(CDECL*)(LPCWSTR);

// Wine's own name conversion; null when the program does not run under Wine.
UnixNameFn WineUnixNameFunction()
{
    static const UnixNameFn function = reinterpret_cast<UnixNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    return function;
}

// The Unix name of a path under Wine; empty when there is none or it cannot be passed safely on
// a command line.
std::wstring UnixNameOf(const std::wstring& path)
{
    UnixNameFn unixName = WineUnixNameFunction();
    if (!unixName) return {};
    // Wine gives the name from the process heap; the caller frees it.
    struct HeapFreer {
        void operator()(char* p) const noexcept { HeapFree(GetProcessHeap(), 0, p); }
    };
    std::unique_ptr<char, HeapFreer> name(unixName(path.c_str()));
    if (!name) return {};
    std::wstring result = FromUtf8(name.get());
    if (result.empty() || result.front() != L'/' || result.find_first_of(L"\"\\") != std::wstring::npos) return {};
    return result;
}

// Starts a Unix program under Wine. Wine cannot wait for one, so callers watch for its effect.
// Nor does it give a process for one: what it leaves in the process information is whatever lay
// on its stack, at times the value of a handle this process holds (the walk's own folders), so
// none of it is closed.
bool StartUnixProgram(std::wstring commandLine, DWORD& error)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &info)) {
        error = GetLastError();
        return false;
    }
    return true;
}

// Wine shows a Unix symbolic link to a folder as a folder with the reparse attribute, and one to
// a file as a plain file, but every Win32 call on either, deletes included, reaches the target.
// The only way to remove the link alone is the Unix unlink, which the system's rm does for a link.
bool RemoveUnixLink(const std::wstring& path, DWORD& error)
{
    const std::wstring target = UnixNameOf(path);
    if (target.empty()) {
        error = WineUnixNameFunction() ? ERROR_INVALID_NAME : ERROR_NOT_SUPPORTED;
        return false;
    }
    // -f: a link that is already gone is no error.
    // By the command line's quoting rules, which Wine's start of a Unix program reads back: a
    // Unix name may hold a quote or end with a backslash.
    if (!StartUnixProgram(Varn::Windows::QuoteParameters({L"/bin/rm", L"-f", L"--", target}), error)) return false;
    for (int waited = 0; waited < 5000; waited += 10) {
        if (!EntryPresent(path)) return true;
        Sleep(10);
    }
    error = ERROR_TIMEOUT;
    return false;
}

// What a scan of a tree by the system's find printed: one letter for each entry it counted and,
// last, its exit status.
struct TUnixScan {
    bool Ran = false;        // the script ran to its end and its output could be read
    bool Complete = false;   // find read the whole tree, and removed what it was to remove, without an error
    long Removed = 0;        // "r": links removed
    long Kept = 0;           // "k": links left in place, or entries found
};

// A folder only the user of the process may use, nothing below it inheriting anyone else's
// rights. False when it exists already or cannot be made so.
bool MakePrivateFolder(const std::wstring& path)
{
    KernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Put())) return false;
    alignas(8) BYTE user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD got = 0;
    if (!GetTokenInformation(token.Get(), TokenUser, user, sizeof user, &got)) return false;
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(user)->User.Sid;
    alignas(8) BYTE aclBuffer[sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE];
    const PACL acl = reinterpret_cast<PACL>(aclBuffer);
    SECURITY_DESCRIPTOR descriptor;
    if (!InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION) ||
        !AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS, sid) ||
        !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    return CreateDirectoryW(path.c_str(), &attributes) != FALSE;
}

// The folder a scan writes its list in: made fresh, with a random name, under the temporary
// folder, so that no other program can have put a file or a link where the list is written, or
// know beforehand where it will be. The user's own (Wine keeps the rights but does not enforce
// them; there the scripts make their files with umask 077). Removed with what it holds.
class TScanFolder {
public:
    TScanFolder()
    {
        wchar_t temp[MAX_PATH + 1];
        const DWORD n = GetTempPathW(MAX_PATH, temp);
        if (n == 0 || n >= MAX_PATH) return;
        // find's output could never appear in a temporary folder that is missing or a file: the
        // caller would wait for it in vain.
        const DWORD attributes = GetFileAttributesW(temp);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
        for (int attempt = 0; attempt < 4; ++attempt) {
            const std::wstring random = RandomHexName(12);
            if (random.empty()) return;
            std::wstring path = std::wstring(temp, n) + L"varn-scan-" + random;
            if (MakePrivateFolder(path)) {
                FPath = std::move(path);
                return;
            }
            if (GetLastError() != ERROR_ALREADY_EXISTS) return;
        }
    }
    ~TScanFolder()
    {
        if (FPath.empty()) return;
        DeleteFileW(List().c_str());
        DeleteFileW((List() + L".part").c_str());
        RemoveDirectoryW(FPath.c_str());
    }
    TScanFolder(const TScanFolder&) = delete;
    TScanFolder& operator=(const TScanFolder&) = delete;

    bool Made() const { return !FPath.empty(); }
    std::wstring List() const { return FPath + L"\\list"; }

private:
    std::wstring FPath;
};

// Runs a find script under /bin/sh with its output file as $1, the Unix name of folder as $2 and
// args after them. Its output names no entries, only letters, so reading it costs the same for
// any tree. It appears under its final name once the script is done.
TUnixScan RunUnixScan(const wchar_t* script, const std::wstring& folder, const std::vector<std::wstring>& args)
{
    TUnixScan scan;
    const std::wstring root = UnixNameOf(folder);
    if (root.empty()) return scan;
    const TScanFolder own;
    if (!own.Made()) return scan;
    const std::wstring list = own.List();
    // Wine names a file that does not exist yet as long as its folder does.
    const std::wstring unixList = UnixNameOf(list);
    if (unixList.empty()) return scan;
    std::wstring commandLine =
        L"/bin/sh -c \"" + std::wstring(script) + L"\" sh " + Varn::Windows::QuoteParameters({unixList, root});
    for (const std::wstring& arg : args) {
        // Each passes inside quotes: Windows' quoting rules could not keep a quote or a backslash.
        if (arg.empty() || arg.find_first_of(L"\"\\") != std::wstring::npos) return scan;
        commandLine += L" \"" + arg + L"\"";
    }
    if (commandLine.size() > 30000) return scan;   // the limit of a command line is 32,767
    DWORD error = 0;
    if (!StartUnixProgram(std::move(commandLine), error)) return scan;
    // find walks the tree natively: far quicker than the walk that follows, even for big trees.
    bool done = false;
    for (DWORD waited = 0, step = 1; waited < 120000; waited += step, step = std::min<DWORD>(step * 2, 50)) {
        if (GetFileAttributesW(list.c_str()) != INVALID_FILE_ATTRIBUTES) { done = true; break; }
        Sleep(step);
    }
    if (!done) return scan;
    FileHandle file(CreateFileW(list.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    char buffer[16384];
    DWORD got = 0;
    bool status = false;
    long exitCode = 0;
    while (file && ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got) {
        for (DWORD i = 0; i < got; ++i) {
            const char c = buffer[i];
            if (status) {
                if (c >= '0' && c <= '9') exitCode = exitCode * 10 + (c - '0');
            } else if (c == 'r') {
                ++scan.Removed;
            } else if (c == 'k') {
                ++scan.Kept;
            } else if (c == 'e') {
                status = true;
            }
        }
    }
    // The last record is find's exit status: without it the script did not run to its end.
    scan.Ran = file.Valid() && status;
    scan.Complete = scan.Ran && exitCode == 0;
    return scan;
}

// The scripts leave their output in "$1.part" and give it its final name when they are done,
// whatever happened on the way; the last record of it is find's exit status, which is not 0 when
// find could not read a folder or remove a link. A link the caller wants kept matches one of the
// find tests it passes after the folder ("-o -path PATTERN" each). find stays on the file system
// of the folder (-xdev): Wine lists a mount point below it as a reparse point, which the walk
// does not enter either.
//
// Before a walk under Wine, the system's find removes every Unix link below the folder as a link
// (it never follows one), those to files and dangling ones included, which Windows calls cannot
// tell from what they lead to or do not even list. One process for the whole tree keeps the walk's
// cost per entry as it is.
const wchar_t* const RemoveLinksScript =
    L"umask 077; l=$1; r=$2; shift 2; { cd -- \\\"$r\\\" && /usr/bin/find . -xdev -mindepth 1 -type l "
    L"\\( \\( -false \\\"$@\\\" \\) -printf k -o -delete -printf r \\); printf e%s $?; } "
    L">\\\"$l.part\\\" 2>/dev/null; /bin/mv -f \\\"$l.part\\\" \\\"$l\\\"";
// The dangling links among the application's files at the top, which the first scan kept, go last.
const wchar_t* const RemoveTopLinksScript =
    L"umask 077; l=$1; r=$2; shift 2; { cd -- \\\"$r\\\" && /usr/bin/find . -xdev -mindepth 1 -maxdepth 1 -type l "
    L"\\( -false \\\"$@\\\" \\) -delete -printf r; printf e%s $?; } "
    L">\\\"$l.part\\\" 2>/dev/null; /bin/mv -f \\\"$l.part\\\" \\\"$l\\\"";
// Anything below the folder that is not a folder: what Windows calls list, and dangling links too.
const wchar_t* const FindNonFolderScript =
    L"umask 077; l=$1; r=$2; { cd -- \\\"$r\\\" && /usr/bin/find . -xdev -mindepth 1 ! -type d -printf k -quit; "
    L"printf e%s $?; } >\\\"$l.part\\\" 2>/dev/null; /bin/mv -f \\\"$l.part\\\" \\\"$l\\\"";

// A find pattern for a path below the folder, relative to it ("./sub/name"): letters A to Z match
// in either case, as Windows matches them (the pattern then never takes more than the walk does),
// and the pattern characters a name may hold stand for themselves.
std::wstring FindPattern(std::wstring_view relative)
{
    std::wstring pattern = L".";
    if (relative.empty() || relative.front() != L'\\') pattern += L'/';
    for (wchar_t c : relative) {
        if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')) {
            const wchar_t lower = c | 0x20;
            pattern += {L'[', lower, wchar_t(lower - 0x20), L']'};
        } else if (c == L'\\') {
            pattern += L'/';
        } else if (c == L'[' || c == L'*' || c == L'?') {
            pattern += {L'[', c, L']'};
        } else {
            pattern += c;
        }
    }
    return pattern;
}

bool Retryable(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
}

// ntdll's calls that Win32 has no form of: an entry opened by its name relative to its folder's
// handle, and a folder read through its own handle with each entry's file ID.
struct TNtCalls {
    using OpenFn = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG,
                                    ULONG, ULONG, ULONG, PVOID, ULONG);
    using ReadFolderFn = NTSTATUS(NTAPI*)(HANDLE, HANDLE, PIO_APC_ROUTINE, PVOID, PIO_STATUS_BLOCK, PVOID, ULONG,
                                          FILE_INFORMATION_CLASS, BOOLEAN, PUNICODE_STRING, BOOLEAN);
    using QueryFn = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);
    using QueryObjectFn = NTSTATUS(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
    using ErrorFn = ULONG(NTAPI*)(NTSTATUS);
    OpenFn Open = nullptr;
    ReadFolderFn ReadFolder = nullptr;
    QueryFn Query = nullptr;
    QueryObjectFn QueryObject = nullptr;
    ErrorFn Error = nullptr;
};

const TNtCalls& Nt()
{
    static const TNtCalls calls = [] {
        TNtCalls found;
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        if (!ntdll) return found;
        auto resolve = [ntdll](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                reinterpret_cast<void*>(GetProcAddress(ntdll, name)));
        };
        resolve(found.Open, "NtCreateFile");
        resolve(found.ReadFolder, "NtQueryDirectoryFile");
        resolve(found.Query, "NtQueryInformationFile");
        resolve(found.QueryObject, "NtQueryObject");
        resolve(found.Error, "RtlNtStatusToDosError");
        return found;
    }();
    return calls;
}

constexpr NTSTATUS StatusNoMoreFiles = NTSTATUS(0x80000006);
constexpr NTSTATUS StatusNotImplemented = NTSTATUS(0xC0000002);
constexpr NTSTATUS StatusInvalidInfoClass = NTSTATUS(0xC0000003);
constexpr NTSTATUS StatusInvalidParameter = NTSTATUS(0xC000000D);
constexpr NTSTATUS StatusNoSuchFile = NTSTATUS(0xC000000F);
constexpr NTSTATUS StatusInvalidDeviceRequest = NTSTATUS(0xC0000010);
constexpr NTSTATUS StatusNotSupported = NTSTATUS(0xC00000BB);

// Classes the MinGW headers do not name.
constexpr auto FileInternalInformationClass = FILE_INFORMATION_CLASS(6);
constexpr auto FileIdBothDirectoryInformationClass = FILE_INFORMATION_CLASS(37);
constexpr auto FileIdInformationClass = FILE_INFORMATION_CLASS(59);
constexpr auto FileIdExtdDirectoryInformationClass = FILE_INFORMATION_CLASS(60);
constexpr auto FileDispositionInfoExClass = FILE_INFO_BY_HANDLE_CLASS(21);
constexpr DWORD DispositionDelete = 0x1, DispositionPosixSemantics = 0x2, DispositionIgnoreReadOnly = 0x10;

DWORD ErrorOf(NTSTATUS status)
{
    return Nt().Error ? DWORD(Nt().Error(status)) : DWORD(ERROR_PROC_NOT_FOUND);
}

// The file system does not know that class (or that call).
bool Unsupported(NTSTATUS status)
{
    return status == StatusInvalidInfoClass || status == StatusInvalidParameter || status == StatusNotSupported ||
           status == StatusInvalidDeviceRequest || status == StatusNotImplemented;
}

// What a folder's listing and a handle tell of a file's identity: its 64-bit file ID, or the
// 128-bit one (Wide) where the file system gives it. Zero or all ones: the file system has none.
struct TFileId {
    ULONGLONG Low = 0, High = 0;
    bool Wide = false;
    bool Known() const { return (Low | High) != 0 && !(Low == ~0ULL && (High == 0 || High == ~0ULL)); }
    bool Same(const TFileId& other) const { return Low == other.Low && High == other.High; }
};

// The file ID of what a handle reached, in the form the listing gave (unknown when it cannot
// be asked).
TFileId IdOf(HANDLE handle, bool wide)
{
    TFileId id;
    id.Wide = wide;
    if (!Nt().Query) return id;
    IO_STATUS_BLOCK io{};
    if (wide) {
        FILE_ID_INFO info{};
        if (Nt().Query(handle, &io, &info, sizeof info, FileIdInformationClass) >= 0) {
            std::memcpy(&id.Low, info.FileId.Identifier, sizeof id.Low);
            std::memcpy(&id.High, info.FileId.Identifier + sizeof id.Low, sizeof id.High);
        }
    } else {
        FILE_INTERNAL_INFORMATION info{};
        if (Nt().Query(handle, &io, &info, sizeof info, FileInternalInformationClass) >= 0)
            id.Low = ULONGLONG(info.IndexNumber.QuadPart);
    }
    return id;
}

// How a walk reads its folders: with the 128-bit file IDs where the file system gives them,
// else with the 64-bit ones (all that Wine knows). Found out on the first folder read.
enum class TListingKind : unsigned char { Unknown, Extended, Both };

// One entry of a listing; Name lies in the listing's buffer until the listing reads on.
struct TListedEntry {
    std::wstring_view Name;
    DWORD Attributes = 0;
    TFileId Id;
};

// A folder's entries, read through the folder's own handle, a buffer at a time: what one level
// of the walk keeps.
class TListing {
public:
    // Reads the first part of the listing of folder; not 0 when the folder cannot be read, and
    // then the listing holds nothing. kind is found out when it is not known yet.
    NTSTATUS Start(HANDLE folder, TListingKind& kind)
    {
        FFolder = folder;
        if (kind == TListingKind::Unknown) kind = TListingKind::Extended;
        NTSTATUS status = Read(kind, true);
        if (kind == TListingKind::Extended && Unsupported(status)) {
            kind = TListingKind::Both;
            status = Read(kind, true);
        }
        FKind = kind;
        // Nothing to list: a drive's root may list nothing at all, not even "." and "..".
        return status == StatusNoMoreFiles || status == StatusNoSuchFile ? 0 : status;
    }

    // The next entry, "." and ".." included; false at the end of the listing, also when reading
    // on fails (the removal of the folder then tells what stays).
    bool Next(TListedEntry& entry)
    {
        while (!FFilled) {
            if (FEnd) return false;
            Read(FKind, false);
        }
        const ULONG next = Parse(FBuffer.get() + FOffset, entry);
        if (next == 0) FFilled = false;
        else FOffset += next;
        return true;
    }

    // False when the first part of the listing names a parent ("..") other than the folder of
    // that file ID: the folder read is not the one below it (under Wine, the "." and ".." of a
    // folder come first and are those of the folder the handle reached). True when it tells
    // nothing.
    bool ParentIs(const TFileId& parent) const
    {
        if (!FFilled || !parent.Known()) return true;
        for (ULONG offset = FOffset;;) {
            const BYTE* at = FBuffer.get() + offset;
            TListedEntry entry;
            const ULONG next = Parse(at, entry);
            if (entry.Name == L"..") return !entry.Id.Known() || entry.Id.Same(parent);
            if (next == 0) return true;
            offset += next;
        }
    }

private:
    // Big enough for about 60 entries with long names; the walk keeps one for each level.
    static constexpr ULONG BufferSize = 8192;

    // The entry at at; the offset of the next one, 0 for the last of the buffer.
    ULONG Parse(const BYTE* at, TListedEntry& entry) const
    {
        if (FKind == TListingKind::Extended) {
            const auto* info = reinterpret_cast<const FILE_ID_EXTD_DIR_INFO*>(at);
            entry.Name = std::wstring_view(info->FileName, info->FileNameLength / sizeof(wchar_t));
            entry.Attributes = info->FileAttributes;
            entry.Id = TFileId{};
            std::memcpy(&entry.Id.Low, info->FileId.Identifier, sizeof entry.Id.Low);
            std::memcpy(&entry.Id.High, info->FileId.Identifier + sizeof entry.Id.Low, sizeof entry.Id.High);
            entry.Id.Wide = true;
            return info->NextEntryOffset;
        }
        const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
        entry.Name = std::wstring_view(info->FileName, info->FileNameLength / sizeof(wchar_t));
        entry.Attributes = info->FileAttributes;
        entry.Id = TFileId{ULONGLONG(info->FileId.QuadPart), 0, false};
        return info->NextEntryOffset;
    }

    NTSTATUS Read(TListingKind kind, bool restart)
    {
        FFilled = false;
        FEnd = true;
        FOffset = 0;
        if (!Nt().ReadFolder) return StatusNotImplemented;
        if (!FBuffer) FBuffer.reset(new BYTE[BufferSize]);
        IO_STATUS_BLOCK io{};
        const NTSTATUS status = Nt().ReadFolder(
            FFolder, nullptr, nullptr, nullptr, &io, FBuffer.get(), BufferSize,
            kind == TListingKind::Extended ? FileIdExtdDirectoryInformationClass : FileIdBothDirectoryInformationClass,
            FALSE, nullptr, restart);
        if (status < 0 || status == StatusNoMoreFiles || io.Information == 0) return status;
        FFilled = true;
        FEnd = false;
        return status;
    }

    std::unique_ptr<BYTE[]> FBuffer;   // 8-byte aligned, as the entries in it must be
    HANDLE FFolder = INVALID_HANDLE_VALUE;   // not owned
    ULONG FOffset = 0;
    TListingKind FKind = TListingKind::Both;
    bool FFilled = false;   // the buffer holds entries not handed out yet
    bool FEnd = true;       // nothing more to read
};

// What the walk asks for when it opens an entry to delete it, and a folder to read it.
constexpr ACCESS_MASK DeleteAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
// A folder is read without the right to delete it, which would keep every other program from
// opening it without sharing that (Wine's FindFirstFileW does not share it); it is opened again
// from its parent to be removed.
constexpr ACCESS_MASK ListAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
constexpr ACCESS_MASK ReadOnlyListAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens the entry name of the folder of handle folder on itself: a link is opened as the link
// (Wine follows a Unix link all the same), and no name is changed by Windows' path rules
// ("con", "name.", a trailing blank), however long the path to the folder is. 0 or the error.
DWORD OpenBelow(HANDLE folder, std::wstring_view name, ACCESS_MASK access, FileHandle& handle)
{
    handle.Reset();
    if (!Nt().Open) return ERROR_PROC_NOT_FOUND;
    if (name.size() * sizeof(wchar_t) > 0xFFFE) return ERROR_FILENAME_EXCED_RANGE;
    UNICODE_STRING text;
    text.Buffer = const_cast<PWSTR>(name.data());
    text.Length = text.MaximumLength = USHORT(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES attributes{};
    attributes.Length = sizeof attributes;
    attributes.RootDirectory = folder;
    attributes.ObjectName = &text;
    IO_STATUS_BLOCK io{};
    HANDLE opened = nullptr;
    const NTSTATUS status =
        Nt().Open(&opened, access | SYNCHRONIZE, &attributes, &io, nullptr, 0, ShareAll, FILE_OPEN,
                  FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (status < 0) return ErrorOf(status);
    handle.Reset(opened);
    return 0;
}

// The same by a full path, for the entries tried again after the walk.
DWORD OpenAt(const std::wstring& path, ACCESS_MASK access, FileHandle& handle)
{
    handle.Reset(CreateFileW(path.c_str(), access, ShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return handle ? 0 : GetLastError();
}

// Opens to delete; without the right to change attributes where it is not granted (a read-only
// entry then goes only where the system ignores the attribute for the delete).
template <typename Open>
DWORD OpenToDelete(Open open, FileHandle& handle)
{
    DWORD error = open(DeleteAccess, handle);
    if (error == ERROR_ACCESS_DENIED) error = open(DELETE | FILE_READ_ATTRIBUTES, handle);
    return error;
}

// Read-only, hidden and system taken off through a handle opened with FILE_WRITE_ATTRIBUTES.
bool ClearProtective(HANDLE handle)
{
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) != FALSE;
}

// Deletes what a handle was opened on (with DELETE access): at once, as POSIX does, and
// read-only or not, where the system can (Windows 10 1809 and later on NTFS), else once the last
// handle on it is closed, read-only taken off first. One serves a whole walk: once the system
// refused the first way for a file or a folder, the second is taken at once (a walk stays on one
// volume).
class TDisposal {
public:
    // attributes: as the entry's listing showed them.
    bool Dispose(HANDLE handle, DWORD attributes, bool folder, DWORD& error)
    {
        bool& posix = folder ? FPosixFolders : FPosixFiles;
        if (posix) {
            FILE_DISPOSITION_INFO_EX disposition{DispositionDelete | DispositionPosixSemantics | DispositionIgnoreReadOnly};
            if (SetFileInformationByHandle(handle, FileDispositionInfoExClass, &disposition, sizeof disposition))
                return true;
            error = GetLastError();
            if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION)
                return false;
            posix = false;
        }
        const bool cleared = (attributes & FILE_ATTRIBUTE_READONLY) && ClearProtective(handle);
        FILE_DISPOSITION_INFO disposition{TRUE};
        if (SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) return true;
        error = GetLastError();
        // The attributes may have changed since the folder was read.
        if (error == ERROR_ACCESS_DENIED && !cleared && ClearProtective(handle)) {
            if (SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) return true;
            error = GetLastError();
        }
        return false;
    }

private:
    bool FPosixFiles = true, FPosixFolders = true;
};

// Removes the link the handle was opened on (FILE_OPEN_REPARSE_POINT). A junction, symbolic link
// or mount point goes through that handle, so a link swapped meanwhile cannot redirect it, and
// only when isTheOne (when given) finds it the one meant. A handle without a tag reached what a
// Unix link leads to (Wine): never delete through it; only the Unix unlink, which the system's rm
// does for a link, removes the link alone.
bool RemoveOpenedLink(FileHandle& link, const std::wstring& path, TDisposal& disposal,
                      const std::function<bool(HANDLE)>& isTheOne, DWORD& error)
{
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(link.Get(), FileAttributeTagInfo, &tag, sizeof tag)) {
        error = GetLastError();
        return false;
    }
    if (!(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || tag.ReparseTag == 0) {
        link.Reset();
        return RemoveUnixLink(path, error);
    }
    if (isTheOne && !isTheOne(link.Get())) {
        error = EntryReplacedError;
        return false;
    }
    return disposal.Dispose(link.Get(), tag.FileAttributes, false, error);
}

// A link whose target is gone cannot be opened under Wine, yet it is still listed.
bool RemovedAsDanglingLink(DWORD error, const std::wstring& path)
{
    DWORD unixError = 0;
    return Vanished(error) && EntryPresent(path) && RemoveUnixLink(path, unixError);
}

// The link at path (long form) itself.
bool RemoveLinkItself(const std::wstring& path, DWORD& error)
{
    FileHandle link;
    error = OpenToDelete([&path](ACCESS_MASK access, FileHandle& h) { return OpenAt(path, access, h); }, link);
    if (error) return RemovedAsDanglingLink(error, path);
    TDisposal disposal;
    return RemoveOpenedLink(link, path, disposal, {}, error);
}

// Whether two full paths name the same place, letter case aside, and each part without the dots
// and blanks that end it: Wine gives the final path of "name." as "name".
bool SamePlace(std::wstring_view a, std::wstring_view b)
{
    auto trimmed = [](std::wstring_view part) {
        while (!part.empty() && (part.back() == L'.' || part.back() == L' ')) part.remove_suffix(1);
        return part;
    };
    for (;;) {
        const size_t endA = a.find(L'\\'), endB = b.find(L'\\');
        if (!SameText(trimmed(a.substr(0, endA)), trimmed(b.substr(0, endB)))) return false;
        if (endA == std::wstring_view::npos || endB == std::wstring_view::npos)
            return endA == std::wstring_view::npos && endB == std::wstring_view::npos;
        a.remove_prefix(endA + 1);
        b.remove_prefix(endB + 1);
    }
}

// A name that can stand for an entry of a folder: no path, no character no name holds.
bool IsPlainName(std::wstring_view name)
{
    if (name.empty() || name == L"." || name == L"..") return false;
    for (wchar_t c : name)
        if (c < 32 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos) return false;
    return true;
}

// The path handling the tree functions share: the "\\?\" form of folder made full, without a
// trailing backslash but for a drive's root; empty when the path is not valid.
std::wstring TreeRootOf(const std::wstring& folder)
{
    std::wstring path = folder;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    const size_t checkFrom = StartsWith(path, L"\\\\?\\") ? 4 : 0;
    if (path.empty() || HasInvalidPathChars(path, checkFrom)) return {};
    const std::wstring full = checkFrom ? path : FullPathOf(path);
    if (full.empty()) return {};
    std::wstring root = LongForm(full);
    // "C:\" keeps its backslash; any other folder is walked without one.
    while (root.size() > 7 && root.back() == L'\\') root.pop_back();
    return root;
}

// The form of a path that the walk meets: the "\\?\" form with short names made long where the
// path exists, no trailing backslash.
std::wstring WalkedForm(const std::wstring& path)
{
    std::wstring root = TreeRootOf(path);
    if (!root.empty() && root.back() == L'\\') root.pop_back();
    // Only a name with "~" can be a short name; the lookup costs a walk of the path.
    if (root.find(L'~') == std::wstring::npos) return root;
    // A path past MAX_PATH is asked in the "\\?\" form, which Wine does not expand.
    const std::wstring plain = ToPlainPath(root);
    const std::wstring& asked = plain.size() < MAX_PATH ? plain : root;
    std::wstring longer(asked.size() + MAX_PATH, L'\0');
    const DWORD n = GetLongPathNameW(asked.c_str(), longer.data(), DWORD(longer.size()));
    if (n == 0 || n >= longer.size()) return root;
    longer.resize(n);
    return LongForm(longer);
}

// The paths of spared that lie below folder, as the walk's path continues below the folder
// ("\sub\name"). The others can never be met.
std::vector<std::wstring> SparedBelow(const std::wstring& folder, const std::vector<std::wstring>& spared)
{
    std::vector<std::wstring> tails;
    if (spared.empty()) return tails;
    const std::wstring base = WalkedForm(folder);
    if (base.empty()) return tails;
    for (const std::wstring& path : spared) {
        const std::wstring form = WalkedForm(path);
        if (form.size() > base.size() + 1 && form[base.size()] == L'\\' &&
            SameText(std::wstring_view(form).substr(0, base.size()), base))
            tails.push_back(form.substr(base.size()));
    }
    return tails;
}

// Depth-first walk with an explicit stack (no recursion limit on deep trees). Each folder is
// opened on itself and read through that handle, and each of its entries is opened by its name
// relative to it and deleted through its own handle: a folder replaced by a link after it was
// read is never entered, and a path that changes above an entry cannot redirect the entry's
// delete. What an entry's handle reached must be what the folder's listing named (see Identify);
// what is not is left as it is and reported. The walk keeps one handle and one listing buffer
// for each level, and one path buffer that grows and shrinks as it goes down and up, so its own
// work for an entry is the same whatever the depth or width (Wine's server still makes the full
// path of every entry opened, which costs more deep down).
//
// An entry held for a moment is set aside in a short list and the walk goes on; after it, the
// list is tried again in rounds (by full path, with the same check of identity), and the folders
// its entries kept are removed once they went. Then the application's files at the top, and last
// the root.
class TreeDeleter {
public:
    TreeDeleter(std::wstring root, const TDeleteOptions& options, std::vector<std::wstring> spared,
                const TLeftoverHandler& onLeftover)
        : FPath(std::move(root)), FRootLength(FPath.size()), FOptions(options), FSpared(std::move(spared)),
          FOnLeftover(onLeftover), FBeforeEntry(DeleteHooks().BeforeEntry), FAfterListing(DeleteHooks().AfterListing),
          FSetAside(!FSpared.empty() || !options.LastAtTop.empty()), FFollowsLinks(WineUnixNameFunction() != nullptr)
    {
        FPath.reserve(1024);
    }

    TDeleteResult Run(DWORD rootAttributes)
    {
        if (!(rootAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) OpenRoot();
        if ((rootAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || FRootIsLink) {
            // The folder is itself a link: the link goes, what it leads to stays.
            RemoveLink(FPath, TFileId{});
            RetryPending();
            ReportFailed();
            FResult.RootRemoved = FResult.LeftoverCount == 0;
            return std::move(FResult);
        }
        if (rootAttributes & ProtectiveAttributes) {
            if (!FRoot || !ClearProtective(FRoot.Get())) SetFileAttributesW(FPath.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        if (FFollowsLinks) RemoveUnixLinks();
        Walk();
        RetryPending();
        ReportFailed();
        RemoveEmptiedFolders();
        RemoveLastAtTop();
        RemoveRoot();
        return std::move(FResult);
    }

private:
    // How much the walk had set aside when a folder was entered: what stays below it since.
    struct Mark {
        size_t Kept;      // leftovers, spared entries and entries waiting for another try
        size_t Final;     // leftovers and spared entries: they stay for good
        size_t Spared;
        size_t Pending;   // size of the list of entries waiting for another try
    };
    // A folder below the root that the walk is in. Frames of folders left are kept for the next
    // folder at their depth, with their listing's buffer.
    struct Frame {
        FileHandle Folder;
        TListing Listing;
        size_t Length = 0;        // of the folder's path in FPath
        TFileId Id;               // as its folder's listing gave it
        Mark Before{};
    };
    enum class EntryKind : unsigned char { File, Link, Folder };
    enum class PendingState : unsigned char { Waiting, Gone, Failed };
    struct Pending {
        std::wstring Path;
        size_t Below;            // a folder's: the first entry of the list that lies below it
        size_t KeptAbove;        // length of the deepest folder above it that stays for good; 0: none
        TFileId Id;
        DWORD Attributes;
        DWORD Error;             // of the last try
        EntryKind Kind;
        PendingState State;
        bool CheckPlace;         // see Identify
    };
    struct LastEntry {
        std::wstring Name;
        DWORD Attributes;
        TFileId Id;
    };
    // Whether the handle opened for an entry reached the entry its folder's listing named.
    enum class TIdentity : unsigned char { Same, NamedUnixLink, Replaced };

    Mark Here() const { return Mark{FKept, FFinal, FSparedCount, FPending.size()}; }

    void Announce(const std::wstring& path) const
    {
        if (FBeforeEntry) [[unlikely]] FBeforeEntry(ToPlainPath(path));
    }

    // The folder the walk is in, with its listing and the length of its path.
    HANDLE Current() const { return FDepth ? FStack[FDepth - 1].Folder.Get() : FRoot.Get(); }
    TListing& CurrentListing() { return FDepth ? FStack[FDepth - 1].Listing : FRootListing; }
    size_t CurrentLength() const { return FDepth ? FStack[FDepth - 1].Length : FRootLength; }
    // The last part of FPath, for an entry of the folder whose path is length long.
    std::wstring_view NameAfter(size_t length) const { return std::wstring_view(FPath).substr(length + 1); }

    // The root, opened on itself (FILE_FLAG_OPEN_REPARSE_POINT). Its place and identity are what
    // the entries below are checked against.
    void OpenRoot()
    {
        DWORD error = OpenAt(FPath, ListAccess, FRoot);
        if (error == ERROR_ACCESS_DENIED) error = OpenAt(FPath, ReadOnlyListAccess, FRoot);
        // Not readable: the walk is left out, and the failing removal of the root tells.
        if (error) return;
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (GetFileInformationByHandleEx(FRoot.Get(), FileAttributeTagInfo, &tag, sizeof tag) &&
            (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && tag.ReparseTag != 0) {
            // A link since its attributes were read.
            FRoot.Reset();
            FRootIsLink = true;
            return;
        }
        FRootFinal = FinalPathOf(FRoot.Get());
    }

    // Find tests for the links that the scan for Unix links must leave: the application's files
    // at the top (they go last) and, when asked, the spared entries.
    std::vector<std::wstring> KeptLinkTests(bool withSpared) const
    {
        std::vector<std::wstring> tests;
        auto keep = [&tests](std::wstring_view relative) { tests.insert(tests.end(), {L"-o", L"-path", FindPattern(relative)}); };
        for (const std::wstring& name : FOptions.LastAtTop)
            if (IsPlainName(name)) keep(name);
        if (withSpared)
            for (const std::wstring& tail : FSpared) keep(tail);
        return tests;
    }

    void RemoveUnixLinks()
    {
        const TUnixScan scan = RunUnixScan(RemoveLinksScript, FPath, KeptLinkTests(true));
        FResult.FilesDeleted += size_t(scan.Removed);
        FLinksKept = scan.Kept > 0;
        // Without a scan that read the whole tree and removed every link it found, every file
        // must prove that it is no link before it is deleted (see Identify).
        if (!scan.Complete) FCheckFileLinks = true;
    }

    // The final path of what a handle reached ("\\?\C:\..."; under Wine "\??\C:\..."); empty
    // when the system does not give it. The buffer is kept from call to call; it only grows for a
    // longer path.
    std::wstring_view FinalPathView(HANDLE handle)
    {
        if (FFollowsLinks) {
            // Wine's GetFinalPathNameByHandleW fails past MAX_PATH; the name of the object does not.
            if (!Nt().QueryObject) return {};
            constexpr ULONG ObjectNameInformation = 1;
            for (;;) {
                const ULONG size = ULONG(std::min<size_t>(FResolved.size() * sizeof(wchar_t), 0xFFFF0));
                ULONG needed = 0;
                const NTSTATUS status = Nt().QueryObject(handle, ObjectNameInformation, FResolved.data(), size, &needed);
                if (status >= 0) {
                    const auto* name = reinterpret_cast<const UNICODE_STRING*>(FResolved.data());
                    return std::wstring_view(name->Buffer, name->Length / sizeof(wchar_t));
                }
                if (needed <= size || needed > 0xFFFF0) return {};
                FResolved.resize(needed / sizeof(wchar_t) + 1);
            }
        }
        for (;;) {
            const DWORD n = GetFinalPathNameByHandleW(handle, FResolved.data(), DWORD(FResolved.size()), VOLUME_NAME_DOS);
            if (n == 0) return {};
            if (n < FResolved.size()) return std::wstring_view(FResolved.data(), n);
            FResolved.resize(n + 1);
        }
    }
    std::wstring FinalPathOf(HANDLE handle) { return std::wstring(FinalPathView(handle)); }

    // True when the handle reached the place of the entry at path (full long form, below or at
    // the root): the root's final path continued by the names the walk took below it.
    bool AtItsPlace(HANDLE handle, std::wstring_view path)
    {
        const std::wstring_view final = FinalPathView(handle);
        if (final.empty()) return false;
        FExpected.assign(FRootFinal);
        FExpected.append(path.substr(std::min(path.size(), FRootLength)));
        return SamePlace(final, FExpected);
    }

    // Whether the handle opened for the entry at path reached the entry its folder's listing
    // named (listed: its file ID there; folder: it was listed as a folder).
    //
    // The entry is opened on itself, a link as the link, so its file ID tells: a different one
    // means that something else came in its place since the listing. Under Wine a handle opened
    // on a Unix link reaches what the link leads to, and the listing gives a link to a file the
    // file ID of its target: where that matters (checkPlace: the scan for Unix links could not
    // clear the tree, or left the link in place), the place the handle reached tells. At another
    // place it is a link: one that the listing named (its ID is the target's, as the listing
    // gave it) goes by its path as a link; anything else came in its place since. A folder is
    // checked once more when its listing is read (see EnterFolder). Without a file ID (a file
    // system that has none) the place tells as well.
    TIdentity Identify(HANDLE handle, const TFileId& listed, bool folder, std::wstring_view path, bool checkPlace)
    {
        const bool placeKnown = !FRootFinal.empty();
        if (FFollowsLinks && checkPlace && placeKnown) {
            if (AtItsPlace(handle, path)) return TIdentity::Same;
            if (!folder && listed.Known() && IdOf(handle, listed.Wide).Same(listed)) return TIdentity::NamedUnixLink;
            return TIdentity::Replaced;
        }
        if (listed.Known()) {
            const TFileId id = IdOf(handle, listed.Wide);
            if (id.Known()) return id.Same(listed) ? TIdentity::Same : TIdentity::Replaced;
        }
        // Nothing to check against: the walk's root was read before its place was known.
        if (!placeKnown) return TIdentity::Same;
        return AtItsPlace(handle, path) ? TIdentity::Same : TIdentity::Replaced;
    }

    // Deletes the opened entry at path once it proved to be the one listed. The handle is closed
    // in any case.
    bool RemoveOpened(FileHandle& handle, const TFileId& listed, bool folder, DWORD attributes, const std::wstring& path,
                      bool checkPlace, DWORD& error)
    {
        bool removed = false;
        switch (Identify(handle.Get(), listed, folder, path, checkPlace)) {
        case TIdentity::Same:
            removed = FDisposal.Dispose(handle.Get(), attributes, folder, error);
            handle.Reset();
            return removed;
        case TIdentity::NamedUnixLink:
            handle.Reset();
            return RemoveUnixLink(path, error);
        case TIdentity::Replaced:
            break;
        }
        handle.Reset();
        error = EntryReplacedError;
        return false;
    }

    // The entry at FPath in the folder of handle parent (whose path is parentLength long).
    bool RemoveBelow(HANDLE parent, size_t parentLength, const TFileId& listed, bool folder, DWORD attributes,
                     bool checkPlace, DWORD& error)
    {
        FileHandle entry;
        const std::wstring_view name = NameAfter(parentLength);
        error = OpenToDelete([&](ACCESS_MASK access, FileHandle& h) { return OpenBelow(parent, name, access, h); }, entry);
        return !error && RemoveOpened(entry, listed, folder, attributes, FPath, checkPlace, error);
    }

    // The entry at path, tried again after the walk, or a folder emptied since (listed unknown:
    // its place tells).
    bool RemoveAt(const std::wstring& path, const TFileId& listed, bool folder, DWORD attributes, bool checkPlace,
                  DWORD& error)
    {
        FileHandle entry;
        error = OpenToDelete([&path](ACCESS_MASK access, FileHandle& h) { return OpenAt(path, access, h); }, entry);
        return !error && RemoveOpened(entry, listed, folder, attributes, path, checkPlace, error);
    }

    // The link at FPath in the folder of handle parent, or at path: it must be the one listed.
    bool RemoveLinkBelow(HANDLE parent, size_t parentLength, const TFileId& listed, DWORD& error)
    {
        FileHandle link;
        const std::wstring_view name = NameAfter(parentLength);
        error = OpenToDelete([&](ACCESS_MASK access, FileHandle& h) { return OpenBelow(parent, name, access, h); }, link);
        if (error) return RemovedAsDanglingLink(error, FPath);
        return RemoveOpenedLink(link, FPath, FDisposal, IsListed(listed, FPath), error);
    }

    bool RemoveLinkAt(const std::wstring& path, const TFileId& listed, DWORD& error)
    {
        FileHandle link;
        error = OpenToDelete([&path](ACCESS_MASK access, FileHandle& h) { return OpenAt(path, access, h); }, link);
        if (error) return RemovedAsDanglingLink(error, path);
        return RemoveOpenedLink(link, path, FDisposal, IsListed(listed, path), error);
    }

    // The check of RemoveOpenedLink: the link opened is the one the listing named.
    std::function<bool(HANDLE)> IsListed(const TFileId& listed, const std::wstring& path)
    {
        return [this, listed, &path](HANDLE link) { return Identify(link, listed, false, path, false) == TIdentity::Same; };
    }

    // Reads the first part of a folder's listing and lets the test seam run before any of its
    // entries is opened. FPath is the folder.
    void StartListing(TListing& listing, HANDLE folder)
    {
        // A folder that cannot be read lists nothing: its failing removal tells.
        listing.Start(folder, FKind);
        if (FAfterListing) [[unlikely]] FAfterListing(ToPlainPath(FPath));
    }

    // Everything below the root, but for the root itself and what is set aside.
    void Walk()
    {
        if (!FRoot) return;
        StartListing(FRootListing, FRoot.Get());
        FRootId = IdOf(FRoot.Get(), FKind == TListingKind::Extended);
        TListedEntry entry;
        for (;;) {
            if (!CurrentListing().Next(entry)) {
                if (FDepth == 0) break;   // the root goes after the entries set aside
                LeaveFolder();
                continue;
            }
            if (entry.Name == L"." || entry.Name == L"..") continue;
            const DWORD attributes = entry.Attributes;
            const size_t length = CurrentLength();
            FPath.resize(length);
            FPath.push_back(L'\\');
            FPath.append(entry.Name);
            const bool link = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
            if (FSetAside && (link || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) && SetAside(entry)) continue;
            Announce(FPath);
            if (link) RemoveLinkEntry(Current(), length, entry.Id);
            else if (attributes & FILE_ATTRIBUTE_DIRECTORY) EnterFolder(entry);
            else DeleteFileEntry(Current(), length, attributes, entry.Id, FCheckFileLinks);
        }
    }

    // FPath is a folder the listing of the current one named: entered when it is the one named.
    void EnterFolder(const TListedEntry& entry)
    {
        const Mark before = Here();
        const HANDLE parent = Current();
        const size_t parentLength = CurrentLength();
        const std::wstring_view name = NameAfter(parentLength);
        FileHandle folder;
        DWORD error = OpenBelow(parent, name, ListAccess, folder);
        if (error == ERROR_ACCESS_DENIED) error = OpenBelow(parent, name, ReadOnlyListAccess, folder);
        if (error) {
            if (Vanished(error)) return;
            // Not readable: its removal tells whether it stays.
            RemoveFolder(parent, parentLength, entry.Id, entry.Attributes, before);
            return;
        }
        if (Identify(folder.Get(), entry.Id, true, FPath, false) != TIdentity::Same) {
            NoteLeftover(FPath, EntryReplacedError);
            return;
        }
        const TFileId parentId = FDepth ? FStack[FDepth - 1].Id : FRootId;
        if (FDepth == FStack.size()) FStack.emplace_back();
        Frame& frame = FStack[FDepth++];
        frame.Folder = std::move(folder);
        frame.Length = FPath.size();
        frame.Id = entry.Id;
        frame.Before = before;
        StartListing(frame.Listing, frame.Folder.Get());
        // Under Wine the folder's file ID is that of what a Unix link in its place leads to:
        // the parent its listing names shows a folder that was moved away and reached through a
        // link put in its place.
        if (FFollowsLinks && !frame.Listing.ParentIs(parentId)) {
            frame.Folder.Reset();
            --FDepth;
            NoteLeftover(FPath, EntryReplacedError);
            return;
        }
        if (entry.Attributes & ProtectiveAttributes) ClearProtective(frame.Folder.Get());
    }

    // The folder the walk is in has been walked: its handle is closed, and it is opened again
    // from its parent to be removed.
    void LeaveFolder()
    {
        Frame& done = FStack[FDepth - 1];
        const HANDLE parent = FDepth >= 2 ? FStack[FDepth - 2].Folder.Get() : FRoot.Get();
        const size_t parentLength = FDepth >= 2 ? FStack[FDepth - 2].Length : FRootLength;
        FPath.resize(done.Length);
        done.Folder.Reset();
        const TFileId id = done.Id;
        const Mark before = done.Before;
        --FDepth;
        RemoveFolder(parent, parentLength, id, 0, before);
    }

    // A file or link that is spared stays; one of the application's files at the top waits for
    // the end. True when the entry at FPath is one of them.
    bool SetAside(const TListedEntry& entry)
    {
        if (!FSpared.empty()) {
            const std::wstring_view below = std::wstring_view(FPath).substr(FRootLength);
            for (const std::wstring& spared : FSpared) {
                if (spared.size() == below.size() && SameText(spared, below)) {
                    ++FKept;
                    ++FFinal;
                    ++FSparedCount;
                    return true;
                }
            }
        }
        if (FDepth == 0) {
            for (const std::wstring& last : FOptions.LastAtTop) {
                if (SameText(last, entry.Name)) {
                    FLast.push_back(LastEntry{std::wstring(entry.Name), entry.Attributes, entry.Id});
                    return true;
                }
            }
        }
        return false;
    }

    void NoteLeftover(const std::wstring& path, DWORD error)
    {
        ++FKept;
        ++FFinal;
        if (FResult.LeftoverCount++ == 0) FResult.FirstError = error;
        const std::wstring plain = ToPlainPath(path);
        if (FResult.Leftovers.size() < MaxReportedLeftovers) FResult.Leftovers.push_back(plain);
        if (FOnLeftover) FOnLeftover(plain, error);
    }

    // Sets the entry at FPath aside for another try; false when it is not to be tried again or
    // the list is full.
    bool SetPending(EntryKind kind, DWORD attributes, DWORD error, size_t below, const TFileId& id,
                    bool checkPlace = false)
    {
        if (FOptions.RetryMilliseconds == 0 || FPending.size() >= MaxPendingEntries ||
            FPendingCharacters + FPath.size() > MaxPendingCharacters)
            return false;
        FPending.push_back(Pending{FPath, below, 0, id, attributes, error, kind, PendingState::Waiting, checkPlace});
        FPendingCharacters += FPath.size();
        ++FKept;
        return true;
    }

    // The entries of the list from index from on lie below the folder of that length, which
    // stays for good: once they went, the folders between them and it are removed, never it.
    void KeepAbove(size_t from, size_t length)
    {
        for (size_t i = from; i < FPending.size(); ++i) FPending[i].KeptAbove = std::max(FPending[i].KeptAbove, length);
    }

    bool AnyBelow(size_t folder, PendingState state) const
    {
        for (size_t i = FPending[folder].Below; i < folder; ++i)
            if (FPending[i].State == state) return true;
        return false;
    }

    bool AnyFailedInside(const std::wstring& folder) const
    {
        for (const Pending& entry : FPending)
            if (entry.State == PendingState::Failed && IsBelow(entry.Path, folder)) return true;
        return false;
    }

    static bool IsBelow(const std::wstring& path, const std::wstring& folder)
    {
        return path.size() > folder.size() && path[folder.size()] == L'\\' && path.compare(0, folder.size(), folder) == 0;
    }

    // The file at FPath in the folder of handle parent; checkPlace: see Identify.
    void DeleteFileEntry(HANDLE parent, size_t parentLength, DWORD attributes, const TFileId& id, bool checkPlace)
    {
        DWORD error = 0;
        if (RemoveBelow(parent, parentLength, id, false, attributes, checkPlace, error)) {
            ++FResult.FilesDeleted;
            return;
        }
        if (Vanished(error)) return;
        if (Retryable(error) && SetPending(EntryKind::File, attributes, error, FPending.size(), id, checkPlace)) return;
        NoteLeftover(FPath, error);
    }

    // FPath is the folder; its contents have been walked, or it could not be read.
    void RemoveFolder(HANDLE parent, size_t parentLength, const TFileId& id, DWORD attributes, const Mark& before)
    {
        Announce(FPath);
        DWORD error = 0;
        const bool removed = RemoveBelow(parent, parentLength, id, true, attributes, false, error);
        FolderDone(removed, error, id, before);
    }

    void FolderDone(bool removed, DWORD error, const TFileId& id, const Mark& before)
    {
        if (removed) { ++FResult.FoldersDeleted; return; }
        if (Vanished(error)) return;
        // A folder kept only by the leftovers below it is not a leftover of its own, and one that
        // holds a spared file stays by design. It stays for good when something below it does;
        // otherwise only until the entries waiting below it went.
        if (FSparedCount > before.Spared || (error == ERROR_DIR_NOT_EMPTY && FKept > before.Kept)) {
            if (FFinal > before.Final) KeepAbove(before.Pending, FPath.size());
            return;
        }
        if (Retryable(error) && FFinal == before.Final && SetPending(EntryKind::Folder, 0, error, before.Pending, id))
            return;
        NoteLeftover(FPath, error);
        KeepAbove(before.Pending, FPath.size());
    }

    // The link at FPath in the folder of handle parent.
    void RemoveLinkEntry(HANDLE parent, size_t parentLength, const TFileId& id)
    {
        DWORD error = 0;
        if (RemoveLinkBelow(parent, parentLength, id, error)) { ++FResult.FilesDeleted; return; }
        LinkNotRemoved(error, id);
    }

    // The link at path, by its path (the root that is itself a link).
    void RemoveLink(const std::wstring& path, const TFileId& id)
    {
        DWORD error = 0;
        if (RemoveLinkAt(path, id, error)) { ++FResult.FilesDeleted; return; }
        LinkNotRemoved(error, id);
    }

    void LinkNotRemoved(DWORD error, const TFileId& id)
    {
        if (Vanished(error)) return;
        if (Retryable(error) && SetPending(EntryKind::Link, 0, error, FPending.size(), id)) return;
        NoteLeftover(FPath, error);
    }

    // Tries the entries set aside again, in rounds with growing waits, until all went or the
    // time is up; what still fails then has failed with the error of its last try.
    void RetryPending()
    {
        if (FPending.empty()) return;
        const ULONGLONG start = GetTickCount64();
        const ULONGLONG budget = FOptions.RetryMilliseconds;
        for (DWORD wait = 10; RetryRound(); wait = std::min<DWORD>(wait * 2, 250)) {
            const ULONGLONG spent = GetTickCount64() - start;
            if (spent >= budget) break;
            Sleep(DWORD(std::min<ULONGLONG>(wait, budget - spent)));
        }
        for (Pending& entry : FPending)
            if (entry.State == PendingState::Waiting) entry.State = PendingState::Failed;
    }

    // One try of each entry that waits, in the order the walk met them (a folder after what lay
    // in it); true while some still wait.
    bool RetryRound()
    {
        bool waiting = false;
        for (size_t i = 0; i < FPending.size(); ++i) {
            Pending& entry = FPending[i];
            if (entry.State != PendingState::Waiting) continue;
            if (entry.Path.size() > FRootLength) Announce(entry.Path);
            DWORD error = 0;
            bool removed = false;
            switch (entry.Kind) {
            case EntryKind::File:
                removed = RemoveAt(entry.Path, entry.Id, false, entry.Attributes, entry.CheckPlace, error);
                break;
            case EntryKind::Link: removed = RemoveLinkAt(entry.Path, entry.Id, error); break;
            case EntryKind::Folder: removed = RemoveAt(entry.Path, entry.Id, true, 0, false, error); break;
            }
            if (removed || Vanished(error)) {
                if (removed) ++(entry.Kind == EntryKind::Folder ? FResult.FoldersDeleted : FResult.FilesDeleted);
                entry.State = PendingState::Gone;
                continue;
            }
            entry.Error = error;
            // A folder waits as long as entries below it do.
            if (Retryable(error) ||
                (error == ERROR_DIR_NOT_EMPTY && entry.Kind == EntryKind::Folder && AnyBelow(i, PendingState::Waiting)))
                waiting = true;
            else
                entry.State = PendingState::Failed;
        }
        return waiting;
    }

    // The entries that failed for good are left over, told once each, in the order the walk met
    // them.
    void ReportFailed()
    {
        for (size_t i = 0; i < FPending.size(); ++i) {
            const Pending& entry = FPending[i];
            if (entry.State != PendingState::Failed) continue;
            if (entry.Kind == EntryKind::Folder) {
                for (size_t j = entry.Below; j < i; ++j)
                    FPending[j].KeptAbove = std::max(FPending[j].KeptAbove, entry.Path.size());
                if (entry.Error == ERROR_DIR_NOT_EMPTY && AnyBelow(i, PendingState::Failed)) continue;
            }
            NoteLeftover(entry.Path, entry.Error);
        }
    }

    // The folders that held entries which went on another try: from each such entry up to the
    // folder that stays for good or the root, every folder is removed once it is empty. A folder
    // that is not empty then is a leftover unless leftovers below it keep it.
    void RemoveEmptiedFolders()
    {
        std::vector<std::pair<std::wstring, DWORD>> stopped;   // where a way up ended: at most one per entry
        for (const Pending& entry : FPending) {
            if (entry.State != PendingState::Gone) continue;
            std::wstring folder = entry.Path;
            for (;;) {
                const size_t slash = folder.rfind(L'\\');
                if (slash == std::wstring::npos || slash <= FRootLength || slash <= entry.KeptAbove) break;
                folder.resize(slash);
                Announce(folder);
                DWORD error = 0;
                if (RemoveAt(folder, TFileId{}, true, 0, false, error)) { ++FResult.FoldersDeleted; continue; }
                // Gone already: removed on the way up of an earlier entry, which went on from there.
                if (!Vanished(error) &&
                    std::none_of(stopped.begin(), stopped.end(), [&folder](const auto& s) { return s.first == folder; }))
                    stopped.emplace_back(folder, error);
                break;
            }
        }
        // Deepest first, so that a folder kept by one left over below it is known as such.
        std::sort(stopped.begin(), stopped.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
        std::vector<std::wstring> left;
        for (const auto& stop : stopped) {
            const std::wstring& folder = stop.first;
            const DWORD error = stop.second;
            // Emptied later on the way up of another entry.
            if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
            if (error == ERROR_DIR_NOT_EMPTY &&
                (AnyFailedInside(folder) ||
                 std::any_of(left.begin(), left.end(), [&folder](const std::wstring& l) { return IsBelow(l, folder); })))
                continue;
            NoteLeftover(folder, error);
            left.push_back(folder);
        }
    }

    // The application's files at the top go last, and only when nothing else stayed.
    void RemoveLastAtTop()
    {
        if (FLast.empty()) return;
        if (FResult.LeftoverCount > 0) {
            FResult.LastKept = true;
            return;
        }
        FPending.clear();
        FPendingCharacters = 0;
        // Under Wine the scan before the walk left the links among them in place: each must
        // prove that it is no link before it is deleted as a file.
        for (const LastEntry& last : FLast) {
            FPath.resize(FRootLength);
            FPath.push_back(L'\\');
            FPath.append(last.Name);
            Announce(FPath);
            if (last.Attributes & FILE_ATTRIBUTE_REPARSE_POINT) RemoveLinkEntry(FRoot.Get(), FRootLength, last.Id);
            else DeleteFileEntry(FRoot.Get(), FRootLength, last.Attributes, last.Id, true);
        }
        RetryPending();
        ReportFailed();
        // Dangling links of those names, which Windows calls do not list, go last, as links.
        if (FFollowsLinks && FLinksKept) {
            FPath.resize(FRootLength);
            FResult.FilesDeleted += size_t(RunUnixScan(RemoveTopLinksScript, FPath, KeptLinkTests(false)).Removed);
        }
    }

    // By its path, checked against the identity its handle showed.
    void RemoveRoot()
    {
        FPath.resize(FRootLength);
        FRoot.Reset();
        DWORD error = 0;
        const TFileId id = FRootId;
        const bool removed = RemoveAt(FPath, id, true, 0, false, error);
        if (removed) {
            ++FResult.FoldersDeleted;
            FResult.RootRemoved = true;
            return;
        }
        if (Vanished(error)) {
            FResult.RootRemoved = true;
            return;
        }
        if (FSparedCount > 0 || (error == ERROR_DIR_NOT_EMPTY && FFinal > 0)) return;
        if (Retryable(error) && FFinal == 0) {
            FPending.clear();
            FPendingCharacters = 0;
            if (SetPending(EntryKind::Folder, 0, error, 0, id)) {
                RetryPending();
                FResult.RootRemoved = FPending.front().State == PendingState::Gone;
                ReportFailed();
                return;
            }
        }
        NoteLeftover(FPath, error);
    }

    std::wstring FPath;
    const size_t FRootLength;
    FileHandle FRoot;                      // the root, opened on itself
    TListing FRootListing;
    std::wstring FRootFinal;               // the root's final path: where the entries below must be
    TFileId FRootId;
    bool FRootIsLink = false;
    std::vector<Frame> FStack;             // FDepth of them in use: the folders the walk is in
    size_t FDepth = 0;
    TListingKind FKind = TListingKind::Unknown;
    TDisposal FDisposal;
    TDeleteResult FResult;
    const TDeleteOptions& FOptions;        // not owned: the caller's, for the length of the walk
    const std::vector<std::wstring> FSpared;   // below the root, as FPath continues: "\sub\name"
    const TLeftoverHandler& FOnLeftover;   // not owned: the caller's, for the length of the walk
    const std::function<void(const std::wstring&)> FBeforeEntry;
    const std::function<void(const std::wstring&)> FAfterListing;
    const bool FSetAside;                  // some entries are spared or go last
    const bool FFollowsLinks;              // Wine: handles on Unix links reach their targets
    bool FLinksKept = false;               // the scan for Unix links left some in place
    bool FCheckFileLinks = false;          // it could not clear the tree of them
    std::vector<LastEntry> FLast;          // the application's files met at the top
    std::vector<Pending> FPending;
    size_t FPendingCharacters = 0;
    size_t FKept = 0, FFinal = 0, FSparedCount = 0;       // only ever grow; see Mark
    std::vector<wchar_t> FResolved = std::vector<wchar_t>(MAX_PATH * 2);
    std::wstring FExpected;                // where the entry checked must be
};

} // namespace

TDeleteHooks& DeleteHooks()
{
    static TDeleteHooks hooks;
    return hooks;
}

std::wstring ShortcutTarget(const std::wstring& link, bool& isLink)
{
    isLink = false;
    ComScope com;
    ComPtr<IShellLinkW> shellLink;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shellLink.PutVoid())))
        return {};
    ComPtr<IPersistFile> file = shellLink.As<IPersistFile>();
    if (!file || FAILED(file->Load(link.c_str(), STGM_READ))) return {};
    isLink = true;
    std::wstring target(32768, L'\0');
    // The raw form: the path as the link stores it, not searched for where it may have moved.
    if (shellLink->GetPath(target.data(), int(target.size()), nullptr, SLGP_RAWPATH) != S_OK) return {};
    target.resize(wcslen(target.c_str()));
    return ExpandEnvironmentTokens(target);
}

std::wstring ToLongPath(const std::wstring& path)
{
    // "\\?\" means "exactly as written": such a path is neither resolved nor changed.
    if (StartsWith(path, L"\\\\?\\")) return path;
    const std::wstring full = FullPathOf(path);
    return full.empty() ? full : LongForm(full);
}

std::wstring ToPlainPath(const std::wstring& path)
{
    if (StartsWith(path, L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
    // Only a drive path has a plain form; a volume or device name keeps its prefix.
    if (StartsWith(path, L"\\\\?\\") && path.size() >= 6 && path[5] == L':') return path.substr(4);
    return path;
}

TDeleteResult DeleteFolderTree(const std::wstring& folder, const TDeleteOptions& options,
                               const TLeftoverHandler& onLeftover)
{
    std::wstring root = TreeRootOf(folder);
    if (root.empty()) RaiseLastOSError(ERROR_INVALID_NAME, folder);
    DWORD attributes = GetFileAttributesW(root.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) RaiseLastOSError(GetLastError(), folder);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) RaiseLastOSError(ERROR_DIRECTORY, folder);
    if (root.back() == L'\\') root.pop_back();
    TreeDeleter deleter(std::move(root), options, SparedBelow(folder, options.Spared), onLeftover);
    return deleter.Run(attributes);
}

TDeleteResult DeleteFolderTree(const std::wstring& folder, const TLeftoverHandler& onLeftover)
{
    static const TDeleteOptions defaults{};
    return DeleteFolderTree(folder, defaults, onLeftover);
}

bool RemoveLink(const std::wstring& path, unsigned long& error)
{
    std::wstring full = FullPathOf(path);
    while (full.size() > 3 && full.back() == L'\\') full.pop_back();
    if (full.empty()) {
        error = ERROR_INVALID_NAME;
        return false;
    }
    const std::wstring link = LongForm(full);
    const DWORD attributes = GetFileAttributesW(link.c_str());
    DWORD why = 0;
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            error = ERROR_NOT_A_REPARSE_POINT;
            return false;
        }
        if (RemoveLinkItself(link, why)) return true;
        error = why;
        return false;
    }
    // Under Wine a Unix link whose target is gone is not seen by Windows calls at all.
    if (WineUnixNameFunction() && RemoveUnixLink(link, why)) return true;
    error = why ? why : GetLastError();
    return false;
}

namespace {
// A read-only walk of the tree below root (a long-form path without a trailing backslash), depth
// first, with one find handle for each level: visit sees each entry's path and find data and
// tells whether to go on. Links and other reparse points are seen, never entered. False when a
// folder could not be read or visit stopped the walk.
bool WalkTreeReadOnly(std::wstring path, const std::function<bool(const std::wstring&, const WIN32_FIND_DATAW&)>& visit)
{
    path.reserve(1024);
    struct Level {
        FindHandle Find;
        size_t Length;
    };
    std::vector<Level> stack;
    WIN32_FIND_DATAW data;
    // Opens the folder at path, its first entry in data; false when it cannot be read. An empty
    // folder lists "." and ".."; a drive's root may list nothing at all.
    auto enter = [&]() {
        const size_t length = path.size();
        path.append(L"\\*");
        FindHandle find(FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                         FIND_FIRST_EX_LARGE_FETCH));
        const DWORD error = find ? 0 : GetLastError();
        path.resize(length);
        if (!find) return error == ERROR_FILE_NOT_FOUND;
        stack.push_back(Level{std::move(find), length});
        return true;
    };
    if (!enter()) return false;
    bool fresh = !stack.empty();   // data holds an entry not looked at yet
    while (!stack.empty()) {
        if (!fresh && !FindNextFileW(stack.back().Find.Get(), &data)) {
            if (GetLastError() != ERROR_NO_MORE_FILES) return false;
            stack.pop_back();
            continue;
        }
        fresh = false;
        const wchar_t* name = data.cFileName;
        if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
        path.resize(stack.back().Length);
        path.push_back(L'\\');
        path.append(name);
        if (!visit(path, data)) return false;
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        const size_t depth = stack.size();
        if (!enter()) return false;
        fresh = stack.size() > depth;
    }
    return true;
}

// The root of a read-only walk: an existing folder that is no link, in long form.
std::wstring WalkableRoot(const std::wstring& folder)
{
    std::wstring path = TreeRootOf(folder);
    if (path.empty()) return {};
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return {};
    if (path.back() == L'\\') path.pop_back();
    return path;
}
}

bool HoldsOnlyEmptyFolders(const std::wstring& folder)
{
    const std::wstring root = WalkableRoot(folder);
    if (root.empty()) return false;
    const bool onlyFolders = WalkTreeReadOnly(root, [](const std::wstring&, const WIN32_FIND_DATAW& data) {
        return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    });
    if (!onlyFolders) return false;
    // Under Wine a dangling Unix link is not even listed: the system's find sees every entry.
    if (WineUnixNameFunction()) {
        const TUnixScan scan = RunUnixScan(FindNonFolderScript, root, {});
        return scan.Complete && scan.Kept == 0;
    }
    return true;
}

TTreeCount CountFolderTree(const std::wstring& folder)
{
    TTreeCount count;
    const std::wstring root = WalkableRoot(folder);
    if (root.empty()) return count;
    count.Folders = 1;
    count.Complete = WalkTreeReadOnly(root, [&count](const std::wstring& path, const WIN32_FIND_DATAW& data) {
        const bool link = data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !link) {
            ++count.Folders;
            return true;
        }
        ++count.Files;
        if (link) return true;
        count.Bytes += (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        // Held by another program: opening it for delete, with every sharing allowed, is refused.
        // The handle deletes nothing and is closed at once.
        FileHandle probe(CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!probe && GetLastError() == ERROR_SHARING_VIOLATION) {
            if (count.Held.size() < MaxReportedLeftovers) count.Held.push_back(ToPlainPath(path));
            ++count.HeldCount;
        }
        return true;
    });
    return count;
}

// ---------------------------------------------------------------------------------------------
// Protected folders

namespace {

std::wstring KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR raw = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &raw);
    // The call hands out its buffer also when it fails.
    const TaskMemory owned(raw);
    return SUCCEEDED(hr) && raw ? std::wstring(raw) : std::wstring();
}

// Every known folder the system defines (each has its description under FolderDescriptions),
// so that folders added by later Windows versions or by programs are protected too. Virtual ones
// have no path. Asked one by one of the shell, without starting COM for its folder manager.
void AddEveryKnownFolder(std::vector<std::wstring>& raw)
{
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FolderDescriptions")) return;
    const TStringList ids = reg.GetKeyNames();
    reg.CloseKey();
    for (const std::wstring& text : ids) {
        KNOWNFOLDERID id;
        if (FAILED(IIDFromString(text.c_str(), &id))) continue;
        std::wstring path = KnownFolder(id);
        if (!path.empty()) raw.push_back(std::move(path));
    }
}

// The registry's list of the profiles on this computer: every user's profile (also of users
// that never logged on here since), the profiles folder and the Default and Public profiles.
void AddRegisteredProfiles(std::vector<std::wstring>& profiles, std::vector<std::wstring>& roots)
{
    const wchar_t* const key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly(key)) return;
    auto read = [&reg](const wchar_t* name) {
        try { return ExpandEnvironmentTokens(reg.ReadString(name)); } catch (const Exception&) { return std::wstring(); }
    };
    roots.push_back(read(L"ProfilesDirectory"));
    for (const wchar_t* name : {L"Default", L"Public", L"ProgramData"}) profiles.push_back(read(name));
    const TStringList users = reg.GetKeyNames();
    reg.CloseKey();
    for (const std::wstring& user : users) {
        if (!reg.OpenKeyReadOnly(std::wstring(key) + L"\\" + user)) continue;
        profiles.push_back(read(L"ProfileImagePath"));
        reg.CloseKey();
    }
}

struct TProtectedFolders {
    std::vector<std::wstring> Folders;       // protected, and so is every folder above one
    std::vector<std::wstring> Subtrees;      // protected with everything below them
    std::vector<std::wstring> ProfileRoots;  // every folder directly inside one is a user's profile
};

void Normalise(std::vector<std::wstring>& list)
{
    std::vector<std::wstring> out;
    for (const std::wstring& entry : list) {
        std::wstring folder = NormaliseFolderPath(entry);
        if (!folder.empty()) out.push_back(std::move(folder));
    }
    list = std::move(out);
}

void AddResolvedForms(std::vector<std::wstring>& list);

TProtectedFolders GatherProtectedFolders()
{
    TProtectedFolders result;
    std::vector<std::wstring>& raw = result.Folders;
    for (const wchar_t* name : {L"SystemDrive", L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432",
                                L"ProgramData", L"ALLUSERSPROFILE", L"PUBLIC", L"USERPROFILE", L"APPDATA",
                                L"LOCALAPPDATA", L"TEMP", L"TMP"})
        raw.push_back(EnvironmentValue(name));
    wchar_t buffer[MAX_PATH + 1];
    if (DWORD n = GetTempPathW(MAX_PATH, buffer); n && n < MAX_PATH) raw.emplace_back(buffer, n);
    static const KNOWNFOLDERID* const ids[] = {
        &FOLDERID_Desktop, &FOLDERID_Documents, &FOLDERID_Downloads, &FOLDERID_Music, &FOLDERID_Pictures,
        &FOLDERID_Videos, &FOLDERID_RoamingAppData, &FOLDERID_LocalAppData, &FOLDERID_LocalAppDataLow,
        &FOLDERID_StartMenu, &FOLDERID_Programs, &FOLDERID_Startup, &FOLDERID_Templates, &FOLDERID_Favorites,
        &FOLDERID_SendTo, &FOLDERID_Recent, &FOLDERID_Profile, &FOLDERID_Public, &FOLDERID_PublicDesktop,
        &FOLDERID_PublicDocuments, &FOLDERID_PublicDownloads, &FOLDERID_PublicMusic, &FOLDERID_PublicPictures,
        &FOLDERID_PublicVideos, &FOLDERID_ProgramData, &FOLDERID_CommonStartMenu, &FOLDERID_CommonPrograms,
        &FOLDERID_CommonStartup, &FOLDERID_CommonTemplates, &FOLDERID_CommonAdminTools, &FOLDERID_AdminTools,
        &FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX64, &FOLDERID_ProgramFilesX86, &FOLDERID_UserProgramFiles,
        &FOLDERID_Fonts, &FOLDERID_Links, &FOLDERID_SavedGames, &FOLDERID_Contacts, &FOLDERID_SavedSearches,
        &FOLDERID_Objects3D, &FOLDERID_Cookies, &FOLDERID_History, &FOLDERID_InternetCache, &FOLDERID_NetHood,
        &FOLDERID_PrintHood, &FOLDERID_CDBurning, &FOLDERID_Libraries,
    };
    for (const KNOWNFOLDERID* id : ids) raw.push_back(KnownFolder(*id));
    AddEveryKnownFolder(raw);
    for (int kind = 0; kind < UserFolderKindCount; ++kind) {
        try { raw.push_back(GetUserFolderPath(TUserFolderKind(kind))); } catch (const Exception&) {}
    }
    for (int kind = 0; kind < CommonFolderKindCount; ++kind) {
        try { raw.push_back(GetCommonFolderPath(TCommonFolderKind(kind))); } catch (const Exception&) {}
    }
    AddRegisteredProfiles(raw, result.ProfileRoots);

    // Windows and the files programs share: nothing below them belongs to one application.
    std::vector<std::wstring>& subtrees = result.Subtrees;
    for (const wchar_t* name : {L"SystemRoot", L"windir", L"CommonProgramFiles", L"CommonProgramFiles(x86)",
                                L"CommonProgramW6432"})
        subtrees.push_back(EnvironmentValue(name));
    if (UINT n = GetWindowsDirectoryW(buffer, MAX_PATH); n && n < MAX_PATH) subtrees.emplace_back(buffer, n);
    if (UINT n = GetSystemWindowsDirectoryW(buffer, MAX_PATH); n && n < MAX_PATH) subtrees.emplace_back(buffer, n);
    for (const KNOWNFOLDERID* id : {&FOLDERID_Windows, &FOLDERID_ProgramFilesCommon, &FOLDERID_ProgramFilesCommonX64,
                                    &FOLDERID_ProgramFilesCommonX86, &FOLDERID_UserProgramFilesCommon})
        subtrees.push_back(KnownFolder(*id));

    // The folder that holds the profiles, also where the system does not name it.
    result.ProfileRoots.push_back(KnownFolder(FOLDERID_UserProfiles));
    std::wstring profile = NormaliseFolderPath(EnvironmentValue(L"USERPROFILE"));
    if (profile.size() > 3) result.ProfileRoots.push_back(ExtractFilePath(profile));

    Normalise(result.Folders);
    Normalise(result.Subtrees);
    Normalise(result.ProfileRoots);
    AddResolvedForms(result.Folders);
    AddResolvedForms(result.Subtrees);
    AddResolvedForms(result.ProfileRoots);
    return result;
}

bool IsInside(std::wstring_view path, std::wstring_view folder)
{
    if (path.size() <= folder.size() || !SameText(path.substr(0, folder.size()), folder)) return false;
    // "C:\" ends with its backslash; any other folder is followed by one in a path below it.
    return folder.back() == L'\\' || path[folder.size()] == L'\\';
}

TFolderProtection CheckPathForm(const std::wstring& path)
{
    if (path.find(L'%') != std::wstring::npos) return TFolderProtection::UnexpandedToken;
    std::wstring p = path;
    std::replace(p.begin(), p.end(), L'/', L'\\');
    if (StartsWith(p, L"\\\\?\\") || StartsWith(p, L"\\\\.\\")) return TFolderProtection::NotAPlainPath;
    if (StartsWith(p, L"\\\\")) return TFolderProtection::NetworkPath;
    const bool drive = p.size() >= 3 && ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z')) &&
                       p[1] == L':' && p[2] == L'\\';
    if (!drive) return TFolderProtection::Relative;
    if (HasInvalidPathChars(p, 0)) return TFolderProtection::NotAPlainPath;
    return TFolderProtection::None;
}

// folder is normalised.
TFolderProtection CheckPlace(const std::wstring& folder, const TProtectedFolders& protectedFolders,
                             std::wstring* matched)
{
    auto found = [matched](TFolderProtection kind, const std::wstring& which) {
        if (matched) *matched = which;
        return kind;
    };
    UINT type = GetDriveTypeW(folder.substr(0, 3).c_str());
    if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE) return TFolderProtection::NotLocalDrive;
    if (folder.size() <= 3) return TFolderProtection::DriveRoot;
    for (const auto* list : {&protectedFolders.Folders, &protectedFolders.Subtrees, &protectedFolders.ProfileRoots})
        for (const std::wstring& system : *list)
            if (SameText(system, folder)) return found(TFolderProtection::SystemFolder, system);
    for (const std::wstring& system : protectedFolders.Subtrees)
        if (IsInside(folder, system)) return found(TFolderProtection::InsideSystemFolder, system);
    // Each folder right inside the profiles folder is somebody's profile, listed or not.
    const std::wstring parent = ExcludeTrailingBackslash(ExtractFilePath(folder));
    for (const std::wstring& root : protectedFolders.ProfileRoots)
        if (SameText(ExcludeTrailingBackslash(root), parent)) return found(TFolderProtection::SystemFolder, folder);
    for (const auto* list : {&protectedFolders.Folders, &protectedFolders.Subtrees, &protectedFolders.ProfileRoots})
        for (const std::wstring& system : *list)
            if (IsInside(system, folder)) return found(TFolderProtection::ParentOfSystemFolder, system);
    return TFolderProtection::None;
}

// Where an existing entry leads, links followed; empty when it cannot be opened (opened false)
// or its final path cannot be named.
std::wstring FinalPathOf(const std::wstring& path, bool& opened)
{
    FileHandle handle(CreateFileW(LongForm(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    opened = handle.Valid();
    if (!opened) return {};
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetFinalPathNameByHandleW(handle.Get(), final.data(), DWORD(final.size()),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return {};
        if (n < final.size()) { final.resize(n); break; }
        final.resize(n + 1);
    }
    return ToPlainPath(final);
}

// Where an existing folder leads: links anywhere in the path followed. Empty when there is no
// folder there to open; nothing when one is there but where it leads cannot be named (an error,
// a path too long to name). folder is normalised.
std::optional<std::wstring> ResolvedFolder(const std::wstring& folder)
{
    bool opened = false;
    std::wstring resolved = FinalPathOf(folder, opened);
    if (!resolved.empty()) return resolved;
    if (!opened) {
        // Nothing there is nothing to delete; anything else that cannot be opened is not known.
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::wstring();
        if (GetFileAttributesW(LongForm(folder).c_str()) == INVALID_FILE_ATTRIBUTES) return std::wstring();
        return std::nullopt;
    }
    // Wine names no final path past about MAX_PATH characters. The deepest folder above that it
    // names is resolved, and the rest of the path is followed by name when it holds no link.
    std::wstring head = folder;
    for (;;) {
        const size_t slash = head.rfind(L'\\');
        if (slash == std::wstring::npos || slash < 3) return std::nullopt;
        head.resize(slash);
        resolved = FinalPathOf(head, opened);
        if (!resolved.empty()) break;
    }
    const std::wstring tail = folder.substr(head.size());
    for (size_t at = tail.find(L'\\', 1);; at = tail.find(L'\\', at + 1)) {
        const DWORD attributes = GetFileAttributesW(LongForm(head + tail.substr(0, at)).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return std::nullopt;
        if (at == std::wstring::npos) break;
    }
    return ExcludeTrailingBackslash(resolved) + tail;
}

// The protected folders also where they lead: a known folder or the temporary folder reached
// through a link is compared in the form a folder that lies inside it resolves to.
void AddResolvedForms(std::vector<std::wstring>& list)
{
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
        const std::optional<std::wstring> resolved = ResolvedFolder(list[i]);
        if (!resolved || resolved->empty()) continue;
        std::wstring normal = NormaliseFolderPath(*resolved);
        if (!normal.empty() && !SameText(normal, list[i])) list.push_back(std::move(normal));
    }
}

} // namespace

std::wstring NormaliseFolderPath(const std::wstring& raw)
{
    std::wstring path = raw;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    if (CheckPathForm(path) != TFolderProtection::None) return {};
    std::wstring full = FullPathOf(path);
    if (full.size() < 3) return {};
    while (full.size() > 3 && full.back() == L'\\') full.pop_back();
    // Only a name with "~" can be a short name; the lookup costs a walk of the path.
    if (full.find(L'~') == std::wstring::npos) return full;
    // A path past MAX_PATH is asked in the "\\?\" form, which Wine does not expand.
    const std::wstring asked = full.size() < MAX_PATH ? full : LongForm(full);
    std::wstring longer(asked.size() + MAX_PATH, L'\0');
    DWORD n = GetLongPathNameW(asked.c_str(), longer.data(), DWORD(longer.size()));
    if (n > 0 && n < longer.size()) {
        longer.resize(n);
        full = ToPlainPath(longer);
        while (full.size() > 3 && full.back() == L'\\') full.pop_back();
    }
    return full;
}

bool IsSameOrInside(const std::wstring& path, const std::wstring& folder)
{
    const std::wstring a = NormaliseFolderPath(path), b = NormaliseFolderPath(folder);
    if (a.empty() || b.empty()) return false;
    return SameText(a, b) || IsInside(a, b);
}

std::optional<std::wstring> ResolvePath(const std::wstring& path)
{
    const std::wstring normal = NormaliseFolderPath(path);
    if (normal.empty()) return std::nullopt;
    std::optional<std::wstring> resolved = ResolvedFolder(normal);
    if (resolved && !resolved->empty()) {
        std::wstring again = NormaliseFolderPath(*resolved);
        if (again.empty()) return std::nullopt;
        return again;
    }
    return resolved;
}

bool IsLink(const std::wstring& path)
{
    std::wstring full = FullPathOf(path);
    while (full.size() > 3 && full.back() == L'\\') full.pop_back();
    if (full.empty()) return false;
    const DWORD attributes = GetFileAttributesW(LongForm(full).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

TFolderProtection CheckFolderProtection(const std::wstring& path, std::wstring* matched)
{
    if (TFolderProtection form = CheckPathForm(path); form != TFolderProtection::None) return form;
    const std::wstring folder = NormaliseFolderPath(path);
    if (folder.empty()) return TFolderProtection::NotAPlainPath;
    const TProtectedFolders protectedFolders = GatherProtectedFolders();
    if (TFolderProtection found = CheckPlace(folder, protectedFolders, matched); found != TFolderProtection::None)
        return found;
    // A link anywhere in the path may lead into a protected folder: check where it leads too. A
    // folder whose place cannot be named is not known to be harmless.
    const std::optional<std::wstring> place = ResolvedFolder(folder);
    if (!place) {
        if (matched) *matched = folder;
        return TFolderProtection::Unresolvable;
    }
    const std::wstring& resolved = *place;
    if (resolved.empty() || SameText(resolved, folder)) return TFolderProtection::None;
    if (TFolderProtection form = CheckPathForm(resolved); form != TFolderProtection::None) {
        if (matched) *matched = resolved;
        return form == TFolderProtection::NetworkPath ? TFolderProtection::NotLocalDrive : form;
    }
    TFolderProtection found = CheckPlace(NormaliseFolderPath(resolved), protectedFolders, matched);
    if (found == TFolderProtection::NotLocalDrive || found == TFolderProtection::DriveRoot) {
        if (matched) *matched = resolved;
    }
    return found;
}

} // namespace Varn::Files
