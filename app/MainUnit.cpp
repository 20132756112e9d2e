#include "MainUnit.h"
#include <memory>
#include <windows.h>
#include "Application.h"
#include "Errors.h"
#include "Handles.h"
#include "InstallerConfig.h"
#include "InstallerShared.h"
#include "Quen.Dialogs.h"
#include "Quen.ThemeManager.h"
#include "Registry.h"
#include "Runtime.h"
#include "Strings.h"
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

int FindOption(const std::wstring& name)
{
    int count = ParamCount();
    for (int i = 1; i <= count; ++i) {
        std::wstring p = GetParameter(i);
        if (p.size() < 3 || p[0] != L'-' || p[1] != L'-') continue;
        if (AsciiLower(p.substr(2)) == name) return i;
    }
    return -1;
}

bool HasOption(const std::wstring& name) { return FindOption(name) != -1; }

std::wstring GetOptionValue(const std::wstring& name) { return GetParameter(FindOption(name) + 1); }

void ConsoleLine(const std::wstring& text)
{
    if (sysconsole::ConsoleCalled()) sysconsole::QuickOutput(text);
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
    InstallerShared::FindPreviousInstall(record, InstallerConfig::AppName, InstallerShared::TInstallSupport::Both);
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
        if (sysconsole::ConsoleCalled()) ConsoleLine(L"<!> " + text);
        else InstallerShared::ShowMessageDialog(LangStr(L"error", L"DIALOGS"), text,
                                                Quen::Dialogs::ButtonSet(Quen::Dialogs::TDialogButton::OK));
        FinishRun();
    }
    ConsoleLine(L"(!) Restarting as administrator");
    InstallerShared::Relaunch(L"--alluser", true);
}

void EvaluateCommandLine()
{
    bool console = sysconsole::ConsoleCalled();
    if (HasOption(L"help")) {
        if (console) {
            std::wstring text = HelpText;
            size_t start = 0;
            for (size_t cr; (cr = text.find(L'\r', start)) != std::wstring::npos; start = cr + 1)
                sysconsole::QuickOutput(text.substr(start, cr - start));
            sysconsole::Disconnect();
        } else {
            InstallerShared::ShowMessageDialog(L"Help", HelpText, Quen::Dialogs::ButtonSet(Quen::Dialogs::TDialogButton::OK));
        }
        Halt(0);
    }
    ConsoleLine(L"");
    AutoDelete = HasOption(L"auto-delete") || HasOption(L"ad");
    if (HasOption(L"auto-close") || HasOption(L"closeafterfinish")) AutoClose = true;
    enum class Mode { None, Normal, Silent } mode = Mode::None;
    if (HasOption(L"start")) mode = Mode::Normal;
    if (HasOption(L"silent")) mode = Mode::Silent;
    AppInfo.RemoveProgramData = !HasOption(L"keep-app-data");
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
    DoUninstallStep(1);
    DoUninstallStep(2);
    DoUninstallStep(3);
    ConsoleLine(UninstallSucceeded ? L"(!) Successfully uninstalled!" : L"<!> Error: an error occured");
    AutoClose = true;
    FinishIfAutoClose();
}

// ---- the uninstall steps --------------------------------------------------------------------

void RemoveShortcut(const std::wstring& folder)
{
    // An unknown folder is "not available": never look for the shortcut in the drive root.
    if (folder.empty()) return;
    std::wstring path = IncludeTrailingBackslash(folder) + AppInfo.AppName + L".lnk";
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    // A read-only shortcut goes like a read-only file of the install folder does.
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (!DeleteFileW(path.c_str())) RaiseLastOSError(GetLastError(), path);
}

void RemoveUninstallRecord()
{
    TRegistry reg(KEY_ALL_ACCESS | KEY_WOW64_64KEY);
    reg.SetRootKey(InstallerShared::InstallRootKey(AppInfo.UserInstall));
    const std::wstring path = InstallerShared::UninstallKeyPath(AppInfo.AppName);
    if (!reg.KeyExists(path)) return;
    // A record that stays must fail the step: the run may not report success while it is there.
    if (!reg.DeleteKey(path) || reg.KeyExists(path))
        throw ERegistryException(L"The install record could not be deleted: \"" + path + L"\"");
}

namespace {
bool FolderExists(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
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
    case P::None: break;
    }
    return L"it may not be deleted";
}

// Raised when a folder is refused: what it names is left exactly as it is.
[[noreturn]] void RefuseFolder(const std::wstring& reason, const std::wstring& folder, const std::wstring& detail = {})
{
    throw EInOutError(L"Not deleted, " + reason + L": \"" + folder + L"\"" + detail, ERROR_ACCESS_DENIED);
}

