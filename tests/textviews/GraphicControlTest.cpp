// Graphic controls (no window of their own) on a plain form and on a kit control: where they
// paint, what a change repaints, alignment, and how a kit parent makes them part of its pixels.
#include "Quen.Layouts.h"
#include "StdControls.h"
#include "TextViewsSupport.h"

using namespace Platform;
using namespace ControlsTest;
using namespace TextViewsTest;

namespace {
constexpr TColor White = 0xFFFFFF, Red = 0x0000FF, Blue = 0xFF0000, Green = 0x00FF00;

// Fills far more than its bounds (the parent clips it) and marks its own top-left corner.
class TGraphicProbe : public TGraphicControl {
public:
    TGraphicProbe(TComponent* owner, TColor fill) : TGraphicControl(owner), Fill(fill) {}
    TColor Fill;
    int Paints = 0;

protected:
    void Paint(TCanvas& canvas) override
    {
        ++Paints;
        canvas.Brush().SetColor(Fill);
        canvas.FillRect(RECT{-100, -100, 1000, 1000});
        canvas.Brush().SetColor(Blue);
        canvas.FillRect(RECT{0, 0, 2, 2});
    }
};

bool ScreenShows(TControl& window, int x, int y, TColor colour)
{
    return PumpUntil([&] { return NearColor(ScreenPixel(window.Handle(), x, y), colour); });
}
} // namespace

TEST_F(TextViews, AGraphicControlPaintsOnAPlainParentAtItsBoundsUnderTheWindowedChildren)
{
    auto form = ShownForm(200, 120, White);
    auto* probe = new TGraphicProbe(form.get(), Red);
    probe->SetBounds(20, 10, 40, 30);
    probe->SetParent(form.get());
    auto* panel = new TPanel(form.get());
    panel->SetBounds(50, 10, 40, 40);
    panel->SetColor(Green);
    panel->SetParent(form.get());

    EXPECT_TRUE(ScreenShows(*form, 30, 20, Red));
    EXPECT_TRUE(NearColor(ScreenPixel(form->Handle(), 20, 10), Blue));   // its own origin
    EXPECT_TRUE(NearColor(ScreenPixel(form->Handle(), 19, 9), White));   // clipped to its bounds
    EXPECT_TRUE(NearColor(ScreenPixel(form->Handle(), 30, 41), White));
    EXPECT_TRUE(NearColor(ScreenPixel(form->Handle(), 55, 20), Green));   // the window lies above

    // Moving it repaints where it was and where it is.
    probe->SetBounds(100, 60, 40, 30);
    EXPECT_TRUE(ScreenShows(*form, 30, 20, White));
    EXPECT_TRUE(ScreenShows(*form, 110, 70, Red));
    // A new look is asked for with Invalidate.
    probe->Fill = Green;
    probe->Invalidate();
    EXPECT_TRUE(ScreenShows(*form, 110, 70, Green));
    probe->Hide();
    EXPECT_TRUE(ScreenShows(*form, 110, 70, White));
    probe->Show();
    EXPECT_TRUE(ScreenShows(*form, 110, 70, Green));
    probe->Free();
    EXPECT_TRUE(ScreenShows(*form, 110, 70, White));
}

TEST_F(TextViews, AGraphicControlAlignsLikeAnyControlAndTakesNoFocus)
{
    auto form = ShownForm(200, 120, White);
    auto* top = new TPanel(form.get());
    top->SetHeight(30);
    top->SetParent(form.get());
    top->SetAlign(TAlign::Top);
    auto* probe = new TGraphicProbe(form.get(), Red);
    probe->SetWidth(50);
    probe->SetParent(form.get());
    probe->SetAlign(TAlign::Left);
    auto* rest = new TPanel(form.get());
    rest->SetParent(form.get());
    rest->SetAlign(TAlign::Client);

    EXPECT_EQ(probe->BoundsRect(), (RECT{0, 30, 50, 120}));
    EXPECT_EQ(rest->BoundsRect(), (RECT{50, 30, 200, 120}));
    EXPECT_FALSE(probe->HandleAllocated());
    EXPECT_FALSE(probe->CanFocus());
    EXPECT_TRUE(ScreenShows(*form, 25, 100, Red));
    form->SetBounds(0, 0, 200, 160);
    EXPECT_EQ(probe->BoundsRect(), (RECT{0, 30, 50, 160}));
    EXPECT_TRUE(ScreenShows(*form, 25, 150, Red));
}

