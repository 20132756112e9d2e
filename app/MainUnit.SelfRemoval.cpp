// The run that starts from the install folder hands the removal over to a copy of itself in a
// temporary folder (one only administrators can write, in an elevated run) and ends with the
// copy's outcome; the copy deletes the first run's file once that run has ended. The delayed
// delete of "--auto-delete" and the last step of every way out live here too.
#include "MainUnit.Internal.h"
#include <sddl.h>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <vector>
#include "Errors.h"
#include "Handles.h"
#include "Handover.h"
#include "InstallerConfig.h"
#include "InstallerShared.h"
#include "RunEnd.h"
#include "Runtime.h"
#include "Strings.h"
#include "Varn.Files.h"

namespace MainUnit {

using namespace Platform;

// ---- self-removal and the end of a run --------------------------------------------------------

namespace {
// The copy runs from the temporary folder: it must be a full path to a folder that exists, and
// lie outside the install folder, where the copy would hand over to itself again and step 2
// would delete it while it runs. Empty when the folder is usable, otherwise why it is not.
std::wstring TempFolderProblem(const std::wstring& folder)
{
    if (GetEnvironmentVariableW(L"TEMP", nullptr, 0) == 0) return L"TEMP is not set";
    const bool drive = folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/');
    const bool share = folder.size() >= 3 && (folder[0] == L'\\' || folder[0] == L'/') && (folder[1] == L'\\' || folder[1] == L'/');
    if (!drive && !share) return L"it is not a full path";
    const DWORD attributes = Attributes(folder.size() > 3 ? ExcludeTrailingBackslash(folder) : folder);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return L"it does not exist";
        std::wstring reason = SysErrorMessage(error);
        if (!reason.empty() && reason.back() == L'.') reason.pop_back();
        return L"it cannot be used (" + reason + L")";
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return L"it is a file";
    // Compared where both lead: a TEMP reached through a link into the install folder is in it.
    const std::optional<std::wstring> temp = Varn::Files::ResolvePath(folder);
    const std::optional<std::wstring> install = Varn::Files::ResolvePath(RunState.AppInfo.InstallPath);
    if (Varn::Files::IsSameOrInside(folder, RunState.AppInfo.InstallPath) ||
        (temp && install && !temp->empty() && !install->empty() && Varn::Files::IsSameOrInside(*temp, *install)))
        return L"it lies inside the install folder";
    return {};
}
}

namespace {
// An elevated run's copy goes into a fresh folder of its own under the system's temporary folder,
// made with a descriptor that lets only the system and administrators in: a copy in the user's
// %TEMP% could be replaced by anything running with the user's rights between the copy and its
// start, and would then run with administrator rights.
const wchar_t* const PrivateCopyPrefix = L"varn-orbitune-";
const wchar_t* const PrivateCopySecurity = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

std::wstring SystemTempFolder()
{
    wchar_t windows[MAX_PATH];
    const UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    return IncludeTrailingBackslash(n && n < MAX_PATH ? std::wstring(windows, n) : std::wstring(L"C:\\Windows")) + L"Temp\\";
}

std::wstring MakePrivateCopyFolder()
{
    LocalMemory descriptor = PrivateCopyFolderSecurity();
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.Get(), FALSE};
    for (int attempt = 0;; ++attempt) {
        const std::wstring name = RandomHexName(8);
        // A name that could be told beforehand would let somebody make the folder first.
        if (name.empty()) RaiseLastOSError(GetLastError());
        const std::wstring folder = SystemTempFolder() + PrivateCopyPrefix + name;
        // Made with its descriptor, never given one afterwards: there is no moment it is open.
        if (CreateDirectoryW(Varn::Files::ToLongPath(folder).c_str(), &attributes)) return folder + L"\\";
        if (GetLastError() != ERROR_ALREADY_EXISTS || attempt == 8) RaiseLastOSError(GetLastError(), folder);
    }
}

// The copy is written from the program's bytes, not copied with its streams: a downloaded
// program's Zone.Identifier would make Windows warn before starting the copy, in a silent run
// too. The file is new (never an old one that somebody left there), and it is handed back
// opened for reading without write sharing, so nothing changes it until the copy has started.
FileHandle WriteCopy(const std::wstring& source, const std::wstring& copy)
{
    FileHandle from(CreateFileW(Varn::Files::ToLongPath(source).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!from) RaiseLastOSError(GetLastError(), source);
    const std::wstring longCopy = Varn::Files::ToLongPath(copy);
    {
        FileHandle to(CreateFileW(longCopy.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!to) RaiseLastOSError(GetLastError(), copy);
        std::vector<char> buffer(1 << 20);
        for (DWORD got = 0;;) {
            if (!ReadFile(from.Get(), buffer.data(), DWORD(buffer.size()), &got, nullptr)) RaiseLastOSError(GetLastError(), source);
            if (got == 0) break;
            DWORD written = 0;
            if (!WriteFile(to.Get(), buffer.data(), got, &written, nullptr) || written != got)
                RaiseLastOSError(GetLastError(), copy);
        }
    }
    FileHandle held(CreateFileW(longCopy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!held) RaiseLastOSError(GetLastError(), copy);
    return held;
}

// A copy that ended with an earlier run may still be in the user's temporary folder.
void RemoveOldCopy(const std::wstring& copy)
{
    const std::wstring longCopy = Varn::Files::ToLongPath(copy);
    const DWORD old = GetFileAttributesW(longCopy.c_str());
    if (old == INVALID_FILE_ATTRIBUTES) return;
    // One left read-only must not block every later run.
    if (old & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(longCopy.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileW(longCopy.c_str())) RaiseLastOSError(GetLastError(), copy);
}
}

LocalMemory PrivateCopyFolderSecurity()
{
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(PrivateCopySecurity, SDDL_REVISION_1, &raw, nullptr))
        RaiseLastOSError(GetLastError());
    return LocalMemory(raw);
}

bool IsPrivateCopyFolder(const std::wstring& folder)
{
    const std::wstring normal = Varn::Files::NormaliseFolderPath(folder);
    const std::wstring parent = Varn::Files::NormaliseFolderPath(SystemTempFolder());
    return !normal.empty() && SameText(ExcludeTrailingBackslash(ExtractFilePath(normal)), parent) &&
           StartsWith(AsciiLower(ExtractFileName(normal)), PrivateCopyPrefix);
}

void RunFromTempCopy()
{
    std::wstring self = ExeName();
    // The same place however it is written (other letter case, "/", "\\.\\", a short name), and
    // also a copy in a folder below it: step 2 would delete the folder around the running file.
    if (RunState.AppInfo.InstallPath.empty() || !Varn::Files::IsSameOrInside(ExtractFilePath(self), RunState.AppInfo.InstallPath))
        return;
    // A run that restarts for administrator rights restarts from here, a folder only
    // administrators can write: a copy in the user's %TEMP% could be replaced before the
    // elevated restart ran it. The elevated run makes its copy where only they can write.
    if (!RunState.AppInfo.UserInstall && !RunState.IsElevated && !HasOption(L"help")) return;
    std::wstring folder;
    if (RunState.IsElevated) {
        folder = MakePrivateCopyFolder();
    } else {
        folder = Varn::Files::ExpandPath(L"%TEMP%\\");
        // Without a usable temporary folder the run stops before anything is deleted.
        if (const std::wstring problem = TempFolderProblem(folder); !problem.empty())
            InstallerShared::FatalError(L"No usable temporary folder for the uninstaller's copy, " + problem + L": " +
                                            Quoted(ExcludeTrailingBackslash(folder)),
                                        1);
    }
    const std::wstring copy = folder + InstallerConfig::TempCopyName;
    if (!RunState.IsElevated) RemoveOldCopy(copy);
    FileHandle held = WriteCopy(self, copy);
    TellLogProblem();
    // This run waits for the copy and ends with its outcome; it holds the removal lock for it.
    Handover::RunCopyAndWait(copy, Varn::Windows::ReassembleParameters(InstallerShared::ValueOptions()), folder,
                             std::move(held));
}

namespace {
void StartDelayedSelfDelete()
{
    // The paths reach cmd through variables of its environment, never as command text: cmd would
    // expand "%" sequences in a path written into the command (and "!" ones without /v:off).
    const std::wstring self = ExeName();
    SetEnvironmentVariableW(L"VARN_UNINSTALLER_FILE", self.c_str());
    const std::wstring system = Varn::Windows::SystemFolder();
    // Tried again until the file is gone, about once a second for about 30 seconds: this
    // process may take a while to end, and one try after a fixed wait would leave the copy.
    std::wstring command = L"\"" + system + L"\\cmd.exe\" /d /q /v:off /c \"(for /l %n in (1,1,30) do (if exist "
                           L"\"%VARN_UNINSTALLER_FILE%\" (del /f /q \"%VARN_UNINSTALLER_FILE%\" >nul 2>&1 & if exist "
                           L"\"%VARN_UNINSTALLER_FILE%\" \"" + system + L"\\timeout.exe\" /t 1 /nobreak >nul)))";
    // A copy in a folder of its own takes the folder with it (only once it is empty).
    if (const std::wstring folder = ExcludeTrailingBackslash(ExtractFilePath(self)); IsPrivateCopyFolder(folder)) {
        SetEnvironmentVariableW(L"VARN_UNINSTALLER_FOLDER", folder.c_str());
        command += L" & rd \"%VARN_UNINSTALLER_FOLDER%\" >nul 2>&1";
    }
    command += L"\"";
    Varn::Windows::StartProgram(system + L"\\cmd.exe", command, system, {}, CREATE_NO_WINDOW);
}
}


void LeaveProgram() noexcept
{
    try {
        // The copy that removed the application deletes the first run's file and the install
        // folder once that run has ended; with anything left over they stay for a retry.
        if (Handover::Active() && RunState.UninstallSucceeded && !RunState.AppInfo.InstallPath.empty()) {
            Handover::WaitForWaitingRun();
            if (!RunState.InstallTarget.empty()) {
                if (FolderExists(RunState.InstallTarget)) Varn::Files::DeleteFolderTree(RunState.InstallTarget);
                unsigned long error = 0;
                Varn::Files::RemoveLink(RunState.AppInfo.InstallPath, error);
            } else if (FolderExists(RunState.AppInfo.InstallPath)) {
                Varn::Files::DeleteFolderTree(RunState.AppInfo.InstallPath);
            }
        }
        // A restart is this same file: only a run that ends for good deletes it.
        if ((HasOption(L"auto-delete") || HasOption(L"ad")) && !RunEnd::Restarting()) StartDelayedSelfDelete();
    } catch (...) {
        // On the way out: the exit code is already told.
    }
}


} // namespace MainUnit
