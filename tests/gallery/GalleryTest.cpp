// The gallery from outside, as a screen reader and a user work it: its kit controls found by name
// and role in the accessible tree with the states and values they show, clicked with real input,
// and reached and worked with the keyboard alone.
#include <gtest/gtest.h>
#include <iterator>
#include <utility>
#include <vector>
#include "DesktopInput.h"
#include "Errors.h"
#include "OrbituneFixture.h"
#include "TestDriver.h"

namespace {
std::wstring Gallery() { return Fixture::BinDir() + L"\\kitgallery.exe"; }
}

TEST(KitGallery, AScreenReaderFindsItsControlsAndTheyAnswerInputAndKeys)
{
    Driver::App app = Driver::App::Start(Gallery(), L"--no-animation");
    app.WaitWindow(L"Kit gallery");
    Driver::Element heading = app.Find(L"Nested layouts", ROLE_SYSTEM_STATICTEXT);
    EXPECT_FALSE(heading.Has(STATE_SYSTEM_FOCUSABLE));
    Driver::Element click = app.Find(L"Click me", ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_TRUE(click.Has(STATE_SYSTEM_FOCUSABLE));
    EXPECT_EQ(click.DefaultAction(), L"Press");
    click.Click();
    EXPECT_TRUE(click.WaitName(L"Click me (1 click)")) << click.Name();
    EXPECT_TRUE(click.WaitState(STATE_SYSTEM_FOCUSED));

    // From the focused button, Tab reaches the next one and Space presses it.
    Driver::Element other = app.Find(L"Or me", ROLE_SYSTEM_PUSHBUTTON);
    app.Keys(VK_TAB);
    EXPECT_TRUE(other.WaitState(STATE_SYSTEM_FOCUSED)) << app.Tree();
    app.Keys(VK_SPACE);
    EXPECT_TRUE(other.WaitName(L"Or me (1 click)")) << other.Name();

    // Where a control is, is where it is drawn: the location is inside the window.
    RECT window;
    GetWindowRect(app.Window(), &window);
    RECT at = click.Location();
    EXPECT_TRUE(at.left >= window.left && at.right <= window.right && at.top >= window.top && at.bottom <= window.bottom);
    app.Close();
    EXPECT_TRUE(app.WaitExit(10000).has_value());
}

namespace {
// The gallery's controls page, started afresh, with the pointer away from it: the states a
// control shows are the page's, not the pointer's.
Driver::App ControlsPage()
{
    TestSupport::PointerAway();
    Driver::App app = Driver::App::Start(Gallery(), L"--no-animation --page controls");
    app.WaitWindow(L"Kit gallery");
    return app;
}

} // namespace

TEST(KitGallery, AScreenReaderFindsEveryControlOfTheControlsPageAndReadsItsState)
{
    Driver::App app = ControlsPage();
    // Each control by its name and role, and the states it is shown in: set must be set, clear
    // clear.
    struct Wanted {
        std::wstring group;         // the named group it is in, or none
        std::wstring name;
        long role;
        DWORD set, clear;
    };
    std::vector<Wanted> controls;
    // The buttons: a row per kind, a button per state named by it. Staged states are no tab stops.
    constexpr DWORD Focusable = STATE_SYSTEM_FOCUSABLE, Hot = STATE_SYSTEM_HOTTRACKED;
    struct Shown {
        const wchar_t* name;
        DWORD set, clear;
    };
    const Shown shown[] = {
        {L"Normal", Focusable, Hot | STATE_SYSTEM_PRESSED | STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_CHECKED},
        {L"Hover", Hot, Focusable | STATE_SYSTEM_PRESSED},
        {L"Pressed", Hot | STATE_SYSTEM_PRESSED, Focusable},
        {L"Disabled", STATE_SYSTEM_UNAVAILABLE, Focusable | Hot},
        {L"Focused", 0, Focusable | Hot},
    };
    struct Row {
        const wchar_t* group;
        long role;
        DWORD kind;    // the state bits of the kind
        bool checkable;
    };
    const Row rows[] = {{L"Normal buttons", ROLE_SYSTEM_PUSHBUTTON, 0, false},
                        {L"Accent buttons", ROLE_SYSTEM_PUSHBUTTON, 0, false},
                        {L"Toggle buttons", ROLE_SYSTEM_PUSHBUTTON, 0, true},
                        {L"Flat toggle buttons", ROLE_SYSTEM_PUSHBUTTON, 0, true},
                        // Its caption is hidden behind its icon; a screen reader still reads it.
                        {L"Menu buttons", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_HASPOPUP, true},
                        {L"Link buttons", ROLE_SYSTEM_LINK, STATE_SYSTEM_LINKED, false},
                        {L"Flat buttons", ROLE_SYSTEM_PUSHBUTTON, 0, false},
                        {L"Icon buttons", ROLE_SYSTEM_PUSHBUTTON, 0, false}};
    for (const Row& row : rows) {
        for (const Shown& state : shown) controls.push_back({row.group, state.name, row.role, state.set | row.kind, state.clear});
        if (row.checkable)
            controls.push_back({row.group, L"Checked", row.role, STATE_SYSTEM_CHECKED | Focusable | row.kind, Hot});
    }
    const Wanted others[] = {
        {L"Check boxes", L"Unchecked", ROLE_SYSTEM_CHECKBUTTON, Focusable, STATE_SYSTEM_CHECKED | STATE_SYSTEM_MIXED},
        {L"Check boxes", L"Checked", ROLE_SYSTEM_CHECKBUTTON, Focusable | STATE_SYSTEM_CHECKED, STATE_SYSTEM_MIXED},
        {L"Check boxes", L"Mixed", ROLE_SYSTEM_CHECKBUTTON, Focusable | STATE_SYSTEM_MIXED, STATE_SYSTEM_CHECKED},
        {L"Check boxes", L"Hover", ROLE_SYSTEM_CHECKBUTTON, Hot | STATE_SYSTEM_CHECKED, Focusable},
        {L"Check boxes", L"Pressed", ROLE_SYSTEM_CHECKBUTTON, Hot | STATE_SYSTEM_CHECKED, Focusable},
        {L"Check boxes", L"Disabled", ROLE_SYSTEM_CHECKBUTTON, STATE_SYSTEM_CHECKED | STATE_SYSTEM_UNAVAILABLE, Focusable},
        {L"Check boxes", L"Focused", ROLE_SYSTEM_CHECKBUTTON, 0, STATE_SYSTEM_CHECKED | Focusable},
        {L"", L"Progress at 0 %", ROLE_SYSTEM_PROGRESSBAR, STATE_SYSTEM_READONLY, 0},
        {L"", L"Progress at 33 %", ROLE_SYSTEM_PROGRESSBAR, STATE_SYSTEM_READONLY, 0},
        {L"", L"Progress at 100 %", ROLE_SYSTEM_PROGRESSBAR, STATE_SYSTEM_READONLY, 0},
        {L"", L"Paused at 60 %", ROLE_SYSTEM_PROGRESSBAR, STATE_SYSTEM_READONLY, 0},
        {L"", L"Error at 80 %", ROLE_SYSTEM_PROGRESSBAR, STATE_SYSTEM_READONLY, 0},
        {L"", L"Indeterminate", ROLE_SYSTEM_PROGRESSBAR, STATE_SYSTEM_READONLY, 0},
        {L"", L"Clicks: none yet", ROLE_SYSTEM_STATICTEXT, 0, Focusable},
        {L"", L"Plain text", ROLE_SYSTEM_STATICTEXT, 0, Focusable},
        {L"", L"Accent text", ROLE_SYSTEM_STATICTEXT, 0, Focusable},
        {L"", L"A line too long for its place is cut off", ROLE_SYSTEM_STATICTEXT, 0, Focusable},
        {L"", L"Delete", ROLE_SYSTEM_GRAPHIC, 0, Focusable},
        {L"", L"Favourite", ROLE_SYSTEM_GRAPHIC, 0, Focusable},
        {L"", L"Accept", ROLE_SYSTEM_GRAPHIC, 0, Focusable},
        {L"", L"Cancel", ROLE_SYSTEM_GRAPHIC, 0, Focusable},
        {L"", L"Checkmark", ROLE_SYSTEM_GRAPHIC, 0, Focusable},
        {L"", L"Error", ROLE_SYSTEM_GRAPHIC, 0, Focusable},
        {L"", L"Question", ROLE_SYSTEM_GRAPHIC, 0, Focusable},
        {L"", L"Information", ROLE_SYSTEM_GRAPHIC, 0, Focusable},
        {L"", L"Warning", ROLE_SYSTEM_GRAPHIC, 0, Focusable},
        {L"", L"Star", ROLE_SYSTEM_GRAPHIC, 0, Focusable},
        {L"", L"No icon", ROLE_SYSTEM_GRAPHIC, 0, Focusable},
        {L"", L"Logo", ROLE_SYSTEM_GRAPHIC, STATE_SYSTEM_READONLY, 0},
        {L"", L"Running programs", ROLE_SYSTEM_LIST, Focusable, STATE_SYSTEM_MULTISELECTABLE},
        {L"Running programs", L"Orbitune Helper.exe", ROLE_SYSTEM_LISTITEM, STATE_SYSTEM_SELECTED, 0},
        {L"Running programs", L"Orbitune.exe", ROLE_SYSTEM_LISTITEM, STATE_SYSTEM_SELECTABLE, STATE_SYSTEM_SELECTED},
        {L"", L"Several at once", ROLE_SYSTEM_LIST, Focusable | STATE_SYSTEM_MULTISELECTABLE, 0},
        {L"Several at once", L"A longer line, number 3", ROLE_SYSTEM_LISTITEM, STATE_SYSTEM_SELECTED, 0},
        {L"Several at once", L"A longer line, number 2", ROLE_SYSTEM_LISTITEM, 0, STATE_SYSTEM_SELECTED},
        {L"", L"Expanded", ROLE_SYSTEM_SCROLLBAR, 0, 0},
        {L"", L"At rest", ROLE_SYSTEM_SCROLLBAR, 0, 0},
        {L"", L"Expanded across", ROLE_SYSTEM_SCROLLBAR, 0, 0},
        {L"", L"At rest across", ROLE_SYSTEM_SCROLLBAR, 0, 0},
    };
    controls.insert(controls.end(), std::begin(others), std::end(others));
    RECT window;
    GetWindowRect(app.Window(), &window);
    // One reading of the whole tree: every question below is answered from it.
    const Driver::Node tree = Driver::Element::FromWindow(app.Window()).Snapshot();
    auto find = [&tree](const std::wstring& group, const std::wstring& name, long role) -> const Driver::Node* {
        const Driver::Node* within = group.empty() ? &tree : tree.Find(Driver::By::Name(group));
        return within ? within->Find(Driver::By::Name(name, role)) : nullptr;
    };
    for (const Wanted& w : controls) {
        SCOPED_TRACE(Platform::ToUtf8(w.group + L" / " + w.name));
        const Driver::Node* e = find(w.group, w.name, w.role);
        ASSERT_NE(e, nullptr) << tree.Text();
        EXPECT_EQ(e->state & w.set, w.set) << Driver::StateText(e->state);
        EXPECT_EQ(e->state & w.clear, 0u) << Driver::StateText(e->state);
        // It is drawn where it says it is: in the window (an item wider than its list goes beyond it).
        const POINT centre{(e->location.left + e->location.right) / 2, (e->location.top + e->location.bottom) / 2};
        EXPECT_TRUE(e->location.right > e->location.left && PtInRect(&window, centre));
    }
    // The progress bars read their percentage; the running one has no amount to read.
    const std::pair<const wchar_t*, const wchar_t*> values[] = {
        {L"Progress at 0 %", L"0%"},  {L"Progress at 33 %", L"33%"}, {L"Progress at 100 %", L"100%"},
        {L"Paused at 60 %", L"60%"}, {L"Error at 80 %", L"80%"},    {L"Indeterminate", L""}};
    for (auto [name, value] : values) {
        const Driver::Node* bar = find(L"", name, ROLE_SYSTEM_PROGRESSBAR);
        ASSERT_NE(bar, nullptr) << Platform::ToUtf8(name);
        EXPECT_EQ(bar->value, value) << name;
    }
    app.Close();
    EXPECT_TRUE(app.WaitExit(10000).has_value());
}

TEST(KitGallery, AButtonTheCheckBoxAndTheListAnswerRealInput)
{
    Driver::App app = ControlsPage();
    Driver::Element last = app.Find(L"Clicks: none yet", ROLE_SYSTEM_STATICTEXT);
    app.Find(L"Normal buttons").Find(L"Normal", ROLE_SYSTEM_PUSHBUTTON).Click();
    EXPECT_TRUE(last.WaitName(L"Clicks: 1, the last on Normal, Normal")) << last.Name();

    Driver::Element toggle = app.Find(L"Toggle buttons").Find(L"Normal", ROLE_SYSTEM_PUSHBUTTON);
    toggle.Click();
    EXPECT_TRUE(toggle.WaitState(STATE_SYSTEM_CHECKED)) << Driver::StateText(toggle.State());
    EXPECT_TRUE(last.WaitName(L"Clicks: 2, the last on Toggle, Normal")) << last.Name();

    // The check box says its state, and a screen reader reads it.
    Driver::Element box = app.Find(L"Check boxes").Find(L"Unchecked", ROLE_SYSTEM_CHECKBUTTON);
    box.Click();
    EXPECT_TRUE(box.WaitState(STATE_SYSTEM_CHECKED));
    EXPECT_TRUE(box.WaitName(L"Checked")) << box.Name();
    box.Click();
    EXPECT_TRUE(box.WaitState(STATE_SYSTEM_CHECKED, false));
    EXPECT_EQ(box.Name(), L"Unchecked");

    Driver::Element list = app.Find(L"Running programs", ROLE_SYSTEM_LIST);
    Driver::Element was = list.Find(L"Orbitune Helper.exe", ROLE_SYSTEM_LISTITEM);
    Driver::Element item = list.Find(L"Orbitune Tray.exe", ROLE_SYSTEM_LISTITEM);
    item.Click();
    EXPECT_TRUE(item.WaitState(STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED)) << Driver::StateText(item.State());
    EXPECT_FALSE(was.Has(STATE_SYSTEM_SELECTED));
    // A disabled button takes no click: the next click is the third.
    app.Find(L"Normal buttons").Find(L"Disabled", ROLE_SYSTEM_PUSHBUTTON).Click();
    app.Find(L"Accent buttons").Find(L"Normal", ROLE_SYSTEM_PUSHBUTTON).Click();
    EXPECT_TRUE(last.WaitName(L"Clicks: 3, the last on Accent, Normal")) << last.Name();
    // A button shown pressed stays so when the pointer comes and goes, and still clicks.
    Driver::Element pressed = app.Find(L"Accent buttons").Find(L"Pressed", ROLE_SYSTEM_PUSHBUTTON);
    pressed.Click();
    EXPECT_TRUE(last.WaitName(L"Clicks: 4, the last on Accent, Pressed")) << last.Name();
    app.Find(L"Accent buttons").Find(L"Hover", ROLE_SYSTEM_PUSHBUTTON).Click();
    EXPECT_TRUE(last.WaitName(L"Clicks: 5, the last on Accent, Hover")) << last.Name();
    EXPECT_TRUE(pressed.Has(STATE_SYSTEM_PRESSED)) << Driver::StateText(pressed.State());
    app.Close();
    EXPECT_TRUE(app.WaitExit(10000).has_value());
}

TEST(KitGallery, AButtonTheCheckBoxAndTheListAnswerTheKeyboardAlone)
{
    Driver::App app = ControlsPage();
    Driver::Element last = app.Find(L"Clicks: none yet", ROLE_SYSTEM_STATICTEXT);
    // In tab order: the accent button (Enter), the toggle (Space), the mixed check box (Space and
    // Enter), the list (arrows).
    Driver::Element accent = app.Find(L"Accent buttons").Find(L"Normal", ROLE_SYSTEM_PUSHBUTTON);
    ASSERT_TRUE(app.TabTo(accent)) << app.Tree();
    app.Keys(VK_RETURN);
    EXPECT_TRUE(last.WaitName(L"Clicks: 1, the last on Accent, Normal")) << last.Name();

    Driver::Element toggle = app.Find(L"Toggle buttons").Find(L"Normal", ROLE_SYSTEM_PUSHBUTTON);
    ASSERT_TRUE(app.TabTo(toggle)) << app.Tree();
    app.Keys(VK_SPACE);
    EXPECT_TRUE(toggle.WaitState(STATE_SYSTEM_CHECKED));
    EXPECT_TRUE(last.WaitName(L"Clicks: 2, the last on Toggle, Normal")) << last.Name();
    app.Keys(VK_SPACE);
    EXPECT_TRUE(toggle.WaitState(STATE_SYSTEM_CHECKED, false));
    EXPECT_TRUE(last.WaitName(L"Clicks: 3, the last on Toggle, Normal")) << last.Name();

    // Mixed, then unchecked, then checked: one step per press.
    Driver::Element mixed = app.Find(L"Check boxes").Find(L"Mixed", ROLE_SYSTEM_CHECKBUTTON);
    ASSERT_TRUE(app.TabTo(mixed)) << app.Tree();
    app.Keys(VK_SPACE);
    EXPECT_TRUE(mixed.WaitName(L"Unchecked")) << mixed.Name();
    EXPECT_FALSE(mixed.Has(STATE_SYSTEM_MIXED));
    app.Keys(VK_RETURN);
    EXPECT_TRUE(mixed.WaitName(L"Checked")) << mixed.Name();
    EXPECT_TRUE(mixed.Has(STATE_SYSTEM_CHECKED));

    Driver::Element list = app.Find(L"Running programs", ROLE_SYSTEM_LIST);
    ASSERT_TRUE(app.TabTo(list)) << app.Tree();
    Driver::Element helper = list.Find(L"Orbitune Helper.exe", ROLE_SYSTEM_LISTITEM);
    Driver::Element updater = list.Find(L"Orbitune Updater.exe", ROLE_SYSTEM_LISTITEM);
    app.Keys(VK_DOWN);
    EXPECT_TRUE(updater.WaitState(STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED)) << Driver::StateText(updater.State());
    EXPECT_FALSE(helper.Has(STATE_SYSTEM_SELECTED));
    app.Keys(VK_UP);
    EXPECT_TRUE(helper.WaitState(STATE_SYSTEM_SELECTED)) << Driver::StateText(helper.State());
    EXPECT_FALSE(updater.Has(STATE_SYSTEM_SELECTED));
    app.Close();
    EXPECT_TRUE(app.WaitExit(10000).has_value());
}
