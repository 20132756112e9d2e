#define _CRT_RAND_S
#include "MainUnit.h"
#include <algorithm>
#include <memory>
#include <optional>
#include <windows.h>
#include <sddl.h>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include "Application.h"
#include "Errors.h"
#include "Graphics.h"
#include "Handles.h"
#include "Handover.h"
#include "InstallerConfig.h"
#include "InstallerShared.h"
#include "KitClasses.h"
#include "Quen.Animation.Component.h"
#include "Quen.Button.h"
#include "Quen.CheckBox.h"
#include "Quen.Dialogs.h"
#include "Quen.DrawList.h"
#include "Quen.Layouts.h"
#include "Quen.PopupMenu.h"
#include "Quen.Progress.h"
#include "Quen.TextBox.h"
#include "Quen.ThemeManager.h"
#include "Registry.h"
#include "RemovalLock.h"
#include "RunEnd.h"
#include "Runtime.h"
#include "RunLog.h"
#include "Strings.h"
#include "Threads.h"
#include "Timers.h"
#include "UpdateLock.h"
#include "Varn.Console.h"
#include "Varn.ArrayHelpers.h"
#include "Varn.Files.h"
#include "Varn.Languages.AppLocalizations.Global.h"
#include "Varn.WindowsRT.AppRegistration.h"

namespace MainUnit {

using namespace Platform;
using InstallerShared::TPreviousInstall;
using Varn::Console::sysconsole;
using Varn::Languages::AppLocalizations::Global::LangStr;

TAppInfo AppInfo;
bool IsElevated = false;
bool AutoDelete = false;
bool AutoClose = false;
int StartPage = 1;
int CurrentPage = 0;
int StepIndex = 0;
bool UninstallFailed = false;
bool UninstallSucceeded = false;
bool Finishing = false;
bool InstallFolderRefused = false;
bool NotRetryable = false;
int ExitCode = 0;
Varn::Windows::TProcess RunningProcess;
std::vector<Varn::Languages::TLanguageISO639> AvailableLanguages;
Varn::Languages::TLanguageISO639 CurrentLanguage = Varn::Languages::TLanguageISO639::ISO_en;

const wchar_t* const HelpText =
    L"Avalabile Parameters:\r"
    L"\r"
    L"------------------------\r"
    L"--help -> Shows this information\r"
    L"--language <id> -- Select language\r"
    L"--silent -> Installs the program in the background with no GUI\r"
    L"--start -> Starts the instalation process after opening the program\r"
    L"--auto-close -> Close the uninstaller after the operation completed\r"
    L"--keep-app-data -> Set the install path\r"
    L"--auto-delete -> Auto-delete installer when closed\r"
    L"\r";

// ---- command line -------------------------------------------------------------------------

std::wstring GetParameter(int index) { return Varn::Windows::GetParameter(index); }

namespace {
// "--name" in any letter case (a leading "/" counts as "-").
bool IsOptionNamed(int index, const std::wstring& name)
{
    const std::wstring p = GetParameter(index);
    return p.size() >= 3 && p[0] == L'-' && p[1] == L'-' && AsciiLower(p.substr(2)) == name;
}
}

int FindOption(const std::wstring& name)
{
    int count = ParamCount();
    for (int i = 1; i <= count; ++i)
        if (IsOptionNamed(i, name)) return i;
    return -1;
}

bool HasOption(const std::wstring& name) { return FindOption(name) != -1; }

std::wstring GetOptionValue(const std::wstring& name) { return GetParameter(FindOption(name) + 1); }

void ConsoleLine(const std::wstring& text)
{
    if (sysconsole::ConsoleCalled()) sysconsole::QuickOutput(text);
}

// ---- the log file ---------------------------------------------------------------------------

namespace {
using RunLog::Log;

// Why no log is written, told once: on the console after the run's first line, or in a message.
std::wstring LogProblem;
// A step has started: an unsuccessful end then left the removal unfinished.
bool StepsStarted = false;

std::wstring ProgramVersion()
{
    const LPCWSTR versionKind = MAKEINTRESOURCEW(16);   // RT_VERSION
    HRSRC info = FindResourceW(nullptr, MAKEINTRESOURCEW(VS_VERSION_INFO), versionKind);
    HGLOBAL loaded = info ? LoadResource(nullptr, info) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return L"(no version)";
    // The version functions write into the block they read: they get a copy.
    std::vector<BYTE> block(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + SizeofResource(nullptr, info));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &size) || !fixed) return L"(no version)";
    return std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." + std::to_wstring(LOWORD(fixed->dwFileVersionMS)) +
           L"." + std::to_wstring(HIWORD(fixed->dwFileVersionLS)) + L"." + std::to_wstring(LOWORD(fixed->dwFileVersionLS));
}

// The parameters of this run with the log option changed or removed, so that the temporary copy
// and a restart, which get this run's parameters, append to the same file or write none.
void RewriteLogOption(int index, const std::wstring* path)
{
    std::vector<std::wstring> parameters;
    const int count = ParamCount();
    for (int i = 0; i <= count; ++i) {
        if (i == index && !path) continue;
        if (i == index + 1) {
            if (path) parameters.push_back(*path);
            continue;
        }
        parameters.push_back(ParamStr(i));
    }
    SetParameters(std::move(parameters));
}

void DropLogOption()
{
    if (const int index = FindOption(L"log"); index != -1) RewriteLogOption(index, nullptr);
}

std::wstring Quote(const std::wstring& path) { return L"\"" + path + L"\""; }

// A text of the window with the product's name in place of its "%s", taken as it stands: a name
// holding "%" must not act as a format.
std::wstring WithAppName(const std::wstring& text) { return ReplaceText(text, L"%s", AppInfo.AppName, true); }
}

void LogLine(const std::wstring& text) { Log().Line(text); }

void Report(const std::wstring& line)
{
    ConsoleLine(line);
    // The log reads without the console's markers.
    LogLine(StartsWith(line, L"(!) ") || StartsWith(line, L"<!> ") ? line.substr(4) : line);
}

void StartRunLog()
{
    const int index = FindOption(L"log");
    if (index == -1) return;
    const std::wstring given = GetOptionValue(L"log");
    // "--log" last, or followed by the next option: the file name was left out.
    if (given.empty() || StartsWith(given, L"--")) {
        LogProblem = L"<!> No log is written, no file name follows --log";
        DropLogOption();
        return;
    }
    // Taken from the working folder of this run, before the temporary copy or a restart, which
    // start elsewhere, get the parameters.
    const std::wstring path = Varn::Files::ToPlainPath(Varn::Files::ToLongPath(given));
    RewriteLogOption(index, &path);
    Log().Request(path);
    LogLine(std::wstring(InstallerConfig::AppName) + L" Uninstaller " + ProgramVersion() + L" started: " +
            Quote(ExeName()) + L" " + Varn::Windows::ReassembleParameters(InstallerShared::ValueOptions()));
}

