// "--dry-run" as an administrator's script asks it before a removal on many machines: what the
// removal would do, by its own rules, each thing on a line, with nothing changed afterwards.
#include <map>
#include "E2ESupport.h"
#include "Errors.h"
#include "Handles.h"
#include "Strings.h"

using namespace Fixture;

namespace {
// Every value of the record, as an export would list it.
std::map<std::wstring, std::vector<BYTE>> RecordValues(HKEY hive)
{
    std::map<std::wstring, std::vector<BYTE>> values;
    Platform::RegKey key;
    if (RegOpenKeyExW(hive, RecordKeyPath().c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return values;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256, type = 0, size = 0;
        if (RegEnumValueW(key.Get(), i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        std::vector<BYTE> data(size + sizeof type);
        nameLength = 256;
        RegEnumValueW(key.Get(), i, name, &nameLength, nullptr, &type, data.data() + sizeof type, &size);
        memcpy(data.data(), &type, sizeof type);
        values[name] = data;
    }
    return values;
}

// The bytes of the files below folder, as the walk reads them.
unsigned long long Bytes(const std::wstring& folder)
{
    unsigned long long total = 0;
    WIN32_FIND_DATAW data;
    Platform::FindHandle find(FindFirstFileW((LongName(folder) + L"\\*").c_str(), &data));
    if (!find) return 0;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) total += Bytes(folder + L"\\" + name);
        else total += (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    } while (FindNextFileW(find.Get(), &data));
    return total;
}

std::string Thousands(unsigned long long value)
{
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// Everything the removal would touch, to find it again exactly as it was.
struct Snapshot {
    std::map<std::wstring, std::vector<BYTE>> record;
    size_t installFiles = 0, installFolders = 0, dataFiles = 0;
    bool desktopLink = false, programsLink = false, registrationKey = false, icon = false;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const Installed& installed)
{
    Snapshot s;
    s.record = RecordValues(installed.hive);
    s.installFiles = CountFiles(installed.installDir, &s.installFolders);
    s.dataFiles = CountFiles(installed.dataDir);
    s.desktopLink = PathExists(installed.desktopLink);
    s.programsLink = PathExists(installed.programsLink);
    s.registrationKey = RegistrationKeyExists(installed.hive);
    s.icon = PathExists(installed.notificationIcon);
    return s;
}

std::string RecordKey(const Installed& installed)
{
    return std::string(installed.hive == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER\\" : "HKEY_LOCAL_MACHINE\\") +
           Platform::ToUtf8(RecordKeyPath());
}

std::string InstallLine(const Installed& installed)
{
    size_t folders = 0;
    const size_t files = CountFiles(installed.installDir, &folders);
    return "(!) Install folder " + QuotedUtf8(installed.installDir) + ": removed, " + Thousands(files) + " files, " +
           Thousands(folders + 1) + " folders, " + Thousands(Bytes(installed.installDir)) + " bytes";
}

std::string DataLine(const Installed& installed)
{
    size_t folders = 0;
    const size_t files = CountFiles(installed.dataDir, &folders);
    return "(!) Data folder " + QuotedUtf8(installed.dataDir) + ": removed, " + Thousands(files) + " files, " +
           Thousands(folders + 1) + " folders, " + Thousands(Bytes(installed.dataDir)) + " bytes";
}

using DryRun = EndToEnd;
}

TEST_F(DryRun, APerUserInstallIsToldLineByLineAndLeftExactlyAsItWas)
{
    InstallOptions options;
    options.withRegistration = true;
    Installed installed = Install(options);
    const Snapshot before = Take(installed);
    RunResult run = RunUninstaller(L"--dry-run");
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(Lines(run.output),
              (LineList{"(!) Dry run: nothing is removed",
                        "(!) Shortcut " + QuotedUtf8(installed.desktopLink) + " leads to " + QuotedUtf8(installed.exePath) +
                            ": removed",
                        "(!) Shortcut " + QuotedUtf8(installed.programsLink) + " leads to " + QuotedUtf8(installed.exePath) +
                            ": removed",
                        "(!) Application registration \"HKEY_CURRENT_USER\\" + Platform::ToUtf8(RegistrationKeyPath()) +
                            "\" with the icon " + QuotedUtf8(NotificationIconFile()) + ": removed",
                        InstallLine(installed), DataLine(installed),
                        "(!) Install record \"" + RecordKey(installed) + "\": removed"}));
    EXPECT_TRUE(Take(installed) == before);
    EXPECT_FALSE(TempCopyLeft());
}

TEST_F(DryRun, WhatWouldStopOrHoldUpTheRemovalEndsWith1)
{
    struct Case {
        const char* what;
        std::function<std::wstring(const Installed&)> prepare;   // gives the line that must be there
        bool dataLine;
    };
    std::vector<std::unique_ptr<HeldFile>> held;
    const Case cases[] = {
        {"another user's profile as the install folder",
         [](const Installed& i) {
             WriteFile(L"C:\\users\\alice\\ntuser.dat", "");
             RegSetKeyValueW(i.hive, RecordKeyPath().c_str(), L"InstallLocation", REG_SZ, L"C:\\users\\alice",
                             DWORD(sizeof L"C:\\users\\alice"));
             return std::wstring(L"<!> Install folder \"C:\\users\\alice\": Not deleted, this is a system or user folder: "
                                 L"\"C:\\users\\alice\"");
         },
         false},
        {"the application running",
         [](const Installed& i) {
             const DWORD pid = StartStandIn(i.exePath);
             return L"<!> Orbitune.exe runs from the install folder (process " + std::to_wstring(pid) + L"): \"" + i.exePath +
                    L"\"";
         },
         true},
        {"a file held open",
         [&held](const Installed& i) {
             held.push_back(std::make_unique<HeldFile>(i.installDir + L"\\readme.txt"));
             return L"<!> Held open by another program: \"" + i.installDir + L"\\readme.txt\"";
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveEverything();
        Installed installed = Install({});
        const std::string expected = ToUtf8(c.prepare(installed));
        const Snapshot before = Take(installed);
        RunResult run = RunUninstaller(L"--dry-run");
        EXPECT_EQ(run.exitCode, 1u) << run.output;
        const LineList lines = Lines(run.output);
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << run.output;
        EXPECT_EQ(std::find(lines.begin(), lines.end(), DataLine(installed)) != lines.end(), c.dataLine) << run.output;
        EXPECT_TRUE(Take(installed) == before);
        held.clear();
        KillProcessesNamed(L"Orbitune.exe");
    }
    RemoveEverything();
    DeleteFileW(L"C:\\users\\alice\\ntuser.dat");
    RemoveDirectoryW(L"C:\\users\\alice");
}

TEST_F(DryRun, KeptDataNoRecordAndTheLogAreToldTheirWay)
{
    Installed installed = Install({});
    RunResult keep = RunUninstaller(L"--dry-run --keep-app-data");
    EXPECT_EQ(keep.exitCode, 0u);
    const LineList lines = Lines(keep.output);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "(!) Data folder " + QuotedUtf8(installed.dataDir) + ": kept (--keep-app-data)"),
              lines.end())
        << keep.output;

    // The log holds the same lines, without the console's markers, and the outcome.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring log = std::wstring(temp) + L"dry-run-test.log";
    DeleteFileW(log.c_str());
    RunResult logged = RunUninstaller(L"--dry-run --log " + Quoted(log));
    EXPECT_EQ(logged.exitCode, 0u);
    const std::vector<std::string> texts = LogTexts(ReadLog(log));
    for (const std::string& line : Lines(logged.output))
        EXPECT_NE(std::find(texts.begin(), texts.end(), line.substr(4)), texts.end()) << line;
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Exit code 0: dry run, the removal would remove everything");
    DeleteFileW(log.c_str());

    RemoveEverything();
    RunResult none = RunUninstaller(L"--dry-run");
    EXPECT_EQ(none.exitCode, 10u);
    EXPECT_EQ(Lines(none.output), LineList{"<!> There is no version of this software installed."});
}

// Without the rights for an all-users record the dry run still reads it (the removal itself
// would restart as administrator first), and the line says so.
TEST_F(DryRun, AnAllUsersInstallWithoutTheRightsIsReadAndTheRestartNamed)
{
    InstallOptions options;
    options.scope = Scope::AllUsers;
    Installed installed = Install(options);
    RunResult run = RunUninstaller(L"--dry-run", SeamedExe());
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    const LineList lines = Lines(run.output);
    EXPECT_NE(std::find(lines.begin(), lines.end(), InstallLine(installed)), lines.end()) << run.output;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "(!) Administrator rights are needed: the removal would first restart as administrator");
    EXPECT_TRUE(RecordExists(installed.hive));
}

// From the install folder, as the list of installed apps starts it: no temporary copy is made.
TEST_F(DryRun, FromTheInstallFolderNoCopyIsMade)
{
    Installed installed = Install({});
    RunResult run = RunUninstaller(L"--dry-run", installed.uninstallerPath);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(Lines(run.output).front(), "(!) Dry run: nothing is removed");
    EXPECT_FALSE(TempCopyLeft());
    EXPECT_TRUE(PathExists(installed.uninstallerPath));
    EXPECT_TRUE(RecordExists(installed.hive));
}
