// The lists on a shown form: hover and clicks with Ctrl and Shift, the pointer after the items
// changed under it, painting (the strings within their lines, the text when there is nothing),
// the scroll bars that appear, scrolling into view, and the wheel with and without its glide.
#include <gtest/gtest.h>
#include "AnimationSupport.h"
#include "Application.h"
#include "CountedWaits.h"
#include "FrameClock.h"
#include "ListSupport.h"
#include "Quen.Animation.Component.h"

using namespace Platform;
using namespace ListTest;
using ControlsTest::BufferPixel;
using ControlsTest::Pump;
using ControlsTest::PumpUntil;
using Quen::ScrollBar::QNScrollbar;

namespace {

// The colours in a rectangle of a bitmap.
int ColourCount(const TBitmap& bitmap, const RECT& r)
{
    std::vector<Quen::Colors::TColor> seen;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const auto c = BufferPixel(bitmap, x, y);
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
        }
    return int(seen.size());
}

} // namespace

TEST_F(ListWindows, TheHoveredItemFollowsThePointerAndForgetsItemsThatWent)
{
    TListForm f = ListOnForm(5);
    QNLinearStringsList& list = *f.List;
    int hovers = 0;
    list.OnItemHover = [&](TObject*) { ++hovers; };
    const POINT fourth = ItemCentre(4);
    MouseMove(list, fourth.x, fourth.y);
    EXPECT_EQ(list.ItemIndexHover(), 4);
    EXPECT_EQ(list.ItemHoverLocalPosition().y, 20);
    EXPECT_EQ(hovers, 1);
    MouseMove(list, fourth.x, fourth.y + 26);   // the gap below the last item
    EXPECT_EQ(list.ItemIndexHover(), -1);
    EXPECT_EQ(hovers, 1) << "leaving the items raises no event";

    // The items shrink under the pointer: the item it pointed at is gone.
    MouseMove(list, fourth.x, fourth.y);
    list.Items()->SetText(L"one\ntwo");
    EXPECT_EQ(list.ItemIndexHover(), -1);
    MouseMove(list, fourth.x, fourth.y);
    EXPECT_EQ(list.ItemIndexHover(), -1);
    const POINT second = ItemCentre(1);
    MouseMove(list, second.x, second.y);
    EXPECT_EQ(list.ItemIndexHover(), 1);
    // The same without a paint in between: what the last paint saw is not trusted.
    list.SetItemCount(1);
    MouseMove(list, second.x, second.y);
    EXPECT_LT(list.ItemIndexHover(), list.ItemCount());
    EXPECT_EQ(list.ItemIndexHover(), -1);
    // Leaving the list clears the hovered item.
    const POINT first = ItemCentre(0);
    MouseMove(list, first.x, first.y);
    EXPECT_EQ(list.ItemIndexHover(), 0);
    list.Perform(CM_MOUSELEAVE);
    EXPECT_EQ(list.ItemIndexHover(), -1);
}

