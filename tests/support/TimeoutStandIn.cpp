// Stands in for the system's timeout.exe, which Wine lacks: "timeout /t N [/nobreak]" waits N
// seconds and ends with 0, so the delayed self-deletion behaves as it does on Windows.
#include <windows.h>
#include <cwchar>
#include <cwctype>
#include <cstdio>

static bool IsOption(const wchar_t* arg, const wchar_t* name)
{
    return (arg[0] == L'/' || arg[0] == L'-') && _wcsicmp(arg + 1, name) == 0;
}

static bool ParseSeconds(const wchar_t* text, long& seconds)
{
    wchar_t* end = nullptr;
    seconds = std::wcstol(text, &end, 10);
    return end != text && *end == 0 && seconds >= -1 && seconds <= 99999;
}

int wmain(int argc, wchar_t** argv)
{
    long seconds = 0;
    bool haveTime = false;
    for (int i = 1; i < argc; ++i) {
        if (IsOption(argv[i], L"nobreak")) continue;
        if (IsOption(argv[i], L"t") && i + 1 < argc && ParseSeconds(argv[i + 1], seconds)) { haveTime = true; ++i; continue; }
        if (!haveTime && ParseSeconds(argv[i], seconds)) { haveTime = true; continue; }
        std::fwprintf(stderr, L"ERROR: Invalid syntax.\n");
        return 1;
    }
    if (!haveTime) {
        std::fwprintf(stderr, L"ERROR: Invalid syntax.\n");
        return 1;
    }
    if (seconds < 0) for (;;) Sleep(INFINITE);   // "-1": wait for ever (no key to wait for here)
    Sleep(DWORD(seconds) * 1000);
    return 0;
}
