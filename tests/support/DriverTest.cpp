// The test driver against DriverTarget.exe, a program of its own: the accessible tree of standard
// controls (oleacc's default objects) and of self-drawn ones with their own IAccessible (one per
// window, and simple child elements), searching and waiting, real and posted input, windows of
// a process, and pictures of them. What the target did shows in its status label, read back
// through the tree as a screen reader would.
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include "Runtime.h"
#include "Strings.h"
#include "TestDriver.h"

using Driver::App;
using Driver::By;
using Driver::Element;
using Driver::Input;

namespace {

// The status label has to be found by ID, because its accessible name is the message it shows and
// so changes during a test. The values must match the control IDs that the target gives its
// windows.
constexpr int IdStatus = 104, IdUninstall = 105, IdList = 106;

// File names are appended to this without a separator, so the path has to end in one. The target
// program is expected beside the test's own executable.
std::wstring BinDir() { return Platform::ExtractFilePath(Platform::ExeName()); }
std::wstring TargetExe() { return BinDir() + L"DriverTarget.exe"; }

// The child of a window's object that stands for the child window with this control ID.
Element ControlWithId(const Element& root, int id)
{
    // Only direct children are searched. Simple elements report the window of the object that
    // holds them, as the list's items do, so the child ID test keeps one from being taken for the
    // control itself.
    for (Element& child : root.Children())
        if (child.ChildId() == CHILDID_SELF && GetDlgCtrlID(child.Window()) == id) return child;
    // An empty element tests as false, so callers can check the result with ASSERT_TRUE before
    // they use it.
    return {};
}

// Tells whether a process still runs from its ID alone, independent of the driver's own
// bookkeeping.
bool ProcessAlive(DWORD pid)
{
    // SYNCHRONIZE is the right that the wait below needs. The open fails when no process has this
    // ID.
    Platform::KernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
    // A process handle becomes signalled when the process ends, so a timeout of zero means it
    // still runs. Opening alone proves too little: an ended process can still be opened while
    // somebody else holds a handle to it.
    return process && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

// The framework builds a new fixture for every test, so each one starts its own target and sees
// its initial state: Apple selected, Uninstall disabled, focus in the edit.
class DriverTest : public ::testing::Test {
protected:
    // These members are initialised in the order of declaration and each uses an earlier one: the
    // window comes from the app, the root from the window, the status label from the root.
    // Reordering them would read an uninitialised member.
    App app = App::Start(TargetExe());
    HWND main = app.WaitWindow(L"Driver target");
    Element root = Element::FromWindow(main);
    Element status = ControlWithId(root, IdStatus);

    // True once the status label says text.
    bool Shows(const std::wstring& text) { return status.WaitName(text); }
    ::testing::AssertionResult ShowsOrTree(const std::wstring& text)
    {
        // The target handles input in its own process, so its answer may come after the driver's
        // call has returned. Waiting for the text takes the place of fixed sleeps, and the tree is
        // only built for a failure.
        if (Shows(text)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the status says \"" << status.Name() << "\", not \"" << text
                                             << "\"; the app:\n" << app.Tree();
    }
    // Allows removal with the mouse, so the Uninstall button is available.
    Element EnableUninstall()
    {
        // The check box toggles, so this is meant to run once in a test; a second click would
        // disable the button again.
        app.Find(L"Allow removal").Click();
        Element uninstall = app.Find(L"Uninstall", ROLE_SYSTEM_PUSHBUTTON);
        // The false asks for the state bit to be cleared. The wait is needed because the target
        // enables the button only when it has handled the click.
        EXPECT_TRUE(uninstall.WaitState(STATE_SYSTEM_UNAVAILABLE, false)) << app.Tree();
        return uninstall;
    }
};

// ---- the tree ----

TEST_F(DriverTest, WindowObjectHoldsEveryControlAsItsOwnObject)
{
    // Checks what the fixture found: a label missing here would make every later status check fail
    // with a less telling message.
    ASSERT_TRUE(status) << app.Tree();
    EXPECT_EQ(root.Role(), ROLE_SYSTEM_CLIENT);
    EXPECT_EQ(root.Name(), L"Driver target");
    RECT client{};
    GetClientRect(main, &client);
    // Accessible locations are in screen coordinates, while GetClientRect starts at 0,0. The RECT
    // is passed as two points, its top left and bottom right corners, hence the count of 2.
    MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&client), 2);
    const RECT location = root.Location();
    EXPECT_TRUE(EqualRect(&client, &location));

    // Wine's default objects give the EDIT its text role and the label before it as its name;
    // BUTTONs stay plain client objects. The self-drawn controls answer with their own roles.
    struct Expected { const wchar_t* name; long role; };
    const Expected controls[] = {
        {L"Name:", ROLE_SYSTEM_TEXT},          // the EDIT
        {L"Press me", ROLE_SYSTEM_CLIENT},
        {L"Allow removal", ROLE_SYSTEM_CLIENT},
        {L"Uninstall", ROLE_SYSTEM_PUSHBUTTON},
        {L"Fruits", ROLE_SYSTEM_LIST},
        {L"More...", ROLE_SYSTEM_CLIENT},
        {L"Options", ROLE_SYSTEM_GROUPING},
    };
    // Taken once, so all the expected controls are looked up in the same list. Their order is not
    // checked, and further children, such as the status label, are allowed.
    const std::vector<Element> children = root.Children();
    for (const Expected& expected : controls) {
        // Role and name must match on the same child; a right name with another role counts as
        // missing.
        auto it = std::find_if(children.begin(), children.end(), [&](const Element& e) {
            return e.Role() == expected.role && e.Name() == expected.name;
        });
        // This has to stop the test, since the iterator is dereferenced just below.
        ASSERT_NE(it, children.end()) << Platform::ToUtf8(expected.name) << " in\n" << app.Tree();
        RECT window{};
        // Controls are compared by their whole window rectangle, unlike the main window above,
        // whose object covers the client area only.
        GetWindowRect(it->Window(), &window);
        const RECT placed = it->Location();
        EXPECT_TRUE(EqualRect(&window, &placed)) << Platform::ToUtf8(expected.name);
        EXPECT_EQ(GetParent(it->Window()), main);
    }
}

TEST_F(DriverTest, OwnObjectAnswersEveryProperty)
{
    Element uninstall = ControlWithId(root, IdUninstall);
    ASSERT_TRUE(uninstall) << app.Tree();
    EXPECT_EQ(uninstall.Window(), GetDlgItem(main, IdUninstall));
    EXPECT_EQ(uninstall.ChildId(), CHILDID_SELF);
    EXPECT_EQ(uninstall.Role(), ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_EQ(uninstall.Name(), L"Uninstall");
    EXPECT_EQ(uninstall.Description(), L"Removes the program");
    EXPECT_EQ(uninstall.Shortcut(), L"Alt+U");
    EXPECT_EQ(uninstall.DefaultAction(), L"Press");
    // An exact comparison, so any additional state bit fails the test, for example focused or
    // pressed.
    EXPECT_EQ(uninstall.State(), DWORD(STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_FOCUSABLE));
    EXPECT_TRUE(uninstall.Has(STATE_SYSTEM_UNAVAILABLE));
    // Has asks for all the bits of the mask: unavailable is set but focused is not, so the
    // combination is false.
    EXPECT_FALSE(uninstall.Has(STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_FOCUSED));
    EXPECT_TRUE(uninstall.Children().empty());
}

// The list is one window whose rows are simple elements: they share its object and differ only by
// child ID.
TEST_F(DriverTest, SimpleChildElementsHaveTheirOwnProperties)
{
    Element list = ControlWithId(root, IdList);
    ASSERT_TRUE(list) << app.Tree();
    // The list's value is the name of the selected item, and Apple is selected at the start.
    EXPECT_EQ(list.Value(), L"Apple");
    const RECT box = list.Location();
    const std::vector<Element> items = list.Children();
    // Stops the test on another count, because the loop uses the item index to read the array of
    // three names.
    ASSERT_EQ(items.size(), 3u) << app.Tree();
    const wchar_t* names[] = {L"Apple", L"Banana", L"Cherry"};
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(Platform::ToUtf8(names[i]));
        // Child IDs count from 1, since 0 is CHILDID_SELF and stands for the list itself.
        EXPECT_EQ(items[i].ChildId(), long(i + 1));
        EXPECT_EQ(items[i].Window(), list.Window());
        EXPECT_EQ(items[i].Name(), names[i]);
        EXPECT_EQ(items[i].Role(), ROLE_SYSTEM_LISTITEM);
        EXPECT_EQ(items[i].DefaultAction(), L"Select");
        EXPECT_EQ(items[i].Has(STATE_SYSTEM_SELECTED), i == 0);
        EXPECT_TRUE(items[i].Children().empty());
        const RECT row = items[i].Location();
        EXPECT_EQ(row.left, box.left);
        EXPECT_EQ(row.right, box.right);
        // Rows are 24 pixels high and stacked without gaps from the top of the list, so Cherry, at
        // index 2, starts 48 pixels down.
        EXPECT_EQ(row.top, box.top + LONG(i) * 24);
        EXPECT_EQ(row.bottom - row.top, 24);
    }
}

// A container whose own object lists no children still holds the controls in its window.
TEST_F(DriverTest, ChildWindowsShowUnderTheirContainer)
{
    Element panel = app.Find(L"Options", ROLE_SYSTEM_GROUPING);
    const std::vector<Element> inside = panel.Children();
    ASSERT_EQ(inside.size(), 1u) << app.Tree();
    EXPECT_EQ(inside[0].Name(), L"Help");
    EXPECT_EQ(GetParent(inside[0].Window()), panel.Window());
    EXPECT_EQ(GetParent(panel.Window()), main);

    // A search from the app must go down through the container as well, and reach the same window
    // that listing its children gave.
    Element help = app.Find(L"Help");
    EXPECT_EQ(help.Window(), inside[0].Window());
    help.Click();
    EXPECT_TRUE(ShowsOrTree(L"help"));
}

TEST_F(DriverTest, FindMatchesNameAndRole)
{
    // A null found means that the query must match nothing; the role beside it is then unused.
    struct Case { By by; const wchar_t* found; long role; };
    const Case cases[] = {
        {By::Name(L"Uninstall", ROLE_SYSTEM_PUSHBUTTON), L"Uninstall", ROLE_SYSTEM_PUSHBUTTON},
        {By::Name(L"Uninstall", ROLE_SYSTEM_LIST), nullptr, 0},
        {By::Name(L"uninstall"), nullptr, 0},                          // case matters
        {By::Name(L"Uninst"), nullptr, 0},                             // exact is whole
        {By::Prefix(L"Ban"), L"Banana", ROLE_SYSTEM_LISTITEM},
        {By::Prefix(L"Cherry", ROLE_SYSTEM_LISTITEM), L"Cherry", ROLE_SYSTEM_LISTITEM},
        {By::Containing(L"emov"), L"Allow removal", ROLE_SYSTEM_CLIENT},
        {By::Role(ROLE_SYSTEM_LIST), L"Fruits", ROLE_SYSTEM_LIST},
        {By::Role(ROLE_SYSTEM_TEXT), L"Name:", ROLE_SYSTEM_TEXT},
        {By::Name(L"Driver target"), L"Driver target", ROLE_SYSTEM_CLIENT},   // the root itself
        {By::Name(L"Hidden label"), nullptr, 0},                       // never shown
    };
    // Each query runs twice, from the app and from the main window's object, and both must agree.
    // The trace names the query, since all cases share the same assertions.
    for (const Case& c : cases) {
        SCOPED_TRACE(Platform::ToUtf8(c.by.name) + " role " + std::to_string(c.by.role));
        Element found = app.FindNow(c.by);
        Element below = root.FindNow(c.by);
        if (!c.found) {
            EXPECT_FALSE(found) << Platform::ToUtf8(found.Name());
            EXPECT_FALSE(below);
            continue;
        }
        ASSERT_TRUE(found) << app.Tree();
        EXPECT_EQ(found.Name(), c.found);
        EXPECT_EQ(found.Role(), c.role);
        ASSERT_TRUE(below);
        EXPECT_EQ(below.Name(), c.found);
    }
}

TEST_F(DriverTest, HiddenWindowIsAChildButNotFound)
{
    // Listing children does not filter by visibility but searching does, so a test can inspect a
    // hidden control without a search taking it for one the user sees.
    const std::vector<Element> children = root.Children();
    auto hidden = std::find_if(children.begin(), children.end(), [](const Element& e) { return e.Name() == L"Hidden label"; });
    ASSERT_NE(hidden, children.end()) << app.Tree();
    EXPECT_FALSE(IsWindowVisible(hidden->Window()));
    EXPECT_FALSE(app.FindNow(By::Name(L"Hidden label")));
}

TEST_F(DriverTest, FindRaisesWithTheTreeWhenNothingAppears)
{
    const ULONGLONG start = GetTickCount64();
    try {
        app.Find(L"Nothing here", ROLE_SYSTEM_PUSHBUTTON, 300);
        // FAIL records the failure and returns from the test, so the checks after the catch run
        // only when the error was raised.
        FAIL() << "found a button that does not exist";
    } catch (const Driver::Error& e) {
        const std::wstring& message = e.Message();
        // The message must repeat what was sought, in words for the role, and the time limit. The
        // checks after it look for lines of the tree, which show what was there instead.
        EXPECT_NE(message.find(L"No push button named \"Nothing here\" appeared within 300 ms"), std::wstring::npos)
            << e.what();
        EXPECT_NE(message.find(L"push button \"Uninstall\""), std::wstring::npos) << e.what();   // the tree
        EXPECT_NE(message.find(L"list item \"Cherry\" #3"), std::wstring::npos) << e.what();
    }
    // Proves that the search kept trying for the full 300 ms and did not give up after its first
    // look.
    EXPECT_GE(GetTickCount64() - start, 300u);
    EXPECT_THROW(root.Find(By::Prefix(L"Nothing"), 50), Driver::Error);
}

TEST_F(DriverTest, SnapshotPrintsOneLinePerObject)
{
    const Driver::Node tree = root.Snapshot();
    const std::wstring text = tree.Text();
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(text.rfind(L"client \"Driver target\"", 0), 0u) << Platform::ToUtf8(text);
    // Each level is indented by two spaces: the button, a child of the root, has two, and the list
    // items one level further down have four.
    EXPECT_NE(text.find(L"\n  push button \"Uninstall\" [unavailable, focusable] at ("), std::wstring::npos)
        << Platform::ToUtf8(text);
    EXPECT_NE(text.find(L"action \"Press\" key \"Alt+U\" description \"Removes the program\" window 0x"),
              std::wstring::npos) << Platform::ToUtf8(text);
    EXPECT_NE(text.find(L"\n    list item \"Banana\" #2 [focusable, selectable] at ("), std::wstring::npos)
        << Platform::ToUtf8(text);
    EXPECT_NE(text.find(L"list \"Fruits\" value \"Apple\""), std::wstring::npos) << Platform::ToUtf8(text);

    // Searches the snapshot already taken. The pointer leads into the tree, so the tree must
    // outlive its use.
    const Driver::Node* banana = tree.Find(By::Prefix(L"Ban", ROLE_SYSTEM_LISTITEM));
    ASSERT_NE(banana, nullptr);
    EXPECT_EQ(banana->childId, 2);
    EXPECT_EQ(banana->state, DWORD(STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE));
    EXPECT_EQ(tree.Find(By::Name(L"Banana", ROLE_SYSTEM_LIST)), nullptr);
    // The argument limits the depth below the root: 0 gives the root alone, 1 adds its children
    // but not theirs.
    EXPECT_TRUE(root.Snapshot(0).children.empty());
    EXPECT_FALSE(root.Snapshot(1).children.empty());
    EXPECT_TRUE(root.Snapshot(1).children.front().children.empty());
}

// ---- acting through the object ----

TEST_F(DriverTest, DefaultActionRunsInTheTargetAndFailsWhenDisabled)
{
    Element uninstall = app.Find(L"Uninstall", ROLE_SYSTEM_PUSHBUTTON);
    // While the button is disabled the action must raise an error, so a test cannot mistake a
    // refused action for one that ran.
    EXPECT_THROW(uninstall.DoDefaultAction(), Driver::Error);
    EnableUninstall();
    // The element found before the button was enabled still works, because it refers to the live
    // object and holds no copy of its state.
    uninstall.DoDefaultAction();
    EXPECT_TRUE(ShowsOrTree(L"uninstall"));

    Element cherry = app.Find(L"Cherry", ROLE_SYSTEM_LISTITEM);
    cherry.DoDefaultAction();
    EXPECT_TRUE(ShowsOrTree(L"select Cherry"));
    EXPECT_TRUE(cherry.Has(STATE_SYSTEM_SELECTED));
    EXPECT_EQ(app.Find(L"Fruits", ROLE_SYSTEM_LIST).Value(), L"Cherry");
}

TEST_F(DriverTest, FocusMovesTheKeyboardFocus)
{
    Element list = app.Find(L"Fruits", ROLE_SYSTEM_LIST);
    EXPECT_FALSE(list.Has(STATE_SYSTEM_FOCUSED));
    list.Focus();
    // The target reports the control ID that got the focus, here "focus 106", which confirms the
    // move from its side as well as through the tree.
    EXPECT_TRUE(ShowsOrTree(L"focus " + std::to_wstring(IdList)));
    EXPECT_TRUE(list.WaitState(STATE_SYSTEM_FOCUSED));
    // With the focus in the list, its selected item carries the focused state too. Apple has both
    // bits, as moving the focus did not change the selection.
    EXPECT_TRUE(app.Find(L"Apple", ROLE_SYSTEM_LISTITEM).Has(STATE_SYSTEM_FOCUSED | STATE_SYSTEM_SELECTED));
}

// ---- windows of a process ----

TEST_F(DriverTest, AppSearchesEveryWindowOfTheProcess)
{
    EXPECT_EQ(app.Windows(), std::vector<HWND>{main});
    EXPECT_EQ(app.Window(), main);
    app.Find(L"More...").Click();
    HWND dialog = app.WaitWindow(L"Driver dialog");
    EXPECT_NE(dialog, main);
    // The same dialog must be found by the start of its title; without the last argument the title
    // is compared whole.
    EXPECT_EQ(app.WaitWindow(L"Driver d", 1000, Driver::Text::Prefix), dialog);
    EXPECT_EQ(app.Windows().size(), 2u);
    // The dialog can exist before it becomes the active window, so this is polled and not compared
    // once.
    EXPECT_TRUE(Driver::WaitFor([&] { return app.Window() == dialog; })) << "the dialog is not the active window";

    Element ok = app.Find(L"OK");
    EXPECT_EQ(GetParent(ok.Window()), dialog);
    ok.Click();
    // The target closes the dialog on its own time. Waiting for the window count to fall from 2 to
    // 1 also makes the final search, which does not wait, reliable.
    EXPECT_TRUE(Driver::WaitFor([&] { return app.Windows().size() == 1; }));
    EXPECT_TRUE(ShowsOrTree(L"dialog ok"));
    EXPECT_FALSE(app.FindNow(By::Name(L"OK")));
}

TEST_F(DriverTest, CloseEndsTheProgram)
{
    app.Close();
    // The exit code must be present and zero, so the program ended by itself in the ordinary way.
    // Waiting first also settles the two checks below.
    EXPECT_EQ(app.WaitExit(), std::optional<DWORD>(0));
    EXPECT_FALSE(app.Running());
    EXPECT_TRUE(app.Windows().empty());
}

TEST_F(DriverTest, AttachFindsTheRunningProgramAndLeavesItRunning)
{
    {
        // The case differs from the real file name on purpose: matching by name must ignore it.
        App byName = App::Attach(L"drivertarget.EXE");
        EXPECT_EQ(byName.Pid(), app.Pid());
        App byPid = App::Attach(app.Pid());
        EXPECT_EQ(byPid.WaitWindow(L"Driver target"), main);
        EXPECT_TRUE(byPid.Find(L"Uninstall", ROLE_SYSTEM_PUSHBUTTON));
    }
    // Both attached objects have gone out of scope by now. Only an App that started the program
    // ends it, and attaching does not pass that duty on.
    EXPECT_TRUE(app.Running());
    const DWORD pid = app.Pid();
    // Assigning over the app ends the old program, so its ID is saved first. The fixture's window
    // and elements still belong to that old program and are not used after this.
    app = App::Start(TargetExe());          // the program it started before goes
    EXPECT_FALSE(ProcessAlive(pid));
    EXPECT_NE(app.Pid(), pid);
    EXPECT_THROW(App::Attach(L"NoSuchProgram.exe", 100), Driver::Error);
}

TEST(DriverApp, WaitWindowTellsWhenTheProgramEnded)
{
    // It says so as soon as it sees the end, not when its time is up (which it would say then).
    App app = App::Start(TargetExe(), L"--exit 3");
    try {
        app.WaitWindow(L"Driver target", 60000);
        FAIL() << "a window showed";
    } catch (const Driver::Error& e) {
        EXPECT_NE(e.Message().find(L"the process ended with code 3"), std::wstring::npos) << e.what();
    }
    EXPECT_EQ(app.WaitExit(0), std::optional<DWORD>(3));
    EXPECT_THROW(App::Start(BinDir() + L"NoSuchProgram.exe"), Driver::Error);
}

// ---- input, both ways ----

class DriverInput : public DriverTest, public ::testing::WithParamInterface<Input> {
protected:
    // Runs after the fixture's members have started the app and before the test body, so later
    // typing and keys take the path under test.
    void SetUp() override { app.SetInput(GetParam()); }
};

// Gives the runs readable names in place of an index. Test names may hold only letters, digits and
// underscores, and must differ within the suite.
std::string InputName(const ::testing::TestParamInfo<Input>& info)
{
    return info.param == Input::Real ? "Real" : "Posted";
}

// Every TEST_P below runs twice, once for each kind of input, with a new target each time.
INSTANTIATE_TEST_SUITE_P(Paths, DriverInput, ::testing::Values(Input::Real, Input::Posted), InputName);

TEST_P(DriverInput, ClickPressesAStandardButtonOnce)
{
    // Under Wine + Xvfb real input needs no fallback: the path asked for is the path taken.
    Element press = app.Find(L"Press me");
    // Click returns the kind of input it really used, so comparing it with the parameter shows
    // that no fallback took place.
    EXPECT_EQ(press.Click(GetParam()), GetParam());
    EXPECT_TRUE(ShowsOrTree(L"pressed 1"));
    EXPECT_EQ(press.Click(GetParam()), GetParam());
    EXPECT_TRUE(ShowsOrTree(L"pressed 2"));
}

TEST_P(DriverInput, ClickSelectsAListItem)
{
    // The item has no window of its own, so the click has to land on its row inside the list's
    // window.
    Element banana = app.Find(L"Banana", ROLE_SYSTEM_LISTITEM);
    EXPECT_EQ(banana.Click(GetParam()), GetParam());
    EXPECT_TRUE(ShowsOrTree(L"select Banana"));
    EXPECT_TRUE(banana.Has(STATE_SYSTEM_SELECTED));
    EXPECT_FALSE(app.Find(L"Apple", ROLE_SYSTEM_LISTITEM).Has(STATE_SYSTEM_SELECTED));
}

TEST_P(DriverInput, TypeWritesIntoTheEdit)
{
    Element edit = app.Find(L"Name:", ROLE_SYSTEM_TEXT);
    edit.Click(GetParam());
    // Typed characters go to the control with the focus, so typing must not start before the click
    // has moved it there.
    EXPECT_TRUE(edit.WaitState(STATE_SYSTEM_FOCUSED)) << app.Tree();
    // The ö covers a character outside ASCII, and the capital letters and punctuation cover more
    // than plain keys.
    EXPECT_EQ(app.Type(L"Hello, W\u00f6rld!"), GetParam());
    EXPECT_TRUE(edit.WaitValue(L"Hello, W\u00f6rld!")) << "the edit holds \"" << edit.Value() << "\"";
    // The edit's value alone shows what it holds; the status shows that the target was also told
    // of the change.
    EXPECT_TRUE(ShowsOrTree(L"edit Hello, W\u00f6rld!"));
}

TEST_P(DriverInput, TabAndSpaceToggleTheCheckBox)
{
    Element edit = app.Find(L"Name:", ROLE_SYSTEM_TEXT);
    // The edit must have the focus first, as the Tab steps below count from it: edit, Press me,
    // Allow removal.
    ASSERT_TRUE(edit.WaitState(STATE_SYSTEM_FOCUSED)) << app.Tree();
    app.Keys(VK_TAB);
    Element press = app.Find(L"Press me");
    // Waiting after each Tab makes sure the next key is sent from the expected control.
    EXPECT_TRUE(press.WaitState(STATE_SYSTEM_FOCUSED)) << app.Tree();
    app.Keys(VK_TAB);
    Element allow = app.Find(L"Allow removal");
    EXPECT_TRUE(allow.WaitState(STATE_SYSTEM_FOCUSED)) << app.Tree();
    app.Keys(VK_SPACE);
    EXPECT_TRUE(ShowsOrTree(L"check 1"));
    EXPECT_TRUE(app.Find(L"Uninstall", ROLE_SYSTEM_PUSHBUTTON).WaitState(STATE_SYSTEM_UNAVAILABLE, false));
    app.Keys(VK_SPACE);
    EXPECT_TRUE(ShowsOrTree(L"check 0"));
}

TEST_P(DriverInput, EnterEscapeAndArrowsReachTheWindow)
{
    ASSERT_TRUE(app.Find(L"Name:", ROLE_SYSTEM_TEXT).WaitState(STATE_SYSTEM_FOCUSED)) << app.Tree();
    app.Keys(VK_RETURN);
    EXPECT_TRUE(ShowsOrTree(L"enter"));
    app.Keys(VK_ESCAPE);
    EXPECT_TRUE(ShowsOrTree(L"escape"));

    // Apple is selected already; the click is there to move the focus into the list, so that the
    // arrow keys reach it.
    app.Find(L"Apple", ROLE_SYSTEM_LISTITEM).Click(GetParam());
    EXPECT_TRUE(ShowsOrTree(L"select Apple"));
    app.Keys(VK_DOWN);
    EXPECT_TRUE(ShowsOrTree(L"select Banana"));
    app.Keys(VK_DOWN);
    EXPECT_TRUE(ShowsOrTree(L"select Cherry"));
    app.Keys(VK_UP);
    EXPECT_TRUE(ShowsOrTree(L"select Banana"));
}

// Posted keys leave GetKeyState alone: the control sees Shift up, and Shift+Tab through
// IsDialogMessage moves forward.
TEST_P(DriverInput, ModifiersHoldOnlyWithRealInput)
{
    const bool real = GetParam() == Input::Real;
    Element uninstall = EnableUninstall();
    // A disabled window cannot take the keyboard focus, so the button had to be enabled first.
    uninstall.Focus();
    ASSERT_TRUE(uninstall.WaitState(STATE_SYSTEM_FOCUSED)) << app.Tree();
    EXPECT_EQ(app.Keys({VK_SHIFT, 'A'}), GetParam());
    // 65 is the key code of A. The same chord is reported with Shift down for real input and up
    // for posted input.
    EXPECT_TRUE(ShowsOrTree(real ? L"key 65 shift 1" : L"key 65 shift 0"));
    app.Keys('B');
    // Shift must have been released after the chord, so B reports it up on both paths.
    EXPECT_TRUE(ShowsOrTree(L"key 66 shift 0"));

    app.Keys({VK_SHIFT, VK_TAB});
    // From Uninstall, real Shift+Tab goes back to the check box, while the posted one acts as a
    // plain Tab and goes on to the list.
    Element expected = real ? app.Find(L"Allow removal") : app.Find(L"Fruits", ROLE_SYSTEM_LIST);
    EXPECT_TRUE(expected.WaitState(STATE_SYSTEM_FOCUSED)) << app.Tree();
}

TEST_P(DriverInput, AltF4ClosesTheWindow)
{
    // Unlike the Shift chords, this one has the same effect on both paths, and the program ends
    // with code 0.
    EXPECT_EQ(app.Keys({VK_MENU, VK_F4}), GetParam());
    EXPECT_EQ(app.WaitExit(), std::optional<DWORD>(0)) << app.Tree();
}

// ---- pictures ----

// The BGR colour of the capture at a screen point of window's client area.
COLORREF PixelAt(Platform::TBitmap& bitmap, HWND window, POINT screen)
{
    // The capture starts at the client area's top left corner, so client coordinates are also
    // bitmap coordinates. The point must lie within the captured area.
    ScreenToClient(window, &screen);
    // Each pixel takes four bytes, so x = 10 starts at byte 40 of its row.
    const uint8_t* p = bitmap.ScanLine(screen.y) + screen.x * 4;
    // The bytes are stored as blue, green, red, while RGB takes red first.
    return RGB(p[2], p[1], p[0]);
}

TEST_F(DriverTest, CaptureShowsTheClientAreaAsTheScreenDoes)
{
    Element uninstall = app.Find(L"Uninstall", ROLE_SYSTEM_PUSHBUTTON);
    RECT client{};
    GetClientRect(main, &client);
    auto shot = Driver::Capture(main);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height.
    ASSERT_EQ(shot->Width(), client.right);
    ASSERT_EQ(shot->Height(), client.bottom);
    EXPECT_EQ(PixelAt(*shot, main, {uninstall.Location().left + 2, uninstall.Location().top + 2}), RGB(200, 200, 200));

    EnableUninstall();
    // The enabled state can be seen in the tree before the button is repainted, so a new picture
    // is taken on every try until the colour has changed.
    EXPECT_TRUE(Driver::WaitFor([&] {
        shot = Driver::Capture(main);
        return PixelAt(*shot, main, {uninstall.Location().left + 2, uninstall.Location().top + 2}) == RGB(0, 95, 184);
    })) << "the enabled button is not blue in the capture";

    const std::wstring path = BinDir() + L"driver_target.png";
    // Removes the picture of an earlier run, so that the checks below can pass only with a file
    // written now.
    DeleteFileW(path.c_str());
    app.Screenshot(path);
    std::ifstream file(Platform::ToUtf8(path), std::ios::binary);   // the bin folder's name is ASCII
    // The extra parentheses around the first argument keep the line from being parsed as a
    // function declaration.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 100u);
    // These are the eight signature bytes with which every PNG file starts.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

// Off the screen the window is asked to draw itself, which under Wine only a window of the test's
// own process does.
LRESULT CALLBACK GreenWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The default procedure erases the background with the class brush, which is all the drawing
    // this window needs.
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(DriverTest, CaptureOfAWindowOffTheScreenAsksTheWindow)
{
    ASSERT_TRUE(SetWindowPos(main, nullptr, -3000, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    // A right edge below zero means that no part of the window is left on a screen starting at 0;
    // the position is polled until the move has taken effect.
    ASSERT_TRUE(Driver::WaitFor([&] { RECT r; GetWindowRect(main, &r); return r.right < 0; }));
    // The target's window belongs to another process, so the capture must raise an error and not
    // return an empty picture.
    EXPECT_THROW(Driver::Capture(main), Driver::Error);

    Platform::BrushHandle green(CreateSolidBrush(RGB(10, 200, 30)));
    WNDCLASSW wc{};
    wc.lpfnWndProc = GreenWindow;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = green.Get();
    wc.lpszClassName = L"DriverTestGreen";
    ASSERT_TRUE(RegisterClassW(&wc));
    // A popup without border or caption is all client area, so the capture must measure exactly
    // 120 by 80.
    Platform::WindowHandle own(CreateWindowExW(0, L"DriverTestGreen", L"", WS_POPUP | WS_VISIBLE, -3000, 0, 120, 80,
                                               nullptr, nullptr, wc.hInstance, nullptr));
    ASSERT_TRUE(own);
    auto shot = Driver::Capture(own.Get());
    ASSERT_EQ(shot->Width(), 120);
    ASSERT_EQ(shot->Height(), 80);
    // The middle pixel: row 40 of 80 and column 60 of 120, which starts at byte 240 of the row.
    const uint8_t* p = shot->ScanLine(40) + 60 * 4;
    EXPECT_EQ(RGB(p[2], p[1], p[0]), RGB(10, 200, 30));
    // The window has to be destroyed first, since a class cannot be unregistered while a window of
    // it exists.
    own.Reset();
    UnregisterClassW(L"DriverTestGreen", wc.hInstance);
}

} // namespace
