// The dry run: what a removal would do on this machine, told by the same checks the removal
// makes, with nothing changed (no delete, no copy, no restart, no process ended, no lock taken,
// no window but the one that shows the lines when there is nowhere else to show them).
#include <windows.h>
#include "Errors.h"
#include "InstallerConfig.h"
#include "InstallerShared.h"
#include "MainUnit.Internal.h"
#include "RemovalLock.h"
#include "RunEnd.h"
#include "RunLog.h"
#include "Runtime.h"
#include "Strings.h"
#include "Varn.Console.h"
#include "Varn.Files.h"

namespace MainUnit {

using namespace Platform;
using Varn::Console::sysconsole;

namespace {
// 1,234,567: counts a person reads at a glance.
std::wstring Thousands(unsigned long long value)
{
    const std::wstring digits = std::to_wstring(value);
    std::wstring grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += L',';
        grouped += digits[i];
    }
    return grouped;
}

// The lines of the run, in order, and whether anything would be refused or stop the removal.
class TReport {
public:
    void Will(const std::wstring& text) { FLines.push_back(L"(!) " + text); }
    void Refuses(const std::wstring& text)
    {
        FLines.push_back(L"<!> " + text);
        FStops = true;
    }
    void Line(const std::wstring& line) { FLines.push_back(line); }
    bool Stops() const noexcept { return FStops; }
    const std::vector<std::wstring>& Lines() const noexcept { return FLines; }

private:
    std::vector<std::wstring> FLines;
    bool FStops = false;
};

std::wstring Counted(const Varn::Files::TTreeCount& count)
{
    return Thousands(count.Files) + L" files, " + Thousands(count.Folders) + L" folders, " + Thousands(count.Bytes) + L" bytes";
}

// A folder that the removal would delete: its counts, and each file held open now.
void TellFolder(TReport& report, const wchar_t* what, const std::wstring& folder, const std::wstring& shown,
                std::vector<std::wstring>& held, size_t& heldCount)
{
    const Varn::Files::TTreeCount count = Varn::Files::CountFolderTree(folder);
    if (!count.Complete) {
        report.Refuses(std::wstring(what) + L" " + Quoted(shown) + L" cannot be read completely: " + Counted(count) +
                       L" found");
    } else {
        report.Will(std::wstring(what) + L" " + Quoted(shown) + L": removed, " + Counted(count));
    }
    held.insert(held.end(), count.Held.begin(), count.Held.end());
    heldCount += count.HeldCount;
}

void TellFolderVerdict(TReport& report, const wchar_t* what, const std::wstring& folder, const TFolderVerdict& verdict,
                       std::vector<std::wstring>& held, size_t& heldCount)
{
    switch (verdict.Kind) {
    case TFolderVerdict::TKind::NoneNamed: break;
    case TFolderVerdict::TKind::Gone: report.Will(std::wstring(what) + L" " + Quoted(folder) + L": already gone"); break;
    case TFolderVerdict::TKind::Refused: report.Refuses(std::wstring(what) + L" " + Quoted(folder) + L": " + verdict.Refusal); break;
    case TFolderVerdict::TKind::Delete:
        if (!verdict.Target.empty()) {
            TellFolder(report, what, verdict.Target, folder + L"\" (a link) leading to \"" + verdict.Target, held, heldCount);
            break;
        }
        // A link that leads nowhere any more goes alone.
        if (Varn::Files::IsLink(folder)) {
            report.Will(std::wstring(what) + L" " + Quoted(folder) + L": a link that leads nowhere, removed");
            break;
        }
        TellFolder(report, what, folder, folder, held, heldCount);
        break;
    }
}

// Where the lines go: the console, the log, or (with neither) one message dialog.
void Show(const TReport& report)
{
    const bool console = sysconsole::ConsoleCalled();
    for (const std::wstring& line : report.Lines()) {
        if (console) ConsoleLine(line);
        LogLine(line.substr(4));
    }
    if (console || RunLog::Log().IsOpen()) return;
    std::wstring text;
    for (const std::wstring& line : report.Lines()) text += line + L"\r";
    InstallerShared::ShowMessageDialog(L"Dry run", text, Quen::Dialogs::ButtonSet(Quen::Dialogs::TDialogButton::OK));
}
}

