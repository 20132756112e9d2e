#include "OrbituneFixture.h"
#include <shlobj.h>
#include <shobjidl.h>
#include <propsys.h>
#include <propvarutil.h>
#include <tlhelp32.h>
#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <vector>
#include "Errors.h"
#include "Handles.h"
#include "Icons.h"
#include "Registry.h"
#include "Strings.h"
#include "Varn.Files.h"
#include "TestSupport.h"

using TestSupport::EnvironmentValue;

using namespace Platform;

namespace Fixture {

namespace {

const wchar_t* const AppName = L"Varn's Orbitune";
const wchar_t* const LinkName = L"Varn's Orbitune.lnk";

// The default argument is evaluated at the call, so it picks up the last error of the API that
// just failed. Callers whose error arrives as a return code or an HRESULT have to pass it
// themselves.
[[noreturn]] void Fail(const std::wstring& what, DWORD error = GetLastError())
{
    throw std::runtime_error(ToUtf8(what + L": " + SysErrorMessage(error)));
}

// Shell folders through the shell itself, independent of the registry reading under test.
std::wstring ShellFolder(int csidl)
{
    wchar_t buffer[MAX_PATH];
    // CSIDL_FLAG_CREATE has the shell make a missing folder, so a fresh profile gives a path too.
    // An empty result means failure, which callers must check before they append to it.
    if (FAILED(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buffer))) return {};
    return buffer;
}

std::wstring DesktopFolder(Scope scope)
{
    return ShellFolder(scope == Scope::ThisUser ? CSIDL_DESKTOPDIRECTORY : CSIDL_COMMON_DESKTOPDIRECTORY);
}

std::wstring DataDir() { return EnvironmentValue(L"APPDATA") + L"\\Varnel Software\\Orbitune"; }

bool IsPlainDrivePath(const std::wstring& path)
{
    return path.size() >= 3 && path[1] == L':' && path[2] == L'\\' && path.find(L'/') == std::wstring::npos &&
           path.find(L"\\.\\") == std::wstring::npos && path.find(L"\\..\\") == std::wstring::npos &&
           !EndsWith(path, L"\\.") && !EndsWith(path, L"\\..");
}

// Folder by folder in the long form, so that deep trees and names such as "con" or "name." can
// be made; other paths (shares, relative ones) through the shell.
void MakeFolders(const std::wstring& path)
{
    if (!IsPlainDrivePath(path)) {
        int rc = SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
        if (rc != ERROR_SUCCESS && rc != ERROR_ALREADY_EXISTS && rc != ERROR_FILE_EXISTS) Fail(L"Cannot create " + path, DWORD(rc));
        return;
    }
    // For C:\a\b the search from index 3 finds the backslash at 4 and makes C:\a, then finds none
    // and makes the whole path, as substr takes npos for the rest. Starting at 3 skips the drive
    // root.
    for (size_t end = path.find(L'\\', 3);; end = path.find(L'\\', end + 1)) {
        const std::wstring folder = LongName(path.substr(0, end));
        if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            // An existing folder can also answer with another error, such as access denied for a
            // drive root, so a directory found at that path is accepted whatever the error was.
            const DWORD attributes = GetFileAttributesW(folder.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                Fail(L"Cannot create " + path.substr(0, end));
        }
        if (end == std::wstring::npos) break;
    }
}

// FALSE allows overwriting, so a second Install over the first can replace the programs.
void CopyInto(const std::wstring& from, const std::wstring& to)
{
    if (!CopyFileW(LongName(from).c_str(), LongName(to).c_str(), FALSE)) Fail(L"Cannot copy " + from + L" to " + to);
}

void SetAttributes(const std::wstring& path, DWORD attributes)
{
    if (!SetFileAttributesW(LongName(path).c_str(), attributes)) Fail(L"Cannot set attributes of " + path);
}

// The nested tree of the install folder: three levels below it, with protected entries.
struct TreeFile { const wchar_t* path; DWORD attributes; };
const TreeFile InstallTree[] = {
    {L"readme.txt", 0},
    {L"license.txt", FILE_ATTRIBUTE_READONLY},
    {L"Orbitune.ini", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
    {L"config\\defaults.json", 0},
    {L"config\\hidden.dat", FILE_ATTRIBUTE_HIDDEN},
    {L"config\\system.dat", FILE_ATTRIBUTE_SYSTEM},
    {L"lang\\en.lng", 0},
    {L"lang\\de.lng", 0},
    {L"lang\\fr.lng", FILE_ATTRIBUTE_READONLY},
    {L"lang\\ja.lng", 0},
    {L"plugins\\alpha\\plugin.dll", 0},
    {L"plugins\\alpha\\manifest.json", FILE_ATTRIBUTE_READONLY},
    {L"plugins\\beta\\plugin.dll", FILE_ATTRIBUTE_SYSTEM},
    {L"plugins\\beta\\manifest.json", 0},
    {L"resources\\icons\\16\\play.png", 0},
    {L"resources\\icons\\16\\pause.png", 0},
    {L"resources\\icons\\16\\stop.png", FILE_ATTRIBUTE_HIDDEN},
    {L"resources\\icons\\16\\next.png", 0},
    {L"resources\\icons\\32\\play.png", 0},
    {L"resources\\icons\\32\\pause.png", FILE_ATTRIBUTE_READONLY},
    {L"resources\\icons\\32\\stop.png", 0},
    {L"resources\\icons\\32\\next.png", 0},
    {L"resources\\icons\\48\\play.png", 0},
    {L"resources\\icons\\48\\pause.png", 0},
    {L"resources\\icons\\48\\stop.png", 0},
    {L"resources\\icons\\48\\next.png", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
    {L"cache\\deep\\deeper\\blob1.bin", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
    {L"cache\\deep\\deeper\\blob2.bin", 0},
};
const TreeFile DataTree[] = {
    {L"settings.json", 0},
    {L"library.db", 0},
    {L"playlists\\favourites.m3u", 0},
    {L"playlists\\recent.m3u", FILE_ATTRIBUTE_HIDDEN},
};

void WriteTree(const std::wstring& base, const TreeFile* files, size_t count)
{
    // Attributes follow the content, because a read-only file could not be opened for writing any
    // more. WriteFile makes the folders on the way, so the tables need to list files only.
    for (size_t i = 0; i < count; ++i) {
        std::wstring path = base + L"\\" + files[i].path;
        WriteFile(path, "Varn's Orbitune test content of " + ToUtf8(files[i].path) + "\r\n");
        if (files[i].attributes) SetAttributes(path, files[i].attributes);
    }
}

// Local statics exist from their first use on, whatever the order in which other static objects
// start. This one lock guards both lists: Install adds to them, ChangedNeighbours copies one,
// RemoveEverything copies and empties both.
std::mutex& MadeFoldersLock() { static std::mutex m; return m; }
std::vector<std::wstring>& MadeFolders() { static std::vector<std::wstring> v; return v; }
std::vector<std::wstring>& MadeNeighbours() { static std::vector<std::wstring> v; return v; }

// What a neighbour folder holds, relative to it; it ends in a folder of its own so a missing
// subfolder shows too.
const TreeFile NeighbourTree[] = {
    {L"notes.txt", 0},
    {L"Orbitune.exe", FILE_ATTRIBUTE_READONLY},   // looks like the application's, but is another's
    {L"keep\\inner.dat", FILE_ATTRIBUTE_HIDDEN},
};

// Install writes this text and ChangedNeighbours expects it, so both must take it from here. For
// notes.txt it is "neighbour notes.txt" and a line end.
std::string NeighbourContent(const wchar_t* relative) { return "neighbour " + ToUtf8(relative) + "\r\n"; }

// Every file below folder, relative to it, with its content.
void ReadTree(const std::wstring& folder, const std::wstring& relative, std::vector<std::pair<std::wstring, std::string>>& out)
{
    WIN32_FIND_DATAW data;
    FindHandle find(FindFirstFileW((LongName(folder + L"\\" + relative) + L"\\*").c_str(), &data));
    if (!find) return;
    do {
        std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ReadTree(folder, relative + name + L"\\", out);
            continue;
        }
        // A file that cannot be opened is still listed, with empty content, so it shows up as a
        // difference instead of vanishing from the list.
        FileHandle file(CreateFileW(LongName(folder + L"\\" + relative + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
        std::string content(data.nFileSizeLow, '\0');
        DWORD got = 0;
        if (file) ::ReadFile(file.Get(), content.data(), DWORD(content.size()), &got, nullptr);
        content.resize(got);
        out.emplace_back(relative + name, content);
    } while (FindNextFileW(find.Get(), &data));
}

void WriteRecord(const Installed& result)
{
    // A fresh record each time: no value of an earlier Install may survive.
    RegDeleteTreeW(result.hive, RecordKeyPath().c_str());
    TRegistry reg(KEY_ALL_ACCESS | KEY_WOW64_64KEY);
    reg.SetRootKey(result.hive);
    if (!reg.OpenKey(RecordKeyPath(), true)) Fail(L"Cannot create the install record", ERROR_ACCESS_DENIED);
    reg.WriteString(L"DisplayName", AppName);
    reg.WriteString(L"Publisher", L"Varnel Software");
    reg.WriteString(L"DisplayVersion", result.options.displayVersion);
    reg.WriteString(L"DisplayIcon", result.exePath + L",0");
    reg.WriteString(L"UninstallString", L"\"" + result.uninstallerPath + L"\"");
    reg.WriteString(L"QuietUninstallString", L"\"" + result.uninstallerPath + L"\" --silent");
    reg.WriteInteger(L"NoModify", 1);
    reg.WriteInteger(L"NoRepair", 1);
    if (result.options.writeInstallLocation)
        reg.WriteString(L"InstallLocation", result.installDir + (result.options.trailingBackslash ? L"\\" : L""));
}

// What Orbitune writes to register itself for notifications.
void WriteRegistration(Installed& result)
{
    std::wstring programs = ProgramsFolder(result.options.scope);
    if (programs.empty()) Fail(L"The Start-menu folder of the scope is unknown", ERROR_PATH_NOT_FOUND);
    MakeFolders(programs);
    result.programsLink = programs + L"\\" + LinkName;
    MakeShortcut(result.programsLink, result.exePath, AppModelID());

    result.notificationIcon = NotificationIconFile();
    MakeFolders(ExcludeTrailingBackslash(ExtractFilePath(result.notificationIcon)));
    IconHandle own = AssociatedIcon(result.exePath);
    try {
        SaveIconToFile(own ? own.Get() : LoadIconW(nullptr, IDI_APPLICATION), result.notificationIcon);
    } catch (const Exception& e) {
        Fail(L"Cannot write " + result.notificationIcon + L": " + e.Message(), ERROR_WRITE_FAULT);
    }

    RegKey key;
    LSTATUS rc = RegCreateKeyExW(result.hive, RegistrationKeyPath().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 key.Put(), nullptr);
    if (rc != ERROR_SUCCESS) Fail(L"Cannot create the registration key", DWORD(rc));
    auto put = [&](const wchar_t* name, const std::wstring& value) {
        rc = RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            DWORD((value.size() + 1) * sizeof(wchar_t)));
        if (rc != ERROR_SUCCESS) Fail(L"Cannot write the registration key", DWORD(rc));
    };
    put(L"DisplayName", AppName);
    put(L"IconUri", result.notificationIcon);
}

// Deletes a folder tree (links removed, never entered), retrying while entries are in use.
void RemoveFolder(const std::wstring& folder)
{
    if (folder.size() <= 3) return;
    WaitUntil([&] {
        if (!PathExists(folder)) return true;
        // An exception only means that this attempt failed; whether the folder is gone decides,
        // and WaitUntil tries again for up to 5 seconds. A folder that stays raises no error here,
        // so tests check with PathExists.
        try { Varn::Files::DeleteFolderTree(folder); } catch (const Exception&) {}
        return !PathExists(folder);
    }, 5000);
}

void RemoveFile(const std::wstring& path)
{
    WaitUntil([&] {
        if (!PathExists(path)) return true;
        // DeleteFileW refuses a read-only file, so the attributes are reset first. A file that
        // disappears in between counts as removed.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        return DeleteFileW(path.c_str()) || !PathExists(path);
    }, 5000);
}

// Ends processes by their file name, whoever started them, but not the caller itself.
// TerminateProcess only begins the ending, so each process is waited for: until it is gone its
// program file stays locked and RemoveFolder could not delete it.
void KillStandIns()
{
    FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    std::vector<DWORD> pids;
    for (BOOL ok = Process32FirstW(snapshot.Get(), &entry); ok; ok = Process32NextW(snapshot.Get(), &entry))
        if (SameText(entry.szExeFile, L"Orbitune.exe") && entry.th32ProcessID != GetCurrentProcessId())
            pids.push_back(entry.th32ProcessID);
    for (DWORD pid : pids) {
        KernelHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
        if (!process) continue;
        TerminateProcess(process.Get(), 1);
        WaitForSingleObject(process.Get(), 5000);
    }
}

using UnixNameFn = char*(CDECL*)(LPCWSTR);
// Wine's kernel32 exports this function and that of Windows does not. MakeDirectoryLink,
// MakeFileLink and WriteManyFiles take null as the sign to use the Windows API instead.
UnixNameFn WineUnixName()
{
    return reinterpret_cast<UnixNameFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
}

std::wstring UnixPath(UnixNameFn fn, const std::wstring& path)
{
    // The name comes from the process heap and belongs to the caller, so it is copied and then
    // freed.
    char* name = fn(path.c_str());
    if (!name) return {};
    std::wstring out = FromUtf8(name);
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

bool IsLinkEntry(const std::wstring& path)
{
    WIN32_FIND_DATAW data;
    // The search describes the entry itself and does not follow it, so a link whose target is gone
    // is recognised as well.
    FindHandle find(FindFirstFileW(path.c_str(), &data));
    return find && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Reads a child's output pipe until the child ended and the pipe is drained. Programs that the
// child started may keep the pipe open (the delayed self-delete), so after the child ended a
// short quiet spell ends the reading as well as the end of the pipe does. Without a reader the
// reading end is closed before the child starts, so every write of the child fails.
RunResult RunWithPipe(const std::wstring& application, std::wstring commandLine, DWORD timeoutMs, bool withReader = true)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readRaw = nullptr, writeRaw = nullptr;
    if (!CreatePipe(&readRaw, &writeRaw, &inherit, 0)) Fail(L"Cannot create a pipe");
    KernelHandle readEnd(readRaw), writeEnd(writeRaw);
    // The child must not inherit the reading end. Its own copy would keep the pipe alive, and its
    // writes would not fail after this side closes.
    SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);
    if (!withReader) readEnd.Reset();
    // Input comes from NUL, so a child that asks for a line gets the end of the input instead of
    // holding up the tests.
    FileHandle nul(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul.Get();
    startup.hStdOutput = writeEnd.Get();
    startup.hStdError = writeEnd.Get();
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, hence the copy taken by value. Inheritance
    // must be on for the standard handles to reach the child.
    if (!CreateProcessW(application.empty() ? nullptr : application.c_str(), commandLine.data(), nullptr, nullptr,
                        TRUE, 0, nullptr, nullptr, &startup, &info))
        Fail(L"Cannot start " + commandLine);
    KernelHandle process(info.hProcess), thread(info.hThread);
    // With a copy left open here, PeekNamedPipe below could never report that all writers are
    // gone.
    writeEnd.Reset();   // only the child holds the writing end now

    RunResult result;
    if (!withReader) {
        // There is nothing to drain, so the process alone decides. A killed child gets exit code
        // 1, and timedOut tells that apart from a 1 of its own.
        if (WaitForSingleObject(process.Get(), timeoutMs) != WAIT_OBJECT_0) {
            TerminateProcess(process.Get(), 1);
            WaitForSingleObject(process.Get(), 5000);
            result.timedOut = true;
        }
        GetExitCodeProcess(process.Get(), &result.exitCode);
        return result;
    }
    DWORD start = GetTickCount();
    DWORD quietSince = 0;
    bool ended = false;
    char buffer[4096];
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(readEnd.Get(), nullptr, 0, nullptr, &available, nullptr)) break;  // every writer gone
        // Reading no more than the peek announced keeps ReadFile from blocking. Output that
        // arrives after the child ended restarts the quiet spell.
        if (available) {
            DWORD got = 0;
            if (!ReadFile(readEnd.Get(), buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr)) break;
            result.output.append(buffer, got);
            quietSince = GetTickCount();
            continue;
        }
        if (!ended) {
            // The wait of 20 ms doubles as the pause between two looks at the pipe.
            ended = WaitForSingleObject(process.Get(), 20) == WAIT_OBJECT_0;
            if (ended) quietSince = GetTickCount();
            else if (GetTickCount() - start > timeoutMs) {
                TerminateProcess(process.Get(), 1);
                WaitForSingleObject(process.Get(), 5000);
                result.timedOut = true;
                ended = true;
                quietSince = GetTickCount();
            }
        } else {
            // If the child ends at 1,000 ms and a program it started writes at 1,200, the reading
            // goes on until just after 1,500.
            if (GetTickCount() - quietSince > 300) break;
            Sleep(10);
        }
    }
    // The loop can also end because the child closed its output before it exited, so the exit code
    // is fetched only after another wait. A killed child has been waited for already.
    WaitForSingleObject(process.Get(), result.timedOut ? 0 : timeoutMs);
    GetExitCodeProcess(process.Get(), &result.exitCode);
    return result;
}

std::wstring CmdExe()
{
    wchar_t system[MAX_PATH];
    UINT n = GetSystemDirectoryW(system, MAX_PATH);
    return std::wstring(system, n) + L"\\cmd.exe";
}

} // namespace

// With an ID, the link carries it as PKEY_AppUserModel_ID, as a registered application's does
// (Wine's property store keeps nothing; the file is the same either way there).
void MakeShortcut(const std::wstring& linkPath, const std::wstring& target, const std::wstring& appModelID)
{
    ComScope com;
    ComPtr<IShellLinkW> link;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid());
    if (FAILED(hr)) Fail(L"Cannot create a shell link object", DWORD(hr));
    link->SetPath(target.c_str());
    link->SetWorkingDirectory(ExcludeTrailingBackslash(ExtractFilePath(target)).c_str());
    link->SetDescription(AppName);
    link->SetIconLocation(target.c_str(), 0);
    if (!appModelID.empty()) {
        static const PROPERTYKEY AppUserModelIDKey = {
            {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};
        ComPtr<IPropertyStore> store = link.As<IPropertyStore>();
        PROPVARIANT value;
        if (!store || FAILED(InitPropVariantFromString(appModelID.c_str(), &value)))
            Fail(L"Cannot set the ID of " + linkPath, DWORD(E_NOINTERFACE));
        hr = store->SetValue(AppUserModelIDKey, value);
        PropVariantClear(&value);
        if (SUCCEEDED(hr)) hr = store->Commit();
        if (FAILED(hr)) Fail(L"Cannot set the ID of " + linkPath, DWORD(hr));
    }
    ComPtr<IPersistFile> file = link.As<IPersistFile>();
    if (!file) Fail(L"The shell link has no IPersistFile", DWORD(E_NOINTERFACE));
    hr = file->Save(linkPath.c_str(), TRUE);
    if (FAILED(hr)) Fail(L"Cannot save " + linkPath, DWORD(hr));
}


std::wstring BinDir()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A buffer that is too small is filled up and n equals its size, so only a smaller n means
        // that the path fitted. The sizes tried are 260, 520, 1,040 and so on.
        DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n < path.size()) { path.resize(n); break; }
        path.resize(path.size() * 2);
    }
    return ExcludeTrailingBackslash(ExtractFilePath(path));
}

