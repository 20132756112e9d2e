// The wizard window: its pages, the slide between them, and the removal's steps driven by a tick,
// step 2 on a worker so that the window keeps answering. Between step 2 and step 3 the run may
// not end: a close, a logoff or a shutdown waits for the record's fate.
#include "MainUnit.Internal.h"
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>
#include "Application.h"
#include "Errors.h"
#include "InstallerShared.h"
#include "KitClasses.h"
#include "Quen.Animation.Component.h"
#include "Quen.Button.h"
#include "Quen.CheckBox.h"
#include "Quen.DrawList.h"
#include "Quen.Layouts.h"
#include "Quen.PopupMenu.h"
#include "Quen.Progress.h"
#include "Quen.TextBox.h"
#include "RunEnd.h"
#include "Runtime.h"
#include "Strings.h"
#include "Threads.h"
#include "Timers.h"
#include "UpdateLock.h"
#include "Varn.Languages.AppLocalizations.Global.h"

namespace MainUnit {

using namespace Platform;
using Varn::Languages::AppLocalizations::Global::LangStr;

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
    void Execute() override { DoUninstallStep(UninstallStep::DeleteFiles); }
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

bool TUninstaller::RemovalInProgress() const noexcept { return RunState.StepIndex >= UninstallStep::DeleteFiles && !FStepsDone; }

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
    Option_RemoveProgramData->SetVisible(FolderExists(RunState.AppInfo.AppDataPath));
    // Opened straight on the progress page, the box is never shown, but it is what step 2 reads:
    // it takes the choice of the command line ("--keep-app-data") first.
    Option_RemoveProgramData->SetChecked(RunState.AppInfo.RemoveProgramData);
    SetPage(RunState.StartPage);
}

void TUninstaller::ThemeChange(TObject*, Quen::Types::QNThemeType) {}

void TUninstaller::ShowProcessNames()
{
    Process_Names->Items()->SetText(IsAppRunning() ? ExtractFileName(RunState.AppInfo.ExeLocation) : std::wstring());
}

