// The base control's paint cycle: drawing into its buffer, composing what lies behind it, and
// presenting on its window.
#include "Quen.Controls.h"
#include <algorithm>
#include <typeinfo>
#include "GdiPlus.h"
#include "Quen.Controls.Internal.h"
#include "Quen.Graphics.h"
#include "Quen.ThemeManager.h"

using namespace Platform;
using namespace Quen::Controls::Internal;

namespace Quen::Controls {

namespace {
// Rows composed at a time for a control that keeps no pixels: few blits to the window (each one
// costs a trip under Wine), and no picture of the whole control.
constexpr int PresentBandRows = 128;
// The focus line, in pixels at 96 dpi: its width, its corner size, and how far the focus
// rectangle keeps off the client area's right and bottom edges.
constexpr double FocusLineWidth = 2;
constexpr int FocusLineCorner = 8;
constexpr int FocusRectInset = 2;
} // namespace

float QNWindowsControl::EffectiveOpacity() const noexcept
{
    float fraction = 1.0f;
    if (auto* parent = AsKit(Parent()))
        fraction = (parent->Transparent() ? parent->EffectiveOpacity() : parent->Opacity()) / 100.0f;
    return FOpacity * fraction;
}


void QNWindowsControl::BoundsChanged()
{
    // An opaque control that only moved shows what it showed (nothing of it depends on where it
    // is), and so do its children, which are composed over its pixels: it is presented where it
    // is now and the transparent controls above are composed again. This is every frame of a
    // page that slides in.
    if (FMovedOnly && !FTransparent && AlphaOf(EffectiveOpacity()) == 255 && !FStale) {
        Redraw(QNRedrawFlags{QNRedrawFlag::Paint, QNRedrawFlag::UpdateAbove});
        return;
    }
    Redraw(true);
}


void QNWindowsControl::RedrawSiblings(TControl& parent, const std::vector<QNWindowsControl*>& controls)
{
    for (QNWindowsControl* c : controls) {
        // Each may have gone meanwhile: only those still under the parent are redrawn.
        const auto& list = parent.ControlList();
        if (std::find(list.begin(), list.end(), c) == list.end()) continue;
        if (c->Transparent() && c->Visible()) c->Redraw(false);
    }
}


// ---- the paint cycle ----

bool QNWindowsControl::Ready() const noexcept
{
    return !IsReading() && !IsLoading() && Parent() && HandleAllocated();
}

void QNWindowsControl::RedrawIfReady()
{
    if (Ready()) Redraw(true);
}

void QNWindowsControl::UpdateRectsAndRedraw()
{
    if (!Ready()) return;
    UpdateRects();
    Redraw(true);
}

void QNWindowsControl::UpdateAllAndRedraw()
{
    if (!Ready()) return;
    UpdateColors();
    UpdateRects();
    Redraw(true);
}

TCanvas& QNWindowsControl::GetBuffer()
{
    return FBuffer->Canvas();
}

void QNWindowsControl::Redraw(bool RedrawAbove)
{
    Redraw(RedrawAbove ? Quen::Types::QNRedrawWithChildrenAndAbove : Quen::Types::QNRedrawWithChildren);
}

void QNWindowsControl::Redraw(QNRedrawFlags Flags)
{
    RunPaintCycle(Flags);
}

void QNWindowsControl::Invalidate()
{
    RunPaintCycle(QNRedrawFlags{QNRedrawFlag::Invalidate, QNRedrawFlag::Force});
}

void QNWindowsControl::RunPaintCycle(QNRedrawFlags steps)
{
    using F = QNRedrawFlag;
    if (!steps.Contains(F::Force)) {
        if (!FBufferedComponent || !Parent() || IsReading() || IsLoading() || !HandleAllocated()) return;
        // What is not on the screen keeps no pixels: it is drawn when it shows (see RedrawChildren).
        if (!Showing()) {
            FStale = true;
            return;
        }
    }
    if (steps.Contains(F::RedrawBuffer)) DrawBuffer();
    if (steps.Contains(F::Paint) && HandleAllocated()) PaintToCanvas();
    if (steps.Contains(F::Invalidate)) {
        if (!IsReading() && !IsLoading() && Visible() && HandleAllocated()) PaintToCanvas();
        TCustomControl::Invalidate();
    }
    if (steps.Contains(F::UpdateChildren)) RedrawChildren();
    if (steps.Contains(F::UpdateAbove)) RedrawControlsAbove();
    LastDraw = double(GetTickCount64());
}

bool QNWindowsControl::ShowsOnlyBackground() const
{
    return FShowsOnlyBackgroundClass && *FShowsOnlyBackgroundClass == typeid(*this) && ShowsOnlyBackgroundNow();
}

void QNWindowsControl::DrawBuffer()
{
    FStale = false;
    // Pixels that would only repeat what lies behind are not kept: nested layouts would
    // otherwise each hold a copy of the window's background. Not while a lower sibling lies
    // under the control (a page sliding in over the one it replaces): every child would then
    // draw that sibling again for its own background, on every frame.
    FPassThrough = ShowsOnlyBackground() && !OnPaintBuffer && AlphaOf(EffectiveOpacity()) == 255 &&
                   std::none_of(ControlList().begin(), ControlList().end(), [](TControl* c) {
                       return dynamic_cast<TGraphicControl*>(c) != nullptr;
                   }) &&
                   !OverLowerSibling();
    const int w = FPassThrough ? 0 : Width(), h = FPassThrough ? 0 : Height();
    if (FBuffer->Width() != w || FBuffer->Height() != h) FBuffer->SetSize(w, h);
    if (!FBuffer->Empty()) {
        FillBitmap(*FBuffer, Color());
        PaintBuffer();
        // Graphic children have no window: they are part of what this control shows.
        PaintGraphicControls(FBuffer->Canvas(), AbsoluteRect());
    }
    // A translucent control is blended over what lies behind it: that is kept apart only
    // while it is translucent.
    if (AlphaOf(EffectiveOpacity()) < 255) DrawBackground(*FBackground, false);
    else if (!FBackground->Empty()) FBackground->SetSize(0, 0);
}

bool QNWindowsControl::OverLowerSibling() const
{
    TControl* parent = Parent();
    if (!parent) return false;
    const RECT bounds = BoundsRect();
    for (TControl* sibling : parent->ControlList()) {
        if (sibling == this) break;
        auto* k = AsKit(sibling);
        RECT part;
        if (k && k->Visible() && Intersect(bounds, k->BoundsRect(), part)) return true;
    }
    return false;
}

void QNWindowsControl::RedrawChildren()
{
    // The transparent children show this control's pixels; the others only need drawing when a
    // redraw passed them by while they were not on the screen.
    for (QNWindowsControl* c : GetChildControls())
        if ((c->Transparent() || c->FStale) && c->Visible() && c->Width() > 0 && c->Height() > 0) c->Redraw(false);
}

void QNWindowsControl::ReleaseBuffers()
{
    FBuffer->SetSize(0, 0);
    FPassThrough = false;
    FBackground->SetSize(0, 0);
    FStale = true;
    for (QNWindowsControl* c : GetChildControls()) c->ReleaseBuffers();
}

void QNWindowsControl::RedrawControlsAbove()
{
    for (QNWindowsControl* c : GetControlsAbove(BoundsRect()))
        if (c->Transparent() && c->Width() > 0 && c->Height() > 0) c->Redraw(false);
}

void QNWindowsControl::PresentDescendants()
{
    for (QNWindowsControl* c : GetChildControls()) {
        if (!c->HandleAllocated() || !c->Visible()) continue;
        c->Redraw(QNRedrawFlags{QNRedrawFlag::RedrawBuffer, QNRedrawFlag::Paint});
        c->PresentDescendants();
    }
}

void QNWindowsControl::PaintBuffer()
{
    if (OnPaintBuffer) OnPaintBuffer(this);
}

void QNWindowsControl::PaintBackground()
{
    DrawBackground(*FBuffer, false);
}

void QNWindowsControl::DrawBackground(TBitmap& bitmap, bool opaqueOnly)
{
    if (IsReading()) return;
    const int w = Width(), h = Height();
    if (bitmap.Width() != w || bitmap.Height() != h) bitmap.SetSize(w, h);
    if (bitmap.Empty()) return;
    if (opaqueOnly) FillBitmap(bitmap, Color());
    else ComposeBackground(AbsoluteRect(), bitmap.Canvas(), 0, 0);
}

void QNWindowsControl::ComposeBackground(const RECT& source, TCanvas& canvas, int dx, int dy) const
{
    canvas.Brush().SetStyle(TBrushStyle::Solid);
    canvas.Brush().SetColor(Color());
    canvas.FillRect(Offset(source, dx, dy));
    TControl* parent = Parent();
    if (!FTransparent || !parent) return;
    // In the parent's coordinates; what is drawn goes to canvas moved by (x, y).
    const RECT area = Offset(source, Left(), Top());
    const int x = dx - Left(), y = dy - Top();
    if (auto* kitParent = AsKit(parent)) {
        // What the parent shows covers its whole area, in its own coordinates.
        RECT part;
        if (Intersect(area, kitParent->ClientRect(), part)) kitParent->DrawFront(part, canvas, Offset(part, x, y), 255);
    } else if (auto* themed = dynamic_cast<IQNControl*>(parent)) {
        canvas.Brush().SetColor(themed->Background());
        canvas.FillRect(Offset(source, dx, dy));
    }
    // Then the lower siblings this control overlaps, in the parent's z-order.
    for (TControl* sibling : parent->ControlList()) {
        if (sibling == this) break;
        auto* k = AsKit(sibling);
        RECT part;
        if (!k || !k->Visible() || !Intersect(area, k->BoundsRect(), part)) continue;
        k->DrawTo(Offset(part, -k->Left(), -k->Top()), canvas, Offset(part, x, y));
    }
}

void QNWindowsControl::DrawFront(const RECT& source, TCanvas& canvas, const RECT& dest, uint8_t alpha) const
{
    if (!FPassThrough) {
        CopyPart(canvas, dest, *FBuffer, source, alpha);
        return;
    }
    if (alpha == 255) {
        ComposeBackground(source, canvas, dest.left - source.left, dest.top - source.top);
        return;
    }
    TBitmap part(source.right - source.left, source.bottom - source.top);
    if (part.Empty()) return;
    ComposeBackground(source, part.Canvas(), -source.left, -source.top);
    CopyPart(canvas, dest, part, RECT{0, 0, part.Width(), part.Height()}, alpha);
}

const TBitmap& QNWindowsControl::FrontBuffer() const
{
    if (FPassThrough) {
        FBuffer->SetSize(Width(), Height());
        if (!FBuffer->Empty()) ComposeBackground(AbsoluteRect(), FBuffer->Canvas(), 0, 0);
    }
    return *FBuffer;
}

void QNWindowsControl::DrawTo(const RECT& source, TCanvas& canvas, const RECT& dest)
{
    DrawFront(source, canvas, dest, AlphaOf(EffectiveOpacity()));
    const RECT client = ClientRect();
    for (QNWindowsControl* child : GetChildControls()) {
        RECT part;
        if (!child->Visible() || !Intersect(child->BoundsRect(), source, part)) continue;
        if (!Intersect(part, client, part)) continue;
        const RECT from = Offset(part, -child->Left(), -child->Top());
        child->DrawTo(from, canvas, Offset(part, dest.left - source.left, dest.top - source.top));
    }
}

void QNWindowsControl::Present(HDC dc)
{
    if (!dc) return;
    TCanvas canvas(dc);
    const uint8_t alpha = AlphaOf(EffectiveOpacity());
    if (FPassThrough && alpha == 255) {
        // Composed a band of rows at a time (PresentBandRows): no picture of the whole control is
        // kept or made.
        // Only what the DC may draw on is composed: a page sliding over the control exposes a
        // strip of it on each frame, not the whole. In the first frame it presents nothing (see
        // the first frame, rule 4).
        if (!HandleAllocated()) return;
        RECT area = AbsoluteRect(), clip;
        const int kind = GetClipBox(dc, &clip);
        if (kind == NULLREGION || (kind != ERROR && !Intersect(AbsoluteRect(), clip, area))) return;
        const int w = area.right - area.left, rows = std::min(int(area.bottom - area.top), PresentBandRows);
        TBitmap band(w, rows);
        for (int top = area.top; top < area.bottom && !band.Empty(); top += rows) {
            const RECT part{area.left, top, area.right, std::min(int(area.bottom), top + rows)};
            ComposeBackground(part, band.Canvas(), -area.left, -top);
            CopyPart(canvas, part, band, Offset(part, -area.left, -top), 255);
        }
    } else if (alpha == 255) {
        const TBitmap& front = FrontBuffer();
        CopyPart(canvas, AbsoluteRect(), front, AbsoluteRect(), 255);
    } else {
        // Blend over what lies behind, in a bitmap first: the window shows one finished picture.
        const TBitmap& front = FrontBuffer();
        TBitmap composed(Width(), Height());
        if (!composed.Empty()) {
            CopyPart(composed.Canvas(), AbsoluteRect(), *FBackground, AbsoluteRect(), 255);
            CopyPart(composed.Canvas(), AbsoluteRect(), front, AbsoluteRect(), alpha);
            CopyPart(canvas, AbsoluteRect(), composed, AbsoluteRect(), 255);
        }
    }
    if (FocusLineShown()) {
        UpdateFocusRect();
        // A rounded line along the inside of the client area (the focus rectangle gives back the
        // two pixels it keeps off the right and bottom edges), drawn through a layer to keep its
        // soft edges; its width and corners are pixels at 96 dpi.
        RECT r = FFocusRect;
        r.right += FocusRectInset;
        r.bottom += FocusRectInset;
        const TColor c = Quen::ThemeManager::ThemeManager().SystemColor->ForeGround();
        auto pen = Quen::Graphics::ToAlphaColor(c, 255).MakePen(float(FocusLineWidth * FScale));
        Quen::Graphics::DrawRoundRect(canvas, Quen::Graphics::QNRoundRect(r, int(std::lround(FocusLineCorner * FScale))), nullptr,
                                      pen.get(), true);
    }
}

void QNWindowsControl::PaintToCanvas()
{
    // A window not on the screen (the form before it first shows, a hidden page) gets its
    // pixels from the paint that showing it brings: a presentation now would be lost work.
    if (!HandleAllocated() || !IsWindowVisible(Handle())) return;
    // Outside a paint: a DC of the window for this one presentation.
    WindowDC dc(Handle());
    Present(dc.Get());
    if (OnPaint) OnPaint(this);
}

// ---- the first frame, before the windows ----
//
// A form may show its first frame before the windows of its controls exist: the framework paints
// the tree onto the form's paint DC through three hooks (PaintsWithoutWindow, LayOutWithoutWindow,
// PrepareToPaintWithoutWindow, then Paint) and makes the windows right after that frame. Kit
// controls take part; these rules make the frame the very pixels the windows then show, so
// nothing on the screen changes when they come:
// 1. Every kit control can paint without its window; a form with any control that cannot (a
//    standard control) shows as usual, every window made first.
// 2. Each control lays itself out as its window's first WM_SIZE would (Sized), over the whole
//    tree in the order the windows are made, twice: a size one control takes moves those after it.
// 3. Then, parent before children, each does what HandleCreated does (colours, rectangles) and
//    draws its buffer, forced: without a window it is not ready, and nothing is shown yet. A
//    child composes over its parent's buffer drawn just before.
// 4. Each presents onto the form's DC at its place (Paint). A control that keeps no pixels
//    because it shows only its background presents nothing: the DC holds what lies behind it.
// 5. When the windows come, they are made children first, and each control draws once: a kit
//    parent whose window is still being made draws its children after itself (HandleCreated).

bool QNWindowsControl::PaintsWithoutWindow() const noexcept
{
    return true;
}

void QNWindowsControl::LayOutWithoutWindow()
{
    Sized();
}

void QNWindowsControl::PrepareToPaintWithoutWindow()
{
    UpdateColors();
    UpdateRects();
    Redraw(QNRedrawFlags{QNRedrawFlag::RedrawBuffer, QNRedrawFlag::Force});
}

void QNWindowsControl::Paint()
{
    // Inside WM_PAINT the canvas draws on the paint DC.
    Present(Canvas().Handle());
    if (OnPaint) OnPaint(this);
}

void QNWindowsControl::InvalidateArea(const RECT&)
{
    RedrawIfReady();
}

bool QNWindowsControl::FocusLineShown() const noexcept
{
    return FAutoFocusLine && FHasEnteredTab && Focused();
}

void QNWindowsControl::UpdateFocusRect()
{
    RECT r = ClientRect();
    r.right -= FocusRectInset;
    r.bottom -= FocusRectInset;
    FFocusRect = r;
}

} // namespace Quen::Controls
