// What a screen reader gets from the lists and the scroll bar, asked through the windows' MSAA
// objects: the list with its items as simple elements (names, roles, selected, focused,
// off-screen, hidden), where they are, selecting them, and the WinEvents of key moves.
#include <gtest/gtest.h>
#include "Accessibility.h"
#include "ListSupport.h"
#include "Quen.ScrollBar.h"

using namespace Platform;
using namespace ListTest;
using ControlsTest::Pump;

TEST_F(ListWindows, AScreenReaderReadsTheListAndItsItems)
{
    TListForm f = ListOnForm(20);
    QNLinearStringsList& list = *f.List;
    list.SetAccessibleName(L"Running programs");
    ComPtr<IAccessible> object = ObjectOf(list.Handle());
    ASSERT_TRUE(object);
    EXPECT_EQ(AccRole(object.Get(), CHILDID_SELF), ROLE_SYSTEM_LIST);
    EXPECT_EQ(AccName(object.Get(), CHILDID_SELF), L"Running programs");
    long count = 0;
    ASSERT_EQ(object->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 20 + 2) << "the items, then the two scroll bars";
    ComPtr<IDispatch> none;
    EXPECT_EQ(object->get_accChild(ChildId(1), none.Put()), S_FALSE) << "an item is a simple element";
    EXPECT_EQ(AccName(object.Get(), 1), L"Process 0");
    EXPECT_EQ(AccName(object.Get(), 20), L"Process 19");
    EXPECT_EQ(AccRole(object.Get(), 3), ROLE_SYSTEM_LISTITEM);

    long first = AccState(object.Get(), 1);
    EXPECT_TRUE(first & STATE_SYSTEM_SELECTABLE);
    EXPECT_TRUE(first & STATE_SYSTEM_FOCUSABLE);
    EXPECT_FALSE(first & (STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED | STATE_SYSTEM_OFFSCREEN));
    EXPECT_TRUE(AccState(object.Get(), 20) & STATE_SYSTEM_OFFSCREEN) << "below the visible part";
    EXPECT_FALSE(AccState(object.Get(), CHILDID_SELF) & STATE_SYSTEM_MULTISELECTABLE);

    // Keys move the current item; a screen reader sees it selected and focused.
    list.SetFocus();
    list.Perform(CN_KEYDOWN, VK_DOWN);
    const long current = AccState(object.Get(), 1);
    EXPECT_TRUE(current & STATE_SYSTEM_SELECTED);
    EXPECT_TRUE(current & STATE_SYSTEM_FOCUSED);
    VARIANT focus;
    VariantInit(&focus);
    ASSERT_EQ(object->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.vt, VT_I4);
    EXPECT_EQ(focus.lVal, 1);
    list.Perform(CN_KEYDOWN, VK_END);
    EXPECT_TRUE(AccState(object.Get(), 1) & STATE_SYSTEM_OFFSCREEN);
    EXPECT_FALSE(AccState(object.Get(), 20) & STATE_SYSTEM_OFFSCREEN);
    EXPECT_TRUE(AccState(object.Get(), 20) & STATE_SYSTEM_FOCUSED);
    EXPECT_FALSE(AccState(object.Get(), 1) & STATE_SYSTEM_SELECTED);

    // Where an item is, and which item is at a point.
    const RECT shown = list.ItemDisplayRect(19);
    long x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(object->accLocation(&x, &y, &w, &h, ChildId(20)), S_OK);
    const POINT origin = list.ClientToScreen(POINT{shown.left, shown.top});
    EXPECT_EQ(x, origin.x);
    EXPECT_EQ(y, origin.y);
    EXPECT_EQ(w, shown.right - shown.left);
    EXPECT_EQ(h, 40);
    VARIANT hit;
    VariantInit(&hit);
    ASSERT_EQ(object->accHitTest(origin.x + 5, origin.y + 5, &hit), S_OK);
    EXPECT_EQ(hit.vt, VT_I4);
    EXPECT_EQ(hit.lVal, 20);

    // A screen reader selects an item.
    int selects = 0;
    list.OnItemSelect = [&](TObject*) { ++selects; };
    ASSERT_EQ(object->accSelect(SELFLAG_TAKESELECTION | SELFLAG_TAKEFOCUS, ChildId(18)), S_OK);
    EXPECT_EQ(list.ItemIndex(), 17);
    EXPECT_EQ(selects, 1);
    EXPECT_TRUE(AccState(object.Get(), 18) & STATE_SYSTEM_SELECTED);

    // Hidden items read as invisible and cannot be selected.
    list.SetItemVisible(2, false);
    EXPECT_TRUE(AccState(object.Get(), 3) & STATE_SYSTEM_INVISIBLE);
    EXPECT_NE(object->accSelect(SELFLAG_TAKESELECTION, ChildId(3)), S_OK);
    EXPECT_EQ(list.ItemIndex(), 17);

    // In a multiple selection items are added and removed one by one.
    list.SetMultiSelect(true);
    EXPECT_TRUE(AccState(object.Get(), CHILDID_SELF) & STATE_SYSTEM_MULTISELECTABLE);
    ASSERT_EQ(object->accSelect(SELFLAG_ADDSELECTION, ChildId(16)), S_OK);
    EXPECT_EQ(list.SelectedItemCount(), 2);
    ASSERT_EQ(object->accSelect(SELFLAG_REMOVESELECTION, ChildId(18)), S_OK);
    EXPECT_EQ(list.GetSelectedItems(), std::vector<int>{15});
}

