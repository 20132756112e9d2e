// The button on real windows in this process: the order of a click's effects, the toggle kinds
// as a radio group, the drop-down kind's menu, the link, the state caption and its timer, the
// auto-repeat, a press that ends without a click, the colour fade and a button freed during it,
// scaling, and what a screen reader reads of each kind.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "Application.h"
#include "ClientAnimations.h"
#include "ControlsSupport.h"
#include "CountedWaits.h"
#include "DesktopInput.h"
#include "FrameClock.h"
#include "Quen.Animation.Component.h"
#include "Quen.Button.h"
#include "Quen.Graphics.h"
#include "Quen.Layouts.h"
#include "Strings.h"
#include "TestDriver.h"

using namespace Platform;
using namespace ControlsTest;
using Quen::Button::ButtonHooks;
using Quen::Button::QNButton;
using Quen::Colors::QNControlState;
using Quen::Types::QNButtonKind;
using TestSupport::PumpPastTimer;
using TestSupport::TClientAnimations;
using TestSupport::TFrameCounter;
using TestSupport::TTickCounter;

namespace {

// Client coordinates as mouse messages carry them: x in the low word, y in the high word.
LPARAM At(int x, int y) { return MAKELPARAM(short(x), short(y)); }

// The mouse over the button, pressed and released there, as the window gets it.
void MouseClick(TControl& c)
{
    // SendMessageW returns after the window has handled the message, so a click's direct effects
    // can be checked as soon as this returns. The move comes first, as it would from a real mouse.
    // The point (10, 10) has to lie inside the button.
    HWND h = c.Handle();
    SendMessageW(h, WM_MOUSEMOVE, 0, At(10, 10));
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, At(10, 10));
    SendMessageW(h, WM_LBUTTONUP, 0, At(10, 10));
}

// Leaves the button pressed; the test that calls it has to send the release or end the press in
// another way.
void MouseDown(TControl& c)
{
    SendMessageW(c.Handle(), WM_MOUSEMOVE, 0, At(10, 10));
    SendMessageW(c.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(10, 10));
}

// The button belongs to the parent's owner, or to the parent itself when that has none, as with a
// form. Callers hold a plain pointer and free it only to test that. The 140 by 35 size is relied
// on by tests that compute positions from it.
QNButton* NewButton(TControl& parent, int left, int top, QNButtonKind kind = QNButtonKind::Normal)
{
    auto* b = new QNButton(parent.Owner() ? parent.Owner() : &parent);
    b->SetButtonKind(kind);
    b->SetBounds(left, top, 140, 35);
    b->SetParent(&parent);
    return b;
}

// A menu that only records how it was asked to open.
class TRecordingMenu : public TPopupMenuBase {
public:
    using TPopupMenuBase::TPopupMenuBase;
    void Popup(int x, int y) override
    {
        Openings.push_back(POINT{x, y});
        // Taken at the moment of opening: the test needs to know that the button had set the width
        // before it called Popup.
        WidthAtPopup = FMinimumWidth;
        if (Log) Log->push_back("popup");
    }
    int MinimumWidth() const override { return FMinimumWidth; }
    void SetMinimumWidth(int width) override { FMinimumWidth = width; }
    std::vector<POINT> Openings;
    // Stays -1 until the menu is opened, so it cannot be confused with a width of 0.
    int WidthAtPopup = -1;
    // Optional and owned by the test. Sharing the test's log puts the opening in order among the
    // button's own events.
    std::vector<std::string>* Log = nullptr;

private:
    int FMinimumWidth = 0;
};

class Buttons : public KitControls {
protected:
    // The pointer away from every test window: nothing is hovered that a test does not hover.
    void SetUp() override { TestSupport::PointerAway(); }
    void TearDown() override { ButtonHooks().OpenURL = nullptr; }
};

} // namespace

