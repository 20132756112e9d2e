// The scroll bar on a shown form: resting and expanding, the arrow buttons with their repeat, the
// thumb drag, the keys "-" and "+", and what ends a press (the button going up, the capture going
// elsewhere); what it paints.
#include <gtest/gtest.h>
#include "CountedWaits.h"
#include "ListSupport.h"
#include "Quen.ScrollBar.h"

using namespace Platform;
using namespace ListTest;
using ControlsTest::BufferPixel;
using ControlsTest::Pump;
using ControlsTest::PumpUntil;
using Quen::Colors::QNControlState;
using Quen::ScrollBar::QNScrollbar;
using Quen::ScrollBar::ScrollbarDragValue;

namespace {

struct TBarForm {
    TOwnedPtr<TForm> Form;
    QNScrollbar* Bar = nullptr;
};

// The default bar (vertical, 12 x 225, 0..100) at the top left of a shown form.
TBarForm BarOnForm()
{
    TBarForm b;
    b.Form = ControlsTest::ShownForm(300, 260);
    b.Bar = new QNScrollbar(b.Form.get());
    b.Bar->SetParent(b.Form.get());
    Pump(20);
    return b;
}

POINT Middle(const RECT& r)
{
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

} // namespace

TEST_F(ListWindows, TheBarRestsSlimAndExpandsUnderThePointer)
{
    TBarForm b = BarOnForm();
    QNScrollbar& bar = *b.Bar;
    EXPECT_TRUE(bar.Minimised());
    // Resting: a thumb of half the thickness on the far side, the track faded out.
    RECT thumb = bar.VisibleThumbRect();
    EXPECT_EQ(thumb.left, 6);
    EXPECT_EQ(thumb.right, 9);
    EXPECT_EQ(bar.TrackFade(), 0);
    MouseMove(bar, 6, 100);
    EXPECT_FALSE(bar.Minimised());
    thumb = bar.VisibleThumbRect();
    EXPECT_EQ(thumb.left, 3);
    EXPECT_EQ(thumb.right, 9);
    ASSERT_TRUE(PumpUntil([&] { return bar.TrackFade() == 255; }, 10000)) << bar.TrackFade();
    const auto& d = bar.DrawColors();
    EXPECT_EQ(BufferPixel(bar.FrontBuffer(), 6, Middle(bar.ThumbRect()).y), d.ForeGround()) << "the thumb";
    EXPECT_EQ(BufferPixel(bar.FrontBuffer(), 6, 200), d.BackGroundInterior()) << "the track, faded in";
    EXPECT_EQ(BufferPixel(bar.FrontBuffer(), 6, bar.Button2Rect().top + 5), d.ForeGround()) << "the arrow";
    bar.Perform(CM_MOUSELEAVE);
    EXPECT_TRUE(bar.Minimised());
    ASSERT_TRUE(PumpUntil([&] { return bar.TrackFade() == 0; }, 10000));
    EXPECT_EQ(BufferPixel(bar.FrontBuffer(), 6, 200), d.BackGround());
    EXPECT_EQ(BufferPixel(bar.FrontBuffer(), 6, bar.Button2Rect().top + 5), d.BackGround()) << "no arrows at rest";
    bar.SetPreferLeftSide(true);
    EXPECT_EQ(bar.VisibleThumbRect().left, 3);
    EXPECT_EQ(bar.VisibleThumbRect().right, 6);
    // In the theme's colours: the thumb 75 darker than the raised background in the light theme.
    EXPECT_EQ(d.ForeGround(), Quen::Colors::ChangeColorLight(d.BackGroundInterior(), -75));
}

TEST_F(ListWindows, AHeldArrowStepsAtOnceThenAfterHalfASecondThenQuickly)
{
    TBarForm b = BarOnForm();
    QNScrollbar& bar = *b.Bar;
    // Each step with the frames of the frame clock that came before it: the clock ticks every
    // 10 ms at the most, so a wait of half a second takes some fifty, a repeat of 50 ms five.
    std::vector<ULONGLONG> times;
    std::vector<int> framesAt;
    TestSupport::TFrameCounter frames;
    int userChanges = 0;
    bar.OnChangeValue = [&](TObject*) {
        times.push_back(GetTickCount64());
        framesAt.push_back(frames.Frames());
    };
    bar.OnChange = [&](TObject*) { ++userChanges; };
    const POINT down = Middle(bar.Button2Rect());
    MouseMove(bar, down.x, down.y);
    SendMessageW(bar.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(down.x, down.y));
    EXPECT_EQ(bar.Value(), 1) << "one step at once";
    EXPECT_TRUE(bar.Repeating());
    ASSERT_TRUE(PumpUntil([&] { return bar.Value() >= 4; }, 10000)) << bar.Value();
    ASSERT_GE(times.size(), 4u);
    EXPECT_GE(times[1] - times[0], 450u) << "the repeat waits half a second";
    EXPECT_LT(framesAt[3] - framesAt[2], 25) << "then comes every 50 ms";
    EXPECT_EQ(userChanges, int(times.size()));
    // Another window takes the mouse: the repeat ends with the press.
    ReleaseCapture();
    EXPECT_FALSE(bar.Repeating());
    EXPECT_NE(bar.InteractionState(), QNControlState::Press);
    const int64_t stopped = bar.Value();
    ASSERT_TRUE(TestSupport::PumpPastTimer(600));   // past a first repeat's half second
    EXPECT_EQ(bar.Value(), stopped);

    // The start button steps down; the button going up ends the repeat too.
    const POINT up = Middle(bar.Button1Rect());
    MouseMove(bar, up.x, up.y);
    SendMessageW(bar.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(up.x, up.y));
    EXPECT_EQ(bar.Value(), stopped - 1);
    SendMessageW(bar.Handle(), WM_LBUTTONUP, 0, At(up.x, up.y));
    EXPECT_FALSE(bar.Repeating());
    ASSERT_TRUE(TestSupport::PumpPastTimer(600));
    EXPECT_EQ(bar.Value(), stopped - 1);
}

TEST_F(ListWindows, DraggingTheThumbFollowsThePointerUntilThePressEnds)
{
    TBarForm b = BarOnForm();
    QNScrollbar& bar = *b.Bar;
    MouseMove(bar, 6, 60);
    SendMessageW(bar.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(6, 60));
    ASSERT_TRUE(bar.Dragging());
    EXPECT_EQ(bar.Value(), 0) << "a press alone does not move it";
    MouseMove(bar, 6, 112, MK_LBUTTON);
    EXPECT_EQ(bar.Value(), ScrollbarDragValue(112, 0, 225, bar.ThumbLength(), 0, 100, 0));
    EXPECT_EQ(bar.Value(), 50);
    MouseMove(bar, 6, 400, MK_LBUTTON);   // far below: the end
    EXPECT_EQ(bar.Value(), 100);
    // The capture goes elsewhere (a dialog opened): the drag is over.
    ReleaseCapture();
    EXPECT_FALSE(bar.Dragging());
    MouseMove(bar, 6, 60);
    EXPECT_EQ(bar.Value(), 100);

    // Without buttons there is no drag; the keys still work.
    bar.SetValue(30);
    bar.SetEnableButtons(false);
    MouseMove(bar, 6, 100);
    SendMessageW(bar.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(6, 100));
    EXPECT_FALSE(bar.Dragging());
    SendMessageW(bar.Handle(), WM_LBUTTONUP, 0, At(6, 100));
    int userChanges = 0;
    bar.OnChange = [&](TObject*) { ++userChanges; };
    SendMessageW(bar.Handle(), WM_CHAR, L'+', 0);
    EXPECT_EQ(bar.Value(), 31);
    bar.SetSmallChange(5);
    SendMessageW(bar.Handle(), WM_CHAR, L'-', 0);
    EXPECT_EQ(bar.Value(), 26);
    EXPECT_EQ(userChanges, 2);
}

TEST_F(ListWindows, TheListsBarsAreNoTabStopsAndTheirChangesReachTheList)
{
    TListForm f = ListOnForm(20);
    QNLinearStringsList& list = *f.List;
    QNScrollbar& bar = *list.VertScrollBar();
    EXPECT_FALSE(bar.TabStop());
    EXPECT_TRUE(list.TabStop());
    EXPECT_FALSE(list.HorzScrollBar()->TabStop());
    // The user scrolls with the bar: the list shows the items from there.
    bar.Perform(WM_CHAR, L'+');
    EXPECT_EQ(bar.Value(), 48) << "a line (40 + 8) a step";
    EXPECT_EQ(list.ItemDisplayRect(1).top, 0);
    EXPECT_FALSE(list.ItemInBounds(0));
    EXPECT_TRUE(list.ItemInBounds(1));
}
