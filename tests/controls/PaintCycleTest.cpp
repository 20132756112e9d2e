// The base control's paint cycle on real windows: what a transparent control is composed over,
// opacity, what moving, hiding and destroying a control does to the controls above it, and the
// work a redraw does or skips.
#include <cmath>
#include <limits>
#include "ControlsSupport.h"
#include "Quen.Forms.h"
#include "Quen.Layouts.h"

using namespace Platform;
using namespace ControlsTest;
using Quen::Controls::QNRedrawFlag;
using Quen::Controls::QNRedrawFlags;

namespace {
class TCountingLayout : public Quen::Layouts::QNLayout {
public:
    using QNLayout::QNLayout;
    int Paints = 0;

protected:
    void PaintBuffer() override
    {
        ++Paints;
        QNLayout::PaintBuffer();
    }
};

constexpr TColor Blue = 0xFF0000, Green = 0x00FF00, Red = 0x0000FF, Yellow = 0x00FFFF;

struct Scene {
    TOwnedPtr<TForm> Form;
    TProbe* Parent;
    TProbe* Lower;
    TProbe* Upper;
};

// A blue parent with a green opaque child and, above it and overlapping it, a transparent child
// that paints nothing of its own.
Scene MakeScene()
{
    Scene s;
    s.Form = ShownForm(200, 200);
    s.Parent = new TProbe(s.Form.get(), Blue);
    s.Parent->SetTransparent(false);
    s.Parent->SetBounds(0, 0, 200, 200);
    s.Parent->SetParent(s.Form.get());
    s.Lower = new TProbe(s.Form.get(), Green);
    s.Lower->SetTransparent(false);
    s.Lower->SetBounds(10, 10, 40, 40);
    s.Lower->SetParent(s.Parent);
    s.Upper = new TProbe(s.Form.get(), clNone);
    s.Upper->SetBounds(30, 30, 60, 60);
    s.Upper->SetParent(s.Parent);
    s.Parent->Redraw(true);
    return s;
}
}

TEST_F(KitControls, ATransparentControlShowsItsParentAndTheLowerSiblingsItOverlaps)
{
    Scene s = MakeScene();
    const TBitmap& front = s.Upper->FrontBuffer();
    EXPECT_EQ(BufferPixel(front, 5, 5), Green);     // parent (35,35): inside the lower sibling
    EXPECT_EQ(BufferPixel(front, 40, 40), Blue);    // parent (70,70): the parent only
    EXPECT_TRUE(NearColor(ScreenPixel(s.Upper->Handle(), 5, 5), Green));

    // After the green one comes to the front it no longer lies below: the parent's z-order
    // decides, not the order the controls were made in.
    s.Lower->BringToFront();
    s.Upper->Redraw(false);
    EXPECT_EQ(BufferPixel(s.Upper->FrontBuffer(), 5, 5), Blue);
}

TEST_F(KitControls, TheParentsPixelsComeFromWhereTheControlIsNotFromItsClientArea)
{
    Scene s = MakeScene();
    // Inner margins move the parent's client area, not where its pixels are.
    s.Parent->InnerMarginsFill()->SetAround(15);
    s.Parent->Part = RECT{60, 60, 70, 70};      // a yellow mark under the transparent control
    s.Parent->Fill = Yellow;
    s.Parent->Redraw(true);
    // Outside Part the parent's own background shows: the form's white.
    EXPECT_EQ(BufferPixel(s.Upper->FrontBuffer(), 35, 35), Yellow);   // parent (65,65)
    EXPECT_NE(BufferPixel(s.Upper->FrontBuffer(), 20, 20), Yellow);   // parent (50,50)
}

