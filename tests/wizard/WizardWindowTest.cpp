// The wizard window inside this process, for what the outside cannot see: where the navigation
// leads from each page, the caption's name taken literally, the window-update lock and the slide
// across a close. The application it stands for has a name that no install uses, so the steps
// that a tick may start find nothing of it to remove.
#include <gtest/gtest.h>
#include <windows.h>
#include "Application.h"
#include "MainUnit.h"
#include "Quen.Animation.Component.h"
#include "Quen.Button.h"
#include "Quen.CheckBox.h"
#include "Quen.Layouts.h"
#include "Quen.PopupMenu.h"
#include "Quen.TextBox.h"
#include "Quen.ThemeManager.h"
#include "Strings.h"
#include "UpdateLock.h"
#include "Varn.Languages.AppLocalizations.Global.h"
#include "Varn.Languages.AppLocalizations.h"
#include "Varn.Languages.h"
#include "Varn.Windows.h"
#include "WindowPixels.h"

using namespace MainUnit;

namespace {
class WizardWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Quen::ThemeManager::CreateThemeManager();
        Platform::Application().Initialize();
        SelectStartLanguage();
    }
    void SetUp() override
    {
        RunState.AppInfo = TAppInfo();
        // "%s" and "%d" in the name: a caption built as a format would show something else.
        RunState.AppInfo.AppName = L"Test 100% %s %d Wizard";
        RunState.AppInfo.AppDataPath = L"C:\\no-such-folder-of-the-wizard-test";
        RunState.StartPage = WizardPage::Welcome;
        RunState.CurrentPage = 0;
        RunState.StepIndex = 0;
        Window = new TUninstaller(nullptr);
        Window->AfterConstruction();
    }
    // The page of the panels container with that tag (1 Welcome ... 5 Error), or null.
    Platform::TControl* Page(int tag) const
    {
        for (int i = 0; i < Window->Panels_Container->ControlCount(); ++i)
            if (Window->Panels_Container->Controls(i)->Tag() == tag) return Window->Panels_Container->Controls(i);
        return nullptr;
    }
    void TearDown() override
    {
        RunState.Finishing = true;   // closing must not end the test program
        delete Window;
        Window = nullptr;
        RunState.Finishing = false;
    }
    TUninstaller* Window = nullptr;
};
}

TEST_F(WizardWindow, TheCaptionTakesTheNameAsItStands)
{
    EXPECT_EQ(Window->Caption(), L"Test 100% %s %d Wizard Uninstaller");
    EXPECT_EQ(Window->Program_title->Text(), L"Welcome to the Test 100% %s %d Wizard uninstaller");
    // No data folder: nothing to offer.
    EXPECT_FALSE(Window->Option_RemoveProgramData->Visible());
}

// The first frame is the whole Welcome page, painted before the controls have windows (the text
// boxes sized to their wrapped lines, the pictures scaled, the data box grown to its caption's
// lines and the button widened to its caption where the language needs it); once the windows
// exist and have painted themselves, the screen shows the same pixels.
TEST_F(WizardWindow, TheFirstFrameIsTheWholePageAndTheControlsWindowsShowTheSame)
{
    using Varn::Languages::TLanguageISO639;
    for (TLanguageISO639 language : {TLanguageISO639::ISO_en, TLanguageISO639::ISO_fr, TLanguageISO639::ISO_ja}) {
        SCOPED_TRACE(Platform::ToUtf8(Varn::Languages::LanguageCodeText(language)));
        // A window made in the language.
        TearDown();
        Varn::Languages::AppLocalizations::Global::InitLanguageManager(
            language, TLanguageISO639::ISO_en,
            std::make_unique<Varn::Languages::AppLocalizations::TLanguageManagerResourceReader>(L"localizations"));
        SetUp();
        std::vector<uint32_t> first;
        bool titleHadWindow = true;
        WizardHooks().FirstFrame = [&](HWND window) {
            first = TestSupport::WindowPixels(window);
            titleHadWindow = Window->Program_title->HandleAllocated();
        };
        struct Unhook {
            ~Unhook() { WizardHooks().FirstFrame = nullptr; }
        } unhook;
        // The data box below the wrapped description, as with a data folder to offer.
        Window->Option_RemoveProgramData->SetVisible(true);
        Window->Show();
        auto pump = [](const std::function<bool()>& done) {
            for (const DWORD end = GetTickCount() + 10000; !done() && GetTickCount() < end;) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
                Platform::Application().ProcessMessages();
            }
            return done();
        };
        ASSERT_TRUE(pump([&] { return !first.empty(); }));
        EXPECT_FALSE(titleHadWindow);
        // Grown for the first frame already: French wraps the box's caption, Japanese needs a
        // wider button.
        if (language == TLanguageISO639::ISO_fr) {
            EXPECT_GT(Window->Option_RemoveProgramData->Height(), 30);
        }
        if (language == TLanguageISO639::ISO_ja) {
            EXPECT_GT(Window->Navigation_Next->Width(), 140);
        }
        ASSERT_TRUE(pump([&] { return Window->Program_title->HandleAllocated() && Window->Navigation_Next->HandleAllocated(); }));
        RedrawWindow(Window->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        Platform::Application().ProcessMessages();
        const std::vector<uint32_t> later = TestSupport::WindowPixels(Window->Handle());
        ASSERT_EQ(later.size(), first.size());
        size_t differing = 0;
        for (size_t i = 0; i < first.size(); ++i) differing += first[i] != later[i];
        EXPECT_EQ(differing, 0u);
    }
    // The language the other tests of the program read.
    Varn::Languages::AppLocalizations::Global::InitLanguageManager(
        TLanguageISO639::ISO_en, TLanguageISO639::ISO_en,
        std::make_unique<Varn::Languages::AppLocalizations::TLanguageManagerResourceReader>(L"localizations"));
}