std::wstring TakeLogProblem()
{
    return std::exchange(LogProblem, std::wstring());
}

void TellLogProblem()
{
    if (LogProblem.empty()) return;
    const std::wstring text = std::move(LogProblem);
    LogProblem.clear();
    if (sysconsole::ConsoleCalled()) ConsoleLine(text);
    else InstallerShared::ShowMessageDialog(LangStr(L"error", L"DIALOGS"), text.substr(4),
                                            Quen::Dialogs::ButtonSet(Quen::Dialogs::TDialogButton::OK));
}

// ---- the interface language -----------------------------------------------------------------

void SelectStartLanguage()
{
    using namespace Varn::Languages;
    using Languages = Varn::ArrayHelpers::TArrayUtils<TLanguageISO639>;
    auto reader = std::make_unique<AppLocalizations::TLanguageManagerResourceReader>(L"localizations");
    AvailableLanguages = reader->GetLanguages();
    CurrentLanguage = GetSystemLanguage();
    if (!Languages::Contains(CurrentLanguage, AvailableLanguages)) CurrentLanguage = TLanguageISO639::ISO_en;
    if (HasOption(L"language")) {
        TLanguageISO639 chosen = LanguageCodeToLanguage(TextToLanguageCode(GetOptionValue(L"language")));
        if (Languages::Contains(chosen, AvailableLanguages)) CurrentLanguage = chosen;
    }
    AppLocalizations::Global::InitLanguageManager(CurrentLanguage, TLanguageISO639::ISO_en, std::move(reader));
}

// ---- the installed application --------------------------------------------------------------

void LoadAppInfo()
{
    TPreviousInstall record;
    // A dry run changes nothing: it reads the record without asking to write it, so that a run
    // without administrator rights also reads an all-users record.
    InstallerShared::FindPreviousInstall(record, InstallerConfig::AppName, InstallerShared::TInstallSupport::Both,
                                         HasOption(L"dry-run") ? KEY_READ : KEY_ALL_ACCESS);
    if (!record.Exists) InstallerShared::FatalError(LangStr(L"noversioninstalled_text", L"DIALOGS"), 10);

    AppInfo.AppName = InstallerConfig::AppName;
    AppInfo.InstallPath = record.InstallPath;
    AppInfo.AppDataPath = Varn::Files::ExpandPath(InstallerConfig::AppDataFolder);
    AppInfo.ExeLocation = IncludeTrailingBackslash(AppInfo.InstallPath) + InstallerConfig::ExeName;
    AppInfo.CanBeRun = InstallerConfig::CanBeRun;
    AppInfo.AppModelID = InstallerConfig::AppModelID;
    AppInfo.AppModelUninstallUnregister = InstallerConfig::AppModelUninstallUnregister;
    AppInfo.UserInstall = record.UserInstall();
    AppInfo.ExeOfPath = InstallerConfig::ExeName;
    AppInfo.RemoveProgramData = true;
    const HKEY hive = InstallerShared::InstallRootKey(AppInfo.UserInstall);
    LogLine(L"Install record: " + std::wstring(hive == HKEY_CURRENT_USER ? L"HKEY_CURRENT_USER\\" : L"HKEY_LOCAL_MACHINE\\") +
            InstallerShared::UninstallKeyPath(AppInfo.AppName) + L", version " + std::to_wstring(record.Version.Major) +
            L"." + std::to_wstring(record.Version.Minor) + L"." + std::to_wstring(record.Version.Maintenance) + L"." +
            std::to_wstring(record.Version.Build) + L", installed " + (AppInfo.UserInstall ? L"for this user" : L"for all users"));
    LogLine(AppInfo.InstallPath.empty() ? std::wstring(L"Install folder: none named in the record")
                                        : L"Install folder: " + Quote(AppInfo.InstallPath));
    LogLine(L"Data folder: " + Quote(AppInfo.AppDataPath));
}

// ---- run modes ------------------------------------------------------------------------------

void NeedsElevatedRestart()
{
    if (AppInfo.UserInstall || IsElevated) return;
    // A run that was restarted for the rights and still lacks them (User Account Control off, or
    // an account that is no administrator) would restart again for ever: say so and stop.
    if (HasOption(L"alluser")) {
        const std::wstring text = L"Administrator rights are needed to remove " + AppInfo.AppName +
                                  L" for all users, and the restart did not get them.";
        LogLine(text);
        if (sysconsole::ConsoleCalled()) ConsoleLine(L"<!> " + text);
        else InstallerShared::ShowMessageDialog(LangStr(L"error", L"DIALOGS"), text,
                                                Quen::Dialogs::ButtonSet(Quen::Dialogs::TDialogButton::OK));
        FinishRun();
        return;
    }
    ConsoleLine(L"(!) Restarting as administrator");
    InstallerShared::Relaunch(L"--alluser", true);
}

void ShowHelpAndEnd()
{
    if (sysconsole::ConsoleCalled()) {
        std::wstring text = HelpText;
        size_t start = 0;
        for (size_t cr; (cr = text.find(L'\r', start)) != std::wstring::npos; start = cr + 1)
            sysconsole::QuickOutput(text.substr(start, cr - start));
        TellLogProblem();
        sysconsole::Disconnect();
    } else {
        InstallerShared::ShowMessageDialog(L"Help", HelpText, Quen::Dialogs::ButtonSet(Quen::Dialogs::TDialogButton::OK));
        TellLogProblem();
    }
    RunEnd::Outcome(0, L"the help was shown");
    Halt(0);
}

