#include "Runtime.h"
#include <optional>
#include <windows.h>
#include <shellapi.h>
#include "Handles.h"

// advapi32's random generator (RtlGenRandom), declared by ntsecapi.h, which clashes with winternl.h
// in the files that need both.
extern "C" BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length);

namespace Platform {

namespace {
std::optional<std::vector<std::wstring>>& Overridden()
{
    static std::optional<std::vector<std::wstring>> params;
    return params;
}

const std::vector<std::wstring>& Parameters()
{
    if (Overridden()) return *Overridden();
    static const std::vector<std::wstring> parsed = [] {
        std::vector<std::wstring> out;
        int argc = 0;
        LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
        // Owned before the copies, which may throw.
        const LocalMemory owned(argv);
        if (argv)
            for (int i = 0; i < argc; ++i) out.emplace_back(argv[i]);
        return out;
    }();
    return parsed;
}

std::vector<std::function<void()>>& ExitProcs()
{
    static std::vector<std::function<void()>> procs;
    return procs;
}
}

int ParamCount()
{
    const auto& p = Parameters();
    // Element 0 is the program, so three elements mean two parameters.
    return p.empty() ? 0 : int(p.size()) - 1;
}

std::wstring ParamStr(int index)
{
    if (index == 0) return ExeName();
    const auto& p = Parameters();
    return index > 0 && size_t(index) < p.size() ? p[size_t(index)] : std::wstring();
}

void SetParameters(std::vector<std::wstring> parameters) { Overridden() = std::move(parameters); }

std::wstring ExeName()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        // A full buffer means the path was cut off, so the size doubles, from 260 to 520 and so
        // on.
        if (n < path.size()) { path.resize(n); return path; }
        path.resize(path.size() * 2);
    }
}

void AddExitProc(std::function<void()> proc) { ExitProcs().push_back(std::move(proc)); }

void Halt(int code)
{
    auto& procs = ExitProcs();
    while (!procs.empty()) {
        auto proc = std::move(procs.back());
        // Removed before it runs, so a procedure that calls Halt itself continues with the
        // remaining ones.
        procs.pop_back();
        try { proc(); } catch (...) { }   // clean-up must not keep the process from ending
    }
    ExitProcess(UINT(code));
}

std::wstring RandomHexName(size_t bytes)
{
    std::vector<unsigned char> random(bytes);
    if (!SystemFunction036(random.data(), ULONG(random.size()))) return {};
    std::wstring name;
    name.reserve(bytes * 2);
    for (const unsigned char byte : random) {
        name += L"0123456789abcdef"[byte >> 4];
        name += L"0123456789abcdef"[byte & 15];
    }
    return name;
}

} // namespace Platform