TEST_F(Buttons, AClickChecksThenSetsTheFormsModalResultThenRaisesOnClick)
{
    auto form = ShownForm(400, 100);
    std::vector<std::string> log;
    QNButton* toggle = NewButton(*form, 10, 10, QNButtonKind::Toggle);
    toggle->SetModalResult(mrYes);
    // The handler reads Checked itself, so "check on" shows that the flip came before the event.
    toggle->OnCheck = [&](TObject*) { log.push_back(toggle->Checked() ? "check on" : "check off"); };
    toggle->OnBeforeModalResult = [&](TObject*, bool&) { log.push_back("before modal"); };
    // This entry differs when the form already has the result, which proves the order modal
    // result, then OnClick.
    toggle->OnClick = [&](TObject*) { log.push_back(form->ModalResult() == mrYes ? "click after modal" : "click"); };
    MouseClick(*toggle);
    EXPECT_EQ(log, (std::vector<std::string>{"check on", "before modal", "click after modal"}));
    EXPECT_TRUE(toggle->Checked());

    // A button without a modal result still hands its 0 to the form, unless told not to.
    QNButton* plain = NewButton(*form, 200, 10);
    // A value other than 0 is put in first; otherwise the button's 0 arriving at the form could
    // not be told from nothing happening.
    form->SetModalResult(mrRetry);
    MouseClick(*plain);
    EXPECT_EQ(form->ModalResult(), mrNone);
    form->SetModalResult(mrRetry);
    // The handler's second argument is a reference: setting it to false keeps the button from
    // touching the form, so mrRetry survives.
    plain->OnBeforeModalResult = [](TObject*, bool& send) { send = false; };
    plain->Click();
    EXPECT_EQ(form->ModalResult(), mrRetry);

    // Checked from code recolours without OnCheck; only a click raises it.
    log.clear();
    toggle->SetChecked(false);
    EXPECT_TRUE(log.empty());
    // Without automatic checking a click leaves Checked alone but still raises OnCheck. The toggle
    // was just unchecked from code, so the handler logs "check off".
    toggle->SetAutomaticCheck(false);
    toggle->Click();
    EXPECT_FALSE(toggle->Checked());
    EXPECT_EQ(log.front(), "check off");   // raised although nothing flipped
}

TEST_F(Buttons, TheLinkKindOpensItsAddressAndTheDropdownKindOpensItsMenuBelowItself)
{
    auto form = ShownForm(400, 200);
    std::vector<std::string> log;
    // Stands in for opening the address, so the test records it in the same log as the events and
    // starts no browser.
    ButtonHooks().OpenURL = [&](const std::wstring& url) { log.push_back("open " + ToUtf8(url)); };
    QNButton* link = NewButton(*form, 10, 10, QNButtonKind::Link);
    link->OnOpenLink = [&](TObject*) { log.push_back("open link"); };
    link->OnClick = [&](TObject*) { log.push_back("click"); };
    MouseClick(*link);
    EXPECT_EQ(log, (std::vector<std::string>{"open link", "click"})) << "no address: nothing opened";
    log.clear();
    link->SetHyperLinkURL(L"https://example.com/orbitune");
    link->Click();
    // The address is opened before OnOpenLink, and OnClick comes last.
    EXPECT_EQ(log, (std::vector<std::string>{"open https://example.com/orbitune", "open link", "click"}));
    EXPECT_EQ(link->Cursor(), TCursor::Hand);

    log.clear();
    auto* menu = new TRecordingMenu(form.get());
    menu->Log = &log;
    QNButton* drop = NewButton(*form, 30, 60, QNButtonKind::Dropdown);
    // Narrower than the usual 140, so that the width handed to the menu below is clearly this
    // button's own.
    drop->SetWidth(70);
    drop->SetDropDown(menu);
    drop->OnDropDown = [&](TObject*) { log.push_back("drop down"); };
    MouseClick(*drop);
    ASSERT_EQ(menu->Openings.size(), 1u);
    // The expected corner in client coordinates: the button's height of 35 plus a gap of 5, at its
    // left edge. Popup takes screen coordinates, hence the conversion.
    POINT below{0, 35 + 5};
    ClientToScreen(drop->Handle(), &below);
    EXPECT_EQ(menu->Openings[0].x, below.x);
    EXPECT_EQ(menu->Openings[0].y, below.y);
    EXPECT_EQ(menu->WidthAtPopup, 70);     // as wide as the button at least
    // OnDropDown follows the menu's Popup call; the button does not raise it beforehand.
    EXPECT_EQ(log, (std::vector<std::string>{"popup", "drop down"}));

    // A menu freed before the button is forgotten.
    menu->Free();
    EXPECT_EQ(drop->DropDown(), nullptr);
    drop->Click();
    EXPECT_EQ(log.back(), "drop down");
}

