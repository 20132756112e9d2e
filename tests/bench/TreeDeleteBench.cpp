// Times the folder-tree delete against a plain Win32 walk and "rd /s /q" on the same generated
// tree, and shows how the time per file behaves as trees get deeper or wider.
//   TreeDeleteBench gen ROOT              generate the standard tree, print its Unix path
//   TreeDeleteBench main ROOT [RM_MS]     ours and a plain walk (medians of three runs in turns),
//                                         rd /s /q; ratios (also to rm -rf when given)
//   TreeDeleteBench scale ROOT            depth and width variants
//   TreeDeleteBench memory ROOT           time and peak memory: 1,000 files beside 100,000 files
//                                         in 10,000 folders, and deep chains of folders
//   TreeDeleteBench delete ROOT           (used by memory) deletes ROOT, prints time and memory
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "Errors.h"
#include "Varn.Files.h"

namespace {

// Milliseconds on the performance counter, with fractions. The value has no fixed zero, so use it
// as the difference of two calls.
double Now()
{
    // The counter's frequency is fixed while the system runs, so the first call queries it and
    // later calls reuse it.
    static LARGE_INTEGER frequency = [] { LARGE_INTEGER f; QueryPerformanceFrequency(&f); return f; }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// Writes a 16-byte file and then applies attributes, where 0 leaves it as created. A failure to
// create ends the process with code 2, because times taken on a partial tree would mislead.
// CREATE_ALWAYS is refused over an existing read-only or hidden file, so the generators need a
// root without leftovers.
void MakeFile(const std::wstring& path, DWORD attributes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) { std::fwprintf(stderr, L"cannot create %ls\n", path.c_str()); std::exit(2); }
    DWORD written;
    WriteFile(file, "benchmark data\r\n", 16, &written, nullptr);
    CloseHandle(file);
    if (attributes) SetFileAttributesW(path.c_str(), attributes);
}

// Makes one level only, so callers create parents before children. A folder that is already there
// counts as success; any other failure ends the process with code 2.
void MakeFolder(const std::wstring& path)
{
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        std::fwprintf(stderr, L"cannot create %ls\n", path.c_str());
        std::exit(2);
    }
}

// Names restart at file0 in each folder, but serial belongs to the caller and runs on across
// folders. That spreads the protected files over the tree instead of giving each folder the same
// ones.
void Files(const std::wstring& folder, int count, int& serial)
{
    // Serials 0, 20 and 40 become read-only, 1, 51 and 101 hidden. The two cases cannot meet:
    // multiples of 20 are even, and 50n + 1 is odd.
    for (int i = 0; i < count; ++i, ++serial) {
        // Some protected entries, as an installed program has.
        DWORD attributes = serial % 20 == 0 ? FILE_ATTRIBUTE_READONLY : serial % 50 == 1 ? FILE_ATTRIBUTE_HIDDEN : 0;
        MakeFile(folder + L"\\file" + std::to_wstring(i) + L".dat", attributes);
    }
}

// 20 + 180 + 1800 = 2,000 folders with 10 files each: 20,000 files.
void GenerateStandard(const std::wstring& root)
{
    // One serial for the whole tree: of the files numbered 0 to 19,999, 1,000 come out read-only
    // and 400 hidden.
    int serial = 0;
    MakeFolder(root);
    for (int a = 0; a < 20; ++a) {
        std::wstring pa = root + L"\\top" + std::to_wstring(a);
        MakeFolder(pa);
        Files(pa, 10, serial);
        for (int b = 0; b < 9; ++b) {
            std::wstring pb = pa + L"\\mid" + std::to_wstring(b);
            MakeFolder(pb);
            Files(pb, 10, serial);
            for (int c = 0; c < 10; ++c) {
                std::wstring pc = pb + L"\\leaf" + std::to_wstring(c);
                MakeFolder(pc);
                Files(pc, 10, serial);
            }
        }
    }
}

