// The lists' selection model and keys without a window: what the current item and the selection
// become after key presses (with Shift and Ctrl, in single and multiple selection, over hidden
// items), the item count and visibility rules, the scroll bar's value range, and the lists and
// the bar in a stored window description.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Description.h"
#include "Forms.h"
#include "ListSupport.h"
#include "Quen.DrawList.h"
#include "Quen.ScrollBar.h"
#include "Strings.h"

using namespace Platform;
using namespace Quen::DrawList;
using Quen::ScrollBar::QNScrollbar;
using ListTest::SelectionText;

namespace {

// A strings list whose key hook and layout a test can call.
class TList : public QNLinearStringsList {
public:
    TList() : QNLinearStringsList(nullptr) {}
    // True when the list kept the key for itself.
    bool Key(WORD key, TShiftState shift = 0)
    {
        bool allow = true;
        HandleKeyDown(allow, key, shift);
        return !allow;
    }
    void Layout() { UpdateRects(); }
};

TOwnedPtr<TList> MakeList(int count, bool multi = false)
{
    TOwnedPtr<TList> list(new TList());
    TStringList lines;
    for (int i = 0; i < count; ++i) lines.Add(L"Item " + std::to_wstring(i));
    list->SetItems(lines);
    list->SetMultiSelect(multi);
    list->SetPageSizeAutoCalc(false);
    list->SetPageSize(3);
    return list;
}


struct Press {
    WORD key;
    TShiftState shift = 0;
    bool kept = true;   // the list keeps the key from the focus navigation
};

class ListModel : public ControlsTest::KitControls {};

} // namespace

TEST_F(ListModel, KeysMoveTheCurrentItemAndTheSelection)
{
    struct Case {
        const char* name;
        bool multi;
        std::vector<int> hidden;
        int start;
        std::vector<Press> keys;
        std::string selection;
        int current;
    };
    const Case cases[] = {
        {"Down selects the next item alone", false, {}, 2, {{VK_DOWN}}, "{3}", 3},
        {"Shift changes nothing in a single selection", false, {}, 2, {{VK_DOWN, ssShift}}, "{3}", 3},
        {"Shift+Down extends by a line", true, {}, 2, {{VK_DOWN, ssShift}, {VK_DOWN, ssShift}}, "{2,3,4}", 4},
        {"Shift+Up back over the selection deselects it", true, {}, 2,
         {{VK_DOWN, ssShift}, {VK_DOWN, ssShift}, {VK_UP, ssShift}}, "{2,3}", 3},
        {"Shift+Up past the start extends the other way", true, {}, 4,
         {{VK_DOWN, ssShift}, {VK_UP, ssShift}, {VK_UP, ssShift}}, "{3,4}", 3},
        {"Shift+Down never selects a hidden item", true, {3}, 2, {{VK_DOWN, ssShift}}, "{2,4}", 4},
        {"Shift+Page Down adds the target", true, {3, 5}, 2, {{VK_NEXT, ssShift}}, "{2,7}", 7},
        {"a plain key after Shift selects one again", true, {}, 2, {{VK_DOWN, ssShift}, {VK_DOWN}}, "{4}", 4},
        {"Shift+Right off the line adds the target", true, {}, 2, {{VK_RIGHT, ssShift}}, "{2,3}", 3},
        {"Shift+Left back onto a selected item drops the one left", true, {}, 2,
         {{VK_RIGHT, ssShift}, {VK_LEFT, ssShift}}, "{2}", 2},
        {"Shift from no item selects the first", true, {}, -1, {{VK_DOWN, ssShift}}, "{0}", 0},
        {"Ctrl moves through a multiple selection, Space adds", true, {}, 2,
         {{VK_DOWN, ssCtrl}, {VK_DOWN, ssCtrl}, {VK_SPACE}}, "{2,4}", 4},
        {"Space removes the current item again", true, {}, 2, {{VK_DOWN, ssCtrl}, {VK_SPACE}, {VK_SPACE}}, "{2}", 3},
        {"Ctrl in a single selection is a plain move", false, {}, 2, {{VK_DOWN, ssCtrl}}, "{3}", 3},
        {"Ctrl+A selects every visible item, the last one current", true, {9}, 2, {{'A', ssCtrl}}, "{0,1,2,3,4,5,6,7,8}", 8},
        {"Ctrl+A does nothing in a single selection", false, {}, 2, {{'A', ssCtrl, false}}, "{2}", 2},
        {"Home and End skip hidden items", false, {0, 9}, 5, {{VK_END}}, "{8}", 8},
        {"Home", false, {0, 9}, 5, {{VK_HOME}}, "{1}", 1},
        {"Page Down moves a page", false, {}, 0, {{VK_NEXT}}, "{3}", 3},
        {"Page Up stops at the first item", false, {}, 2, {{VK_PRIOR}}, "{0}", 0},
        {"Down at the end stays", false, {}, 9, {{VK_DOWN}}, "{9}", 9},
        {"from no item Down starts at the first visible one", false, {0}, -1, {{VK_DOWN}}, "{1}", 1},
        {"from no item End goes to the last", false, {}, -1, {{VK_END}}, "{9}", 9},
        {"Esc keeps the selection without CanDeselect", false, {}, 4, {{VK_ESCAPE}}, "{4}", 4},
    };
    for (const Case& c : cases) {
        auto list = MakeList(10, c.multi);
        for (int i : c.hidden) list->SetItemVisible(i, false);
        list->SetItemIndex(c.start);
        for (const Press& p : c.keys) EXPECT_EQ(list->Key(p.key, p.shift), p.kept) << c.name << ": key " << p.key;
        EXPECT_EQ(SelectionText(*list), c.selection) << c.name;
        EXPECT_EQ(list->ItemIndex(), c.current) << c.name;
        for (int i : c.hidden) EXPECT_FALSE(list->ItemSelected(i)) << c.name << ": hidden " << i;
    }
}

