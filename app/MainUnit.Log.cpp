// The run's log file ("--log <file>"): asked for at the start, opened once the install record
// says which folders the removal deletes (a log inside one of them is refused), and why none is
// written, told once. Lines for the console and the log go through Report.
#include "MainUnit.Internal.h"
#include <utility>
#include <vector>
#include "InstallerConfig.h"
#include "InstallerShared.h"
#include "Quen.Dialogs.h"
#include "Runtime.h"
#include "RunLog.h"
#include "Strings.h"
#include "Varn.Console.h"
#include "Varn.Files.h"
#include "Varn.Languages.AppLocalizations.Global.h"

namespace MainUnit {

using namespace Platform;
using Varn::Console::sysconsole;
using Varn::Languages::AppLocalizations::Global::LangStr;

// ---- the log file ---------------------------------------------------------------------------

namespace {
using RunLog::Log;

// Why no log is written, told once: on the console after the run's first line, or in a message.
std::wstring LogProblem;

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

}

std::wstring WithAppName(const std::wstring& text) { return ReplaceText(text, L"%s", RunState.AppInfo.AppName, true); }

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
            Quoted(ExeName()) + L" " + Varn::Windows::ReassembleParameters(InstallerShared::ValueOptions()));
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

void SettleRunLog()
{
    if (!Log().Requested() || Log().Settled()) return;
    const std::wstring path = Log().Path();
    // A log among the files the removal deletes would be deleted with them, or, held open,
    // keep their folder from going. A folder that step 2 refuses loses nothing.
    const wchar_t* folder = nullptr;
    if (!RunState.AppInfo.InstallPath.empty() && Varn::Files::IsSameOrInside(path, RunState.AppInfo.InstallPath) &&
        JudgeInstallFolder(RunState.AppInfo.InstallPath).Kind == TFolderVerdict::TKind::Delete)
        folder = L"install";
    else if (!HasOption(L"keep-app-data") && Varn::Files::IsSameOrInside(path, RunState.AppInfo.AppDataPath) &&
             JudgeDataFolder(RunState.AppInfo.AppDataPath).Kind != TFolderVerdict::TKind::Refused)
        folder = L"data";
    if (folder) {
        Log().Drop();
        DropLogOption();
        LogProblem = L"<!> No log is written, the file would lie inside the " + std::wstring(folder) +
                     L" folder, which the removal deletes: " + Quoted(path);
        return;
    }
    unsigned long error = 0;
    if (!Log().Open(error)) {
        DropLogOption();
        LogProblem = RunLog::CannotOpenText(path, error);
    }
}

} // namespace MainUnit
