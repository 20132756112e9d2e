// The platform's custom title bar on real windows under Wine and Xvfb, where nothing else draws
// a caption: the client area over the caption, hit testing, the caption buttons with their
// states and actions and what a screen reader reads of them, painting, the title-bar panel; and
// the glass frame, the transparent colour, the counted update lock and the form hooks the kit
// builds on.
#include <gtest/gtest.h>
#include "Accessibility.h"
#include "Application.h"
#include "ControlsSupport.h"
#include "DesktopInput.h"
#include "Forms.h"
#include "FormsSupport.h"
#include "StdControls.h"
#include "TestEnvironment.h"
#include "TitleBar.h"
#include "UpdateLock.h"
// Last: its macros (SelectBitmap) take names the kit's headers use.
#include <windowsx.h>

using namespace Platform;
using FormsTest::PumpIdle;
using FormsTest::PumpUntil;

namespace {

// A form that records what the framework tells it.
class TProbeForm : public TForm {
public:
    explicit TProbeForm(TComponent* owner) : TForm(owner) {}
    // Filled by no override here; the other records below are written by the hooks and by WndProc.
    std::vector<UINT> Messages;
    std::vector<POINT> Moves;           // WM_MOVE positions
    std::vector<WPARAM> Showing;        // CM_SHOWINGCHANGED
    // Counts runs of the BeforeShow override: a form shown, hidden and shown again must stand at
    // 2.
    int BeforeShows = 0;
    // Starts true so that the check for false also fails when the hook never ran, not just when it
    // ran too late.
    bool VisibleAtBeforeShow = true;
    int MovedCalls = 0;
    // Left empty, it lets each move through. A rule gets the wanted position by reference, so it
    // can refuse the move by returning false or change the point and return true.
    std::function<bool(POINT&)> MoveRule;
    // Counts WM_CLOSE messages, which is not the same as calls of OnClose: a test can tell a close
    // that was asked for from the event that followed it.
    int Closes = 0;

protected:
    void BeforeShow() override
    {
        ++BeforeShows;
        VisibleAtBeforeShow = IsWindowVisible(Handle()) != FALSE;
    }
    bool CanMoveTo(POINT& position) override { return MoveRule ? MoveRule(position) : true; }
    void Moved() override { ++MovedCalls; }
    // Records first and passes on afterwards, so a message is already noted while the framework
    // acts on it, and the log keeps the order of arrival.
    void WndProc(TMessage& m) override
    {
        if (m.Msg == CM_SHOWINGCHANGED) Showing.push_back(m.WParam);
        if (m.Msg == WM_MOVE) Moves.push_back(POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
        if (m.Msg == WM_CLOSE) ++Closes;
        TForm::WndProc(m);
    }
};

// A child that records the form's notifications.
class TProbeControl : public TCustomControl {
public:
    explicit TProbeControl(TComponent* owner) : TCustomControl(owner) {}
    std::vector<std::pair<UINT, LPARAM>> Received;

protected:
    // Keeps the LPARAM beside the message because it carries the pointer of the form that sent the
    // notification, which the tests compare with their own form.
    void WndProc(TMessage& m) override
    {
        if (m.Msg == WM_FORM_MOVED || m.Msg == WM_FORM_RESIZED) Received.push_back({m.Msg, m.LParam});
        TCustomControl::WndProc(m);
    }
};

// Builds a form that is configured but not yet shown, so a test can still add controls or colours.
// The bounds are fixed because tests use literal client points: at 420 wide with three 46 wide
// buttons, the buttons take x 282 to 419. With the default height of 31 the caption is rows 0 to
// 30.
TOwnedPtr<TProbeForm> MakeForm(TFormBorderStyle border, TBorderIcons icons, int titleHeight = 31)
{
    TOwnedPtr<TProbeForm> form(NewForm<TProbeForm>(nullptr));
    form->SetCaption(L"Title bar test");
    form->SetBorderStyle(border);
    form->SetBorderIcons(icons);
    form->SetColor(0xF3F3F3);
    form->SetBounds(120, 90, 420, 300);
    TTitleBar& bar = *form->CustomTitleBar();
    // The system height is switched off before a height is set, so the tests can count on the
    // exact number of pixels they pass in.
    bar.SetSystemHeight(false);
    bar.SetHeight(titleHeight);
    bar.SetEnabled(true);
    return form;
}

// Activation matters as much as visibility, since an inactive title bar has other colours and
// button states. The final idle pump lets the queued size, activation and paint work finish before
// a test measures or captures anything.
void ShowAndSettle(TForm& form)
{
    form.Show();
    SetForegroundWindow(form.Handle());
    PumpUntil([&] { return IsWindowVisible(form.Handle()) != FALSE; });
    PumpIdle();
}

POINT ToScreen(TForm& form, POINT p)
{
    ClientToScreen(form.Handle(), &p);
    return p;
}

// Asks the window directly, without moving the pointer. WM_NCHITTEST carries screen coordinates,
// hence the conversion; and because the message goes straight to the form's handle, a child
// control lying over the point does not take it.
LRESULT HitTestAt(TForm& form, POINT client)
{
    const POINT s = ToScreen(form, client);
    return SendMessageW(form.Handle(), WM_NCHITTEST, 0, MAKELPARAM(s.x, s.y));
}

// The right and bottom of a RECT are exclusive, and the division rounds down. A close button at
// 374 to 420 by 0 to 31 gives the point 397, 15.
POINT Centre(const RECT& r)
{
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Moves the real pointer (Xvfb sends the moves) and waits for the title bar to see it.
void PointAt(TForm& form, POINT client)
{
    const POINT s = ToScreen(form, client);
    SetCursorPos(s.x, s.y);
    PumpIdle(500);
}

// Parks the pointer in the screen's corner, away from the place where MakeForm puts its windows,
// so that no button stays hot and the next test starts without a hover left over.
void PointAway()
{
    SetCursorPos(1, 1);
    PumpIdle(300);
}

} // namespace

// ---- the frame ----

TEST(TitleBarFrame, TheClientAreaTakesTheCaptionAndKeepsItsSizeBothWays)
{
    // Made without MakeForm, because the outer size with the system's own caption has to be
    // measured before the custom title bar is enabled.
    TOwnedPtr<TProbeForm> form(NewForm<TProbeForm>(nullptr));
    form->SetBorderStyle(TFormBorderStyle::Sizeable);
    form->SetClientSize(400, 260);
    ShowAndSettle(*form);
    RECT before;
    GetWindowRect(form->Handle(), &before);

    // Enabling has to keep the client size and give up outer height instead: the window shrinks to
    // 260 high while the client area stays 400 by 260.
    form->CustomTitleBar()->SetEnabled(true);
    PumpIdle();
    RECT client, window;
    GetClientRect(form->Handle(), &client);
    GetWindowRect(form->Handle(), &window);
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 260);
    // Without composition nothing draws a frame: the client area is the whole window.
    POINT origin{0, 0};
    ClientToScreen(form->Handle(), &origin);
    EXPECT_EQ(origin.x, window.left);
    EXPECT_EQ(origin.y, window.top);
    EXPECT_EQ(window.bottom - window.top, 260);
    EXPECT_LT(window.bottom - window.top, before.bottom - before.top);

