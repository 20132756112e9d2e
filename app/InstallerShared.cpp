#include "InstallerShared.h"
#include <algorithm>
#include "Application.h"
#include "Errors.h"
#include "Forms.h"
#include "Registry.h"
#include "Runtime.h"
#include "RunEnd.h"
#include "RunLog.h"
#include "Strings.h"
#include "Varn.Console.h"
#include "Varn.Files.h"
#include "Varn.Languages.AppLocalizations.Global.h"

namespace InstallerShared {

using namespace Platform;
using Varn::Console::sysconsole;
using Varn::Languages::AppLocalizations::Global::LangStr;

namespace {
bool Quiet = false;
bool Marked = false;

uint32_t ParsePiece(const std::wstring& piece)
{
    // A piece that is not a number reads as 0: the version is informational and must never
    // stop the start-up.
    uint64_t value = 0;
    for (wchar_t c : piece) {
        if (c < L'0' || c > L'9') return 0;
        value = value * 10 + uint64_t(c - L'0');
        // Checked after each digit, so value stays far below the 64-bit limit however long the
        // piece is: "4294967295" is kept, "4294967296" gives 0.
        if (value > 0xFFFFFFFFull) return 0;
    }
    return uint32_t(value);
}
}

namespace {
// The record is written by whatever installed the program, in whatever form it chose: a
// REG_EXPAND_SZ is expanded, a REG_MULTI_SZ gives its first string, one pair of surrounding
// quotes and the blanks around the path are dropped. A value of any other kind names no folder.
std::wstring ReadInstallLocation(TRegistry& reg)
{
    const wchar_t* const name = L"InstallLocation";
    std::wstring location;
    switch (reg.GetDataType(name)) {
    case TRegDataType::rdString: location = reg.ReadString(name); break;
    case TRegDataType::rdExpandString: location = Varn::Files::ExpandPath(reg.ReadString(name)); break;
    case TRegDataType::rdMultiString: {
        DWORD type = 0;
        const std::vector<BYTE> raw = reg.ReadRaw(name, type);
        location.assign(reinterpret_cast<const wchar_t*>(raw.data()), raw.size() / sizeof(wchar_t));
        // Without a terminator find returns npos, and min then keeps the whole text.
        location.resize(std::min(location.size(), location.find(L'\0')));
        break;
    }
    // The empty path makes the removal skip the install folder altogether.
    default: return {};
    }
    auto trim = [](std::wstring& text) {
        const size_t first = text.find_first_not_of(L" \t");
        if (first == std::wstring::npos) { text.clear(); return; }
        text = text.substr(first, text.find_last_not_of(L" \t") - first + 1);
    };
    trim(location);
    // The size test keeps a lone quote character from counting as both ends of a pair.
    if (location.size() >= 2 && location.front() == L'"' && location.back() == L'"') {
        location = location.substr(1, location.size() - 2);
        trim(location);
    }
    return location;
}
}

void SetQuietReports(bool quiet) noexcept { Quiet = quiet; }
void SetMarkedReports(bool marked) noexcept { Marked = marked; }
bool QuietReports() noexcept { return Quiet; }

// One separator is chosen for the whole text, so mixed forms lose pieces: "1.2.3-4" splits at the
// dots, "3-4" is no number, and the result is 1.2.0.0. Pieces after the fourth are ignored.
TVersion TVersion::Parse(const std::wstring& from)
{
    wchar_t separator = 0;
    for (wchar_t candidate : {L'.', L',', L'-'})
        if (from.find(candidate) != std::wstring::npos) { separator = candidate; break; }
    TVersion v;
    uint32_t* fields[] = {&v.Major, &v.Minor, &v.Maintenance, &v.Build};
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        size_t end = separator ? from.find(separator, start) : std::wstring::npos;
        *fields[i] = ParsePiece(from.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) break;
        // After a trailing separator start equals the length, where substr still gives an empty
        // piece: "1." reads as 1.0.0.0.
        start = end + 1;
    }
    return v;
}

// Relative to the hive from InstallRootKey. Lookup and deletion of the record both build the key
// here, so they must keep agreeing.
std::wstring UninstallKeyPath(const std::wstring& name)
{
    return L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name;
}