TEST_F(KitControls, MovingHidingAndDestroyingAControlRedrawTheTransparentControlsAboveIt)
{
    Scene s = MakeScene();
    ASSERT_EQ(BufferPixel(s.Upper->FrontBuffer(), 5, 5), Green);
    s.Lower->SetLeft(150);
    EXPECT_EQ(BufferPixel(s.Upper->FrontBuffer(), 5, 5), Blue);
    s.Lower->SetLeft(10);
    EXPECT_EQ(BufferPixel(s.Upper->FrontBuffer(), 5, 5), Green);
    s.Lower->Hide();
    EXPECT_EQ(BufferPixel(s.Upper->FrontBuffer(), 5, 5), Blue);
    s.Lower->Show();
    s.Upper->Redraw(false);
    ASSERT_EQ(BufferPixel(s.Upper->FrontBuffer(), 5, 5), Green);
    s.Lower->Free();
    EXPECT_EQ(BufferPixel(s.Upper->FrontBuffer(), 5, 5), Blue);
}

TEST_F(KitControls, OpacityBlendsTheFrontBufferOverWhatLiesBehind)
{
    Scene s = MakeScene();
    s.Lower->Free();
    s.Upper->Fill = Red;
    s.Upper->Redraw(true);
    Pump(20);
    EXPECT_TRUE(NearColor(ScreenPixel(s.Upper->Handle(), 5, 5), Red)) << std::hex << ScreenPixel(s.Upper->Handle(), 5, 5);
    s.Upper->SetOpacity(50);   // alpha Round(0.5 x 255) = 128 over the blue parent
    Pump(20);
    const TColor blended = ScreenPixel(s.Upper->Handle(), 5, 5);
    EXPECT_TRUE(NearColor(blended, TColor(128 | (127 << 16)), 2)) << std::hex << blended;

    // The parent's opacity reaches its children too, opaque ones included.
    s.Upper->SetOpacity(100);
    s.Upper->SetTransparent(false);
    s.Parent->SetTransparent(true);
    s.Parent->SetOpacity(50);
    Pump(20);
    EXPECT_FLOAT_EQ(s.Upper->EffectiveOpacity(), 50);
    const TColor child = ScreenPixel(s.Upper->Handle(), 5, 5);
    EXPECT_FALSE(NearColor(child, Red, 10)) << std::hex << child;
}