// The walk written the obvious way.
void PlainDelete(const std::wstring& folder)
{
    // Each level of the recursion has its own find data and keeps its search open while it goes
    // into a subfolder. Results of the deletes are not looked at here; CheckGone finds out
    // afterwards whether the tree went.
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = data.cFileName;
            // The search also returns the folder itself and its parent. Following "." would
            // recurse without end, and ".." would climb out of the tree.
            if (name == L"." || name == L"..") continue;
            std::wstring path = folder + L"\\" + name;
            // DeleteFileW refuses a read-only file, so the attributes are reset first. This costs
            // one extra call per entry, also for entries that had none set.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                PlainDelete(path);
            } else {
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(find, &data));
        // The search is closed before the folder is removed, as an open search handle keeps the
        // folder in use.
        FindClose(find);
    }
    // By now the children are gone, which RemoveDirectoryW requires. The folder itself may be
    // read-only too.
    SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(folder.c_str());
}

double Median(const double (&runs)[3])
{
    const double low = std::min(runs[0], std::min(runs[1], runs[2]));
    const double high = std::max(runs[0], std::max(runs[1], runs[2]));
    return runs[0] + runs[1] + runs[2] - low - high;
}

// Leftovers are only reported here, after the clock has been read; the CheckGone that follows in
// the callers ends the run.
double OursMs(const std::wstring& root)
{
    double start = Now();
    Varn::Files::TDeleteResult result = Varn::Files::DeleteFolderTree(root);
    double took = Now() - start;
    if (!result.Succeeded()) std::fwprintf(stderr, L"ours left %zu entries\n", result.LeftoverCount);
    return took;
}

double PlainMs(const std::wstring& root)
{
    double start = Now();
    PlainDelete(root);
    return Now() - start;
}

double RdMs(const std::wstring& root)
{
    // CreateProcessW may write into its command line, so this is a modifiable string. The quotes
    // keep a root with spaces in one piece.
    std::wstring command = L"cmd.exe /c rd /s /q \"" + root + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    double start = Now();
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) return -1;
    WaitForSingleObject(info.hProcess, INFINITE);
    double took = Now() - start;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return took;
}

// Looking at the root is enough, since a folder can be removed only once it is empty. A tree left
// behind ends the process with code 3, so no time is printed for an incomplete delete.
void CheckGone(const std::wstring& root, const wchar_t* method)
{
    if (GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES) {
        std::fwprintf(stderr, L"%ls left the tree behind\n", method);
        std::exit(3);
    }
}

// Wine's kernel32 exports this function and Windows' does not. Without it the result is an empty
// string, and gen prints a bare UNIX line.
std::string UnixPath(const std::wstring& path)
{
    using Fn = char*(CDECL*)(LPCWSTR);
    // The step through void* keeps compilers from warning about a cast between unrelated function
    // types.
    auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!fn) return {};
    char* name = fn(path.c_str());
    std::string out = name ? name : "";
    // Wine returns the name in memory from the process heap, so it is copied to out first and
    // freed here.
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

void Clear(const std::wstring& root)
{
    if (GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES) Varn::Files::DeleteFolderTree(root);
}

// top folders, each with sub folders, every one of them with files files.
void GenerateWide(const std::wstring& root, int top, int sub, int files)
{
    // The root holds no files of its own, so there are top * (1 + sub) folders with files: 10, 9,
    // 10 gives 100 folders and 1,000 files; 100, 99, 10 gives 10,000 folders and 100,000 files.
    int serial = 0;
    MakeFolder(root);
    for (int a = 0; a < top; ++a) {
        std::wstring pa = root + L"\\top" + std::to_wstring(a);
        MakeFolder(pa);
        Files(pa, files, serial);
        for (int b = 0; b < sub; ++b) {
            std::wstring pb = pa + L"\\sub" + std::to_wstring(b);
            MakeFolder(pb);
            Files(pb, files, serial);
        }
    }
}