TEST_F(TextViews, AKitParentDrawsItsGraphicChildrenIntoItsBufferWhereTransparentControlsSeeThem)
{
    auto form = ShownForm(200, 120, White);
    auto* layout = new Quen::Layouts::QNLayout(form.get());
    int layoutPaints = 0;
    layout->OnPaintBuffer = [&](TObject*) { ++layoutPaints; };
    layout->SetBounds(0, 0, 200, 120);
    layout->SetParent(form.get());
    auto* probe = new TGraphicProbe(form.get(), Red);
    probe->SetBounds(20, 20, 60, 40);
    probe->SetParent(layout);
    // A transparent kit control over part of the graphic one, painting nothing of its own.
    auto* over = new TProbe(form.get(), clNone);
    over->SetBounds(50, 30, 60, 60);
    over->SetParent(layout);
    layout->Redraw(true);

    EXPECT_EQ(BufferPixel(layout->FrontBuffer(), 40, 40), Red);
    EXPECT_EQ(BufferPixel(layout->FrontBuffer(), 20, 20), Blue);
    EXPECT_EQ(BufferPixel(layout->FrontBuffer(), 10, 10), layout->Color());
    EXPECT_EQ(BufferPixel(over->FrontBuffer(), 10, 10), Red);            // layout (60, 40)
    EXPECT_EQ(BufferPixel(over->FrontBuffer(), 40, 40), layout->Color()); // beside the graphic
    EXPECT_TRUE(ScreenShows(*layout, 40, 40, Red));
    // Painted from the buffer: WM_PAINT does not paint the graphic child over it again.
    const int paints = probe->Paints;
    InvalidateRect(layout->Handle(), nullptr, FALSE);
    UpdateWindow(layout->Handle());
    EXPECT_EQ(probe->Paints, paints);

    // A change of the graphic child redraws the parent once and the transparent control above.
    const int paintsBefore = layoutPaints;
    probe->Fill = Green;
    probe->Invalidate();
    EXPECT_EQ(layoutPaints, paintsBefore + 1);
    EXPECT_EQ(BufferPixel(layout->FrontBuffer(), 40, 40), Green);
    EXPECT_EQ(BufferPixel(over->FrontBuffer(), 10, 10), Green);
    EXPECT_TRUE(ScreenShows(*over, 10, 10, Green));
    probe->Hide();
    EXPECT_EQ(BufferPixel(over->FrontBuffer(), 10, 10), layout->Color());
}

TEST_F(TextViews, TheButtonsPressedOverAGraphicControlReachItThroughItsParent)
{
    auto form = ShownForm(200, 120, White);
    auto* layout = new Quen::Layouts::QNLayout(form.get());
    layout->SetBounds(100, 0, 100, 120);
    layout->SetParent(form.get());
    auto* onForm = new TGraphicProbe(form.get(), Red);
    onForm->SetBounds(10, 10, 40, 40);
    onForm->SetParent(form.get());
    auto* onLayout = new TGraphicProbe(form.get(), Red);
    onLayout->SetBounds(20, 30, 40, 40);
    onLayout->SetParent(layout);

    struct Seen {
        int Clicks = 0, Doubles = 0;
        POINT Down{-1, -1};
    };
    auto watch = [](TControl& c, Seen& seen) {
        c.OnClick = [&seen](TObject*) { ++seen.Clicks; };
        c.OnDblClick = [&seen](TObject*) { ++seen.Doubles; };
        c.OnMouseDown = [&seen](TObject*, TMouseButton, TShiftState, int x, int y) { seen.Down = POINT{x, y}; };
    };
    Seen formSeen, graphicSeen, layoutSeen, innerSeen;
    watch(*form, formSeen);
    watch(*onForm, graphicSeen);
    watch(*layout, layoutSeen);
    watch(*onLayout, innerSeen);
    auto click = [](TControl& window, int x, int y) {
        window.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        window.Perform(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    };

    click(*form, 15, 25);
    EXPECT_EQ(graphicSeen.Clicks, 1);
    EXPECT_EQ(graphicSeen.Down.x, 5);    // in its own coordinates
    EXPECT_EQ(graphicSeen.Down.y, 15);
    EXPECT_EQ(formSeen.Clicks, 0);
    click(*form, 70, 25);                // beside it: the form's own
    EXPECT_EQ(formSeen.Clicks, 1);
    EXPECT_EQ(graphicSeen.Clicks, 1);
    // Pressed over it and released elsewhere is no click.
    form->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 25));
    form->Perform(WM_LBUTTONUP, 0, MAKELPARAM(90, 90));
    EXPECT_EQ(graphicSeen.Clicks, 1);
    EXPECT_EQ(formSeen.Clicks, 1);
    form->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(15, 25));
    form->Perform(WM_LBUTTONUP, 0, MAKELPARAM(15, 25));
    EXPECT_EQ(graphicSeen.Doubles, 1);
    // A disabled or hidden one lets them through to its parent.
    onForm->SetEnabled(false);
    click(*form, 15, 25);
    EXPECT_EQ(formSeen.Clicks, 2);
    onForm->SetEnabled(true);

    click(*layout, 25, 35);              // inside a kit parent too
    EXPECT_EQ(innerSeen.Clicks, 1);
    EXPECT_EQ(innerSeen.Down.x, 5);
    EXPECT_EQ(layoutSeen.Clicks, 0);
    onLayout->Hide();
    click(*layout, 25, 35);
    EXPECT_EQ(layoutSeen.Clicks, 1);
}