HKEY InstallRootKey(bool userInstall) { return userInstall ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

void FindPreviousInstall(TPreviousInstall& record, const std::wstring& name, TInstallSupport scope, REGSAM access)
{
    record.Exists = false;
    const std::wstring path = UninstallKeyPath(name);
    auto exists = [&](HKEY hive) {
        TRegistry probe(KEY_READ);
        probe.SetRootKey(hive);
        return probe.OpenKeyReadOnly(path);
    };
    HKEY found = nullptr;
    if (scope != TInstallSupport::AllUser && exists(HKEY_CURRENT_USER)) {
        record.Exists = true;
        record.Kind = TInstallSupport::ThisUser;
        found = HKEY_CURRENT_USER;
    }
    if (!record.Exists && scope != TInstallSupport::ThisUser && exists(HKEY_LOCAL_MACHINE)) {
        record.Exists = true;
        record.Kind = TInstallSupport::AllUser;
        found = HKEY_LOCAL_MACHINE;
    }
    if (!record.Exists) return;
    // With full access a process without the rights for an all-users record gets no values and
    // is restarted elevated before they matter.
    TRegistry reg(access);
    reg.SetRootKey(found);
    if (!reg.OpenKey(path, false)) return;
    if (reg.ValueExists(L"InstallLocation")) record.InstallPath = ReadInstallLocation(reg);
    if (reg.ValueExists(L"DisplayVersion")) {
        try {
            record.Version = TVersion::Parse(reg.ReadString(L"DisplayVersion"));
        } catch (const ERegistryException&) {
            record.Version = TVersion();   // a version of another kind is ignored
        }
    }
}

std::wstring RestartCommandLine(const std::wstring& extra)
{
    // What the restart is told first, then this run's parameters less what that replaces: a run
    // restarted again carries "--force" and "--alluser" once, and the newest "--language" wins.
    std::vector<std::wstring> front;
    for (size_t start = 0; start < extra.size();) {
        const size_t blank = extra.find(L' ', start);
        const size_t end = blank == std::wstring::npos ? extra.size() : blank;
        if (end > start) front.push_back(extra.substr(start, end - start));
        start = end + 1;
    }
    front.push_back(L"--force");
    auto named = [](const std::wstring& p) { return p.size() >= 3 && p[0] == L'-' && p[1] == L'-' ? AsciiLower(p.substr(2)) : std::wstring(); };
    auto inFront = [&](const std::wstring& name) {
        return std::any_of(front.begin(), front.end(), [&](const std::wstring& p) { return named(p) == name; });
    };
    const std::vector<std::wstring> old = Varn::Windows::RestartParameters(ValueOptions());
    for (size_t i = 0; i < old.size(); ++i) {
        const std::wstring name = named(old[i]);
        const bool takesValue = std::find(ValueOptions().begin(), ValueOptions().end(), name) != ValueOptions().end();
        if (!name.empty() && inFront(name)) {
            if (takesValue) ++i;
            continue;
        }
        front.push_back(old[i]);
        if (takesValue && i + 1 < old.size()) front.push_back(old[++i]);
    }
    return Varn::Windows::QuoteParameters(front);
}

const std::vector<std::wstring>& ValueOptions()
{
    static const std::vector<std::wstring> options = {L"language", L"log"};
    return options;
}

void Relaunch(std::wstring extra, bool elevated)
{
    const std::wstring commandLine = RestartCommandLine(extra);
    const int code = elevated ? 3 : 4;
    if (!Varn::Windows::ShellRun(ExeName(), true, commandLine, elevated, L"")) {
        const DWORD error = GetLastError();
        if (!elevated) {
            RunLog::Log().Line(L"The restart could not start the program again; this run goes on");
            return;
        }
        // Nothing runs for this removal now: the run may not claim that one does.
        std::wstring reason = SysErrorMessage(error);
        while (!reason.empty() && (reason.back() == L'.' || reason.back() == L' ')) reason.pop_back();
        const std::wstring text = L"The restart with administrator rights did not start" +
                                  (reason.empty() ? std::wstring() : L" (" + reason + L")");
        if (sysconsole::ConsoleCalled()) sysconsole::QuickOutput(L"<!> " + text);
        else ShowMessageDialog(LangStr(L"error", L"DIALOGS"), text + L".", Quen::Dialogs::ButtonSet(Quen::Dialogs::TDialogButton::OK));
        RunEnd::Outcome(1, L"not uninstalled, the restart with administrator rights did not start");
        Halt(1);
    }
    RunEnd::MarkRestarting();
    RunEnd::Outcome(code, elevated ? L"restarted with administrator rights" : L"restarted");
    Halt(code);
}

int ShowMessageDialog(const std::wstring& title, const std::wstring& text, Quen::Dialogs::TDialogButtons buttons)
{
    // Callers get 0 instead of a button when the run is quiet.
    if (Quiet) return 0;
    Quen::Dialogs::QNModalDialog dialog;
    dialog.SetTitle(title);
    dialog.SetText(text);
    dialog.SetButtons(buttons);
    // Messages can come before the wizard exists or is shown; the dialog then has no parent.
    if (Platform::TForm* main = Platform::Application().MainForm();
        main && main->HandleAllocated() && IsWindowVisible(main->Handle()))
        dialog.SetParent(main);
    return dialog.Execute();
}

void FatalError(const std::wstring& text, int code)
{
    RunEnd::Outcome(code, text);
    if (sysconsole::ConsoleCalled())
        sysconsole::QuickOutput(Marked ? L"<!> " + text : text);
    else
        ShowMessageDialog(LangStr(L"error", L"DIALOGS"), text, Quen::Dialogs::ButtonSet(Quen::Dialogs::TDialogButton::OK));
    Halt(code);
}

std::vector<Varn::Windows::TProcess> FindRunningProcesses(const std::wstring& name, const std::wstring& folder)
{
    std::vector<Varn::Windows::TProcess> placed, unknown;
    if (name.empty()) return placed;
    for (auto& p : Varn::Windows::GetProcessList(name)) {
        if (!SameText(p.Module, name)) continue;
        // One whose path cannot be read may be ours: it counts, after those that can be placed.
        if (p.FileName.empty()) unknown.push_back(std::move(p));
        else if (Varn::Files::IsSameOrInside(p.FileName, folder)) placed.push_back(std::move(p));
    }
    placed.insert(placed.end(), std::make_move_iterator(unknown.begin()), std::make_move_iterator(unknown.end()));
    return placed;
}

bool FindRunningProcess(const std::wstring& name, const std::wstring& folder, Varn::Windows::TProcess& process)
{
    process.Clear();
    std::vector<Varn::Windows::TProcess> found = FindRunningProcesses(name, folder);
    if (found.empty()) return false;
    process = std::move(found.front());
    return true;
}

bool IsPlacedIn(const Varn::Windows::TProcess& process, const std::wstring& folder)
{
    return !process.FileName.empty() && Varn::Files::IsSameOrInside(process.FileName, folder);
}

} // namespace InstallerShared