TEST_F(ListModel, WhichKeysTheListKeeps)
{
    auto list = MakeList(5);
    list->SetItemIndex(1);
    EXPECT_FALSE(list->Key(VK_TAB)) << "Tab moves the focus on";
    EXPECT_FALSE(list->Key(VK_RETURN));
    EXPECT_TRUE(list->Key(VK_ESCAPE));
    EXPECT_EQ(list->ItemIndex(), 1);
    list->SetCanDeselect(true);
    EXPECT_TRUE(list->Key(VK_ESCAPE));
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_EQ(list->SelectedItemCount(), 0);

    // A key left out of AllowUseKeys is not the list's.
    list->SetItemIndex(1);
    list->SetAllowUseKeys(list->AllowUseKeys().Exclude(Quen::Types::QNSpecialUsageKey::Down));
    EXPECT_FALSE(list->Key(VK_DOWN));
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_TRUE(list->Key(VK_UP));
    EXPECT_EQ(list->ItemIndex(), 0);

    list->SetKeyboardNavigation(false);
    EXPECT_FALSE(list->Key(VK_UP));
    EXPECT_FALSE(list->Key(VK_END));
    EXPECT_EQ(list->ItemIndex(), 0);
}

TEST_F(ListModel, LineKeysMoveByTheItemsOfALine)
{
    // Items of 100 x 40 in a 338-pixel row: three a line (the default list less the bar's room).
    auto list = MakeList(10);
    list->SetFullLine(false);
    list->SetItemWidth(100);
    list->Layout();
    ASSERT_EQ(list->SelectLineItemCount(), 3);
    list->SetItemIndex(1);
    list->Key(VK_DOWN);
    EXPECT_EQ(list->ItemIndex(), 4);
    list->Key(VK_RIGHT);
    EXPECT_EQ(list->ItemIndex(), 5);
    // Shift+Down over a line with the row selection: the items passed are selected with it.
    list->SetMultiSelect(true);
    list->Key(VK_DOWN, ssShift);
    EXPECT_EQ(SelectionText(*list), "{5,6,7,8}");
    EXPECT_EQ(list->ItemIndex(), 8);
    // Without the row selection Shift+Down adds the target alone.
    list->SetItemIndex(1);
    list->SetKeyboardUpDownSelectRow(false);
    list->Key(VK_DOWN, ssShift);
    EXPECT_EQ(SelectionText(*list), "{1,4}");
    // In columns the line keys are Left and Right.
    list->SetOrientation(QNOrientation::Horizontal);
    list->SetItemHeight(40);
    list->Layout();
    EXPECT_TRUE(list->SelectLineIsColumn());
    const int perColumn = list->SelectLineItemCount();
    ASSERT_GT(perColumn, 1);
    list->SetItemIndex(0);
    list->Key(VK_RIGHT);
    EXPECT_EQ(list->ItemIndex(), perColumn);
    list->Key(VK_DOWN);
    EXPECT_EQ(list->ItemIndex(), perColumn + 1);
}

