// The check box: its layout, state machine, tick geometry and colours as tables; on real windows
// the user's toggles by mouse, key and screen reader (and none while disabled), the growing tick
// on the frame clock, scaling, and the classes in a stored window description.
#include <cmath>
#include <limits>
#include "DesktopInput.h"
#include "Description.h"
#include "FrameClock.h"
#include "Handles.h"
#include "ProgressCheckSupport.h"
#include "Quen.CheckBox.h"
#include "Quen.Graphics.h"
#include "Quen.Layouts.h"
#include "Quen.Progress.h"
#include "TestDriver.h"

using namespace Platform;
using namespace ControlsTest;
using namespace Quen::CheckBox;
using S = Quen::Types::QNCheckBoxState;
using Quen::ThemeManager::QNDarkSetting;

namespace {

// A form with one check box and a counter for each event. The form owns the check box, so CheckBox
// is dead once Form is reset.
struct Box {
    TOwnedPtr<TForm> Form;
    QNCheckBox* CheckBox;
    int Changes = 0;       // OnChange
    int Values = 0;        // OnChangeValue
    int Clicks = 0;        // OnClick
};

// The result lives on the heap because the event handlers keep its address. A Box returned by
// value could move and leave them counting into the old place.
std::unique_ptr<Box> ShownBox()
{
    auto b = std::make_unique<Box>();
    b->Form = ShownForm(240, 60);
    b->CheckBox = new QNCheckBox(b->Form.get());
    // The tests give mouse positions relative to this box, not to the form: (10, 15) is on the
    // square at its left, (100, 15) on the caption.
    b->CheckBox->SetBounds(10, 15, 180, 30);
    b->CheckBox->SetText(L"Remove program settings and data");
    b->CheckBox->SetParent(b->Form.get());
    // The tests send messages to the window and look it up by its handle, so it has to exist when
    // this function returns.
    b->CheckBox->HandleNeeded();
    Box* raw = b.get();
    // The handlers are attached last, so that nothing done while setting up is counted and each
    // test starts from zero.
    b->CheckBox->OnChange = [raw](TObject*) { ++raw->Changes; };
    b->CheckBox->OnChangeValue = [raw](TObject*) { ++raw->Values; };
    b->CheckBox->OnClick = [raw](TObject*) { ++raw->Clicks; };
    return b;
}

// SendMessage runs the window's handler before it returns, so a test can check the state on the
// next line without pumping messages. The real mouse pointer does not move. The button-up carries
// no MK_LBUTTON because the button is no longer held by then.
void ClickAt(QNCheckBox& box, int x, int y)
{
    const LPARAM at = MAKELPARAM(x, y);
    SendMessageW(box.Handle(), WM_MOUSEMOVE, 0, at);
    SendMessageW(box.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(box.Handle(), WM_LBUTTONUP, 0, at);
}

} // namespace

TEST_F(ProgressCheck, TheBoxCaptionAndPictureAreLaidOutByTheLayout)
{
    using L = QNDrawLayout;
    using TL = Quen::Types::TLayout;
    // An image of 0 means no picture, and then an empty picture rectangle is expected. The second
    // case is the first one moved by (5, 5): it shows that the results are measured from the
    // client rectangle's corner, not from zero.
    struct Case {
        RECT client;
        L layout;
        int image;
        RECT icon, text, picture;
        TL align;
    } cases[] = {
        {{0, 0, 180, 30}, L::Left, 0, {0, 0, 25, 30}, {31, 0, 180, 30}, {}, TL::Beginning},
        {{5, 5, 185, 35}, L::Left, 0, {5, 5, 30, 35}, {36, 5, 185, 35}, {}, TL::Beginning},
        {{0, 0, 180, 30}, L::Right, 0, {161, 0, 180, 30}, {0, 0, 149, 30}, {}, TL::Beginning},
        {{0, 0, 180, 80}, L::Top, 0, {83, 0, 96, 13}, {0, 31, 180, 80}, {}, TL::Center},
        // The caption ends as far above the box as it starts below it in the Top layout.
        {{0, 0, 180, 80}, L::Bottom, 0, {83, 67, 96, 80}, {0, 0, 180, 49}, {}, TL::Center},
        {{0, 0, 180, 30}, L::Left, 20, {0, 0, 25, 30}, {57, 0, 180, 30}, {31, 0, 51, 30}, TL::Beginning},
        {{0, 0, 180, 30}, L::Right, 20, {161, 0, 180, 30}, {26, 0, 149, 30}, {0, 0, 20, 30}, TL::Beginning},
        {{0, 0, 180, 80}, L::Top, 20, {83, 0, 96, 13}, {0, 57, 180, 80}, {0, 31, 180, 51}, TL::Center},
        {{0, 0, 180, 80}, L::Bottom, 20, {83, 67, 96, 80}, {0, 26, 180, 49}, {0, 0, 180, 20}, TL::Center},
    };
    for (const Case& c : cases) {
        // The box is 13 and the spacing 6. In the Left layout the box column is 13 + 2 * 6 = 25
        // wide and the caption starts 6 further on, at 31. A picture of 20 takes 31 to 51 and
        // pushes the caption to 57. In the Top layout the box is centred, (180 - 13) / 2 = 83, and
        // the caption starts at 13 + 18 = 31.
        const QNCheckBoxRects r = CheckBoxLayout(c.client, c.layout, 13, c.image, 6);
        const std::string what = "layout " + std::to_string(int(c.layout)) + ", picture " + std::to_string(c.image);
        // RECT has no comparison of its own. Comparing the text also makes a failure print the
        // coordinates.
        EXPECT_EQ(RectText(r.Icon), RectText(c.icon)) << what;
        EXPECT_EQ(RectText(r.Text), RectText(c.text)) << what;
        EXPECT_EQ(RectText(r.Image), RectText(c.picture)) << what;
        EXPECT_EQ(r.TextLayout, c.align) << what;
    }
}

TEST_F(ProgressCheck, AUserTogglesThroughTheStatesThatAreAllowed)
{
    // With grayed allowed the user goes round Unchecked, Checked, Grayed and back to Unchecked.
    // Without it, Grayed can still be the starting state, because the program may have set it; the
    // toggle then leads out to Unchecked.
    struct Case {
        S from;
        bool allowGrayed;
        S to;
        bool animated;   // is the change to it drawn growing
    } cases[] = {
        {S::Unchecked, false, S::Checked, true},
        {S::Checked, false, S::Unchecked, false},
        {S::Grayed, false, S::Unchecked, false},
        {S::Unchecked, true, S::Checked, true},
        {S::Checked, true, S::Grayed, true},
        {S::Grayed, true, S::Unchecked, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextUserState(c.from, c.allowGrayed), c.to) << int(c.from) << " " << c.allowGrayed;
        EXPECT_EQ(AnimatedChange(c.from, c.to), c.animated) << int(c.from) << " to " << int(c.to);
    }
    // These two changes do not come up in the table, since a user's toggle does not make them. The
    // program can, through SetState, and they show at once.
    EXPECT_FALSE(AnimatedChange(S::Grayed, S::Checked));
    EXPECT_FALSE(AnimatedChange(S::Unchecked, S::Grayed));
    // The action is named from the state alone. Grayed counts as checked here, as it does for
    // Checked(), so its action is Uncheck.
    EXPECT_EQ(CheckBoxDefaultAction(S::Unchecked), L"Check");
    EXPECT_EQ(CheckBoxDefaultAction(S::Checked), L"Uncheck");
    EXPECT_EQ(CheckBoxDefaultAction(S::Grayed), L"Uncheck");
}

TEST_F(ProgressCheck, TheTickGrowsShortStrokeFirstAndTheDashFromTheLeft)
{
    // The box of the Left layout is taller than wide: its square sits in the middle.
    EXPECT_EQ(RectText(SquareBox(RECT{0, 0, 25, 30})), RectText(RECT{0, 3, 25, 28}));
    // A box that is square already comes back unchanged. In the case above, the side is the
    // smaller measure, 25, and the 5 pixels left over are split into 3 above and 2 below.
    EXPECT_EQ(RectText(SquareBox(RECT{10, 10, 30, 30})), RectText(RECT{10, 10, 30, 30}));
    // A square of 40 at the origin: centre (20, 20); P1 (10, 16), P2 (16, 24), P3 (30, 10).
    const RECT square{0, 0, 40, 40};
    auto stroke = [](int x1, int y1, int x2, int y2) { return QNStroke{POINT{x1, y1}, POINT{x2, y2}}; };
    struct Case {
        // The status runs from 0 to 100, and each stroke of the tick has half of it. At 25 the
        // short stroke is half done, (13, 20); at 75 the long one is, (23, 17). The dash uses the
        // whole range: its end at 25 is 7 + 25 * 0.25 = 13.25, drawn at 13, and at 75 it is 25.75,
        // drawn at 26, so ends are rounded and not cut off.
        int status;
        std::vector<QNStroke> tick;
        std::vector<QNStroke> dash;   // from (7, 19) to (32, 19)
    } cases[] = {
        {0, {}, {}},
        {25, {stroke(10, 16, 13, 20)}, {stroke(7, 19, 13, 19)}},
        {50, {stroke(10, 16, 16, 24)}, {stroke(7, 19, 20, 19)}},
        {75, {stroke(10, 16, 16, 24), stroke(16, 24, 23, 17)}, {stroke(7, 19, 26, 19)}},
        {100, {stroke(10, 16, 16, 24), stroke(16, 24, 30, 10)}, {stroke(7, 19, 32, 19)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckMarkStrokes(square, c.status), c.tick) << c.status;
        EXPECT_EQ(DashStrokes(square, c.status), c.dash) << c.status;
    }
    // The argument is the time since the start in microseconds. Ten seconds still give 100, so a
    // frame that comes late cannot draw past the end of a stroke.
    EXPECT_EQ(AnimationStatusAt(0), 0);
    EXPECT_EQ(AnimationStatusAt(100000), 50);
    EXPECT_EQ(AnimationStatusAt(StateAnimationMs * 1000), 100);
    EXPECT_EQ(AnimationStatusAt(10000000), 100);
}

TEST_F(ProgressCheck, TheBoxTakesTheAccentAndDisabledGrey)
{
    auto& manager = Quen::ThemeManager::ThemeManager();
    using Quen::Colors::ChangeColorLight;
    // Both custom cases are dark because the custom text colour set below is the one for the dark
    // theme.
    struct Case {
        bool dark, enabled, custom;
    } cases[] = {{false, true, false}, {true, true, false}, {false, false, false}, {true, true, true}, {true, false, true}};
    for (const Case& c : cases) {
        manager.SetDarkThemeMode(c.dark ? QNDarkSetting::ForceDark : QNDarkSetting::ForceLight);
        // The box has no owner and no form. Its colours are worked out by UpdateTheme alone, so
        // that call has to come after the theme, the custom colours and the enabled state are set.
        QNCheckBox box(nullptr);
        if (c.custom) {
            box.CustomColors()->SetAccent(0x204060);
            box.CustomColors()->SetDarkForeGround(0x00C0FF);
            box.CustomColors()->SetEnabled(true);
        }
        box.SetEnabled(c.enabled);
        box.UpdateTheme(false);
        const std::string what = std::string(c.dark ? "dark" : "light") + (c.enabled ? "" : ", disabled") +
                                 (c.custom ? ", custom" : "");
        const TColor accent = c.custom ? 0x204060 : manager.SystemColorSet->Accent();
        // Disabled wins over a custom accent as well. Hover and press are shaded from this same
        // base, 25 lighter and 25 darker, so a disabled box has grey for those too.
        const TColor base = c.enabled ? accent : 0x808080;
        EXPECT_EQ(box.IconColors().None(), base) << what;
        EXPECT_EQ(box.IconColors().Hover(), ChangeColorLight(base, 25)) << what;
        EXPECT_EQ(box.IconColors().Press(), ChangeColorLight(base, -25)) << what;
        // The order of the choices is the rule under test: disabled first, then the custom colour,
        // then the theme's own.
        const TColor text = !c.enabled ? 0x808080
                            : c.custom ? 0x00C0FF
                            : c.dark   ? manager.SystemColorSet->DarkForeGround()
                                       : manager.SystemColorSet->LightForeGround();
        EXPECT_EQ(box.DrawColors().ForeGround(), text) << what;
    }
}

TEST_F(ProgressCheck, ClicksToggleTheBoxAndTellWhoListens)
{
    auto b = ShownBox();
    QNCheckBox& box = *b->CheckBox;
    ClickAt(box, 10, 15);
    EXPECT_EQ(box.State(), S::Checked);
    ClickAt(box, 100, 15);   // on the caption as well
    EXPECT_EQ(box.State(), S::Unchecked);
    // Each click raises all three events once.
    EXPECT_EQ(b->Clicks, 2);
    EXPECT_EQ(b->Changes, 2);
    EXPECT_EQ(b->Values, 2);
    // Set by the program: OnChangeValue, but no OnChange.
    box.SetState(S::Grayed);
    EXPECT_TRUE(box.Checked());   // a grayed box reads as checked
    EXPECT_EQ(b->Values, 3);
    EXPECT_EQ(b->Changes, 2);
    // The click counts as a change by the user, so the test reads the values again later and does
    // not go on counting from here.
    ClickAt(box, 10, 15);   // without AllowGrayed: Grayed goes to Unchecked
    EXPECT_EQ(box.State(), S::Unchecked);
    EXPECT_FALSE(box.Checked());

    box.SetAllowGrayed(true);
    std::vector<S> seen;
    // Four clicks, one more than there are states, so that the last one shows the cycle starting
    // over.
    for (int i = 0; i < 4; ++i) {
        ClickAt(box, 10, 15);
        seen.push_back(box.State());
    }
    EXPECT_EQ(seen, (std::vector<S>{S::Checked, S::Grayed, S::Unchecked, S::Checked}));
    box.SetState(S::Grayed);
    // Read after SetState above, which raises OnChangeValue itself; what is compared below is the
    // effect of SetAllowGrayed alone.
    const int values = b->Values;
    box.SetAllowGrayed(false);   // no grayed state any more: Unchecked, quietly
    EXPECT_EQ(box.State(), S::Unchecked);
    EXPECT_EQ(b->Values, values);

    box.SetChecked(true);
    EXPECT_EQ(box.State(), S::Checked);
    box.SetChecked(false);
    EXPECT_EQ(box.State(), S::Unchecked);

    // A real click, through the screen as a user gives it.
    Driver::Element element = Driver::Element::FromWindow(box.Handle());
    // Unlike ClickAt, this is real input that reaches the window through its message queue, so the
    // test has to pump messages until the state changes.
    element.Click();
    EXPECT_TRUE(PumpUntil([&] { return box.State() == S::Checked; }));
}

TEST_F(ProgressCheck, SpaceAndEnterToggleOncePerPressNeverOnRepeat)
{
    auto b = ShownBox();
    QNCheckBox& box = *b->CheckBox;
    ASSERT_TRUE(PressKey(box.Handle(), VK_SPACE, 4));   // held: three auto-repeats
    ASSERT_TRUE(PumpUntil([&] { return box.State() == S::Checked; }));
    ASSERT_TRUE(TestSupport::InputHandled());
    EXPECT_EQ(box.State(), S::Checked);
    EXPECT_EQ(b->Changes, 1);
    ASSERT_TRUE(PressKey(box.Handle(), VK_SPACE));
    ASSERT_TRUE(PumpUntil([&] { return box.State() == S::Unchecked; }));
    ASSERT_TRUE(PressKey(box.Handle(), VK_RETURN, 3));
    ASSERT_TRUE(PumpUntil([&] { return box.State() == S::Checked; }));
    ASSERT_TRUE(TestSupport::InputHandled());
    EXPECT_EQ(b->Changes, 3);
    EXPECT_EQ(b->Clicks, 0);
}

TEST_F(ProgressCheck, ADisabledBoxDoesNotToggleByMouseKeyOrScreenReader)
{
    auto b = ShownBox();
    QNCheckBox& box = *b->CheckBox;
    box.SetEnabled(false);
    Driver::Element element = Driver::Element::FromWindow(box.Handle());
    EXPECT_TRUE(element.Has(STATE_SYSTEM_UNAVAILABLE));

    element.Click();               // Windows gives a disabled window no mouse input
    ClickAt(box, 10, 15);          // and messages that reach it anyway are not taken
    EXPECT_EQ(b->Clicks, 0);
    SendMessageW(box.Handle(), WM_CHAR, L' ', 1);
    SendMessageW(box.Handle(), WM_CHAR, L'\r', 1);
    element.DoDefaultAction();
    ASSERT_TRUE(TestSupport::InputHandled());
    EXPECT_EQ(box.State(), S::Unchecked);
    EXPECT_EQ(b->Changes, 0);
    EXPECT_EQ(b->Values, 0);

    // Drawn grey: the box outline and the caption in 0x808080 (smoothed toward the window
    // colour at their edges, never darker).
    Pump(20);
    const TColor window = box.DrawColors().BackGround();
    for (const RECT& part : {box.Rects().Icon, box.Rects().Text}) {
        int ink = 0, darker = 0;
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < std::min<int>(part.right, box.Width()); ++x) {
                const TColor c = BufferPixel(box.FrontBuffer(), x, y);
                if (NearColor(c, window, 16)) continue;
                ++ink;
                for (int shift : {0, 8, 16}) darker += ((c >> shift) & 0xFF) < 0x80 - 4;
            }
        EXPECT_GT(ink, 10) << RectText(part);
        EXPECT_EQ(darker, 0) << RectText(part);
    }
}

TEST_F(ProgressCheck, AScreenReaderReadsTheStateAndTogglesByTheDefaultAction)
{
    auto b = ShownBox();
    QNCheckBox& box = *b->CheckBox;
    Driver::Element element = Driver::Element::FromWindow(box.Handle());
    EXPECT_EQ(element.Role(), ROLE_SYSTEM_CHECKBUTTON);
    EXPECT_EQ(element.Name(), L"Remove program settings and data");
    EXPECT_TRUE(element.Has(STATE_SYSTEM_FOCUSABLE));
    EXPECT_FALSE(element.State() & (STATE_SYSTEM_CHECKED | STATE_SYSTEM_MIXED));
    EXPECT_EQ(element.DefaultAction(), L"Check");

    TWinEvents states(box.Handle(), EVENT_OBJECT_STATECHANGE);
    element.DoDefaultAction();
    ASSERT_TRUE(PumpUntil([&] { return box.State() == S::Checked; }));
    EXPECT_EQ(b->Changes, 1);   // the user's toggle, as a click is
    EXPECT_TRUE(element.Has(STATE_SYSTEM_CHECKED));
    EXPECT_EQ(element.DefaultAction(), L"Uncheck");
    box.SetAllowGrayed(true);
    element.DoDefaultAction();
    ASSERT_TRUE(PumpUntil([&] { return box.State() == S::Grayed; }));
    EXPECT_TRUE(element.Has(STATE_SYSTEM_MIXED));
    EXPECT_FALSE(element.State() & STATE_SYSTEM_CHECKED);
    box.SetAllowGrayed(false);
    EXPECT_GE(states.Delivered(), 3);
    EXPECT_FALSE(element.State() & (STATE_SYSTEM_CHECKED | STATE_SYSTEM_MIXED));

    // The caption is the window text too, for tools that read that.
    box.SetText(L"Keep my data");
    wchar_t text[64] = {};
    GetWindowTextW(box.Handle(), text, 64);
    EXPECT_STREQ(text, L"Keep my data");
    EXPECT_EQ(element.Name(), L"Keep my data");
}

TEST_F(ProgressCheck, TheTickGrowsOnTheFrameClockAndJumpsWithoutAnimations)
{
    // Turns Windows' animations on for this test, so that it does not depend on how the machine is
    // set.
    TClientAnimations animations(true);
    auto b = ShownBox();
    QNCheckBox& box = *b->CheckBox;
    // Each painted frame of the tick: its status, and whether the long stroke reached the point
    // four fifths along it (the window colour drawn over the filled box there).
    struct Frame {
        int Status;
        bool FarInk;
    };
    std::vector<Frame> frames;
    box.OnPaintBuffer = [&](TObject*) {
        // Frames are recorded for the tick only. The dash of a grayed box has no long stroke to
        // look at.
        if (box.State() != S::Checked) return;
        const std::vector<QNStroke> full = CheckMarkStrokes(SquareBox(box.Rects().Icon), 100);
        // The long stroke has the second half of the status, so it gets to four fifths of its
        // length at 50 + 0.8 * 50 = 90. Ink at this point in an early frame means that the stroke
        // was drawn too soon.
        const POINT reach = PartOfStroke(full[1].From, full[1].To, 0.8).To;
        bool ink = false;
        // Looks at the 3 by 3 pixels around the point, as smoothing and rounding may shift the
        // line by a pixel.
        for (int y = reach.y - 1; y <= reach.y + 1; ++y)
            for (int x = reach.x - 1; x <= reach.x + 1; ++x)
                ink |= NearColor(TColor(box.GetBuffer().Pixel(x, y)), box.DrawColors().BackGround(), 40);
        frames.push_back({box.AnimationStatus(), ink});
    };
    // Taken before the change, so the time measured below cannot come out shorter than the
    // animation itself.
    const int64_t start = MonotonicMicroseconds();
    box.SetState(S::Checked);
    EXPECT_TRUE(box.Animating());
    EXPECT_EQ(box.AnimationStatus(), 0);
    ASSERT_TRUE(PumpUntil([&] { return !box.Animating(); }, 3000));
    EXPECT_GE(MonotonicMicroseconds() - start, int64_t(StateAnimationMs) * 1000);
    EXPECT_EQ(box.AnimationStatus(), 100);
    // A finished animation has to leave the frame clock, or the clock would go on calling a box
    // that has nothing to draw.
    EXPECT_EQ(FrameClock().SubscriberCount(), 0u);
    // Too few frames would mean a jump instead of growth, and the checks of the single frames
    // below would say little.
    ASSERT_GE(frames.size(), 6u);
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_GE(frames[i].Status, frames[i - 1].Status);
    for (const Frame& f : frames) {
        // Up to 50 only the short stroke may be visible; later frames may have reached the point
        // or not.
        if (f.Status > 50) continue;
        EXPECT_FALSE(f.FarInk) << "the long stroke before its time, at " << f.Status;
    }
    EXPECT_TRUE(frames.back().FarInk);

    // Only Unchecked to Checked and Checked to Grayed grow; the rest show at once.
    struct Change {
        S to;
        bool grows;
    } changes[] = {{S::Unchecked, false}, {S::Grayed, false}, {S::Checked, false}, {S::Grayed, true}};
    // Each change starts from the state the one before left, beginning at Checked, so the order of
    // the table matters: Checked to Unchecked, Unchecked to Grayed, Grayed to Checked, Checked to
    // Grayed.
    for (const Change& c : changes) {
        box.SetState(c.to);
        EXPECT_EQ(box.Animating(), c.grows) << int(c.to);
        // Lets a growing change finish, so that Animating() in the next round speaks of the next
        // change alone.
        ASSERT_TRUE(PumpUntil([&] { return !box.Animating(); }, 3000));
    }
    // Without the box's own animation, or with Windows' animations off, it jumps to the end.
    box.SetState(S::Unchecked);
    box.SetAnimationEnabled(false);
    box.SetState(S::Checked);
    EXPECT_FALSE(box.Animating());
    box.SetAnimationEnabled(true);
    // Back to Unchecked first: SetState with the state the box already has would show nothing
    // about the jump.
    box.SetState(S::Unchecked);
    {
        TClientAnimations off(false);
        box.SetState(S::Checked);
        EXPECT_FALSE(box.Animating());
        EXPECT_EQ(box.AnimationStatus(), 100);
        EXPECT_TRUE(frames.back().FarInk);
    }
}

TEST_F(ProgressCheck, ABoxDestroyedWhileItsTickGrowsIsLeftAlone)
{
    TClientAnimations animations(true);
    // The choices below repeat every 2, 3 and 5 rounds, so 30 rounds meet each combination of them
    // exactly once.
    for (int round = 0; round < 30; ++round) {
        auto b = ShownBox();
        b->CheckBox->SetState(S::Checked);                        // the tick grows
        if (round % 3 == 2) b->CheckBox->SetState(S::Grayed);     // the dash grows
        ASSERT_TRUE(b->CheckBox->Animating()) << round;
        // Rounds with a remainder of 2, 3 or 4 pump for 30, 45 or 60 ms, to destroy the box in the
        // middle of its growth; the others destroy it before a frame is waited for.
        if (round % 5 >= 2) Pump(15 * (round % 5));
        // Odd rounds free the box and keep its form; even rounds destroy the form, which takes the
        // box with it. After either, CheckBox points at nothing usable.
        if (round % 2) b->CheckBox->Free();
        else b->Form.reset();
        EXPECT_EQ(FrameClock().SubscriberCount(), 0u) << round;
        // A call left behind for the destroyed box would arrive now, while the test is still
        // running.
        Pump(20);
    }
}

TEST_F(ProgressCheck, TheIconScaleLaysTheBoxOutAtOnce)
{
    auto b = ShownBox();
    QNCheckBox& box = *b->CheckBox;
    // In the Left layout this width is the box plus the spacing of 6 on both sides, which is why
    // 12 is taken off below. A box of 13 at the scale 0.5 gives 25; at 1.0 it is 26 and the width
    // 38.
    const int half = box.Rects().Icon.right - box.Rects().Icon.left;
    box.SetIconScale(1.0f);
    const int whole = box.Rects().Icon.right - box.Rects().Icon.left;
    // The box and its spacing: twice the box, the same spacing.
    EXPECT_NEAR(whole - 12, 2 * (half - 12), 1);
    // Values that are no usable scale are ignored: IconScale keeps the 1.0 set above, and
    // ImageScale the 1.5 it started with.
    for (float v : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f}) {
        box.SetIconScale(v);
        box.SetImageScale(v);
        EXPECT_EQ(box.IconScale(), 1.0f) << v;
        EXPECT_EQ(box.ImageScale(), 1.5f) << v;
    }
    EXPECT_EQ(box.Rects().Icon.right - box.Rects().Icon.left, whole);
}

