// A library that someone placed beside the program under the name of a system library it uses
// (in the install folder, or in %TEMP% beside the temporary copy). Loaded, it appends its own path
// as a line to %TEMP%\varn-planted-dll-marks.txt and ends the process at once with code 77: it has
// none of the real library's functions, so a program that went on with it would only crash on the
// first call (and under Wine wait in the debugger for no one). The mark shows that it was loaded
// whichever way the run ends.
#include <windows.h>
#include "Handles.h"

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t path[MAX_PATH] = L"";
    const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    char line[4 * MAX_PATH + 2];
    int bytes = WideCharToMultiByte(CP_UTF8, 0, path, int(length), line, sizeof line - 2, nullptr, nullptr);
    line[bytes++] = '\r';
    line[bytes++] = '\n';
    wchar_t mark[MAX_PATH + 32] = L"";
    const DWORD temp = GetTempPathW(MAX_PATH, mark);
    if (temp > 0 && temp < MAX_PATH) {
        lstrcpyW(mark + temp, L"varn-planted-dll-marks.txt");
        Platform::FileHandle file(CreateFileW(mark, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (file) WriteFile(file.Get(), line, DWORD(bytes), &written, nullptr);
    }
    TerminateProcess(GetCurrentProcess(), 77);
    return FALSE;
}
