// Operations the uninstaller shares with the application's installer: the install record
// (where it lives and how to find it), restarting the own program, message dialogs,
// and finding a running instance of the application.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <windows.h>
#include "Quen.Dialogs.h"
#include "Varn.Windows.h"

namespace InstallerShared {

enum class TInstallSupport { Both = 0, AllUser = 1, ThisUser = 2 };

struct TVersion {
    uint32_t Major = 0, Minor = 0, Maintenance = 0, Build = 0;
    // Pieces separated by ".", else ",", else "-"; missing or unreadable pieces are 0.
    static TVersion Parse(const std::wstring& from);
};

struct TPreviousInstall {
    bool Exists = false;
    std::wstring InstallPath;
    TInstallSupport Kind = TInstallSupport::Both;
    TVersion Version;
    bool UserInstall() const noexcept { return Kind == TInstallSupport::ThisUser; }
};

std::wstring UninstallKeyPath(const std::wstring& name);
HKEY InstallRootKey(bool userInstall);
// The record's key is opened with access (full access, as the installer that shares this code
// needs; a dry run reads only).
void FindPreviousInstall(TPreviousInstall& record, const std::wstring& name, TInstallSupport scope,
                         REGSAM access = KEY_ALL_ACCESS);

// The options whose next parameter is their value, whatever it looks like (lower case, no "--").
const std::vector<std::wstring>& ValueOptions();
// The parameters of a restart: extra (blank-separated options) and "--force" in front of this
// run's parameters, without the ones that extra or "--force" replaces.
std::wstring RestartCommandLine(const std::wstring& extra);

// Starts the program again with extra in front of this run's parameters and "--force", then ends
// this run at once (code 3 elevated, 4 otherwise): the new run waits for the removal lock this
// one holds until it ends. A restart that is not elevated and whose new process could not be
// started returns instead: the open window is all the user has. An elevated restart that did not
// start (the prompt declined, the start failed) says so and ends this run with 1.
void Relaunch(std::wstring extra, bool elevated);

int ShowMessageDialog(const std::wstring& title, const std::wstring& text, Quen::Dialogs::TDialogButtons buttons);
// Reports text (console or dialog) and ends the process with code.
[[noreturn]] void FatalError(const std::wstring& text, int code);

// The first running instance of the application: a process whose snapshot name is name (letter
// case ignored) and whose executable lies in folder. One whose executable cannot be read counts
// too (it may hold files of the folder), with an empty FileName; one that can be placed comes
// first. Processes of any other name are never opened.
bool FindRunningProcess(const std::wstring& name, const std::wstring& folder, Varn::Windows::TProcess& process);
// Every such instance, in that order.
std::vector<Varn::Windows::TProcess> FindRunningProcesses(const std::wstring& name, const std::wstring& folder);
// Whether a process that FindRunningProcess gave is known to run from folder (and so may be ended).
bool IsPlacedIn(const Varn::Windows::TProcess& process, const std::wstring& folder);

// A silent run never shows a window: its reports go to the console or nowhere.
void SetQuietReports(bool quiet) noexcept;
bool QuietReports() noexcept;
// The reports of a silent run and a dry run carry the console's "<!> " marker.
void SetMarkedReports(bool marked) noexcept;

} // namespace InstallerShared
