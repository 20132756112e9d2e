/*
 * Wraps shell, process and font calls of Windows for the rest of the program. Starting programs,
 * ending processes and registering the font go through the table returned by System, so a replaced
 * entry affects every later call. Parameters are normalised one at a time by GetParameter and
 * joined again by ReassembleParameters. GetProcessList returns plain snapshots: a TProcess holds a
 * process ID, not an open handle, and its methods act on that ID or on the stored path.
 */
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

// Builds on GetParameter, so switches come out with "-": the parameters /a and "b c" become -a "b
// c".
std::wstring ReassembleParameters()
{
    std::wstring result;
    int count = ParamCount();
    for (int i = 1; i <= count; ++i) {
        std::wstring p = GetParameter(i);
        if (p.find(L' ') != std::wstring::npos) p = L"\"" + p + L"\"";
        result += p;
        if (i < count) result += L' ';
    }
    return result;
}

// Starts taskkill hidden and returns without waiting, so the process may still be running
// afterwards; a failure is not reported.
static void RunTaskKill(int32_t pid, bool force)
{
    std::wstring params = L"/PID \"" + std::to_wstring(pid) + L"\"";
    if (force) params += L" /F";
    System().ShellExecuteProc(nullptr, L"open", L"taskkill", params.c_str(), nullptr, SW_HIDE);
}

void TProcess::CloseProcess() const { RunTaskKill(PID, false); }
void TProcess::KillProcess() const { RunTaskKill(PID, true); }

HICON TProcess::GetIcon() const
{
    if (FileName.empty() || GetFileAttributesW(FileName.c_str()) == INVALID_FILE_ATTRIBUTES) return nullptr;
    // Release hands the icon over to the caller, who has to destroy it.
    return AssociatedIcon(FileName).Release();
}

std::vector<TProcess> GetProcessList()
{
    std::vector<TProcess> list;
    FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return list;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize is set beforehand.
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
        // Opening fails for processes this user may not query; they stay in the list with an empty
        // FileName.
        KernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, entry.th32ProcessID));
        if (process) {
            wchar_t path[MAX_PATH];
            // Returns the length copied, or 0 on failure, which leaves FileName empty.
            DWORD n = GetModuleFileNameExW(process.Get(), nullptr, path, MAX_PATH);
            p.FileName.assign(path, n);
        }
        list.push_back(std::move(p));
    }
    return list;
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
