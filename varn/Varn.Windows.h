// Process and elevation helpers: administrator check, starting programs through the shell,
// the program's own parameters for a restart, the process list and ending a process, and
// registering a font that the program carries.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <windows.h>
#include <shellapi.h>

namespace Varn::Windows {

// The system calls these helpers make, replaceable by tests: Wine is always elevated and its
// "runas" never asks, and the program's own font always registers, so those paths can only be
// checked through this table.
struct SystemCalls {
    BOOL(WINAPI* IsUserAnAdmin)() = nullptr;   // null: shell32's own
    HINSTANCE(WINAPI* ShellExecuteProc)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT) = ::ShellExecuteW;
    HANDLE(WINAPI* AddFontMemResourceExProc)(PVOID, DWORD, PVOID, DWORD*) = ::AddFontMemResourceEx;
    // A policy that forbids programs in a folder, or a start that fails, is shown through this.
    BOOL(WINAPI* CreateProcessProc)(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD,
                                    LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION) = ::CreateProcessW;
};
SystemCalls& System();

struct TProcess {
    std::wstring Module;     // executable file name from the snapshot, no folder
    std::wstring FileName;   // full path of the executable; empty when it was not asked for or cannot be read
    std::wstring Command;    // left empty: nothing reads it
    int32_t PID = 0;
    int32_t ParentPID = 0;
    int32_t Modules = 0;
    int32_t Threads = 0;
    int32_t Priority = 0;
    int32_t Flags = 0;

    void CloseProcess() const;   // asks it to end (taskkill)
    void KillProcess() const;    // forces it to end (taskkill /F)
    HICON GetIcon() const;       // caller owns the icon; null when FileName does not exist
    void Clear() { *this = TProcess(); }
};

bool IsUserAdmin();
// The system's own folder of programs (System32), no trailing backslash. The programs this one
// starts (cmd, timeout, taskkill) are started from there by their full path, and in it: a
// program of that name in the working folder or on PATH is never taken instead.
std::wstring SystemFolder();
// Starts file with commandLine (which begins with the program's name, as the started program
// reads it) in folder, handing it exactly the handles in inherited and no other. 0 when it
// started, otherwise the Win32 error; process receives the new process when given.
DWORD StartProgram(const std::wstring& file, const std::wstring& commandLine, const std::wstring& folder,
                   const std::vector<HANDLE>& inherited, DWORD creationFlags, HANDLE* process = nullptr);
// True when the shell started it.
bool ShellRun(const std::wstring& file, bool shown, const std::wstring& parameters, bool elevated,
              const std::wstring& folder);
// Parameter i (1-based) with a leading "/" turned into "-"; empty past the last one.
std::wstring GetParameter(int index);
// One command-line text that the started program reads back (by CommandLineToArgvW's rules) as
// exactly these parameters: blanks, tabs, empty values, quotes and backslashes before a quote
// included.
std::wstring QuoteParameters(const std::vector<std::wstring>& parameters);
// This run's parameters as a restart gets them: an option name written with a leading slash
// ("/-silent") as "--silent"; every other parameter as it was given, the value after each option
// named in valueOptions (lower case, without "--") included, whatever it looks like.
std::vector<std::wstring> RestartParameters(const std::vector<std::wstring>& valueOptions = {});
// QuoteParameters(RestartParameters(valueOptions)).
std::wstring ReassembleParameters(const std::vector<std::wstring>& valueOptions = {});
// Every process of the snapshot, in its order. FileName is read (with the least access that
// names an executable, never the right to read a process's memory) only for the processes whose
// Module is pathsOf, letter case ignored: a list of the whole system opens no process.
std::vector<TProcess> GetProcessList(const std::wstring& pathsOf = {});
// The full path of the process's executable; empty when it cannot be read. The handle needs
// PROCESS_QUERY_LIMITED_INFORMATION.
std::wstring ProcessImagePath(HANDLE process);
// The number of the process that started this one; 0 when it cannot be told.
DWORD ParentProcessID();
// Registers the RCDATA resource name of the program as a private font of this process, for as
// long as it runs; raises when the resource is missing.
bool LoadFontResource(const std::wstring& resourceName);

} // namespace Varn::Windows