void DryRun()
{
    if (HasOption(L"help")) ShowHelpAndEnd();
    RunState.AppInfo.RemoveProgramData = !HasOption(L"keep-app-data");
    TReport report;
    report.Will(L"Dry run: nothing is removed");
    if (std::wstring problem = TakeLogProblem(); !problem.empty()) report.Line(problem);

    // Step 1: the shortcuts and the registration, by where they lead and what step 2 would do.
    for (const TShortcutPlan& item : PlanShortcuts()) {
        const std::wstring leads = item.Target.empty() ? std::wstring(L"leads nowhere") : L"leads to " + Quoted(item.Target);
        if (!item.Registration || FileExists(item.Link))
            report.Will(L"Shortcut " + Quoted(item.Link) + L" " + leads + L": " + (item.Goes ? L"removed" : L"kept"));
        if (item.Registration)
            report.Will(std::wstring(L"Application registration ") + Quoted(RegistrationKeyName(item.Global)) +
                        L" with the icon " + Quoted(RegistrationIconFile()) + L": " +
                        (item.Goes ? L"removed" : L"kept, with its shortcut"));
    }

    // Step 2: the install folder, then the data folder.
    std::vector<std::wstring> held;
    size_t heldCount = 0;
    const TFolderVerdict install = JudgeInstallFolder(RunState.AppInfo.InstallPath);
    if (install.Kind == TFolderVerdict::TKind::NoneNamed)
        report.Refuses(L"The install record names no install folder; the application's files would not be looked for");
    TellFolderVerdict(report, L"Install folder", RunState.AppInfo.InstallPath, install, held, heldCount);
    // A refused install folder stops the step before the data folder, as in the removal.
    bool recordStays = install.Kind == TFolderVerdict::TKind::Refused;
    if (!recordStays) {
        if (!RunState.AppInfo.RemoveProgramData) {
            report.Will(L"Data folder " + Quoted(RunState.AppInfo.AppDataPath) + L": kept (--keep-app-data)");
        } else {
            const TFolderVerdict data = JudgeDataFolder(RunState.AppInfo.AppDataPath);
            TellFolderVerdict(report, L"Data folder", RunState.AppInfo.AppDataPath, data, held, heldCount);
            if (data.Kind == TFolderVerdict::TKind::Refused && !data.Final) recordStays = true;
        }
    }
    recordStays = recordStays || heldCount > 0;

    // Step 3: the record, kept where something would be left for a retry.
    const std::wstring key = std::wstring(RunState.AppInfo.UserInstall ? L"HKEY_CURRENT_USER\\" : L"HKEY_LOCAL_MACHINE\\") +
                             InstallerShared::UninstallKeyPath(RunState.AppInfo.AppName);
    report.Will(L"Install record " + Quoted(key) + L": " + (recordStays ? L"kept" : L"removed"));

    // What would stop or hold up the removal now.
    if (RunState.AppInfo.CanBeRun && !RunState.AppInfo.InstallPath.empty())
        for (const auto& p : InstallerShared::FindRunningProcesses(RunState.AppInfo.ExeOfPath, RunState.AppInfo.InstallPath))
            report.Refuses(p.Module + L" runs from the install folder (process " + std::to_wstring(p.PID) + L")" +
                           (p.FileName.empty() ? std::wstring() : L": " + Quoted(p.FileName)));
    for (const std::wstring& file : held) report.Refuses(L"Held open by another program: " + Quoted(file));
    if (heldCount > held.size())
        report.Refuses(L"... and " + std::to_wstring(heldCount - held.size()) + L" more files held open");
    if (RemovalLock::HeldNow()) report.Refuses(L"Another removal of " + RunState.AppInfo.AppName + L" is running");
    if (!RunState.AppInfo.UserInstall && !RunState.IsElevated)
        report.Will(L"Administrator rights are needed: the removal would first restart as administrator");

    Show(report);
    const int code = report.Stops() ? 1 : 0;
    RunEnd::Outcome(code, code ? L"dry run, the removal would leave something or could not run now"
                               : L"dry run, the removal would remove everything");
    Halt(code);
}

} // namespace MainUnit