TEST_F(Buttons, ToggleButtonsMakeARadioGroupThroughTheCheckedTag)
{
    auto form = ShownForm(500, 100);
    // The shared parent is what makes these buttons a group: GetCheckedTag looks among the
    // children of the same parent.
    auto* group = new Quen::Layouts::QNLayout(form.get());
    group->SetBounds(0, 0, 500, 60);
    group->SetParent(form.get());
    std::vector<QNButton*> buttons;
    int checks = 0;
    for (int i = 0; i < 3; ++i) {
        QNButton* b = NewButton(*group, 10 + 150 * i, 10, QNButtonKind::FlatToggle);
        b->SetTag(10 * (i + 1));
        // The handler takes b by value because the loop variable is gone when it runs; the list
        // and the counter are captured by reference and live as long as the test. Unchecking the
        // others here is what makes the group exclusive; the buttons do not do it themselves.
        b->OnCheck = [&, b](TObject*) {
            ++checks;
            for (QNButton* other : buttons)
                if (other != b) other->SetChecked(false);
        };
        buttons.push_back(b);
    }
    for (QNButton* b : buttons) EXPECT_EQ(b->GetCheckedTag(), b->Tag()) << "none checked: its own tag";
    MouseClick(*buttons[1]);
    // Any member answers for the whole group, so code can ask whichever button it has at hand.
    for (QNButton* b : buttons) EXPECT_EQ(b->GetCheckedTag(), 20);
    buttons[2]->Click();
    // Two clicks, two events. If SetChecked raised OnCheck, the handlers would call each other and
    // the count would be higher.
    EXPECT_EQ(checks, 2);   // the unchecking from code raised nothing
    EXPECT_FALSE(buttons[1]->Checked());
    for (QNButton* b : buttons) EXPECT_EQ(b->GetCheckedTag(), 30);
    // The first checked one in the parent's order wins.
    buttons[0]->SetChecked(true);
    // Checking from code did not run the radio handler, so the first and the third are both
    // checked now; the first one's 10 is returned.
    EXPECT_EQ(buttons[2]->GetCheckedTag(), 10);

    // With no parent there are no siblings to search, and the button falls back on its own tag.
    TOwnedPtr<QNButton> alone(new QNButton(nullptr));
    alone->SetTag(7);
    alone->SetChecked(true);
    EXPECT_EQ(alone->GetCheckedTag(), 7);
}

TEST_F(Buttons, TheStateCaptionShowsForItsTimeAndIsTheButtonsName)
{
    auto form = ShownForm(400, 100);
    QNButton* next = NewButton(*form, 10, 10);
    next->SetText(L"Next");
    next->SetStateText(L"Success");
    next->SetStateDuration(150);
    int ended = 0;
    EXPECT_EQ(next->Caption(), L"Next");

    // A name change reaches screen readers.
    static std::vector<HWND> renamed;
    renamed.clear();
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr,
                                         [](HWINEVENTHOOK, DWORD, HWND window, LONG, LONG, DWORD, DWORD) {
                                             renamed.push_back(window);
                                         },
                                         GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    const ULONGLONG start = GetTickCount64();
    next->SetStateEnabled(true);
    // Its own time, not the timer's default second: it ends before a timer of half a second
    // started after it.
    TTickCounter halfSecond(500);
    bool endedFirst = false;
    next->OnStateTimeEnded = [&](TObject*) {
        endedFirst = ++ended == 1 && !halfSecond.Ticked();
    };
    EXPECT_EQ(next->Caption(), L"Success");
    EXPECT_EQ(next->Accessibility().AccName(0), L"Success");
    EXPECT_EQ(Driver::Element::FromWindow(next->Handle()).Name(), L"Success");
    ASSERT_TRUE(PumpUntil([&] { return ended == 1; }, 10000));
    EXPECT_GE(GetTickCount64() - start, 130u);
    EXPECT_TRUE(endedFirst);
    EXPECT_FALSE(next->StateEnabled());
    EXPECT_EQ(next->Caption(), L"Next");
    PumpUntil([&] { return std::count(renamed.begin(), renamed.end(), next->Handle()) >= 2; }, 10000);
    UnhookWinEvent(hook);
    EXPECT_GE(std::count(renamed.begin(), renamed.end(), next->Handle()), 2) << "shown and gone";

    // Shown again while it shows, two thirds into its time (a timer of 200 ms started before it
    // has ticked): its time starts anew, and it ends after a timer of 250 ms started before that.
    next->SetStateDuration(300);
    const TTickCounter twoThirds(200);
    next->SetStateEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return twoThirds.Ticked(); }, 10000));
    ASSERT_EQ(ended, 1) << "its first time had not ended";
    const TTickCounter again(250);
    next->SetStateEnabled(true);
    bool endedAfter = false;
    next->OnStateTimeEnded = [&](TObject*) { endedAfter = ++ended == 2 && again.Ticked(); };
    ASSERT_TRUE(PumpUntil([&] { return ended == 2; }, 10000));
    EXPECT_TRUE(endedAfter);
}

TEST_F(Buttons, AutoStateToggleFlipsTheStateWithoutADurationAndRestartsItWithOne)
{
    auto form = ShownForm(400, 100);
    QNButton* b = NewButton(*form, 10, 10);
    b->SetStateText(L"Done");
    b->SetAutoStateToggle(true);
    b->SetStateDuration(0);
    std::vector<bool> states;
    for (int i = 0; i < 3; ++i) {
        b->Click();
        states.push_back(b->StateEnabled());
    }
    EXPECT_EQ(states, (std::vector<bool>{true, false, true}));
    ASSERT_TRUE(PumpPastTimer(1100));   // past the timer's default second
    EXPECT_TRUE(b->StateEnabled()) << "no duration: it stays";

    b->SetStateEnabled(false);
    b->SetStateDuration(5000);
    for (int i = 0; i < 3; ++i) {
        b->Click();
        EXPECT_TRUE(b->StateEnabled()) << i;
    }
}