TEST_F(ProgressCheck, AtOneHundredFiftyPercentTheBoxGrowsOnceAndComesBack)
{
    auto b = ShownBox();
    QNCheckBox& box = *b->CheckBox;
    // Gives the box a picture, so that there is a picture rectangle to compare at both scales.
    box.Image()->SetSelectSegoe(L"\xE73E");
    box.Image()->SetIconType(Quen::Types::QNIconType::SegoeIcon);
    const QNCheckBoxRects at96 = box.Rects();
    const int icon96 = at96.Icon.right - at96.Icon.left - 2 * 6;
    const int image96 = at96.Image.right - at96.Image.left;
    // 144 is 150 percent of 96. The spacing is a length and grows from 6 to 9; IconScale and
    // ImageScale are ratios and have to stay as they are, or the growth would be counted twice.
    b->Form->ScaleToPixelsPerInch(144);
    EXPECT_EQ(box.TextSpacing(), 9);
    EXPECT_EQ(box.IconScale(), 0.5f);
    EXPECT_EQ(box.ImageScale(), 1.5f);
    const QNCheckBoxRects at144 = box.Rects();
    // The line height follows the font, which follows the scale: 1.5 times, not 2.25 times.
    EXPECT_NEAR(at144.Icon.right - at144.Icon.left - 2 * 9, 1.5 * icon96, 2.0);
    EXPECT_NEAR(at144.Image.right - at144.Image.left, 1.5 * image96, 2.0);
    // The way back has to give exactly the same rectangles, with no tolerance, so that rounding
    // does not add up when a window moves between screens.
    b->Form->ScaleToPixelsPerInch(96);
    EXPECT_EQ(box.TextSpacing(), 6);
    EXPECT_EQ(RectText(box.Rects().Icon), RectText(at96.Icon));
    EXPECT_EQ(RectText(box.Rects().Image), RectText(at96.Image));
    EXPECT_EQ(RectText(box.Rects().Text), RectText(at96.Text));
}