namespace {
// A list whose key hook a test calls with the modifiers it wants (posted keys set none).
class TKeyList : public QNLinearStringsList {
public:
    TKeyList() : QNLinearStringsList(nullptr) {}
    using QNLinearStringsList::HandleKeyDown;
};
} // namespace

TEST_F(ListWindows, KeyMovesTellScreenReadersTheFocusAndTheSelection)
{
    auto* keyed = new TKeyList();
    TListForm f = ListOnForm(10, keyed);
    QNLinearStringsList& list = *f.List;
    list.SetFocus();
    TEventLog log;
    HWND window = list.Handle();
    list.Perform(CN_KEYDOWN, VK_DOWN);
    EXPECT_TRUE(log.WaitFor(EVENT_OBJECT_FOCUS, window, 1));
    EXPECT_TRUE(log.WaitFor(EVENT_OBJECT_SELECTION, window, 1));
    log.Take();
    list.Perform(CN_KEYDOWN, VK_NEXT);   // a page of five further
    EXPECT_TRUE(log.WaitFor(EVENT_OBJECT_FOCUS, window, 6));
    EXPECT_TRUE(log.WaitFor(EVENT_OBJECT_SELECTION, window, 6));
    // A multiple selection: the selection changed within the list.
    list.SetMultiSelect(true);
    log.Take();
    SetFocus(window);
    list.Perform(CN_KEYDOWN, VK_HOME);
    EXPECT_TRUE(log.WaitFor(EVENT_OBJECT_FOCUS, window, 1));
    // Shift+Down, with Shift given to the list's key hook as the keyboard would.
    log.Take();
    bool allow = true;
    keyed->HandleKeyDown(allow, VK_DOWN, ssShift);
    EXPECT_FALSE(allow);
    EXPECT_TRUE(log.WaitFor(EVENT_OBJECT_SELECTIONWITHIN, window, CHILDID_SELF));
    EXPECT_TRUE(log.WaitFor(EVENT_OBJECT_FOCUS, window, 2));
    // The focus arriving in the list names its current item.
    f.Form->SetFocus();
    log.Take();
    list.SetFocus();
    EXPECT_TRUE(log.WaitFor(EVENT_OBJECT_FOCUS, window, 2));
}

TEST_F(ListWindows, AScreenReaderReadsTheScrollBarsValue)
{
    TListForm f = ListOnForm(20);
    Quen::ScrollBar::QNScrollbar& bar = *f.List->VertScrollBar();
    ComPtr<IAccessible> object = ObjectOf(bar.Handle());
    ASSERT_TRUE(object);
    EXPECT_EQ(AccRole(object.Get(), CHILDID_SELF), ROLE_SYSTEM_SCROLLBAR);
    EXPECT_EQ(AccValue(object.Get(), CHILDID_SELF), L"0");
    EXPECT_FALSE(AccState(object.Get(), CHILDID_SELF) & STATE_SYSTEM_FOCUSABLE) << "the list takes the keys";
    TEventLog log;
    f.List->SetFocus();
    f.List->Perform(CN_KEYDOWN, VK_END);
    EXPECT_EQ(AccValue(object.Get(), CHILDID_SELF), std::to_wstring(bar.Value()));
    EXPECT_NE(bar.Value(), 0);
    // Reached as the list's child too.
    ComPtr<IAccessible> listObject = ObjectOf(f.List->Handle());
    EXPECT_EQ(AccRole(listObject.Get(), 20 + 2), ROLE_SYSTEM_SCROLLBAR);
}