    // The way back must restore the outer height too, otherwise each switch would make the window
    // drift in size.
    form->CustomTitleBar()->SetEnabled(false);
    PumpIdle();
    GetClientRect(form->Handle(), &client);
    GetWindowRect(form->Handle(), &window);
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 260);
    EXPECT_EQ(window.bottom - window.top, before.bottom - before.top);
}

TEST(TitleBarFrame, AlignedChildrenStartBelowTheCaptionAndThePanelSitsInIt)
{
    // A height of 40 instead of the usual 31 shows that the layout follows the bar's own setting
    // and not a default.
    TOwnedPtr<TProbeForm> form = MakeForm(TFormBorderStyle::Sizeable, biSystemMenu | biMinimize | biMaximize, 40);
    auto* body = new TPanel(form.get());
    body->SetParent(form.get());
    body->SetAlign(TAlign::Client);
    auto* panel = new TTitleBarPanel(form.get());
    panel->SetParent(form.get());
    form->CustomTitleBar()->SetControl(panel);
    ShowAndSettle(*form);

    const RECT client = form->ClientRect();
    EXPECT_EQ(body->Top(), 40);
    EXPECT_EQ(body->Height(), client.bottom - 40);
    // The panel covers the caption up to the caption buttons, and follows the form's size.
    const int buttons = 3 * 46;
    EXPECT_EQ(panel->BoundsRect().left, 0);
    EXPECT_EQ(panel->BoundsRect().top, 0);
    EXPECT_EQ(panel->Width(), client.right - buttons);
    EXPECT_EQ(panel->Height(), 40);
    // Widening by 60 must widen the panel by 60 as well: with a client width of 420 it goes from
    // 282 to 342, since the 138 pixels of buttons keep their size.
    form->SetBounds(form->Left(), form->Top(), form->Width() + 60, form->Height());
    PumpIdle();
    EXPECT_EQ(panel->Width(), form->ClientRect().right - buttons);
    // No messages are pumped between this call and the checks, so the new height has to reach the
    // panel and the aligned body within the call itself.
    form->CustomTitleBar()->SetHeight(35);
    EXPECT_EQ(panel->Height(), 35);
    EXPECT_EQ(body->Top(), 35);
}

// ---- hit testing ----

TEST(TitleBarHitTest, CaptionEdgesButtonsAndClientAsWindowsAsksForThem)
{
    struct Case {
        const char* What;
        TFormBorderStyle Border;
        int X, Y;             // client point; negative x counts from the right edge
        LRESULT Expected;
    };
    // The last two rows are the counterparts of the sizeable ones: the same points on a form that
    // cannot be sized must not offer a sizing edge. The points at -23 and -69 are the centres of
    // the last two 46 wide buttons, which answer as client so that their clicks arrive as ordinary
    // mouse messages.
    const Case cases[] = {
        {"free caption", TFormBorderStyle::Sizeable, 150, 15, HTCAPTION},
        {"caption just above the client", TFormBorderStyle::Sizeable, 150, 30, HTCAPTION},
        {"client below the caption", TFormBorderStyle::Sizeable, 150, 31, HTCLIENT},
        {"top edge of a sizeable form", TFormBorderStyle::Sizeable, 150, 1, HTTOP},
        {"top-left corner", TFormBorderStyle::Sizeable, 2, 1, HTTOPLEFT},
        {"top-right corner", TFormBorderStyle::Sizeable, -2, 1, HTTOPRIGHT},
        {"left edge (no system border)", TFormBorderStyle::Sizeable, 1, 150, HTLEFT},
        {"right edge", TFormBorderStyle::Sizeable, -2, 150, HTRIGHT},
        {"bottom edge", TFormBorderStyle::Sizeable, 150, -2, HTBOTTOM},
        {"close button", TFormBorderStyle::Sizeable, -23, 15, HTCLIENT},
        {"maximise button", TFormBorderStyle::Sizeable, -69, 15, HTCLIENT},
        {"top edge of a fixed form is caption", TFormBorderStyle::Single, 150, 1, HTCAPTION},
        {"left edge of a fixed form is client", TFormBorderStyle::Single, 1, 150, HTCLIENT},
    };
    // One window of each border (under Wine every hidden window costs seconds).
    TOwnedPtr<TProbeForm> sizeable = MakeForm(TFormBorderStyle::Sizeable, biSystemMenu | biMinimize | biMaximize);
    TOwnedPtr<TProbeForm> single = MakeForm(TFormBorderStyle::Single, biSystemMenu | biMinimize | biMaximize);
    ShowAndSettle(*sizeable);
    ShowAndSettle(*single);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TProbeForm* form = c.Border == TFormBorderStyle::Sizeable ? sizeable.get() : single.get();
        const RECT client = form->ClientRect();
        // The two axes count differently from the far edge. With a client area of 420 by 300, x of
        // -2 becomes 418, one short of the last column, while y of -2 becomes 299, the last row.
        const POINT p{c.X < 0 ? client.right + c.X : c.X, c.Y < 0 ? client.bottom + (c.Y + 1) : c.Y};
        EXPECT_EQ(HitTestAt(*form, p), c.Expected);
    }
}