std::wstring UninstallerExe() { return BinDir() + L"\\uninstaller.exe"; }

// Relative to a hive, which callers choose by scope: HKEY_CURRENT_USER for this user,
// HKEY_LOCAL_MACHINE for all users.
std::wstring RecordKeyPath() { return L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varn's Orbitune"; }

std::wstring ProgramsFolder(Scope scope)
{
    return ShellFolder(scope == Scope::ThisUser ? CSIDL_PROGRAMS : CSIDL_COMMON_PROGRAMS);
}

std::wstring AppModelID() { return L"com.varnelsoft.orbitune"; }

std::wstring RegistrationKeyPath() { return L"Software\\Classes\\AppUserModelId\\" + AppModelID(); }

bool RegistrationKeyExists(HKEY hive)
{
    RegKey key;
    return RegOpenKeyExW(hive, RegistrationKeyPath().c_str(), 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
}

std::wstring NotificationIconFile()
{
    return EnvironmentValue(L"LOCALAPPDATA") + L"\\Microsoft\\Windows\\Notifications\\ActionCenter\\" + AppModelID() + L".ico";
}

std::wstring DefaultInstallDir(Scope scope)
{
    return scope == Scope::ThisUser ? EnvironmentValue(L"LOCALAPPDATA") + L"\\Programs\\Varn's Orbitune"
                                    : EnvironmentValue(L"ProgramFiles") + L"\\Varn's Orbitune";
}

std::wstring LongName(const std::wstring& path)
{
    if (!IsPlainDrivePath(path)) return path;
    return L"\\\\?\\" + (path.size() > 3 ? ExcludeTrailingBackslash(path) : path);
}

void WriteFile(const std::wstring& path, const std::string& content)
{
    MakeFolders(ExcludeTrailingBackslash(ExtractFilePath(path)));
    // CREATE_ALWAYS is refused for an existing read-only file, and for a hidden or system one when
    // those attributes are not repeated. For a new file this call fails without consequence.
    SetFileAttributesW(LongName(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    FileHandle file(CreateFileW(LongName(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) Fail(L"Cannot write " + path);
    DWORD written = 0;
    if (!content.empty() && !::WriteFile(file.Get(), content.data(), DWORD(content.size()), &written, nullptr))
        Fail(L"Cannot write " + path);
}

Installed Install(const InstallOptions& options)
{
    Installed result;
    result.options = options;
    result.hive = options.scope == Scope::ThisUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    result.installDir = options.installDir.empty() ? DefaultInstallDir(options.scope) : options.installDir;
    while (result.installDir.size() > 3 && result.installDir.back() == L'\\') result.installDir.pop_back();
    result.exePath = result.installDir + L"\\Orbitune.exe";
    result.uninstallerPath = result.installDir + L"\\uninstaller.exe";
    result.dataDir = DataDir();
    {
        std::lock_guard<std::mutex> lock(MadeFoldersLock());
        MadeFolders().push_back(result.installDir);
    }

    if (!InThrowawayPrefix())
        throw std::runtime_error("refused: the fixture only installs inside the test harness's throwaway Wine prefix");
    result.neighbourDir = result.installDir + L" Extras";
    {
        std::lock_guard<std::mutex> lock(MadeFoldersLock());
        if (std::find(MadeNeighbours().begin(), MadeNeighbours().end(), result.neighbourDir) == MadeNeighbours().end())
            MadeNeighbours().push_back(result.neighbourDir);
    }
    for (const TreeFile& file : NeighbourTree) {
        const std::wstring path = result.neighbourDir + L"\\" + file.path;
        WriteFile(path, NeighbourContent(file.path));
        if (file.attributes) SetAttributes(path, file.attributes);
    }

    MakeFolders(result.installDir);
    CopyInto(BinDir() + L"\\Orbitune.exe", result.exePath);
    if (options.copyUninstaller)
        CopyInto(options.uninstallerFrom.empty() ? UninstallerExe() : options.uninstallerFrom, result.uninstallerPath);
    WriteTree(result.installDir, InstallTree, std::size(InstallTree));
    // A read-only, hidden folder as well: the delete must make folders deletable too.
    SetAttributes(result.installDir + L"\\cache\\deep", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);

    if (options.withData) WriteTree(result.dataDir, DataTree, std::size(DataTree));

    if (options.withShortcuts) {
        std::wstring desktop = DesktopFolder(options.scope), programs = ProgramsFolder(options.scope);
        if (desktop.empty() || programs.empty()) Fail(L"The shell folders of the scope are unknown", ERROR_PATH_NOT_FOUND);
        MakeFolders(desktop);
        MakeFolders(programs);
        result.desktopLink = desktop + L"\\" + LinkName;
        result.programsLink = programs + L"\\" + LinkName;
        MakeShortcut(result.desktopLink, result.exePath);
        MakeShortcut(result.programsLink, result.exePath);
    }

    if (options.withRegistration) WriteRegistration(result);

    WriteRecord(result);
    return result;
}

// Both signs are required: a function that Wine's ntdll exports, and a marker on drive C. On
// Windows itself the answer is false, so neither Install nor RemoveEverything can touch a real
// installation.
bool InThrowawayPrefix()
{
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine && GetFileAttributesW(L"C:\\varn-throwaway-test-prefix") != INVALID_FILE_ATTRIBUTES;
}

// Compares the names and contents found in each remembered neighbour with what Install wrote;
// attributes do not count. A missing folder yields an empty list and so is reported as changed.
// After RemoveEverything no neighbours are remembered and the result is empty.
std::vector<std::wstring> ChangedNeighbours()
{
    std::vector<std::wstring> neighbours;
    {
        std::lock_guard<std::mutex> lock(MadeFoldersLock());
        neighbours = MadeNeighbours();
    }
    std::vector<std::pair<std::wstring, std::string>> expected;
    for (const TreeFile& file : NeighbourTree) expected.emplace_back(file.path, NeighbourContent(file.path));
    std::sort(expected.begin(), expected.end());
    std::vector<std::wstring> changed;
    for (const std::wstring& folder : neighbours) {
        std::vector<std::pair<std::wstring, std::string>> found;
        ReadTree(folder, L"", found);
        // A directory search promises no order, so both lists are sorted before the comparison.
        std::sort(found.begin(), found.end());
        if (found != expected) changed.push_back(folder);
    }
    return changed;
}

void RemoveEverything()
{
    if (!InThrowawayPrefix())
        throw std::runtime_error("refused: the fixture only removes things inside the test harness's throwaway Wine prefix");
    KillStandIns();
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) RegDeleteTreeW(hive, RecordKeyPath().c_str());
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        RegKey key;
        if (RegOpenKeyExW(hive, RecordKeyPath().c_str(), 0, KEY_READ | KEY_WOW64_64KEY, key.Put()) == ERROR_SUCCESS) {
            key.Reset();
            RegDeleteKeyExW(hive, RecordKeyPath().c_str(), KEY_WOW64_64KEY, 0);
        }
    }
    std::vector<std::wstring> folders = {DefaultInstallDir(Scope::ThisUser), DefaultInstallDir(Scope::AllUsers), DataDir()};
    {
        std::lock_guard<std::mutex> lock(MadeFoldersLock());
        folders.insert(folders.end(), MadeFolders().begin(), MadeFolders().end());
        folders.insert(folders.end(), MadeNeighbours().begin(), MadeNeighbours().end());
        MadeFolders().clear();
        MadeNeighbours().clear();
    }
    for (const std::wstring& folder : folders) {
        // A test may have left a link in a folder's place.
        unsigned long error = 0;
        if (Varn::Files::IsLink(folder)) Varn::Files::RemoveLink(folder, error);
        RemoveFolder(folder);
    }
    if (unsigned long error = 0; Varn::Files::IsLink(EnvironmentValue(L"APPDATA") + L"\\Varnel Software"))
        Varn::Files::RemoveLink(EnvironmentValue(L"APPDATA") + L"\\Varnel Software", error);
    RemoveDirectoryW((EnvironmentValue(L"APPDATA") + L"\\Varnel Software").c_str());   // only when empty
    for (Scope scope : {Scope::ThisUser, Scope::AllUsers}) {
        RemoveFile(DesktopFolder(scope) + L"\\" + LinkName);
        RemoveFile(ProgramsFolder(scope) + L"\\" + LinkName);
    }
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) RegDeleteTreeW(hive, RegistrationKeyPath().c_str());
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) RegDeleteKeyW(hive, RegistrationKeyPath().c_str());
    RemoveFile(NotificationIconFile());
    RemoveFile(IncludeTrailingBackslash(EnvironmentValue(L"TEMP")) + L"uninstaller_temp.exe");
    // The folders of elevated runs' copies, in the system's temporary folder.
    const std::wstring systemTemp = IncludeTrailingBackslash(EnvironmentValue(L"SystemRoot")) + L"Temp\\";
    WIN32_FIND_DATAW data;
    FindHandle find(FindFirstFileW((systemTemp + L"varn-orbitune-*").c_str(), &data));
    if (find) {
        std::vector<std::wstring> copies;
        do {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) copies.push_back(systemTemp + data.cFileName);
        } while (FindNextFileW(find.Get(), &data));
        find.Reset();
        for (const std::wstring& copy : copies) RemoveFolder(copy);
    }
}

bool RecordExists(HKEY hive)
{
    RegKey key;
    return RegOpenKeyExW(hive, RecordKeyPath().c_str(), 0, KEY_READ | KEY_WOW64_64KEY, key.Put()) == ERROR_SUCCESS;
}

bool PathExists(const std::wstring& path)
{
    // In the long form: a plain "C:\\x\\con" would name the console device, "C:\\x\\name." the entry "name".
    const std::wstring asked = LongName(path);
    if (GetFileAttributesW(asked.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    // A link whose target is gone still exists as an entry.
    WIN32_FIND_DATAW data;
    FindHandle find(FindFirstFileW(ExcludeTrailingBackslash(asked).c_str(), &data));
    return find.Valid();
}

std::wstring StandInEventName(DWORD pid)
{
    return L"Local\\VarnOrbituneStandIn-" + std::to_wstring(pid);
}

DWORD StartStandIn(const std::wstring& exePath)
{
    std::wstring commandLine = L"\"" + exePath + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // Suspended until its event exists, so that it cannot set it before this waits for it.
    if (!CreateProcessW(exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &info))
        return 0;
    KernelHandle process(info.hProcess), thread(info.hThread);
    DWORD pid = info.dwProcessId;
    KernelHandle waiting(CreateEventW(nullptr, TRUE, FALSE, StandInEventName(pid).c_str()));
    ResumeThread(thread.Get());
    const HANDLE either[] = {waiting.Get(), process.Get()};
    if (!waiting || WaitForMultipleObjects(2, either, FALSE, 10000) != WAIT_OBJECT_0) return 0;
    // Running means it shows in a process snapshot, as the uninstaller looks for it.
    bool seen = WaitUntil([&] {
        FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        if (!snapshot) return false;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL ok = Process32FirstW(snapshot.Get(), &entry); ok; ok = Process32NextW(snapshot.Get(), &entry))
            if (entry.th32ProcessID == pid) return true;
        return false;
    }, 10000);
    return seen && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT ? pid : 0;
}

bool IsProcessAlive(DWORD pid)
{
    if (pid == 0) return false;
    // An ended process can still be opened while someone holds a handle to it, so opening alone
    // proves nothing and the wait decides.
    KernelHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    return process && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

// "C:\a b\t.exe" /t 0 becomes cmd.exe /s /c ""C:\a b\t.exe" /t 0", from which cmd strips only the
// outermost pair of quotes.
RunResult RunFromCmd(const std::wstring& commandLine, DWORD timeoutMs)
{
    // /s: cmd takes everything between the outer quotes as the command, quotes inside included.
    return RunWithPipe(CmdExe(), L"cmd.exe /s /c \"" + commandLine + L"\"", timeoutMs);
}

RunResult RunDirect(const std::wstring& exe, const std::wstring& args, DWORD timeoutMs)
{
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!args.empty()) commandLine += L" " + args;
    return RunWithPipe(exe, commandLine, timeoutMs);
}

// Checks at once, then every 50 ms, and a last time when the limit is reached, so a condition that
// came true during the last pause still counts. The unsigned difference survives the wrap of the
// tick counter: from 0xFFFFFFF0 to 0x10 is 32 ms.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (GetTickCount() - start >= timeoutMs) return condition();
        Sleep(50);
    }
}

