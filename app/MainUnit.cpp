// The run of the uninstaller from its start to its end: the run state, the interface language,
// the install record, the lock against a second removal, the restart for administrator rights,
// and the entry, where every error no step catches ends the run with its outcome told.
#include "MainUnit.Internal.h"
#include <memory>
#include "Application.h"
#include "Errors.h"
#include "Graphics.h"
#include "Handover.h"
#include "InstallerConfig.h"
#include "InstallerShared.h"
#include "Quen.Dialogs.h"
#include "Quen.ThemeManager.h"
#include "RemovalLock.h"
#include "RunEnd.h"
#include "Runtime.h"
#include "Strings.h"
#include "Varn.ArrayHelpers.h"
#include "Varn.Console.h"
#include "Varn.Files.h"
#include "Varn.Languages.AppLocalizations.Global.h"

namespace MainUnit {

using namespace Platform;
using InstallerShared::TPreviousInstall;
using Varn::Console::sysconsole;
using Varn::Languages::AppLocalizations::Global::LangStr;

TRunState RunState;

// ---- the interface language -----------------------------------------------------------------

void SelectStartLanguage()
{
    using namespace Varn::Languages;
    using Languages = Varn::ArrayHelpers::TArrayUtils<TLanguageISO639>;
    auto reader = std::make_unique<AppLocalizations::TLanguageManagerResourceReader>(L"localizations");
    RunState.AvailableLanguages = reader->GetLanguages();
    RunState.CurrentLanguage = GetSystemLanguage();
    if (!Languages::Contains(RunState.CurrentLanguage, RunState.AvailableLanguages)) RunState.CurrentLanguage = TLanguageISO639::ISO_en;
    if (HasOption(L"language")) {
        TLanguageISO639 chosen = LanguageCodeToLanguage(TextToLanguageCode(GetOptionValue(L"language")));
        if (Languages::Contains(chosen, RunState.AvailableLanguages)) RunState.CurrentLanguage = chosen;
    }
    AppLocalizations::Global::InitLanguageManager(RunState.CurrentLanguage, TLanguageISO639::ISO_en, std::move(reader));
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

    RunState.AppInfo.AppName = InstallerConfig::AppName;
    RunState.AppInfo.InstallPath = record.InstallPath;
    RunState.AppInfo.AppDataPath = Varn::Files::ExpandPath(InstallerConfig::AppDataFolder);
    RunState.AppInfo.ExeLocation = IncludeTrailingBackslash(RunState.AppInfo.InstallPath) + InstallerConfig::ExeName;
    RunState.AppInfo.CanBeRun = InstallerConfig::CanBeRun;
    RunState.AppInfo.AppModelID = InstallerConfig::AppModelID;
    RunState.AppInfo.AppModelUninstallUnregister = InstallerConfig::AppModelUninstallUnregister;
    RunState.AppInfo.UserInstall = record.UserInstall();
    RunState.AppInfo.ExeOfPath = InstallerConfig::ExeName;
    RunState.AppInfo.RemoveProgramData = true;
    const HKEY hive = InstallerShared::InstallRootKey(RunState.AppInfo.UserInstall);
    LogLine(L"Install record: " + std::wstring(hive == HKEY_CURRENT_USER ? L"HKEY_CURRENT_USER\\" : L"HKEY_LOCAL_MACHINE\\") +
            InstallerShared::UninstallKeyPath(RunState.AppInfo.AppName) + L", version " + std::to_wstring(record.Version.Major) +
            L"." + std::to_wstring(record.Version.Minor) + L"." + std::to_wstring(record.Version.Maintenance) + L"." +
            std::to_wstring(record.Version.Build) + L", installed " + (RunState.AppInfo.UserInstall ? L"for this user" : L"for all users"));
    LogLine(RunState.AppInfo.InstallPath.empty() ? std::wstring(L"Install folder: none named in the record")
                                        : L"Install folder: " + Quoted(RunState.AppInfo.InstallPath));
    LogLine(L"Data folder: " + Quoted(RunState.AppInfo.AppDataPath));
}

// ---- run modes ------------------------------------------------------------------------------

void NeedsElevatedRestart()
{
    if (RunState.AppInfo.UserInstall || RunState.IsElevated) return;
    // A run that was restarted for the rights and still lacks them (User Account Control off, or
    // an account that is no administrator) would restart again for ever: say so and stop.
    if (HasOption(L"alluser")) {
        const std::wstring text = L"Administrator rights are needed to remove " + RunState.AppInfo.AppName +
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

namespace {
// Another removal holds the lock. A wizard brings that removal's window to the front, where
// there is one; otherwise the run says so. Either way this run ends with 1.
[[noreturn]] void RefuseSecondRemoval()
{
    const std::wstring text = L"Another removal of " + RunState.AppInfo.AppName + L" is running";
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
            Varn::Files::IsSameOrInside(ExtractFilePath(Handover::WaitingRunFile()), RunState.AppInfo.InstallPath))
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

// ---- the running application ----------------------------------------------------------------

bool IsAppRunning()
{
    if (!RunState.AppInfo.CanBeRun) return false;
    // Only an instance from the folder being removed holds its files; a copy elsewhere is none
    // of this removal's business. Without an install folder there is nothing it could hold.
    if (RunState.AppInfo.InstallPath.empty()) {
        RunState.RunningProcess.Clear();
        return false;
    }
    return InstallerShared::FindRunningProcess(RunState.AppInfo.ExeOfPath, RunState.AppInfo.InstallPath, RunState.RunningProcess);
}

void FinishRun()
{
    RunState.Finishing = true;
    RunState.ExitCode = RunState.UninstallSucceeded ? 0 : 1;
    RunEnd::Outcome(RunState.ExitCode, RunState.UninstallSucceeded ? L"uninstalled"
                              : RunState.StepsStarted    ? L"not (completely) uninstalled"
                                                : L"not uninstalled, nothing was removed");
    // A visible wizard is asked to close: the loop then ends and the run returns the code. A
    // close that is under way (the window's close query is what called) needs no second one.
    if (TUninstaller* window = Uninstaller(); window && window->Visible()) {
        if (!RunState.InWindowCloseQuery) window->Close();
        return;
    }
    Halt(RunState.ExitCode);
}

void FinishIfAutoClose()
{
    if (RunState.AutoClose) FinishRun();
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
        RunState.IsElevated = Varn::Windows::IsUserAdmin();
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
    Halt(RunState.ExitCode);
}

} // namespace MainUnit
