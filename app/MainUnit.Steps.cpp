// The three steps of the removal and the rules that decide what they may delete: a folder is
// judged by reading only (protected folders, the application's own files, links), step 2 deletes
// only what passed, and step 3 keeps the record whenever anything was left, so that the removal
// can be run again from the list of installed apps.
#include "MainUnit.Internal.h"
#include <algorithm>
#include <optional>
#include <vector>
#include "Errors.h"
#include "Handover.h"
#include "InstallerConfig.h"
#include "InstallerShared.h"
#include "Registry.h"
#include "RunEnd.h"
#include "Strings.h"
#include "Varn.Console.h"
#include "Varn.Files.h"
#include "Varn.WindowsRT.AppRegistration.h"

namespace MainUnit {

using namespace Platform;

// ---- the uninstall steps --------------------------------------------------------------------

DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(Varn::Files::ToLongPath(path).c_str()); }

bool FolderExists(const std::wstring& path)
{
    DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::wstring& path)
{
    DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// Why a folder is not deleted, in plain words.
std::wstring RefusalReason(Varn::Files::TFolderProtection protection)
{
    using P = Varn::Files::TFolderProtection;
    switch (protection) {
    case P::Relative: return L"the path is not a full path";
    case P::NetworkPath: return L"the path names a network share";
    case P::NotAPlainPath: return L"the path is not a plain folder path";
    case P::UnexpandedToken: return L"the path still holds a %-token";
    case P::NotLocalDrive: return L"the folder is not on a local drive";
    case P::DriveRoot: return L"this is the root of a drive";
    case P::SystemFolder: return L"this is a system or user folder";
    case P::ParentOfSystemFolder: return L"this folder holds system or user folders";
    case P::InsideSystemFolder: return L"this folder belongs to Windows";
    case P::Unresolvable: return L"the place it leads to cannot be named";
    case P::None: break;
    }
    return L"it may not be deleted";
}

std::wstring RefusalText(const std::wstring& reason, const std::wstring& folder, const std::wstring& detail = {})
{
    return L"Not deleted, " + reason + L": \"" + folder + L"\"" + detail;
}

// The refusal of a protected folder, or empty when it is not protected.
std::wstring ProtectionRefusal(const std::wstring& folder)
{
    std::wstring matched;
    const Varn::Files::TFolderProtection protection = Varn::Files::CheckFolderProtection(folder, &matched);
    if (protection == Varn::Files::TFolderProtection::None) return {};
    const bool other = !matched.empty() && !SameText(Varn::Files::NormaliseFolderPath(folder), matched);
    return RefusalText(RefusalReason(protection), folder, other ? L" (\"" + matched + L"\")" : std::wstring());
}

// The application's own files at the top of the install folder: what makes a folder its own,
// so they are the last to go.
std::vector<std::wstring> OwnFiles() { return {InstallerConfig::ExeName, InstallerConfig::UninstallerName}; }

// The install folder this run judged before its first step; the shortcuts are judged by it.
std::optional<TFolderVerdict> JudgedInstallFolder;

const TFolderVerdict& InstallFolderVerdict()
{
    if (!JudgedInstallFolder) JudgedInstallFolder = JudgeInstallFolder(RunState.AppInfo.InstallPath);
    return *JudgedInstallFolder;
}

// Deletes a folder tree that has passed its checks; entries that cannot be deleted are named on
// the console (the first few) and in the log (every one, with its error), and fail the run.
void DeleteCheckedFolder(const wchar_t* what, const std::wstring& folder, const Varn::Files::TDeleteOptions& options)
{
    const Varn::Files::TDeleteResult result =
        Varn::Files::DeleteFolderTree(folder, options, [](const std::wstring& entry, unsigned long error) {
            LogLine(L"Could not delete " + Quoted(entry) + L": " + SysErrorMessage(error) + L" (error " +
                    std::to_wstring(error) + L")");
        });
    const std::wstring counts = std::to_wstring(result.FilesDeleted) + L" files and " +
                                std::to_wstring(result.FoldersDeleted) + L" folders deleted";
    if (result.Succeeded()) {
        LogLine(L"Deleted the " + std::wstring(what) + L" folder " + Quoted(folder) + L": " + counts);
        return;
    }
    RunState.UninstallFailed = true;
    LogLine(L"The " + std::wstring(what) + L" folder " + Quoted(folder) + L" is not completely deleted: " + counts + L", " +
            std::to_wstring(result.LeftoverCount) + L" not deleted");
    if (result.LastKept)
        LogLine(std::wstring(L"Kept ") + InstallerConfig::ExeName + L" and " + InstallerConfig::UninstallerName +
                L" at the top of the folder, so the removal can be run again once the rest is free");
    for (const auto& entry : result.Leftovers) ConsoleLine(L"<!> Could not delete \"" + entry + L"\"");
    if (result.LeftoverCount > result.Leftovers.size())
        ConsoleLine(L"<!> ... and " + std::to_wstring(result.LeftoverCount - result.Leftovers.size()) +
                    L" more entries");
}

// The link that stood for the install folder, once what it leads to is gone.
void RemoveInstallLink(const std::wstring& link)
{
    unsigned long error = 0;
    if (!Varn::Files::RemoveLink(link, error)) {
        RunState.UninstallFailed = true;
        LogLine(L"Could not delete " + Quoted(link) + L": " + SysErrorMessage(error) + L" (error " + std::to_wstring(error) + L")");
        ConsoleLine(L"<!> Could not delete \"" + link + L"\"");
        return;
    }
    LogLine(L"Deleted the link " + Quoted(link) + L" that stood for the install folder");
}

// Step 2's first part: the install folder by its verdict. Raises what stops the step.
void DeleteInstallFolder()
{
    const std::wstring& folder = RunState.AppInfo.InstallPath;
    // Judged again now: the folder may have changed since the first step.
    const TFolderVerdict verdict = JudgeInstallFolder(folder);
    switch (verdict.Kind) {
    case TFolderVerdict::TKind::NoneNamed:
        RunState.NotRetryable = true;
        Report(L"<!> The install record names no install folder; the application's files were not looked for");
        return;
    case TFolderVerdict::TKind::Gone: Report(L"(!) The install folder is already gone: " + Quoted(folder)); return;
    case TFolderVerdict::TKind::Refused: throw EInOutError(verdict.Refusal, ERROR_ACCESS_DENIED);
    case TFolderVerdict::TKind::Delete: break;
    }
    Varn::Files::TDeleteOptions options;
    options.LastAtTop = OwnFiles();
    // The run waiting for this copy still runs from its file: it goes once that run has ended.
    if (Handover::Active())
        if (std::wstring waiting = Handover::WaitingRunFile(); !waiting.empty()) {
            // Seen through the link, it is the same file in the folder the link leads to.
            if (!verdict.Target.empty() && Varn::Files::IsSameOrInside(waiting, folder))
                waiting = IncludeTrailingBackslash(verdict.Target) +
                          waiting.substr(IncludeTrailingBackslash(Varn::Files::NormaliseFolderPath(folder)).size());
            options.Spared.push_back(waiting);
        }
    RunState.InstallTarget = verdict.Target;
    if (verdict.Target.empty()) {
        DeleteCheckedFolder(L"install", folder, options);
        return;
    }
    // The folder the link leads to goes with its contents, then the link.
    DeleteCheckedFolder(L"install", verdict.Target, options);
    if (!RunState.UninstallFailed && !Handover::Active()) RemoveInstallLink(folder);
}

// Step 2's second part: the data folder, unless it is kept.
void DeleteDataFolder()
{
    if (!RunState.AppInfo.RemoveProgramData) {
        LogLine(L"The data folder is kept");
        return;
    }
    const TFolderVerdict verdict = JudgeDataFolder(RunState.AppInfo.AppDataPath);
    switch (verdict.Kind) {
    case TFolderVerdict::TKind::NoneNamed:
    case TFolderVerdict::TKind::Gone: LogLine(L"The data folder is already gone"); return;
    case TFolderVerdict::TKind::Refused:
        if (verdict.Final) RunState.NotRetryable = true;
        else RunState.UninstallFailed = true;
        Report(L"<!> " + verdict.Refusal);
        return;
    case TFolderVerdict::TKind::Delete: break;
    }
    DeleteCheckedFolder(L"data", RunState.AppInfo.AppDataPath, {});
}

const wchar_t* const StepNames[] = {L"Prepare", L"Delete files", L"Remove records"};

// The verdict on a path where no folder is to be found: gone when nothing is there (and only
// then: one that cannot be read is still there), refused when it cannot be read or is a file.
// Nothing when a folder is there.
std::optional<TFolderVerdict> NotAFolderHere(const std::wstring& folder)
{
    const DWORD attributes = Attributes(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return TFolderVerdict::Gone();
        return TFolderVerdict::Refused(RefusalText(L"it cannot be read (" + SysErrorMessage(error) + L")", folder));
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return TFolderVerdict::Refused(RefusalText(L"the path names a file, not a folder", folder));
    return std::nullopt;
}
}

TFolderVerdict JudgeInstallFolder(const std::wstring& folder)
{
    if (folder.empty()) return TFolderVerdict::NoneNamed();
    if (std::wstring refusal = ProtectionRefusal(folder); !refusal.empty()) return TFolderVerdict::Refused(refusal);
    if (std::optional<TFolderVerdict> absent = NotAFolderHere(folder)) return *absent;
    // The folder moved elsewhere and a link left in its place: where it leads is judged as an
    // install folder of its own (the protection above has judged that place already).
    std::wstring target;
    if (Varn::Files::IsLink(folder)) {
        const std::optional<std::wstring> place = Varn::Files::ResolvePath(folder);
        if (!place)
            return TFolderVerdict::Refused(RefusalText(RefusalReason(Varn::Files::TFolderProtection::Unresolvable), folder));
        // A link that leads nowhere any more is what a removal stopped after the folder left:
        // the link alone goes.
        if (place->empty()) return TFolderVerdict::Delete();
        target = *place;
    }
    const std::wstring top = IncludeTrailingBackslash(target.empty() ? folder : target);
    const std::wstring through = target.empty() ? std::wstring() : L" (reached through the link \"" + folder + L"\")";
    for (const std::wstring& own : OwnFiles())
        if (FileExists(top + own)) return TFolderVerdict::Delete(target);
    // Nothing but empty folders is what a removal stopped after the application's own files
    // leaves: it is finished now.
    if (Varn::Files::HoldsOnlyEmptyFolders(target.empty() ? folder : target)) return TFolderVerdict::Delete(target);
    return TFolderVerdict::Refused(RefusalText(std::wstring(L"the folder holds neither ") + InstallerConfig::ExeName + L" nor " +
                                                   InstallerConfig::UninstallerName,
                                               target.empty() ? folder : target, through));
}

TFolderVerdict JudgeDataFolder(const std::wstring& folder)
{
    if (folder.empty()) return TFolderVerdict::NoneNamed();
    std::wstring p = folder;
    std::replace(p.begin(), p.end(), L'/', L'\\');
    // AppData redirected to a server, as companies do: the folder below it is the user's own.
    const bool share = StartsWith(p, L"\\\\") && !StartsWith(p, L"\\\\?\\") && !StartsWith(p, L"\\\\.\\");
    if (share && p.find(L'%') != std::wstring::npos)
        return TFolderVerdict::Refused(RefusalText(RefusalReason(Varn::Files::TFolderProtection::UnexpandedToken), folder));
    if (std::wstring refusal = share ? std::wstring() : ProtectionRefusal(folder); !refusal.empty()) return TFolderVerdict::Refused(refusal);
    if (std::optional<TFolderVerdict> absent = NotAFolderHere(folder)) return *absent;
    if (RunState.IsElevated) {
        // Links above AppData are the system's (a redirected profile); below it, only the
        // application's own folders, where a link is nobody's to follow.
        const std::wstring appData = Varn::Files::ExpandPath(L"%APPDATA%");
        std::wstring part = folder.size() > appData.size() && SameText(folder.substr(0, appData.size()), appData)
                                ? ExcludeTrailingBackslash(appData)
                                : std::wstring();
        if (!part.empty()) {
            const std::wstring rest = folder.substr(part.size());
            for (size_t at = rest.find(L'\\', 1);; at = rest.find(L'\\', at + 1)) {
                const std::wstring step = part + rest.substr(0, at);
                if (Varn::Files::IsLink(step))
                    return TFolderVerdict::Refused(L"Not deleted, \"" + folder + L"\" is reached through a link: \"" + step + L"\"", true);
                if (at == std::wstring::npos) break;
            }
        }
    }
    return TFolderVerdict::Delete();
}

bool ShortcutGoes(const std::wstring& link, std::wstring& target)
{
    bool isLink = false;
    target = Varn::Files::ShortcutTarget(link, isLink);
    // No shell link, or one that names no file: it leads nowhere.
    if (!isLink || target.empty()) return true;
    const TFolderVerdict& install = InstallFolderVerdict();
    const bool intoInstallFolder = !RunState.AppInfo.InstallPath.empty() && Varn::Files::IsSameOrInside(target, RunState.AppInfo.InstallPath);
    if (intoInstallFolder) return install.Kind != TFolderVerdict::TKind::Refused;
    // Only a local volume is asked: a share may not answer for a long time.
    const std::wstring normal = Varn::Files::NormaliseFolderPath(target);
    if (normal.empty()) return true;
    const UINT drive = GetDriveTypeW(normal.substr(0, 3).c_str());
    if (drive != DRIVE_FIXED && drive != DRIVE_REMOVABLE) return true;
    // It leads to something that exists elsewhere: another program's shortcut of that name.
    return Attributes(normal) == INVALID_FILE_ATTRIBUTES;
}

namespace {
// The shortcut a folder may hold; empty when the folder is not known or holds none.
std::wstring ShortcutIn(const std::wstring& folder)
{
    // An unknown folder is "not available": never look for the shortcut in the drive root.
    if (folder.empty()) return {};
    const std::wstring path = IncludeTrailingBackslash(folder) + RunState.AppInfo.AppName + L".lnk";
    const DWORD attributes = Attributes(path);
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ? std::wstring() : path;
}

void DeleteShortcutFile(const std::wstring& path)
{
    const std::wstring longPath = Varn::Files::ToLongPath(path);
    const DWORD attributes = GetFileAttributesW(longPath.c_str());
    // A read-only shortcut goes like a read-only file of the install folder does.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(longPath.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (!DeleteFileW(longPath.c_str())) RaiseLastOSError(GetLastError(), path);
    LogLine(L"Deleted the shortcut " + Quoted(path));
}

}

void RemoveShortcut(const std::wstring& folder)
{
    const std::wstring path = ShortcutIn(folder);
    if (path.empty()) return;
    if (std::wstring target; !ShortcutGoes(path, target)) {
        LogLine(L"Kept the shortcut " + Quoted(path) + L", which leads to " + Quoted(target));
        return;
    }
    DeleteShortcutFile(path);
}

void RemoveUninstallRecord()
{
    TRegistry reg(KEY_ALL_ACCESS | KEY_WOW64_64KEY);
    reg.SetRootKey(InstallerShared::InstallRootKey(RunState.AppInfo.UserInstall));
    const std::wstring path = InstallerShared::UninstallKeyPath(RunState.AppInfo.AppName);
    if (!reg.KeyExists(path)) {
        LogLine(L"The install record was already gone");
        return;
    }
    // A record that stays must fail the step: the run may not report success while it is there.
    if (!reg.DeleteKey(path) || reg.KeyExists(path))
        throw ERegistryException(L"The install record could not be deleted: \"" + path + L"\"");
    LogLine(L"Deleted the install record");
}



namespace {
// The application's registration, by its ID and name.
struct TTheRegistration : Varn::WindowsRT::AppRegistration::TAppRegistration {
    TTheRegistration()
    {
        SetAppUserModelID(RunState.AppInfo.AppModelID);
        SetAppName(RunState.AppInfo.AppName);
    }
};
}

std::vector<TShortcutPlan> PlanShortcuts()
{
    using Varn::Files::TCommonFolderKind;
    using Varn::Files::TUserFolderKind;
    const bool user = RunState.AppInfo.UserInstall;
    std::vector<TShortcutPlan> plan;
    auto add = [&plan](const std::wstring& link) {
        if (link.empty()) return;
        TShortcutPlan item;
        item.Link = link;
        item.Goes = ShortcutGoes(link, item.Target);
        plan.push_back(std::move(item));
    };
    if (!RunState.AppInfo.HasAppModelID())
        add(ShortcutIn(user ? Varn::Files::GetUserFolderPath(TUserFolderKind::Programs)
                            : Varn::Files::GetCommonFolderPath(TCommonFolderKind::CommonPrograms)));
    add(ShortcutIn(user ? Varn::Files::GetUserFolderPath(TUserFolderKind::Desktop)
                        : Varn::Files::GetCommonFolderPath(TCommonFolderKind::CommonDesktop)));
    if (RunState.AppInfo.HasAppModelID() && RunState.AppInfo.AppModelUninstallUnregister) {
        // Each scope's Start-menu shortcut is judged like every other shortcut; where it is kept
        // (it leads to an existing program elsewhere, or into a folder step 2 refuses), the
        // registration of that scope stays with it.
        const TTheRegistration registration;
        for (bool global : {false, true}) {
            if (user && global) break;
            if (!registration.ShortcutExists(global) && !registration.KeyExists(global)) continue;
            TShortcutPlan item;
            item.Registration = true;
            item.Global = global;
            item.Link = registration.ShortcutPath(global);
            item.Goes = !FileExists(item.Link) || ShortcutGoes(item.Link, item.Target);
            plan.push_back(std::move(item));
        }
    }
    return plan;
}

std::wstring RegistrationKeyName(bool global)
{
    return std::wstring(global ? L"HKEY_LOCAL_MACHINE\\" : L"HKEY_CURRENT_USER\\") + TTheRegistration().RegistryKeyPath();
}

std::wstring RegistrationIconFile() { return TTheRegistration().NotificationIconPath(); }

void DoUninstallStep(int step)
{
    if (step >= UninstallStep::Prepare && step <= UninstallStep::Last) {
        RunState.StepsStarted = true;
        RunEnd::SetRemovalUnderWay(true);
        LogLine(L"Step " + std::to_wstring(step) + L" (" + StepNames[step - 1] + L")");
    }
    switch (step) {
    case UninstallStep::Prepare: {
        // The shortcuts go by where they lead, and whether step 2 will delete that folder: it is
        // judged first (only read, nothing changes).
        JudgedInstallFolder = JudgeInstallFolder(RunState.AppInfo.InstallPath);
        for (const TShortcutPlan& item : PlanShortcuts()) {
            if (!item.Goes) {
                LogLine(L"Kept the shortcut " + Quoted(item.Link) + L", which leads to " + Quoted(item.Target) +
                        (item.Registration ? L", and the application registration with it" : L""));
            } else if (item.Registration) {
                TTheRegistration().UnRegisterApp(item.Global);
                LogLine(std::wstring(L"Removed the application registration") + (item.Global ? L" for all users" : L""));
            } else {
                DeleteShortcutFile(item.Link);
            }
        }
        break;
    }
    case UninstallStep::DeleteFiles:
        try {
            // Until the install folder has been dealt with, the record stays.
            RunState.InstallFolderRefused = true;
            DeleteInstallFolder();
            RunState.InstallFolderRefused = false;
            DeleteDataFolder();
        } catch (const Exception& e) {
            RunState.UninstallFailed = true;
            Report(L"<!> " + e.Message());
        }
        break;
    case UninstallStep::RemoveRecords:
        // Whatever the removal left (a refused folder, a file held open, a shortcut) keeps the
        // record, so the entry stays in the list of installed apps and the removal can be run
        // again from there. The application's own files stay with it (they go last).
        if (RunState.InstallFolderRefused || RunState.UninstallFailed) {
            Report(L"<!> The install record is kept");
        } else {
            try {
                RemoveUninstallRecord();
            } catch (const Exception& e) {
                RunState.UninstallFailed = true;
                Report(L"<!> " + e.Message());
            }
        }
        // A record that names no install folder is removed, but the application's files may be
        // anywhere: the run cannot claim they are gone.
        if (RunState.NotRetryable) RunState.UninstallFailed = true;
        if (!RunState.UninstallFailed) RunState.UninstallSucceeded = true;
        break;
    default:
        break;
    }
}

} // namespace MainUnit