TEST(TitleBarHitTest, TheFreePanelLetsTheCaptionThroughAndItsButtonsKeepTheMouse)
{
    TOwnedPtr<TProbeForm> form = MakeForm(TFormBorderStyle::Sizeable, biSystemMenu);
    auto* panel = new TTitleBarPanel(form.get());
    panel->SetParent(form.get());
    form->CustomTitleBar()->SetControl(panel);
    // With no other custom button on the panel this one has index 0, the number that
    // CustomButtonRect and HotButton use below.
    TTitleBarCustomButton* extra = panel->CustomButtons()->Add();
    int clicks = 0;
    extra->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, extra);
        ++clicks;
    };
    ShowAndSettle(*form);

    const RECT b = panel->CustomButtonRect(0);
    EXPECT_EQ(b.right, panel->Width());
    EXPECT_EQ(b.right - b.left, 46);
    // The rectangle is in the panel's client coordinates. Both points are converted for the hit
    // test and the cursor, but the unconverted onButton is kept for the posted mouse messages,
    // which expect client coordinates.
    POINT free{20, 10}, onButton = Centre(b);
    ClientToScreen(panel->Handle(), &free);
    POINT screenButton = onButton;
    ClientToScreen(panel->Handle(), &screenButton);
    // HTTRANSPARENT makes Windows go on to the window underneath in the same thread. Any other
    // answer here would leave the mouse with the panel, and the form could not be dragged by that
    // part of its caption.
    EXPECT_EQ(SendMessageW(panel->Handle(), WM_NCHITTEST, 0, MAKELPARAM(free.x, free.y)), HTTRANSPARENT);
    EXPECT_EQ(SendMessageW(panel->Handle(), WM_NCHITTEST, 0, MAKELPARAM(screenButton.x, screenButton.y)), HTCLIENT);
    // Windows passes the free caption on to the form, which makes it the caption to drag.
    EXPECT_EQ(WindowFromPoint(free), form->Handle());

    SetCursorPos(screenButton.x, screenButton.y);
    // The button has to be hot before the click is posted, so that the press follows the same path
    // as with a real pointer.
    PumpUntil([&] { return panel->HotButton() == 0; }, 2000);
    EXPECT_EQ(panel->HotButton(), 0);
    PostMessageW(panel->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(onButton.x, onButton.y));
    PostMessageW(panel->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(onButton.x, onButton.y));
    PumpUntil([&] { return clicks > 0; }, 2000);
    EXPECT_EQ(clicks, 1);
    PointAway();
}

// ---- caption buttons ----

TEST(TitleBarButtons, TheBorderIconsAndStyleDecideTheButtons)
{
    using B = TCaptionButton;
    // Buttons is the expected list from left to right. The two flags are checked for every row,
    // also where the button in question is not shown.
    struct Case {
        const char* What;
        TFormBorderStyle Border;
        TBorderIcons Icons;
        std::vector<B> Buttons;
        bool MinimizeEnabled, MaximizeEnabled;
    };
    // Enabled and visible are separate answers: without a system menu no button is shown, yet both
    // flags stay true because their icons are set. A tool window likewise hides two buttons that
    // still count as enabled.
    const Case cases[] = {
        {"sizeable, all icons", TFormBorderStyle::Sizeable, biSystemMenu | biMinimize | biMaximize,
         {B::Minimize, B::Maximize, B::Close}, true, true},
        {"close box only", TFormBorderStyle::Single, biSystemMenu, {B::Close}, false, false},
        {"minimise without maximise shows a grey maximise", TFormBorderStyle::Single, biSystemMenu | biMinimize,
         {B::Minimize, B::Maximize, B::Close}, true, false},
        {"no system menu, no buttons", TFormBorderStyle::Sizeable, biMinimize | biMaximize, {}, true, true},
        {"tool window: close only", TFormBorderStyle::ToolWindow, biSystemMenu | biMinimize | biMaximize,
         {B::Close}, true, true},
        {"dialog frame: close only", TFormBorderStyle::Dialog, biSystemMenu | biMinimize, {B::Close}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TOwnedPtr<TProbeForm> form = MakeForm(c.Border, c.Icons);
        const TTitleBar& bar = *form->CustomTitleBar();
        EXPECT_EQ(bar.VisibleButtons(), c.Buttons);
        // The width is the number of visible buttons times 46: 138 for three, 46 for the close
        // button alone and 0 for none.
        EXPECT_EQ(bar.ButtonsWidth(), int(c.Buttons.size()) * 46);
        EXPECT_EQ(bar.ButtonEnabled(B::Minimize), c.MinimizeEnabled);
        EXPECT_EQ(bar.ButtonEnabled(B::Maximize), c.MaximizeEnabled);
        // The last one sits at the right edge, each 46 wide and as high as the caption.
        if (!c.Buttons.empty()) {
            const RECT r = bar.ButtonRect(c.Buttons.back());
            EXPECT_EQ(r.right, form->ClientRect().right);
            EXPECT_EQ(r.right - r.left, 46);
            EXPECT_EQ(r.top, 0);
            EXPECT_EQ(r.bottom, 31);
        }
    }
}

TEST(TitleBarButtons, HoverPressAndReleaseCloseTheWindowOnlyWhenReleasedOnTheButton)
{
    TOwnedPtr<TProbeForm> form = MakeForm(TFormBorderStyle::Sizeable, biSystemMenu | biMinimize | biMaximize);
    int closeEvents = 0;
    // Counts the event and leaves the close action as it was passed in, so the form's default
    // decides what closing does; the window must be gone from view afterwards.
    form->OnClose = [&](TObject*, TCloseAction&) { ++closeEvents; };
    ShowAndSettle(*form);
    TTitleBar& bar = *form->CustomTitleBar();
    const POINT close = Centre(bar.ButtonRect(TCaptionButton::Close));

    PointAt(*form, close);
    // Fails the test at once on a timeout, as the steps that follow build on a button that is
    // already hot.
    ASSERT_TRUE(PumpUntil([&] { return bar.HotButton() == TCaptionButton::Close; }, 2000));
    EXPECT_EQ(bar.ButtonState(TCaptionButton::Close), TCaptionButtonState::Hover);
    EXPECT_EQ(bar.ButtonState(TCaptionButton::Minimize), TCaptionButtonState::Normal);

    // Pressed, then released away from the button: nothing happens.
    PostMessageW(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(close.x, close.y));
    ASSERT_TRUE(PumpUntil([&] { return bar.PressedButton() == TCaptionButton::Close; }, 2000));
    // The capture is what brings the release to the form when it happens off the button or outside
    // the window. Without it the button could stay pressed.
    EXPECT_EQ(GetCapture(), form->Handle());
    EXPECT_EQ(bar.ButtonState(TCaptionButton::Close), TCaptionButtonState::Pressed);
    // The point 150, 100 lies below the 31 pixel caption, so the release comes on no button at all
    // and must cancel the press.
    PostMessageW(form->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 100));
    PostMessageW(form->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(150, 100));
    ASSERT_TRUE(PumpUntil([&] { return bar.PressedButton() == TCaptionButton::None; }, 2000));
    PumpIdle();
    EXPECT_EQ(form->Closes, 0);
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    EXPECT_NE(GetCapture(), form->Handle());

    // Pressed and released on it: the window closes as through its system menu.
    PointAt(*form, close);
    PostMessageW(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(close.x, close.y));
    PostMessageW(form->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(close.x, close.y));
    ASSERT_TRUE(PumpUntil([&] { return form->Closes > 0; }, 2000));
    EXPECT_EQ(closeEvents, 1);
    EXPECT_FALSE(IsWindowVisible(form->Handle()));
    PointAway();
}