namespace {
// Runs a shell script under Wine with two path arguments given as Windows paths. Wine starts
// Unix programs but cannot wait for them: the script's last act makes "<second>.made", which
// is waited for and removed. Nor does Wine give a process for one: what it leaves in the process
// information is whatever lay on its stack, at times a handle the caller holds, so none of it is
// closed (a test that makes a link while a tree delete runs would lose one of the walk's folders).
bool RunUnixScript(const std::wstring& script, const std::wstring& first, const std::wstring& second,
                   DWORD timeoutMs = 10000)
{
    UnixNameFn unixName = WineUnixName();
    if (!unixName) return false;
    const std::wstring a = UnixPath(unixName, first), b = UnixPath(unixName, second);
    if (a.empty() || b.empty() || (a + b).find(L'"') != std::wstring::npos) return false;
    const std::wstring marker = second + L".made";
    DeleteFileW(marker.c_str());
    std::wstring commandLine = L"/bin/sh -c \"" + script + L" && touch \\\"$2.made\\\"\" sh \"" + a + L"\" \"" + b + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &info))
        return false;
    const bool made = WaitUntil([&] { return GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES; }, timeoutMs);
    DeleteFileW(marker.c_str());
    return made;
}

// The target is $1 and the link $2, so callers pass the target first. The -- keeps a name that
// begins with a dash from being read as an option.
const wchar_t* const UnixLinkScript = L"ln -s -- \\\"$1\\\" \\\"$2\\\"";
}

