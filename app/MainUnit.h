// The run flow of the uninstaller: the process-wide run state, start-up, the command line and
// its run modes, the three uninstall steps, the running-application check and the end of a run.
#pragma once
#include <string>
#include <vector>
#include "Varn.Languages.h"
#include "Varn.Windows.h"

namespace MainUnit {

struct TAppInfo {
    std::wstring AppName;
    std::wstring InstallPath;
    std::wstring AppDataPath;
    std::wstring ExeLocation;
    bool CanBeRun = false;
    std::wstring ExeOfPath;
    std::wstring AppModelID;
    bool AppModelUninstallUnregister = false;
    bool UserInstall = false;
    bool RemoveProgramData = true;
    bool HasAppModelID() const noexcept { return !AppModelID.empty(); }
};

// Run state: one of each for the whole process, used on the UI thread only.
extern TAppInfo AppInfo;
extern bool IsElevated;
extern bool AutoDelete;
extern bool AutoClose;
extern int StartPage;
extern int CurrentPage;
extern int StepIndex;
extern bool UninstallFailed;
extern bool UninstallSucceeded;
extern bool Finishing;
// Step 2 refused the install folder (or has not dealt with it yet): step 3 keeps the record.
extern bool InstallFolderRefused;
extern int ExitCode;
extern Varn::Windows::TProcess RunningProcess;
extern std::vector<Varn::Languages::TLanguageISO639> AvailableLanguages;
extern Varn::Languages::TLanguageISO639 CurrentLanguage;

extern const wchar_t* const HelpText;

std::wstring GetParameter(int index);
int FindOption(const std::wstring& name);
bool HasOption(const std::wstring& name);
std::wstring GetOptionValue(const std::wstring& name);
void ConsoleLine(const std::wstring& text);

// The log file of "--log <file>" (RunLog). StartRunLog makes the path full in the parameters
// and writes the start; SettleRunLog, once the install record is known, opens the file or
// refuses it; TellLogProblem says, once, why no log is written.
void StartRunLog();
void SettleRunLog();
void TellLogProblem();
// A line for the log only.
void LogLine(const std::wstring& text);
// A status line for the console and the log.
void Report(const std::wstring& line);

// Chooses the interface language and creates the process-wide language manager.
void SelectStartLanguage();
void LoadAppInfo();
void EvaluateCommandLine();
void NeedsElevatedRestart();

void DoUninstallStep(int step);
void RemoveShortcut(const std::wstring& folder);
void RemoveUninstallRecord();

bool IsAppRunning();

void RunFromTempCopy();
void FinishRun();
void FinishIfAutoClose();

// Start-up: when "Segoe Fluent Icons" is not installed, registers the program's copy of it
// (resource "font_segoe") and makes it the theme manager's icon font.
void RegisterIconFont();

// The program's entry; returns the exit code when the message loop ends.
int Run();

} // namespace MainUnit
