// Test fixtures for the uninstaller: writes what the application's installer writes (record,
// install folder, shortcuts, data), removes all of it again, and runs programs the way a user or
// the end-to-end tests do (from cmd, or directly) with their output captured.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include <windows.h>

namespace Fixture {

enum class Scope { ThisUser, AllUsers };

struct InstallOptions {
    Scope scope = Scope::ThisUser;
    std::wstring installDir;          // empty: %LOCALAPPDATA%\Programs\Varn's Orbitune (ThisUser) or %ProgramFiles%\Varn's Orbitune (AllUsers)
    bool writeInstallLocation = true; // false: the record has no "InstallLocation" value
    bool trailingBackslash = false;   // "InstallLocation" written with a trailing backslash
    bool withData = true;             // %APPDATA%\Varnel Software\Orbitune with a few files and a subfolder
    bool withShortcuts = true;        // "Varn's Orbitune.lnk" on the Desktop and in Start-menu Programs of the scope
    bool copyUninstaller = true;      // copy of build/bin/uninstaller.exe as <installDir>\uninstaller.exe
    std::wstring uninstallerFrom;     // the program copied as uninstaller.exe; empty: UninstallerExe()
    // The application's own registration, as Orbitune makes it when it first runs: "Varn's
    // Orbitune.lnk" in Start-menu Programs of the scope carrying its user model ID, the
    // AppUserModelId key of the scope's hive, and the notification icon file.
    bool withRegistration = false;
    std::wstring displayVersion = L"2.4.1.0";
};

// The end-to-end tests run the real uninstaller against C:\, profiles and system folders, delete
// records and end processes: they must only ever run inside the harness's own throwaway Wine
// prefix. True there; elsewhere (a native Windows build, a developer's own prefix) false.
bool InThrowawayPrefix();

struct Installed {
    InstallOptions options;
    std::wstring installDir;      // no trailing backslash
    std::wstring exePath;         // <installDir>\Orbitune.exe (the stand-in)
    std::wstring uninstallerPath; // <installDir>\uninstaller.exe
    std::wstring dataDir;         // %APPDATA%\Varnel Software\Orbitune
    std::wstring desktopLink, programsLink;   // programsLink is also the registration's shortcut
    std::wstring notificationIcon;            // set with withRegistration
    std::wstring neighbourDir;    // <installDir> Extras: beside the install folder, never removed by a run
    HKEY hive;                    // HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE
};

std::wstring BinDir();                 // folder of the running test exe (build/bin), no trailing backslash
std::wstring UninstallerExe();         // BinDir() + L"\\uninstaller.exe"
std::wstring RecordKeyPath();          // L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varn's Orbitune"
// Writes the record under the scope's hive, the install folder (Orbitune.exe, uninstaller.exe and a
// nested tree of about 30 files with read-only, hidden and system ones), shortcuts and data, and
// a neighbour folder beside the install folder whose name starts like it. Raises
// std::runtime_error when something cannot be written, or outside the throwaway prefix.
Installed Install(const InstallOptions& options);
// The neighbour folders of every Install since the last RemoveEverything that are not exactly as
// written (a file missing, added or changed): empty when all are untouched.
std::vector<std::wstring> ChangedNeighbours();
// Ends running Orbitune.exe stand-ins, deletes both records, both default install folders (and any
// other folder Install made in this process), the data folder, the links of both scopes, the
// registration keys of both hives, the notification icon, %TEMP%\uninstaller_temp.exe and the
// folders of elevated runs' copies (%SystemRoot%\Temp\varn-orbitune-*),
// retrying a few seconds while something is still in use.
void RemoveEverything();
bool RecordExists(HKEY hive);
std::wstring AppModelID();            // L"com.varnelsoft.orbitune"
std::wstring RegistrationKeyPath();   // L"Software\\Classes\\AppUserModelId\\com.varnelsoft.orbitune"
bool RegistrationKeyExists(HKEY hive);
// %LOCALAPPDATA%\Microsoft\Windows\Notifications\ActionCenter\com.varnelsoft.orbitune.ico
std::wstring NotificationIconFile();
// The Start-menu Programs folder of the scope, through the shell; no trailing backslash.
std::wstring ProgramsFolder(Scope scope);
bool PathExists(const std::wstring& path);   // file or folder
// Starts the stand-in and returns its PID once it shows in a process snapshot and has set the
// event named StandInEventName(pid), which it does when it waits to be ended (0 on failure).
DWORD StartStandIn(const std::wstring& exePath);
std::wstring StandInEventName(DWORD pid);
bool IsProcessAlive(DWORD pid);

struct RunResult { DWORD exitCode = 0; std::string output; bool timedOut = false; };
// cmd.exe /c <commandLine>, with stdout and stderr into one pipe read to the end, waits for cmd to end.
RunResult RunFromCmd(const std::wstring& commandLine, DWORD timeoutMs = 60000);
// cmd.exe /c <commandLine> whose output pipe has no reader any more (as when a script pipes the
// output into a program that ended): every write fails. Only the exit code comes back.
RunResult RunFromCmdWithoutReader(const std::wstring& commandLine, DWORD timeoutMs = 60000);
// Starts exe with args directly (the test program is the parent, so no console), stdout to a pipe.
RunResult RunDirect(const std::wstring& exe, const std::wstring& args, DWORD timeoutMs = 60000);
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs);  // polls every 50 ms

