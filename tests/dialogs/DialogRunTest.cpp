// The message dialogs on real windows: the buttons on the form and what they answer, Esc and
// Enter, a close without a button, a parent freed while the dialog shows, a text longer than the
// screen, what screen readers read, and the error report with Copy and Halt. Each test drives
// the dialog from DialogHooks().Shown, once its form is on the screen.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "Application.h"
#include "Clipboard.h"
#include "ControlsSupport.h"
#include "DesktopInput.h"
#include "FrameClock.h"
#include "Quen.Button.h"
#include "Quen.Dialogs.h"
#include "Quen.Forms.h"
#include "Quen.IconView.h"
#include "Quen.Panels.h"
#include "Quen.TextBox.h"
#include "Quen.ThemeManager.h"
#include "TestDriver.h"
#include "Timers.h"
#include "Varn.Windows.h"
#include "WindowPixels.h"

using namespace Quen::Dialogs;
using Platform::TOwnedPtr;
using Quen::Button::QNButton;

namespace {

class Dialogs : public ControlsTest::KitControls {
protected:
    static void SetUpTestSuite()
    {
        KitControls::SetUpTestSuite();
        static const bool font = Varn::Windows::LoadFontResource(L"font_segoe");
        ASSERT_TRUE(font);
        Quen::ThemeManager::ThemeManager().IconFont = L"Segoe Fluent Icons";
    }
    void SetUp() override
    {
        TestSupport::PointerAway();
        Quen::ThemeManager::ThemeManager().SetDarkThemeMode(Quen::ThemeManager::QNDarkSetting::ForceLight);
    }
    void TearDown() override
    {
        DialogHooks() = {};
        Quen::ThemeManager::Hooks().Halt = {};
    }
    // Runs body on each dialog form as it shows (nested dialogs included).
    static void OnShown(std::function<void(QNDialogComponentForm&)> body) { DialogHooks().Shown = std::move(body); }
};

// Button i of the dialog shown on form.
QNButton* ButtonOf(QNDialogComponentForm& form, int i)
{
    // Gives nullptr for a dialog without a button row, while an index past the last button throws
    // from at().
    auto* d = dynamic_cast<QNButtonedDialog*>(form.Dialog());
    return d ? d->ButtonControls().at(size_t(i)) : nullptr;
}

// A key pressed and released on the window with the focus in the dialog, as the loop gets it.
void PostKey(QNDialogComponentForm& form, WORD key)
{
    // Falls back to the form when no control has the focus, or when the one that has it has no
    // window yet.
    HWND target = form.ActiveControl() && form.ActiveControl()->HandleAllocated() ? form.ActiveControl()->Handle()
                                                                                   : form.Handle();
    // Posted rather than sent, so the key passes through the dialog's message loop, where Esc and
    // Enter are turned into button presses. It is handled only after the Shown hook has returned.
    PostMessageW(target, WM_KEYDOWN, key, 1);
    // A repeat count of 1 with the two top bits set: the key was down before and is now being
    // released, as Windows reports it for a real key.
    PostMessageW(target, WM_KEYUP, key, LPARAM(0xC0000001));
}

// In screen coordinates, so that the form, its button row and single buttons can be compared with
// each other directly.
RECT ScreenRect(Platform::TControl& c)
{
    RECT r;
    GetWindowRect(c.Handle(), &r);
    return r;
}

} // namespace