void RefuseIfProtected(const std::wstring& folder)
{
    std::wstring matched;
    const Varn::Files::TFolderProtection protection = Varn::Files::CheckFolderProtection(folder, &matched);
    if (protection == Varn::Files::TFolderProtection::None) return;
    const bool other = !matched.empty() && !SameText(Varn::Files::NormaliseFolderPath(folder), matched);
    RefuseFolder(RefusalReason(protection), folder, other ? L" (\"" + matched + L"\")" : std::wstring());
}

// Deletes a folder tree that has passed its checks; entries that cannot be deleted are named on
// the console and fail the run.
void DeleteCheckedFolder(const std::wstring& folder)
{
    Varn::Files::TDeleteResult result = Varn::Files::DeleteFolderTree(folder);
    if (result.Succeeded()) return;
    UninstallFailed = true;
    for (const auto& entry : result.Leftovers) ConsoleLine(L"<!> Could not delete \"" + entry + L"\"");
    if (result.LeftoverCount > result.Leftovers.size())
        ConsoleLine(L"<!> ... and " + std::to_wstring(result.LeftoverCount - result.Leftovers.size()) +
                    L" more entries");
}

// The install folder comes from the record, which anything may have written: it is deleted only
// when it is a plain local folder, no system or user folder (also not through a link), and holds
// the application's own files at its top. A folder that is already gone counts as removed.
void DeleteInstallFolder(const std::wstring& folder)
{
    RefuseIfProtected(folder);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) RaiseLastOSError(error, folder);
        ConsoleLine(L"(!) The install folder is already gone: \"" + folder + L"\"");
        return;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) RefuseFolder(L"the path names a file, not a folder", folder);
    const std::wstring top = IncludeTrailingBackslash(folder);
    if (!FileExists(top + InstallerConfig::ExeName) && !FileExists(top + InstallerConfig::UninstallerName))
        RefuseFolder(std::wstring(L"the folder holds neither ") + InstallerConfig::ExeName + L" nor " +
                         InstallerConfig::UninstallerName,
                     folder);
    DeleteCheckedFolder(folder);
}
}

namespace {
// A run started from the install folder hands over to its temporary copy and ends half a
// second later. Its file lies in the folder that step 2 deletes, and a fast copy would reach
// that folder while the file still runs: wait for that run to end first (bounded).
void WaitForHandingOverRun()
{
    if (AppInfo.InstallPath.empty()) return;
    const auto list = Varn::Windows::GetProcessList();
    const int32_t self = int32_t(GetCurrentProcessId());
    for (const auto& p : list) {
        if (p.PID != self) continue;
        for (const auto& parent : list) {
            if (parent.PID != p.ParentPID || parent.FileName.empty()) continue;
            if (!Varn::Files::IsSameOrInside(ExtractFilePath(parent.FileName), AppInfo.InstallPath)) return;
            KernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, DWORD(parent.PID)));
            if (process) WaitForSingleObject(process.Get(), 10000);
            return;
        }
        return;
    }
}
}