void TUninstaller::SetPage(int page)
{
    if (page == WizardPage::None) return;
    if (page == WizardPage::Uninstall && IsAppRunning()) {
        ShowProcessNames();
        SetPage(WizardPage::Processes);
        return;
    }
    if (page == WizardPage::Welcome) Option_RemoveProgramData->SetChecked(RunState.AppInfo.RemoveProgramData);
    if (page == WizardPage::Uninstall) {
        RunState.AppInfo.RemoveProgramData = Option_RemoveProgramData->Checked();
        UninstallTick->SetEnabled(true);
    }
    TWindowUpdateLock locked(HandleAllocated() && Visible() ? Handle() : nullptr);
    TControl* oldPage = nullptr;
    TControl* newPage = nullptr;
    for (int i = 0; i < Panels_Container->ControlCount(); ++i) {
        TControl* child = Panels_Container->Controls(i);
        if (!dynamic_cast<TCustomControl*>(child)) continue;
        if (child->Tag() == RunState.CurrentPage) oldPage = child;
        else if (child->Tag() == page) newPage = child;
        else child->Hide();
    }
    RunState.CurrentPage = page;
    QNButton2->SetVisible(page == WizardPage::Welcome);
    Navigation_Next->SetVisible(page == WizardPage::Welcome || page == WizardPage::Processes || page == WizardPage::Success ||
                              page == WizardPage::Error);
    Navigation_Next->SetText(page == WizardPage::Success || page == WizardPage::Error ? LangStr(L"btn_close", L"mainui")
                             : page == WizardPage::Welcome                          ? LangStr(L"btn_uninstall", L"mainui")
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
    // The stored description tags the button that leads on.
    constexpr intptr_t LeadsOnTag = 2;
    if (auto* component = dynamic_cast<TComponent*>(sender); component && component->Tag() == LeadsOnTag) GoNext();
}

void TUninstaller::GoNext() { SetPage(NextPage(RunState.CurrentPage)); }

int TUninstaller::NextPage(int page)
{
    switch (page) {
    case WizardPage::Welcome: return WizardPage::Uninstall;
    case WizardPage::Processes: return IsAppRunning() ? WizardPage::None : WizardPage::Uninstall;
    // The removal page leads on by itself: a click that got there is ignored.
    case WizardPage::Uninstall: return WizardPage::None;
    case WizardPage::Success:
    case WizardPage::Error:
        RunState.AutoClose = true;
        FinishIfAutoClose();
        return WizardPage::None;
    default: return page + 1;
    }
}

void TUninstaller::RunStep(int step)
{
    if (step == UninstallStep::DeleteFiles) {
        try {
            if (WizardHooks().BeforeWorker) WizardHooks().BeforeWorker();
            FWorker = std::make_unique<TStepWorker>();
            FWorker->Start();
        } catch (...) {
            // Nothing was deleted: the run ends on the Error page, and the record stays.
            FWorker.reset();
            RunState.UninstallFailed = true;
            RunState.InstallFolderRefused = true;
            Report(L"<!> The removal could not start deleting the files: " + ExceptionMessage(std::current_exception()));
        }
        return;
    }
    try {
        DoUninstallStep(step);
    } catch (...) {
        // Step 1 failing leaves nothing half done: steps 2 and 3 still run, and the run ends on
        // the Error page.
        if (step == UninstallStep::Prepare) FStep1Failed = true;
        else RunState.UninstallFailed = true;
        Application().HandleException(std::current_exception());
    }
    if (step == UninstallStep::RemoveRecords) {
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
    RunState.UninstallFailed = true;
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
    if (RunState.StepIndex == 0 && IsAppRunning()) {
        QNTextBox2->SetText(LangStr(L"installing_waitingforexit", L"mainui"));
        return;
    }
    QNTextBox2->SetText(LangStr(L"installing_title", L"mainui"));
    Uninstall_Progress->SetValue(float(std::lround(RunState.StepIndex / double(UninstallStep::Last) * 100)));
    ++RunState.StepIndex;
    // A failed step 1 counts from here on: step 3 then keeps the record, and the run cannot succeed.
    if (RunState.StepIndex == UninstallStep::RemoveRecords && FStep1Failed) RunState.UninstallFailed = true;
    const bool result = RunState.StepIndex > UninstallStep::Last || RunState.UninstallFailed;
    if (RunState.StepIndex <= UninstallStep::Last) RunStep(RunState.StepIndex);
    // The result waits for step 2 on its worker; otherwise it follows the step it came with, so
    // that the step's lines come before the outcome.
    if (result && !FWorker) ShowResult();
}

void TUninstaller::ShowResult()
{
    UninstallTick->SetEnabled(false);
    if (Visible()) SetPage(RunState.UninstallFailed ? WizardPage::Error : WizardPage::Success);
    if (RunState.AutoClose || FCloseWhenDone) Close();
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
    if (!RunState.Finishing) {
        TFlagScope closing(RunState.InWindowCloseQuery);
        FinishRun();
    }
    canClose = true;
}

void TUninstaller::Navigation_TerminateClick(TObject*)
{
    // The page may have stood for minutes, and a process number can be reused: the instance is
    // looked up again now, and only the one found now is ended, and only when it is known to run
    // from the install folder (one whose path cannot be read may be anybody's).
    if (IsAppRunning() && InstallerShared::IsPlacedIn(RunState.RunningProcess, RunState.AppInfo.InstallPath)) RunState.RunningProcess.KillProcess();
    ShowProcessNames();
    FProcessRefresh->SetEnabled(true);
}

void TUninstaller::ProcessRefreshTimer(TObject*)
{
    ShowProcessNames();
    if (RunState.CurrentPage != WizardPage::Processes || Process_Names->Items()->Count() == 0) FProcessRefresh->SetEnabled(false);
}

void TUninstaller::PickLangBeforePopup(TObject*, bool&, POINT)
{
    using Quen::PopupMenu::QNPopupItem;
    PickLang->Items()->Clear();
    for (size_t i = 0; i < RunState.AvailableLanguages.size(); ++i) {
        QNPopupItem* item = PickLang->Items()->AddNew();
        item->SetText(Varn::Languages::LanguageNativeName(RunState.AvailableLanguages[i]));
        item->OnClick = [this](TObject* sender) { LanguageItemClick(sender); };
        item->SetTag(intptr_t(i));
        if (RunState.AvailableLanguages[i] == RunState.CurrentLanguage) item->SetChecked(true);
    }
}

void TUninstaller::LanguageItemClick(TObject* sender)
{
    auto* item = dynamic_cast<Quen::PopupMenu::QNPopupItem*>(sender);
    if (!item || item->Tag() < 0 || size_t(item->Tag()) >= RunState.AvailableLanguages.size()) return;
    const auto code = Varn::Languages::LanguageCode(RunState.AvailableLanguages[size_t(item->Tag())]);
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
                                        LangStr(L"installing_s" + std::to_wstring(std::clamp(RunState.StepIndex, UninstallStep::Prepare, UninstallStep::Last)), L"mainui");
            ShutdownBlockReasonCreate(Handle(), reason.c_str());
            LogLine(L"The session asked to end during the removal; it was asked to wait for the removal's end");
        }
        message.Result = FALSE;
        return;
    }
    if (message.Msg == WM_ENDSESSION && message.WParam) {
        // The session ends now whatever was answered, and the process with it: the outcome is told.
        RunEnd::Outcome(FStepsDone && RunState.UninstallSucceeded ? 0 : 1,
                        FStepsDone ? (RunState.UninstallSucceeded ? L"uninstalled" : L"not (completely) uninstalled")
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