TEST_F(Dialogs, TheButtonsStandInOrderAndAnswerByClickKeyAndClose)
{
    // Ways to end the dialog: the two clicks call the button directly, the others post a message
    // that the dialog's own loop has to handle.
    enum class Act { ClickFirst, ClickSecond, Close, Escape, Enter };
    struct Case {
        const char* What;
        TDialogButtons Set;
        Act How;
        int Result;
    };
    using B = TDialogButton;
    const Case cases[] = {
        {"yes", B::Yes | B::No, Act::ClickFirst, 6},
        {"no", B::Yes | B::No, Act::ClickSecond, 7},
        {"Alt+F4 or the close box", B::Yes | B::No, Act::Close, 0},
        {"Esc presses No", B::Yes | B::No, Act::Escape, 7},
        {"Enter presses the highlighted Yes", B::Yes | B::No, Act::Enter, 6},
        {"Esc presses Cancel", B::OK | B::Cancel, Act::Escape, 2},
        {"Esc without a way out of its own closes", ButtonSet(B::OK), Act::Escape, 0},
        {"Enter presses Ok", ButtonSet(B::OK), Act::Enter, 1},
        {"no buttons shows Ok", 0, Act::ClickFirst, 1},
    };
    for (const Case& c : cases) {
        QNModalDialog d;
        d.SetTitle(L"A question");
        d.SetText(L"Shall we?");
        d.SetButtons(c.Set);
        int shown = 0;
        // Execute doesn't return until the dialog is closed, so everything done to the open form
        // has to happen in this hook, which runs inside Execute.
        OnShown([&](QNDialogComponentForm& form) {
            ++shown;
            auto* dialog = static_cast<QNModalDialog*>(form.Dialog());
            const auto& buttons = dialog->ButtonControls();
            ASSERT_FALSE(buttons.empty());
            // The first kind stands rightmost, highlighted and default; each next one left of it.
            for (size_t i = 1; i < buttons.size(); ++i)
                EXPECT_LT(ScreenRect(*buttons[i]).right, ScreenRect(*buttons[i - 1]).left) << c.What;
            EXPECT_EQ(buttons[0]->ButtonKind(), Quen::Types::QNButtonKind::Accent) << c.What;
            EXPECT_TRUE(buttons[0]->Default()) << c.What;
            // The button row lies inside the form, at its bottom.
            RECT form_r = ScreenRect(form), row = ScreenRect(*dialog->ButtonPanel());
            EXPECT_LE(row.bottom, form_r.bottom) << c.What;
            EXPECT_GE(row.top, form_r.top) << c.What;
            switch (c.How) {
            case Act::ClickFirst: buttons[0]->Click(); break;
            case Act::ClickSecond: buttons.at(1)->Click(); break;
            // The command that Alt+F4 and the close box both lead to. No button is pressed, so the
            // run answers 0.
            case Act::Close: PostMessageW(form.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); break;
            case Act::Escape: PostKey(form, VK_ESCAPE); break;
            case Act::Enter: PostKey(form, VK_RETURN); break;
            }
        });
        EXPECT_EQ(d.Execute(), c.Result) << c.What;
        // Guards against a dialog that never showed its form or showed it twice; the result alone
        // would not tell.
        EXPECT_EQ(shown, 1) << c.What;
        EXPECT_EQ(d.Form(), nullptr) << "the form goes with the run";
    }
}

TEST_F(Dialogs, AParentFreedWhileTheDialogShowsEndsTheRunSafely)
{
    // Run once over a kit form, which also counts the dialogs shading it, and once over a plain
    // TForm, which has no such count to undo.
    for (bool kitParent : {true, false}) {
        TOwnedPtr<Platform::TForm> parent;
        if (kitParent) parent.reset(Platform::NewForm<Quen::Forms::QNForm>(nullptr));
        else parent.reset(new Platform::TForm(nullptr));
        parent->SetBounds(100, 100, 600, 400);
        parent->Show();
        ControlsTest::Pump(20);

        QNModalDialog d(parent.get());
        d.SetTitle(L"Over a parent");
        d.SetText(L"The parent goes away while this shows.");
        d.SetButtons(TDialogButton::Yes | TDialogButton::No);
        TOwnedPtr<Platform::TTimer> timer(new Platform::TTimer(nullptr));
        timer->SetInterval(50);
        // Off until the dialog shows, so the parent can't be freed before Execute has taken hold
        // of it.
        timer->SetEnabled(false);
        // Fires from the dialog's loop, so the parent is destroyed in the middle of Execute. It
        // turns itself off first and so acts once.
        timer->SetOnTimer([&](Platform::TObject*) {
            timer->SetEnabled(false);
            parent.reset();
        });
        bool sawParent = false;
        OnShown([&](QNDialogComponentForm& form) {
            // Compared while the parent still lives, and only the outcome is kept for the check
            // after the run.
            sawParent = form.DialogParent() == parent.get() && d.ActualParent() == parent.get();
            if (kitParent) {
                // The open dialog is the one user of the parent's shade.
                EXPECT_EQ(static_cast<Quen::Forms::QNForm*>(parent.get())->SmokeUsers(), 1);
            }
            timer->SetEnabled(true);
        });
        // Losing the parent ends the run like a close without a button, with 0 and not with the
        // answer of Yes or No.
        EXPECT_EQ(d.Execute(), 0) << kitParent;
        EXPECT_TRUE(sawParent);
        EXPECT_FALSE(parent);
        // The dialog has dropped its pointer to the freed form; the second run below depends on
        // that.
        EXPECT_EQ(d.ActualParent(), nullptr);

        // The dialog runs again, now without a parent.
        OnShown([](QNDialogComponentForm& form) { ButtonOf(form, 1)->Click(); });
        // Button 1 is No, hence 7: the ended run left the dialog usable, with its buttons in
        // place.
        EXPECT_EQ(d.Execute(), 7);
    }
}