// A negative duration was an interval of some 49 days for the timer and a state that stayed.
TEST_F(Buttons, ANegativeStateDurationCountsAsZero)
{
    auto form = ShownForm(400, 100);
    QNButton* b = NewButton(*form, 10, 10);
    b->SetStateText(L"Done");
    b->SetStateDuration(-250);
    EXPECT_EQ(b->StateDuration(), 0);
    b->SetStateEnabled(true);
    ASSERT_TRUE(PumpPastTimer(1100));   // past the timer's default second
    EXPECT_TRUE(b->StateEnabled());
    b->SetAutoStateToggle(true);
    b->Click();
    EXPECT_FALSE(b->StateEnabled()) << "with no duration a click flips it";
}

TEST_F(Buttons, AHeldButtonRepeatsItsClickUntilReleased)
{
    auto form = ShownForm(400, 100);
    QNButton* b = NewButton(*form, 10, 10);
    b->SetRepeatWhenPressed(true);
    // Each click with the frames of the frame clock that came before it: the clock ticks every
    // 10 ms at the most, so a repeat of half a second would take some fifty, one of 50 ms five.
    std::vector<ULONGLONG> clicks;
    std::vector<int> framesAt;
    std::unique_ptr<TFrameCounter> frames;
    b->OnClick = [&](TObject*) {
        clicks.push_back(GetTickCount64());
        framesAt.push_back(frames ? frames->Frames() : 0);
    };
    const ULONGLONG down = GetTickCount64();
    MouseDown(*b);
    frames = std::make_unique<TFrameCounter>();
    ASSERT_TRUE(PumpUntil([&] { return clicks.size() >= 4; }, 10000));
    EXPECT_GE(clicks[0] - down, 450u) << "the first repeat waits half a second";
    for (size_t i = 1; i < clicks.size(); ++i) EXPECT_LT(framesAt[i] - framesAt[i - 1], 25) << "then quickly: " << i;
    frames.reset();
    SendMessageW(b->Handle(), WM_LBUTTONUP, 0, At(10, 10));
    const size_t released = clicks.size();   // the release clicked once more
    ASSERT_TRUE(PumpPastTimer(600));         // past a first repeat's half second
    EXPECT_EQ(clicks.size(), released) << "nothing repeats after the release";

    // Disabled while held: the repeat ends at once, and the release is no click.
    clicks.clear();
    framesAt.clear();
    MouseDown(*b);
    ASSERT_TRUE(PumpUntil([&] { return clicks.size() >= 1; }, 10000));
    b->SetEnabled(false);
    const size_t atDisable = clicks.size();
    ASSERT_TRUE(PumpPastTimer(600));
    SendMessageW(b->Handle(), WM_LBUTTONUP, 0, At(10, 10));
    EXPECT_EQ(clicks.size(), atDisable);
}

TEST_F(Buttons, APressEndsWithoutAClickWhenTheButtonLosesFocusCaptureVisibilityOrEnabling)
{
    auto form = ShownForm(400, 100);
    QNButton* b = NewButton(*form, 10, 10);
    QNButton* other = NewButton(*form, 200, 10);
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    // Each cause ends a press in its own way and restores the button for the next round. The
    // capture case is skipped for the keyboard.
    struct Cause {
        const char* what;
        std::function<void()> end, restore;
        bool keyToo;   // a key press holds no capture to lose
    } causes[] = {
        {"focus", [&] { other->SetFocus(); }, [] {}, true},
        {"capture", [&] { SetCapture(other->Handle()); ReleaseCapture(); }, [] {}, false},
        {"visibility", [&] { b->Hide(); }, [&] { b->Show(); }, true},
        {"enabling", [&] { b->SetEnabled(false); }, [&] { b->SetEnabled(true); }, true},
    };
    for (const Cause& c : causes) {
        for (bool byKey : {false, true}) {
            if (byKey && !c.keyToo) continue;
            SCOPED_TRACE(std::string(c.what) + (byKey ? " (key)" : " (mouse)"));
            b->SetFocus();
            // The last argument is a repeat count of 1 with the "was already down" bit clear,
            // which makes it a first press.
            if (byKey) SendMessageW(b->Handle(), WM_KEYDOWN, VK_SPACE, 1);
            else MouseDown(*b);
            // Confirms that the press began; without this a button that ignored the input would
            // pass the checks below.
            ASSERT_EQ(b->InteractionState(), QNControlState::Press);
            c.end();
            EXPECT_NE(b->InteractionState(), QNControlState::Press);
            // A button that kept the mouse capture after its press ended would go on receiving the
            // mouse input meant for other windows.
            EXPECT_NE(GetCapture(), b->Handle());
            // The release arrives after the press was ended, as it does from a real user, and must
            // not count as a click. Bits 30 and 31 mark a key that was down and is now going up.
            if (byKey) SendMessageW(b->Handle(), WM_KEYUP, VK_SPACE, LPARAM(0xC0000001));
            else SendMessageW(b->Handle(), WM_LBUTTONUP, 0, At(10, 10));
            EXPECT_EQ(clicks, 0);
            c.restore();
            // Clears any hover left by the mouse messages, so the next round starts from rest.
            SendMessageW(b->Handle(), WM_MOUSELEAVE, 0, 0);
        }
    }
    // An auto-repeated key press starts no press of its own.
    b->SetFocus();
    // Bit 30 says that the key was already down, as when Enter is held while the focus moves here.
    SendMessageW(b->Handle(), WM_KEYDOWN, VK_RETURN, LPARAM(0x40000001));
    EXPECT_NE(b->InteractionState(), QNControlState::Press);
}