TEST_F(WizardWindow, NavigationLeadsOnlyForwardAndNeverOutOfTheRemovalPage)
{
    struct Case { int page; int next; } cases[] = {{1, 3}, {2, 3}, {3, 0}};
    for (const Case& c : cases) EXPECT_EQ(Window->NextPage(c.page), c.next) << c.page;
}

TEST_F(WizardWindow, ASlideTakesNextAwayAtOnceAndACloseStopsIt)
{
    Window->Show();
    EXPECT_TRUE(Window->Navigation_Next->Enabled());
    EXPECT_EQ(RunState.CurrentPage, 1);
    // Welcome to Success: a page change that starts no removal.
    Platform::TControl* welcome = Page(1);
    Platform::TControl* success = Page(4);
    ASSERT_TRUE(welcome && success);
    Window->SlideInPage(success, welcome);
    EXPECT_FALSE(Window->Navigation_Next->Enabled());
    EXPECT_TRUE(Window->PanelAnimate->Running());
    Window->Close();
    EXPECT_FALSE(Window->PanelAnimate->Running());
}

TEST_F(WizardWindow, SettingAPageLeavesNoWindowUpdateLock)
{
    Window->Show();
    Window->SetPage(4);
    EXPECT_EQ(Platform::TWindowUpdateLock::LockCount(), 0);
    EXPECT_EQ(RunState.CurrentPage, 4);
    EXPECT_FALSE(Window->QNButton2->Visible());
    EXPECT_EQ(Window->Navigation_Next->Text(), L"Close");
}

// A click or an Enter queued while Next is taken away (the slide) goes nowhere: the page stays.
TEST_F(WizardWindow, NextTakesNoInputWhileASlideHasItDisabled)
{
    Window->Show();
    Platform::TControl* welcome = Page(1);
    Platform::TControl* success = Page(4);
    Window->Navigation_Next->SetFocus();
    Window->SlideInPage(success, welcome);
    ASSERT_FALSE(Window->Navigation_Next->Enabled());
    const HWND next = Window->Navigation_Next->Handle();
    PostMessageW(next, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageW(next, WM_KEYUP, VK_RETURN, 0xC01C0001);
    PostMessageW(next, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    PostMessageW(next, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    Platform::Application().ProcessMessages();
    EXPECT_EQ(RunState.CurrentPage, 1);
    EXPECT_EQ(RunState.StepIndex, 0);
}

// The language menu is built afresh at every opening, the running language ticked; a restart
// whose new process cannot be started leaves this window open instead of ending the run.
TEST_F(WizardWindow, TheLanguageMenuMirrorsThePackageAndAFailedRestartKeepsTheWindow)
{
    Window->Show();
    bool canPopup = true;
    for (int opening = 0; opening < 2; ++opening) {
        Window->PickLang->OnBeforePopup(Window->PickLang, canPopup, POINT{0, 0});
        ASSERT_EQ(Window->PickLang->Items()->Count(), int(RunState.AvailableLanguages.size()));
    }
    int ticked = -1;
    for (int i = 0; i < Window->PickLang->Items()->Count(); ++i)
        if (Window->PickLang->Items()->GetItem(i)->Checked()) ticked = i;
    ASSERT_GE(ticked, 0);
    EXPECT_EQ(RunState.AvailableLanguages[size_t(ticked)], RunState.CurrentLanguage);

    struct Seam {
        static HINSTANCE WINAPI Fail(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT) { return reinterpret_cast<HINSTANCE>(2); }
    };
    auto& shell = Varn::Windows::System().ShellExecuteProc;
    const auto real = shell;
    shell = Seam::Fail;
    Quen::PopupMenu::QNPopupItem* other = Window->PickLang->Items()->GetItem(ticked == 0 ? 1 : 0);
    other->OnClick(other);
    shell = real;
    EXPECT_TRUE(Window->Visible());
    EXPECT_EQ(RunState.CurrentPage, 1);
}