TEST_F(Dialogs, ATextLongerThanTheScreenKeepsTheButtonsOnTheWorkArea)
{
    std::wstring text;
    // 400 times 60 characters, 24000 in all, so the text can't fit even at the greatest width.
    for (int i = 0; i < 400; ++i) text += L"A line of text that goes on and on, longer than any screen. ";
    QNModalDialog d;
    d.SetTitle(L"Very long");
    d.SetText(text);
    RECT work{};
    // The work area leaves out the taskbar, so it is the stricter limit for the form and its
    // button.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    OnShown([&](QNDialogComponentForm& form) {
        auto* dialog = static_cast<QNModalDialog*>(form.Dialog());
        const RECT f = ScreenRect(form), row = ScreenRect(*dialog->ButtonPanel()), ok = ScreenRect(*ButtonOf(form, 0));
        const RECT textBox = ScreenRect(*dialog->TextBox());
        EXPECT_LE(f.bottom - f.top, work.bottom - work.top);
        EXPECT_GE(ok.top, work.top);
        EXPECT_LE(ok.bottom, work.bottom);
        EXPECT_LE(ok.bottom, row.bottom);
        // The text box ends above the button row: the text gives way when the height is short, not
        // the buttons.
        EXPECT_LE(textBox.bottom, row.top);
        // The cap of 1000 for the content, 20 on each side and 20 more to spare: 1060 at most.
        EXPECT_LE(f.right - f.left, 1000 + 2 * 20 + 20) << "no wider than the content's cap";
        ButtonOf(form, 0)->Click();
    });
    // No buttons were set, so this is the implicit Ok with its result 1.
    EXPECT_EQ(d.Execute(), 1);
}

TEST_F(Dialogs, ScreenReadersReadADialogByItsTitleWithItsTextsIconAndButtons)
{
    struct Case {
        bool Alert;
        long Role;
    };
    // The same dialog twice: the alert setting may change only the role of the form, and the
    // children below must be the same both times.
    for (const Case c : {Case{false, ROLE_SYSTEM_DIALOG}, Case{true, ROLE_SYSTEM_ALERT}}) {
        QNIconDialog d;
        d.SetTitle(L"Disk full");
        d.SetText(L"There is no room left on the disk.");
        d.SetKind(QNDialogKind::Warning);
        d.SetAlert(c.Alert);
        d.AddButton(L"Retry", L"", true, 0);
        d.AddButton(L"Give up", L"\uE711", false, 0);
        OnShown([&](QNDialogComponentForm& form) {
            // Through the form's window, as another process would ask.
            auto object = ControlsTest::ObjectOf(form.Handle());
            ASSERT_TRUE(object);
            EXPECT_EQ(ControlsTest::AccRole(object.Get()), c.Role);
            EXPECT_EQ(ControlsTest::AccName(object.Get()), L"Disk full");
            // The icon, the title, the text and two buttons. Panels in between must not appear as
            // children, or the count and the order below would shift.
            EXPECT_EQ(ControlsTest::AccChildCount(object.Get()), 5);
            // "Disk full" has 9 characters.
            EXPECT_EQ(GetWindowTextLengthW(form.Handle()), 9) << "simple tools find it by its title";
            struct Child {
                long Role;
                std::wstring Name;
                bool Default;
            };
            const Child expected[] = {
                {ROLE_SYSTEM_GRAPHIC, L"Warning", false},
                {ROLE_SYSTEM_STATICTEXT, L"Disk full", false},
                {ROLE_SYSTEM_STATICTEXT, L"There is no room left on the disk.", false},
                {ROLE_SYSTEM_PUSHBUTTON, L"Retry", true},
                {ROLE_SYSTEM_PUSHBUTTON, L"Give up", false},
            };
            // The same five are read again from the form itself, because only there can each
            // child's role, name and state be compared. The assertion keeps the loop within the
            // list.
            ASSERT_EQ(form.AccChildCount(), 5);
            for (int i = 0; i < 5; ++i) {
                Platform::IAccessibleSource* child = form.AccChild(i);
                ASSERT_NE(child, nullptr);
                // 0 stands for the object itself, not for one of its children.
                EXPECT_EQ(child->AccRole(0), expected[i].Role) << i;
                EXPECT_EQ(child->AccName(0), expected[i].Name) << i;
                // Only the default bit is compared, so focus and other state bits may differ
                // without failing the test. Retry has it because it was added highlighted.
                EXPECT_EQ((child->AccState(0) & STATE_SYSTEM_DEFAULT) != 0, expected[i].Default) << i;
            }
            ButtonOf(form, 1)->Click();
        });
        // An icon dialog answers with the index, so "Give up" gives 1.
        EXPECT_EQ(d.Execute(), 1);
    }
}