// A caption that wraps grows the box by its further lines, so that no line is cut; what lies
// below in the same layout moves with it, a wider layout gives the height back, and so does a
// scale change (the given height scales, the lines with the font).
TEST_F(ProgressCheck, AutoHeightGrowsByTheCaptionsFurtherLinesAndWhatFollowsMoves)
{
    auto form = ShownForm(700, 300);
    auto* layout = new Quen::Layouts::QNLayout(form.get());
    layout->SetBounds(0, 0, 160, 300);
    layout->SetParent(form.get());
    auto* box = new QNCheckBox(form.get());
    box->SetBounds(0, 0, 160, 30);
    box->SetText(L"Supprimer les paramètres et les données du programme");
    box->SetAutoHeight(true);
    box->SetParent(layout);
    box->SetAlign(TAlign::Top);
    auto* below = new QNCheckBox(form.get());
    below->SetText(L"Below");
    below->SetParent(layout);
    below->SetAlign(TAlign::Top);
    // The caption's lines in its rectangle, all of them, and the height of one.
    auto lines = [&] {
        TBitmap measure;
        measure.Canvas().Font().Assign(*box->TextFont());
        const RECT text = box->Rects().Text;
        return std::make_pair(int(Quen::Graphics::WrapTextLines(measure.Canvas(), box->Text(), text).size()),
                              measure.Canvas().TextHeight(L"ABC..."));
    };
    auto [count, line] = lines();
    ASSERT_GE(count, 3);
    EXPECT_EQ(box->Height(), 30 + (count - 1) * line);
    EXPECT_EQ(below->Top(), box->Height());
    // Every line lies inside the box.
    EXPECT_LE(box->Rects().Text.bottom - box->Rects().Text.top, box->Height());
    EXPECT_GE((box->Height() - count * line) / 2, (30 - line) / 2 - 1);

    layout->SetWidth(690);
    std::tie(count, line) = lines();
    EXPECT_EQ(count, 1);
    EXPECT_EQ(box->Height(), 30);
    EXPECT_EQ(below->Top(), 30);

    layout->SetWidth(160);
    form->ScaleToPixelsPerInch(144);
    std::tie(count, line) = lines();
    EXPECT_EQ(box->Height(), 45 + (count - 1) * line);
    EXPECT_EQ(below->Top(), box->Height());
    form->ScaleToPixelsPerInch(96);
    std::tie(count, line) = lines();
    EXPECT_EQ(box->Height(), 30 + (count - 1) * line);
    box->SetAutoHeight(false);
    EXPECT_EQ(box->Height(), 30);
}