TEST_F(ListModel, TheCurrentItemAndTheItemCount)
{
    auto list = MakeList(5);
    int selects = 0, hovers = 0;
    std::vector<int> indexAtSelect;
    list->OnItemSelect = [&](TObject*) {
        ++selects;
        indexAtSelect.push_back(list->ItemIndex());
    };
    list->OnItemHover = [&](TObject*) { ++hovers; };

    list->SetItemIndex(2);
    EXPECT_EQ(SelectionText(*list), "{2}");
    list->SetItemIndex(7);    // beyond the items
    list->SetItemIndex(-2);
    EXPECT_EQ(list->ItemIndex(), 2);
    list->SetItemVisible(4, false);
    list->SetItemIndex(4);    // hidden
    EXPECT_EQ(list->ItemIndex(), 2);
    list->SetItemSelected(4, true);
    EXPECT_FALSE(list->ItemSelected(4));
    EXPECT_EQ(selects, 0) << "the program's own changes raise no selection event";

    // A new count while an item is current: one event, with nothing current any more.
    list->SetItemIndexHover(1);
    list->Items()->Add(L"Item 5");
    EXPECT_EQ(list->ItemCount(), 6);
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(indexAtSelect, std::vector<int>{-1});
    EXPECT_EQ(hovers, 1);
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_EQ(list->ItemIndexHover(), -1);
    EXPECT_EQ(list->SelectedItemCount(), 0);
    EXPECT_TRUE(list->ItemVisible(4)) << "every item is visible again";
    // Without a current item the count changes quietly.
    list->Items()->Delete(0);
    EXPECT_EQ(selects, 1);

    // Hiding the current item leaves nothing current.
    list->SetItemIndex(3);
    list->SetItemVisible(3, false);
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_FALSE(list->ItemSelected(3));
    list->ClearHidden();
    EXPECT_TRUE(list->ItemVisible(3));

    list->SetVisibility({0, 1}, false, true);
    EXPECT_FALSE(list->ItemVisible(0));
    EXPECT_FALSE(list->ItemVisible(1));
    list->SetVisibility({2}, false, true);   // everything shown first
    EXPECT_TRUE(list->ItemVisible(0));
    EXPECT_FALSE(list->ItemVisible(2));

    // Tags stay with their items and read 0 out of range.
    list->SetItemTag(1, 42);
    EXPECT_EQ(list->ItemTag(1), 42);
    EXPECT_EQ(list->ItemTag(99), 0);
    list->SetItemTag(-1, 5);
}

TEST_F(ListModel, TheScrollBarsValueStaysInItsRange)
{
    TOwnedPtr<QNScrollbar> bar(new QNScrollbar(nullptr));
    int changes = 0, userChanges = 0;
    bar->OnChangeValue = [&](TObject*) { ++changes; };
    bar->OnChange = [&](TObject*) { ++userChanges; };
    bar->SetValue(150);
    EXPECT_EQ(bar->Value(), 100);
    EXPECT_EQ(changes, 1);
    bar->SetValue(150);   // already at the end
    EXPECT_EQ(changes, 1);

    // Min above Max pulls Max and Value up.
    bar->SetMin(300);
    EXPECT_EQ(bar->Max(), 300);
    EXPECT_EQ(bar->Value(), 300);
    EXPECT_EQ(changes, 2);
    // Max below Min pulls Min and Value down: the range never turns inside out.
    bar->SetMax(50);
    EXPECT_EQ(bar->Min(), 50);
    EXPECT_EQ(bar->Value(), 50);
    bar->SetMin(0);
    bar->SetMax(100);
    EXPECT_EQ(bar->Value(), 50);
    EXPECT_EQ(userChanges, 0) << "no change of the program's is the user's";

    // Steps and page sizes of 0 or less are ignored.
    bar->SetSmallChange(0);
    bar->SetSmallChange(-3);
    EXPECT_EQ(bar->SmallChange(), 1);
    bar->SetPageSize(0);
    EXPECT_EQ(bar->PageSize(), 1);

    // The fixed thumb length is checked against the bar's length along its track.
    bar->SetCustomScrollbarSize(100);
    EXPECT_EQ(bar->CustomScrollbarSize(), 100);
    bar->SetCustomScrollbarSize(225);
    EXPECT_EQ(bar->CustomScrollbarSize(), 100) << "not shorter than the bar";
    bar->SetOrientation(QNOrientation::Horizontal);
    EXPECT_EQ(bar->Width(), 225);
    EXPECT_EQ(bar->Height(), 12);
    bar->SetCustomScrollbarSize(150);
    EXPECT_EQ(bar->CustomScrollbarSize(), 150) << "a horizontal bar's length is its width";
    // Scaled and back, from its 96-dpi value.
    bar->SetCustomScrollbarSize(33);
    bar->ScaleToPixelsPerInch(144);
    EXPECT_EQ(bar->CustomScrollbarSize(), 50);   // 49.5, rounded
    bar->ScaleToPixelsPerInch(96);
    EXPECT_EQ(bar->CustomScrollbarSize(), 33);
}

