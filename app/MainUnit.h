// The uninstaller's run: its state (RunState), start-up and the end of a run (MainUnit.cpp), the
// command line and its run modes (.CommandLine), the log (.Log), the three steps and the rules
// that decide what they may delete (.Steps), the temporary copy and the delayed self-delete
// (.SelfRemoval), the dry run (.DryRun) and the wizard window (.Wizard).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Handles.h"
#include "Quen.Forms.h"
#include "Varn.Languages.h"
#include "Varn.Windows.h"

namespace Platform {
class TTimer;
}
namespace Quen::Animation::Component {
class QNIntAnim;
}
namespace Quen::Button {
class QNButton;
}
namespace Quen::CheckBox {
class QNCheckBox;
}
namespace Quen::DrawList {
class QNLinearStringsList;
}
namespace Quen::Layouts {
class QNLayout;
}
namespace Quen::PopupMenu {
class QNPopupMenu;
}
namespace Quen::Progress {
class QNProgress;
}
namespace Quen::TextBox {
class QNTextBox;
}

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

// The wizard's pages, by the Tag of their layout in the stored window description, and the
// removal's steps, by the number DoUninstallStep takes (any other number does nothing).
namespace WizardPage {
inline constexpr int None = 0;
inline constexpr int Welcome = 1;
inline constexpr int Processes = 2;
inline constexpr int Uninstall = 3;
inline constexpr int Success = 4;
inline constexpr int Error = 5;
} // namespace WizardPage
namespace UninstallStep {
inline constexpr int Prepare = 1;
inline constexpr int DeleteFiles = 2;
inline constexpr int RemoveRecords = 3;
inline constexpr int Last = RemoveRecords;
} // namespace UninstallStep

// The state of this run, one for the whole process (RunState).
//
// Thread rule: the UI thread reads and writes it, with one exception. While step 2 runs on the
// wizard's worker, the worker reads AppInfo and IsElevated and is the only one to write
// UninstallFailed, InstallFolderRefused, NotRetryable, StepsStarted and InstallTarget; the UI
// thread touches none of those five until it has collected the worker, whose end orders the
// worker's writes before its reads. A silent run does all three steps on the UI thread.
struct TRunState {
    TAppInfo AppInfo;
    bool IsElevated = false;
    bool AutoDelete = false;
    bool AutoClose = false;
    int StartPage = WizardPage::Welcome;
    int CurrentPage = WizardPage::None;
    // The last step begun (0 before the first).
    int StepIndex = 0;
    bool UninstallFailed = false;
    bool UninstallSucceeded = false;
    bool Finishing = false;
    // Step 2 refused the install folder (or has not dealt with it yet): step 3 keeps the record.
    bool InstallFolderRefused = false;
    // Step 2 left something that running the removal again would not remove either (the record
    // names no install folder; the data folder is reached through a link): step 3 still removes
    // the record, and the run cannot succeed.
    bool NotRetryable = false;
    // A step has started: an unsuccessful end then left the removal unfinished.
    bool StepsStarted = false;
    // Where the install folder's link leads, once step 2 has judged it; empty when it is no link.
    std::wstring InstallTarget;
    // The wizard's close query is running (it calls FinishRun, which must not close again).
    bool InWindowCloseQuery = false;
    int ExitCode = 0;
    Varn::Windows::TProcess RunningProcess;
    std::vector<Varn::Languages::TLanguageISO639> AvailableLanguages;
    Varn::Languages::TLanguageISO639 CurrentLanguage = Varn::Languages::TLanguageISO639::ISO_en;
};
extern TRunState RunState;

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
// Why no log is written, for a caller that says it itself; empty when the log is fine.
std::wstring TakeLogProblem();
// The help, on the console or in a dialog; ends the run with 0.
[[noreturn]] void ShowHelpAndEnd();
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

// What step 2 does with a folder, decided by reading only (the shortcuts of step 1 are judged
// by the install folder's verdict before anything is removed).
struct TFolderVerdict {
    enum class TKind {
        NoneNamed,   // no path
        Gone,        // not there
        Delete,      // removed by step 2
        Refused,     // left exactly as it is; Refusal says why
    };
    TKind Kind = TKind::NoneNamed;
    std::wstring Refusal;   // "Not deleted, <reason>: "<folder>""
    // A refusal that a retry would meet again: the record goes all the same.
    bool Final = false;
    // The folder itself is a link: what step 2 deletes is where it leads (then the link).
    std::wstring Target;

