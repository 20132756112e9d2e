// Start-up and memory of window programs, side by side in one run: each program is started
// RUNS times (alternating, so a busy machine weighs on all of them alike), the time from
// CreateProcess to its first frame on the screen is measured (the program signals a named event
// when that frame is drawn), then its peak working set is read and it is closed.
//   StartupBench RUNS NAME=EXE [ARGS...] [NAME=EXE [ARGS...]] ...
// Each program spec is one argument: "NAME=C:\path\prog.exe --option"; the benchmark adds
// "--first-frame-event <event>".
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {
double NowMs()
{
    static const double f = [] { LARGE_INTEGER x; QueryPerformanceFrequency(&x); return double(x.QuadPart); }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / f;
}

struct Program {
    std::wstring Name, CommandLine;
    std::vector<double> Times;
    std::vector<double> PeakMb;
};

BOOL CALLBACK CloseWindowsOf(HWND window, LPARAM pid)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == DWORD(pid)) PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

bool RunOnce(Program& p, int serial)
{
    const std::wstring event = L"Local\\varn-first-frame-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                               std::to_wstring(serial);
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, event.c_str());
    std::wstring command = p.CommandLine + L" --first-frame-event " + event;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const double start = NowMs();
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::fwprintf(stderr, L"cannot start %ls\n", command.c_str());
        CloseHandle(ready);
        return false;
    }
    HANDLE both[] = {ready, pi.hProcess};
    const DWORD which = WaitForMultipleObjects(2, both, FALSE, 60000);
    const double elapsed = NowMs() - start;
    bool ok = which == WAIT_OBJECT_0;
    if (ok) {
        p.Times.push_back(elapsed);
        // Give it a moment to finish the frames of its start, then read its peak.
        Sleep(300);
        PROCESS_MEMORY_COUNTERS pmc{};
        pmc.cb = sizeof pmc;
        if (GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof pmc)) p.PeakMb.push_back(double(pmc.PeakWorkingSetSize) / 1048576.0);
    } else {
        std::fwprintf(stderr, L"%ls did not signal its first frame\n", p.Name.c_str());
    }
    EnumWindows(CloseWindowsOf, LPARAM(pi.dwProcessId));
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(ready);
    return ok;
}

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: StartupBench RUNS NAME=\"EXE ARGS\" ...\n");
        return 1;
    }
    const int runs = std::max(1, _wtoi(argv[1]));
    std::vector<Program> programs;
    for (int i = 2; i < argc; ++i) {
        std::wstring spec = argv[i];
        size_t eq = spec.find(L'=');
        if (eq == std::wstring::npos) continue;
        programs.push_back({spec.substr(0, eq), spec.substr(eq + 1), {}, {}});
    }
    int serial = 0;
    for (int run = 0; run < runs; ++run)
        for (Program& p : programs) RunOnce(p, serial++);
    const double base = programs.empty() ? 0 : Median(programs[0].Times);
    const double baseMem = programs.empty() ? 0 : Median(programs[0].PeakMb);
    for (const Program& p : programs) {
        const double t = Median(p.Times), m = Median(p.PeakMb);
        std::wprintf(L"%-22ls first frame %7.1f ms (median of %zu)  x%.2f   peak working set %6.1f MB  (+%.1f MB)\n",
                     p.Name.c_str(), t, p.Times.size(), base > 0 ? t / base : 0.0, m, m - baseMem);
    }
    return 0;
}