TEST_F(ListModel, AStoredWindowDescriptionNamesTheListAndTheBar)
{
    // As the wizard's processes page describes its list.
    const wchar_t* text = LR"(object Wizard: TForm
  object Process_Names: QNLinearStringsList
    Align = Client
    MarginsFill.Around = 10
    CanDeselect = True
    ItemMargins.Around = 5
    ItemWidth = 150
    Wrap = True
    SpacingRow = 8
    SpacingColumn = 8
    PageSize = 2
    PageSizeAutoCalc = True
    NoOutOfBoundsDraw = True
    Font.Height = -22
    Items.Text = "Orbitune.exe"
  end
  object Zoom: QNScrollbar
    Orientation = Horizontal
    Width = 200
    Height = 12
    Value = 50
    Min = 10
    Max = 40
  end
end
)";
    TOwnedPtr<TForm> form(new TForm(nullptr));
    form->ReadDescription(text);
    auto* list = dynamic_cast<QNLinearStringsList*>(form->FindComponent(L"Process_Names"));
    auto* zoom = dynamic_cast<QNScrollbar*>(form->FindComponent(L"Zoom"));
    ASSERT_TRUE(list && zoom);
    EXPECT_EQ(list->ItemCount(), 1);
    EXPECT_EQ(list->Items()->Text(), L"Orbitune.exe\r\n");
    EXPECT_TRUE(list->CanDeselect());
    EXPECT_EQ(list->ItemMargins()->Around(), 5);
    EXPECT_EQ(list->MarginsFill()->Around(), 10);
    EXPECT_EQ(list->TextFont()->Height(), -22);
    EXPECT_TRUE(list->FullLine());
    EXPECT_EQ(list->ItemHeight(), 40);
    // Read in any order, the value ends inside the range once the description is complete.
    EXPECT_EQ(zoom->Orientation(), QNOrientation::Horizontal);
    EXPECT_EQ(zoom->Width(), 200) << "a bar read from a description keeps its stored size";
    EXPECT_EQ(zoom->Min(), 10);
    EXPECT_EQ(zoom->Value(), 40);

    const std::wstring written = WriteDescription(*form);
    EXPECT_NE(written.find(L"NoOutOfBoundsDraw = True"), std::wstring::npos) << "always written";
    EXPECT_NE(written.find(L"Animation = True"), std::wstring::npos) << "always written";
    EXPECT_NE(written.find(L"Items.Text = \"Orbitune.exe\\r\\n\""), std::wstring::npos) << ToUtf8(written);
    EXPECT_EQ(written.find(L"ItemHeight"), std::wstring::npos) << "defaults are not written";
    EXPECT_EQ(written.find(L"FullLine"), std::wstring::npos);
    TOwnedPtr<TForm> copy(new TForm(nullptr));
    copy->ReadDescription(written);
    auto* again = dynamic_cast<QNLinearStringsList*>(copy->FindComponent(L"Process_Names"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ItemCount(), 1);
    EXPECT_EQ(again->ItemMargins()->Around(), 5);
}