TEST_F(ListWindows, ClicksWithCtrlAndShiftBuildAMultipleSelection)
{
    TListForm f = ListOnForm(8);
    QNLinearStringsList& list = *f.List;
    list.SetItemHeight(20);   // all eight in view
    list.SetMultiSelect(true);
    std::vector<int> events;
    list.OnItemSelect = [&](TObject*) { events.push_back(list.ItemIndex()); };
    auto click = [&](int item, WPARAM keys = 0, bool right = false) {
        const RECT r = list.ItemDisplayRect(item);
        MouseClick(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2, keys, right);
    };
    struct Step { const char* name; int item; WPARAM keys; bool right; std::string selection; int current; };
    const Step steps[] = {
        {"a click selects one", 1, 0, false, "{1}", 1},
        {"Ctrl+click adds and keeps the rest", 3, MK_CONTROL, false, "{1,3}", 3},
        {"Shift+click adds the range from the current item", 5, MK_SHIFT, false, "{1,3,4,5}", 5},
        {"a right click on a selected item keeps the selection", 4, 0, true, "{1,3,4,5}", 5},
        {"Ctrl+click takes one out", 1, MK_CONTROL, false, "{3,4,5}", 1},
        {"a click on a selected item selects it alone", 4, 0, false, "{4}", 4},
        {"Ctrl+click adds again", 6, MK_CONTROL, false, "{4,6}", 6},
        {"a click on the current item of a multiple selection selects it alone", 6, 0, false, "{6}", 6},
        {"a right click elsewhere selects that item alone", 7, 0, true, "{7}", 7},
    };
    for (const Step& s : steps) {
        click(s.item, s.keys, s.right);
        EXPECT_EQ(SelectionText(list), s.selection) << s.name;
        EXPECT_EQ(list.ItemIndex(), s.current) << s.name;
    }
    EXPECT_EQ(events, (std::vector<int>{1, 3, 5, 1, 4, 6, 6, 7}));
    click(7);   // already alone: nothing changes
    EXPECT_EQ(events.size(), 8u);

    // A hidden item inside a Shift range stays out of it.
    list.SetItemVisible(6, false);
    click(2);
    click(7, MK_SHIFT);
    EXPECT_EQ(SelectionText(list), "{2,3,4,5,7}");
    list.ClearHidden();

    // A click on empty space: nothing without CanDeselect, the selection cleared with it.
    list.Items()->SetText(L"a\nb\nc");
    click(1);
    events.clear();
    MouseClick(list, 100, 200);
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_TRUE(events.empty());
    list.SetCanDeselect(true);
    MouseClick(list, 100, 200);
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(list.SelectedItemCount(), 0);
    EXPECT_EQ(events, std::vector<int>{-1});

    // In a single selection Ctrl and Shift change nothing of a click.
    list.SetMultiSelect(false);
    click(0);
    click(2, MK_CONTROL);
    EXPECT_EQ(SelectionText(list), "{2}");
    click(0, MK_SHIFT);
    EXPECT_EQ(SelectionText(list), "{0}");
}

TEST_F(ListWindows, ClickAndDoubleClickEvents)
{
    TListForm f = ListOnForm(3);
    QNLinearStringsList& list = *f.List;
    std::vector<std::string> log;
    list.OnItemClick = [&](TObject*) { log.push_back("item click " + std::to_string(list.ItemIndex())); };
    list.OnClick = [&](TObject*) { log.push_back("click"); };
    list.OnItemDoubleClick = [&](TObject*) { log.push_back("double " + std::to_string(list.ItemIndex())); };
    const POINT p = ItemCentre(2);
    MouseClick(list, p.x, p.y);
    SendMessageW(list.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(p.x, p.y));
    SendMessageW(list.Handle(), WM_LBUTTONUP, 0, At(p.x, p.y));
    EXPECT_EQ(log, (std::vector<std::string>{"item click 2", "click", "double 2", "item click 2", "click"}));
}

TEST_F(ListWindows, AClickAfterTheWheelScrolledMeansTheItemUnderThePointerNow)
{
    TListForm f = ListOnForm(20);
    QNLinearStringsList& list = *f.List;
    QNScrollbar& bar = *list.VertScrollBar();
    ASSERT_TRUE(bar.Visible()) << "twenty lines overflow the list";
    const POINT first = ItemCentre(0);
    MouseMove(list, first.x, first.y);
    ASSERT_EQ(list.ItemIndexHover(), 0);
    Wheel(list, -WHEEL_DELTA);   // towards the user: down
    const int notch = WheelNotch(list);
    ASSERT_TRUE(PumpUntil([&] { return bar.Value() == notch; })) << bar.Value();
    // No move since: the press alone says where.
    SendMessageW(list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(first.x, first.y));
    SendMessageW(list.Handle(), WM_LBUTTONUP, 0, At(first.x, first.y));
    EXPECT_EQ(list.ItemIndex(), (first.y + notch) / 48);
}

TEST_F(ListWindows, KeysScrollTheCurrentItemIntoView)
{
    TListForm f = ListOnForm(20);
    QNLinearStringsList& list = *f.List;
    QNScrollbar& bar = *list.VertScrollBar();
    list.SetFocus();
    const RECT client = list.ItemsClientRect();
    EXPECT_EQ(list.PageSize(), 5) << "full lines of 40 with 8 between in 238 pixels";
    list.Perform(CN_KEYDOWN, VK_END);
    EXPECT_EQ(list.ItemIndex(), 19);
    RECT shown = list.ItemDisplayRect(19);
    EXPECT_EQ(shown.bottom, client.bottom) << "scrolled just far enough";
    EXPECT_TRUE(list.ItemInBounds(19));
    EXPECT_FALSE(list.ItemInBounds(0));
    list.Perform(CN_KEYDOWN, VK_PRIOR);
    EXPECT_EQ(list.ItemIndex(), 14);
    list.Perform(CN_KEYDOWN, VK_HOME);
    EXPECT_EQ(bar.Value(), 0);
    EXPECT_EQ(list.ItemDisplayRect(0).top, client.top);
    // A scroll range once made stays when the items shrink while the list is at the top.
    const int64_t range = bar.Max();
    list.Items()->SetText(L"just one");
    EXPECT_EQ(bar.Max(), range);
    EXPECT_TRUE(bar.Visible());
}

