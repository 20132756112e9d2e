#include "Varn.Windows.h"
#include <algorithm>
#include <shellapi.h>
#include <shlobj.h>
#include <psapi.h>
#include <tlhelp32.h>
#include "Errors.h"
#include "Handles.h"
#include "Icons.h"
#include "Runtime.h"
#include "Screen.h"
#include "Strings.h"

namespace Varn::Windows {

using namespace Platform;

SystemCalls& System()
{
    static SystemCalls calls;
    return calls;
}

bool IsUserAdmin()
{
    // The table entry is null by default, and shell32's function is then called directly.
    auto call = System().IsUserAnAdmin ? System().IsUserAnAdmin : ::IsUserAnAdmin;
    return call() != FALSE;
}

DWORD StartProgram(const std::wstring& file, const std::wstring& commandLine, const std::wstring& folder,
                   const std::vector<HANDLE>& inherited, DWORD creationFlags, HANDLE* process)
{
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    // Only the handles named are passed on: anything else this process may have made inheritable
    // (a console's handles, a pipe of a script) stays here.
    std::vector<BYTE> attributes;
    std::vector<HANDLE> handles = inherited;
    bool listed = false;
    if (!handles.empty()) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attributes.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
        if (size && InitializeProcThreadAttributeList(list, 1, 0, &size)) {
            listed = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                               handles.size() * sizeof(HANDLE), nullptr, nullptr) != FALSE;
            if (listed) {
                startup.StartupInfo.cb = sizeof(STARTUPINFOEXW);
                startup.lpAttributeList = list;
                creationFlags |= EXTENDED_STARTUPINFO_PRESENT;
            } else {
                DeleteProcThreadAttributeList(list);
            }
        }
    }
    std::wstring command = commandLine;   // CreateProcessW may write into it
    PROCESS_INFORMATION info{};
    const BOOL started = System().CreateProcessProc(file.c_str(), command.data(), nullptr, nullptr,
                                                    handles.empty() ? FALSE : TRUE, creationFlags, nullptr,
                                                    folder.empty() ? nullptr : folder.c_str(),
                                                    &startup.StartupInfo, &info);
    const DWORD error = started ? 0 : GetLastError();
    if (listed) DeleteProcThreadAttributeList(startup.lpAttributeList);
    if (!started) return error ? error : ERROR_GEN_FAILURE;
    CloseHandle(info.hThread);
    if (process) *process = info.hProcess;
    else CloseHandle(info.hProcess);
    return 0;
}

bool ShellRun(const std::wstring& file, bool shown, const std::wstring& parameters, bool elevated,
              const std::wstring& folder)
{
    // The "runas" verb asks Windows for elevation; if the user declines, the call fails and the
    // result is false.
    const HINSTANCE result =
        System().ShellExecuteProc(nullptr, elevated ? L"runas" : L"open", file.c_str(), parameters.c_str(),
                                  folder.empty() ? nullptr : folder.c_str(), shown ? SW_SHOWNORMAL : SW_HIDE);
    // ShellExecute's result is an error code below 33.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

std::wstring GetParameter(int index)
{
    std::wstring p = index >= 1 ? ParamStr(index) : std::wstring();
    if (!p.empty() && p[0] == L'/') p[0] = L'-';
    return p;
}

std::wstring QuoteParameters(const std::vector<std::wstring>& parameters)
{
    std::wstring line;
    for (const std::wstring& p : parameters) {
        if (!line.empty()) line += L' ';
        if (!p.empty() && p.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
            line += p;
            continue;
        }
        // Inside quotes a run of backslashes is literal unless a quote follows it: then each
        // backslash is doubled and the quote escaped, as also before the closing quote.
        line += L'"';
        size_t backslashes = 0;
        for (wchar_t c : p) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
            else line.append(backslashes, L'\\');
            backslashes = 0;
            line += c;
        }
        line.append(backslashes * 2, L'\\');
        line += L'"';
    }
    return line;
}

std::vector<std::wstring> RestartParameters(const std::vector<std::wstring>& valueOptions)
{
    std::vector<std::wstring> result;
    const int count = ParamCount();
    bool value = false;   // this parameter is the value of the option before it
    for (int i = 1; i <= count; ++i) {
        std::wstring p = ParamStr(i);
        if (!value && p.size() >= 2 && p[0] == L'/' && p[1] == L'-') p[0] = L'-';
        const bool option = !value && p.size() >= 3 && p[0] == L'-' && p[1] == L'-';
        value = option && std::find(valueOptions.begin(), valueOptions.end(), AsciiLower(p.substr(2))) != valueOptions.end();
        result.push_back(std::move(p));
    }
    return result;
}

