// The popup menu as a component: it opens its window where it is asked, measures and draws its
// entries there, and answers the mouse and the keys. The open windows form one chain from the
// root down; an entry's handler may free the entry or the whole menu, and nothing freed is touched.
#include "Quen.PopupMenu.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include "Forms.h"
#include "GdiPlus.h"
#include "Handles.h"
#include "Quen.Animation.Component.h"
#include "Quen.BlurMaterial.h"
#include "Quen.Graphics.h"
#include "Quen.PopupMenu.Internal.h"
#include "Quen.ThemeManager.h"
#include "Screen.h"

using namespace Platform;
using Quen::Animation::Component::QNIntAnim;
using Quen::Colors::TColor;
using Quen::Types::QNAnimationKind;
using Quen::Types::QNBlurVersion;
using Quen::Types::QNGlassRefreshMode;

namespace Quen::PopupMenu {

namespace {

// One grey for both themes; enabled entries take the theme's foreground colour instead.
constexpr TColor DisabledColor = 0x808080;

const wchar_t* const GlyphRadio = L"\xE915";
const wchar_t* const GlyphCheck = L"\xE73E";
const wchar_t* const GlyphSubmenu = L"\xE76C";
const wchar_t* const GlyphUp = L"\xE70E";
const wchar_t* const GlyphDown = L"\xE70D";

constexpr float OpenSeconds = 0.15f;       // how long the opening animation runs
constexpr int Opaque = 255;                // a layered window's alpha when it is fully shown
constexpr double DesignDpi = 96.0;         // the dpi the metrics are given at
constexpr int OpeningPart = 8;             // a growing window starts at this part of its height
constexpr int SquareStartWidth = 50;       // the width a square-growing window starts from
constexpr int SubmenuOverlap = 10;         // a submenu overlaps its parent window by this much
constexpr uint8_t HoverAlphaStrong = 40, HoverAlphaSoft = 20, SeparatorAlpha = 100;
constexpr int ScrollArrowInset = 2;        // the scroll arrows sit this far inside their strips

// A shortcut's text is drawn smaller than its entry's.
int ShortcutFontHeight(int entryFontHeight)
{
    return int(std::lround(entryFontHeight * 2.5 / 3));
}

// Tells whether a component is still there after code that was free to delete it: an entry's
// handlers may free the entry, or the whole menu with it.
class TLifeWatch : public TComponent {
public:
    explicit TLifeWatch(TComponent* watched) : TComponent(nullptr), FWatched(watched)
    {
        if (FWatched) FWatched->FreeNotification(this);
    }
    ~TLifeWatch() override
    {
        if (FWatched) FWatched->RemoveFreeNotification(this);
    }
    bool Alive() const noexcept { return FWatched != nullptr; }

protected:
    void Notification(TComponent* component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        if (operation == TOperation::Remove && component == FWatched) FWatched = nullptr;
    }

private:
    TComponent* FWatched;   // not owned
};

// While an entry's handlers run, the menu's window counts as inside one of its own messages: a
// handler that frees the menu lets the window (and the surface whose click or key may have called
// the handler) go on a later turn of the loop instead of under the code that is still running.
class TWindowInUse {
public:
    explicit TWindowInUse(QNPopupWindow* window) : FWindow(window), FWatch(window)
    {
        if (FWindow) ++FWindow->FInMessage;
    }
    ~TWindowInUse()
    {
        if (FWatch.Alive()) --FWindow->FInMessage;
    }
    TWindowInUse(const TWindowInUse&) = delete;
    TWindowInUse& operator=(const TWindowInUse&) = delete;

private:
    QNPopupWindow* FWindow;   // not owned
    TLifeWatch FWatch;
};

// Hands a window to the release queue, which owns it from here on and frees it on the next turn
// of the message loop, once any message of its own that is still running has returned.
void FreeLater(TOwnedPtr<QNPopupWindow> form)
{
    form->Release();
    (void)form.release();
}

} // namespace

// ---- QNPopupComponent --------------------------------------------------------------------------

const TClassInfo& QNPopupComponent::StaticClassInfo()
{
    static const TClassInfo info(L"QNPopupComponent", &QNPopupContainer::StaticClassInfo(), {});
    return info;
}

QNPopupComponent::QNPopupComponent(TComponent* owner)
    : QNPopupContainer(owner),
      FAnim(new QNIntAnim(nullptr)),
      FCustomColors(std::make_unique<Quen::Colors::QNColorSets>(this, false)),
      FDrawColors(std::make_unique<Quen::Colors::QNColorSet>(this))
{
    FAnim->SetKind(QNAnimationKind::ReverseExpo);
    FAnim->SetDuration(OpenSeconds);
    FAnim->SetLatencyAdjustments(true);
    FAnim->SetLatencyCanSkipSteps(true);
    FAnim->SetStartValue(0);
    FAnim->SetEndValue(Opaque);
    FAnim->OnStep = [this](TObject*, int, int) { AnimationStep(FAnim->CurrentValue()); };
    if (auto* menu = dynamic_cast<QNPopupComponent*>(owner)) {
        FAnimType = menu->FAnimType;
        FCustomColors->Assign(*menu->FCustomColors);
    }
}

QNPopupComponent::~QNPopupComponent() = default;

void QNPopupComponent::BeforeDestruction()
{
    // The animation stops first: a step must not reach a window that is going.
    if (FAnim) {
        FAnim->Stop();
        FAnim->OnStep = nullptr;
    }
    if (FForm) {
        if (FForm->Visible()) CloseWindowsForward(true, false);
        TOwnedPtr<QNPopupWindow> form = LetWindowGo();
        // Inside one of its own messages the window goes on the next turn of the loop; otherwise
        // it goes here.
        if (form->FInMessage > 0) {
            form->Hide();
            FreeLater(std::move(form));
        }
    }
    StopWatching(this);
    FAnim.reset();
    QNPopupContainer::BeforeDestruction();
}

void QNPopupComponent::SetFlatMenu(bool value)
{
    FFlatMenu = value;
    // Without a window there is nothing to change yet; the flag is read when the window is made
    // and at each opening. Submenus ask their root for it, so setting it on an entry inside a
    // chain does not affect the look there.
    if (FGlassBlur) FGlassBlur->SetVersion(value ? QNBlurVersion::None : QNBlurVersion::Screenshot);
}

TForm* QNPopupComponent::Window() const noexcept
{
    return FForm.get();
}

// A closed menu usually keeps its window, so the existence of FForm says nothing; the window's
// visibility decides.
bool QNPopupComponent::IsMenuOpen() const noexcept
{
    return FForm && FForm->HandleAllocated() && IsWindowVisible(FForm->Handle());
}

// The index of the entry whose submenu is showing, or -1. Opening code closes another open submenu
// first, so a chain is followed as one entry per level.
int QNPopupComponent::OpenSubmenuIndex() const noexcept
{
    for (int i = 0; i < GetMenuItemCount(); ++i)
        if (GetMenuItem(i)->IsMenuOpen()) return i;
    return -1;
}

// The menu at the head of the chain. The link is set when a submenu is opened, so one that has not
// been opened yet counts as its own root.
QNPopupComponent* QNPopupComponent::Root() noexcept
{
    return FParentMenu ? static_cast<QNPopupComponent*>(FParentMenu) : this;
}

// Searches from this menu down through the open submenus, not upwards, so it has to be asked of
// the root to cover the whole chain. A null handle, which the system gives when no window is
// active, belongs to no chain.
bool QNPopupComponent::ChainHasWindow(HWND window) noexcept
{
    if (!window) return false;
    for (QNPopupComponent* c = this; c;) {
        if (c->FForm && c->FForm->HandleAllocated() && c->FForm->Handle() == window) return true;
        const int open = c->OpenSubmenuIndex();
        c = open >= 0 ? c->GetMenuItem(open) : nullptr;
    }
    return false;
}

void QNPopupComponent::Changed()
{
    QNPopupContainer::Changed();
    // A closed menu needs nothing, because each opening measures afresh. While the window is being
    // shown the refresh is held back, since ShowPopupWindow is still setting the same sizes.
    if (IsMenuOpen() && !FPopupInitializing) {
        UpdateVisibleItems();
        FForm->SetBounds(FForm->Left(), FForm->Top(), FNormalWidth, FNormalHeight);
        if (FGlassBlur) FGlassBlur->Redraw(true);
    }
}

// Separators and scrolled-out entries are included; only entries with Visible off are left out.
// This order is the numbering that screen readers see.
std::vector<QNPopupItem*> QNPopupComponent::VisibleEntries() const
{
    std::vector<QNPopupItem*> entries;
    for (int i = 0; i < GetMenuItemCount(); ++i)
        if (GetMenuItem(i)->Visible()) entries.push_back(GetMenuItem(i));
    return entries;
}

void QNPopupComponent::UpdateTheme(bool UpdateChildren)
{
    // Copying a colour table tells its owner (this) to re-theme: that call has nothing to add.
    if (FUpdatingTheme) return;
    FUpdatingTheme = true;
    // Clears the flag on every way out. If it stayed set after an exception, the menu would ignore
    // all later theme changes.
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{FUpdatingTheme};
    auto& manager = Quen::ThemeManager::ThemeManager();
    // A submenu copies what its owning menu resolved, so a chain has one look. A top menu uses its
    // own colours when they are enabled and the application's theme otherwise.
    if (auto* owner = dynamic_cast<QNPopupComponent*>(Owner())) {
        FAnimType = owner->FAnimType;
        FDrawColors->Assign(*owner->FDrawColors);
        FCustomColors->Assign(*owner->FCustomColors);
    } else if (FCustomColors->Enabled()) {
        FDrawColors->LoadFrom(*FCustomColors, manager.DarkTheme());
    } else {
        manager.LoadColorSet(*FDrawColors);
    }
    if (FGlassBlur && !IsReading()) {
        FGlassBlur->SetCustomColors(*FCustomColors);
        FGlassBlur->UpdateTheme(false);
    }
    if (IsMenuOpen() && UpdateChildren) QNPopupContainer::UpdateTheme(true);
}

void QNPopupComponent::Popup(int X, int Y)
{
    ShowPopupWindow(POINT{X, Y}, X);
}

void QNPopupComponent::CreatePopupWindow()
{
    auto& manager = Quen::ThemeManager::ThemeManager();
    TOwnedPtr<QNPopupWindow> form(new QNPopupWindow(this));
    form->AfterConstruction();
    form->SetBorderStyle(TFormBorderStyle::None);
    form->SetPosition(TPosition::Designed);
    form->SetCaption(L"Popup Menu");
    form->SetAlphaBlend(true);
    form->SetAlphaBlendValue(0);
    form->SetTransparentColorValue(MenuKeyColor);
    form->SetTransparentColor(true);
    form->Font()->SetName(manager.FormFont);
    form->Font()->SetHeight(manager.FormFontHeight);
    form->SetBounds(FDropPoint.x, FDropPoint.y, FMetrics.MinimumWidth, 2 * FMetrics.InnerMargin);
    auto* surface = new QNPopupSurface(form.get(), this);
    surface->SetAlign(TAlign::Client);
    surface->SetTabStop(false);
    surface->SetRefreshMode(QNGlassRefreshMode::Manual);
    const QNPopupComponent* root = Root();
    surface->SetVersion(root->FFlatMenu ? QNBlurVersion::None : QNBlurVersion::Screenshot);
    surface->SetCustomColors(*root->FCustomColors);
    surface->OnPaintBuffer = [this](TObject*) { PaintMenu(); };
    surface->SetParent(form.get());
    FGlassBlur = surface;
    FForm = std::move(form);
    FForm->HandleNeeded();
}

std::vector<QNMenuRow> QNPopupComponent::MeasureRows()
{
    std::vector<QNMenuRow> rows;
    rows.reserve(size_t(GetMenuItemCount()));
    auto& manager = Quen::ThemeManager::ThemeManager();
    MemoryDC dc(CreateCompatibleDC(nullptr));
    TCanvas canvas(dc.Get());
    canvas.Font().SetName(manager.FormFont);
    const int height = FontHeight();
    for (int i = 0; i < GetMenuItemCount(); ++i) {
        const QNPopupItem* item = GetMenuItem(i);
        QNMenuRow row;
        row.Visible = item->Visible();
        row.Separator = item->IsSeparator();
        row.Enabled = item->Enabled();
        row.HasImage = item->Image()->Enabled();
        row.HasSubItems = item->HasItems();
        row.Checkable = !row.HasSubItems && (item->AutoCheck() || item->RadioItem() || item->Checked());
        if (!row.Separator && row.Visible) {
            canvas.Font().SetHeight(height);
            canvas.Font().SetStyle(item->IsDefault() ? TFontStyles(fsBold) : TFontStyles(0));
            row.TextWidth = canvas.TextWidth(item->Text());
            if (!item->Shortcut().empty()) {
                canvas.Font().SetStyle(0);
                canvas.Font().SetHeight(ShortcutFontHeight(height));
                row.ShortcutWidth = canvas.TextWidth(item->Shortcut());
            }
            row.ArrowWidth = FMetrics.ArrowWidth;
        }
        rows.push_back(row);
    }
    return rows;
}

// Hands each entry its rectangle and takes the size for the window. The window itself is not
// resized here, so callers have to set its bounds afterwards.
void QNPopupComponent::ApplyLayout(const QNMenuLayout& layout)
{
    FLayout = layout;
    for (int i = 0; i < GetMenuItemCount(); ++i)
        GetMenuItem(i)->FBounds = size_t(i) < layout.Bounds.size() ? layout.Bounds[size_t(i)] : RECT{};
    FNormalWidth = layout.Width;
    FNormalHeight = layout.Height;
}

// Lays out twice when needed: once in full to learn the height, and again for the rows that fit if
// placement says the menu must scroll. The scroll offset is held to the last full page, so 20 rows
// with 8 shown allow offsets of 0 to 12. FMetrics, FDropPoint and FFlipX have to be set before
// this runs.
void QNPopupComponent::UpdateVisibleItems()
{
    // Measured afresh at every opening: the entries may have changed since the last one.
    const std::vector<QNMenuRow> rows = MeasureRows();
    const QNMenuLayout full = LayoutMenu(rows, 0, -1, FMinimumWidth, FMetrics);
    FFullHeight = full.Height;
    const RECT work = Screen().MonitorFromPoint(FDropPoint).WorkareaRect;
    FPlacement = PlaceMenu(FDropPoint, FFlipX, full.Width, full.Height, full.Total, work, FMetrics);
    FScrollVisible = FPlacement.Scroll;
    FMaxVisibleItems = FScrollVisible ? FPlacement.MaxRows : full.Total;
    FScrollOffset = std::clamp(FScrollOffset, 0, std::max(full.Total - FMaxVisibleItems, 0));
    ApplyLayout(FScrollVisible ? LayoutMenu(rows, FScrollOffset, FMaxVisibleItems, FMinimumWidth, FMetrics) : full);
    // Opening upward, the bottom edge stays at the drop point.
    if (FPlacement.Upward)
        FPlacement.Position.y = std::max(int(work.top), std::min(int(FDropPoint.y), int(work.bottom)) - FNormalHeight);
}

int QNPopupComponent::FontHeight() const
{
    const int design = Quen::ThemeManager::ThemeManager().FormFontHeight;
    return Platform::ScaleFontHeight(design, FScale);
}

void QNPopupComponent::ShowPopupWindow(POINT Point, int FlipX)
{
    // Sized for the monitor it opens on.
    FScale = Screen().MonitorFromPoint(Point).PixelsPerInch / DesignDpi;
    FMetrics = QNMenuMetrics::At(FScale);
    FDropPoint = Point;
    FFlipX = FlipX;
    FScrollOffset = 0;
    if (!FForm) CreatePopupWindow();
    const QNBlurVersion version = Root()->FFlatMenu ? QNBlurVersion::None : QNBlurVersion::Screenshot;
    if (FGlassBlur->Version() != version) FGlassBlur->SetVersion(version);
    FHoverOver = NearestSelectable(MeasureRows(), FHoverOver);
    UpdateVisibleItems();
    EnsureHoverShown();
    // The backdrop is taken while the window is still hidden, so it never shows the menu itself.
    // A menu opened again while it was open keeps its backdrop: the window it just hid may still
    // be on the screen for a frame.
    if (!FKeepBackdrop) FGlassBlur->SyncroniseImage();
    FKeepBackdrop = false;

    // A mouse resting where the window appears hovers nothing until it moves.
    if (!FParentPopup) GetCursorPos(&LastMouse());
    FCanCloseWhenLoseFocus = true;
    FPopupInitializing = true;
    SetWindowOpacity(0);
    FForm->SetBounds(FPlacement.Position.x, FPlacement.Position.y, FNormalWidth, FNormalHeight);
    FForm->Show();
    SetWindowPos(FForm->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(FForm->Handle());
    ::SetFocus(FForm->Handle());
    FPopupInitializing = false;
    if (!FParentPopup) WatchOutsideClicks(this);
    FGlassBlur->AccNotify(EVENT_SYSTEM_MENUPOPUPSTART);
    StartOpenAnimation();
}

void QNPopupComponent::SetWindowOpacity(int Value)
{
    if (!FForm) return;
    // Fully opaque, the window keeps only its colour key: a constant alpha on top of it makes
    // some systems (Wine without a compositor) show the keyed corners black.
    if (Value >= Opaque) {
        FForm->SetAlphaBlendValue(Opaque);
        FForm->SetAlphaBlend(false);
        return;
    }
    FForm->SetAlphaBlend(true);
    FForm->SetAlphaBlendValue(Value);
}

void QNPopupComponent::StartOpenAnimation()
{
    FAnim->Stop();
    const int w = FNormalWidth, h = FNormalHeight;
    const int left = FPlacement.Position.x, top = FPlacement.Position.y;
    FAnimGoesUpwards = FPlacement.Upward;
    switch (FAnimType) {
    case QNAnimateSelection::Instant:
        FForm->SetBounds(left, top, w, h);
        SetWindowOpacity(Opaque);
        FGlassBlur->Redraw(true);
        return;
    case QNAnimateSelection::Opacity:
        FForm->SetBounds(left, top, w, h);
        FAnim->SetStartValue(0);
        FAnim->SetEndValue(Opaque);
        break;
    case QNAnimateSelection::Linear:
    case QNAnimateSelection::Square:
        FAnim->SetStartValue(std::max(h / OpeningPart, 1));
        FAnim->SetEndValue(h);
        AnimationStep(std::max(h / OpeningPart, 1));
        break;
    }
    FGlassBlur->Redraw(true);
    FAnim->Start();
}

void QNPopupComponent::AnimationStep(int Value)
{
    if (!FForm) return;
    const int w = FNormalWidth, h = std::max(FNormalHeight, 1);
    const int left = FPlacement.Position.x, top = FPlacement.Position.y;
    switch (FAnimType) {
    case QNAnimateSelection::Instant:
        SetWindowOpacity(Opaque);
        return;
    case QNAnimateSelection::Opacity:
        SetWindowOpacity(std::clamp(Value, 0, Opaque));
        return;
    case QNAnimateSelection::Linear:
    case QNAnimateSelection::Square: {
        const int height = std::clamp(Value, 1, h);
        const int width = FAnimType == QNAnimateSelection::Square
                              ? int(double(height) / h * (w - SquareStartWidth)) + SquareStartWidth
                              : w;
        const int y = FAnimGoesUpwards ? top + h - height : top;
        FForm->SetBounds(left, y, std::min(width, w), height);
        SetWindowOpacity(Opaque);
        break;
    }
    }
}

void QNPopupComponent::PaintMenu()
{
    if (!FGlassBlur) return;
    auto& manager = Quen::ThemeManager::ThemeManager();
    const bool dark = manager.DarkTheme();
    TCanvas& canvas = FGlassBlur->GetBuffer();
    const int width = FGlassBlur->Width(), height = FGlassBlur->Height();
    const TColor fore = FDrawColors->ForeGround();
    const bool pressed = FItemPressed;
    const uint8_t hoverAlpha = (dark != pressed) ? HoverAlphaStrong : HoverAlphaSoft;
    const auto hoverBrush = Quen::Graphics::ToAlphaColor(fore, hoverAlpha).MakeBrush();
    const int fontHeight = FontHeight();

    for (int i = 0; i < GetMenuItemCount(); ++i) {
        QNPopupItem* item = GetMenuItem(i);
        const RECT b = item->FBounds;
        if (IsRectEmpty(&b)) continue;
        if (item->IsSeparator()) {
            Quen::Graphics::FillRectAlpha(canvas, RECT{FMetrics.EntryInset, b.top, width - FMetrics.EntryInset, b.bottom},
                                          fore, SeparatorAlpha);
            continue;
        }
        const int y = b.top;
        const TColor color = item->Enabled() ? fore : DisabledColor;
        if (i == FHoverOver) {
            Quen::Graphics::DrawRoundRect(
                canvas,
                Quen::Graphics::QNRoundRect(RECT{FMetrics.EntryInset, y + FMetrics.HoverInset,
                                                 width - FMetrics.EntryInset,
                                                 y + FMetrics.EntryHeight - FMetrics.HoverInset},
                                            FMetrics.HoverCorner),
                hoverBrush.get(), nullptr);
        }
        int x = FMetrics.ColumnStart;
        if (!item->HasItems() && (item->AutoCheck() || item->Checked() || item->RadioItem()) && item->Checked())
            Quen::Graphics::DrawIconText(canvas, item->RadioItem() ? GlyphRadio : GlyphCheck, color,
                                         RECT{x, y + FMetrics.GlyphInset, x + FMetrics.ColumnWidth, y + FMetrics.EntryHeight - FMetrics.GlyphInset});
        if (FLayout.CheckColumn) x += FMetrics.ColumnAdvance;
        if (item->Image()->Enabled()) {
            canvas.Font().SetColor(color);
            item->Image()->DrawIcon(canvas, RECT{x, y + FMetrics.GlyphInset, x + FMetrics.ColumnWidth, y + FMetrics.EntryHeight - FMetrics.GlyphInset});
        }
        x = FLayout.TextLeft.size() > size_t(i) ? FLayout.TextLeft[size_t(i)] : x;

        canvas.Font().SetName(manager.FormFont);
        canvas.Font().SetHeight(fontHeight);
        canvas.Font().SetStyle(item->IsDefault() ? TFontStyles(fsBold) : TFontStyles(0));
        canvas.Font().SetColor(color);
        RECT text{x, y, width - FMetrics.TextGap, y + FMetrics.EntryHeight};
        canvas.TextRect(text, item->Text(), DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
        const int right = width - FMetrics.TextGap;
        if (!item->Shortcut().empty() && !item->HasItems()) {
            canvas.Font().SetStyle(0);
            canvas.Font().SetHeight(ShortcutFontHeight(fontHeight));
            RECT s{x, y, right, y + FMetrics.EntryHeight};
            canvas.TextRect(s, item->Shortcut(), DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
        }
        if (item->HasItems())
            Quen::Graphics::DrawIconText(canvas, GlyphSubmenu, color,
                                         RECT{right - FMetrics.ArrowWidth, y + 2 * FMetrics.GlyphInset, right,
                                              y + FMetrics.EntryHeight - 2 * FMetrics.GlyphInset});
    }

    if (FScrollVisible) {
        if (FScrollOffset > 0)
            Quen::Graphics::DrawIconText(canvas, GlyphUp, fore,
                                         RECT{0, ScrollArrowInset, width, FMetrics.ArrowStrip - ScrollArrowInset});
        if (FScrollOffset + FMaxVisibleItems < FLayout.Total)
            Quen::Graphics::DrawIconText(canvas, GlyphDown, fore,
                                         RECT{0, height - FMetrics.ArrowStrip + ScrollArrowInset, width, height - ScrollArrowInset});
    }

    // The corners outside the rounded outline take the key colour, which the window shows as
    // transparent; the window's region cuts them too where layered windows are not composed.
    const RECT client{0, 0, width, height};
    if (FEnableRadius) {
        const int corner = FMetrics.Corner;
        RegionHandle outside(CreateRectRgn(0, 0, width, height));
        RegionHandle inside(CreateRoundRectRgn(0, 0, width + 1, height + 1, corner, corner));
        CombineRgn(outside.Get(), outside.Get(), inside.Get(), RGN_DIFF);
        BrushHandle key(CreateSolidBrush(MenuKeyColor));
        FillRgn(canvas.Handle(), outside.Get(), key.Get());
        if (FEnableBorder) {
            BrushHandle accent(CreateSolidBrush(FDrawColors->Accent()));
            RegionHandle edge(CreateRoundRectRgn(0, 0, width + 1, height + 1, corner, corner));
            FrameRgn(canvas.Handle(), edge.Get(), accent.Get(), 1, 1);
        }
        if (FForm && FForm->HandleAllocated()) {
            // A region the window took belongs to the system from then on.
            RegionHandle shape(CreateRoundRectRgn(0, 0, width + 1, height + 1, corner, corner));
            if (shape && SetWindowRgn(FForm->Handle(), shape.Get(), FALSE)) (void)shape.Release();
        }
    } else {
        if (FForm && FForm->HandleAllocated()) SetWindowRgn(FForm->Handle(), nullptr, FALSE);
        if (FEnableBorder) {
            BrushHandle accent(CreateSolidBrush(FDrawColors->Accent()));
            FrameRect(canvas.Handle(), &client, accent.Get());
        }
    }
}

// Finds the entry under a point that can be highlighted. Separators, disabled entries and the
// margins give -1, so moving over them takes the highlight away.
int QNPopupComponent::EntryAt(POINT client) const noexcept
{
    for (int i = 0; i < GetMenuItemCount(); ++i) {
        const QNPopupItem* item = GetMenuItem(i);
        if (item->Visible() && item->Enabled() && !item->IsSeparator() && PtInRect(&item->FBounds, client)) return i;
    }
    return -1;
}

// Scrolls just far enough to bring the highlight into view. A full layout is made because the
// current one has no rectangles for scrolled-out rows. With 8 rows shown from offset 0, row 10
// gives 10 - 8 + 1 = 3, so rows 3 to 10 are shown.
void QNPopupComponent::EnsureHoverShown()
{
    if (!FScrollVisible || FHoverOver < 0) return;
    // The row of the hover entry among the rows drawn.
    const std::vector<QNMenuRow> rows = MeasureRows();
    const QNMenuLayout full = LayoutMenu(rows, 0, -1, FMinimumWidth, FMetrics);
    int row = 0;
    for (int i = 0; i < FHoverOver && size_t(i) < full.Bounds.size(); ++i)
        if (!IsRectEmpty(&full.Bounds[size_t(i)])) ++row;
    int offset = FScrollOffset;
    if (row < offset) offset = row;
    if (row >= offset + FMaxVisibleItems) offset = row - FMaxVisibleItems + 1;
    if (offset == FScrollOffset) return;
    FScrollOffset = offset;
    ApplyLayout(LayoutMenu(rows, FScrollOffset, FMaxVisibleItems, FMinimumWidth, FMetrics));
}

// Moves the highlight; -1 removes it. For the keyboard it also closes a submenu of another entry
// and scrolls. The mouse needs neither: MouseMoveAt closes the submenu itself, with focus changes
// masked, and an entry under the pointer is already in view.
void QNPopupComponent::SetHover(int Index, bool fromKeyboard)
{
    if (Index == FHoverOver) return;
    FHoverOver = Index;
    if (fromKeyboard) {
        const int open = OpenSubmenuIndex();
        if (open >= 0 && open != Index) GetMenuItem(open)->CloseMenu(false);
        const int offset = FScrollOffset;
        EnsureHoverShown();
        // Scrolling can bring in or take out separators, which are not as high as entries, so the
        // window's height may change with the offset.
        if (offset != FScrollOffset && FForm) FForm->SetBounds(FForm->Left(), FForm->Top(), FNormalWidth, FNormalHeight);
    }
    if (FGlassBlur) {
        FGlassBlur->Redraw(true);
        const auto entries = VisibleEntries();
        // With the highlight gone there is no entry to match, so no focus event is sent.
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == GetMenuItem(Index)) FGlassBlur->AccNotify(EVENT_OBJECT_FOCUS, int(i) + 1);
    }
}

void QNPopupComponent::MouseMoveAt(int X, int Y)
{
    const int index = EntryAt(POINT{X, Y});
    if (index == FHoverOver) {
        // The entry highlighted at the opening: reaching it with the mouse opens its submenu.
        QNPopupItem* item = GetMenuItem(index);
        if (item && item->HasItems() && !item->IsMenuOpen()) OpenSubmenu(index);
        return;
    }
    if (index >= 0) {
        QNPopupItem* item = GetMenuItem(index);
        const int open = OpenSubmenuIndex();
        if (open >= 0 && open != index) {
            FCanCloseWhenLoseFocus = false;
            FPopupInitializing = true;
            GetMenuItem(open)->CloseMenu(false);
            if (FForm) SetForegroundWindow(FForm->Handle());
            FPopupInitializing = false;
            FCanCloseWhenLoseFocus = true;
        }
        SetHover(index, false);
        if (item->OnHover) {
            // The handler may free the entry (or the menu): then nothing of it is touched again.
            const TLifeWatch entry(item);
            const TWindowInUse window(FForm.get());
            const TNotifyEvent hover = item->OnHover;
            hover(item);
            if (!entry.Alive()) return;
        }
        if (item->HasItems() && !item->IsMenuOpen()) OpenSubmenu(index);
    } else {
        SetHover(-1, false);
    }
}

// Acts on the highlighted entry, not on the release position, so a highlight set by the keys under
// a resting mouse is what gets executed.
void QNPopupComponent::MouseUpAt()
{
    FItemPressed = false;
    if (FGlassBlur) FGlassBlur->Redraw(true);
    const QNPopupItem* item = GetMenuItem(FHoverOver);
    if (!item || !item->Enabled() || !item->Visible() || item->IsSeparator()) return;
    if (item->HasItems()) {
        if (!item->IsMenuOpen()) OpenSubmenu(FHoverOver);
        return;
    }
    ExecuteItem(FHoverOver);
}

// One row per message, however large Delta is. The highlight stays with its entry even when that
// scrolls out of view; the next key step brings it back.
void QNPopupComponent::Wheel(int Delta)
{
    if (!FScrollVisible) return;
    int offset = FScrollOffset;
    if (Delta > 0) {
        if (offset > 0) --offset;
    } else if (offset + FMaxVisibleItems < FLayout.Total) {
        ++offset;
    }
    if (offset == FScrollOffset) return;
    FScrollOffset = offset;
    ApplyLayout(LayoutMenu(MeasureRows(), FScrollOffset, FMaxVisibleItems, FMinimumWidth, FMetrics));
    if (FForm) FForm->SetBounds(FForm->Left(), FForm->Top(), FNormalWidth, FNormalHeight);
    if (FGlassBlur) FGlassBlur->Redraw(true);
}

// Returns true for each key the menu claims, even when nothing could be done, so that it goes no
// further to the form. The rows are measured here just to learn what is selectable.
bool QNPopupComponent::HandleMenuKey(WORD Key)
{
    const std::vector<QNMenuRow> rows = MeasureRows();
    const auto valid = [&](int i) { return i >= 0 && size_t(i) < rows.size() && Selectable(rows[size_t(i)]); };
    switch (Key) {
    case VK_RETURN:
    case VK_SPACE:
        if (valid(FHoverOver)) {
            if (GetMenuItem(FHoverOver)->HasItems()) OpenSubmenu(FHoverOver);
            else ExecuteItem(FHoverOver);
        }
        return true;
    case VK_ESCAPE:
        // Closes this level and anything below it. The parent stays open and is brought to the
        // front, so Esc goes back one level at a time.
        CloseMenu(false);
        if (FParentPopup && FParentPopup->FForm) SetForegroundWindow(FParentPopup->FForm->Handle());
        return true;
    case VK_LEFT:
        if (FParentPopup) {
            CloseMenu(false);
            if (FParentPopup->FForm) SetForegroundWindow(FParentPopup->FForm->Handle());
        }
        return true;
    case VK_RIGHT:
        if (valid(FHoverOver) && GetMenuItem(FHoverOver)->HasItems()) {
            QNPopupItem* item = GetMenuItem(FHoverOver);
            // Opened by key, a submenu starts with its first usable entry highlighted, so the keys
            // work in it at once. This has to be set before the opening, which keeps a valid
            // highlight.
            item->FHoverOver = FirstSelectable(item->MeasureRows());
            OpenSubmenu(FHoverOver);
        }
        return true;
    case VK_UP:
    case VK_DOWN: {
        // With no usable highlight, Down goes to the first entry and Up to the last. At either end
        // the step returns the same index and SetHover does nothing.
        const int next = StepSelectable(rows, valid(FHoverOver) ? FHoverOver : -1, Key == VK_DOWN ? 1 : -1);
        if (valid(next)) SetHover(next, true);
        return true;
    }
    case VK_HOME:
        if (valid(FirstSelectable(rows))) SetHover(FirstSelectable(rows), true);
        return true;
    case VK_END:
        if (valid(LastSelectable(rows))) SetHover(LastSelectable(rows), true);
        return true;
    default:
        return false;
    }
}

void QNPopupComponent::ExecuteItem(int Index)
{
    QNPopupItem* item = GetMenuItem(Index);
    if (!item || item->HasItems() || item->IsSeparator() || !item->Enabled() || !item->Visible()) return;
    // Each handler below may free the entry, or the whole menu with this component: once the entry
    // is gone nothing of it, nor of its owners, is touched again, not even as a handler's sender.
    const TLifeWatch entry(item);
    const TWindowInUse window(FForm.get());
    if (item->AutoCheck()) {
        if (item->RadioItem()) {
            if (!item->Checked()) item->SetChecked(true);
        } else {
            item->SetChecked(!item->Checked());
        }
        if (item->OnCheck) {
            const TNotifyEvent check = item->OnCheck;
            check(item);
            if (!entry.Alive()) return;
        }
    }
    auto* root = dynamic_cast<QNPopupMenu*>(Root());
    const bool close = root ? ClosesOnExecute(bool(item->OnClick), item->AutoCheck(), root->CloseOnExecute(),
                                              root->CloseOnCheck(), root->CloseOnNoExecuteClick())
                            : true;
    if (close) CloseWindowsBackwards(true, false);
    else if (FGlassBlur) FGlassBlur->Redraw(true);
    // The handlers may change the menu (rebuild its entries): they are copied first.
    const TOnItemClick itemClick = root ? root->OnItemClick : TOnItemClick();
    const TNotifyEvent click = item->OnClick;
    if (itemClick) itemClick(root, item, Index);
    if (click && entry.Alive()) click(item);
}

void QNPopupComponent::OpenSubmenu(int Index)
{
    QNPopupItem* item = GetMenuItem(Index);
    if (!item || !FForm) return;
    item->SetEnableRadius(FEnableRadius);
    item->SetEnableBorder(FEnableBorder);
    if (!item->HasItems() || item->IsMenuOpen()) return;
    item->FParentPopup = this;
    item->FParentMenu = FParentMenu ? FParentMenu : dynamic_cast<QNPopupMenu*>(this);
    item->UpdateTheme(false);
    item->FAnimType = FAnimType;
    const RECT window = FForm->BoundsRect();
    const POINT at{window.right - SubmenuOverlap, window.top + item->FBounds.top};
    FCanCloseWhenLoseFocus = false;
    item->ShowPopupWindow(at, window.left + SubmenuOverlap);
    FCanCloseWhenLoseFocus = true;
}

void QNPopupComponent::WindowClosed()
{
    FAnim->Stop();
    FItemPressed = false;
    if (FGlassBlur) FGlassBlur->AccNotify(EVENT_SYSTEM_MENUPOPUPEND);
    if (!FParentPopup) StopWatching(this);
}

void QNPopupComponent::CloseMenu(bool FreeMem)
{
    CloseWindowsForward(true, FreeMem);
}

void QNPopupComponent::CloseWindowsForward(bool CloseSelf, bool FreeMem)
{
    const int open = OpenSubmenuIndex();
    if (open >= 0) GetMenuItem(open)->CloseWindowsForward(true, FreeMem);
    if (!CloseSelf || !FForm) return;
    FCanCloseWhenLoseFocus = false;
    const bool wasOpen = IsMenuOpen();
    FForm->Hide();
    if (wasOpen) WindowClosed();
    // Closed first, freed on the next turn of the loop: the close may come from one of the
    // window's own messages.
    if (FreeMem) FreeLater(LetWindowGo());
}

TOwnedPtr<QNPopupWindow> QNPopupComponent::LetWindowGo() noexcept
{
    FForm->FMenu = nullptr;
    if (FGlassBlur) FGlassBlur->FMenu = nullptr;
    FGlassBlur = nullptr;
    return std::move(FForm);
}

// Closes this menu and then its parents up to the top; used after an execution, when the whole
// chain has served its purpose.
void QNPopupComponent::CloseWindowsBackwards(bool CloseSelf, bool FreeMem)
{
    if (CloseSelf) CloseMenu(FreeMem);
    if (FParentPopup) FParentPopup->CloseWindowsBackwards(true, FreeMem);
}

void QNPopupComponent::LostFocus()
{
    if (!FCanCloseWhenLoseFocus || FPopupInitializing) return;
    QNPopupComponent* root = Root();
    // Decided once the activation has settled (a submenu being activated is no loss).
    if (root->FForm && root->FForm->HandleAllocated()) PostMessageW(root->FForm->Handle(), WM_MENU_CHECKFOCUS, 0, 0);
}

// Runs on the root when the posted message arrives, by which time the chain may have closed or
// started another opening, so the conditions are tested again. Either the thread's active window
// or the system's foreground window inside the chain is enough to keep it open.
void QNPopupComponent::CheckFocus()
{
    if (!IsMenuOpen() || FPopupInitializing || !FCanCloseWhenLoseFocus) return;
    if (ChainHasWindow(GetActiveWindow()) || ChainHasWindow(GetForegroundWindow())) return;
    CloseMenu(false);
}

// ---- QNPopupItem and QNPopupMenu ------------------------------------------------------------------

const TClassInfo& QNPopupItem::StaticClassInfo()
{
    static const TClassInfo info(L"QNPopupItem", &QNPopupComponent::StaticClassInfo(), {},
                                 [](TComponent* owner) { return new QNPopupItem(owner); });
    return info;
}

QNPopupItem::QNPopupItem(TComponent* owner) : QNPopupComponent(owner) {}

const TClassInfo& QNPopupMenu::StaticClassInfo()
{
    using C = QNPopupMenu;
    static const TClassInfo info(
        L"QNPopupMenu", &QNPopupComponent::StaticClassInfo(),
        {
            Props::Object<C>(L"CustomColors", &C::CustomColors),
            Props::Boolean<C>(L"FlatMenu", &C::FlatMenu, &C::SetFlatMenu, false),
            Props::Enumeration<C>(L"AnimationType", &C::AnimationType, &C::SetAnimationType,
                                  {L"Instant", L"Opacity", L"Linear", L"Square"}, QNAnimateSelection::Linear),
            Props::Integer<C>(L"MinimumWidth", &C::MinimumWidth, &C::SetMinimumWidth, 0),
            Props::Boolean<C>(L"EnableBorder", &C::EnableBorder, &C::SetEnableBorder, true),
            Props::Boolean<C>(L"EnableRadius", &C::EnableRadius, &C::SetEnableRadius, true),
            Props::Boolean<C>(L"CloseOnCheck", &C::CloseOnCheck, &C::SetCloseOnCheck, false),
            Props::Boolean<C>(L"CloseOnExecute", &C::CloseOnExecute, &C::SetCloseOnExecute, true),
            Props::Boolean<C>(L"CloseOnNoExecuteClick", &C::CloseOnNoExecuteClick, &C::SetCloseOnNoExecuteClick,
                              true),
            Props::Event<C>(L"OnPopup", &C::OnPopup),
            Props::Event<C>(L"OnBeforePopup", &C::OnBeforePopup),
            Props::Event<C>(L"OnItemClick", &C::OnItemClick),
        },
        [](TComponent* owner) { return new QNPopupMenu(owner); });
    return info;
}

// Being its own parent menu makes it the root of its chain, and OpenSubmenu hands this link down
// to each level. The colours are loaded here so that the menu can be painted before any theme
// change arrives.
QNPopupMenu::QNPopupMenu(TComponent* owner) : QNPopupComponent(owner)
{
    SetAnimationType(QNAnimateSelection::Linear);
    FParentMenu = this;
    UpdateTheme(false);
}

// Goes by way of PopupAtPoint, so OnBeforePopup and OnPopup are raised here too, unlike in the
// inherited Popup.
void QNPopupMenu::Popup(int X, int Y)
{
    PopupAtPoint(POINT{X, Y});
}

void QNPopupMenu::PopupAtCursor()
{
    POINT p{};
    GetCursorPos(&p);
    PopupAtPoint(p);
}

// OnBeforePopup can refuse the opening; it is asked first, so a refusal leaves a menu that is
// already open as it is. An open menu is closed and opened again at the new point. The point also
// serves as FlipX, so without room on the right the menu's right edge lies at the point. OnPopup
// is called once the window is up, not when it closes.
void QNPopupMenu::PopupAtPoint(POINT Point)
{
    bool canPopup = true;
    if (OnBeforePopup) OnBeforePopup(this, canPopup, Point);
    if (!canPopup) return;
    if (IsMenuOpen()) {
        CloseMenu(false);
        FKeepBackdrop = true;
    }
    ShowPopupWindow(Point, Point.x);
    if (OnPopup) OnPopup(this);
}

} // namespace Quen::PopupMenu
