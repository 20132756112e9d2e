// The uninstaller as a standard user runs it: not an administrator, write access to the
// all-users install record refused, and the elevation prompt recorded (in
// %TEMP%\uninstaller_seamed_calls.txt, one "verb|file|parameters" line per shell call and one
// "start|file|command line" line per program started directly) instead of shown.
// With VARN_SEAMED_RUNAS=declined the person at the prompt says no.
#include <windows.h>
#include <cstdio>
#include <string>
#include "Errors.h"
#include "DllSearch.h"
#include "MainUnit.h"
#include "Registry.h"
#include "Varn.Windows.h"

// As in the program's own entry: before anything else runs, every library comes from System32.
namespace {
[[gnu::constructor(101)]] void LibrariesFromSystem32Only() { Platform::LoadLibrariesFromSystem32Only(); }
} // namespace

namespace {
HINSTANCE WINAPI RecordingShellExecute(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR params, LPCWSTR dir, INT show)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring log = std::wstring(temp) + L"uninstaller_seamed_calls.txt";
    std::string line = Platform::ToUtf8(std::wstring(verb ? verb : L"") + L"|" + (file ? file : L"") + L"|" +
                                        (params ? params : L"")) + "\n";
    if (FILE* f = _wfopen(log.c_str(), L"ab")) { fwrite(line.data(), 1, line.size(), f); fclose(f); }
    if (verb && std::wstring(verb) == L"runas") {
        wchar_t answer[16] = L"";
        GetEnvironmentVariableW(L"VARN_SEAMED_RUNAS", answer, 16);
        if (std::wstring(answer) == L"declined") {
            SetLastError(ERROR_CANCELLED);
            return reinterpret_cast<HINSTANCE>(SE_ERR_ACCESSDENIED);
        }
        return reinterpret_cast<HINSTANCE>(42);
    }
    return ShellExecuteW(owner, verb, file, params, dir, show);
}

BOOL WINAPI RecordingCreateProcess(LPCWSTR file, LPWSTR command, LPSECURITY_ATTRIBUTES process, LPSECURITY_ATTRIBUTES thread,
                                   BOOL inherit, DWORD flags, LPVOID environment, LPCWSTR folder, LPSTARTUPINFOW startup,
                                   LPPROCESS_INFORMATION info)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring log = std::wstring(temp) + L"uninstaller_seamed_calls.txt";
    std::string line = Platform::ToUtf8(L"start|" + std::wstring(file ? file : L"") + L"|" + (command ? command : L"")) + "\n";
    if (FILE* f = _wfopen(log.c_str(), L"ab")) { fwrite(line.data(), 1, line.size(), f); fclose(f); }
    return CreateProcessW(file, command, process, thread, inherit, flags, environment, folder, startup, info);
}

LSTATUS WINAPI StandardUserOpen(HKEY key, LPCWSTR sub, DWORD options, REGSAM sam, PHKEY out)
{
    bool writes = sam & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY | DELETE | WRITE_DAC);
    if (writes && key == HKEY_LOCAL_MACHINE) return ERROR_ACCESS_DENIED;
    return RegOpenKeyExW(key, sub, options, sam, out);
}
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    Varn::Windows::System().IsUserAnAdmin = []() WINAPI -> BOOL { return FALSE; };
    Varn::Windows::System().ShellExecuteProc = RecordingShellExecute;
    Varn::Windows::System().CreateProcessProc = RecordingCreateProcess;
    Platform::Registry().OpenKeyEx = StandardUserOpen;
    return MainUnit::Run();
}