TEST_F(ListWindows, TheBarsShowOnlyForItemsThatOverflow)
{
    TListForm f = ListOnForm(3);
    QNLinearStringsList& list = *f.List;
    EXPECT_FALSE(list.VertScrollBar()->Visible());
    EXPECT_FALSE(list.HorzScrollBar()->Visible());
    list.Items()->SetLines(Lines(10));
    ASSERT_TRUE(list.VertScrollBar()->Visible());
    // Ten rows end at 472; the list's client area is 250 high; 100 more to scroll past the end.
    EXPECT_EQ(list.VertScrollBar()->Max(), 472 - 250 + 100);
    EXPECT_EQ(list.VertScrollBar()->BoundsRect().left, 350 - 12);
    EXPECT_EQ(list.VertScrollBar()->Height(), 250);
    // Items wider than the list: the horizontal bar too, beside the vertical one.
    list.SetFullLine(false);
    list.SetItemWidth(500);
    ASSERT_TRUE(list.HorzScrollBar()->Visible());
    EXPECT_EQ(list.HorzScrollBar()->Max(), 500 - 350 + 100);
    EXPECT_EQ(list.HorzScrollBar()->BoundsRect().top, 250 - 12);
    EXPECT_EQ(list.HorzScrollBar()->Width(), 350 - 12);
    list.SetShowScrollbars(false);
    EXPECT_FALSE(list.VertScrollBar()->Visible());
    EXPECT_FALSE(list.HorzScrollBar()->Visible());
    EXPECT_EQ(list.ItemsClientRect().right, 350) << "without bars the items have the whole width";
}

TEST_F(ListWindows, StringsStayInsideTheirLinesAndTheEmptyTextShowsWhenNothingIs)
{
    TListForm f = ListOnForm(2);
    QNLinearStringsList& list = *f.List;
    list.SetItemCount(4);   // more items than lines
    Pump(20);
    const TBitmap& buffer = list.FrontBuffer();
    const RECT line0{5, 5, 300, 35}, empty3{5, 3 * 48 + 5, 300, 3 * 48 + 35};
    EXPECT_GT(ColourCount(buffer, line0), 1) << "a line's text";
    EXPECT_EQ(ColourCount(buffer, empty3), 1) << "an item without a line is only its colour";
    EXPECT_EQ(BufferPixel(buffer, 100, 3 * 48 + 20), list.DrawColors().BackGroundInterior());

    // Nothing to show: the text, in the middle.
    list.SetNoItemsOutputText(L"Nothing is running");
    list.Items()->Clear();
    Pump(20);
    const RECT middle{20, 100, 318, 140}, top{20, 10, 318, 60};
    EXPECT_GT(ColourCount(list.FrontBuffer(), middle), 1);
    EXPECT_EQ(ColourCount(list.FrontBuffer(), top), 1);
    list.SetNoItemsOutputText(L"");
    Pump(20);
    EXPECT_EQ(ColourCount(list.FrontBuffer(), middle), 1) << "only the background";
}

TEST_F(ListWindows, SelectedAndHoveredItemsBlendTheAccentIn)
{
    TListForm f = ListOnForm(4);
    QNLinearStringsList& list = *f.List;
    const auto& d = list.DrawColors();
    using Quen::Colors::ColorBlend;
    list.SetItemIndex(1);
    const POINT hovered = ItemCentre(2);
    MouseMove(list, hovered.x, hovered.y);   // painted at once
    const TBitmap& buffer = list.FrontBuffer();
    EXPECT_EQ(BufferPixel(buffer, 300, 4), d.BackGroundInterior());
    EXPECT_EQ(BufferPixel(buffer, 300, 48 + 4), ColorBlend(d.BackGroundInterior(), d.Accent(), 75));
    EXPECT_EQ(BufferPixel(buffer, 300, 96 + 4), ColorBlend(d.BackGroundInterior(), d.Accent(), 35));
    EXPECT_EQ(BufferPixel(buffer, 300, 44), d.BackGround()) << "the spacing shows the list";
}