TEST_F(Buttons, TheColoursFadeBetweenStatesAndJumpWhenAnimationsAreOff)
{
    auto form = ShownForm(400, 100);
    QNButton* b = NewButton(*form, 10, 10);
    const TColor none = b->ButtonColors().BackgroundNone(), hover = b->ButtonColors().BackgroundHover();
    ASSERT_NE(none, hover);
    // The real pointer: a hover made by messages alone ends as soon as the window asks where it is.
    POINT over{70, 20};
    ClientToScreen(b->Handle(), &over);
    {
        TClientAnimations off(false);
        SetCursorPos(over.x, over.y);
        ASSERT_TRUE(PumpUntil([&] { return b->InteractionState() == QNControlState::Hover; }));
        EXPECT_EQ(b->AnimationPosition(), 255) << "animations are off: the end at once";
        ASSERT_TRUE(PumpUntil([&] { return !b->Animating(); }, 10000));
        EXPECT_TRUE(NearColor(BufferPixel(b->FrontBuffer(), 70, 3), hover, 2)) << std::hex << BufferPixel(b->FrontBuffer(), 70, 3);
    }

    TClientAnimations on(true);
    TestSupport::PointerAway();
    ASSERT_TRUE(PumpUntil([&] { return b->InteractionState() == QNControlState::None; }));
    const ULONGLONG start = GetTickCount64();
    EXPECT_TRUE(b->Animating());
    TFrameCounter frames;
    std::vector<int> positions;
    ASSERT_TRUE(PumpUntil([&] {
        positions.push_back(b->AnimationPosition());
        return !b->Animating();
    }, 10000));
    EXPECT_GE(GetTickCount64() - start, 100u);
    // 0.15 s on the frame clock, whose frames come every 10 ms at the most: some fifteen.
    EXPECT_LE(frames.Frames(), 30);
    EXPECT_EQ(b->AnimationPosition(), 255);
    EXPECT_TRUE(std::any_of(positions.begin(), positions.end(), [](int p) { return p > 0 && p < 255; }))
        << "it passed through the colours between";
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_TRUE(NearColor(BufferPixel(b->FrontBuffer(), 70, 3), none, 2));
}

// The fade runs on the frame clock after the button is gone if nothing stops it.
TEST_F(Buttons, AButtonFreedWhileHoveredAndFadingLeavesNothingRunning)
{
    auto form = ShownForm(400, 100);
    TClientAnimations on(true);
    for (int i = 0; i < 60; ++i) {
        QNButton* b = NewButton(*form, 10, 10);
        b->SetText(L"Gone " + std::to_wstring(i));
        SendMessageW(b->Handle(), WM_MOUSEMOVE, 0, At(10, 10));
        if (i % 3 == 1) SendMessageW(b->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(10, 10));
        // Freed before its fade's first frame, after it, or some frames into the fade (where a
        // busy machine's late frames may already have ended it).
        for (int frame = 0; frame < i % 7 && b->Animating(); ++frame) {
            ASSERT_TRUE(TestSupport::DispatchNextFrame());
        }
        if (i % 7 < 2) {
            EXPECT_TRUE(b->Animating()) << i;
        }
        // Freed at once, or on the next turn of the loop as a handler of its own would free it.
        if (i % 2) {
            b->Free();
        } else {
            ReleaseComponent(b);
            Application().PostRelease();
            PumpUntil([&] { return form->ControlCount() == 0; });
        }
        // Its fade went with it: nothing is left on the frame clock to call it.
        EXPECT_EQ(FrameClock().SubscriberCount(), 0u) << i;
        ASSERT_TRUE(TestSupport::PumpFrames(2));
    }
    ASSERT_TRUE(TestSupport::PumpFrames(20));   // longer than a fade
    EXPECT_EQ(form->ControlCount(), 0);
}