// --- Helpers beyond the installer's own output ---

// The default install folder of a scope, expanded, no trailing backslash.
std::wstring DefaultInstallDir(Scope scope);
// Makes link a link to the folder target, as the tests need one inside an install folder. Wine
// cannot make junctions or NTFS links; a Unix symbolic link made in the prefix shows to Windows
// code as a folder with FILE_ATTRIBUTE_REPARSE_POINT. Returns true once the link is seen.
bool MakeDirectoryLink(const std::wstring& link, const std::wstring& target);
// The same for a file (under Wine a Unix symbolic link to a file looks like the file itself). The
// target need not exist: a dangling link is not even listed by Windows calls. Returns true once
// the link exists (seen from the Unix side through Wine's name of it).
bool MakeFileLink(const std::wstring& link, const std::wstring& target);
// Saves a shell link at linkPath that leads to target; with an ID it carries it as the
// application's registration does. Raises std::runtime_error when it cannot.
void MakeShortcut(const std::wstring& linkPath, const std::wstring& target, const std::wstring& appModelID = {});
// Writes a small file (and its folders); raises std::runtime_error when it cannot.
void WriteFile(const std::wstring& path, const std::string& content);
// The "\\?\" form of a plain full drive path ("C:\\..." without "/", "." or ".." parts), other paths
// as they are. The fixture makes and looks at entries through it, so paths past MAX_PATH and
// names that Windows' usual rules change ("con", "name.") work like any other.
std::wstring LongName(const std::wstring& path);

// What installs that lived for years hold, for the tests of the removal.
enum class Hostile {
    LongPaths,   // folders nested past 260 and past 1,040 characters, names of 200 characters
    OddNames,    // names that end with a dot or a blank, device names (con, nul.txt, aux, ...)
    NonAscii,    // Japanese, accented and emoji (outside the BMP) names
};
// Writes the entries of a kind below folder, through "\\?\" paths, some of them read-only or
// hidden; returns every file written as a full plain path.
std::vector<std::wstring> WriteHostileEntries(const std::wstring& folder, Hostile kind);
// Below folder: topFolders folders, each with subFolders folders, every one of them with
// filesPerFolder empty files. Under Wine the Unix side makes them (seconds even for 100,000
// files); elsewhere Win32 calls do. Returns false when they could not be made.
bool WriteManyFiles(const std::wstring& folder, int topFolders, int subFolders, int filesPerFolder);
// A whole file, shared with a writer that still has it open; empty when it cannot be read.
std::string ReadWholeFile(const std::wstring& path);

} // namespace Fixture