TEST_F(KitControls, OpacityTakesOnlyNumbersFromZeroToAHundred)
{
    Scene s = MakeScene();
    for (float bad : {150.0f, -1.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
        s.Upper->SetOpacity(bad);
        EXPECT_EQ(s.Upper->Opacity(), 100);
    }
    s.Upper->SetInvisible(true);
    EXPECT_EQ(s.Upper->Opacity(), 0);
    EXPECT_TRUE(s.Upper->Invisible());
    s.Upper->SetOpacity(30);
    EXPECT_FALSE(s.Upper->Invisible());
}

TEST_F(KitControls, RedrawSkipsWhatIsNotReadyAndNeverThrows)
{
    TOwnedPtr<TProbe> orphan(new TProbe(nullptr));
    EXPECT_NO_THROW(orphan->Redraw(true));
    EXPECT_NO_THROW(orphan->Redraw(QNRedrawFlags{QNRedrawFlag::Force, QNRedrawFlag::RedrawBuffer, QNRedrawFlag::Paint}));
    EXPECT_EQ(orphan->Paints, 0);   // nothing to paint into: no size

    Scene s = MakeScene();
    const int before = s.Upper->Paints;
    s.Upper->SetBounds(30, 30, 0, 0);
    EXPECT_NO_THROW(s.Upper->Redraw(true));
    EXPECT_EQ(s.Upper->Paints, before);
}

TEST_F(KitControls, AThemeUpdateReachesEveryControlOnce)
{
    Scene s = MakeScene();
    // Every control is owned by the form and placed in the parent: the parent's children and the
    // form's owned components are the same controls.
    for (TProbe* p : {s.Parent, s.Lower, s.Upper}) p->ThemeUpdates = 0;
    s.Parent->UpdateTheme(true);
    EXPECT_EQ(s.Parent->ThemeUpdates, 1);
    EXPECT_EQ(s.Lower->ThemeUpdates, 1);
    EXPECT_EQ(s.Upper->ThemeUpdates, 1);
    Quen::Controls::UpdateOwnedComponents(*s.Form, true);   // what a kit form does
    EXPECT_EQ(s.Lower->ThemeUpdates, 1);
    EXPECT_EQ(s.Parent->ThemeUpdates, 1);
}

TEST_F(KitControls, ClientAndContentRectanglesNeverTurnInsideOut)
{
    Scene s = MakeScene();
    s.Upper->SetBounds(0, 0, 40, 20);
    s.Upper->InnerMarginsFill()->SetAround(30);
    const RECT client = s.Upper->ClientRect();
    EXPECT_EQ(client.left, client.right);
    EXPECT_EQ(client.left, 10);
    EXPECT_EQ(client.top, client.bottom);
    s.Upper->InnerMarginsFill()->SetAround(0);
    s.Upper->InnerMarginsFill()->SetLeft(4);
    s.Upper->PaddingFill()->SetAround(3);
    EXPECT_EQ(s.Upper->ContentRect().left, 7);
    EXPECT_EQ(s.Upper->ContentRect().right, 37);
}

TEST_F(KitControls, ALayoutPaintsTheContentColourButReportsTheWindowColour)
{
    Scene s = MakeScene();
    auto* layout = new TCountingLayout(s.Form.get());
    layout->SetBounds(100, 100, 50, 50);
    layout->SetParent(s.Parent);
    layout->SetBackgroundColor(Quen::Layouts::QNBackgroundColor::Content);
    layout->UpdateTheme(false);
    auto& manager = Quen::ThemeManager::ThemeManager();
    const bool dark = manager.DarkTheme();
    const auto& table = *manager.SystemColorSet;
    EXPECT_EQ(BufferPixel(layout->FrontBuffer(), 10, 10), dark ? table.DarkBackGroundInterior() : table.LightBackGroundInterior());
    EXPECT_EQ(layout->Background(), dark ? table.DarkBackGround() : table.LightBackGround());

    // A separator line with swapped colours draws in the contrast colour of the theme.
    layout->SetBackgroundColor(Quen::Layouts::QNBackgroundColor::Background);
    layout->CustomColors()->SetLightBackGround(0x202020);
    layout->CustomColors()->SetDarkBackGround(0xF3F3F3);
    layout->CustomColors()->SetEnabled(true);
    layout->UpdateTheme(false);
    EXPECT_EQ(BufferPixel(layout->FrontBuffer(), 0, 0), dark ? 0xF3F3F3 : 0x202020);

    // Hover and press change nothing of a layout: no repaint.
    const int paints = layout->Paints;
    layout->Perform(CM_MOUSEENTER);
    EXPECT_EQ(layout->InteractionState(), Quen::Colors::QNControlState::Hover);
    EXPECT_EQ(layout->Paints, paints);
}

// Two transparent layouts nested over the green lower sibling, and a transparent control in the
// inner one.
struct Nested {
    Scene S;
    Quen::Layouts::QNLayout* Outer;
    Quen::Layouts::QNLayout* Inner;
    TProbe* Inside;
};

Nested MakeNested()
{
    Nested n{MakeScene(), nullptr, nullptr, nullptr};
    n.Outer = new Quen::Layouts::QNLayout(n.S.Form.get());
    n.Outer->SetTransparent(true);
    n.Outer->SetBounds(20, 20, 120, 120);
    n.Outer->SetParent(n.S.Parent);
    n.Inner = new Quen::Layouts::QNLayout(n.S.Form.get());
    n.Inner->SetTransparent(true);
    n.Inner->SetBounds(5, 5, 100, 100);
    n.Inner->SetParent(n.Outer);
    n.Inside = new TProbe(n.S.Form.get(), clNone);
    n.Inside->SetBounds(0, 0, 60, 60);
    n.Inside->SetParent(n.Inner);
    n.S.Parent->Redraw(true);
    Pump(20);
    return n;
}

TEST_F(KitControls, LayoutsThatOnlyPassOnWhatLiesBehindKeepNoPixelsYetShowIt)
{
    Nested n = MakeNested();
    // The inner one shows only the outer one: no copy of that is kept. The outer one lies over
    // the lower sibling, which its children would otherwise each draw again: it keeps its pixels
    // while it does.
    EXPECT_TRUE(n.Outer->HoldsPixels());
    EXPECT_FALSE(n.Inner->HoldsPixels());
    // The control inside is composed over them all: parent (30,30) is green, (70,70) blue.
    EXPECT_EQ(BufferPixel(n.Inside->FrontBuffer(), 5, 5), Green);
    EXPECT_EQ(BufferPixel(n.Inside->FrontBuffer(), 45, 45), Blue);
    // On the screen, the layouts' own windows show the same where nothing covers them.
    EXPECT_TRUE(NearColor(ScreenPixel(n.Outer->Handle(), 2, 2), Green));     // parent (22,22)
    EXPECT_TRUE(NearColor(ScreenPixel(n.Outer->Handle(), 110, 110), Blue));
    EXPECT_TRUE(NearColor(ScreenPixel(n.Inner->Handle(), 80, 10), Blue));
    // Asked for its pixels, a layout composes them.
    EXPECT_EQ(BufferPixel(n.Inner->FrontBuffer(), 10, 10), Green);
    EXPECT_EQ(BufferPixel(n.Inner->FrontBuffer(), 80, 80), Blue);

    // The lower sibling moved away: what the layouts pass on follows. With the scene's other
    // lower control hidden too, the outer one lies over nothing but the parent and gives up its
    // pixels.
    n.S.Lower->SetLeft(150);
    EXPECT_EQ(BufferPixel(n.Inside->FrontBuffer(), 5, 5), Blue);
    Pump(20);
    EXPECT_TRUE(NearColor(ScreenPixel(n.Outer->Handle(), 2, 2), Blue));
    n.S.Upper->Hide();
    Pump(20);
    EXPECT_FALSE(n.Outer->HoldsPixels());
    EXPECT_TRUE(NearColor(ScreenPixel(n.Outer->Handle(), 20, 20), Blue));

    // A repaint of a part (what a page sliding over it exposes) draws that part, where it is.
    {
        HDC dc = GetDC(n.Outer->Handle());
        RECT all{0, 0, 120, 120};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(n.Outer->Handle(), dc);
    }
    // (The inner layout covers (5,5)-(105,105) of the outer one.)
    for (RECT part : {RECT{108, 20, 118, 30}, RECT{20, 108, 30, 118}}) {
        InvalidateRect(n.Outer->Handle(), &part, FALSE);
        UpdateWindow(n.Outer->Handle());
        EXPECT_TRUE(NearColor(ScreenPixel(n.Outer->Handle(), part.left + 2, part.top + 2), Blue));
    }

    // An opaque layout passes on its own colour only.
    n.Inner->SetTransparent(false);
    n.Inner->Redraw(true);
    EXPECT_FALSE(n.Inner->HoldsPixels());
    EXPECT_EQ(BufferPixel(n.Inside->FrontBuffer(), 45, 45), n.Inner->Color());
    Pump(20);
    EXPECT_TRUE(NearColor(ScreenPixel(n.Inner->Handle(), 80, 10), n.Inner->Color()));
}

TEST_F(KitControls, ALayoutThatDrawsOrIsTranslucentKeepsItsPixels)
{
    Nested n = MakeNested();
    // Something drawn of its own: the control inside shows it.
    n.Outer->OnPaintBuffer = [](TObject* sender) {
        auto* layout = static_cast<Quen::Layouts::QNLayout*>(sender);
        TCanvas& c = layout->GetBuffer();
        c.Brush().SetStyle(TBrushStyle::Solid);
        c.Brush().SetColor(Yellow);
        c.FillRect(RECT{0, 0, 30, 30});
    };
    n.Outer->Redraw(true);
    EXPECT_TRUE(n.Outer->HoldsPixels());
    EXPECT_FALSE(n.Inner->HoldsPixels());
    EXPECT_EQ(BufferPixel(n.Inside->FrontBuffer(), 5, 5), Yellow);    // outer (10,10)
    EXPECT_EQ(BufferPixel(n.Inside->FrontBuffer(), 45, 45), Blue);
    Pump(20);
    EXPECT_TRUE(NearColor(ScreenPixel(n.Outer->Handle(), 2, 2), Yellow));

    // Translucent, it is blended over what lies behind (passed on by the outer one) like any control.
    n.Outer->OnPaintBuffer = nullptr;
    n.Inner->SetOpacity(50);
    Pump(20);
    EXPECT_TRUE(n.Inner->HoldsPixels());
    const TColor behind = ScreenPixel(n.Inner->Handle(), 80, 80);
    EXPECT_TRUE(NearColor(behind, Blue, 2)) << std::hex << behind;
}

TEST_F(KitControls, AKitFormsThemeUpdateReachesEveryControlOnce)
{
    TOwnedPtr<Quen::Forms::QNForm> form(NewForm<Quen::Forms::QNForm>(nullptr));
    auto* outer = new TProbe(form.get(), Blue);
    outer->SetBounds(0, 0, 100, 100);
    outer->SetParent(form.get());
    auto* inner = new TProbe(form.get(), Green);
    inner->SetBounds(10, 10, 20, 20);
    inner->SetParent(outer);
    auto* loose = new TProbe(form.get(), Red);   // owned by the form, placed nowhere
    form->Show();
    for (TProbe* p : {outer, inner, loose}) p->ThemeUpdates = 0;
    form->UpdateTheme(true);
    EXPECT_EQ(outer->ThemeUpdates, 1);
    EXPECT_EQ(inner->ThemeUpdates, 1);
    EXPECT_EQ(loose->ThemeUpdates, 1);
}

TEST_F(KitControls, WhatIsHiddenKeepsNoPixelsNoWindowAndDrawsWhenItShows)
{
    Scene s = MakeScene();
    // A page made hidden gets no window and no pixels until it shows.
    auto* page = new TProbe(s.Form.get(), Yellow);
    page->SetVisible(false);
    page->SetBounds(100, 100, 80, 80);
    page->SetParent(s.Parent);
    auto* inside = new TProbe(s.Form.get(), Green);
    inside->SetTransparent(false);
    inside->SetBounds(10, 10, 20, 20);
    inside->SetParent(page);
    EXPECT_FALSE(page->HandleAllocated());
    EXPECT_FALSE(inside->HandleAllocated());
    page->Show();
    ASSERT_TRUE(page->HandleAllocated());
    ASSERT_TRUE(inside->HandleAllocated());
    EXPECT_EQ(BufferPixel(page->FrontBuffer(), 5, 5), Yellow);
    EXPECT_EQ(BufferPixel(inside->FrontBuffer(), 5, 5), Green);   // opaque, and drawn all the same
    // Hidden again, it gives its pixels back; shown, it has them again.
    page->Hide();
    EXPECT_TRUE(page->FrontBuffer().Empty());
    EXPECT_TRUE(inside->FrontBuffer().Empty());
    inside->Fill = Red;
    inside->Redraw(true);   // not on the screen: nothing drawn now
    EXPECT_TRUE(inside->FrontBuffer().Empty());
    page->Show();
    EXPECT_EQ(BufferPixel(inside->FrontBuffer(), 5, 5), Red);
    // Only a translucent control keeps what lies behind it.
    EXPECT_TRUE(s.Upper->BackgroundBitmap().Empty());
    s.Upper->SetOpacity(40);
    EXPECT_FALSE(s.Upper->BackgroundBitmap().Empty());
    s.Upper->SetOpacity(100);
    EXPECT_TRUE(s.Upper->BackgroundBitmap().Empty());
}