void EvaluateCommandLine()
{
    if (HasOption(L"help")) ShowHelpAndEnd();
    ConsoleLine(L"");
    TellLogProblem();
    AutoDelete = HasOption(L"auto-delete") || HasOption(L"ad");
    if (HasOption(L"auto-close") || HasOption(L"closeafterfinish")) AutoClose = true;
    enum class Mode { None, Normal, Silent } mode = Mode::None;
    if (HasOption(L"start")) mode = Mode::Normal;
    if (HasOption(L"silent")) mode = Mode::Silent;
    AppInfo.RemoveProgramData = !HasOption(L"keep-app-data");
    LogLine(std::wstring(L"Mode: ") + (mode == Mode::Silent ? L"silent" : mode == Mode::Normal ? L"wizard, started at once" : L"wizard") +
            L"; the data folder is " + (AppInfo.RemoveProgramData ? L"removed" : L"kept") +
            L"; administrator rights: " + (IsElevated ? L"yes" : L"no"));
    NeedsElevatedRestart();
    if (mode == Mode::None) return;
    if (AppInfo.UserInstall && !IsElevated)
        ConsoleLine(std::wstring(L"(!) User Install Type: ") + (IsElevated ? L"true" : L"false"));
    if (mode == Mode::Normal) {
        ConsoleLine(L"(!) Uninstall type: normal");
        StartPage = 3;
        return;
    }
    ConsoleLine(L"(!) Uninstall type: silent");
    // A stop asked for on the console (Ctrl+C, the window closing) ends the run between two
    // steps, never inside one; what is left is removed by running it again.
    for (int step = 1; step <= 3; ++step) {
        DoUninstallStep(step);
        if (step < 3 && RunEnd::StopRequested()) {
            Report(L"<!> The removal was stopped before it ended; run it again to finish it");
            break;
        }
    }
    ConsoleLine(UninstallSucceeded ? L"(!) Successfully uninstalled!" : L"<!> Error: an error occured");
    AutoClose = true;
    FinishIfAutoClose();
}

// ---- the uninstall steps --------------------------------------------------------------------

namespace {
// Paths the record names may pass MAX_PATH: every check on the disk takes the long form.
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
    if (!JudgedInstallFolder) JudgedInstallFolder = JudgeInstallFolder(AppInfo.InstallPath);
    return *JudgedInstallFolder;
}

// Deletes a folder tree that has passed its checks; entries that cannot be deleted are named on
// the console (the first few) and in the log (every one, with its error), and fail the run.
void DeleteCheckedFolder(const wchar_t* what, const std::wstring& folder, const Varn::Files::TDeleteOptions& options)
{
    const Varn::Files::TDeleteResult result =
        Varn::Files::DeleteFolderTree(folder, options, [](const std::wstring& entry, unsigned long error) {
            LogLine(L"Could not delete " + Quote(entry) + L": " + SysErrorMessage(error) + L" (error " +
                    std::to_wstring(error) + L")");
        });
    const std::wstring counts = std::to_wstring(result.FilesDeleted) + L" files and " +
                                std::to_wstring(result.FoldersDeleted) + L" folders deleted";
    if (result.Succeeded()) {
        LogLine(L"Deleted the " + std::wstring(what) + L" folder " + Quote(folder) + L": " + counts);
        return;
    }
    UninstallFailed = true;
    LogLine(L"The " + std::wstring(what) + L" folder " + Quote(folder) + L" is not completely deleted: " + counts + L", " +
            std::to_wstring(result.LeftoverCount) + L" not deleted");
    if (result.LastKept)
        LogLine(std::wstring(L"Kept ") + InstallerConfig::ExeName + L" and " + InstallerConfig::UninstallerName +
                L" at the top of the folder, so the removal can be run again once the rest is free");
    for (const auto& entry : result.Leftovers) ConsoleLine(L"<!> Could not delete \"" + entry + L"\"");
    if (result.LeftoverCount > result.Leftovers.size())
        ConsoleLine(L"<!> ... and " + std::to_wstring(result.LeftoverCount - result.Leftovers.size()) +
                    L" more entries");
}

// Where the install folder's link leads, once step 2 has judged it; empty when it is no link.
std::wstring InstallTarget;

// The link that stood for the install folder, once what it leads to is gone.
void RemoveInstallLink(const std::wstring& link)
{
    unsigned long error = 0;
    if (!Varn::Files::RemoveLink(link, error)) {
        UninstallFailed = true;
        LogLine(L"Could not delete " + Quote(link) + L": " + SysErrorMessage(error) + L" (error " + std::to_wstring(error) + L")");
        ConsoleLine(L"<!> Could not delete \"" + link + L"\"");
        return;
    }
    LogLine(L"Deleted the link " + Quote(link) + L" that stood for the install folder");
}