// ---- the wheel ----

namespace {
// Items that overflow both ways: 20 rows of 500 x 40.
TListForm WideList()
{
    TListForm f = ListOnForm(20);
    f.List->SetFullLine(false);
    f.List->SetItemWidth(500);
    return f;
}
} // namespace

TEST_F(ListWindows, AnItemWiderThanTheViewShowsItsStart)
{
    TListForm f = WideList();
    QNLinearStringsList& list = *f.List;
    QNScrollbar& h = *list.HorzScrollBar();
    list.SetFocus();
    list.Perform(CN_KEYDOWN, VK_DOWN);
    list.Perform(CN_KEYDOWN, VK_DOWN);
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_EQ(h.Value(), 0) << "the view does not swing to the item's far end";
    h.SetValue(100);
    list.Perform(CN_KEYDOWN, VK_DOWN);
    EXPECT_EQ(h.Value(), 0);
    EXPECT_EQ(list.ItemDisplayRect(2).left, list.ItemsClientRect().left);
}

TEST_F(ListWindows, TheWheelScrollsTheRightBarByItsStep)
{
    TListForm f = WideList();
    QNLinearStringsList& list = *f.List;
    QNScrollbar& v = *list.VertScrollBar();
    QNScrollbar& h = *list.HorzScrollBar();
    const int notch = WheelNotch(list);
    ASSERT_GT(notch, 0);
    // With the prefix's animations off the glide jumps to its end in its first frame; a notch the
    // list does not take moves nothing in the frames after it.
    AnimationTest::TAnimationSetting jump(false);
    Wheel(list, -WHEEL_DELTA);
    ASSERT_TRUE(PumpUntil([&] { return v.Value() == notch; })) << v.Value();
    Wheel(list, WHEEL_DELTA);
    ASSERT_TRUE(PumpUntil([&] { return v.Value() == 0; })) << v.Value();
    Wheel(list, WHEEL_DELTA);   // at the top already
    ASSERT_TRUE(TestSupport::PumpFrames(3));
    EXPECT_EQ(v.Value(), 0);
    Wheel(list, -2 * WHEEL_DELTA);   // two notches in one message
    ASSERT_TRUE(PumpUntil([&] { return v.Value() == 2 * notch; })) << v.Value();
    // Shift scrolls sideways, as far as the range goes.
    Wheel(list, -WHEEL_DELTA, MK_SHIFT);
    ASSERT_TRUE(PumpUntil([&] { return h.Value() == std::min<int64_t>(notch, h.Max()); })) << h.Value();
    // With Ctrl the wheel is not the list's (zoom is someone else's business).
    Wheel(list, -WHEEL_DELTA, MK_CONTROL);
    ASSERT_TRUE(TestSupport::PumpFrames(3));
    EXPECT_EQ(v.Value(), 2 * notch);
    list.SetHandleScrolling(false);
    Wheel(list, -WHEEL_DELTA);
    ASSERT_TRUE(TestSupport::PumpFrames(3));
    EXPECT_EQ(v.Value(), 2 * notch);
    // Without the glide the value moves at once.
    list.SetHandleScrolling(true);
    list.SetScrollAnimation(false);
    Wheel(list, WHEEL_DELTA);
    EXPECT_EQ(v.Value(), notch);
}

TEST_F(ListWindows, WithoutAVerticalRangeTheWheelScrollsSideways)
{
    TListForm f = ListOnForm(2);
    QNLinearStringsList& list = *f.List;
    list.SetFullLine(false);
    list.SetItemWidth(900);
    ASSERT_EQ(list.VertScrollBar()->Max(), 0);
    list.SetScrollAnimation(false);
    Wheel(list, -WHEEL_DELTA);
    EXPECT_EQ(list.HorzScrollBar()->Value(), std::min<int64_t>(WheelNotch(list), list.HorzScrollBar()->Max()));
}

class ListWheelGlide : public ListWindows {
protected:
    AnimationTest::TAnimationSetting Animations{true};
};