    static TFolderVerdict NoneNamed() { return {}; }
    static TFolderVerdict Gone() { return Make(TKind::Gone, {}, false, {}); }
    static TFolderVerdict Delete(std::wstring target = {}) { return Make(TKind::Delete, {}, false, std::move(target)); }
    static TFolderVerdict Refused(std::wstring refusal, bool final = false)
    {
        return Make(TKind::Refused, std::move(refusal), final, {});
    }

private:
    static TFolderVerdict Make(TKind kind, std::wstring refusal, bool final, std::wstring target)
    {
        TFolderVerdict v;
        v.Kind = kind;
        v.Refusal = std::move(refusal);
        v.Final = final;
        v.Target = std::move(target);
        return v;
    }
};
// The install folder is deleted when it is no protected folder (also through a link) and holds
// Orbitune.exe or uninstaller.exe at its top, or nothing but empty folders (what an interrupted
// removal leaves).
TFolderVerdict JudgeInstallFolder(const std::wstring& folder);
// The data folder: a full local path outside the protected folders, or one on a share. In an
// elevated run the part the application owns ("Varnel Software\Orbitune" below AppData) may hold
// no link: it has no mark of its own, and a link there would let the user's programs point the
// administrator's delete anywhere.
TFolderVerdict JudgeDataFolder(const std::wstring& folder);
// What step 1 does with each shortcut it finds (desktop, and the Start menu's where the
// application has no registration of its own), and with each scope's registration, whose
// Start-menu shortcut decides for it.
struct TShortcutPlan {
    std::wstring Link;
    std::wstring Target;        // where it leads, as it says
    bool Goes = false;
    bool Registration = false;  // the registration's shortcut: the key and the icon go or stay with it
    bool Global = false;        // of the all-users scope
};
std::vector<TShortcutPlan> PlanShortcuts();
// The registration's key, with its hive, and its notification icon file (worked out, nothing made).
std::wstring RegistrationKeyName(bool global);
std::wstring RegistrationIconFile();

// Whether step 1 removes the shortcut link: it leads into the install folder that step 2
// deletes, or nowhere (no shell link, or a target that does not exist on a local volume).
// target receives where it leads.
bool ShortcutGoes(const std::wstring& link, std::wstring& target);

bool IsAppRunning();

// Takes the lock that lets one removal run at a time; a second removal ends here with 1. A copy
// that a run from the install folder started runs under that run's lock.
void TakeRemovalLock();
// "--dry-run": tells what the removal would do, by the removal's own checks, changes nothing and
// ends with 0, 1 (something would be refused or stop it) or 10 (no record, at start-up).
[[noreturn]] void DryRun();
// Started from the install folder, the run writes its temporary copy (into the user's %TEMP%, or
// in an elevated run into a fresh folder under the system's temporary folder that only
// administrators can write), starts it and ends with its outcome. Returns otherwise.
void RunFromTempCopy();
// The folder is one of those fresh folders of an elevated run's copy.
bool IsPrivateCopyFolder(const std::wstring& folder);
// The security descriptor such a folder is made with: owned by the administrators, open to the
// system and the administrators only, nothing inherited from the folder above.
Platform::LocalMemory PrivateCopyFolderSecurity();
void FinishRun();
void FinishIfAutoClose();
// The last thing of every way out, after the outcome is told: a copy whose removal succeeded
// deletes the first run's file and the install folder once that run has ended, and a run with
// "--auto-delete" starts the delayed delete of its own file (not when it restarts itself).
void LeaveProgram() noexcept;

// Start-up: when "Segoe Fluent Icons" is not installed, registers the program's copy of it
// (resource "font_segoe") and makes it the theme manager's icon font.
void RegisterIconFont();

// The program's entry; returns the exit code when the message loop ends.
int Run();

// The class of the wizard's window: a second removal finds the running one by it.
inline constexpr const wchar_t* WizardWindowClass = L"VarnOrbituneUninstaller";