void DoUninstallStep(int step)
{
    switch (step) {
    case 1: {
        using Varn::Files::TCommonFolderKind;
        using Varn::Files::TUserFolderKind;
        const bool user = AppInfo.UserInstall;
        if (!AppInfo.HasAppModelID())
            RemoveShortcut(user ? Varn::Files::GetUserFolderPath(TUserFolderKind::Programs)
                                : Varn::Files::GetCommonFolderPath(TCommonFolderKind::CommonPrograms));
        RemoveShortcut(user ? Varn::Files::GetUserFolderPath(TUserFolderKind::Desktop)
                            : Varn::Files::GetCommonFolderPath(TCommonFolderKind::CommonDesktop));
        if (AppInfo.HasAppModelID() && AppInfo.AppModelUninstallUnregister) {
            Varn::WindowsRT::AppRegistration::TAppRegistration registration;
            registration.SetAppUserModelID(AppInfo.AppModelID);
            registration.SetAppName(AppInfo.AppName);
            if (user) registration.UnRegisterApp(false);
            else registration.UnRegisterAll();
        }
        break;
    }
    case 2:
        WaitForHandingOverRun();
        try {
            if (!AppInfo.InstallPath.empty()) {
                // Until the install folder has been dealt with, a refusal keeps the record.
                InstallFolderRefused = true;
                DeleteInstallFolder(AppInfo.InstallPath);
                InstallFolderRefused = false;
            }
            if (AppInfo.RemoveProgramData && FolderExists(AppInfo.AppDataPath)) {
                RefuseIfProtected(AppInfo.AppDataPath);
                DeleteCheckedFolder(AppInfo.AppDataPath);
            }
        } catch (const Exception& e) {
            UninstallFailed = true;
            ConsoleLine(L"<!> " + e.Message());
        }
        break;
    case 3:
        // Nothing of a refused install folder was removed: the record stays visible, so the
        // entry can be corrected and the removal tried again.
        if (InstallFolderRefused) {
            ConsoleLine(L"<!> The install record is kept");
        } else {
            try {
                RemoveUninstallRecord();
            } catch (const Exception& e) {
                UninstallFailed = true;
                ConsoleLine(L"<!> " + e.Message());
            }
        }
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
    return InstallerShared::FindRunningProcess(AppInfo.ExeOfPath, RunningProcess);
}

// ---- self-removal and the end of a run --------------------------------------------------------

void RunFromTempCopy()
{
    std::wstring self = ExeName();
    // The same place however it is written (other letter case, "/", "\\.\\", a short name), and
    // also a copy in a folder below it: step 2 would delete the folder around the running file.
    if (AppInfo.InstallPath.empty() || !Varn::Files::IsSameOrInside(ExtractFilePath(self), AppInfo.InstallPath))
        return;
    std::wstring tempFolder = Varn::Files::ExpandPath(L"%TEMP%\\");
    std::wstring temp = tempFolder + InstallerConfig::TempCopyName;
    // A copy left read-only by an earlier run must not block every later one.
    if (DWORD old = GetFileAttributesW(temp.c_str()); old != INVALID_FILE_ATTRIBUTES) {
        if (old & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileW(temp.c_str())) RaiseLastOSError(GetLastError(), temp);
    }
    if (!CopyFileW(self.c_str(), temp.c_str(), TRUE)) RaiseLastOSError(GetLastError(), temp);
    // The copy takes the attributes of its source; the delayed delete cannot remove a read-only file.
    SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
    Varn::Windows::ShellRun(temp, true, L"--auto-delete " + Varn::Windows::ReassembleParameters(), false, tempFolder);
    Sleep(500);
    Halt(0);
}

void FinishRun()
{
    Finishing = true;
    if (AutoDelete) {
        // The path reaches cmd through a variable of its environment, never as command text:
        // cmd would expand "%" sequences in a path written into the command.
        SetEnvironmentVariableW(L"VARN_UNINSTALLER_FILE", ExeName().c_str());
        Varn::Windows::ShellRun(L"cmd", false, L"/c \"timeout /t 3 && del \"%VARN_UNINSTALLER_FILE%\"\"", false,
                                Varn::Files::ExpandPath(L"%SYSTEMROOT%"));
    }
    ExitCode = UninstallSucceeded ? 0 : 1;
    // The main window, once it exists, is asked to close here and the loop ends the process.
    Halt(ExitCode);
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
[[noreturn]] void ReportSilentError(const std::exception_ptr& error) noexcept
{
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
    const bool silent = HasOption(L"silent");
    InstallerShared::SetQuietReports(silent);
    AddExitProc([] { Varn::Languages::AppLocalizations::Global::FreeLanguageManager(); });
    // The interactive error dialog names the product rather than the file the run started from.
    Application().SetTitle(std::wstring(InstallerConfig::AppName) + L" Uninstaller");
    try {
        // Program load: the kit's theme manager, which becomes the handler of unhandled errors,
        // then the interface language.
        Quen::ThemeManager::CreateThemeManager();
        // A silent run shows no window: its own hook replaces the theme manager's.
        if (silent) Application().SetOnException(ReportSilentError);
        SelectStartLanguage();
        Application().Initialize();
        for (int i = 0; i < Quen::Dialogs::DialogButtonCount; ++i)
            Quen::Dialogs::DialogButtonCaptions[size_t(i)] = LangStr(Quen::Dialogs::DialogButtonKeys[size_t(i)], L"DIALOGS");
        IsElevated = Varn::Windows::IsUserAdmin();
        LoadAppInfo();
        RunFromTempCopy();
        EvaluateCommandLine();
        RegisterIconFont();
        // The wizard window is not part of this program yet: a run that would open it ends as a
        // closed window does.
        FinishRun();
    } catch (...) {
        ReportUnhandled(std::current_exception());
    }
    return ExitCode;
}

} // namespace MainUnit