// Step 2's first part: the install folder by its verdict. Raises what stops the step.
void DeleteInstallFolder()
{
    const std::wstring& folder = AppInfo.InstallPath;
    // Judged again now: the folder may have changed since the first step.
    const TFolderVerdict verdict = JudgeInstallFolder(folder);
    switch (verdict.Kind) {
    case TFolderVerdict::TKind::NoneNamed:
        NotRetryable = true;
        Report(L"<!> The install record names no install folder; the application's files were not looked for");
        return;
    case TFolderVerdict::TKind::Gone: Report(L"(!) The install folder is already gone: " + Quote(folder)); return;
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
    InstallTarget = verdict.Target;
    if (verdict.Target.empty()) {
        DeleteCheckedFolder(L"install", folder, options);
        return;
    }
    // The folder the link leads to goes with its contents, then the link.
    DeleteCheckedFolder(L"install", verdict.Target, options);
    if (!UninstallFailed && !Handover::Active()) RemoveInstallLink(folder);
}

// Step 2's second part: the data folder, unless it is kept.
void DeleteDataFolder()
{
    if (!AppInfo.RemoveProgramData) {
        LogLine(L"The data folder is kept");
        return;
    }
    const TFolderVerdict verdict = JudgeDataFolder(AppInfo.AppDataPath);
    switch (verdict.Kind) {
    case TFolderVerdict::TKind::NoneNamed:
    case TFolderVerdict::TKind::Gone: LogLine(L"The data folder is already gone"); return;
    case TFolderVerdict::TKind::Refused:
        if (verdict.Final) NotRetryable = true;
        else UninstallFailed = true;
        Report(L"<!> " + verdict.Refusal);
        return;
    case TFolderVerdict::TKind::Delete: break;
    }
    DeleteCheckedFolder(L"data", AppInfo.AppDataPath, {});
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
    if (IsElevated) {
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
    const bool intoInstallFolder = !AppInfo.InstallPath.empty() && Varn::Files::IsSameOrInside(target, AppInfo.InstallPath);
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
    const std::wstring path = IncludeTrailingBackslash(folder) + AppInfo.AppName + L".lnk";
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
    LogLine(L"Deleted the shortcut " + Quote(path));
}

}

void RemoveShortcut(const std::wstring& folder)
{
    const std::wstring path = ShortcutIn(folder);
    if (path.empty()) return;
    if (std::wstring target; !ShortcutGoes(path, target)) {
        LogLine(L"Kept the shortcut " + Quote(path) + L", which leads to " + Quote(target));
        return;
    }
    DeleteShortcutFile(path);
}

void RemoveUninstallRecord()
{
    TRegistry reg(KEY_ALL_ACCESS | KEY_WOW64_64KEY);
    reg.SetRootKey(InstallerShared::InstallRootKey(AppInfo.UserInstall));
    const std::wstring path = InstallerShared::UninstallKeyPath(AppInfo.AppName);
    if (!reg.KeyExists(path)) {
        LogLine(L"The install record was already gone");
        return;
    }
    // A record that stays must fail the step: the run may not report success while it is there.
    if (!reg.DeleteKey(path) || reg.KeyExists(path))
        throw ERegistryException(L"The install record could not be deleted: \"" + path + L"\"");
    LogLine(L"Deleted the install record");
}

void SettleRunLog()
{
    if (!Log().Requested() || Log().Settled()) return;
    const std::wstring path = Log().Path();
    // A log among the files the removal deletes would be deleted with them, or, held open,
    // keep their folder from going. A folder that step 2 refuses loses nothing.
    const wchar_t* folder = nullptr;
    if (!AppInfo.InstallPath.empty() && Varn::Files::IsSameOrInside(path, AppInfo.InstallPath) &&
        JudgeInstallFolder(AppInfo.InstallPath).Kind == TFolderVerdict::TKind::Delete)
        folder = L"install";
    else if (!HasOption(L"keep-app-data") && Varn::Files::IsSameOrInside(path, AppInfo.AppDataPath) &&
             JudgeDataFolder(AppInfo.AppDataPath).Kind != TFolderVerdict::TKind::Refused)
        folder = L"data";
    if (folder) {
        Log().Drop();
        DropLogOption();
        LogProblem = L"<!> No log is written, the file would lie inside the " + std::wstring(folder) +
                     L" folder, which the removal deletes: " + Quote(path);
        return;
    }
    unsigned long error = 0;
    if (!Log().Open(error)) {
        DropLogOption();
        LogProblem = RunLog::CannotOpenText(path, error);
    }
}

namespace {
// Another removal holds the lock. A wizard brings that removal's window to the front, where
// there is one; otherwise the run says so. Either way this run ends with 1.
[[noreturn]] void RefuseSecondRemoval()
{
    const std::wstring text = L"Another removal of " + AppInfo.AppName + L" is running";
    const bool console = sysconsole::ConsoleCalled();
    if (console) ConsoleLine(L"<!> " + text);
    LogLine(text);
    if (!HasOption(L"silent")) {
        if (HWND window = FindWindowW(WizardWindowClass, nullptr)) {
            if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
            SetForegroundWindow(window);
        } else if (!console) {
            InstallerShared::ShowMessageDialog(LangStr(L"error", L"DIALOGS"),
                                               WithAppName(LangStr(L"another_removal_text", L"DIALOGS")),
                                               Quen::Dialogs::ButtonSet(Quen::Dialogs::TDialogButton::OK));
        }
    }
    RunEnd::Outcome(1, L"not uninstalled, another removal is running");
    Halt(1);
}
}

void TakeRemovalLock()
{
    // The copy a run from the install folder started goes ahead under that run's lock.
    if (Handover::Active()) {
        if (RemovalLock::HeldNow() &&
            Varn::Files::IsSameOrInside(ExtractFilePath(Handover::WaitingRunFile()), AppInfo.InstallPath))
            return;
        Handover::Drop();
    }
    // A restart waits for the run that started it, which still holds the lock as it ends.
    switch (RemovalLock::Take(HasOption(L"force") ? 10000 : 0)) {
    case RemovalLock::TTake::Taken: return;
    case RemovalLock::TTake::Unusable:
        LogLine(L"The lock against a second removal cannot be used; this run goes on without it");
        return;
    case RemovalLock::TTake::Held: RefuseSecondRemoval();
    }
}

namespace {
// The application's registration, by its ID and name.
struct TTheRegistration : Varn::WindowsRT::AppRegistration::TAppRegistration {
    TTheRegistration()
    {
        SetAppUserModelID(AppInfo.AppModelID);
        SetAppName(AppInfo.AppName);
    }
};
}

std::vector<TShortcutPlan> PlanShortcuts()
{
    using Varn::Files::TCommonFolderKind;
    using Varn::Files::TUserFolderKind;
    const bool user = AppInfo.UserInstall;
    std::vector<TShortcutPlan> plan;
    auto add = [&plan](const std::wstring& link) {
        if (link.empty()) return;
        TShortcutPlan item;
        item.Link = link;
        item.Goes = ShortcutGoes(link, item.Target);
        plan.push_back(std::move(item));
    };
    if (!AppInfo.HasAppModelID())
        add(ShortcutIn(user ? Varn::Files::GetUserFolderPath(TUserFolderKind::Programs)
                            : Varn::Files::GetCommonFolderPath(TCommonFolderKind::CommonPrograms)));
    add(ShortcutIn(user ? Varn::Files::GetUserFolderPath(TUserFolderKind::Desktop)
                        : Varn::Files::GetCommonFolderPath(TCommonFolderKind::CommonDesktop)));
    if (AppInfo.HasAppModelID() && AppInfo.AppModelUninstallUnregister) {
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
    if (step >= 1 && step <= 3) {
        StepsStarted = true;
        RunEnd::SetRemovalUnderWay(true);
        LogLine(L"Step " + std::to_wstring(step) + L" (" + StepNames[step - 1] + L")");
    }
    switch (step) {
    case 1: {
        // The shortcuts go by where they lead, and whether step 2 will delete that folder: it is
        // judged first (only read, nothing changes).
        JudgedInstallFolder = JudgeInstallFolder(AppInfo.InstallPath);
        for (const TShortcutPlan& item : PlanShortcuts()) {
            if (!item.Goes) {
                LogLine(L"Kept the shortcut " + Quote(item.Link) + L", which leads to " + Quote(item.Target) +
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
    case 2:
        try {
            // Until the install folder has been dealt with, the record stays.
            InstallFolderRefused = true;
            DeleteInstallFolder();
            InstallFolderRefused = false;
            DeleteDataFolder();
        } catch (const Exception& e) {
            UninstallFailed = true;
            Report(L"<!> " + e.Message());
        }
        break;
    case 3:
        // Whatever the removal left (a refused folder, a file held open, a shortcut) keeps the
        // record, so the entry stays in the list of installed apps and the removal can be run
        // again from there. The application's own files stay with it (they go last).
        if (InstallFolderRefused || UninstallFailed) {
            Report(L"<!> The install record is kept");
        } else {
            try {
                RemoveUninstallRecord();
            } catch (const Exception& e) {
                UninstallFailed = true;
                Report(L"<!> " + e.Message());
            }
        }
        // A record that names no install folder is removed, but the application's files may be
        // anywhere: the run cannot claim they are gone.
        if (NotRetryable) UninstallFailed = true;
        if (!UninstallFailed) UninstallSucceeded = true;
        break;
    default:
        break;
    }
}

// ---- the running application ----------------------------------------------------------------

bool IsAppRunning()
{
    if (!AppInfo.CanBeRun) return false;
    // Only an instance from the folder being removed holds its files; a copy elsewhere is none
    // of this removal's business. Without an install folder there is nothing it could hold.
    if (AppInfo.InstallPath.empty()) {
        RunningProcess.Clear();
        return false;
    }
    return InstallerShared::FindRunningProcess(AppInfo.ExeOfPath, AppInfo.InstallPath, RunningProcess);
}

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
    const std::optional<std::wstring> install = Varn::Files::ResolvePath(AppInfo.InstallPath);
    if (Varn::Files::IsSameOrInside(folder, AppInfo.InstallPath) ||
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
        unsigned int a = 0, b = 0;
        rand_s(&a);
        rand_s(&b);
        wchar_t name[32];
        swprintf(name, 32, L"%08x%08x", a, b);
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
    if (AppInfo.InstallPath.empty() || !Varn::Files::IsSameOrInside(ExtractFilePath(self), AppInfo.InstallPath))
        return;
    // A run that restarts for administrator rights restarts from here, a folder only
    // administrators can write: a copy in the user's %TEMP% could be replaced before the
    // elevated restart ran it. The elevated run makes its copy where only they can write.
    if (!AppInfo.UserInstall && !IsElevated && !HasOption(L"help")) return;
    std::wstring folder;
    if (IsElevated) {
        folder = MakePrivateCopyFolder();
    } else {
        folder = Varn::Files::ExpandPath(L"%TEMP%\\");
        // Without a usable temporary folder the run stops before anything is deleted.
        if (const std::wstring problem = TempFolderProblem(folder); !problem.empty())
            InstallerShared::FatalError(L"No usable temporary folder for the uninstaller's copy, " + problem + L": " +
                                            Quote(ExcludeTrailingBackslash(folder)),
                                        1);
    }
    const std::wstring copy = folder + InstallerConfig::TempCopyName;
    if (!IsElevated) RemoveOldCopy(copy);
    FileHandle held = WriteCopy(self, copy);
    TellLogProblem();
    // This run waits for the copy and ends with its outcome; it holds the removal lock for it.
    Handover::RunCopyAndWait(copy, Varn::Windows::ReassembleParameters(InstallerShared::ValueOptions()), folder,
                             std::move(held));
}

namespace {
// The wizard's close query is running (it calls FinishRun, which must not close again).
bool InWindowCloseQuery = false;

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

void FinishRun()
{
    Finishing = true;
    ExitCode = UninstallSucceeded ? 0 : 1;
    RunEnd::Outcome(ExitCode, UninstallSucceeded ? L"uninstalled"
                              : StepsStarted    ? L"not (completely) uninstalled"
                                                : L"not uninstalled, nothing was removed");
    // A visible wizard is asked to close: the loop then ends and the run returns the code. A
    // close that is under way (the window's close query is what called) needs no second one.
    if (TUninstaller* window = Uninstaller(); window && window->Visible()) {
        if (!InWindowCloseQuery) window->Close();
        return;
    }
    Halt(ExitCode);
}

void LeaveProgram() noexcept
{
    try {
        // The copy that removed the application deletes the first run's file and the install
        // folder once that run has ended; with anything left over they stay for a retry.
        if (Handover::Active() && UninstallSucceeded && !AppInfo.InstallPath.empty()) {
            Handover::WaitForWaitingRun();
            if (!InstallTarget.empty()) {
                if (FolderExists(InstallTarget)) Varn::Files::DeleteFolderTree(InstallTarget);
                unsigned long error = 0;
                Varn::Files::RemoveLink(AppInfo.InstallPath, error);
            } else if (FolderExists(AppInfo.InstallPath)) {
                Varn::Files::DeleteFolderTree(AppInfo.InstallPath);
            }
        }
        // A restart is this same file: only a run that ends for good deletes it.
        if ((HasOption(L"auto-delete") || HasOption(L"ad")) && !RunEnd::Restarting()) StartDelayedSelfDelete();
    } catch (...) {
        // On the way out: the exit code is already told.
    }
}

void FinishIfAutoClose()
{
    if (AutoClose) FinishRun();
}

// ---- the entry --------------------------------------------------------------------------------

namespace {
// Errors that no step catches end the run here. A silent run shows no window: it names the
// error on the console it was started from, or only tells it through the exit code. This is the
// application's unhandled-error hook for a silent run and the entry's own report before the
// message loop exists, so both roads end the same way.
void LogUnhandled(const std::exception_ptr& error) noexcept
{
    try {
        RunEnd::Outcome(1, L"stopped by an error: " + ExceptionMessage(error));
    } catch (...) {
        // Out of memory: the exit code still tells the outcome.
    }
}

[[noreturn]] void ReportSilentError(const std::exception_ptr& error) noexcept
{
    LogUnhandled(error);
    try {
        if (sysconsole::ConsoleCalled()) sysconsole::QuickOutput(L"<!> " + ExceptionMessage(error));
    } catch (...) {
        // The console went away: the exit code still tells the outcome.
    }
    Halt(1);
}

// The entry's boundary: the application's hook reports the error (the silent report above, or
// the error dialog of an interactive run), then the run ends with code 1.
[[noreturn]] void ReportUnhandled(const std::exception_ptr& error) noexcept
{
    if (InstallerShared::QuietReports()) ReportSilentError(error);
    // Written before the report, which waits for the person and may end the process itself.
    LogUnhandled(error);
    Application().HandleException(error);
    Halt(1);
}
}

void RegisterIconFont()
{
    // When the font is installed, or the program's copy cannot be registered, the theme manager
    // keeps the icon font that it chose itself.
    if (Quen::ThemeManager::IsFontInstalled(L"Segoe Fluent Icons")) return;
    if (Varn::Windows::LoadFontResource(L"font_segoe"))
        Quen::ThemeManager::ThemeManager().IconFont = L"Segoe Fluent Icons";
}

int Run()
{
    // Ctrl+C and a closing console are held off from the start; the steps then end in order.
    RunEnd::WatchConsoleControl();
    // A copy started by a run from the install folder takes its hand-over before anything reads
    // the parameters or writes a line.
    Handover::TakeFromCommandLine();
    // The first clean-up registered is the last to run: everything else has let go by then.
    AddExitProc([] { LeaveProgram(); });
    const bool silent = HasOption(L"silent");
    const bool dryRun = HasOption(L"dry-run");
    // The window's pictures are decoded on a worker meanwhile: the start that follows waits
    // mostly for the display.
    if (!silent && !dryRun) Platform::PrefetchPictureResources();
    InstallerShared::SetQuietReports(silent);
    // A script reads the console lines of both by their markers.
    InstallerShared::SetMarkedReports(silent || dryRun);
    AddExitProc([] { Varn::Languages::AppLocalizations::Global::FreeLanguageManager(); });
    // The interactive error dialog names the product rather than the file the run started from.
    Application().SetTitle(std::wstring(InstallerConfig::AppName) + L" Uninstaller");
    try {
        // Program load: the kit's theme manager, which becomes the handler of unhandled errors,
        // then the interface language.
        Quen::ThemeManager::CreateThemeManager();
        // A silent run shows no window, nor does a dry run but for its lines: their own hook
        // replaces the theme manager's.
        if (silent || dryRun) Application().SetOnException(ReportSilentError);
        SelectStartLanguage();
        // Before anything may end the run: every way out writes its line.
        StartRunLog();
        // The error report's Halt button ends the process at once, but not untold.
        Quen::ThemeManager::Hooks().Halt = [] {
            RunEnd::Outcome(1, L"halted from the error report");
            LeaveProgram();
            TerminateProcess(GetCurrentProcess(), 1);
        };
        Application().Initialize();
        for (int i = 0; i < Quen::Dialogs::DialogButtonCount; ++i)
            Quen::Dialogs::DialogButtonCaptions[size_t(i)] = LangStr(Quen::Dialogs::DialogButtonKeys[size_t(i)], L"DIALOGS");
        IsElevated = Varn::Windows::IsUserAdmin();
        LoadAppInfo();
        SettleRunLog();
        if (dryRun) DryRun();
        // The help removes nothing: it is shown also while a removal runs.
        if (!HasOption(L"help")) TakeRemovalLock();
        RunFromTempCopy();
        EvaluateCommandLine();
        RegisterIconFont();
        // The wizard: the main window owns the task-bar button, and the run ends when it closes.
        Application().MainFormOnTaskbar = true;
        Application().CreateForm<TUninstaller>(nullptr);
        Application().Run();
    } catch (...) {
        ReportUnhandled(std::current_exception());
    }
    // Through the clean-up of every way out: the hand-over's end and the delayed delete.
    Halt(ExitCode);
}

// ---- the wizard window ------------------------------------------------------------------------

namespace {
using Quen::Button::QNButton;
using Quen::Layouts::QNLayout;

TUninstaller* TheWindow = nullptr;

constexpr UINT WM_FIRST_FRAME = WM_APP + 0x51;

template <typename T>
T* Part(const TComponent& owner, const wchar_t* name)
{
    T* found = dynamic_cast<T*>(owner.FindComponent(name));
    if (!found) throw EComponentError(L"The wizard's description lacks \"" + std::wstring(name) + L"\"");
    return found;
}


// Sets a flag for a scope, cleared on every way out: the tick's own guard (a nested message loop
// inside a tick, an error report or the form's cross-fade, dispatches the timer again, and that
// tick must not start another step) and the close query's.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) noexcept : FFlag(flag) { FFlag = true; }
    ~TFlagScope() { FFlag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& FFlag;
};
}

TUninstaller* Uninstaller() { return TheWindow; }

TWizardHooks& WizardHooks()
{
    static TWizardHooks hooks;
    return hooks;
}

// Step 2 deletes trees of any size: it runs here while the window stays live. Its lines go to
// the console and the log, which the window's thread does not write meanwhile.
class TUninstaller::TStepWorker : public TThread {
protected:
    void Execute() override { DoUninstallStep(2); }
};

const TClassInfo& TUninstaller::StaticClassInfo()
{
    static const TClassInfo info(L"TUninstaller", &Quen::Forms::QNForm::StaticClassInfo(), {});
    return info;
}

TUninstaller::TUninstaller(TComponent* owner) : QNForm(owner)
{
    TheWindow = this;
    // The first frame comes before the windows of the controls: a user sees the whole window
    // without waiting for one trip to the window manager per control.
    SetFirstFrameBeforeControls(true);
    Quen::RegisterKitClasses();
    Methods().Bind(L"FormCreate", this, &TUninstaller::FormCreate);
    Methods().Bind(L"FormCloseQuery", this, &TUninstaller::FormCloseQuery);
    Methods().Bind(L"NavClicker", this, &TUninstaller::NavClicker);
    Methods().Bind(L"UninstallTickTimer", this, &TUninstaller::UninstallTickTimer);
    Methods().Bind(L"Navigation_TerminateClick", this, &TUninstaller::Navigation_TerminateClick);
    Methods().Bind(L"PanelAnimateStart", this, &TUninstaller::PanelAnimateStart);
    Methods().Bind(L"PanelAnimateFinish", this, &TUninstaller::PanelAnimateFinish);
    Methods().Bind(L"PickLangBeforePopup", this, &TUninstaller::PickLangBeforePopup);
    ReadDescriptionResource(L"WIZARD");
    UninstallTick = Part<TTimer>(*this, L"UninstallTick");
    PanelAnimate = Part<Quen::Animation::Component::QNIntAnim>(*this, L"PanelAnimate");
    Panels_Container = Part<QNLayout>(*this, L"Panels_Container");
    Navigation_Next = Part<QNButton>(*this, L"Navigation_Next");
    QNButton2 = Part<QNButton>(*this, L"QNButton2");
    PickLang = Part<Quen::PopupMenu::QNPopupMenu>(*this, L"PickLang");
    Navigation_Terminate = Part<QNButton>(*this, L"Navigation_Terminate");
    Program_title = Part<Quen::TextBox::QNTextBox>(*this, L"Program_title");
    Option_RemoveProgramData = Part<Quen::CheckBox::QNCheckBox>(*this, L"Option_RemoveProgramData");
    Process_Names = Part<Quen::DrawList::QNLinearStringsList>(*this, L"Process_Names");
    QNTextBox2 = Part<Quen::TextBox::QNTextBox>(*this, L"QNTextBox2");
    Uninstall_Progress = Part<Quen::Progress::QNProgress>(*this, L"Uninstall_Progress");
    // After Terminate All, the list follows the instance until it has gone.
    FProcessRefresh = new TTimer(this);
    FProcessRefresh->SetEnabled(false);
    FProcessRefresh->SetInterval(250);
    FProcessRefresh->OnTimer = [this](TObject* sender) { ProcessRefreshTimer(sender); };
}

TUninstaller::~TUninstaller()
{
    // The slide writes into a page: it stops before the pages go.
    if (PanelAnimate) PanelAnimate->Stop();
    // A step 2 still running finishes first: it writes the run state this window reads.
    if (FWorker) FWorker->WaitFor();
    if (TheWindow == this) TheWindow = nullptr;
}

bool TUninstaller::RemovalInProgress() const noexcept { return StepIndex >= 2 && !FStepsDone; }

void TUninstaller::FormCreate(TObject*)
{
    OnThemeChange = [this](TObject* sender, Quen::Types::QNThemeType change) { ThemeChange(sender, change); };
    Varn::Languages::AppLocalizations::Global::TranslateComponent(this, 1);
    SetCaption(WithAppName(Caption()));
    Program_title->SetText(WithAppName(Program_title->Text()));
    // The page titles wrap to fit the window; the error title's text ends with a line break,
    // which wrapped lines would turn into two empty lines pushing the title out of its row.
    auto* errorTitle = Part<Quen::TextBox::QNTextBox>(*this, L"QNTextBox1");
    std::wstring title = errorTitle->Text();
    while (!title.empty() && (title.back() == L'\r' || title.back() == L'\n')) title.pop_back();
    errorTitle->SetText(title);
    Option_RemoveProgramData->SetVisible(FolderExists(AppInfo.AppDataPath));
    // Opened straight on the progress page, the box is never shown, but it is what step 2 reads:
    // it takes the choice of the command line ("--keep-app-data") first.
    Option_RemoveProgramData->SetChecked(AppInfo.RemoveProgramData);
    SetPage(StartPage);
}

void TUninstaller::ThemeChange(TObject*, Quen::Types::QNThemeType) {}

void TUninstaller::ShowProcessNames()
{
    Process_Names->Items()->SetText(IsAppRunning() ? ExtractFileName(AppInfo.ExeLocation) : std::wstring());
}

void TUninstaller::SetPage(int page)
{
    if (page == 0) return;
    if (page == 3 && IsAppRunning()) {
        ShowProcessNames();
        SetPage(2);
        return;
    }
    if (page == 1) Option_RemoveProgramData->SetChecked(AppInfo.RemoveProgramData);
    if (page == 3) {
        AppInfo.RemoveProgramData = Option_RemoveProgramData->Checked();
        UninstallTick->SetEnabled(true);
    }
    TWindowUpdateLock locked(HandleAllocated() && Visible() ? Handle() : nullptr);
    TControl* oldPage = nullptr;
    TControl* newPage = nullptr;
    for (int i = 0; i < Panels_Container->ControlCount(); ++i) {
        TControl* child = Panels_Container->Controls(i);
        if (!dynamic_cast<TCustomControl*>(child)) continue;
        if (child->Tag() == CurrentPage) oldPage = child;
        else if (child->Tag() == page) newPage = child;
        else child->Hide();
    }
    CurrentPage = page;
    QNButton2->SetVisible(page == 1);
    Navigation_Next->SetVisible(page == 1 || page == 2 || page == 4 || page == 5);
    Navigation_Next->SetText(page == 4 || page == 5 ? LangStr(L"btn_close", L"mainui")
                             : page == 1           ? LangStr(L"btn_uninstall", L"mainui")
                                                   : LangStr(L"btn_next", L"mainui"));
    SlideInPage(newPage, oldPage);
}

void TUninstaller::SlideInPage(TControl* newPage, TControl* oldPage)
{
    if (!newPage) return;
    // A slide still under way ends where it was going before the next one starts.
    if (PanelAnimate->Running()) {
        PanelAnimate->Stop();
        PanelAnimateFinish(PanelAnimate);
    }
    newPage->BringToFront();
    if (auto* layout = dynamic_cast<QNLayout*>(newPage)) layout->PaddingFill()->SetAround(5);
    // The first page of the window is simply there when it opens.
    if (!oldPage) {
        newPage->SetAlign(TAlign::Client);
        newPage->Show();
        return;
    }
    const RECT area = Panels_Container->ClientRect();
    newPage->SetAlign(TAlign::None);
    newPage->SetBounds(area.right - area.left, 0, area.right - area.left, area.bottom - area.top);
    newPage->Show();
    // Not one more click or queued Enter may reach Next before the slide has begun.
    Navigation_Next->SetEnabled(false);
    FSlidingOut = oldPage;
    PanelAnimate->SetComponent(newPage);
    try {
        if (WizardHooks().StartSlide) WizardHooks().StartSlide(*PanelAnimate);
        else PanelAnimate->Start();
    } catch (...) {
        // A page without its slide is no fault worth a report: it is shown at once below.
        LogLine(L"The page's slide could not start: " + ExceptionMessage(std::current_exception()));
    }
    // A slide that did not start (or ended at once) must not leave the page off screen with
    // Next disabled: the new page is simply there.
    if (!PanelAnimate->Running() && FSlidingOut) {
        newPage->SetLeft(0);
        PanelAnimateFinish(PanelAnimate);
    }
}

void TUninstaller::PanelAnimateStart(TObject*) { Navigation_Next->SetEnabled(false); }

void TUninstaller::PanelAnimateFinish(TObject*)
{
    Navigation_Next->SetEnabled(true);
    if (auto* page = dynamic_cast<TControl*>(PanelAnimate->Component())) page->SetAlign(TAlign::Client);
    if (FSlidingOut) FSlidingOut->Hide();
    FSlidingOut = nullptr;
}

void TUninstaller::NavClicker(TObject* sender)
{
    if (auto* component = dynamic_cast<TComponent*>(sender); component && component->Tag() == 2) GoNext();
}

void TUninstaller::GoNext() { SetPage(NextPage(CurrentPage)); }

int TUninstaller::NextPage(int page)
{
    switch (page) {
    case 1: return 3;
    case 2: return IsAppRunning() ? 0 : 3;
    // The removal page leads on by itself: a click that got there is ignored.
    case 3: return 0;
    case 4:
    case 5:
        AutoClose = true;
        FinishIfAutoClose();
        return 0;
    default: return page + 1;
    }
}

void TUninstaller::RunStep(int step)
{
    if (step == 2) {
        try {
            if (WizardHooks().BeforeWorker) WizardHooks().BeforeWorker();
            FWorker = std::make_unique<TStepWorker>();
            FWorker->Start();
        } catch (...) {
            // Nothing was deleted: the run ends on the Error page, and the record stays.
            FWorker.reset();
            UninstallFailed = true;
            InstallFolderRefused = true;
            Report(L"<!> The removal could not start deleting the files: " + ExceptionMessage(std::current_exception()));
        }
        return;
    }
    try {
        DoUninstallStep(step);
    } catch (...) {
        // Step 1 failing leaves nothing half done: steps 2 and 3 still run, and the run ends on
        // the Error page.
        if (step == 1) FStep1Failed = true;
        else UninstallFailed = true;
        Application().HandleException(std::current_exception());
    }
    if (step == 3) {
        FStepsDone = true;
        if (FBlockingSessionEnd) {
            ShutdownBlockReasonDestroy(Handle());
            FBlockingSessionEnd = false;
        }
    }
}

void TUninstaller::CollectWorker()
{
    FWorker->WaitFor();
    const std::exception_ptr error = FWorker->FatalException();
    FWorker.reset();
    if (!error) return;
    UninstallFailed = true;
    Application().HandleException(error);
}

void TUninstaller::UninstallTickTimer(TObject*)
{
    if (FInTick) return;
    TFlagScope guard(FInTick);
    if (FWorker) {
        if (!FWorker->Finished()) return;
        CollectWorker();
    }
    if (StepIndex == 0 && IsAppRunning()) {
        QNTextBox2->SetText(LangStr(L"installing_waitingforexit", L"mainui"));
        return;
    }
    QNTextBox2->SetText(LangStr(L"installing_title", L"mainui"));
    Uninstall_Progress->SetValue(float(std::lround(StepIndex / 3.0 * 100)));
    ++StepIndex;
    // A failed step 1 counts from here on: step 3 then keeps the record, and the run cannot succeed.
    if (StepIndex == 3 && FStep1Failed) UninstallFailed = true;
    const bool result = StepIndex > 3 || UninstallFailed;
    if (StepIndex <= 3) RunStep(StepIndex);
    // The result waits for step 2 on its worker; otherwise it follows the step it came with, so
    // that the step's lines come before the outcome.
    if (result && !FWorker) ShowResult();
}

void TUninstaller::ShowResult()
{
    UninstallTick->SetEnabled(false);
    if (Visible()) SetPage(UninstallFailed ? 5 : 4);
    if (AutoClose || FCloseWhenDone) Close();
}

void TUninstaller::FormCloseQuery(TObject*, bool& canClose)
{
    // Between removing the files and removing the record the run may not end: the close waits
    // for step 3 and then takes place with the run's true outcome.
    if (RemovalInProgress()) {
        FCloseWhenDone = true;
        canClose = false;
        return;
    }
    PanelAnimate->Stop();
    UninstallTick->SetEnabled(false);
    if (!Finishing) {
        TFlagScope closing(InWindowCloseQuery);
        FinishRun();
    }
    canClose = true;
}

void TUninstaller::Navigation_TerminateClick(TObject*)
{
    // The page may have stood for minutes, and a process number can be reused: the instance is
    // looked up again now, and only the one found now is ended, and only when it is known to run
    // from the install folder (one whose path cannot be read may be anybody's).
    if (IsAppRunning() && InstallerShared::IsPlacedIn(RunningProcess, AppInfo.InstallPath)) RunningProcess.KillProcess();
    ShowProcessNames();
    FProcessRefresh->SetEnabled(true);
}

void TUninstaller::ProcessRefreshTimer(TObject*)
{
    ShowProcessNames();
    if (CurrentPage != 2 || Process_Names->Items()->Count() == 0) FProcessRefresh->SetEnabled(false);
}

void TUninstaller::PickLangBeforePopup(TObject*, bool&, POINT)
{
    using Quen::PopupMenu::QNPopupItem;
    PickLang->Items()->Clear();
    for (size_t i = 0; i < AvailableLanguages.size(); ++i) {
        QNPopupItem* item = PickLang->Items()->AddNew();
        item->SetText(Varn::Languages::LanguageNativeName(AvailableLanguages[i]));
        item->OnClick = [this](TObject* sender) { LanguageItemClick(sender); };
        item->SetTag(intptr_t(i));
        if (AvailableLanguages[i] == CurrentLanguage) item->SetChecked(true);
    }
}

void TUninstaller::LanguageItemClick(TObject* sender)
{
    auto* item = dynamic_cast<Quen::PopupMenu::QNPopupItem*>(sender);
    if (!item || item->Tag() < 0 || size_t(item->Tag()) >= AvailableLanguages.size()) return;
    const auto code = Varn::Languages::LanguageCode(AvailableLanguages[size_t(item->Tag())]);
    std::wstring extra = L"--language " + std::wstring(code.begin(), code.end());
    // The new run opens on the first page again: what the box says now comes with it, also
    // when this run was started with "--keep-app-data" and the box was ticked since.
    if (!Option_RemoveProgramData->Checked()) {
        extra += L" --keep-app-data";
    } else {
        std::vector<std::wstring> parameters{ParamStr(0)};
        for (int i = 1; i <= ParamCount(); ++i)
            if (!IsOptionNamed(i, L"keep-app-data")) parameters.push_back(ParamStr(i));
        SetParameters(std::move(parameters));
    }
    // Ends this run with 4, unless the new one could not be started: then this window stays.
    InstallerShared::Relaunch(extra, false);
}

void TUninstaller::CreateParams(TCreateParams& params)
{
    QNForm::CreateParams(params);
    params.WinClassName = WizardWindowClass;
}

void TUninstaller::Paint()
{
    QNForm::Paint();
    if (!FFirstFrameSeen && Visible()) {
        FFirstFrameSeen = true;
        if (WizardHooks().FirstFrame) PostMessageW(Handle(), WM_FIRST_FRAME, 0, 0);
    }
}

void TUninstaller::WndProc(TMessage& message)
{
    if (message.Msg == WM_QUERYENDSESSION && RemovalInProgress()) {
        // Between deleting the files and removing the record the session is asked to wait: a
        // logoff in the middle would leave a record of a half-removed program.
        if (!FBlockingSessionEnd) {
            FBlockingSessionEnd = true;
            const std::wstring reason = LangStr(L"installing_title", L"mainui") + L" " +
                                        LangStr(L"installing_s" + std::to_wstring(std::clamp(StepIndex, 1, 3)), L"mainui");
            ShutdownBlockReasonCreate(Handle(), reason.c_str());
            LogLine(L"The session asked to end during the removal; it was asked to wait for the removal's end");
        }
        message.Result = FALSE;
        return;
    }
    if (message.Msg == WM_ENDSESSION && message.WParam) {
        // The session ends now whatever was answered, and the process with it: the outcome is told.
        RunEnd::Outcome(FStepsDone && UninstallSucceeded ? 0 : 1,
                        FStepsDone ? (UninstallSucceeded ? L"uninstalled" : L"not (completely) uninstalled")
                                   : L"the session ended before the removal ended");
        message.Result = 0;
        return;
    }
    if (message.Msg == WM_FIRST_FRAME) {
        // The controls paint after the window itself: the frame is complete once they have.
        RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        if (WizardHooks().FirstFrame) WizardHooks().FirstFrame(Handle());
        return;
    }
    QNForm::WndProc(message);
}

} // namespace MainUnit
