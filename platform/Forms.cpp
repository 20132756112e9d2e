#include "Forms.h"
#include <algorithm>
#include "Application.h"
#include "Dwm.h"
#include "Graphics.h"
#include "Screen.h"

namespace Platform {

const TClassInfo& TSizeConstraints::StaticClassInfo()
{
    using C = TSizeConstraints;
    // The default of 0 means no limit: the WM_GETMINMAXINFO case skips a constraint that is zero.
    static const TClassInfo info(L"TSizeConstraints", &TPersistent::StaticClassInfo(), {
        Props::Integer<C>(L"MinWidth", &C::MinWidth, &C::SetMinWidth, 0),
        Props::Integer<C>(L"MinHeight", &C::MinHeight, &C::SetMinHeight, 0),
        Props::Integer<C>(L"MaxWidth", &C::MaxWidth, &C::SetMaxWidth, 0),
        Props::Integer<C>(L"MaxHeight", &C::MaxHeight, &C::SetMaxHeight, 0),
    });
    return info;
}

const TClassInfo& TForm::StaticClassInfo()
{
    using C = TForm;
    // Built once, at the first call. The function at the end lets a form be created from its class
    // information with a given owner.
    static const TClassInfo info(L"TForm", &TCustomControl::StaticClassInfo(), {
        Props::String<C>(L"Caption", &C::Caption, &C::SetCaption),
        Props::Boolean<C>(L"Visible", &C::Visible, &C::SetVisible, false),
        Props::Enumeration<C>(L"BorderStyle", &C::BorderStyle, &C::SetBorderStyle,
                              {L"None", L"Single", L"Sizeable", L"Dialog", L"ToolWindow", L"SizeToolWin"},
                              TFormBorderStyle::Sizeable),
        Props::Set<C>(L"BorderIcons", &C::BorderIcons, &C::SetBorderIcons,
                      {L"SystemMenu", L"Minimize", L"Maximize"}, biSystemMenu | biMinimize | biMaximize),
        Props::Enumeration<C>(L"Position", &C::Position, &C::SetPosition,
                              {L"Designed", L"ScreenCenter", L"MainFormCenter", L"OwnerFormCenter"},
                              TPosition::Designed),
        Props::Enumeration<C>(L"WindowState", &C::WindowState, &C::SetWindowState,
                              {L"Normal", L"Minimized", L"Maximized"}, TWindowState::Normal),
        Props::Integer<C>(L"ClientWidth", &C::ClientWidth, &C::SetClientWidth, 0),
        Props::Integer<C>(L"ClientHeight", &C::ClientHeight, &C::SetClientHeight, 0),
        Props::Boolean<C>(L"AlphaBlend", &C::AlphaBlend, &C::SetAlphaBlend, false),
        Props::Integer<C>(L"AlphaBlendValue", &C::AlphaBlendValue, &C::SetAlphaBlendValue, 255),
        Props::Boolean<C>(L"TransparentColor", &C::TransparentColor, &C::SetTransparentColor, false),
        Props::Color<C>(L"TransparentColorValue", &C::TransparentColorValue, &C::SetTransparentColorValue, clBlack),
        Props::Object<C>(L"Constraints", &C::Constraints),
        Props::Object<C>(L"CustomTitleBar", &C::CustomTitleBar),
        Props::Object<C>(L"GlassFrame", &C::GlassFrame),
        Props::Component<C, TControl>(L"ActiveControl", &C::ActiveControl, &C::SetActiveControl),
        Props::Event<C>(L"OnCreate", &C::OnCreate),
        Props::Event<C>(L"OnDestroy", &C::OnDestroy),
        Props::Event<C>(L"OnShow", &C::OnShow),
        Props::Event<C>(L"OnHide", &C::OnHide),
        Props::Event<C>(L"OnActivate", &C::OnActivate),
        Props::Event<C>(L"OnDeactivate", &C::OnDeactivate),
        Props::Event<C>(L"OnClose", &C::OnClose),
        Props::Event<C>(L"OnCloseQuery", &C::OnCloseQuery),
    }, [](TComponent* owner) { return new TForm(owner); });
    return info;
}

TForm::TForm(TComponent* owner)
    : TCustomControl(owner), FConstraints(std::make_unique<TSizeConstraints>()),
      FCustomTitleBar(std::make_unique<TTitleBar>(this)), FGlassFrame(std::make_unique<TGlassFrame>(this))
{
    // A new form stays hidden until SetVisible(true), which also creates the window if there is
    // none yet.
    FVisible = false;
    FCaptureMouse = false;
    FWidth = 320;
    FHeight = 240;
    Screen().AddForm(this);
}

TForm::~TForm()
{
    // BeforeDestruction removes the form as well; this covers a destruction that did not pass
    // through it.
    Screen().RemoveForm(this);
}

void TForm::BeforeDestruction()
{
    // Clients that keep the object see it disconnected from now on.
    if (FAccessible) FAccessible->Accessible().Disconnect();
    if (OnDestroy) GuardedCall([this] { OnDestroy(this); });
    Screen().RemoveForm(this);
    if (Application().MainForm() == this) Application().SetMainForm(nullptr);
    TCustomControl::BeforeDestruction();
}

void TForm::AfterConstruction()
{
    if (FConstructed) return;
    // Set before the handler runs: a form shown from inside OnCreate reaches AfterConstruction
    // again through SetVisible and must not fire the event twice.
    FConstructed = true;
    if (OnCreate) GuardedCall([this] { OnCreate(this); });
}

void AfterFormConstruction(TForm* form)
{
    form->AfterConstruction();
}

// Picks the window that owns a top-level form. Without MainFormOnTaskbar that is the application's
// window. Otherwise it is the owning form's window if it exists, else the main form's. The main
// form itself gets null, as does any form while there is no main form or neither window exists.
HWND FormOwnerWindow(const TForm* form)
{
    TApplication& app = Application();
    if (!app.MainFormOnTaskbar) return app.Handle();
    TForm* main = app.MainForm();
    if (!main || main == form) return nullptr;
    if (auto* ownerForm = dynamic_cast<TForm*>(form->Owner()); ownerForm && ownerForm->HandleAllocated())
        return ownerForm->Handle();
    return main->HandleAllocated() ? main->Handle() : nullptr;
}

// Derives the window styles from the fields alone, so CreateParams and FrameSize agree on the
// frame even before a window exists. With all border icons set, Sizeable gets the system menu and
// both boxes, while Dialog gets the system menu only.
void TForm::FrameStyle(DWORD& style, DWORD& exStyle) const noexcept
{
    style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    exStyle = 0;
    bool caption = true;
    switch (FBorderStyle) {
    case TFormBorderStyle::None: style |= WS_POPUP; caption = false; break;
    case TFormBorderStyle::Single: style |= WS_CAPTION | WS_BORDER; break;
    case TFormBorderStyle::Sizeable: style |= WS_CAPTION | WS_THICKFRAME; break;
    case TFormBorderStyle::Dialog: style |= WS_CAPTION | DS_MODALFRAME; exStyle |= WS_EX_DLGMODALFRAME; break;
    case TFormBorderStyle::ToolWindow: style |= WS_CAPTION; exStyle |= WS_EX_TOOLWINDOW; break;
    case TFormBorderStyle::SizeToolWin: style |= WS_CAPTION | WS_THICKFRAME; exStyle |= WS_EX_TOOLWINDOW; break;
    }
    // The boxes are nested under the system menu because Windows shows them only together with
    // WS_SYSMENU.
    if (caption && (FBorderIcons & biSystemMenu)) {
        style |= WS_SYSMENU;
        bool boxes = FBorderStyle == TFormBorderStyle::Single || FBorderStyle == TFormBorderStyle::Sizeable;
        if (boxes && (FBorderIcons & biMinimize)) style |= WS_MINIMIZEBOX;
        if (boxes && (FBorderIcons & biMaximize)) style |= WS_MAXIMIZEBOX;
    }
    if (FAlphaBlend) exStyle |= WS_EX_LAYERED;
}

void TForm::CreateParams(TCreateParams& p)
{
    TCustomControl::CreateParams(p);
    p.WinClassName = FormWindowClass;
    FrameStyle(p.Style, p.ExStyle);
    if (!Enabled()) p.Style |= WS_DISABLED;
    if (Parent()) {
        // WS_POPUP and WS_CHILD exclude each other, so a borderless form loses its popup style
        // when it is placed in a parent.
        p.Style = (p.Style & ~WS_POPUP) | WS_CHILD;
        p.WndParent = Parent()->Handle();
    } else {
        p.WndParent = FormOwnerWindow(this);
        // Asks for a taskbar button explicitly when the form has no owner window.
        if (!p.WndParent && Application().MainFormOnTaskbar) p.ExStyle |= WS_EX_APPWINDOW;
    }
}

void TForm::CreateWnd()
{
    TCustomControl::CreateWnd();
    // These steps need the window handle. The pending client size comes last, so that it is
    // measured against the real frame, glass included.
    ApplyLayered();
    if (FGlassFrame->FrameExtended()) FGlassFrame->Apply();
    // -1 stands for no pending value, so a requested size of 0 is still applied.
    if (FPendingClientWidth >= 0 || FPendingClientHeight >= 0) {
        ApplyClientSize(FPendingClientWidth, FPendingClientHeight);
    }
}

// Gives the width and height the frame adds to the client area. An existing window is measured; a
// minimized or missing one is calculated from the styles, since an icon's rectangle says nothing
// about the normal frame.
SIZE TForm::FrameSize() const
{
    if (HandleAllocated()) {
        RECT wr, cr;
        HWND h = const_cast<TForm*>(this)->Handle();
        GetWindowRect(h, &wr);
        GetClientRect(h, &cr);
        // A client rectangle starts at 0,0, so its right and bottom are already its width and
        // height.
        if (!IsIconic(h)) return SIZE{(wr.right - wr.left) - cr.right, (wr.bottom - wr.top) - cr.bottom};
    }
    DWORD style, ex;
    FrameStyle(style, ex);
    RECT r{0, 0, 0, 0};
    // An enabled custom title bar has its own idea of the frame, which also depends on whether the
    // form is maximized; the standard calculation would be wrong for it.
    if (FCustomTitleBar->Enabled()) {
        const RECT in = FCustomTitleBar->FrameInsets(style, ex, FWindowState == TWindowState::Maximized);
        return SIZE{in.left + in.right, in.top + in.bottom};
    }
    // Growing an empty rectangle leaves exactly the frame: if it becomes (-8, -31, 8, 8), the
    // frame is 16 by 39.
    AdjustWindowRectEx(&r, style, FALSE, ex);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

RECT TForm::ClientRect() const
{
    if (HandleAllocated()) {
        RECT r;
        GetClientRect(const_cast<TForm*>(this)->Handle(), &r);
        return r;
    }
    SIZE f = FrameSize();
    // Before a window exists the client area is the form's size less the frame: 320 wide with a
    // frame of 16 gives 304. A form smaller than its frame gives 0, not a negative size.
    return RECT{0, 0, std::max(Width() - int(f.cx), 0), std::max(Height() - int(f.cy), 0)};
}

// Resizes the window so that the client area gets the given size; a negative value leaves that
// dimension alone. A width of 300 with a frame of 16 makes the window 316 wide.
void TForm::ApplyClientSize(int width, int height)
{
    SIZE f = FrameSize();
    int w = width >= 0 ? width + f.cx : Width();
    int h = height >= 0 ? height + f.cy : Height();
    // Cleared before SetBounds, so that a size already being applied is not found pending again.
    // The arguments are copies and keep their values when the caller passed these very fields.
    FPendingClientWidth = FPendingClientHeight = -1;
    SetBounds(Left(), Top(), w, h);
    // Recorded from the requested size, not from what the window ended up with, so that later
    // scaling starts from the intended value.
    if (width >= 0) FDesignClientWidth = DesignValue(width);
    if (height >= 0) FDesignClientHeight = DesignValue(height);
}

namespace {
using DpiForWindowFn = UINT(WINAPI*)(HWND);
// Looked up by name because a direct import would keep the program from starting where user32
// lacks the function. The result can be null, and the caller tests for it.
DpiForWindowFn DpiForWindow()
{
    // Windows 10 and later; older systems have one DPI for the whole screen.
    static const auto fn = reinterpret_cast<DpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    return fn;
}
}

// Without a window there is no monitor to ask, so the screen's value is used, as it is when the
// function is missing or returns 0.
int TForm::MonitorPixelsPerInch()
{
    if (HandleAllocated())
        if (DpiForWindowFn fn = DpiForWindow())
            if (UINT dpi = fn(Handle()); dpi > 0) return int(dpi);
    return ScreenPixelsPerInch();
}

// Scales the client area and adds the frame unscaled. With a client width of 400 that scales to
// 600 and a frame of 16, the window becomes 616 wide; scaling the whole window would give 624.
void TForm::ChangeScale(int multiplier, int divisor, bool dpiChanged)
{
    RECT c = ClientRect();
    // A negative value means no design size was recorded yet. It is derived from the present
    // client area, and this has to happen before the base call changes the scale.
    if (FDesignClientWidth < 0) FDesignClientWidth = DesignValue(c.right - c.left);
    if (FDesignClientHeight < 0) FDesignClientHeight = DesignValue(c.bottom - c.top);
    const int left = Left(), top = Top();
    const double designWidth = FDesignClientWidth, designHeight = FDesignClientHeight;
    TCustomControl::ChangeScale(multiplier, divisor, dpiChanged);
    // The base scaled the window rectangle; the frame does not scale with the client area.
    FDesignClientWidth = designWidth;
    // Put back to the values saved before the base call, which may have replaced them through its
    // own resizing.
    FDesignClientHeight = designHeight;
    SIZE f = FrameSize();
    SetBounds(left, top, ScaleValue(designWidth) + f.cx, ScaleValue(designHeight) + f.cy);
    // Written back once more after SetBounds, so that repeated DPI changes start from the same
    // design size and rounding does not add up.
    FDesignClientWidth = designWidth;
    FDesignClientHeight = designHeight;
}

void TForm::SetClientWidth(int width)
{
    // The frame is not final while a description is read, since the border style may follow the
    // size in the text. The value waits for Loaded or CreateWnd.
    if (IsReading() || IsLoading()) { FPendingClientWidth = width; return; }
    ApplyClientSize(width, -1);
}

void TForm::SetClientHeight(int height)
{
    if (IsReading() || IsLoading()) { FPendingClientHeight = height; return; }
    ApplyClientSize(-1, height);
}

void TForm::SetClientSize(int width, int height)
{
    if (IsReading() || IsLoading()) { FPendingClientWidth = width; FPendingClientHeight = height; return; }
    // Both dimensions go through a single SetBounds, where the two separate setters would resize
    // twice.
    ApplyClientSize(width, height);
}

void TForm::Loaded()
{
    // Skipped when CreateWnd has already applied the pending size and reset it to -1.
    if (FPendingClientWidth >= 0 || FPendingClientHeight >= 0) {
        int w = FPendingClientWidth, h = FPendingClientHeight;
        TComponent::Loaded();     // leave the loading state so the size applies
        ApplyClientSize(w, h);
    }
    TCustomControl::Loaded();
}

void TForm::SetBorderStyle(TFormBorderStyle style)
{
    // Setting the same style again must not rebuild the frame.
    if (style == FBorderStyle) return;
    // Keep the client size across the change of frame.
    RECT c = ClientRect();
    FBorderStyle = style;
    if (IsReading() || IsLoading()) return;
    if (HandleAllocated()) {
        TCreateParams p;
        CreateParams(p);
        // CreateParams describes a window about to be made, so the visible bit is added by hand;
        // otherwise rewriting the style would clear it on a window that shows.
        SetWindowLongPtrW(Handle(), GWL_STYLE, LONG_PTR(p.Style | (Visible() ? WS_VISIBLE : 0)));
        SetWindowLongPtrW(Handle(), GWL_EXSTYLE, LONG_PTR(p.ExStyle));
        // Windows caches frame data, and SWP_FRAMECHANGED makes it recompute the frame. This has
        // to come before ApplyClientSize, which measures the window to find the new frame.
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    ApplyClientSize(c.right - c.left, c.bottom - c.top);
}

void TForm::SetBorderIcons(TBorderIcons icons)
{
    if (icons == FBorderIcons) return;
    FBorderIcons = icons;
    if (IsReading() || IsLoading() || !HandleAllocated()) return;
    TCreateParams p;
    CreateParams(p);
    // The extended style can stay as it is, because FrameStyle derives nothing in it from the
    // border icons.
    SetWindowLongPtrW(Handle(), GWL_STYLE, LONG_PTR(p.Style | (Visible() ? WS_VISIBLE : 0)));
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // The caption buttons follow the border icons.
    FCustomTitleBar->PlaceControl();
    FCustomTitleBar->Invalidate();
}

void TForm::SetWindowState(TWindowState state)
{
    if (state == FWindowState) return;
    FWindowState = state;
    // A hidden form just remembers the state; SetVisible turns it into the show command.
    if (IsReading() || IsLoading() || !HandleAllocated() || !Visible()) return;
    ShowWindow(Handle(), state == TWindowState::Maximized ? SW_MAXIMIZE
                         : state == TWindowState::Minimized ? SW_MINIMIZE : SW_RESTORE);
}

// Brings the window's layered style and attributes in line with the fields. Opacity and colour key
// share one system call, so both are passed together whichever of them changed.
void TForm::ApplyLayered()
{
    if (!HandleAllocated()) return;
    LONG_PTR ex = GetWindowLongPtrW(Handle(), GWL_EXSTYLE);
    if (FAlphaBlend || FTransparentColor) {
        // The style comes first: SetLayeredWindowAttributes fails on a window that is not layered.
        if (!(ex & WS_EX_LAYERED)) SetWindowLongPtrW(Handle(), GWL_EXSTYLE, ex | WS_EX_LAYERED);
        const DWORD flags = (FAlphaBlend ? LWA_ALPHA : 0) | (FTransparentColor ? LWA_COLORKEY : 0);
        SetLayeredWindowAttributes(Handle(), ColorToRGB(FTransparentColorValue),
                                   BYTE(FAlphaBlend ? FAlphaBlendValue : 255), flags);
    } else if (ex & WS_EX_LAYERED) {
        SetWindowLongPtrW(Handle(), GWL_EXSTYLE, ex & ~LONG_PTR(WS_EX_LAYERED));
        // A window that stops being layered has to paint its content again, frame and children
        // included.
        RedrawWindow(Handle(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
    }
}

void TForm::SetAlphaBlend(bool on)
{
    if (on == FAlphaBlend) return;
    FAlphaBlend = on;
    if (!IsReading() && !IsLoading()) ApplyLayered();
}

void TForm::SetTransparentColor(bool on)
{
    if (on == FTransparentColor) return;
    FTransparentColor = on;
    if (!IsReading() && !IsLoading()) ApplyLayered();
}

void TForm::SetTransparentColorValue(TColor color)
{
    if (color == FTransparentColorValue) return;
    FTransparentColorValue = color;
    // With the colour key off the new value is merely stored; ApplyLayered passes it on once the
    // key is switched on.
    if (!IsReading() && !IsLoading() && FTransparentColor) ApplyLayered();
}

void TForm::SetAlphaBlendValue(int value)
{
    // Clamped before the comparison and the later cast to BYTE: 300 becomes 255, where the cast
    // alone would give 44.
    value = std::clamp(value, 0, 255);
    if (value == FAlphaBlendValue) return;
    FAlphaBlendValue = value;
    if (!IsReading() && !IsLoading() && FAlphaBlend) ApplyLayered();
}

void TForm::SetActiveControl(TControl* control)
{
    if (control == FActiveControl) return;
    // A hidden or loading form takes the control unchecked, since it may not be focusable yet.
    // SetVisible tests CanFocus before using it.
    if (IsReading() || IsLoading() || !Visible()) {
        FActiveControl = control;
        return;
    }
    // On a visible form the control must lie inside the form and be able to take the focus. The
    // exception leaves the previous active control in place. Null passes and clears the field
    // without moving the focus.
    if (control && (!ContainsControl(control) || !control->CanFocus()))
        throw EInvalidOperation(L"Cannot focus a disabled or invisible window");
    FActiveControl = control;
    if (control) control->SetFocus();
}

void TForm::FocusChangedTo(TControl* control) noexcept
{
    // Just the record is changed; setting the focus from here would send it round again.
    FActiveControl = control;
}

void TForm::ControlDestroying(TControl* control) noexcept
{
    // FActiveControl is a plain pointer, so it has to be cleared before the control is gone.
    if (FActiveControl == control) FActiveControl = nullptr;
}

void TForm::ApplyPosition()
{
    // The position is worked out once, so a form hidden and shown again stays where the user moved
    // it. SetVisible clears the flag when scaling has made the early position stale.
    if (FPositioned) return;
    FPositioned = true;
    // The whole primary screen is the fallback, used when there is no main form or the owner is
    // not a form.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    TForm* over = nullptr;
    switch (FPosition) {
    case TPosition::Designed: return;
    case TPosition::ScreenCenter: {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        break;
    }
    case TPosition::MainFormCenter: over = Application().MainForm(); break;
    case TPosition::OwnerFormCenter: over = dynamic_cast<TForm*>(Owner()); break;
    }
    // A form cannot be centred over itself or over a form without a window; the work area serves
    // instead.
    if (over && over != this && over->HandleAllocated()) area = over->BoundsRect();
    else if (over) SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // Centres by halving the free space: 1920 wide and a form of 320 gives 800. A form of 2000
    // gives -40 and sticks out equally on both sides.
    int left = area.left + ((area.right - area.left) - Width()) / 2;
    int top = area.top + ((area.bottom - area.top) - Height()) / 2;
    SetBounds(left, top, Width(), Height());
}

void PassOnFormNotification(TControl& parent, const TMessage& m)
{
    if (IsFormNotification(m.Msg)) BroadcastToChildren(parent, m.Msg, m.WParam, m.LParam);
}


// ---- the first frame before the controls' windows ----
//
// The framework's part of a first frame shown before the windows of the controls exist
// (SetFirstFrameBeforeControls): the form decides it when its window is made (every windowed
// control under it that shows must paint without a window), its paint draws the tree onto the
// paint DC through the controls' hooks (PaintChildrenWithoutWindows), and the windows are made
// once that frame is on the screen (MakeControlWindows). That the frame holds the pixels the
// windows then show is kept by the controls that paint without a window.

namespace {
// Whether every windowed control under parent that shows can paint before its window exists.
bool AllPaintWithoutWindow(const TControl& parent)
{
    for (TControl* c : parent.ControlList()) {
        if (!c->Visible() || dynamic_cast<TGraphicControl*>(c)) continue;
        if (!c->PaintsWithoutWindow() || !AllPaintWithoutWindow(*c)) return false;
    }
    return true;
}

// The windowed children of parent that have no window yet and can paint without one, bottom first.
template <typename Each>
void ForChildrenWithoutWindows(const TControl& parent, Each each)
{
    for (TControl* c : std::vector<TControl*>(parent.ControlList())) {
        auto* child = dynamic_cast<TCustomControl*>(c);
        if (child && child->Visible() && !child->HandleAllocated() && child->PaintsWithoutWindow()) each(*child);
    }
}
} // namespace

void TCustomControl::LayOutTreeWithoutWindows()
{
    LayOutWithoutWindow();
    ForChildrenWithoutWindows(*this, [](TCustomControl& child) { child.LayOutTreeWithoutWindows(); });
}

void TCustomControl::PaintChildrenWithoutWindows(HDC dc)
{
    for (int pass = 0; pass < 2; ++pass)
        ForChildrenWithoutWindows(*this, [](TCustomControl& child) { child.LayOutTreeWithoutWindows(); });
    PaintTreeWithoutWindows(dc);
}

void TCustomControl::PaintTreeWithoutWindows(HDC dc)
{
    ForChildrenWithoutWindows(*this, [dc](TCustomControl& child) {
        const SavedDC saved(dc);
        OffsetViewportOrgEx(dc, child.Left(), child.Top(), nullptr);
        child.PaintWithoutWindow(dc);
    });
}

void TCustomControl::PaintWithoutWindow(HDC dc)
{
    IntersectClipRect(dc, 0, 0, Width(), Height());
    PrepareToPaintWithoutWindow();
    PaintOn(dc, RECT{0, 0, Width(), Height()});
    PaintTreeWithoutWindows(dc);
}

void TForm::MakeControlWindows()
{
    // The posted message has arrived, so a later paint may post another if creation is still due.
    FControlWindowsPosted = false;
    if (!FChildWindowsDeferred || !HandleAllocated()) return;
    FChildWindowsDeferred = false;
    // Each window shows the pixels the form painted for it: the controls paint again, and
    // nothing on the screen changes.
    CreateChildHandles();
    if (FFocusWithControlWindows) {
        FFocusWithControlWindows = false;
        // If another window became active in the meantime, the focus is left where it is.
        if (GetActiveWindow() == Handle() && FActiveControl && FActiveControl->CanFocus()) FActiveControl->SetFocus();
    }
}

void TForm::SetVisible(bool visible)
{
    if (IsReading() || IsLoading()) {
        FVisible = visible;
        return;
    }
    // A repeated call does nothing, except that showing goes ahead while the window is missing or
    // not shown. That is the case after a description set FVisible during loading.
    if (visible == FVisible && (!visible || (HandleAllocated() && IsWindowVisible(Handle())))) return;
    FVisible = visible;
    // Positioning, DPI scaling, activation of a control and the OnShow and OnHide events are left
    // to top-level forms.
    if (Parent()) {
        // A form placed inside another control behaves like a child control.
        if (HandleAllocated()) ShowWindow(Handle(), visible ? SW_SHOWNA : SW_HIDE);
        Perform(CM_VISIBLECHANGED, visible);
        return;
    }
    if (visible) {
        // A form made without CreateForm or NewForm completes its construction before it shows.
        if (!FConstructed) AfterConstruction();
        // A window made where it will show saves a move of it (under X, a trip to the server).
        // Known in advance only where no scaling lies between: a form whose DPI turns out other
        // than the screen's is placed again once scaled.
        const bool placedEarly = !HandleAllocated() && !FPositioned && FPixelsPerInch == ScreenPixelsPerInch();
        // Decided before HandleNeeded, because creating the form's window is the moment its child
        // windows would otherwise be made.
        if (!HandleAllocated()) FChildWindowsDeferred = FFirstFrameBeforeControls && AllPaintWithoutWindow(*this);
        if (placedEarly) ApplyPosition();
        HandleNeeded();
        // Made at 96 dpi; shown at the DPI of its monitor.
        const int madeAt = FPixelsPerInch;
        // The window has to exist by now, since its monitor is what determines the DPI.
        ScaleToPixelsPerInch(MonitorPixelsPerInch());
        // Scaling changed the size, so a centred position no longer fits; clearing the flag lets
        // the next call compute it again. In the other early case that call does nothing.
        if (placedEarly && FPixelsPerInch != madeAt) FPositioned = false;
        ApplyPosition();
        BeforeShow();
        int cmd = FWindowState == TWindowState::Maximized ? SW_SHOWMAXIMIZED
                : FWindowState == TWindowState::Minimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
        ShowWindow(Handle(), cmd);
        Perform(CM_VISIBLECHANGED, 1);
        Perform(CM_SHOWINGCHANGED, 1);
        // Controls without a window cannot take the focus yet, so MakeControlWindows does it once
        // their windows exist.
        if (FChildWindowsDeferred) FFocusWithControlWindows = true;
        else if (FActiveControl && FActiveControl->CanFocus()) FActiveControl->SetFocus();
        if (OnShow) OnShow(this);
    } else {
        if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
        Perform(CM_VISIBLECHANGED, 0);
        Perform(CM_SHOWINGCHANGED, 0);
        if (OnHide) OnHide(this);
    }
}

bool TForm::CloseQuery()
{
    bool canClose = true;
    // Without a handler the form may close.
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::Close()
{
    // A modal form just records the result. The loop in ShowModal sees it and asks CloseModal, so
    // the close query runs there and not twice.
    if (FModal) {
        FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    bool isMain = Application().MainForm() == this;
    // The handler starts from this default and may replace it.
    TCloseAction action = isMain ? TCloseAction::Free : TCloseAction::Hide;
    if (OnClose) OnClose(this, action);
    if (action == TCloseAction::None) return;
    // For the main form every action except None ends the application, Minimize included.
    if (isMain) {
        Hide();
        Application().Terminate();
        return;
    }
    switch (action) {
    case TCloseAction::Hide: Hide(); break;
    case TCloseAction::Minimize: SetWindowState(TWindowState::Minimized); break;
    case TCloseAction::Free: Release(); break;
    default: break;
    }
}

// Decides whether a modal form may end. Hiding is left to ShowModal, and Minimize counts as
// consent just as Hide does. ShowModal goes on using the form after this call, so it relies on
// Release not deleting it at once.
bool TForm::CloseModal()
{
    if (!CloseQuery()) return false;
    TCloseAction action = TCloseAction::Hide;
    if (OnClose) OnClose(this, action);
    if (action == TCloseAction::None) return false;
    if (action == TCloseAction::Free) Release();
    return true;
}

namespace {
// Except is the modal form's own window, which stays enabled; Windows collects those that have to
// be enabled again afterwards.
struct DisabledWindows {
    HWND Except;
    std::vector<HWND> Windows;
};
BOOL CALLBACK DisableWindow(HWND h, LPARAM l)
{
    auto* d = reinterpret_cast<DisabledWindows*>(l);
    // A window that was disabled already is left off the list. With nested modal forms, closing
    // the inner one therefore does not enable what the outer one had disabled.
    if (h != d->Except && IsWindowVisible(h) && IsWindowEnabled(h)) {
        // Called by Windows: nothing may unwind through it. A window is disabled only once it is
        // on the list, so every disabled window is enabled again.
        try {
            d->Windows.push_back(h);
        } catch (...) {
            // Returning FALSE ends the enumeration.
            return FALSE;
        }
        EnableWindow(h, FALSE);
    }
    return TRUE;
}
} // namespace

// Disables the thread's other visible windows, shows the form and handles messages until a result
// is set and accepted or the application terminates. The windows are enabled again on both the
// normal and the exceptional way out.
TModalResult TForm::ShowModal()
{
    if (FModal || (Visible() && HandleAllocated() && IsWindowVisible(Handle())) || !Enabled())
        throw EInvalidOperation(L"Cannot make a visible window modal");
    // A capture left over from a mouse press would keep sending mouse input to a window that is
    // about to be disabled.
    if (GetCapture()) ReleaseCapture();
    // The window must exist before the enumeration, so that its handle can be excepted. The active
    // window is noted before anything is disabled.
    HandleNeeded();
    HWND previous = GetActiveWindow();
    DisabledWindows disabled{Handle(), {}};
    EnumThreadWindows(GetCurrentThreadId(), DisableWindow, reinterpret_cast<LPARAM>(&disabled));
    FModal = true;
    FModalResult = mrNone;
    auto restore = [&] {
        // Enable the others before hiding, so that Windows activates the previous window.
        for (HWND h : disabled.Windows)
            if (IsWindow(h)) EnableWindow(h, TRUE);
        FModal = false;
        if (HandleAllocated()) {
            Hide();
        }
        // The earlier window may have been destroyed while messages were handled, hence the check.
        if (previous && IsWindow(previous)) SetActiveWindow(previous);
    };
    try {
        Show();
        TApplication& app = Application();
        while (FModalResult == mrNone && !app.Terminated()) {
            app.HandleMessage();
            // A refused close puts the result back to mrNone, which keeps the loop running.
            if (FModalResult != mrNone && !CloseModal()) FModalResult = mrNone;
        }
        // Termination without a choice counts as cancelling, so the caller does not get mrNone for
        // it.
        if (app.Terminated() && FModalResult == mrNone) FModalResult = mrCancel;
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return FModalResult;
}

void TForm::Release()
{
    ReleaseComponent(this);
    Application().PostRelease();
}

namespace {
// Gathers the controls that Tab can reach, in order: a control first, then those inside it. A
// nested form can be a stop itself, but its controls are left out.
void CollectTabStops(TControl* parent, std::vector<TControl*>& out)
{
    std::vector<TControl*> kids(parent->ControlList().begin(), parent->ControlList().end());
    std::vector<std::pair<int, TControl*>> ordered;
    // A control without a tab order takes its index in the list. Tab orders 2, -1 and 0 give the
    // keys 2, 1 and 0, so the third control comes first. The stable sort keeps equal keys in list
    // order.
    for (size_t i = 0; i < kids.size(); ++i)
        ordered.push_back({kids[i]->TabOrder() >= 0 ? kids[i]->TabOrder() : int(i), kids[i]});
    std::stable_sort(ordered.begin(), ordered.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [order, c] : ordered) {
        (void)order;
        if (c->TabStop() && c->CanFocus()) out.push_back(c);
        if (c->Visible() && c->Enabled() && !dynamic_cast<TForm*>(c)) CollectTabStops(c, out);
    }
}
} // namespace

namespace {
// Offers a dialog key to every control below parent, depth first in z-order, until one takes it.
// A form inside the tree routes its own keys and is left out with its controls.
LRESULT OfferDialogKey(TControl& parent, WPARAM key, LPARAM keyData)
{
    // Iterates over a copy, because a handler may add or remove controls and so change the live
    // list during the loop.
    const std::vector<TControl*> children = parent.ControlList();
    for (TControl* child : children) {
        const auto& now = parent.ControlList();
        if (child->IsDestroying() || dynamic_cast<TForm*>(child) ||
            std::find(now.begin(), now.end(), child) == now.end())
            continue;
        if (LRESULT taken = child->Perform(CM_DIALOGKEY, key, keyData)) return taken;
        if (LRESULT taken = OfferDialogKey(*child, key, keyData)) return taken;
    }
    return 0;
}
} // namespace

void TForm::SelectNext(TControl* current, bool forward)
{
    std::vector<TControl*> stops;
    CollectTabStops(this, stops);
    if (stops.empty()) return;
    auto it = std::find(stops.begin(), stops.end(), current);
    size_t n = stops.size();
    size_t index;
    // A current control that is not a stop, null included, starts at the first or last one.
    // Otherwise the index wraps round. Adding n - 1 instead of subtracting 1 keeps the unsigned
    // value from underflowing: back from 0 with 4 stops gives 3 % 4 = 3.
    if (it == stops.end()) index = forward ? 0 : n - 1;
    else index = forward ? (size_t(it - stops.begin()) + 1) % n : (size_t(it - stops.begin()) + n - 1) % n;
    stops[index]->SetFocus();
}

void TForm::ReadDescription(std::wstring_view text)
{
    // The qualification is needed: inside the class the plain name finds this method, not the free
    // function. FMethods supplies the handlers the text can name.
    Platform::ReadDescription(*this, text, FMethods);
}

void TForm::ReadDescriptionResource(const std::wstring& name, HMODULE module)
{
    std::wstring text = LoadTextResource(name, nullptr, module);
    Platform::ReadDescription(*this, text, FMethods);
}

void TForm::Paint()
{
    RECT r;
    GetClientRect(Handle(), &r);
    TCanvas& canvas = Canvas();
    canvas.Brush().SetStyle(TBrushStyle::Solid);
    if (FGlassFrame->FrameExtended()) {
        // Black is what the window manager lets the backdrop through.
        canvas.Brush().SetColor(clBlack);
        canvas.FillRect(r);
    } else {
        canvas.Brush().SetColor(Color());
        canvas.FillRect(r);
    }
    // Painted after the background, which would otherwise cover it.
    if (FCustomTitleBar->Enabled()) FCustomTitleBar->Paint(canvas);
}

void TForm::AdjustClientRect(RECT& rect)
{
    TCustomControl::AdjustClientRect(rect);
    // Keeps aligned controls below the title bar. A bar of 40 in an area 30 high gives an empty
    // rectangle, not an inverted one.
    rect.top = std::min(rect.top + FCustomTitleBar->CurrentHeight(), rect.bottom);
}

void TForm::AlignControls(RECT rect)
{
    TCustomControl::AlignControls(rect);
    // Placed after the base has aligned the children, so that the title bar's own placement
    // stands.
    FCustomTitleBar->PlaceControl();
}

// Accepts every move as asked. WndProc writes the point back into the pending move, so an answer
// of true may also redirect it.
bool TForm::CanMoveTo(POINT&)
{
    return true;
}

void TForm::SyncBoundsFromWindow() noexcept
{
    // The fields follow the window when a move was refused or changed on the way.
    if (!HandleAllocated() || IsIconic(Handle()) || Parent()) return;
    RECT wr;
    GetWindowRect(Handle(), &wr);
    // Updates the fields directly, since SetBounds would move the window again.
    if (wr.left != Left() || wr.top != Top() || wr.right - wr.left != Width() || wr.bottom - wr.top != Height())
        UpdateBoundsFields(wr.left, wr.top, wr.right - wr.left, wr.bottom - wr.top);
}


// ---- what screen readers and the pointer's hints get of the caption buttons ----

TFormAccessible& TForm::CaptionAccessible() const
{
    if (!FAccessible) FAccessible = std::make_unique<TFormAccessible>(*this);
    return *FAccessible;
}

std::wstring TForm::HintAt(POINT client) const
{
    const TCaptionButton button = FCustomTitleBar->ButtonAt(client);
    if (button != TCaptionButton::None) return FCustomTitleBar->ButtonName(button);
    return TCustomControl::HintAt(client);
}

HWND TFormAccessible::AccWindow() const
{
    return FForm.HandleAllocated() ? const_cast<TForm&>(FForm).Handle() : nullptr;
}

TCaptionButton TFormAccessible::Button(int element) const
{
    const std::vector<TCaptionButton> buttons = FForm.CustomTitleBar()->VisibleButtons();
    return element >= 1 && element <= int(buttons.size()) ? buttons[size_t(element - 1)] : TCaptionButton::None;
}

int TFormAccessible::AccElementCount() const
{
    return int(FForm.CustomTitleBar()->VisibleButtons().size());
}

long TFormAccessible::AccRole(int element) const
{
    return element == 0 ? ROLE_SYSTEM_CLIENT : ROLE_SYSTEM_PUSHBUTTON;
}

std::wstring TFormAccessible::AccName(int element) const
{
    return element == 0 ? FForm.Caption() : FForm.CustomTitleBar()->ButtonName(Button(element));
}

long TFormAccessible::AccState(int element) const
{
    HWND h = AccWindow();
    long state = !h || !IsWindowVisible(h) ? STATE_SYSTEM_INVISIBLE : 0;
    if (element == 0) {
        state |= STATE_SYSTEM_FOCUSABLE;
        if (h && GetForegroundWindow() == h) state |= STATE_SYSTEM_FOCUSED;
        return state;
    }
    switch (FForm.CustomTitleBar()->ButtonState(Button(element))) {
    case TCaptionButtonState::Disabled: state |= STATE_SYSTEM_UNAVAILABLE; break;
    case TCaptionButtonState::Hover: state |= STATE_SYSTEM_HOTTRACKED; break;
    case TCaptionButtonState::Pressed: state |= STATE_SYSTEM_PRESSED | STATE_SYSTEM_HOTTRACKED; break;
    default: break;
    }
    return state;
}

std::wstring TFormAccessible::AccDefaultAction(int element) const
{
    return element > 0 && FForm.CustomTitleBar()->ButtonEnabled(Button(element)) ? L"Press" : std::wstring();
}

bool TFormAccessible::AccDoDefaultAction(int element)
{
    if (element <= 0) return false;
    FForm.CustomTitleBar()->Press(Button(element));
    return true;
}

RECT TFormAccessible::AccElementBounds(int element) const
{
    if (element == 0) return FForm.ClientRect();
    return FForm.CustomTitleBar()->ButtonRect(Button(element));
}

int TFormAccessible::AccElementAt(POINT point) const
{
    const std::vector<TCaptionButton> buttons = FForm.CustomTitleBar()->VisibleButtons();
    const TCaptionButton at = FForm.CustomTitleBar()->ButtonAt(point);
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == at) return int(i) + 1;
    return 0;
}

std::vector<TControl*> TFormAccessible::Children() const
{
    std::vector<TControl*> out;
    for (TControl* c : FForm.ControlList())
        if (c->AccessibleSource() || c->HandleAllocated()) out.push_back(c);
    return out;
}

int TFormAccessible::AccChildCount() const
{
    return int(Children().size());
}

IAccessibleSource* TFormAccessible::AccChild(int index) const
{
    const std::vector<TControl*> children = Children();
    return index >= 0 && index < int(children.size()) ? children[size_t(index)]->AccessibleSource() : nullptr;
}

HWND TFormAccessible::AccChildWindow(int index) const
{
    const std::vector<TControl*> children = Children();
    if (index < 0 || index >= int(children.size()) || !children[size_t(index)]->HandleAllocated()) return nullptr;
    return children[size_t(index)]->Handle();
}

void TForm::WndProc(TMessage& m)
{
    // Drawn by the form, the caption buttons are no windows: the client object that a screen
    // reader asks for tells of them (and of the children as the system's would).
    if (m.Msg == WM_GETOBJECT && static_cast<LONG>(m.LParam) == static_cast<LONG>(OBJID_CLIENT) &&
        !FCustomTitleBar->VisibleButtons().empty()) {
        if (LRESULT r = CaptionAccessible().Accessible().HandleGetObject(m.WParam, m.LParam)) {
            m.Result = r;
            return;
        }
    }
    if (FCustomTitleBar->HandleMessage(m)) return;
    switch (m.Msg) {
    case WM_PAINT:
        TCustomControl::WndProc(m);
        if (FChildWindowsDeferred && !FControlWindowsPosted && PostMessageW(Handle(), CM_MAKECONTROLWINDOWS, 0, 0))
            FControlWindowsPosted = true;
        return;
    case CM_MAKECONTROLWINDOWS:
        MakeControlWindows();
        return;
    case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(m.LParam);
        if (!Parent() && !(pos->flags & SWP_NOMOVE) && HandleAllocated() && !IsIconic(Handle())) {
            RECT wr;
            GetWindowRect(Handle(), &wr);
            if (pos->x != wr.left || pos->y != wr.top) {
                POINT to{pos->x, pos->y};
                if (!CanMoveTo(to)) {
                    pos->flags |= SWP_NOMOVE;
                    // The fields said where it was asked to go; it stays where it is.
                    UpdateBoundsFields(wr.left, wr.top, Width(), Height());
                } else {
                    pos->x = to.x;
                    pos->y = to.y;
                }
            }
        }
        break;
    }
    case WM_WINDOWPOSCHANGED:
        TCustomControl::WndProc(m);   // sends WM_MOVE and WM_SIZE first
        SyncBoundsFromWindow();
        return;
    case WM_MOVE:
        TCustomControl::WndProc(m);
        Moved();
        BroadcastToChildren(*this, WM_FORM_MOVED, 0, reinterpret_cast<LPARAM>(this));
        return;
    case CM_TEXTCHANGED:
        FCustomTitleBar->Invalidate();
        break;
    case WM_DWMCOMPOSITIONCHANGED:
        if (FGlassFrame->Enabled()) FGlassFrame->Apply();
        break;
    case WM_CLOSE:
        Close();
        m.Result = 0;
        return;
    case CM_DIALOGKEY:
        m.Result = OfferDialogKey(*this, m.WParam, m.LParam);
        return;
    case WM_GETMINMAXINFO: {
        auto* mm = reinterpret_cast<MINMAXINFO*>(m.LParam);
        if (FConstraints->MinWidth()) mm->ptMinTrackSize.x = FConstraints->MinWidth();
        if (FConstraints->MinHeight()) mm->ptMinTrackSize.y = FConstraints->MinHeight();
        if (FConstraints->MaxWidth()) mm->ptMaxTrackSize.x = FConstraints->MaxWidth();
        if (FConstraints->MaxHeight()) mm->ptMaxTrackSize.y = FConstraints->MaxHeight();
        m.Result = 0;
        return;
    }
    case WM_ACTIVATE:
        if (LOWORD(m.WParam) != WA_INACTIVE) {
            Screen().SetActiveForm(this);
            if (FActiveControl && FActiveControl->CanFocus() && FActiveControl->HandleAllocated())
                ::SetFocus(FActiveControl->Handle());
            if (OnActivate) OnActivate(this);
            m.Result = 0;
            return;
        }
        if (OnDeactivate) OnDeactivate(this);
        break;
    case WM_DPICHANGED: {
        // The window moved to a monitor of another DPI (or that monitor's scale changed): every
        // size follows, and the window takes the rectangle Windows suggests for it.
        const int dpi = HIWORD(m.WParam);
        const RECT suggested = *reinterpret_cast<const RECT*>(m.LParam);
        if (dpi > 0) ScaleToPixelsPerInch(dpi, true);
        SetBounds(suggested.left, suggested.top, suggested.right - suggested.left, suggested.bottom - suggested.top);
        m.Result = 0;
        return;
    }
    case WM_SIZE:
        if (m.WParam == SIZE_MINIMIZED) FWindowState = TWindowState::Minimized;
        else if (m.WParam == SIZE_MAXIMIZED) FWindowState = TWindowState::Maximized;
        else if (m.WParam == SIZE_RESTORED) FWindowState = TWindowState::Normal;
        TCustomControl::WndProc(m);
        FCustomTitleBar->PlaceControl();
        BroadcastToChildren(*this, WM_FORM_RESIZED, 0, reinterpret_cast<LPARAM>(this));
        return;
    default:
        break;
    }
    TCustomControl::WndProc(m);
}

} // namespace Platform