std::wstring ReassembleParameters(const std::vector<std::wstring>& valueOptions)
{
    return QuoteParameters(RestartParameters(valueOptions));
}

std::wstring SystemFolder()
{
    wchar_t buffer[MAX_PATH];
    const UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
    return n && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring(L"C:\\Windows\\System32");
}

static void RunTaskKill(int32_t pid, bool force)
{
    const std::wstring program = SystemFolder() + L"\\taskkill.exe";
    std::wstring command = L"\"" + program + L"\" /PID \"" + std::to_wstring(pid) + L"\"";
    if (force) command += L" /F";
    StartProgram(program, command, SystemFolder(), {}, CREATE_NO_WINDOW);
}

void TProcess::CloseProcess() const { RunTaskKill(PID, false); }
void TProcess::KillProcess() const { RunTaskKill(PID, true); }

HICON TProcess::GetIcon() const
{
    if (FileName.empty() || GetFileAttributesW(FileName.c_str()) == INVALID_FILE_ATTRIBUTES) return nullptr;
    // Release hands the icon over to the caller, who has to destroy it.
    return AssociatedIcon(FileName).Release();
}

std::wstring ProcessImagePath(HANDLE process)
{
    std::wstring path(1024, L'\0');
    for (;;) {
        DWORD n = DWORD(path.size());
        if (QueryFullProcessImageNameW(process, 0, path.data(), &n)) {
            path.resize(n);
            return path;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

std::vector<TProcess> GetProcessList(const std::wstring& pathsOf)
{
    std::vector<TProcess> list;
    FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return list;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL ok = Process32FirstW(snapshot.Get(), &entry); ok; ok = Process32NextW(snapshot.Get(), &entry)) {
        TProcess p;
        p.Module = entry.szExeFile;
        p.PID = int32_t(entry.th32ProcessID);
        p.Modules = int32_t(entry.th32ModuleID);
        p.Threads = int32_t(entry.cntThreads);
        p.ParentPID = int32_t(entry.th32ParentProcessID);
        p.Priority = int32_t(entry.pcPriClassBase);
        p.Flags = int32_t(entry.dwFlags);
        if (!pathsOf.empty() && SameText(p.Module, pathsOf)) {
            KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
            if (process) p.FileName = ProcessImagePath(process.Get());
        }
        list.push_back(std::move(p));
    }
    return list;
}

DWORD ParentProcessID()
{
    // The kernel keeps the number in the basic information of the process: one question, where
    // a snapshot of every process costs several milliseconds.
    struct BasicInformation {
        LONG_PTR ExitStatus;
        void* PebBaseAddress;
        ULONG_PTR AffinityMask;
        LONG_PTR BasePriority;
        ULONG_PTR UniqueProcessId;
        ULONG_PTR InheritedFromUniqueProcessId;
    };
    using QueryFn = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
        if (auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationProcess")))) {
            BasicInformation info{};
            if (query(GetCurrentProcess(), 0 /* ProcessBasicInformation */, &info, sizeof info, nullptr) >= 0)
                return DWORD(info.InheritedFromUniqueProcessId);
        }
    }
    FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    const DWORD self = GetCurrentProcessId();
    for (BOOL ok = Process32FirstW(snapshot.Get(), &entry); ok; ok = Process32NextW(snapshot.Get(), &entry))
        if (entry.th32ProcessID == self) return entry.th32ParentProcessID;
    return 0;
}

bool LoadFontResource(const std::wstring& resourceName)
{
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC info = FindResourceW(self, resourceName.c_str(), RT_RCDATA);
    HGLOBAL data = info ? LoadResource(self, info) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    // A failure at any step above ends here as null, so a missing resource raises, whereas data
    // that Windows does not accept as a font returns false below.
    if (!bytes) throw EResNotFound(L"Resource " + resourceName + L" not found");
    DWORD installed = 0;
    // The registration is kept until the process ends: the font is used for as long as windows exist.
    HANDLE font = System().AddFontMemResourceExProc(const_cast<void*>(bytes), SizeofResource(self, info), nullptr,
                                                    &installed);
    if (!font) return false;
    // The screen's font list was read before the font existed.
    Screen().ResetFonts();
    // Posted: a sent broadcast waits for every top-level window of the session, up to a second
    // for each slow one, and the fonts changed whatever they answer.
    PostMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
    return true;
}

} // namespace Varn::Windows