namespace {
using ControlsTest::AccName;
using ControlsTest::AccRole;
using ControlsTest::AccState;
VARIANT Id(long id) { return ControlsTest::ChildId(id); }
} // namespace

// The caption buttons the form draws are no windows: its client object tells of them after the
// form's child windows (which it lists as the system's object would), push buttons named by the
// title bar in their order, where they are, grey or hot as they show, and pressed by their
// default action.
TEST(TitleBarAccess, TheCaptionButtonsArePushButtonsThatAScreenReaderReadsAndPresses)
{
    TOwnedPtr<TProbeForm> form = MakeForm(TFormBorderStyle::Single, biSystemMenu | biMinimize);
    auto* button = new TButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(20, 60, 100, 30);
    button->SetCaption(L"Plain");
    ShowAndSettle(*form);
    TTitleBar& bar = *form->CustomTitleBar();
    ComPtr<IAccessible> object = ControlsTest::ObjectOf(form->Handle());
    ASSERT_TRUE(object);
    long count = 0;
    ASSERT_EQ(object->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 3 + 1);
    EXPECT_EQ(AccRole(object.Get(), CHILDID_SELF), ROLE_SYSTEM_CLIENT);
    EXPECT_EQ(AccName(object.Get(), CHILDID_SELF), L"Title bar test");
    const struct {
        long id;
        const wchar_t* name;
        TCaptionButton button;
        bool grey;
    } buttons[] = {{2, L"Minimize", TCaptionButton::Minimize, false},
                   {3, L"Maximize", TCaptionButton::Maximize, true},
                   {4, L"Close", TCaptionButton::Close, false}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.id);
        EXPECT_EQ(AccRole(object.Get(), b.id), ROLE_SYSTEM_PUSHBUTTON);
        EXPECT_EQ(AccName(object.Get(), b.id), b.name);
        EXPECT_EQ((AccState(object.Get(), b.id) & STATE_SYSTEM_UNAVAILABLE) != 0, b.grey);
        long x = 0, y = 0, w = 0, h = 0;
        ASSERT_EQ(object->accLocation(&x, &y, &w, &h, Id(b.id)), S_OK);
        RECT expected = bar.ButtonRect(b.button);
        MapWindowPoints(form->Handle(), nullptr, reinterpret_cast<POINT*>(&expected), 2);
        EXPECT_EQ(x, expected.left);
        EXPECT_EQ(y, expected.top);
        EXPECT_EQ(x + w, expected.right);
        EXPECT_EQ(y + h, expected.bottom);
        VARIANT hit;
        VariantInit(&hit);
        ASSERT_EQ(object->accHitTest(x + w / 2, y + h / 2, &hit), S_OK);
        EXPECT_EQ(hit.vt, VT_I4);
        EXPECT_EQ(hit.lVal, b.id);
    }
    // The plain child, first, is the system's object of its window.
    VARIANT child = Id(1);
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(object->get_accChild(child, dispatch.Put()), S_OK);
    ASSERT_TRUE(dispatch);
    // Under the pointer the button is hot; its name follows the program's words.
    PointAt(*form, Centre(bar.ButtonRect(TCaptionButton::Close)));
    ASSERT_TRUE(PumpUntil([&] { return bar.HotButton() == TCaptionButton::Close; }, 2000));
    EXPECT_NE(AccState(object.Get(), 4) & STATE_SYSTEM_HOTTRACKED, 0);
    bar.SetButtonName(TCaptionButton::Close, L"Schließen");
    EXPECT_EQ(AccName(object.Get(), 4), L"Schließen");
    PointAway();
    // The default action presses it: the window closes as by a click.
    BSTR action = nullptr;
    ASSERT_EQ(object->get_accDefaultAction(Id(4), &action), S_OK);
    EXPECT_EQ(std::wstring(action), L"Press");
    SysFreeString(action);
    EXPECT_EQ(object->accDoDefaultAction(Id(3)), DISP_E_MEMBERNOTFOUND) << "the grey one does nothing";
    ASSERT_EQ(object->accDoDefaultAction(Id(4)), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return form->Closes > 0; }, 2000));
    EXPECT_FALSE(IsWindowVisible(form->Handle()));
}

// Without the caption buttons of its own (no custom title bar) a form leaves its client object
// to the system.
TEST(TitleBarAccess, AFormThatDrawsNoCaptionButtonsKeepsTheSystemsObject)
{
    TOwnedPtr<TProbeForm> form = MakeForm(TFormBorderStyle::Single, biSystemMenu);
    form->CustomTitleBar()->SetEnabled(false);
    ShowAndSettle(*form);
    EXPECT_EQ(SendMessageW(form->Handle(), WM_GETOBJECT, 0, LPARAM(OBJID_CLIENT)), 0);
}

