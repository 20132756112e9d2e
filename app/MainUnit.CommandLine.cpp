// The command line: its options, the help text (kept as it has always read, typos included:
// scripts compare it), and the run modes it chooses. A silent run does its three steps here.
#include "MainUnit.Internal.h"
#include "InstallerShared.h"
#include "Quen.Dialogs.h"
#include "RunEnd.h"
#include "Runtime.h"
#include "Strings.h"
#include "Varn.Console.h"
#include "Varn.Languages.AppLocalizations.Global.h"

namespace MainUnit {

using namespace Platform;
using Varn::Console::sysconsole;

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

bool IsOptionNamed(int index, const std::wstring& name)
{
    const std::wstring p = GetParameter(index);
    return p.size() >= 3 && p[0] == L'-' && p[1] == L'-' && AsciiLower(p.substr(2)) == name;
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
    RunState.AutoDelete = HasOption(L"auto-delete") || HasOption(L"ad");
    if (HasOption(L"auto-close") || HasOption(L"closeafterfinish")) RunState.AutoClose = true;
    enum class Mode { None, Normal, Silent } mode = Mode::None;
    if (HasOption(L"start")) mode = Mode::Normal;
    if (HasOption(L"silent")) mode = Mode::Silent;
    RunState.AppInfo.RemoveProgramData = !HasOption(L"keep-app-data");
    LogLine(std::wstring(L"Mode: ") + (mode == Mode::Silent ? L"silent" : mode == Mode::Normal ? L"wizard, started at once" : L"wizard") +
            L"; the data folder is " + (RunState.AppInfo.RemoveProgramData ? L"removed" : L"kept") +
            L"; administrator rights: " + (RunState.IsElevated ? L"yes" : L"no"));
    NeedsElevatedRestart();
    if (mode == Mode::None) return;
    if (RunState.AppInfo.UserInstall && !RunState.IsElevated)
        ConsoleLine(std::wstring(L"(!) User Install Type: ") + (RunState.IsElevated ? L"true" : L"false"));
    if (mode == Mode::Normal) {
        ConsoleLine(L"(!) Uninstall type: normal");
        RunState.StartPage = WizardPage::Uninstall;
        return;
    }
    ConsoleLine(L"(!) Uninstall type: silent");
    // A stop asked for on the console (Ctrl+C, the window closing) ends the run between two
    // steps, never inside one; what is left is removed by running it again.
    for (int step = UninstallStep::Prepare; step <= UninstallStep::Last; ++step) {
        DoUninstallStep(step);
        if (step < UninstallStep::Last && RunEnd::StopRequested()) {
            Report(L"<!> The removal was stopped before it ended; run it again to finish it");
            break;
        }
    }
    ConsoleLine(RunState.UninstallSucceeded ? L"(!) Successfully uninstalled!" : L"<!> Error: an error occured");
    RunState.AutoClose = true;
    FinishIfAutoClose();
}

} // namespace MainUnit