TEST_F(ListWheelGlide, NotchesInQuickSuccessionAddUpInTheRunningGlide)
{
    TListForm f = ListOnForm(40);
    QNLinearStringsList& list = *f.List;
    QNScrollbar& v = *list.VertScrollBar();
    const int notch = WheelNotch(list);
    Wheel(list, -WHEEL_DELTA);
    ASSERT_TRUE(list.AnimationY()->Running());
    EXPECT_EQ(list.AnimationY()->EndValue(), notch);
    Wheel(list, -WHEEL_DELTA);
    EXPECT_EQ(list.AnimationY()->EndValue(), 2 * notch) << "from the running glide's end, not from where it is";
    ASSERT_TRUE(PumpUntil([&] { return !list.AnimationY()->Running(); }, 5000));
    EXPECT_EQ(v.Value(), 2 * notch);
    // A glide towards beyond the end stops at the end.
    for (int i = 0; i < 20; ++i) Wheel(list, -WHEEL_DELTA);
    EXPECT_EQ(list.AnimationY()->EndValue(), v.Max());
    // The user taking the bar stops the glide where it is.
    v.Perform(WM_CHAR, L'-');
    EXPECT_FALSE(list.AnimationY()->Running());
}

namespace {
// A list that notes what arrives while a step of its glide runs.
class TWatchedList : public QNLinearStringsList {
public:
    TWatchedList() : QNLinearStringsList(nullptr) {}
    int* WheelsInStep = nullptr;
    int* Wheels = nullptr;
    int* Steps = nullptr;
    std::function<void()> BeforeFirstStep;

protected:
    void ScrollAnimationStep(QNScrollbar& bar, int value) override
    {
        if (++*Steps == 1 && BeforeFirstStep) BeforeFirstStep();
        FInStep = true;
        QNLinearStringsList::ScrollAnimationStep(bar, value);
        FInStep = false;
    }
    void WndProc(TMessage& m) override
    {
        if (m.Msg == WM_MOUSEWHEEL) ++*(FInStep ? WheelsInStep : Wheels);
        QNLinearStringsList::WndProc(m);
    }

private:
    bool FInStep = false;
};
} // namespace

TEST_F(ListWheelGlide, AGlideStepLetsNoOtherMessageIn)
{
    int wheelsInStep = 0, wheels = 0, steps = 0;
    auto* list = new TWatchedList();
    list->WheelsInStep = &wheelsInStep;
    list->Wheels = &wheels;
    list->Steps = &steps;
    TListForm f = ListOnForm(40, list);
    // Inside the first step another notch and a close of the whole window are waiting; neither
    // may run until the step is over.
    bool closed = false;
    TUtilityWindow closer([&](UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg != WM_APP) return false;
        f.Form.reset();
        closed = true;
        return true;
    });
    list->BeforeFirstStep = [&] {
        const POINT screen = list->ClientToScreen(POINT{50, 50});
        PostMessageW(list->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(-WHEEL_DELTA))), At(screen.x, screen.y));
        PostMessageW(closer.Handle(), WM_APP, 0, 0);
    };
    Wheel(*list, -WHEEL_DELTA);
    ASSERT_TRUE(PumpUntil([&] { return closed; }, 5000));
    EXPECT_EQ(wheelsInStep, 0);
    EXPECT_EQ(wheels, 2) << "the second notch came after the step";
    EXPECT_EQ(FrameClock().SubscriberCount(), 0u);
    ASSERT_TRUE(TestSupport::PumpFrames(5));   // nothing of the freed list may run any more
}

TEST_F(ListWindows, AListGoingAwayWithTheFocusAndTheMousePaintsNoMore)
{
    TListForm f = ListOnForm(20);
    QNLinearStringsList& list = *f.List;
    list.SetMultiSelect(true);
    list.SetFocus();
    const POINT p = ItemCentre(1);
    MouseMove(list, p.x, p.y);
    SendMessageW(list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(p.x, p.y));   // holds the capture
    ASSERT_EQ(GetCapture(), list.Handle());
    // Its scroll bars go first, then its window: the focus and the capture leave a list that
    // can no longer paint.
    int paintsWhileGoing = 0;
    list.OnAfterDrawItems = [&](TObject*) { paintsWhileGoing += list.IsDestroying(); };
    f.Form.reset();
    EXPECT_EQ(paintsWhileGoing, 0);
}