TEST_F(Buttons, SizesFollowTheScaleAndAThemeChangeKeepsTheScaledOutline)
{
    auto form = ShownForm(400, 100);
    QNButton* b = NewButton(*form, 10, 10);
    b->SetMargin(3);
    EXPECT_EQ(b->BorderWidth(), 1.0);
    // 144 over 96 is a scale of 1.5: the outline of 1 becomes 1.5, the line of 3 becomes 4.5.
    // Those two keep fractions, while the margin is a whole number.
    form->ScaleToPixelsPerInch(144);
    EXPECT_DOUBLE_EQ(b->BorderWidth(), 1.5);
    EXPECT_DOUBLE_EQ(b->LineWidth(), 4.5);
    EXPECT_EQ(b->Margin(), 5);   // 4.5, rounded
    b->UpdateTheme(true);        // the theme's colours come again: the outline stays scaled
    EXPECT_DOUBLE_EQ(b->BorderWidth(), 1.5);
    b->SetButtonKind(QNButtonKind::Accent);
    EXPECT_DOUBLE_EQ(b->BorderWidth(), 1.5);
    // Going back must restore the original values without drift: the margin of 5 divided by 1.5 is
    // 3.33 and rounds to 3, and the width returns to 140.
    form->ScaleToPixelsPerInch(96);
    EXPECT_DOUBLE_EQ(b->BorderWidth(), 1.0);
    EXPECT_DOUBLE_EQ(b->LineWidth(), 3.0);
    EXPECT_EQ(b->Margin(), 3);
    EXPECT_EQ(b->Width(), 140);
}