// One chain of depth folders with files files at each level, made through long paths.
void GenerateChain(const std::wstring& root, int depth, int files)
{
    int serial = 0;
    // The prefix lifts the 260-character limit but also turns off path normalisation, so root must
    // be absolute and use backslashes. A chain of 600 adds 10 * 3 + 90 * 4 + 500 * 5 = 2,890
    // characters to it.
    std::wstring path = L"\\\\?\\" + root;
    MakeFolder(path);
    for (int level = 0; level < depth; ++level) {
        path += L"\\d" + std::to_wstring(level);
        MakeFolder(path);
        Files(path, files, serial);
    }
}

struct Memory {
    double PeakWorkingSet = 0, PeakPrivate = 0;   // MB
};

// Both figures are peaks since the process started and never fall. The difference of two readings
// is therefore 0 when the work between them stayed below an earlier peak.
Memory MemoryNow()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return {double(counters.PeakWorkingSetSize) / 1048576.0, double(counters.PeakPagefileUsage) / 1048576.0};
}

// The delete alone in a fresh process, so that its peak is not the generator's.
bool DeleteInChild(const std::wstring& root, std::string& report)
{
    // Starts this same program in delete mode and collects its standard output through a pipe.
    // True means that the child ran, not that it deleted everything; MemoryRow checks that.
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
    // The pipe was made with both ends inheritable. The child needs the write end alone, so the
    // read end is taken back.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::wstring command = L"\"" + std::wstring(self) + L"\" delete \"" + root + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    // Errors of the child go straight to this process's error output and stay out of the report.
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
    // The parent's copy of the write end must go before reading starts. While it is open the pipe
    // has a writer, and the loop below would wait forever after the child has ended.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return false;
    }
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got) report.append(buffer, got);
    // The wait comes after the pipe is drained: a child blocked on a full pipe would never exit.
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    CloseHandle(readEnd);
    while (!report.empty() && (report.back() == '\n' || report.back() == '\r')) report.pop_back();
    return true;
}

void MemoryRow(const char* what, const std::wstring& root)
{
    std::string report;
    if (!DeleteInChild(root, report)) {
        std::fwprintf(stderr, L"cannot start the delete\n");
        std::exit(2);
    }
    CheckGone(root, L"ours");
    std::printf("  %-34s %s\n", what, report.c_str());
}