TEST_F(Dialogs, DraggingAFreeSpotMovesTheDialog)
{
    QNModalDialog d;
    d.SetTitle(L"Drag me");
    d.SetText(L"By any free spot.");
    RECT before{}, after{};
    TOwnedPtr<Platform::TTimer> timer(new Platform::TTimer(nullptr));
    timer->SetEnabled(false);
    timer->SetInterval(50);
    QNDialogComponentForm* showing = nullptr;
    const ULONGLONG start = GetTickCount64();
    timer->SetOnTimer([&](Platform::TObject*) {
        GetWindowRect(showing->Handle(), &after);
        if ((after.left == before.left + 60 && after.top == before.top + 40) || GetTickCount64() - start > 3000) {
            timer->SetEnabled(false);
            ButtonOf(*showing, 0)->Click();
        }
    });
    OnShown([&](QNDialogComponentForm& form) {
        showing = &form;
        ControlsTest::Pump(100);
        GetWindowRect(form.Handle(), &before);
        // The left margin beside the text: no control there. All queued before the system's
        // move loop reads them.
        const POINT grab = form.ClientToScreen(POINT{6, form.ClientHeight() / 3});
        SetCursorPos(grab.x, grab.y);
        ControlsTest::Pump(200);
        TestSupport::SendMouse(MOUSEEVENTF_LEFTDOWN, grab);
        TestSupport::SendMouse(MOUSEEVENTF_MOVE, POINT{grab.x + 20, grab.y + 10});
        TestSupport::SendMouse(MOUSEEVENTF_MOVE, POINT{grab.x + 60, grab.y + 40});
        TestSupport::SendMouse(MOUSEEVENTF_LEFTUP, POINT{grab.x + 60, grab.y + 40});
        timer->SetEnabled(true);
    });
    EXPECT_EQ(d.Execute(), 1);
    EXPECT_EQ(after.left, before.left + 60);
    EXPECT_EQ(after.top, before.top + 40);
    EXPECT_EQ(GetCapture(), nullptr);
    TestSupport::PointerAway();
}


