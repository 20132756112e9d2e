// The popup menu's rules without windows: the layout of its rows, where it opens on the screen,
// the keys' way over separators and disabled entries, which executions close the chain, radio
// entries, and the stored form of its entries (also when the bytes are cut or lie about counts).
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Errors.h"
#include "KitClasses.h"
#include "Quen.PopupMenu.h"
#include "Quen.ThemeManager.h"

using namespace Quen::PopupMenu;
using Platform::TOwnedPtr;

namespace {

// The default text needs 20 + 60 + 20 = 100 pixels, well under the 215 minimum, so a test that
// sets no width of its own cannot change the menu's width by accident.
QNMenuRow Entry(int textWidth = 60) { QNMenuRow r; r.TextWidth = textWidth; return r; }
QNMenuRow Separator() { QNMenuRow r; r.Separator = true; return r; }
// Built from a normal entry with one flag turned, as Hidden() is, so a test that sees it skipped
// knows which flag was the reason.
QNMenuRow Disabled() { QNMenuRow r = Entry(); r.Enabled = false; return r; }
QNMenuRow Hidden() { QNMenuRow r = Entry(); r.Visible = false; return r; }

// Zero stands for an entry that is not shown: the layout keeps a rectangle for it, with no height.
int Height(const RECT& r) { return r.bottom - r.top; }

// Only the tests that construct menu objects use this fixture; the layout, placement, key and
// closing rules are free functions over plain values and run without it.
class MenuLogic : public ::testing::Test {
protected:
    // Runs once for the whole suite, so its tests share one theme manager. A test that changes the
    // manager's settings has to put them back, or the tests after it build their menus under other
    // settings.
    static void SetUpTestSuite()
    {
        Quen::ThemeManager::CreateThemeManager();
        Quen::RegisterKitClasses();
    }
};

} // namespace