TEST(TitleBarButtons, MaximiseAndRestoreFromTheCaptionAndAGreyButtonDoesNothing)
{
    TOwnedPtr<TProbeForm> form = MakeForm(TFormBorderStyle::Sizeable, biSystemMenu | biMinimize | biMaximize);
    ShowAndSettle(*form);
    TTitleBar& bar = *form->CustomTitleBar();
    // The rectangle is read afresh for each click, because the button moves with the right edge
    // when the window is maximised or restored.
    auto click = [&](TCaptionButton b) {
        const POINT p = Centre(bar.ButtonRect(b));
        PointAt(*form, p);
        PostMessageW(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        PostMessageW(form->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        PumpIdle();
    };
    click(TCaptionButton::Maximize);
    ASSERT_TRUE(PumpUntil([&] { return IsZoomed(form->Handle()) != FALSE; }, 2000));
    // Maximised, the client area stays on the screen.
    RECT client;
    GetClientRect(form->Handle(), &client);
    POINT origin{0, 0};
    ClientToScreen(form->Handle(), &origin);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_GE(origin.x, work.left);
    EXPECT_GE(origin.y, work.top);
    EXPECT_LE(origin.x + client.right, work.right);
    // The same button has to restore the window once it is maximised.
    click(TCaptionButton::Maximize);
    ASSERT_TRUE(PumpUntil([&] { return !IsZoomed(form->Handle()); }, 2000));

    // Taking only the maximise icon away leaves the button in place but disabled, since minimise
    // still keeps the group visible. There is thus still a rectangle to click, and the click must
    // not maximise.
    form->SetBorderIcons(biSystemMenu | biMinimize);
    PumpIdle();
    ASSERT_FALSE(bar.ButtonEnabled(TCaptionButton::Maximize));
    click(TCaptionButton::Maximize);
    EXPECT_EQ(bar.PressedButton(), TCaptionButton::None);
    EXPECT_FALSE(IsZoomed(form->Handle()));
    PointAway();
}

// ---- painting ----

TEST(TitleBarPaint, TheCaptionShowsItsColoursTextAndButtonStates)
{
    TOwnedPtr<TProbeForm> form = MakeForm(TFormBorderStyle::Sizeable, biSystemMenu | biMinimize | biMaximize);
    TTitleBar& bar = *form->CustomTitleBar();
    // Needed before the colours below can show: while system colours are on, the title bar ignores
    // its own.
    bar.SetSystemColors(false);
    bar.SetBackgroundColor(0x202020);
    bar.SetButtonBackgroundColor(0x202020);
    bar.SetForegroundColor(0xFFFFFF);
    bar.SetButtonForegroundColor(0xFFFFFF);
    bar.SetButtonHoverBackgroundColor(0x404040);
    ShowAndSettle(*form);
    PointAway();
    // An inactive bar is painted in different colours, so capturing earlier could compare against
    // the wrong set.
    ASSERT_TRUE(PumpUntil([&] { return bar.Active(); }, 2000));
    PumpIdle();
    // The caption shows the window's icon: a program without one of its own has the standard one.
    EXPECT_NE(GetClassLongPtrW(form->Handle(), GCLP_HICON), 0);

    // Without composition the client area covers the whole window, so client coordinates, button
    // rectangles included, serve directly as positions in the captured picture.
    RECT window;
    GetWindowRect(form->Handle(), &window);
    FormsTest::TCapture shot = FormsTest::CaptureScreen(window);
    ASSERT_GT(shot.Width, 0);
    // The caption's background, the window's below it.
    EXPECT_EQ(shot.At(200, 3), RGB(0x20, 0x20, 0x20));
    EXPECT_EQ(shot.At(200, 100), RGB(0xF3, 0xF3, 0xF3));
    // Text: light pixels in the caption, left, after the icon.
    int light = 0;
    // The area holds 16 rows of 108 pixels, 1728 in all. The background's red of 0x20 is far below
    // the limit of 0x90, so only text can pass, and more than 20 such pixels are enough without
    // tying the test to a font's exact shapes.
    for (int y = 8; y < 24; ++y)
        for (int x = 32; x < 140; ++x)
            if (GetRValue(shot.At(x, y)) > 0x90) ++light;
    EXPECT_GT(light, 20);
    // The close glyph: a cross of light pixels at the button's centre.
    const RECT close = bar.ButtonRect(TCaptionButton::Close);
    const POINT c = Centre(close);
    EXPECT_GT(GetRValue(shot.At(c.x, c.y)), 0x90);

    // Under the mouse: Windows' red close button; another button its hover colour.
    PointAt(*form, c);
    ASSERT_TRUE(PumpUntil([&] { return bar.HotButton() == TCaptionButton::Close; }, 2000));
    PumpIdle();
    shot = FormsTest::CaptureScreen(window);
    // Three pixels in from the corner is button background, clear of the glyph in the centre. The
    // hover colour set above does not apply to the close button, which keeps its own red.
    EXPECT_EQ(shot.At(close.left + 3, close.top + 3), RGB(196, 43, 28));
    const RECT max = bar.ButtonRect(TCaptionButton::Maximize);
    EXPECT_EQ(shot.At(max.left + 3, max.top + 3), RGB(0x20, 0x20, 0x20));
    PointAt(*form, Centre(max));
    ASSERT_TRUE(PumpUntil([&] { return bar.HotButton() == TCaptionButton::Maximize; }, 2000));
    PumpIdle();
    shot = FormsTest::CaptureScreen(window);
    EXPECT_EQ(shot.At(max.left + 3, max.top + 3), RGB(0x40, 0x40, 0x40));
    // The close button must fall back to its normal colour once the pointer is on its neighbour; a
    // missing repaint of the button just left would show here.
    EXPECT_EQ(shot.At(close.left + 3, close.top + 3), RGB(0x20, 0x20, 0x20));

    // Pressed close: the red at 90 % over the button's background.
    PointAt(*form, c);
    PostMessageW(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
    ASSERT_TRUE(PumpUntil([&] { return bar.PressedButton() == TCaptionButton::Close; }, 2000));
    PumpIdle();
    shot = FormsTest::CaptureScreen(window);
    const COLORREF pressed = shot.At(close.left + 3, close.top + 3);
    // The weight 26 of 255 is the tenth that comes from the background, and integer division drops
    // the fraction towards zero. Red is 196 - 16 = 180, green 43 - 1 = 42 and blue 28 + 0 = 28, so
    // the expected colour is 180, 42, 28.
    EXPECT_EQ(pressed, RGB(196 + (32 - 196) * 26 / 255, 43 + (32 - 43) * 26 / 255, 28 + (32 - 28) * 26 / 255));
    // Gives the capture back without sending a button release, which over the close button would
    // count as a click and close the form.
    ReleaseCapture();
    PointAway();
}

TEST(TitleBarPaint, AnInactiveWindowShowsTheInactiveColours)
{
    TOwnedPtr<TProbeForm> form = MakeForm(TFormBorderStyle::Single, biSystemMenu);
    TTitleBar& bar = *form->CustomTitleBar();
    bar.SetSystemColors(false);
    bar.SetBackgroundColor(0xF3F3F3);
    // Bar and button get different greys, so the capture can tell which of the two settings was
    // used for each.
    bar.SetInactiveBackgroundColor(0xC0C0C0);
    bar.SetButtonInactiveBackgroundColor(0xB0B0B0);
    ShowAndSettle(*form);
    // Sends the activation change directly, so the test needs no second window and does not depend
    // on how focus moves. The state is read right after it, and only the painting needs the
    // message pump.
    SendMessageW(form->Handle(), WM_NCACTIVATE, FALSE, 0);
    EXPECT_FALSE(bar.Active());
    EXPECT_EQ(bar.CurrentBackground(), TColor(0xC0C0C0));
    EXPECT_EQ(bar.ButtonState(TCaptionButton::Close), TCaptionButtonState::Inactive);
    PumpIdle();
    RECT window;
    GetWindowRect(form->Handle(), &window);
    const FormsTest::TCapture shot = FormsTest::CaptureScreen(window);
    EXPECT_EQ(shot.At(200, 3), RGB(0xC0, 0xC0, 0xC0));
    const RECT close = bar.ButtonRect(TCaptionButton::Close);
    EXPECT_EQ(shot.At(close.left + 3, close.top + 3), RGB(0xB0, 0xB0, 0xB0));
    SendMessageW(form->Handle(), WM_NCACTIVATE, TRUE, 0);
    EXPECT_TRUE(bar.Active());
    EXPECT_EQ(bar.CurrentBackground(), TColor(0xF3F3F3));
}

// Reads the colour from the bar and needs no visible window. The colour set while system colours
// are on is ignored but kept: it comes into force as soon as they are switched off.
TEST(TitleBarPaint, SystemColorsIgnoreTheTitleBarsOwn)
{
    TOwnedPtr<TProbeForm> form = MakeForm(TFormBorderStyle::Single, biSystemMenu);
    TTitleBar& bar = *form->CustomTitleBar();
    bar.SetBackgroundColor(0x123456);
    EXPECT_EQ(bar.CurrentBackground(), TColor(ColorToRGB(clWindow)));
    bar.SetSystemColors(false);
    EXPECT_EQ(bar.CurrentBackground(), TColor(0x123456));
}

// ---- glass frame and transparent colour ----

TEST(GlassFrame, SheetMarginsAndOffGoToTheWindowManager)
{
    // Declared before the form and so destroyed after it, which keeps the recorder in place for
    // the form's whole life.
    FormsTest::TDwmRecorder dwm;
    TOwnedPtr<TForm> form(NewForm<TForm>(nullptr));
    form->HandleNeeded();
    EXPECT_TRUE(dwm.Frames().empty());   // an unused glass frame calls nothing

    TGlassFrame& glass = *form->GlassFrame();
    glass.SetSheetOfGlass(true);
    EXPECT_TRUE(dwm.Frames().empty());   // still off
    glass.SetEnabled(true);
    // Exactly one call is expected: the sheet setting alone sent nothing, and enabling sends the
    // state gathered so far. Margins of -1 are the window manager's way of asking for glass over
    // the whole window.
    ASSERT_EQ(dwm.Frames().size(), 1u);
    EXPECT_EQ(dwm.Frames()[0].Window, form->Handle());
    EXPECT_EQ(dwm.Frames()[0].Margins.cxLeftWidth, -1);
    EXPECT_EQ(dwm.Frames()[0].Margins.cyTopHeight, -1);

    glass.SetSheetOfGlass(false);
    glass.SetTop(40);
    glass.SetLeft(5);
    // Only the last call counts here, because the frame is already on while the three settings
    // change one after another. Margins that were never set must arrive as 0.
    const MARGINS last = dwm.Frames().back().Margins;
    EXPECT_EQ(last.cxLeftWidth, 5);
    EXPECT_EQ(last.cyTopHeight, 40);
    EXPECT_EQ(last.cxRightWidth, 0);

    // Switching off has to send zero margins; with no call at all the window manager would keep
    // the frame it was last given.
    glass.SetEnabled(false);
    const MARGINS off = dwm.Frames().back().Margins;
    EXPECT_EQ(off.cxLeftWidth, 0);
    EXPECT_EQ(off.cyTopHeight, 0);
    EXPECT_EQ(off.cxRightWidth, 0);
    EXPECT_EQ(off.cyBottomHeight, 0);
    // Without composition (Wine) nothing is painted as glass.
    EXPECT_FALSE(glass.FrameExtended());
}

TEST(GlassFrame, AFrameEnabledBeforeTheWindowExistsIsAppliedWhenItIsMade)
{
    FormsTest::TDwmRecorder dwm;
    // Pretends that composition is on, because FrameExtended stays false without it, as the test
    // above shows.
    Dwm::Functions().CompositionEnabled = [] { return true; };
    TOwnedPtr<TForm> form(NewForm<TForm>(nullptr));
    form->GlassFrame()->SetSheetOfGlass(true);
    form->GlassFrame()->SetEnabled(true);
    EXPECT_TRUE(dwm.Frames().empty());
    form->HandleNeeded();
    // One call, made when the handle appears, carries the settings stored before it. A second call
    // would mean that creation applies the frame twice.
    ASSERT_EQ(dwm.Frames().size(), 1u);
    EXPECT_EQ(dwm.Frames()[0].Margins.cyTopHeight, -1);
    EXPECT_TRUE(form->GlassFrame()->FrameExtended());
    EXPECT_TRUE(form->GlassFrame()->IsOnGlass(form->ClientRect(), POINT{5, 5}));
}

TEST(TransparentColor, TheColourKeyMakesTheWindowLayeredWithAlphaOrWithout)
{
    TOwnedPtr<TForm> form(NewForm<TForm>(nullptr));
    form->HandleNeeded();
    form->SetTransparentColorValue(0x00FF00);
    form->SetTransparentColor(true);
    EXPECT_TRUE(GetWindowLongPtrW(form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(form->Handle(), &key, &alpha, &flags));
    EXPECT_EQ(key, RGB(0, 0xFF, 0));
    // The flags are compared as a whole: with only the colour key in use, the alpha flag must be
    // absent, or the alpha value would take effect too.
    EXPECT_EQ(flags, DWORD(LWA_COLORKEY));

    form->SetAlphaBlend(true);
    form->SetAlphaBlendValue(200);
    ASSERT_TRUE(GetLayeredWindowAttributes(form->Handle(), &key, &alpha, &flags));
    EXPECT_EQ(flags, DWORD(LWA_COLORKEY | LWA_ALPHA));
    EXPECT_EQ(alpha, 200);

    // Each feature must clear its own flag and leave the other's standing. The window stays
    // layered until the last of the two is off, which the end of the test checks.
    form->SetTransparentColor(false);
    ASSERT_TRUE(GetLayeredWindowAttributes(form->Handle(), &key, &alpha, &flags));
    EXPECT_EQ(flags, DWORD(LWA_ALPHA));
    form->SetAlphaBlend(false);
    EXPECT_FALSE(GetWindowLongPtrW(form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
}

// ---- the counted update lock ----

namespace {
// Whether LockWindowUpdate would lock another window now (it fails while one is locked).
bool DesktopLocked(HWND other)
{
    if (!LockWindowUpdate(other)) return true;
    LockWindowUpdate(nullptr);
    return false;
}
} // namespace

TEST(WindowUpdateLock, NestedLocksOfAWindowReleaseItOnlyWithTheLastOne)
{
    TOwnedPtr<TForm> a(NewForm<TForm>(nullptr)), b(NewForm<TForm>(nullptr));
    HWND ha = a->Handle(), hb = b->Handle();
    // Makes sure nothing is locked at the start; a lock already held on the desktop would make the
    // later checks meaningless.
    ASSERT_FALSE(DesktopLocked(hb));
    {
        TWindowUpdateLock outer(ha);
        EXPECT_TRUE(outer.Held());
        EXPECT_EQ(TWindowUpdateLock::LockedWindow(), ha);
        {
            TWindowUpdateLock inner(ha);
            EXPECT_TRUE(inner.Held());
            EXPECT_EQ(TWindowUpdateLock::LockCount(), 2);
            // Another window cannot be locked as well: that lock holds nothing and frees nothing.
            TWindowUpdateLock other(hb);
            // A refused lock must leave the count alone, at its creation and at its end. Were it
            // to lower the count when destroyed, the check for 1 after this block would fail.
            EXPECT_FALSE(other.Held());
        }
        EXPECT_EQ(TWindowUpdateLock::LockCount(), 1);
        EXPECT_TRUE(DesktopLocked(hb));   // the inner lock's end left the outer one standing
        TWindowUpdateLock moved(std::move(outer));
        // The emptied lock is inspected on purpose: it must hold nothing, because both objects are
        // destroyed at the end of the block and the count may go down only once.
        EXPECT_FALSE(outer.Held());
        EXPECT_TRUE(moved.Held());
        EXPECT_EQ(TWindowUpdateLock::LockCount(), 1);
    }
    EXPECT_EQ(TWindowUpdateLock::LockCount(), 0);
    EXPECT_EQ(TWindowUpdateLock::LockedWindow(), nullptr);
    EXPECT_FALSE(DesktopLocked(hb));
}

TEST(WindowUpdateLock, AnErrorReleasesTheLock)
{
    TOwnedPtr<TForm> a(NewForm<TForm>(nullptr)), b(NewForm<TForm>(nullptr));
    // Throws with two locks held on the same window. Unwinding destroys both, and the count has to
    // reach 0 for the window to be freed.
    auto locked = [&] {
        TWindowUpdateLock lock(a->Handle());
        TWindowUpdateLock nested(a->Handle());
        throw EInvalidOperation(L"failure while locked");
    };
    EXPECT_THROW(locked(), EInvalidOperation);
    EXPECT_EQ(TWindowUpdateLock::LockCount(), 0);
    EXPECT_FALSE(DesktopLocked(b->Handle()));
}

// ---- form hooks ----

TEST(FormHooks, ConstructionCompletesOnceAndAShownFormCompletesItselfFirst)
{
    int created = 0;
    TOwnedPtr<TProbeForm> made(NewForm<TProbeForm>(nullptr));
    EXPECT_TRUE(made->Constructed());
    made->OnCreate = [&](TObject*) { ++created; };
    // NewForm has already completed the construction, so this second call must do nothing, not
    // even run the handler that was assigned in the meantime.
    made->AfterConstruction();
    EXPECT_EQ(created, 0);

    // Plain new skips the completing step that NewForm does, which leaves time to assign OnCreate
    // first. Show then has to catch up on it, and only the first time.
    TOwnedPtr<TProbeForm> plain(new TProbeForm(nullptr));
    plain->OnCreate = [&](TObject*) { ++created; };
    EXPECT_FALSE(plain->Constructed());
    plain->Show();
    EXPECT_TRUE(plain->Constructed());
    EXPECT_EQ(created, 1);
    plain->Hide();
    plain->Show();
    EXPECT_EQ(created, 1);
}

TEST(FormHooks, BeforeShowRunsBeforeTheWindowAppearsAndShowingChangesAreDelivered)
{
    TOwnedPtr<TProbeForm> form(NewForm<TProbeForm>(nullptr));
    form->Show();
    EXPECT_EQ(form->BeforeShows, 1);
    EXPECT_FALSE(form->VisibleAtBeforeShow);
    form->Hide();
    form->Show();
    EXPECT_EQ(form->BeforeShows, 2);
    form->Hide();
    // 1 stands for shown and 0 for hidden. Comparing the whole list also catches a change that is
    // reported twice or in the wrong order.
    EXPECT_EQ(form->Showing, (std::vector<WPARAM>{1, 0, 1, 0}));
}

TEST(FormHooks, ARefusedMoveNeverHappensAndTheSizeStillChanges)
{
    TOwnedPtr<TProbeForm> form(NewForm<TProbeForm>(nullptr));
    form->SetBounds(100, 100, 300, 200);
    ShowAndSettle(*form);
    std::vector<POINT> asked;
    // Set only after the form is settled, so the set-up's own placement is not refused. The
    // records are cleared for the same reason: they would still hold the moves of the set-up.
    form->MoveRule = [&](POINT& p) {
        asked.push_back(p);
        return false;
    };
    form->Moves.clear();
    form->MovedCalls = 0;
    form->SetBounds(260, 180, 300, 200);
    PumpIdle();
    // One SetBounds must ask once, with the wanted position and not the current one.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].x, 260);
    EXPECT_EQ(asked[0].y, 180);
    RECT r;
    GetWindowRect(form->Handle(), &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 100);
    EXPECT_TRUE(form->Moves.empty());   // refused before, not undone after
    EXPECT_EQ(form->MovedCalls, 0);
    EXPECT_EQ(form->Left(), 100);       // the fields follow the window
    EXPECT_EQ(form->Top(), 100);

    // Position and size come in one call here, and the refusal covers only the position: left
    // stays at 100 while the width goes from 300 to 340.
    form->SetBounds(260, 180, 340, 220);
    GetWindowRect(form->Handle(), &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right - r.left, 340);
    EXPECT_EQ(form->Width(), 340);
    EXPECT_EQ(form->Left(), 100);
}

TEST(FormHooks, AMoveCanBeSentElsewhereAndChildControlsHearOfMovesAndSizes)
{
    TOwnedPtr<TProbeForm> form(NewForm<TProbeForm>(nullptr));
    auto* child = new TProbeControl(form.get());
    child->SetParent(form.get());
    auto* grandchild = new TProbeControl(form.get());
    grandchild->SetParent(child);
    form->SetBounds(100, 100, 300, 200);
    ShowAndSettle(*form);
    // Only x is changed, so the request for 400, 150 ends at 50, 150. That shows the altered point
    // is used and the untouched coordinate still passes through.
    form->MoveRule = [](POINT& p) {
        p.x = 50;   // a rule may put the window elsewhere
        return true;
    };
    child->Received.clear();
    form->MovedCalls = 0;
    form->SetBounds(400, 150, 300, 200);
    PumpIdle();
    RECT r;
    GetWindowRect(form->Handle(), &r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 150);
    EXPECT_EQ(form->Left(), 50);
    EXPECT_EQ(form->MovedCalls, 1);
    ASSERT_EQ(child->Received.size(), 1u);
    EXPECT_EQ(child->Received[0].first, WM_FORM_MOVED);
    EXPECT_EQ(child->Received[0].second, reinterpret_cast<LPARAM>(form.get()));

    // Keeps the position at 50, 150 and changes the size alone, so exactly one more notification
    // is expected, and it must be the one for the size.
    form->SetBounds(50, 150, 360, 240);
    PumpIdle();
    ASSERT_EQ(child->Received.size(), 2u);
    EXPECT_EQ(child->Received[1].first, WM_FORM_RESIZED);
    EXPECT_EQ(child->Received[1].second, reinterpret_cast<LPARAM>(form.get()));
    // Only the form's own children: a control passes them on if it wants to.
    EXPECT_TRUE(grandchild->Received.empty());
}

// ---- scale ----

TEST(TitleBarScale, HeightButtonsAndPanelFollowTheFormsScaleRounded)
{
    TOwnedPtr<TProbeForm> form = MakeForm(TFormBorderStyle::Sizeable, biSystemMenu | biMinimize | biMaximize);
    auto* panel = new TTitleBarPanel(form.get());
    panel->SetParent(form.get());
    form->CustomTitleBar()->SetControl(panel);
    form->HandleNeeded();
    TTitleBar& bar = *form->CustomTitleBar();
    // 144 dpi is 1.5 times 96, so a 46 wide button becomes 69 and three of them take 207 pixels.
    form->ScaleToPixelsPerInch(144);
    EXPECT_EQ(bar.Height(), 47);            // 31 x 1.5 = 46.5, rounded
    EXPECT_EQ(bar.CurrentHeight(), 47);
    EXPECT_EQ(bar.ButtonsWidth(), 3 * 69);
    const RECT close = bar.ButtonRect(TCaptionButton::Close);
    EXPECT_EQ(close.right - close.left, 69);
    EXPECT_EQ(close.bottom, 47);
    EXPECT_EQ(panel->Height(), 47);
    EXPECT_EQ(panel->Width(), form->ClientRect().right - 3 * 69);
    // Set at a scale, kept at 96 dpi: back at 96 it is what it was.
    bar.SetHeight(60);
    // The 60 set at 144 dpi is 60 / 1.5 = 40 at 96 dpi. Here that division leaves no remainder, so
    // the result does not hang on rounding.
    form->ScaleToPixelsPerInch(96);
    EXPECT_EQ(bar.Height(), 40);
    EXPECT_EQ(bar.ButtonsWidth(), 3 * 46);
}

// ---- dragging ----


TEST(TitleBarDrag, TheCaptionAndTheFreePanelDragTheWindowWithoutAWindowManager)
{
    TOwnedPtr<TProbeForm> form = MakeForm(TFormBorderStyle::Single, biSystemMenu);
    auto* panel = new TTitleBarPanel(form.get());
    panel->SetParent(form.get());
    form->CustomTitleBar()->SetControl(panel);
    ShowAndSettle(*form);
    RECT before;
    GetWindowRect(form->Handle(), &before);
    // Grab the caption over the panel's free area, move, let go: all queued before the move
    // loop of the system reads them.
    const POINT grab = ToScreen(*form, POINT{120, 12});
    SetCursorPos(grab.x, grab.y);
    PumpIdle(300);
    TestSupport::SendMouse(MOUSEEVENTF_LEFTDOWN, grab);
    // Both moves are measured from the grab point and do not add up: the window must end 60 right
    // and 40 down, not 80 and 50.
    TestSupport::SendMouse(MOUSEEVENTF_MOVE, POINT{grab.x + 20, grab.y + 10});
    TestSupport::SendMouse(MOUSEEVENTF_MOVE, POINT{grab.x + 60, grab.y + 40});
    TestSupport::SendMouse(MOUSEEVENTF_LEFTUP, POINT{grab.x + 60, grab.y + 40});
    // The pump hands the queued press to the window, and the whole drag runs from there. The
    // position is polled for up to three seconds because the moves arrive asynchronously.
    ASSERT_TRUE(PumpUntil([&] {
        RECT r;
        GetWindowRect(form->Handle(), &r);
        return r.left == before.left + 60 && r.top == before.top + 40;
    }, 3000));
    EXPECT_EQ(form->Left(), before.left + 60);
    // The drag must end by itself with the queued release; a capture still held would keep the
    // mouse tied to the form.
    EXPECT_EQ(GetCapture(), nullptr);
    PointAway();
}