TEST_F(ProgressCheck, TheHandShowsOverTheBoxOnlyWhenAsked)
{
    auto b = ShownBox();
    QNCheckBox& box = *b->CheckBox;
    const RECT icon = box.Rects().Icon;
    // The middle of the box column, and a point well inside the caption.
    const LPARAM onBox = MAKELPARAM((icon.left + icon.right) / 2, 15), onCaption = MAKELPARAM(120, 15);
    SendMessageW(box.Handle(), WM_MOUSEMOVE, 0, onBox);
    EXPECT_EQ(box.Cursor(), TCursor::Default);
    box.SetAutomaticCursorPointer(true);
    // The cursor is chosen as the mouse moves, so another move is sent after the option is
    // switched on.
    SendMessageW(box.Handle(), WM_MOUSEMOVE, 0, onBox);
    EXPECT_EQ(box.Cursor(), TCursor::Hand);
    SendMessageW(box.Handle(), WM_MOUSEMOVE, 0, onCaption);
    EXPECT_EQ(box.Cursor(), TCursor::Default);
}

TEST_F(ProgressCheck, AStoredDescriptionNamesBothControlsAndKeepsOnlyWhatDiffers)
{
    TOwnedPtr<TForm> form(new TForm(nullptr));
    ReadDescription(*form, LR"(object Page: TForm
  ClientWidth = 460
  ClientHeight = 260
  object Option_RemoveProgramData: QNCheckBox
    Align = Top
    Height = 30
    Text = "Remove program settings and data"
    Checked = True
    IconScale = 0.5
    ImageScale = 1.5
    AutomaticCursorPointer = False
    Font.Height = 21
  end
  object Uninstall_Progress: QNProgress
    Left = 17
    Top = 206
    Width = 423
    Height = 20
    Value = 33
  end
end
)", TMethodTable());
    // The cast gives null both for a name that is not found and for a control of another class,
    // and the two ASSERTs stop the test there.
    auto* box = dynamic_cast<QNCheckBox*>(form->FindComponent(L"Option_RemoveProgramData"));
    auto* bar = dynamic_cast<Quen::Progress::QNProgress*>(form->FindComponent(L"Uninstall_Progress"));
    ASSERT_TRUE(box);
    ASSERT_TRUE(bar);
    EXPECT_EQ(box->State(), S::Checked);
    EXPECT_EQ(box->Caption(), L"Remove program settings and data");
    EXPECT_EQ(box->TextFont()->Height(), 21);
    EXPECT_EQ(bar->Value(), 33);
    EXPECT_FALSE(bar->Gliding());   // a stored value shows as it is
    EXPECT_EQ(bar->Width(), 423);
    // The stored IconScale, ImageScale and AutomaticCursorPointer equal the defaults, so they are
    // read but not written back. Checked is read as well, but is written as State, which can also
    // hold Grayed.
    const std::wstring text = WriteDescription(*form);
    EXPECT_NE(text.find(L"State = Checked"), std::wstring::npos) << std::string(text.begin(), text.end());
    // The search for "Checked = " does not hit the line "State = Checked", because there no equals
    // sign follows the word.
    for (const wchar_t* left : {L"Checked = ", L"IconScale", L"ImageScale", L"AutomaticCursorPointer", L"TabStop",
                                L"AutoFocusLine", L"ProgressLineSize", L"Animations"})
        EXPECT_EQ(text.find(left), std::wstring::npos) << std::string(text.begin(), text.end());
}
