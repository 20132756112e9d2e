// The list and the scroll bar of ListTarget.exe driven from this process by real keys alone, and
// read back through the target's accessible tree and its WinEvents, as a screen reader meets them.
#include <gtest/gtest.h>
#include "ListSupport.h"
#include "Runtime.h"
#include "Strings.h"
#include "TestDriver.h"

using Driver::App;
using Driver::Element;
using namespace ListTest;

namespace {

std::wstring TargetExe() { return Platform::ExtractFilePath(Platform::ExeName()) + L"ListTarget.exe"; }

// Item index of the list (its child element index + 1).
Element Item(const Element& list, int index)
{
    for (Element& child : list.Children())
        if (child.ChildId() == index + 1) return child;
    return {};
}

std::vector<int> Selected(const Element& list)
{
    std::vector<int> out;
    for (Element& child : list.Children())
        if (child.ChildId() != CHILDID_SELF && child.Has(STATE_SYSTEM_SELECTED)) out.push_back(int(child.ChildId()) - 1);
    return out;
}

} // namespace

TEST_F(ListWindows, KeyboardAloneReachesAndOperatesTheList)
{
    App app = App::Start(TargetExe());
    app.WaitWindow(L"List target");
    Element list = app.Find(L"Processes", ROLE_SYSTEM_LIST);
    Element zoom = app.Find(L"Zoom", ROLE_SYSTEM_SCROLLBAR);
    ASSERT_TRUE(app.TabTo(list, 4)) << app.Tree();
    EXPECT_EQ(Item(list, 0).Name(), L"Process 0");
    EXPECT_EQ(Item(list, 0).Role(), ROLE_SYSTEM_LISTITEM);

    TEventLog events(app.Pid());
    app.Keys(VK_DOWN);
    EXPECT_TRUE(Item(list, 0).WaitState(STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED)) << app.Tree();
    EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_FOCUS, list.Window(), 1));
    EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_SELECTION, list.Window(), 1));

    app.Keys(VK_END);
    EXPECT_TRUE(Item(list, 19).WaitState(STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED)) << app.Tree();
    EXPECT_FALSE(Item(list, 19).Has(STATE_SYSTEM_OFFSCREEN)) << "scrolled into view";
    EXPECT_TRUE(Item(list, 0).Has(STATE_SYSTEM_OFFSCREEN));
    EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_FOCUS, list.Window(), 20));
    app.Keys(VK_PRIOR);   // five lines fit
    EXPECT_TRUE(Item(list, 14).WaitState(STATE_SYSTEM_SELECTED)) << app.Tree();
    app.Keys(VK_UP);
    EXPECT_TRUE(Item(list, 13).WaitState(STATE_SYSTEM_SELECTED)) << app.Tree();
    app.Keys(VK_HOME);
    EXPECT_TRUE(Item(list, 0).WaitState(STATE_SYSTEM_SELECTED)) << app.Tree();
    EXPECT_EQ(Selected(list), std::vector<int>{0});
    app.Keys(VK_ESCAPE);   // the list can be deselected
    EXPECT_TRUE(Item(list, 0).WaitState(STATE_SYSTEM_SELECTED, false));
    EXPECT_TRUE(Selected(list).empty());

    // Back to the scroll bar, which "+" and "-" move.
    app.Keys({VK_SHIFT, VK_TAB});
    ASSERT_TRUE(zoom.WaitState(STATE_SYSTEM_FOCUSED)) << app.Tree();
    app.Type(L"++");
    EXPECT_TRUE(zoom.WaitValue(L"2")) << zoom.Value();
    app.Type(L"-");
    EXPECT_TRUE(zoom.WaitValue(L"1")) << zoom.Value();
}

TEST_F(ListWindows, ShiftCtrlAndSpaceBuildAMultipleSelectionFromTheKeyboard)
{
    App app = App::Start(TargetExe(), L"--multi");
    app.WaitWindow(L"List target");
    Element list = app.Find(L"Processes", ROLE_SYSTEM_LIST);
    ASSERT_TRUE(app.TabTo(list, 4)) << app.Tree();
    EXPECT_TRUE(list.Has(STATE_SYSTEM_MULTISELECTABLE));
    app.Keys(VK_DOWN);
    ASSERT_TRUE(Item(list, 0).WaitState(STATE_SYSTEM_SELECTED));
    app.Keys({VK_SHIFT, VK_DOWN});
    app.Keys({VK_SHIFT, VK_DOWN});
    EXPECT_TRUE(Item(list, 2).WaitState(STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED)) << app.Tree();
    EXPECT_EQ(Selected(list), (std::vector<int>{0, 1, 2}));
    app.Keys({VK_SHIFT, VK_UP});
    EXPECT_TRUE(Item(list, 2).WaitState(STATE_SYSTEM_SELECTED, false)) << "Shift+Up takes the last one back";
    // Ctrl moves the focus on without touching the selection; Space adds the item.
    app.Keys({VK_CONTROL, VK_DOWN});
    app.Keys({VK_CONTROL, VK_DOWN});
    app.Keys({VK_CONTROL, VK_DOWN});
    EXPECT_TRUE(Item(list, 4).WaitState(STATE_SYSTEM_FOCUSED)) << app.Tree();
    EXPECT_EQ(Selected(list), (std::vector<int>{0, 1}));
    app.Keys(VK_SPACE);
    EXPECT_TRUE(Item(list, 4).WaitState(STATE_SYSTEM_SELECTED)) << app.Tree();
    EXPECT_EQ(Selected(list), (std::vector<int>{0, 1, 4}));
    app.Keys({VK_CONTROL, 'A'});
    EXPECT_TRUE(Item(list, 19).WaitState(STATE_SYSTEM_SELECTED)) << app.Tree();
    EXPECT_EQ(Selected(list).size(), 20u);
}
