// A library placed beside the program under the name of a system library it uses is never loaded:
// not in the install folder the run starts from, not in %TEMP% where its temporary copy runs (with
// administrator rights, for an all-users removal); neither under Wine's own order nor under the
// order Windows' search has for libraries that are not KnownDLLs (the program's own folder first),
// which a native-first override of those names gives under Wine.
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "E2ESupport.h"
#include "Errors.h"
#include "Handles.h"

using namespace Fixture;

namespace {
// The libraries the program uses that are not KnownDLLs: with its start, for its window and
// pictures, for its version block, for screen readers.
const std::vector<std::wstring> PlantedNames = {L"dwmapi", L"uxtheme", L"msimg32", L"version", L"oleacc", L"gdiplus"};

// With a trailing backslash.
std::wstring TempFolder()
{
    wchar_t temp[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, temp);
    return temp;
}

std::wstring MarkFile() { return TempFolder() + L"varn-planted-dll-marks.txt"; }

// The order Windows' search has for libraries that are not KnownDLLs, for the programs of a
// removal (the run from the install folder and its temporary copy): the planted names native
// first, by Wine's overrides for a program of that name. WINEDLLOVERRIDES set here would not reach
// them: under Wine a new process takes it from the Unix environment Wine was started with, not
// from its parent's environment. The harness's WINEDLLOVERRIDES names none of these libraries.
class NativeFirstOrder {
public:
    NativeFirstOrder()
    {
        Remove();
        for (const wchar_t* program : Programs) {
            Platform::RegKey key;
            if (RegCreateKeyExW(HKEY_CURRENT_USER, Key(program).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(),
                                nullptr) != ERROR_SUCCESS) {
                ADD_FAILURE() << "cannot write the load order of " << Platform::ToUtf8(program);
                continue;
            }
            static const wchar_t order[] = L"native,builtin";
            for (const std::wstring& name : PlantedNames)
                RegSetValueExW(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(order), sizeof order);
        }
    }
    ~NativeFirstOrder() { Remove(); }
    NativeFirstOrder(const NativeFirstOrder&) = delete;
    NativeFirstOrder& operator=(const NativeFirstOrder&) = delete;

private:
    static constexpr const wchar_t* Programs[] = {L"uninstaller.exe", L"uninstaller_temp.exe"};
    static std::wstring Key(const wchar_t* program)
    {
        return std::wstring(L"Software\\Wine\\AppDefaults\\") + program + L"\\DllOverrides";
    }
    static void Remove()
    {
        for (const wchar_t* program : Programs) RegDeleteTreeW(HKEY_CURRENT_USER, Key(program).c_str());
    }
};

// Copies of the stand-in under every planted name in each folder (each with a trailing backslash),
// and no marks yet. The copies and the marks go with the scope; copies in the install folder may
// have gone with it before.
class PlantedLibraries {
public:
    explicit PlantedLibraries(const std::vector<std::wstring>& folders)
    {
        DeleteFileW(MarkFile().c_str());
        for (const std::wstring& folder : folders)
            for (const std::wstring& name : PlantedNames) {
                FFiles.push_back(folder + name + L".dll");
                if (!CopyFileW((BinDir() + L"\\PlantedDll.dll").c_str(), FFiles.back().c_str(), FALSE))
                    ADD_FAILURE() << "cannot plant " << Platform::ToUtf8(FFiles.back());
            }
    }
    ~PlantedLibraries()
    {
        for (const std::wstring& file : FFiles) DeleteFileW(file.c_str());
        DeleteFileW(MarkFile().c_str());
    }
    PlantedLibraries(const PlantedLibraries&) = delete;
    PlantedLibraries& operator=(const PlantedLibraries&) = delete;
    // One line for each stand-in that was loaded: its path.
    static std::string Marks() { return ReadWholeFile(MarkFile()); }

private:
    std::vector<std::wstring> FFiles;
};

struct RemovalRun {
    const char* name;
    Scope scope;
    const wchar_t* parameters;
    bool wizard;       // started on its own, as the list of installed apps starts it; else from cmd
    bool nativeFirst;  // the planted names native first, else Wine's own order
};

// A silent run need not load the window's libraries: the wizard shows that they too come from
// System32 only.
const RemovalRun Runs[] = {
    {"SilentWineOrder", Scope::ThisUser, L"--silent", false, false},
    {"WizardWineOrder", Scope::ThisUser, L"--start --auto-close", true, false},
    {"SilentNativeFirst", Scope::ThisUser, L"--silent", false, true},
    {"WizardNativeFirst", Scope::ThisUser, L"--start --auto-close", true, true},
    {"AllUsersSilentNativeFirst", Scope::AllUsers, L"--silent", false, true},
    {"AllUsersWizardNativeFirst", Scope::AllUsers, L"--start --auto-close", true, true},
};

void PrintTo(const RemovalRun& run, std::ostream* out) { *out << run.name; }

class PlantedDlls : public EndToEnd, public ::testing::WithParamInterface<RemovalRun> {};

// Copy of a plain structure at offset of the file's bytes; false when the file is shorter.
template <typename T>
bool ReadAt(const std::string& image, size_t offset, T& out)
{
    if (offset > image.size() || image.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, image.data() + offset, sizeof(T));
    return true;
}

// The names of the libraries in the import directory of a 64-bit program, as its file holds them.
std::vector<std::string> ImportedLibraries(const std::wstring& exe)
{
    const std::string image = ReadWholeFile(exe);
    IMAGE_DOS_HEADER dos{};
    IMAGE_NT_HEADERS64 nt{};
    if (!ReadAt(image, 0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || !ReadAt(image, size_t(dos.e_lfanew), nt) ||
        nt.Signature != IMAGE_NT_SIGNATURE || nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
        return {};
    const size_t sections = size_t(dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                            nt.FileHeader.SizeOfOptionalHeader;
    auto fileOffset = [&](DWORD rva) {
        for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
            IMAGE_SECTION_HEADER section{};
            if (!ReadAt(image, sections + i * sizeof section, section)) break;
            const DWORD size = section.Misc.VirtualSize > section.SizeOfRawData ? section.Misc.VirtualSize : section.SizeOfRawData;
            if (rva >= section.VirtualAddress && rva - section.VirtualAddress < size)
                return size_t(section.PointerToRawData) + (rva - section.VirtualAddress);
        }
        return image.size();
    };
    std::vector<std::string> names;
    const DWORD directory = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    if (!directory) return names;
    for (size_t at = fileOffset(directory);; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR descriptor{};
        if (!ReadAt(image, at, descriptor) || descriptor.Name == 0) break;
        const size_t name = fileOffset(descriptor.Name);
        if (name >= image.size()) break;
        names.emplace_back(image.c_str() + name);
    }
    return names;
}
} // namespace

// The libraries a program imports are loaded before its first line runs, by the search that
// begins in the program's own folder. Only KnownDLLs may be among them (those come from System32
// whatever lies beside the program), and only those whose own imports reach no library that is
// not one, under Wine too: kernel32, msvcrt and advapi32. Every other library is delay-loaded,
// after the program has narrowed the search to System32.
TEST(ProgramImports, AreOnlyLibrariesThatNothingBesideTheProgramCanReplace)
{
    const std::set<std::string> allowed = {"kernel32.dll", "msvcrt.dll", "advapi32.dll"};
    const std::vector<std::string> imports = ImportedLibraries(UninstallerExe());
    ASSERT_FALSE(imports.empty()) << "no import directory found in " << Platform::ToUtf8(UninstallerExe());
    std::vector<std::string> others;
    for (std::string name : imports) {
        std::transform(name.begin(), name.end(), name.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
        if (!allowed.count(name)) others.push_back(name);
    }
    EXPECT_EQ(others, std::vector<std::string>{}) << "imported with the program's start";
}

TEST_P(PlantedDlls, AreNeverLoadedAndTheRemovalWorks)
{
    const RemovalRun& run = GetParam();
    InstallOptions options;
    options.scope = run.scope;
    Installed installed = Install(options);
    PlantedLibraries planted({installed.installDir + L"\\", TempFolder()});
    std::optional<NativeFirstOrder> order;
    if (run.nativeFirst) order.emplace();

    DWORD exitCode = STILL_ACTIVE;
    if (run.wizard) {
        StartedProgram program(installed.uninstallerPath, run.parameters);
        ASSERT_TRUE(program.Started());
        exitCode = program.Wait(180000);
    } else {
        RunResult result = RunUninstaller(run.parameters, installed.uninstallerPath);
        exitCode = result.exitCode;
        if (exitCode == 0) {
            EXPECT_EQ(Lines(result.output), SilentSuccess);
        }
    }
    // The copy deletes the install folder once the first run has its outcome, and its own file a
    // few seconds after it has ended: then all of its life lies behind.
    const bool copyDone = exitCode == 0 && WaitUntil([&] { return !PathExists(installed.installDir); }, 60000) &&
                          WaitUntil([] { return !PathExists(TempCopy()); }, 60000);
    EXPECT_EQ(PlantedLibraries::Marks(), "") << "these planted libraries were loaded";
    ASSERT_EQ(exitCode, 0u);
    EXPECT_TRUE(copyDone);
    EXPECT_FALSE(RecordExists(installed.hive));
    EXPECT_FALSE(PathExists(installed.exePath));
    EXPECT_FALSE(PathExists(installed.dataDir));
    EXPECT_FALSE(PathExists(installed.desktopLink));
}

INSTANTIATE_TEST_SUITE_P(Runs, PlantedDlls, ::testing::ValuesIn(Runs),
                         [](const ::testing::TestParamInfo<RemovalRun>& param) { return std::string(param.param.name); });