int Main(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: TreeDeleteBench gen|main|scale|memory|delete ROOT [RM_MS]\n");
        return 1;
    }
    std::wstring mode = argv[1], root = argv[2];
    if (mode == L"delete") {
        const Memory before = MemoryNow();
        const double start = Now();
        const Varn::Files::TDeleteResult result = Varn::Files::DeleteFolderTree(root);
        const double took = Now() - start;
        const Memory after = MemoryNow();
        std::printf("%8.0f ms %7.1f us/file   peak working set %6.1f MB (%+5.2f MB in the delete)   "
                    "peak private %6.1f MB (%+5.2f MB)\n",
                    took, took * 1000 / double(result.FilesDeleted ? result.FilesDeleted : 1), after.PeakWorkingSet,
                    after.PeakWorkingSet - before.PeakWorkingSet, after.PeakPrivate, after.PeakPrivate - before.PeakPrivate);
        return result.Succeeded() ? 0 : 3;
    }
    Clear(root);
    if (mode == L"memory") {
        std::printf("time and peak memory of the delete, each in a process of its own\n");
        GenerateWide(root, 10, 9, 10);
        MemoryRow("1,000 files in 100 folders", root);
        GenerateWide(root, 100, 99, 10);
        MemoryRow("100,000 files in 10,000 folders", root);
        GenerateChain(root, 100, 2);
        MemoryRow("chain of 100 folders, 200 files", root);
        // Deeper chains pass the 4,096 bytes that Linux allows a path under Wine.
        GenerateChain(root, 600, 2);
        MemoryRow("chain of 600 folders, 1,200 files", root);
        return 0;
    }
    if (mode == L"gen") {
        GenerateStandard(root);
        std::printf("UNIX %s\n", UnixPath(root).c_str());
        return 0;
    }
    if (mode == L"main") {
        const double files = 20000;
        double gen0 = Now();
        GenerateStandard(root);
        std::printf("tree: 20,000 files in 2,000 folders (generated in %.0f ms)\n", Now() - gen0);
        // Three runs of each walk, in turns, so that a change in the load of the machine falls
        // on both alike; the medians are compared.
        double ours[3], plain[3];
        for (int run = 0; run < 3; ++run) {
            if (run > 0) GenerateStandard(root);
            ours[run] = OursMs(root);
            CheckGone(root, L"ours");
            GenerateStandard(root);
            plain[run] = PlainMs(root);
            CheckGone(root, L"plain walk");
        }
        GenerateStandard(root);
        double rd = RdMs(root);
        CheckGone(root, L"rd /s /q");
        const double oursMedian = Median(ours), plainMedian = Median(plain);
        std::printf("%-28s %9.0f ms  %6.1f us/file (median of %.0f, %.0f, %.0f)\n", "DeleteFolderTree (ours)",
                    oursMedian, oursMedian * 1000 / files, ours[0], ours[1], ours[2]);
        std::printf("%-28s %9.0f ms  %6.1f us/file (median of %.0f, %.0f, %.0f)\n", "plain Win32 walk", plainMedian,
                    plainMedian * 1000 / files, plain[0], plain[1], plain[2]);
        std::printf("%-28s %9.0f ms  %6.1f us/file\n", "cmd /c rd /s /q", rd, rd * 1000 / files);
        double rm = argc > 3 ? _wtof(argv[3]) : 0;
        if (rm > 0) std::printf("%-28s %9.0f ms  %6.1f us/file\n", "rm -rf (native)", rm, rm * 1000 / files);
        std::printf("ratio ours/plain = %.2f\nratio ours/rd    = %.2f\n", oursMedian / plainMedian, oursMedian / rd);
        if (rm > 0) std::printf("ratio ours/rm    = %.2f\n", oursMedian / rm);
        return 0;
    }
    if (mode == L"scale") {
        std::printf("depth: one chain of D folders, 4,000 files spread over the levels\n");
        for (int depth : {25, 50, 100, 200, 400}) {
            int perLevel = 4000 / depth, serial = 0;
            MakeFolder(root);
            std::wstring path = root;
            for (int level = 0; level < depth; ++level) {
                path += L"\\d" + std::to_wstring(level);
                MakeFolder(path);
                Files(path, perLevel, serial);
            }
            double ours = OursMs(root);
            CheckGone(root, L"ours");
            std::printf("  D=%-4d path %5zu chars  %7.0f ms  %6.1f us/file\n", depth, path.size(), ours,
                        ours * 1000 / (perLevel * depth));
        }
        std::printf("width: one folder with N files\n");
        for (int width : {1000, 4000, 16000}) {
            int serial = 0;
            MakeFolder(root);
            Files(root, width, serial);
            double ours = OursMs(root);
            CheckGone(root, L"ours");
            std::printf("  N=%-6d %7.0f ms  %6.1f us/file\n", width, ours, ours * 1000 / width);
        }
        std::printf("width: N folders of 4 files in one folder\n");
        for (int width : {250, 1000, 4000}) {
            int serial = 0;
            MakeFolder(root);
            for (int i = 0; i < width; ++i) {
                std::wstring sub = root + L"\\f" + std::to_wstring(i);
                MakeFolder(sub);
                Files(sub, 4, serial);
            }
            double ours = OursMs(root);
            CheckGone(root, L"ours");
            std::printf("  N=%-6d %7.0f ms  %6.1f us/file\n", width, ours, ours * 1000 / (width * 4));
        }
        return 0;
    }
    std::fwprintf(stderr, L"unknown mode %ls\n", mode.c_str());
    return 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // A Platform::Exception that leaves Main becomes one line of text and the set-up failure code.
    try {
        return Main(argc, argv);
    } catch (const Platform::Exception& error) {
        std::fwprintf(stderr, L"error: %ls\n", error.Message().c_str());
        return 2;
    }
}