TEST_F(Dialogs, TheErrorReportCopiesAndAsksBeforeItHalts)
{
    auto& tm = Quen::ThemeManager::ThemeManager();
    int halts = 0;
    Quen::ThemeManager::Hooks().Halt = [&] { ++halts; };
    const auto error = std::make_exception_ptr(Platform::EInvalidOperation(L"The fixture's disk is on fire"));
    struct Case {
        const char* What;
        int Report;        // the report's button pressed: 0 Close, 1 Copy, 2 Halt
        int Question;      // then the question's: 0 Yes, 1 No, -1 closed
        bool Copied;
        int Halts;
    };
    const Case cases[] = {
        {"copy", 1, -1, true, 0},
        {"close", 0, -1, false, 0},
        {"halt, then no", 2, 1, false, 0},
        {"halt, then the question closed", 2, -1, false, 0},
        {"halt, then yes", 2, 0, false, 1},
    };
    for (const Case& c : cases) {
        halts = 0;
        std::vector<std::wstring> titles;
        OnShown([&](QNDialogComponentForm& form) {
            auto* dialog = static_cast<QNHeaderedDialog*>(form.Dialog());
            titles.push_back(dialog->Title());
            if (titles.size() == 1) {
                EXPECT_EQ(form.AccRole(0), ROLE_SYSTEM_ALERT);
                EXPECT_EQ(dialog->Text(), L"The fixture's disk is on fire");
                ASSERT_EQ(dialog->ButtonCount(), 3);
                EXPECT_EQ(dialog->Buttons(0).Text, L"Close");
                EXPECT_TRUE(dialog->Buttons(0).Highlight);
                EXPECT_EQ(dialog->Buttons(1).Text, L"Copy");
                EXPECT_EQ(dialog->Buttons(1).FontIcon, L"\uE8C8");
                EXPECT_EQ(dialog->Buttons(2).Text, L"Halt");
                EXPECT_EQ(static_cast<QNIconDialog*>(dialog)->Icon()->Accessibility().AccName(0), L"Error");
                // Esc and Enter close the report.
                EXPECT_TRUE(ButtonOf(form, 0)->Default());
                EXPECT_TRUE(ButtonOf(form, 0)->Cancel());
                ButtonOf(form, c.Report)->Click();
                return;
            }
            EXPECT_EQ(dialog->Text(), L"Are you sure you want to halt the application? Data may be lost or corrupted.");
            if (c.Question < 0) PostMessageW(form.Handle(), WM_CLOSE, 0, 0);
            else ButtonOf(form, c.Question)->Click();
        });
        const std::wstring clipboard = TestSupport::ClipboardAfter([&] {
            titles.clear();
            halts = 0;
            tm.ShowException(error);
        }, c.Copied);
        EXPECT_EQ(titles.size(), c.Report == 2 ? 2u : 1u) << c.What;
        EXPECT_EQ(titles.at(0), L"Application error") << c.What;
        if (titles.size() == 2) {
            EXPECT_EQ(titles[1], L"Are you sure?") << c.What;
        }
        EXPECT_EQ(clipboard, c.Copied ? L"The fixture's disk is on fire" : L"before") << c.What;
        EXPECT_EQ(halts, c.Halts) << c.What;
    }
}

TEST_F(Dialogs, Photographs)
{
    // The error report and a question in both themes, over a kit window, as the program shows them.
    for (bool dark : {false, true}) {
        auto& tm = Quen::ThemeManager::ThemeManager();
        tm.SetDarkThemeMode(dark ? Quen::ThemeManager::QNDarkSetting::ForceDark : Quen::ThemeManager::QNDarkSetting::ForceLight);
        TOwnedPtr<Quen::Forms::QNForm> parent(Platform::NewForm<Quen::Forms::QNForm>(nullptr));
        parent->SetCaption(L"Varn's Orbitune Uninstaller");
        parent->SetBorderStyle(Platform::TFormBorderStyle::Single);
        parent->SetBounds(40, 40, 760, 520);
        parent->Show();
        ControlsTest::Pump(50);
        const std::wstring theme = dark ? L"dark" : L"light";
        std::wstring shotName;
        // Photographed from the dialog's own loop, once nothing moves on the frame clock any more
        // and the screen shows what the dialog drew (looked at every 50 ms, for ten seconds at
        // the most).
        TOwnedPtr<Platform::TTimer> timer(new Platform::TTimer(nullptr));
        timer->SetEnabled(false);
        timer->SetInterval(50);
        QNDialogComponentForm* showing = nullptr;
        int looks = 0;
        timer->SetOnTimer([&](Platform::TObject*) {
            const bool settled =
                Platform::FrameClock().SubscriberCount() == 0 && TestSupport::ScreenShowsWindow(showing->Handle());
            if (!settled && ++looks < 200) return;
            EXPECT_TRUE(settled) << "the dialog did not settle";
            timer->SetEnabled(false);
            Driver::Screenshot(showing->Handle(), shotName);
            ButtonOf(*showing, 0)->Click();
        });
        OnShown([&](QNDialogComponentForm& form) {
            showing = &form;
            looks = 0;
            timer->SetEnabled(true);
        });
        shotName = L"dialog_error_" + theme + L".png";
        Quen::ThemeManager::Hooks().Halt = [] {};
        tm.ShowException(std::make_exception_ptr(Platform::EInvalidOperation(
            L"Access violation at address 00000000004F2A10 in module 'uninstaller.exe'. Read of address 0000000000000008.")));
        shotName = L"dialog_question_" + theme + L".png";
        QNModalDialog question(parent.get());
        question.SetTitle(L"Are you sure?");
        question.SetText(L"Are you sure you want to halt the application? Data may be lost or corrupted.");
        question.SetButtons(TDialogButton::Yes | TDialogButton::No);
        EXPECT_EQ(question.Execute(), 6);
        EXPECT_EQ(GetFileAttributesW(shotName.c_str()) != INVALID_FILE_ATTRIBUTES, true) << "written to the bin folder";
    }
}