bool MakeDirectoryLink(const std::wstring& link, const std::wstring& target)
{
    // Success of the script is not enough: the new entry must also show as a reparse point, which
    // is what code that refuses to enter links looks for.
    if (WineUnixName()) return RunUnixScript(UnixLinkScript, target, link) && IsLinkEntry(link);
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        return false;
    return IsLinkEntry(link);
}

bool MakeFileLink(const std::wstring& link, const std::wstring& target)
{
    if (WineUnixName()) return RunUnixScript(UnixLinkScript, target, link);
    return CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != FALSE;
}

RunResult RunFromCmdWithoutReader(const std::wstring& commandLine, DWORD timeoutMs)
{
    // Output stays empty in the result; only the exit code and timedOut say how the run went.
    return RunWithPipe(CmdExe(), L"cmd.exe /s /c \"" + commandLine + L"\"", timeoutMs, false);
}

} // namespace Fixture

namespace Fixture {

// Returns the full paths of the files it wrote, in plain form without the long prefix. Folders are
// not listed, not even the one left empty at the bottom.
std::vector<std::wstring> WriteHostileEntries(const std::wstring& folder, Hostile kind)
{
    std::vector<std::wstring> files;
    auto file = [&](const std::wstring& relative, DWORD attributes = 0) {
        const std::wstring path = folder + L"\\" + relative;
        WriteFile(path, "hostile entry " + ToUtf8(relative) + "\r\n");
        if (attributes) SetAttributes(path, attributes);
        files.push_back(path);
    };
    switch (kind) {
    case Hostile::LongPaths: {
        // 30 levels of 40 characters: past MAX_PATH at the seventh, past 1,040 by the last.
        std::wstring deep = L"deep";
        for (int level = 0; level < 30; ++level) {
            // Counting from 100 keeps every number at three digits and so every level at the same
            // length. After level 5 the relative path has 4 + 6 * 41 = 250 characters, backslashes
            // included.
            deep += L"\\level " + std::to_wstring(100 + level) + L" " + std::wstring(30, L'x');
            if (level == 5 || level == 12) file(deep + L"\\at level " + std::to_wstring(level) + L".txt");
            if (level == 20) file(deep + L"\\read-only.txt", FILE_ATTRIBUTE_READONLY);
        }
        file(deep + L"\\deepest.txt", FILE_ATTRIBUTE_HIDDEN);
        MakeFolders(folder + L"\\" + deep + L"\\empty at the bottom");
        // Each name stays below the usual limit of 255 for one component, but together they make
        // 200 + 1 + 204 = 405 characters.
        file(std::wstring(200, L'n') + L"\\" + std::wstring(200, L'm') + L".dat");
        break;
    }
    case Hostile::OddNames:
        // These names last only because WriteFile uses the long form: otherwise the trailing dots
        // and blanks would be dropped and con or aux would mean a device.
        for (const wchar_t* name : {L"trailing dot.", L"trailing blank ", L"two dots..", L"con", L"nul.txt", L"aux",
                                    L"COM1.log", L"lpt9", L"folder.\\prn", L"folder.\\inner \\file.", L"lpt1\\com9",
                                    L"blank \\aux.dat"})
            file(name);
        SetAttributes(folder + L"\\nul.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
        break;
    case Hostile::NonAscii:
        for (const wchar_t* name : {L"日本語のフォルダ\\設定ファイル.json", L"Café déjà vu.txt", L"Ünïcödé\\naïve résumé.md",
                                    L"🎵 Playlists 🎶\\🎸 rock.m3u", L"emoji 😀.dat", L"混合 mixed\\ça va.txt"})
            file(name);
        break;
    }
    return files;
}

// Makes empty files in each top folder and each of its subfolders: 2 top folders, 3 subfolders and
// 4 files per folder give 2 * (1 + 3) * 4 = 32 files.
bool WriteManyFiles(const std::wstring& folder, int topFolders, int subFolders, int filesPerFolder)
{
    MakeFolders(folder);
    if (!WineUnixName()) {
        for (int a = 0; a < topFolders; ++a) {
            const std::wstring top = folder + L"\\d" + std::to_wstring(a);
            // The pass with -1 stands for the top folder itself, so its files are written by the
            // same inner loop.
            for (int b = -1; b < subFolders; ++b) {
                const std::wstring dir = b < 0 ? top : top + L"\\s" + std::to_wstring(b);
                for (int f = 0; f < filesPerFolder; ++f) WriteFile(dir + L"\\f" + std::to_wstring(f) + L".dat", "");
            }
        }
        return true;
    }
    // One folder list and one file list, each handed to a few mkdir and touch processes.
    const std::wstring range = [](int n) { return L"$(seq 0 " + std::to_wstring(n - 1) + L")"; }(topFolders);
    // For 3 subfolders the shell loops over seq 0 2, that is 0, 1 and 2. For none the list is
    // empty and the loop body does not run.
    const std::wstring subs = subFolders > 0 ? L"$(seq 0 " + std::to_wstring(subFolders - 1) + L")" : L"";
    const std::wstring names = filesPerFolder > 0 ? L"$(seq 0 " + std::to_wstring(filesPerFolder - 1) + L")" : L"";
    // After the cd the names are relative and free of blanks and quotes, so xargs cannot split
    // them wrongly. The folders must all exist before touch starts.
    const std::wstring script =
        L"cd \\\"$1\\\" && for a in " + range + L"; do echo d$a; for b in " + subs + L"; do echo d$a/s$b; done; done"
        L" | xargs mkdir -p && for a in " + range + L"; do for f in " + names + L"; do echo d$a/f$f.dat; done; for b in " +
        subs + L"; do for f in " + names + L"; do echo d$a/s$b/f$f.dat; done; done; done | xargs touch";
    // The second path only lends its name to the marker, which therefore lies beside the folder
    // and not among the files in it.
    return RunUnixScript(script, folder, folder + L"-list", 300000);
}

// Shares reading, writing and deleting, so a file that another process has open can be read if
// that process allows it. A file that cannot be opened gives the same empty string as an empty
// one.
std::string ReadWholeFile(const std::wstring& path)
{
    FileHandle file(CreateFileW(LongName(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return {};
    std::string content;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got) content.append(buffer, got);
    return content;
}

} // namespace Fixture