// The wizard window. It is read from the description stored as the resource "WIZARD"; the pages
// are the layouts inside Panels_Container, told apart by their Tag (the WizardPage numbers).
class TUninstaller : public Quen::Forms::QNForm {
    PLATFORM_CLASS_INFO
public:
    explicit TUninstaller(Platform::TComponent* owner);
    ~TUninstaller() override;

    void GoNext();
    int NextPage(int page);
    void SetPage(int page);
    void SlideInPage(Platform::TControl* newPage, Platform::TControl* oldPage);
    void ShowResult();

    // Whether the removal has reached the point where it must run to its end (step 2 begun,
    // step 3 not yet run): a close then waits for it.
    bool RemovalInProgress() const noexcept;

    Platform::TTimer* UninstallTick = nullptr;
    Quen::Animation::Component::QNIntAnim* PanelAnimate = nullptr;
    Quen::Layouts::QNLayout* Panels_Container = nullptr;
    Quen::Button::QNButton* Navigation_Next = nullptr;
    Quen::Button::QNButton* QNButton2 = nullptr;
    Quen::PopupMenu::QNPopupMenu* PickLang = nullptr;
    Quen::Button::QNButton* Navigation_Terminate = nullptr;
    Quen::TextBox::QNTextBox* Program_title = nullptr;
    Quen::CheckBox::QNCheckBox* Option_RemoveProgramData = nullptr;
    Quen::DrawList::QNLinearStringsList* Process_Names = nullptr;
    Quen::TextBox::QNTextBox* QNTextBox2 = nullptr;
    Quen::Progress::QNProgress* Uninstall_Progress = nullptr;

private:
    class TStepWorker;

    void FormCreate(Platform::TObject* sender);
    void FormCloseQuery(Platform::TObject* sender, bool& canClose);
    void NavClicker(Platform::TObject* sender);
    void UninstallTickTimer(Platform::TObject* sender);
    void Navigation_TerminateClick(Platform::TObject* sender);
    void PanelAnimateStart(Platform::TObject* sender);
    void PanelAnimateFinish(Platform::TObject* sender);
    void ThemeChange(Platform::TObject* sender, Quen::Types::QNThemeType change);
    void ProcessRefreshTimer(Platform::TObject* sender);
    // The language button's menu: built afresh at every opening from the package's languages;
    // choosing one starts the program again in it.
    void PickLangBeforePopup(Platform::TObject* sender, bool& canPopup, POINT point);
    void LanguageItemClick(Platform::TObject* sender);

    // One step of the removal, inside a tick; step 2 runs on a worker and the ticks that come
    // while it runs wait for it.
    void RunStep(int step);
    // The end of a step 2 on the worker: its error, if any, is reported as the step's own would be.
    void CollectWorker();
    void ShowProcessNames();

    std::unique_ptr<TStepWorker> FWorker;
    Platform::TTimer* FProcessRefresh = nullptr;
    bool FInTick = false;
    // Step 1 raised: the run goes on with steps 2 and 3, and ends on the Error page.
    bool FStep1Failed = false;
    // Step 3 has run.
    bool FStepsDone = false;
    // The window was asked to close while the removal ran: it closes once step 3 has run.
    bool FCloseWhenDone = false;
    bool FFirstFrameSeen = false;
    // The session was asked to wait for the removal (a logoff or shutdown came during it).
    bool FBlockingSessionEnd = false;
    // The page that a slide covers, hidden when the slide ends.
    Platform::TControl* FSlidingOut = nullptr;

protected:
    void CreateParams(Platform::TCreateParams& params) override;
    void Paint() override;
    void WndProc(Platform::TMessage& message) override;
};

// The wizard window of this run, while it exists.
TUninstaller* Uninstaller();

// Test and benchmark seams of the wizard: FirstFrame runs once the window's first complete frame
// is on the screen (every control in it, painted by the window itself before the controls have
// windows of their own).
struct TWizardHooks {
    std::function<void(HWND window)> FirstFrame;
    // Runs before step 2's worker is made; what it raises is what a worker that cannot be made
    // would raise.
    std::function<void()> BeforeWorker;
    // Starts a page's slide in place of the animation's own Start.
    std::function<void(Quen::Animation::Component::QNIntAnim& slide)> StartSlide;
};
TWizardHooks& WizardHooks();

} // namespace MainUnit