TEST_F(Buttons, AScreenReaderReadsEachKindAndItsDefaultActionClicks)
{
    auto form = ShownForm(700, 200);
    struct Case {
        QNButtonKind kind;
        bool checked;
        long role;
        DWORD state;
        const wchar_t* action;
    } cases[] = {
        {QNButtonKind::Normal, false, ROLE_SYSTEM_PUSHBUTTON, 0, L"Press"},
        {QNButtonKind::Accent, false, ROLE_SYSTEM_PUSHBUTTON, 0, L"Press"},
        {QNButtonKind::Toggle, false, ROLE_SYSTEM_PUSHBUTTON, 0, L"Check"},
        {QNButtonKind::Toggle, true, ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_CHECKED | STATE_SYSTEM_PRESSED, L"Uncheck"},
        {QNButtonKind::FlatToggle, true, ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_CHECKED, L"Uncheck"},
        {QNButtonKind::Dropdown, false, ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_HASPOPUP, L"Press"},
        {QNButtonKind::Dropdown, true, ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_HASPOPUP | STATE_SYSTEM_CHECKED, L"Press"},
        {QNButtonKind::Link, false, ROLE_SYSTEM_LINK, STATE_SYSTEM_LINKED, L"Press"},
        {QNButtonKind::Flat, false, ROLE_SYSTEM_PUSHBUTTON, 0, L"Press"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        QNButton* b = NewButton(*form, 10, 10, c.kind);
        b->SetText(L"Kind");
        b->SetChecked(c.checked);
        int clicks = 0;
        b->OnClick = [&](TObject*) { ++clicks; };
        Driver::Element e = Driver::Element::FromWindow(b->Handle());
        EXPECT_EQ(e.Name(), L"Kind");
        EXPECT_EQ(e.Role(), c.role);
        // Only the bits listed for the case are required; others, such as focusable, may be set as
        // well.
        EXPECT_EQ(e.State() & c.state, c.state);
        EXPECT_EQ(e.State() & STATE_SYSTEM_DEFAULT, 0u);
        EXPECT_EQ(e.DefaultAction(), c.action);
        e.DoDefaultAction();
        // The click is waited for because the action need not have run by the time the call
        // returns.
        EXPECT_TRUE(PumpUntil([&] { return clicks == 1; }));
        b->Free();
    }

    // Names: the caption, else the accessible name's or the hint's word for an icon.
    QNButton* b = NewButton(*form, 10, 10);
    b->SetText(L"");
    b->Image()->SetEnabled(true);
    b->SetHint(L"Language");
    // The same element is kept through the changes below, so each Name call has to read the
    // button's current state and not a stored copy.
    Driver::Element e = Driver::Element::FromWindow(b->Handle());
    EXPECT_EQ(e.Name(), L"Language");
    b->SetAccessibleName(L"Choose the language");
    // The hint is still set here, so this shows that the accessible name goes before it.
    EXPECT_EQ(e.Name(), L"Choose the language");
    // Both better sources are emptied, which leaves the caption that the button holds but does not
    // show.
    b->SetAccessibleName(L"");
    b->SetHint(L"");
    b->SetText(L"Hidden");
    b->SetShowText(false);
    EXPECT_EQ(b->Caption(), L"");
    EXPECT_EQ(e.Name(), L"Hidden") << "a caption it does not show is the last resort";
    b->SetDefault(true);
    EXPECT_TRUE(e.Has(STATE_SYSTEM_DEFAULT));
}

TEST_F(Buttons, TheLayoutUsesTheFontAndTheIconThatShowNow)
{
    auto form = ShownForm(400, 100);
    QNButton* drop = NewButton(*form, 10, 10, QNButtonKind::Dropdown);
    drop->TextFont()->SetHeight(-9);
    // Copied before the font changes, as is the text edge below, so old and new layouts can be
    // compared.
    const RECT indicator = drop->Layout().IndicatorRect;
    EXPECT_EQ(indicator.right - indicator.left, 30) << "a small font keeps a 30-pixel chevron";
    const int before = drop->Layout().TextRect.right;
    drop->TextFont()->SetHeight(-40);
    EXPECT_GT(drop->Layout().IndicatorRect.right - drop->Layout().IndicatorRect.left, 30) << "a font change lays out";
    EXPECT_NE(drop->Layout().TextRect.right, before);

    // Only the state shows an icon: it gets a place beside its caption while it shows.
    QNButton* b = NewButton(*form, 200, 10);
    b->SetStateText(L"Done");
    b->StateImage()->SetSelectSegoe(L"\uE73E");
    b->StateImage()->SetEnabled(true);
    // The state is not showing yet, so its enabled icon must take no room from the normal caption.
    EXPECT_EQ(b->Layout().ImageSize, 0);
    b->SetStateEnabled(true);
    EXPECT_GT(b->Layout().ImageSize, 0);
    EXPECT_FALSE(IsRectEmpty(&b->Layout().ImageRect));
}

// A caption too wide for one line at the button's width widens it before it wraps, as far as the
// row leaves room (the language button beside it takes its share), at any scale; a short caption
// gives the width back, and so does switching it off.
TEST_F(Buttons, AutoWidthWidensForACaptionOnOneLineWithinItsRowAndGivesTheWidthBack)
{
    auto form = ShownForm(500, 100);
    auto* row = new Quen::Layouts::QNLayout(form.get());
    row->SetBounds(0, 0, 300, 35);
    row->SetParent(form.get());
    QNButton* language = NewButton(*row, 0, 0);
    language->SetWidth(70);
    language->SetAlign(TAlign::Left);
    language->MarginsFill()->SetLeft(5);
    language->MarginsFill()->SetRight(5);
    QNButton* next = NewButton(*row, 0, 0);
    next->SetAlign(TAlign::Right);
    next->SetAutoWidth(true);
    auto captionWidth = [&](const std::wstring& text) {
        TBitmap measure;
        measure.Canvas().Font().Assign(*next->TextFont());
        return measure.Canvas().TextWidth(text);
    };
    auto expectOneLine = [&](const std::wstring& text) {
        const RECT t = next->Layout().TextRect;
        EXPECT_LE(captionWidth(text), t.right - t.left) << ToUtf8(text);
    };
    next->SetText(L"Next");
    EXPECT_EQ(next->Width(), 140);
    const std::wstring longer = L"Deinstallieren";
    ASSERT_GT(captionWidth(longer), 140 - 16);
    next->SetText(longer);
    EXPECT_GT(next->Width(), 140);
    EXPECT_EQ(next->Width(), captionWidth(longer) + 2 * (3 + 5));
    expectOneLine(longer);
    EXPECT_EQ(next->Left() + next->Width(), 300) << "still at the right edge";
    // More than the row holds: as wide as the room beside the language button, then it wraps.
    next->SetText(longer + L" " + longer + L" " + longer);
    EXPECT_EQ(next->Width(), 300 - 80);
    // Without the language button the room is the whole row.
    language->Hide();
    next->SetText(longer + L" " + longer);
    EXPECT_EQ(next->Width(), std::min(300, captionWidth(longer + L" " + longer) + 16));
    language->Show();
    next->SetText(L"Close");
    EXPECT_EQ(next->Width(), 140);

    // At 150 % the given width is 210, and the caption widens it from there.
    form->ScaleToPixelsPerInch(144);
    EXPECT_EQ(next->Width(), 210);
    next->SetText(longer);
    EXPECT_EQ(next->Width(), captionWidth(longer) + 2 * (5 + 8));
    expectOneLine(longer);
    form->ScaleToPixelsPerInch(96);
    EXPECT_EQ(next->Width(), captionWidth(longer) + 16);
    next->SetAutoWidth(false);
    EXPECT_EQ(next->Width(), 140);
}

// The body covers the client area's pixels inside the outline's inset and the outline lies
// along the inside of the body, both anti-aliased and moved half a pixel so that they cover
// whole pixels: the edge is crisp where GDI+ smooths, and the body reaches not half a pixel past
// its outline. A kind without an outline fills the whole client area.
TEST_F(Buttons, TheBodyAndItsOutlineShareOneCrispEdge)
{
    using Quen::Graphics::QNShapeCall;
    auto form = ShownForm(400, 100);
    for (QNButtonKind kind : {QNButtonKind::Normal, QNButtonKind::Flat}) {
        QNButton* b = NewButton(*form, 10, 10, kind);
        std::vector<QNShapeCall> calls;
        Quen::Graphics::GraphicsHooks().ShapeDrawn = [&](const QNShapeCall& c) { calls.push_back(c); };
        b->Redraw(Quen::Types::QNRedrawFlags{Quen::Types::QNRedrawFlag::RedrawBuffer});
        Quen::Graphics::GraphicsHooks().ShapeDrawn = nullptr;
        const float inset = kind == QNButtonKind::Normal ? 1 : 0;
        ASSERT_EQ(calls.size(), kind == QNButtonKind::Normal ? 2u : 1u) << int(kind);
        EXPECT_EQ(calls[0].Kind, QNShapeCall::TKind::Fill);
        EXPECT_EQ(calls[0].Left, inset);
        EXPECT_EQ(calls[0].Top, inset);
        EXPECT_EQ(calls[0].Right, 140 - inset);
        EXPECT_EQ(calls[0].Bottom, 35 - inset);
        if (kind == QNButtonKind::Normal) {
            EXPECT_EQ(calls[1].Kind, QNShapeCall::TKind::Stroke);
            EXPECT_EQ(calls[1].Left, 1.5f);
            EXPECT_EQ(calls[1].Right, 138.5f);
            EXPECT_EQ(calls[1].PenWidth, 1.0f);
        }
        for (const QNShapeCall& c : calls) {
            EXPECT_EQ(c.PixelOffsetMode, 3) << "PixelOffsetModeNone";
            EXPECT_EQ(c.ShiftX, -0.5f);
            EXPECT_EQ(c.ShiftY, -0.5f);
        }
    }
}

TEST_F(Buttons, AStoredDescriptionMakesTheWizardsButtonsAndWritesBackOnlyWhatDiffers)
{
    TOwnedPtr<TForm> form(new TForm(nullptr));
    int clicks = 0;
    form->Methods().Add(L"NavClicker", TNotifyEvent([&](TObject*) { ++clicks; }));
    form->ReadDescription(LR"(object Wizard: TForm
  ClientWidth = 458
  ClientHeight = 40
  object Navigation_Next: QNButton
    Align = Right
    Tag = 2
    Text = "<NXT>"
    StateText = "Success"
    Font.Height = 21
    OnClick = NavClicker
  end
  object QNButton2: QNButton
    Align = Left
    Width = 70
    Tag = 1
    Text = ""
    ButtonKind = Dropdown
    Image.IconType = SegoeIcon
    Image.SelectSegoe = "\uF2B7"
    AccessibleName = "Language"
  end
end)");
    auto* next = dynamic_cast<QNButton*>(form->FindComponent(L"Navigation_Next"));
    auto* language = dynamic_cast<QNButton*>(form->FindComponent(L"QNButton2"));
    ASSERT_TRUE(next && language);
    EXPECT_EQ(next->Caption(), L"<NXT>");
    EXPECT_EQ(next->Width(), 140);
    EXPECT_EQ(next->Tag(), 2);
    EXPECT_EQ(next->StateText(), L"Success");
    EXPECT_EQ(language->ButtonKind(), QNButtonKind::Dropdown);
    EXPECT_EQ(language->Image()->SelectSegoe(), L"\uF2B7");
    EXPECT_EQ(language->Image()->IconType(), Quen::Types::QNIconType::SegoeIcon);
    EXPECT_EQ(language->Accessibility().AccName(0), L"Language");
    form->Show();
    next->Click();
    EXPECT_EQ(clicks, 1);

    const std::wstring written = WriteDescription(*form);
    EXPECT_NE(written.find(L"ButtonKind = Dropdown"), std::wstring::npos) << ToUtf8(written);
    EXPECT_EQ(written.find(L"Roundness"), std::wstring::npos) << "defaults are not written";
    EXPECT_EQ(written.find(L"StateDuration"), std::wstring::npos);
    TOwnedPtr<TForm> copy(new TForm(nullptr));
    copy->Methods().Add(L"NavClicker", TNotifyEvent([](TObject*) {}));
    copy->ReadDescription(written);
    EXPECT_EQ(WriteDescription(*copy), written);
}