// A height is twice the 5 pixel margin plus the rows shown: entry, separator, entry gives 10 + 35
// + 1 + 35 = 81. The total counts a separator that is drawn but not one that is dropped, and a
// hidden entry does not part two separators, so the second of them still counts as a repeat.
TEST(MenuLayout, SeparatorsThatOpenFollowOrEndTheMenuTakeNoRoom)
{
    struct Case {
        const char* name;
        std::vector<QNMenuRow> rows;
        std::vector<int> heights;   // per entry, 0: not shown
        int total, height;
    };
    const std::vector<Case> cases = {
        {"plain", {Entry(), Entry()}, {35, 35}, 2, 80},
        {"first is a separator", {Separator(), Entry(), Entry()}, {0, 35, 35}, 2, 80},
        {"two in a row", {Entry(), Separator(), Separator(), Entry()}, {35, 1, 0, 35}, 3, 81},
        {"last is a separator", {Entry(), Separator()}, {35, 0}, 1, 45},
        {"hidden between separators", {Entry(), Separator(), Hidden(), Separator(), Entry()}, {35, 1, 0, 0, 35}, 3, 81},
        {"empty menu", {}, {}, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at the first row, with no limit on the number of rows (-1) and no minimum from a
        // button.
        const QNMenuLayout l = LayoutMenu(c.rows, 0, -1, 0);
        // Dropped entries keep their place in the result, so an index into Bounds is also the
        // index of the menu entry.
        ASSERT_EQ(l.Bounds.size(), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(Height(l.Bounds[i]), c.heights[i]) << "entry " << i;
        EXPECT_EQ(l.Total, c.total);
        EXPECT_EQ(l.Height, c.height);
    }
}

// Without columns the text starts at 20 and has 20 after it; a check column and an icon column
// each move it 35 to the right, giving 55 and 90. A shortcut adds its own width and a gap of 20:
// 20 + 100 + 20 + 60 + 20 = 220, just over the 215 minimum. One entry that needs a column moves
// the text of every entry.
TEST(MenuLayout, ColumnsAndWidthFollowTheWidestEntry)
{
    QNMenuRow checked = Entry(50);
    checked.Checkable = true;
    QNMenuRow icon = Entry(40);
    icon.HasImage = true;
    QNMenuRow shortcut = Entry(100);
    shortcut.ShortcutWidth = 60;
    QNMenuRow sub = Entry(30);
    sub.HasSubItems = true;
    // Keeps the check column out of this case, so the text stays at 20 and only the arrow is in
    // play.
    sub.Checkable = false;
    sub.ArrowWidth = 16;
    struct Case {
        const char* name;
        std::vector<QNMenuRow> rows;
        int minimum;
        int width, textLeft;
    };
    const std::vector<Case> cases = {
        {"narrow entries keep the minimum width", {Entry(10)}, 0, 215, 20},
        {"a long text widens the menu", {Entry(10), Entry(300)}, 0, 20 + 300 + 20, 20},
        {"the width is the widest entry, not the last", {Entry(300), Entry(10)}, 0, 340, 20},
        {"check column", {checked, Entry(10)}, 0, 215, 55},
        {"check and icon columns: every text in one column", {checked, icon, Entry(10)}, 0, 215, 90},
        {"shortcut", {shortcut}, 0, 20 + 100 + 20 + 60 + 20, 20},
        {"submenu arrow", {sub, Entry(250)}, 0, 290, 20},
        {"a drop-down button's width wins", {Entry(10)}, 400, 400, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QNMenuLayout l = LayoutMenu(c.rows, 0, -1, c.minimum);
        EXPECT_EQ(l.Width, c.width);
        // In the column cases the last entry is a plain one, so this shows that the column made
        // for another entry moved its text too.
        EXPECT_EQ(l.TextLeft.back(), c.textLeft);
        // Every entry's hit rectangle spans the final width.
        for (const RECT& b : l.Bounds) EXPECT_EQ(b.right, c.width - 10);
    }
}

// With offset 3 and a limit of 4, rows 3 to 6 get a height and the other eight get none. The total
// stays 12, while the menu's height covers only the four rows shown: 10 + 140 = 150.
TEST(MenuLayout, ScrollingShowsAWindowOfRows)
{
    std::vector<QNMenuRow> rows(12, Entry());
    const QNMenuLayout l = LayoutMenu(rows, 3, 4, 0);
    EXPECT_EQ(l.Shown, 4);
    EXPECT_EQ(l.Total, 12);
    EXPECT_EQ(l.Height, 10 + 4 * 35);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(Height(l.Bounds[size_t(i)]) > 0, i >= 3 && i < 7) << i;
    // The first row shown begins right below the margin, not at its place in the full list, which
    // would be 5 + 3 * 35 = 110.
    EXPECT_EQ(l.Bounds[3].top, 5);
    // An offset past the end still shows the last row.
    EXPECT_EQ(LayoutMenu(rows, 40, 4, 0).Shown, 1);
}

TEST(MenuLayout, AtAMonitorsScaleEverySizeIsRoundedFromIts96DpiValue)
{
    struct Case {
        double scale;
        int entry, margin, separator, minimum, textLeft;
    };
    for (const Case& c : std::vector<Case>{{1.0, 35, 5, 1, 215, 55}, {1.25, 44, 6, 1, 269, 69},
                                           {1.5, 53, 8, 2, 323, 83}, {2.0, 70, 10, 2, 430, 110}}) {
        SCOPED_TRACE(c.scale);
        const QNMenuMetrics m = QNMenuMetrics::At(c.scale);
        QNMenuRow checked = Entry(10);
        checked.Checkable = true;
        const QNMenuLayout l = LayoutMenu({checked, Separator(), Entry(10)}, 0, -1, 0, m);
        EXPECT_EQ(Height(l.Bounds[0]), c.entry);
        EXPECT_EQ(Height(l.Bounds[1]), c.separator);
        EXPECT_EQ(l.Height, 2 * c.margin + 2 * c.entry + c.separator);
        EXPECT_EQ(l.Width, c.minimum);
        EXPECT_EQ(l.TextLeft[2], c.textLeft);
        // Scrolling counts rows of the scaled height.
        const QNMenuPlacement p = PlaceMenu(POINT{0, 0}, 0, 200, 10000, 100, RECT{0, 0, 1000, 600}, m);
        // The drop point is at the top, so the whole 600 pixels lie below it. At 1.5 that leaves
        // (600 - 16) / 53, so 11 full rows; a row that fits only in part is not counted.
        EXPECT_EQ(p.MaxRows, (600 - 2 * c.margin) / c.entry);
    }
}

// Sideways, a menu that would pass the right edge ends at flipX instead: 1200 + 215 is over 1280,
// so it starts at 1200 - 215 = 985. For a submenu flipX is not the drop point, hence 1000 - 215 =
// 785. Downwards, 700 + 290 is over 760, so it opens upward at 410. Only when neither side has
// room does it scroll: of 300 above and 460 below it takes the 460, and (460 - 10) / 35 gives 12
// rows. Clamping to the work area comes last.
TEST(MenuPlacement, FlipsAroundTheDropPointThenStaysInTheWorkArea)
{
    const RECT work{0, 0, 1280, 760};
    const RECT shifted{-1920, 0, 0, 1040};   // a monitor left of the primary one
    struct Case {
        const char* name;
        RECT work;
        POINT drop;
        // The height passed in is that of all rows, 10 + 35 per row here, so 8 rows are 290;
        // maxRows is how many of them the placement lets show.
        int flipX, width, height, rows;
        POINT at;
        bool upward, scroll;
        int maxRows;
    };
    const std::vector<Case> cases = {
        {"fits below and right", work, {100, 100}, 100, 215, 290, 8, {100, 100}, false, false, 8},
        {"right edge: flips left of the drop point", work, {1200, 100}, 1200, 215, 290, 8, {985, 100}, false, false, 8},
        {"submenu at the right edge: left of its parent", work, {1250, 100}, 1000, 215, 80, 2, {785, 100}, false, false, 2},
        {"flipped past the left edge: clamped", work, {400, 100}, 400, 1000, 80, 2, {0, 100}, false, false, 2},
        {"bottom edge: opens upward", work, {100, 700}, 100, 215, 290, 8, {100, 410}, true, false, 8},
        {"no room either way: scrolls on the larger side", work, {100, 300}, 100, 215, 10 + 30 * 35, 30,
         {100, 300}, false, true, 12},
        {"a drop point below the work area: one row at least, inside it", work, {100, 790}, 100, 215, 80, 2,
         {100, 680}, true, false, 2},
        {"a drop point at the very bottom with a long menu: one row", RECT{0, 0, 1280, 40}, {100, 40}, 100, 215,
         500, 14, {100, 0}, true, true, 1},
        {"negative desktop origin", shifted, {-100, 500}, -100, 215, 80, 2, {-315, 500}, false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QNMenuPlacement p = PlaceMenu(c.drop, c.flipX, c.width, c.height, c.rows, c.work);
        EXPECT_EQ(p.Position.x, c.at.x);
        EXPECT_EQ(p.Position.y, c.at.y);
        EXPECT_EQ(p.Upward, c.upward);
        EXPECT_EQ(p.Scroll, c.scroll);
        EXPECT_EQ(p.MaxRows, c.maxRows);
    }
}

// A step that finds nothing further stays where it is; there is no wrapping, so 5 by 1 is 5 and 0
// by -1 is 0. A start outside the list, such as -1 for no hover or 99, enters from the end the
// step comes from: down gives the first selectable entry, up the last.
TEST(MenuKeys, StepOnlyOntoSelectableEntries)
{
    // 0 entry, 1 separator, 2 disabled, 3 hidden, 4 entry, 5 entry, 6 disabled
    const std::vector<QNMenuRow> rows = {Entry(), Separator(), Disabled(), Hidden(), Entry(), Entry(), Disabled()};
    struct Case {
        int from, step, to;
    };
    const std::vector<Case> cases = {
        {0, 1, 4}, {4, 1, 5}, {5, 1, 5}, {5, -1, 4}, {4, -1, 0}, {0, -1, 0},
        {-1, 1, 0}, {-1, -1, 5}, {99, 1, 0}, {99, -1, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(StepSelectable(rows, c.from, c.step), c.to) << c.from << " by " << c.step;
    EXPECT_EQ(FirstSelectable(rows), 0);
    EXPECT_EQ(LastSelectable(rows), 5);
    // With nothing to select the answer is -1, which callers must not use as an index.
    EXPECT_EQ(FirstSelectable({Separator(), Disabled()}), -1);
}

// The distance decides, in both directions: from 2, entry 1 is one away and entry 4 two, so 1
// wins; from 3 it is the other way round. An index past the end, as after the menu shrank, goes to
// the last selectable entry, while -1 means nothing was remembered and stays -1.
TEST(MenuKeys, ARememberedHoverMovesToTheNearestSelectableEntry)
{
    const std::vector<QNMenuRow> rows = {Separator(), Entry(), Disabled(), Disabled(), Entry(), Separator()};
    struct Case {
        int remembered, valid;
    };
    const std::vector<Case> cases = {
        {-1, -1}, {1, 1}, {0, 1}, {2, 1}, {3, 4}, {5, 4}, {40, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(NearestSelectable(rows, c.remembered), c.valid) << c.remembered;
    EXPECT_EQ(NearestSelectable({Separator()}, 0), -1);
}

// One setting decides: onExecute when there is a handler, otherwise onCheck for a check entry,
// otherwise onNoExecute. In each case the deciding flag is the opposite of the other two, so
// reading the wrong one gives the wrong answer.
TEST(MenuClose, TheRuleComesFromTheKindOfEntry)
{
    struct Case {
        bool onClick, autoCheck, onExecute, onCheck, onNoExecute, closes;
    };
    const std::vector<Case> cases = {
        {true, false, true, false, false, true},    // a handler: CloseOnExecute
        {true, true, false, true, true, false},     // a handler wins over AutoCheck
        {false, true, true, false, true, false},    // a check entry: CloseOnCheck
        {false, true, false, true, false, true},
        {false, false, false, false, true, true},   // nothing to run: CloseOnNoExecuteClick
        {false, false, true, true, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClosesOnExecute(c.onClick, c.autoCheck, c.onExecute, c.onCheck, c.onNoExecute), c.closes);
}

// A group is a run of adjacent radio entries; no group number is stored. Entry 2 is plain and ends
// both runs, so checking 1 clears 0 but leaves 3, and checking 4 clears 3 but leaves 1.
TEST_F(MenuLogic, RadioEntriesUncheckTheirNeighboursUpToTheFirstOtherEntry)
{
    TOwnedPtr<QNPopupMenu> menu(new QNPopupMenu(nullptr));
    // radio a, radio b, plain, radio c, radio d
    for (bool radio : {true, true, false, true, true}) menu->Items()->AddNew()->SetRadioItem(radio);
    auto item = [&](int i) { return menu->Items()->GetItem(i); };
    item(0)->SetChecked(true);
    item(3)->SetChecked(true);
    item(1)->SetChecked(true);
    EXPECT_FALSE(item(0)->Checked());
    EXPECT_TRUE(item(1)->Checked());
    EXPECT_TRUE(item(3)->Checked());   // past the plain entry
    item(4)->SetChecked(true);
    EXPECT_FALSE(item(3)->Checked());
    EXPECT_TRUE(item(1)->Checked());
}

// The menu owns its entries as components as well as listing them, and both sides must agree:
// freeing an entry takes it out of the list and moves later ones down, so "Three" goes from 2 to
// 1, and Clear leaves no component behind. Searching by text respects case, and an index out of
// range gives null.
TEST_F(MenuLogic, ItemListOperations)
{
    TOwnedPtr<QNPopupMenu> menu(new QNPopupMenu(nullptr));
    QNPopupItems& items = *menu->Items();
    for (const wchar_t* t : {L"One", L"Two", L"Three"}) items.AddNew()->SetText(t);
    EXPECT_EQ(items.Count(), 3);
    EXPECT_EQ(items.IndexOf(L"Two"), 1);
    EXPECT_EQ(items.IndexOf(L"two"), -1);
    EXPECT_EQ(items.GetItem(2)->MenuIndex(), 2);
    EXPECT_EQ(items.GetItem(7), nullptr);
    EXPECT_EQ(items.GetItem(0)->Owner(), menu.get());
    // An entry freed by itself leaves the list.
    items.GetItem(1)->Free();
    EXPECT_EQ(items.Count(), 2);
    EXPECT_EQ(items.IndexOf(L"Three"), 1);
    items.Clear();
    EXPECT_EQ(items.Count(), 0);
    EXPECT_EQ(menu->ComponentCount(), 0);
}

// The entries cover a text entry with an icon, a separator and a disabled entry with sub-items, so
// nesting is stored along with the flags.
TEST_F(MenuLogic, StoredEntriesComeBackWithTheirSubItems)
{
    TOwnedPtr<QNPopupMenu> menu(new QNPopupMenu(nullptr));
    QNPopupItem* open = menu->Items()->AddNew();
    open->SetText(L"Open");
    open->SetShortcut(L"Ctrl+O");
    open->SetTag(42);
    open->Image()->SetSelectSegoe(L"\xE8E5");
    open->Image()->SetEnabled(true);
    menu->Items()->AddNew()->SetIsSeparator(true);
    QNPopupItem* recent = menu->Items()->AddNew();
    recent->SetText(L"Recent");
    recent->SetEnabled(false);
    recent->Items()->AddNew()->SetText(L"a.txt");
    QNPopupItem* b = recent->Items()->AddNew();
    b->SetText(L"b.txt");
    b->SetAutoCheck(true);
    b->SetChecked(true);

    TOwnedPtr<QNPopupMenu> copy(new QNPopupMenu(nullptr));
    copy->Items()->ReadData(menu->Items()->WriteData());
    ASSERT_EQ(copy->Items()->Count(), 3);
    const QNPopupItem* o = copy->Items()->GetItem(0);
    EXPECT_EQ(o->Text(), L"Open");
    EXPECT_EQ(o->Shortcut(), L"Ctrl+O");
    EXPECT_EQ(o->Tag(), 42);
    EXPECT_TRUE(o->Image()->Enabled());
    EXPECT_EQ(o->Image()->SelectSegoe(), L"\xE8E5");
    EXPECT_TRUE(copy->Items()->GetItem(1)->IsSeparator());
    const QNPopupItem* r = copy->Items()->GetItem(2);
    EXPECT_FALSE(r->Enabled());
    ASSERT_EQ(r->GetMenuItemCount(), 2);
    EXPECT_EQ(r->GetMenuItem(1)->Text(), L"b.txt");
    EXPECT_TRUE(r->GetMenuItem(1)->Checked());
    // The sub-items read back belong to the copy's own entry, not to the one they were written
    // from, so the two menus can be freed independently.
    EXPECT_EQ(r->GetMenuItem(1)->Owner(), r);
}

// Reading is all or nothing: bad data throws and the old entries stay. The same menu serves all
// cases in turn, so whatever one failed read left behind would also fail the checks that follow.
TEST_F(MenuLogic, BadStoredEntriesAreRefusedAndLeaveTheListAsItWas)
{
    TOwnedPtr<QNPopupMenu> menu(new QNPopupMenu(nullptr));
    menu->Items()->AddNew()->SetText(L"Kept");
    std::vector<uint8_t> good;
    {
        TOwnedPtr<QNPopupMenu> source(new QNPopupMenu(nullptr));
        source->Items()->AddNew()->SetText(L"A");
        source->Items()->AddNew()->SetText(L"B");
        good = source->Items()->WriteData();
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Two entries are announced, but the data ends inside the last one, so the fault shows only
    // after the first entry could be read.
    std::vector<uint8_t> cut(good.begin(), good.end() - 3);
    std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0x7F};   // two billion entries in four bytes
    std::vector<uint8_t> negative = {0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    std::vector<uint8_t> longText = good;
    longText[8] = 0xFF;                                       // the first entry's name length
    const std::vector<Case> cases = {
        {"cut short", cut}, {"count beyond the bytes", huge}, {"negative count", negative},
        {"bytes after the last entry", trailing}, {"a text longer than the data", longText}, {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(menu->Items()->ReadData(c.bytes), Platform::Exception);
        ASSERT_EQ(menu->Items()->Count(), 1);
        EXPECT_EQ(menu->Items()->GetItem(0)->Text(), L"Kept");
        // Counts components besides list entries: an entry created before the fault was met and
        // then not freed would show here, though the list looks right.
        EXPECT_EQ(menu->ComponentCount(), 1);
    }
}

// The settings live in the shared manager and are changed for this test, then put back further
// down. The checks in between are EXPECTs, which carry on after a failure, so the restoring lines
// are still reached.
TEST_F(MenuLogic, TheThemeManagerGivesAKitMenuTheSystemMenuSettings)
{
    auto& manager = Quen::ThemeManager::ThemeManager();
    TOwnedPtr<QNPopupMenu> menu(new QNPopupMenu(nullptr));
    manager.SystemMenuAnimation = Quen::ThemeManager::QNAnimateSelection::Square;
    manager.SystemMenuFlat = true;
    manager.SystemMenuEnableBorder = false;
    manager.SystemMenuEnableRadius = false;
    manager.ProcessSystemMenu(menu.get());
    EXPECT_EQ(menu->AnimationType(), Quen::ThemeManager::QNAnimateSelection::Square);
    EXPECT_TRUE(menu->FlatMenu());
    EXPECT_FALSE(menu->EnableBorder());
    EXPECT_FALSE(menu->EnableRadius());
    manager.SystemMenuAnimation = Quen::ThemeManager::QNAnimateSelection::Linear;
    manager.SystemMenuFlat = false;
    manager.SystemMenuEnableBorder = true;
    manager.SystemMenuEnableRadius = true;
    // Anything else is left alone.
    TOwnedPtr<QNPopupItem> item(new QNPopupItem(nullptr));
    manager.ProcessSystemMenu(item.get());
    // Null is accepted: the call has only to return.
    manager.ProcessSystemMenu(nullptr);
    EXPECT_TRUE(item->EnableBorder());
}
