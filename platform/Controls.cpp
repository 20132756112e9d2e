#include "Controls.h"
#include <algorithm>
#include <cmath>
#include <oleacc.h>
#include <windowsx.h>
#include "Application.h"
#include "Forms.h"

namespace Platform {

const wchar_t* const ControlWindowClass = L"PlatformControl";
const wchar_t* const FormWindowClass = L"PlatformForm";

namespace {
// Registers the class on first use. A name already registered is kept as it is, so form and
// extraStyle count only on the first call for that name; this is why CreateWnd puts a class style
// into the name.
void EnsureWindowClass(const wchar_t* name, bool form, UINT extraStyle)
{
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(GetModuleHandleW(nullptr), name, &existing)) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // Without CS_DBLCLKS Windows sends no double-click messages and DblClick would never run. Only
    // forms redraw as a whole when their size changes.
    wc.style = CS_DBLCLKS | (form ? CS_HREDRAW | CS_VREDRAW : 0) | extraStyle;
    wc.lpfnWndProc = ControlWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = name;
    if (form) {
        // The program's own icon, resource 1, if it has one, else the stock application icon.
        wc.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
        if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    }
    if (!RegisterClassExW(&wc)) RaiseLastOSError(GetLastError());
}
} // namespace

// Gives null for a null window, for a window of another kind, and for one of ours before
// WM_NCCREATE or after WM_NCDESTROY, when its user data is 0.
TControl* FindControl(HWND window) noexcept
{
    if (!window) return nullptr;
    // The window procedure is checked before the user data is read: another kind of window may
    // keep anything there, and the cast would turn it into a wild pointer.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) != ControlWindowProc) return nullptr;
    return reinterpret_cast<TControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void BroadcastToChildren(TControl& parent, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A copy, because a handler may add, remove or free children while the loop runs. A child
    // added meanwhile does not get the message.
    const std::vector<TControl*> children = parent.ControlList();
    for (TControl* child : children) {
        const auto& now = parent.ControlList();
        // Until the child is found in the live list its pointer is only compared, since it may
        // have been freed. IsDestroying reads the object and so has to come second.
        if (std::find(now.begin(), now.end(), child) == now.end() || child->IsDestroying()) continue;
        child->Perform(msg, wParam, lParam);
    }
}

TShiftState KeyboardShift() noexcept
{
    // GetKeyState is negative while a key is down. It answers for the time of the message being
    // handled, not for this instant. Mouse buttons are not included.
    TShiftState s = 0;
    if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
    return s;
}

// The boundary between Windows and the framework: no exception passes this function.
LRESULT CALLBACK ControlWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    TControl* c = nullptr;
    if (msg == WM_NCCREATE) {
        // CreateWnd passes its this pointer as the last argument of CreateWindowExW, and it
        // arrives here.
        c = static_cast<TControl*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c));
        if (c) c->FHandle.Reset(h);   // so Handle() works during creation; released at WM_NCDESTROY
    } else {
        c = reinterpret_cast<TControl*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    }
    // Some messages, such as WM_GETMINMAXINFO for a top-level window, come before WM_NCCREATE,
    // when no control is attached yet.
    if (!c) return DefWindowProcW(h, msg, w, l);
    if (msg == WM_NCDESTROY) {
        // Cut the link first, so that no later message reaches the control. Windows is already
        // destroying the window, so the control only gives up its handle and can make a new window
        // later.
        SetWindowLongPtrW(h, GWLP_USERDATA, 0);
        c->FHandle.Release();
        c->FMouseInside = false;
        return DefWindowProcW(h, msg, w, l);
    }
    TMessage m{msg, w, l, 0};
    try {
        c->WndProc(m);
    } catch (...) {
        Application().HandleException(std::current_exception());
        if (msg == WM_PAINT) ValidateRect(h, nullptr);   // else Windows asks again at once
        // FALSE from WM_NCCREATE would make CreateWindowExW fail, so an error in a handler does
        // not stop the creation. For WM_CREATE, 0 also means go on.
        return msg == WM_NCCREATE ? TRUE : 0;
    }
    return m.Result;
}

// ---- margins ----

const TClassInfo& TMargins::StaticClassInfo()
{
    static const TClassInfo info(L"TMargins", &TPersistent::StaticClassInfo(), {
        Props::Integer<TMargins>(L"Left", &TMargins::Left, &TMargins::SetLeft, 3),
        Props::Integer<TMargins>(L"Top", &TMargins::Top, &TMargins::SetTop, 3),
        Props::Integer<TMargins>(L"Right", &TMargins::Right, &TMargins::SetRight, 3),
        Props::Integer<TMargins>(L"Bottom", &TMargins::Bottom, &TMargins::SetBottom, 3),
    });
    return info;
}

namespace {
// Rounds halves away from zero: 3 at 144 ppi is 4.5 and gives 5, and -3 gives -5.
int ScaleFrom96(double design, int ppi) noexcept
{
    return int(std::lround(design * ppi / 96.0));
}
}

// field must be one of the four side members, because its address tells which design value to
// update. The design value is kept unrounded: 5 pixels at 144 ppi are stored as 3.33, which scales
// back to 5.
void TMargins::Change(int& field, int value)
{
    if (field == value) return;
    field = value;
    int* fields[] = {&FLeft, &FTop, &FRight, &FBottom};
    for (int i = 0; i < 4; ++i)
        if (fields[i] == &field) FDesign[i] = value * 96.0 / FPixelsPerInch;
    if (OnChange) OnChange(this);
}

// Sets four sides with one OnChange, where four single setters could make the parent lay out its
// children four times.
void TMargins::SetBounds(int left, int top, int right, int bottom)
{
    if (left == FLeft && top == FTop && right == FRight && bottom == FBottom) return;
    FLeft = left;
    FTop = top;
    FRight = right;
    FBottom = bottom;
    const int values[] = {left, top, right, bottom};
    for (int i = 0; i < 4; ++i) FDesign[i] = values[i] * 96.0 / FPixelsPerInch;
    if (OnChange) OnChange(this);
}

// Works from the design values, not from the current pixels, so rounding does not pile up. A
// margin of 2 at 96 ppi is 3 at 120 and 4 at 192; scaling the rounded 3 on to 192 would give 5.
void TMargins::ScaleToPixelsPerInch(int ppi)
{
    if (ppi <= 0 || ppi == FPixelsPerInch) return;
    FPixelsPerInch = ppi;
    FLeft = ScaleFrom96(FDesign[0], ppi);
    FTop = ScaleFrom96(FDesign[1], ppi);
    FRight = ScaleFrom96(FDesign[2], ppi);
    FBottom = ScaleFrom96(FDesign[3], ppi);
    if (OnChange) OnChange(this);
}

void TMargins::Assign(const TPersistent& source)
{
    auto* m = dynamic_cast<const TMargins*>(&source);
    // The next line relies on this call not returning, since m is null here.
    if (!m) RaiseCannotAssign(source);
    SetBounds(m->FLeft, m->FTop, m->FRight, m->FBottom);
}

// ---- control ----

const TClassInfo& TControl::StaticClassInfo()
{
    using C = TControl;
    // The names of an enumeration stand in the order of its values. Those of Cursor also match the
    // ids table under WM_SETCURSOR in WndProc, so a new cursor needs an entry in both.
    static const TClassInfo info(L"TControl", &TComponent::StaticClassInfo(), {
        Props::Integer<C>(L"Left", &C::Left, &C::SetLeft, 0),
        Props::Integer<C>(L"Top", &C::Top, &C::SetTop, 0),
        Props::Integer<C>(L"Width", &C::Width, &C::SetWidth, 0),
        Props::Integer<C>(L"Height", &C::Height, &C::SetHeight, 0),
        Props::Enumeration<C>(L"Align", &C::Align, &C::SetAlign,
                              {L"None", L"Top", L"Bottom", L"Left", L"Right", L"Client"}, TAlign::None),
        Props::Boolean<C>(L"AlignWithMargins", &C::AlignWithMargins, &C::SetAlignWithMargins, false),
        Props::Object<C>(L"Margins", &C::Margins),
        Props::Boolean<C>(L"Visible", &C::Visible, &C::SetVisible, true),
        Props::Boolean<C>(L"Enabled", &C::Enabled, &C::SetEnabled, true),
        Props::String<C>(L"Hint", &C::Hint, &C::SetHint),
        Props::Boolean<C>(L"ShowHint", &C::ShowHint, &C::SetShowHint, false),
        Props::Color<C>(L"Color", &C::Color, &C::SetColor, clBtnFace),
        Props::Object<C>(L"Font", &C::Font),
        Props::Enumeration<C>(L"Cursor", &C::Cursor, &C::SetCursor,
                              {L"Default", L"Arrow", L"Hand", L"IBeam", L"Wait", L"Cross", L"SizeWE", L"SizeNS", L"No"},
                              TCursor::Default),
        Props::Boolean<C>(L"TabStop", &C::TabStop, &C::SetTabStop, false),
        Props::Integer<C>(L"TabOrder", &C::TabOrder, &C::SetTabOrder, -1),
        Props::Event<C>(L"OnClick", &C::OnClick),
        Props::Event<C>(L"OnDblClick", &C::OnDblClick),
        Props::Event<C>(L"OnResize", &C::OnResize),
        Props::Event<C>(L"OnMouseEnter", &C::OnMouseEnter),
        Props::Event<C>(L"OnMouseLeave", &C::OnMouseLeave),
        Props::Event<C>(L"OnEnter", &C::OnEnter),
        Props::Event<C>(L"OnExit", &C::OnExit),
        Props::Event<C>(L"OnMouseDown", &C::OnMouseDown),
        Props::Event<C>(L"OnMouseUp", &C::OnMouseUp),
        Props::Event<C>(L"OnMouseMove", &C::OnMouseMove),
        Props::Event<C>(L"OnKeyDown", &C::OnKeyDown),
        Props::Event<C>(L"OnKeyUp", &C::OnKeyUp),
        Props::Event<C>(L"OnKeyPress", &C::OnKeyPress),
    }, [](TComponent* owner) { return new TControl(owner); });
    return info;
}

TControl::TControl(TComponent* owner)
    : TComponent(owner), FMargins(std::make_unique<TMargins>()), FFont(std::make_unique<TFont>()),
      FDesignFontHeight(FFont->Height())
{
    // Margins affect the layout only of a control that is aligned and has AlignWithMargins on;
    // otherwise a change is just stored.
    FMargins->OnChange = [this](TObject*) {
        if (FAlignWithMargins && FAlign != TAlign::None) RequestParentAlign();
    };
    FFont->OnChange = [this](TObject*) {
        // During scaling the new height is itself computed from the design height, and storing it
        // back would lose precision: -13 at 96 ppi is -16 at 120, which reads back as -12.8.
        if (!FScaling) FDesignFontHeight = DesignValue(FFont->Height());
        if (IsReading()) return;
        Perform(CM_FONTCHANGED);
        Invalidate();
    };
}

TControl::~TControl()
{
    // Free() has normally done this in BeforeDestruction; a plain delete still unlinks.
    if (FParent) FParent->RemoveControl(this);
    // Children still here are not freed, only unlinked, so that none keeps a pointer to a parent
    // that is gone.
    for (TControl* c : FControls) c->FParent = nullptr;
    FControls.clear();
}

// Takes the control apart while it is still whole: first the children, then the mouse capture,
// then word to the forms above, then the window and last the link to the parent. The forms are
// reached through FParent, so that link must outlast them.
void TControl::BeforeDestruction()
{
    TComponent::BeforeDestruction();
    while (!FControls.empty()) {
        TControl* child = FControls.back();
        child->Free();
        // A freed child normally takes itself out through RemoveControl. If it is still last in
        // the list it is dropped here, or the loop would free it again. The pointer is only
        // compared.
        if (!FControls.empty() && FControls.back() == child) FControls.pop_back();
    }
    if (HandleAllocated() && GetCapture() == FHandle.Get()) ReleaseCapture();
    // Every form up the chain is told, not just the nearest one.
    for (TControl* c = FParent; c; c = c->FParent)
        if (auto* form = dynamic_cast<TForm*>(c)) form->ControlDestroying(this);
    DestroyHandle();
    if (FParent) {
        TControl* parent = FParent;
        parent->RemoveControl(this);
        FParent = nullptr;
        // The control has left the list by now, so this layout shares its space among the
        // remaining siblings.
        if (!parent->IsDestroying() && FAlign != TAlign::None && FVisible) parent->Realign();
    }
}

// ---- tree ----

void TControl::InsertControl(TControl* child)
{
    // The end of the list is the top of the z-order, so a new child goes in front of its siblings.
    // Duplicates are not checked: SetParent takes the child out of its old parent first.
    FControls.push_back(child);
    child->FParent = this;
}

// Does nothing to the list if the child is not in it. The child's FParent is left to the caller.
void TControl::RemoveControl(TControl* child) noexcept
{
    auto it = std::find(FControls.begin(), FControls.end(), child);
    if (it != FControls.end()) FControls.erase(it);
    // Otherwise the next button-up would go to a control that has left, or no longer exists.
    if (FMouseTarget == child) FMouseTarget = nullptr;
}

// Walks up from the given control. A control contains itself, and null gives false.
bool TControl::ContainsControl(const TControl* control) const noexcept
{
    for (const TControl* c = control; c; c = c->FParent)
        if (c == this) return true;
    return false;
}

// The nearest form at or above this control, so a form gives itself; null if there is none.
TForm* TControl::ParentForm() const noexcept
{
    for (const TControl* c = this; c; c = c->FParent)
        if (auto* f = dynamic_cast<const TForm*>(c)) return const_cast<TForm*>(f);
    return nullptr;
}

// Moves the control in a fixed order: unlink, link, bring the window along, then lay out the old
// parent, take on the new scale and lay out the new parent.
void TControl::SetParent(TControl* parent)
{
    if (parent == FParent) return;
    // ContainsControl also covers parent == this. A loop in the tree would make each walk up the
    // parents endless.
    if (parent && ContainsControl(parent))
        throw EInvalidOperation(L"A control cannot have itself or a child as its parent");
    TControl* old = FParent;
    if (old) old->RemoveControl(this);
    FParent = nullptr;
    if (parent) parent->InsertControl(this);
    if (HandleAllocated()) {
        if (parent && parent->HandleAllocated()) {
            ::SetParent(FHandle.Get(), parent->FHandle.Get());
            // The window moves along with its children; its place among the new siblings has to
            // follow from the list.
            UpdateZOrder();
        } else {
            // A child window cannot stay without a parent window. It is made again when the new
            // parent creates its window or something calls Handle.
            DestroyHandle();
        }
    } else if (parent && parent->HandleAllocated() && !IsReading() && !IsLoading() && FVisible) {
        CreateWnd();
    }
    // Runs after the unlinking, so that the old siblings take over the space.
    if (old && !old->IsDestroying() && FAlign != TAlign::None) old->Realign();
    // A control joins its parent's scale: its sizes were made for its own.
    if (parent && parent->FPixelsPerInch != FPixelsPerInch) ScaleToPixelsPerInch(parent->FPixelsPerInch);
    // Comes after the scaling, so that the layout works with sizes at the parent's scale.
    if (parent) RequestParentAlign();
}

// Brings the window's place in line with the control's place in the list. The control must be in
// its parent's list.
void TControl::UpdateZOrder()
{
    if (!HandleAllocated() || !FParent) return;
    auto& list = FParent->FControls;
    auto it = std::find(list.begin(), list.end(), this);
    // Looks for the nearest sibling above that has a window. In the list A, B, C where B has no
    // window, A belongs just below C. If there is none, it belongs at the top.
    HWND after = HWND_TOP;
    for (++it; it != list.end(); ++it)
        if ((*it)->HandleAllocated()) { after = (*it)->FHandle.Get(); break; }
    // Already there (a window is made at the top of its siblings, and the children are made in
    // their order): moving it would only cost a trip through the window manager.
    const HWND above = GetWindow(FHandle.Get(), GW_HWNDPREV);
    if (after == HWND_TOP ? above == nullptr : above == after) return;
    // SetWindowPos places the window just below "after".
    SetWindowPos(FHandle.Get(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void TControl::BringToFront()
{
    if (!FParent) {
        if (HandleAllocated()) SetWindowPos(FHandle.Get(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return;
    }
    auto& list = FParent->FControls;
    list.erase(std::find(list.begin(), list.end(), this));
    // The list also gives the stacking order of controls aligned to the same side, hence the
    // layout request at the end.
    list.push_back(this);
    UpdateZOrder();
    RequestParentAlign();
}

void TControl::SendToBack()
{
    if (!FParent) return;
    auto& list = FParent->FControls;
    list.erase(std::find(list.begin(), list.end(), this));
    // The first place in the list is the bottom of the z-order, and the first to be placed on its
    // side.
    list.insert(list.begin(), this);
    if (HandleAllocated())
        SetWindowPos(FHandle.Get(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RequestParentAlign();
}

// ---- window ----

HWND TControl::Handle()
{
    // The window is made on first use, so a call to Handle can run creation handlers.
    if (!FHandle) {
        if (IsDestroying()) throw EInvalidOperation(L"Control '" + Name() + L"' is being destroyed");
        if (FParent && !FParent->HandleAllocated()) FParent->HandleNeeded();   // creates ours too
        // Still none if this control is hidden or the parent defers the windows of its children:
        // CreateChildHandles passes over both.
        if (!FHandle) CreateWnd();
    }
    return FHandle.Get();
}

// The flags and bounds that setters stored while there was no window take effect here. The
// parent's handle is read as it is, without creating one; CreateWnd deals with a missing parent.
void TControl::CreateParams(TCreateParams& params)
{
    params.Caption = FCaption;
    params.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (FVisible) params.Style |= WS_VISIBLE;
    if (!FEnabled) params.Style |= WS_DISABLED;
    if (FTabStop) params.Style |= WS_TABSTOP;
    params.X = FLeft;
    params.Y = FTop;
    params.Width = FWidth;
    params.Height = FHeight;
    params.WndParent = FParent ? FParent->FHandle.Get() : nullptr;
    params.WinClassName = ControlWindowClass;
}

void TControl::CreateWnd()
{
    if (FHandle) return;
    TCreateParams p;
    CreateParams(p);
    // Windows would refuse such a child anyway; this error names the control.
    if ((p.Style & WS_CHILD) && !p.WndParent)
        throw EInvalidOperation(L"Control '" + Name() + L"' has no parent window");
    // A class style of its own needs a class of its own, named after the style.
    std::wstring className = p.WinClassName;
    // With CS_HREDRAW, which is 2, PlatformControl becomes PlatformControl.2, so the plain class
    // and the styled one exist side by side.
    if (p.ClassStyle) className += L"." + std::to_wstring(p.ClassStyle);
    EnsureWindowClass(className.c_str(), !(p.Style & WS_CHILD), p.ClassStyle);
    // FHandle is set at WM_NCCREATE, before this call returns, so the result only tells success
    // from failure. WndProc already runs during the call.
    HWND h = CreateWindowExW(p.ExStyle, className.c_str(), p.Caption.c_str(), p.Style, p.X, p.Y, p.Width, p.Height,
                             p.WndParent, nullptr, GetModuleHandleW(nullptr), this);
    if (!h) RaiseLastOSError(GetLastError());
    UpdateZOrder();
    // Last, because the children need this window as their parent.
    CreateChildHandles();
}

void TControl::CreateChildHandles()
{
    // While this is set, TCustomControl draws such children into its own paint instead.
    if (FChildWindowsDeferred) return;
    // A hidden child gets its window when it first shows (or when something asks for its
    // handle): a window made for nothing costs start-up time, and a program with pages makes
    // only those of the page on the screen.
    for (size_t i = 0; i < FControls.size(); ++i)
        if (!FControls[i]->HandleAllocated() && FControls[i]->FVisible) FControls[i]->CreateWnd();
}

// Windows destroys the child windows along with this one, and each child control gives up its
// handle at its own WM_NCDESTROY.
void TControl::DestroyHandle() noexcept
{
    if (FHandle) {
        FMouseInside = false;
        FHandle.Reset();
    }
}

// Calls WndProc directly, so it also works without a window, as for graphic controls. An exception
// reaches the caller, not the handler in ControlWindowProc.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam)
{
    TMessage m{msg, wParam, lParam, 0};
    WndProc(m);
    return m.Result;
}

// Only marks the area. Painting comes with a later WM_PAINT, or at once through Update.
void TControl::Invalidate()
{
    if (HandleAllocated()) InvalidateRect(FHandle.Get(), nullptr, FALSE);
}

void TControl::InvalidateArea(const RECT& area)
{
    if (HandleAllocated()) InvalidateRect(FHandle.Get(), &area, FALSE);
}

void TControl::Update()
{
    // A control without a window shows through its parent's.
    if (HandleAllocated()) UpdateWindow(FHandle.Get());
    else if (FParent) FParent->Update();
}

void TControl::PaintGraphicControls(TCanvas& canvas, const RECT& area)
{
    // Paints in list order, bottom first, the reverse of the search in DispatchToGraphic: what is
    // painted last is what the mouse meets first.
    for (TControl* c : std::vector<TControl*>(FControls)) {
        auto* graphic = dynamic_cast<TGraphicControl*>(c);
        const RECT bounds = c->BoundsRect();
        RECT part;
        if (!graphic || !graphic->FVisible || !IntersectRect(&part, &bounds, &area)) continue;
        graphic->PaintTo(canvas, bounds.left, bounds.top);
    }
}

void TControl::DefaultHandler(TMessage& m)
{
    // Messages sent by Perform to a control without a window end here with 0.
    m.Result = HandleAllocated() ? DefWindowProcW(FHandle.Get(), m.Msg, m.WParam, m.LParam) : 0;
}

// ---- bounds ----

void TControl::UpdateBoundsFields(int left, int top, int width, int height) noexcept
{
    // Writes the fields only; moving the window, laying out and reporting are up to the caller.
    FLeft = left;
    FTop = top;
    FWidth = std::max(width, 0);
    FHeight = std::max(height, 0);
    // Bounds set while scaling come from the design values and must not replace them: a width of
    // 75 at 96 ppi is 94 at 120, which would come back as 75.2.
    if (!FScaling) RememberDesignBounds();
}

void TControl::RememberDesignBounds() noexcept
{
    FDesignLeft = DesignValue(FLeft);
    FDesignTop = DesignValue(FTop);
    FDesignWidth = DesignValue(FWidth);
    FDesignHeight = DesignValue(FHeight);
}

int TControl::ScaleValue(double designValue) const noexcept
{
    return ScaleFrom96(designValue, FPixelsPerInch);
}

// The inverse of ScaleValue, but not rounded.
double TControl::DesignValue(int value) const noexcept
{
    return value * 96.0 / FPixelsPerInch;
}

// ---- scaling ----

void TControl::ScaleToPixelsPerInch(int ppi, bool dpiChanged)
{
    if (ppi <= 0 || ppi == FPixelsPerInch) return;
    ChangeScale(ppi, FPixelsPerInch, dpiChanged);
}

void TControl::ChangeScale(int multiplier, int divisor, bool dpiChanged)
{
    if (divisor <= 0 || multiplier <= 0) return;
    FPixelsPerInch = int(std::lround(double(FPixelsPerInch) * multiplier / divisor));
    FScaling = true;
    try {
        FMargins->ScaleToPixelsPerInch(FPixelsPerInch);
        FFont->SetHeight(ScaleFontHeight(FDesignFontHeight, FPixelsPerInch / 96.0));
        DisableAlign();
        SetBounds(ScaleValue(FDesignLeft), ScaleValue(FDesignTop), ScaleValue(FDesignWidth), ScaleValue(FDesignHeight));
        for (TControl* child : std::vector<TControl*>(FControls))
            if (child->FPixelsPerInch != FPixelsPerInch) child->ChangeScale(FPixelsPerInch, child->FPixelsPerInch, dpiChanged);
    } catch (...) {
        FScaling = false;
        EnableAlign();
        throw;
    }
    FScaling = false;
    EnableAlign();
}

void TControl::ApplyWindowBounds()
{
    if (HandleAllocated())
        SetWindowPos(FHandle.Get(), nullptr, FLeft, FTop, FWidth, FHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Stores the bounds, moves the window, lays out the children, reports the new size and then asks
// the parent to lay out again.
void TControl::SetBounds(int left, int top, int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // This also ends the back and forth between a parent's layout and its children: bounds that do
    // not change cause no further work.
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
    bool sized = width != FWidth || height != FHeight;
    UpdateBoundsFields(left, top, width, height);
    if (IsReading() || IsLoading()) {           // stored; Loaded lays out and reports the size
        FResizePending = FResizePending || sized;
        return;
    }
    // The fields are already set, so the WM_SIZE and WM_MOVE this causes find nothing changed and
    // WndProc does not lay out a second time.
    ApplyWindowBounds();
    if (sized) {
        Realign();
        Resize();
    }
    RequestParentAlign();
}

void TControl::RequestParentAlign()
{
    // While the parent is aligning, it is the one that sets these bounds, and a request would only
    // come back to it.
    if (FParent && FAlign != TAlign::None && !FParent->FAligning) FParent->Realign();
}

// In the control's own coordinates, so left and top are 0.
RECT TControl::ClientRect() const
{
    return RECT{0, 0, FWidth, FHeight};
}

// Needs a window and so creates one if there is none yet.
POINT TControl::ClientToScreen(POINT p)
{
    ::ClientToScreen(Handle(), &p);
    return p;
}

POINT TControl::ScreenToClient(POINT p)
{
    ::ScreenToClient(Handle(), &p);
    return p;
}

// ---- alignment ----

void TControl::SetAlign(TAlign align)
{
    if (align == FAlign) return;
    TAlign old = FAlign;
    FAlign = align;
    if (IsReading() || IsLoading()) return;
    // RequestParentAlign would not do here: it looks at the new value and would ignore a change to
    // None, though the space given up has to go to the siblings.
    if (FParent && !FParent->FAligning && (old != TAlign::None || align != TAlign::None)) FParent->Realign();
}

void TControl::SetAlignWithMargins(bool on)
{
    if (on == FAlignWithMargins) return;
    FAlignWithMargins = on;
    if (!IsReading() && !IsLoading()) RequestParentAlign();
}

// Disabling nests, and only the last EnableAlign runs the layout, once however many were asked
// for. A call with no disabling before it does nothing.
void TControl::EnableAlign()
{
    if (FAlignDisabled > 0 && --FAlignDisabled == 0 && FAlignPending) {
        FAlignPending = false;
        Realign();
    }
}

// Lays out the children unless the control is being read, loaded or destroyed or is already at it.
// While alignment is disabled the request is remembered.
void TControl::Realign()
{
    if (IsReading() || IsLoading() || IsDestroying() || FAligning) return;
    if (FAlignDisabled) {
        FAlignPending = true;
        return;
    }
    // Reset on the way out by an exception too; if it stayed set, this control would never lay out
    // its children again.
    FAligning = true;
    try {
        RECT r = ClientRect();
        AdjustClientRect(r);
        AlignControls(r);
    } catch (...) {
        FAligning = false;
        throw;
    }
    FAligning = false;
}

// By default the children get the whole client area; an override can shrink the rectangle before
// they are placed.
void TControl::AdjustClientRect(RECT&) {}

std::wstring TControl::HintAt(POINT) const
{
    return FShowHint ? FHint : std::wstring();
}

int TControl::WidthRoomInParent() const
{
    if (!FParent) return FWidth;
    // The area the parent aligns its children in, as Realign takes it.
    RECT area = FParent->ClientRect();
    FParent->AdjustClientRect(area);
    auto sideMargins = [](const TControl& c) {
        return c.FAlignWithMargins ? c.FMargins->Left() + c.FMargins->Right() : 0;
    };
    switch (FAlign) {
    case TAlign::Left:
    case TAlign::Right: {
        int room = int(area.right - area.left) - sideMargins(*this);
        for (const TControl* c : FParent->FControls)
            if (c != this && c->FVisible && (c->FAlign == TAlign::Left || c->FAlign == TAlign::Right))
                room -= c->FWidth + sideMargins(*c);
        return std::max(room, 0);
    }
    case TAlign::None: return std::max(int(area.right) - FLeft, 0);
    default: return FWidth;
    }
}

// Each side cuts its strip from r, in a fixed order. In 300 x 200, a Top control 30 high gets the
// full width, a Left one 80 wide then gets 80 x 170 at (0, 30), and Client gets 220 x 170 at (80,
// 30). Client cuts nothing off, so several of them share the same place.
void TControl::AlignControls(RECT r)
{
    static const TAlign order[] = {TAlign::Top, TAlign::Bottom, TAlign::Left, TAlign::Right, TAlign::Client};
    std::vector<TControl*> list;
    for (TAlign a : order) {
        list.clear();
        // The controls of a side are collected before any of them moves, because SetBounds can run
        // handlers that change the children list.
        for (TControl* c : FControls)
            if (c->FAlign == a && c->FVisible) list.push_back(c);
        // Controls on the same side stack in the order of the children list (z-order).
        for (TControl* c : list) {
            int ml = 0, mt = 0, mr = 0, mb = 0;
            if (c->FAlignWithMargins) {
                ml = c->FMargins->Left();
                mt = c->FMargins->Top();
                mr = c->FMargins->Right();
                mb = c->FMargins->Bottom();
            }
            // The place in what is left of r for the control at its own size (w x h).
            auto place = [&](int w, int h) {
                int x = r.left + ml, y = r.top + mt;
                switch (a) {
                case TAlign::Top: w = r.right - r.left - ml - mr; break;
                case TAlign::Bottom: y = r.bottom - mb - h; w = r.right - r.left - ml - mr; break;
                case TAlign::Left: h = r.bottom - r.top - mt - mb; break;
                // The far edges are measured from the right or bottom: with r.right 300, a margin
                // of 3 and a width of 80, x is 217.
                case TAlign::Right: x = r.right - mr - w; h = r.bottom - r.top - mt - mb; break;
                default: w = r.right - r.left - ml - mr; h = r.bottom - r.top - mt - mb; break;
                }
                // When margins and earlier controls have used up the space, the size becomes 0,
                // not negative.
                c->SetBounds(x, y, std::max(w, 0), std::max(h, 0));
                return RECT{x, y, x + std::max(w, 0), y + std::max(h, 0)};
            };
            const RECT given = place(c->FWidth, c->FHeight);
            // A control may settle on another size while it is placed (a label that fits its
            // text): it is placed again at that size, and the next ones go beside it.
            const RECT now = c->BoundsRect();
            // Without this, a Bottom control that settled on a height of 20 when given 30 would
            // leave a gap of 10 below it. It is placed again only once.
            if (!EqualRect(&now, &given)) place(c->FWidth, c->FHeight);
            switch (a) {
            // Uses the size the control really took, so the next one starts right beside it.
            case TAlign::Top: r.top += c->FHeight + mt + mb; break;
            case TAlign::Bottom: r.bottom -= c->FHeight + mt + mb; break;
            case TAlign::Left: r.left += c->FWidth + ml + mr; break;
            case TAlign::Right: r.right -= c->FWidth + ml + mr; break;
            default: break;
            }
        }
    }
}

// Does what the setters left undone while the properties were read. Realign returns at once while
// IsLoading holds, so the base call comes first.
void TControl::Loaded()
{
    TComponent::Loaded();
    if (!HandleAllocated() && FParent && FParent->HandleAllocated() && FVisible) CreateWnd();
    else ApplyWindowBounds();
    Realign();
    if (FParent) RequestParentAlign();
    // Last, so that OnResize sees the finished layout, and once, however often the size changed
    // during loading.
    if (FResizePending) {
        FResizePending = false;
        Resize();
    }
}

// ---- state ----

void TControl::SetVisible(bool visible)
{
    if (visible == FVisible) return;
    FVisible = visible;
    if (IsReading() || IsLoading()) return;
    // SW_SHOWNA shows the window without activating it, so showing a control does not take the
    // focus.
    if (HandleAllocated()) ShowWindow(FHandle.Get(), visible ? SW_SHOWNA : SW_HIDE);
    else if (visible && FParent && FParent->HandleAllocated() && !IsDestroying()) CreateWnd();
    Perform(CM_VISIBLECHANGED, visible);
    // Needed for hiding as well as showing, since AlignControls gives space only to visible
    // controls.
    if (FParent && FAlign != TAlign::None && !FParent->FAligning) FParent->Realign();
}

// Looks at the flags of this control and all its parents, not at windows, so it can be true before
// any window exists.
bool TControl::Showing() const noexcept
{
    for (const TControl* c = this; c; c = c->FParent)
        if (!c->FVisible) return false;
    return true;
}

void TControl::SetEnabled(bool enabled)
{
    if (enabled == FEnabled) return;
    FEnabled = enabled;
    // The stored flag reaches Windows through CreateParams when the window is made.
    if (IsReading() || IsLoading()) return;
    if (HandleAllocated()) EnableWindow(FHandle.Get(), enabled);
    Perform(CM_ENABLEDCHANGED, enabled);
    Invalidate();
}

void TControl::SetCaption(const std::wstring& caption)
{
    if (caption == FCaption) return;
    FCaption = caption;
    if (IsReading()) return;
    if (HandleAllocated()) SetWindowTextW(FHandle.Get(), caption.c_str());
    Perform(CM_TEXTCHANGED);
    Invalidate();
}

void TControl::SetColor(TColor color)
{
    if (color == FColor) return;
    FColor = color;
    if (IsReading()) return;
    Perform(CM_COLORCHANGED);
    Invalidate();
}

// ---- focus ----

bool TControl::CanFocus() const noexcept
{
    // One hidden or disabled control anywhere above is enough to rule out the focus.
    for (const TControl* c = this; c; c = c->FParent)
        if (!c->FVisible || !c->FEnabled) return false;
    return true;
}

bool TControl::Focused() const noexcept
{
    return HandleAllocated() && GetFocus() == FHandle.Get();
}

void TControl::SetFocus()
{
    // Checked before Handle, so that a refused call does not create a window.
    if (!CanFocus()) throw EInvalidOperation(L"Cannot focus a disabled or invisible window");
    ::SetFocus(Handle());
}

// ---- messages ----

void TControl::Resize()
{
    if (OnResize) OnResize(this);
}

void TControl::Click()
{
    if (OnClick) OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

// key is passed by reference: a handler may replace it, or set it to 0 to keep WndProc from
// passing it on. KeyUp and KeyPress work the same way.
void TControl::KeyDown(WORD& key, TShiftState shift)
{
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TControl::KeyUp(WORD& key, TShiftState shift)
{
    if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TControl::KeyPress(wchar_t& key)
{
    if (OnKeyPress) OnKeyPress(this, key);
}

// Turns a mouse message into handler calls. The position is in client coordinates.
void TControl::DispatchMouse(TMessage& m)
{
    // These macros keep the sign. With the mouse captured, x can be -5 to the left of the window,
    // which LOWORD would read as 65531.
    int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
    TShiftState shift = 0;
    if (m.WParam & MK_SHIFT) shift |= ssShift;
    if (m.WParam & MK_CONTROL) shift |= ssCtrl;
    if (m.WParam & MK_LBUTTON) shift |= ssLeft;
    if (m.WParam & MK_RBUTTON) shift |= ssRight;
    if (m.WParam & MK_MBUTTON) shift |= ssMiddle;
    // The message carries Shift, Ctrl and the buttons but not Alt, so Alt is read from the
    // keyboard.
    if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
    TMouseButton button = TMouseButton::Left;
    switch (m.Msg) {
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK: button = TMouseButton::Right; break;
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK: button = TMouseButton::Middle; break;
    default: break;
    }
    // Graphic children come first for buttons. Moves stay with this control, so its enter and
    // leave cover its whole window.
    if (m.Msg != WM_MOUSEMOVE && DispatchToGraphic(m, button, shift, x, y)) {
        m.Result = 0;
        return;
    }
    switch (m.Msg) {
    case WM_MOUSEMOVE:
        if (!FMouseInside) {
            FMouseInside = true;
            // Windows reports leaving once per request, so it is asked for again at the first move
            // after each WM_MOUSELEAVE.
            TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, FHandle.Get(), 0};
            TrackMouseEvent(&t);
            Perform(CM_MOUSEENTER);
        }
        MouseMove(shift, x, y);
        break;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
        if (m.Msg == WM_LBUTTONDBLCLK || m.Msg == WM_RBUTTONDBLCLK || m.Msg == WM_MBUTTONDBLCLK) shift |= ssDouble;
        // With the capture, the button-up arrives even if the mouse is released outside the
        // window.
        if (FCaptureMouse) SetCapture(FHandle.Get());
        if (button == TMouseButton::Left) FPressed = true;
        MouseDown(button, shift, x, y);
        if (m.Msg == WM_LBUTTONDBLCLK) DblClick();
        break;
    default: {   // button up
        // A click needs a press that began here and a release inside the control. This is worked
        // out before ReleaseCapture, which sends WM_CAPTURECHANGED and so clears FPressed.
        bool click = button == TMouseButton::Left && FPressed;
        FPressed = false;
        // On a button-up, WParam shows the buttons still down; the capture stays until the last
        // one is released.
        if (FCaptureMouse && GetCapture() == FHandle.Get() && !(m.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)))
            ReleaseCapture();
        MouseUp(button, shift, x, y);
        // Click last: its handler may free the control (through ReleaseComponent).
        if (click && x >= 0 && y >= 0 && x < FWidth && y < FHeight) Click();
        break;
    }
    }
    m.Result = 0;
}

// A press picks the graphic child under the mouse and remembers it in FMouseTarget; later button
// messages go to that child until the last button is up, wherever the mouse is then. Returns false
// if no child is concerned, and the message is then this control's own.
bool TControl::DispatchToGraphic(const TMessage& m, TMouseButton button, TShiftState shift, int x, int y)
{
    const bool twice = m.Msg == WM_LBUTTONDBLCLK || m.Msg == WM_RBUTTONDBLCLK || m.Msg == WM_MBUTTONDBLCLK;
    const bool down = twice || m.Msg == WM_LBUTTONDOWN || m.Msg == WM_RBUTTONDOWN || m.Msg == WM_MBUTTONDOWN;
    if (down) {
        FMouseTarget = nullptr;
        for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {   // the top one first
            TControl* c = *it;
            const RECT bounds = c->BoundsRect();
            if (dynamic_cast<TGraphicControl*>(c) && c->FVisible && c->FEnabled && PtInRect(&bounds, POINT{x, y})) {
                FMouseTarget = c;
                break;
            }
        }
    }
    TControl* target = FMouseTarget;
    if (!target) return false;
    // Relative to the child, so a release outside it gives negative values or values past its
    // size, which the click test rejects.
    const int cx = x - target->FLeft, cy = y - target->FTop;
    if (down) {
        // This window takes the capture, as the child has none of its own.
        if (FCaptureMouse) SetCapture(FHandle.Get());
        if (button == TMouseButton::Left) target->FPressed = true;
        target->MouseDown(button, twice ? shift | ssDouble : shift, cx, cy);
        // If MouseDown removed the child, RemoveControl has cleared FMouseTarget and the child
        // must not be touched again.
        if (m.Msg == WM_LBUTTONDBLCLK && FMouseTarget == target) target->DblClick();
        return true;
    }
    const bool click = button == TMouseButton::Left && target->FPressed;
    target->FPressed = false;
    if (!(m.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
        // Done before MouseUp, whose handler may free the child.
        FMouseTarget = nullptr;
        if (FCaptureMouse && GetCapture() == FHandle.Get()) ReleaseCapture();
    }
    target->MouseUp(button, shift, cx, cy);
    // Click last: its handler may free the control. It may have gone in MouseUp already.
    const auto& list = FControls;
    // The search only compares the pointer; the child's size is read after it has been found.
    if (click && std::find(list.begin(), list.end(), target) != list.end() && cx >= 0 && cy >= 0 &&
        cx < target->FWidth && cy < target->FHeight)
        target->Click();
    return true;
}

namespace {
// Keys, characters and mouse buttons: what a hidden or disabled control must not act on. Keys
// still reach a focused control that was disabled since it took the focus, and posted or sent
// messages reach any window. System keys pass: Alt+F4 and the menu keys belong to the window.
bool IsUserInput(UINT msg) noexcept
{
    switch (msg) {
    case WM_KEYDOWN: case WM_KEYUP: case WM_CHAR:
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
        return true;
    // Mouse moves are not in the list, so a move that does arrive still keeps track of enter and
    // leave.
    default:
        return false;
    }
}
}

namespace {
// A client rectangle starts at 0, so its right and bottom are its size. If a call fails the answer
// is false, which leaves the work to the default handling.
bool NoNonClientArea(HWND window) noexcept
{
    RECT outer, client;
    if (!GetWindowRect(window, &outer) || !GetClientRect(window, &client)) return false;
    return outer.right - outer.left == client.right && outer.bottom - outer.top == client.bottom;
}
}

// A case that returns has dealt with the message; one that breaks lets it go on to DefaultHandler,
// possibly with a changed WParam.
void TControl::WndProc(TMessage& m)
{
    if (IsUserInput(m.Msg) && (!FEnabled || !FVisible)) {
        m.Result = 0;
        return;
    }
    switch (m.Msg) {
    case WM_NCPAINT:
        // A child window without a frame or scroll bars has no non-client area: the default
        // handling would only cost a trip through the window manager for each control that shows.
        if (FParent && NoNonClientArea(FHandle.Get())) {
            m.Result = 0;
            return;
        }
        break;
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(FHandle.Get(), &r);
        BrushHandle brush(CreateSolidBrush(ColorToRGB(FColor)));
        FillRect(reinterpret_cast<HDC>(m.WParam), &r, brush.Get());
        // Tells Windows that the background is done.
        m.Result = 1;
        return;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
        DispatchMouse(m);
        return;
    case WM_CAPTURECHANGED:
        // Another window took the mouse, so a press begun here can no longer become a click.
        FPressed = false;
        break;
    case WM_MOUSELEAVE:
        FMouseInside = false;
        Perform(CM_MOUSELEAVE);
        m.Result = 0;
        return;
    case CM_MOUSEENTER:
        if (OnMouseEnter) OnMouseEnter(this);
        return;
    case CM_MOUSELEAVE:
        if (OnMouseLeave) OnMouseLeave(this);
        return;
    case WM_KEYDOWN: case WM_SYSKEYDOWN: {
        WORD key = WORD(m.WParam);
        KeyDown(key, KeyboardShift());
        if (key == 0) { m.Result = 0; return; }
        // The default handling sees the key as the handler left it.
        m.WParam = key;
        break;
    }
    case WM_KEYUP: case WM_SYSKEYUP: {
        WORD key = WORD(m.WParam);
        KeyUp(key, KeyboardShift());
        if (key == 0) { m.Result = 0; return; }
        m.WParam = key;
        break;
    }
    case WM_CHAR: {
        wchar_t key = wchar_t(m.WParam);
        KeyPress(key);
        if (key == 0) { m.Result = 0; return; }
        m.WParam = key;
        break;
    }
    // A Result of 1 means the key is used up; 0 leaves it to be handled as a normal key.
    case CN_KEYDOWN: {
        // Focus navigation: Tab and Shift+Tab through the form's tab stops; arrows too.
        TShiftState shift = KeyboardShift();
        WORD key = WORD(m.WParam);
        TForm* form = ParentForm();
        if (!form) return;
        if (key == VK_RETURN || key == VK_ESCAPE) {
            // A dialog key: the focused control's own unless it leaves it to the form's
            // controls (the default or cancel button). A key one of them took is not dispatched,
            // so it makes no character either.
            if (Perform(CM_WANTSPECIALKEY, key, m.LParam) == 0 && form->Perform(CM_DIALOGKEY, key, m.LParam) != 0)
                m.Result = 1;
            return;
        }
        // Combinations with Ctrl or Alt do not move the focus.
        if (shift & (ssCtrl | ssAlt)) return;
        if (key == VK_TAB) {
            form->SelectNext(this, !(shift & ssShift));
            m.Result = 1;
        } else if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
            // A form that has the focus itself keeps the arrow keys; Tab moves on from it all the
            // same.
            if (form != this) {
                form->SelectNext(this, key == VK_RIGHT || key == VK_DOWN);
                m.Result = 1;
            }
        }
        return;
    }
    case CN_KEYUP:
        return;
    case WM_SETFOCUS:
        // The form hears of the change before OnEnter runs, so a handler finds the form up to
        // date.
        if (TForm* form = ParentForm(); form && form != this) form->FocusChangedTo(this);
        if (OnEnter) OnEnter(this);
        break;
    case WM_KILLFOCUS:
        if (OnExit) OnExit(this);
        break;
    case WM_SETCURSOR:
        // Only over this window's own client area. Over a frame the default handling picks the
        // cursor, such as the sizing arrows.
        if (reinterpret_cast<HWND>(m.WParam) == FHandle.Get() && LOWORD(m.LParam) == HTCLIENT) {
            static const LPCWSTR ids[] = {IDC_ARROW, IDC_ARROW, IDC_HAND, IDC_IBEAM, IDC_WAIT,
                                          IDC_CROSS, IDC_SIZEWE, IDC_SIZENS, IDC_NO};
            ::SetCursor(LoadCursorW(nullptr, ids[int(FCursor)]));
            m.Result = TRUE;
            return;
        }
        break;
    case WM_SIZE:
    case WM_MOVE: {
        // The window changed from outside (a user resizing a form): the fields follow it.
        RECT wr;
        GetWindowRect(FHandle.Get(), &wr);
        // GetWindowRect gives screen coordinates, while a child's fields are relative to its
        // parent's client area. A top-level window keeps screen coordinates.
        if (FParent && FParent->HandleAllocated())
            MapWindowPoints(nullptr, FParent->FHandle.Get(), reinterpret_cast<POINT*>(&wr), 2);
        // A minimized window reports a place off the screen, which must not get into the fields or
        // the design bounds.
        if (!IsIconic(FHandle.Get()) &&
            (wr.left != FLeft || wr.top != FTop || wr.right - wr.left != FWidth || wr.bottom - wr.top != FHeight)) {
            bool sized = wr.right - wr.left != FWidth || wr.bottom - wr.top != FHeight;
            UpdateBoundsFields(wr.left, wr.top, wr.right - wr.left, wr.bottom - wr.top);
            if (sized && !IsReading() && !IsLoading()) {
                Realign();
                Resize();
            }
        } else if (m.Msg == WM_SIZE && !FParent && !IsReading() && !IsLoading()) {
            Realign();     // a form's client area can change without its window rectangle
        }
        break;
    }
    default:
        // These numbers mean something only to the framework, so they must not reach
        // DefWindowProc.
        if (m.Msg >= CM_BASE && m.Msg < CM_BASE + 0x1000) return;   // framework notifications
        break;
    }
    DefaultHandler(m);
}

const TClassInfo& TPopupMenuBase::StaticClassInfo()
{
    static const TClassInfo info(L"TPopupMenuBase", &TComponent::StaticClassInfo(), {});
    return info;
}

// ---- custom control ----

const TClassInfo& TCustomControl::StaticClassInfo()
{
    static const TClassInfo info(L"TCustomControl", &TControl::StaticClassInfo(), {},
                                 [](TComponent* owner) { return new TCustomControl(owner); });
    return info;
}

// The canvas lives as long as the control but has a DC only during a paint or after a call to
// Canvas.
TCustomControl::TCustomControl(TComponent* owner) : TControl(owner), FCanvas(std::make_unique<TCanvas>()) {}

TCustomControl::~TCustomControl()
{
    ReturnWindowDC();
}

void TCustomControl::ReturnWindowDC()
{
    if (!FWindowDC) return;
    FCanvas->SetHandle(nullptr);   // puts the canvas objects out of the DC before it goes back
    FWindowDC.reset();
}

// During a paint this is the canvas on the paint's DC. Otherwise a DC of the window is borrowed
// and kept until the current message is done. Without a window the canvas has no DC.
TCanvas& TCustomControl::Canvas()
{
    if (!FPainting && !FWindowDC && HandleAllocated()) {
        FWindowDC.emplace(Handle());
        if (FWindowDC->Get())
            FCanvas->SetHandle(FWindowDC->Get());
        else
            FWindowDC.reset();
    }
    return *FCanvas;
}

void TCustomControl::PaintControls(TCanvas& canvas, const RECT& area)
{
    PaintGraphicControls(canvas, area);
}

void TCustomControl::PaintOn(HDC dc, const RECT& area)
{
    // Canvas draws on dc for the paint, and on nothing after it, however the paint ends.
    struct Painting {
        TCustomControl& Control;
        Painting(TCustomControl& control, HDC dc) : Control(control)
        {
            Control.FCanvas->SetHandle(dc);
            // Keeps Canvas from borrowing a window DC in the middle of the paint.
            Control.FPainting = true;
        }
        ~Painting()
        {
            Control.FPainting = false;
            Control.FCanvas->SetHandle(nullptr);
        }
    } painting(*this, dc);
    Paint();
    // After Paint, so that graphic children lie on top of the control's own drawing.
    PaintControls(*FCanvas, area);
}

void TCustomControl::Paint()
{
    RECT r;
    GetClientRect(Handle(), &r);
    Canvas().Brush().SetColor(Color());
    Canvas().Brush().SetStyle(TBrushStyle::Solid);
    Canvas().FillRect(r);
}

void TCustomControl::WndProc(TMessage& m)
{
    // Asks first, because Handle would create a window just to deliver a message sent by Perform.
    HWND window = HandleAllocated() ? Handle() : nullptr;
    switch (m.Msg) {
    case WM_ERASEBKGND:
        m.Result = 1;    // Paint covers the whole client area
        return;
    case WM_PAINT: {
        // PaintOn leaves the canvas without a DC. A borrowed DC still on record would then keep
        // Canvas from fetching a new one.
        ReturnWindowDC();
        PaintDC dc(window);
        PaintOn(dc.Get(), dc.Area());
        // Deferred children appear in this picture before their windows exist.
        if (ChildWindowsDeferred()) PaintChildrenWithoutWindows(dc.Get());
        m.Result = 0;
        return;
    }
    default:
        break;
    }
    TControl::WndProc(m);
    // A window DC lent to Canvas outside a paint goes back after the message that used it.
    if (!FPainting) ReturnWindowDC();
}

// ---- graphic control ----

const TClassInfo& TGraphicControl::StaticClassInfo()
{
    using C = TGraphicControl;
    static const TClassInfo info(L"TGraphicControl", &TControl::StaticClassInfo(), {
        Props::String<C>(L"AccessibleName", &C::AccessibleName, &C::SetAccessibleName),
    });
    return info;
}

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

// area is in the parent's coordinates. Nothing is marked during reading or loading; Loaded does it
// once at the end.
void TGraphicControl::InvalidateParent(const RECT& area)
{
    if (Parent() && !IsReading() && !IsLoading() && !Parent()->IsDestroying()) Parent()->InvalidateArea(area);
}

void TGraphicControl::Invalidate()
{
    if (Visible()) InvalidateParent(BoundsRect());
}

void TGraphicControl::SetBounds(int left, int top, int width, int height)
{
    const RECT old = BoundsRect();
    TControl::SetBounds(left, top, width, height);
    // Read back, not taken from the arguments, since the base call limits negative sizes and can
    // set off a layout that moves the control again.
    const RECT now = BoundsRect();
    if (EqualRect(&old, &now) || !Visible()) return;
    // Where it was and where it is now, in one repaint.
    RECT both;
    UnionRect(&both, &old, &now);
    InvalidateParent(both);
}

void TGraphicControl::SetVisible(bool visible)
{
    if (visible == Visible()) return;
    TControl::SetVisible(visible);
    // Not Invalidate, which skips a hidden control: after hiding, the place it left has to be
    // repainted.
    InvalidateParent(BoundsRect());
}

void TGraphicControl::SetParent(TControl* parent)
{
    if (parent == Parent()) return;
    // Marks the old place while Parent is still the old parent; Invalidate below marks the new
    // one.
    if (Visible()) InvalidateParent(BoundsRect());
    TControl::SetParent(parent);
    Invalidate();
}

void TGraphicControl::Loaded()
{
    TControl::Loaded();
    Invalidate();   // what was read shows now
}

void TGraphicControl::BeforeDestruction()
{
    // Saved now, because the base call unlinks the control. The parent repaints afterwards, when
    // the control is no longer in its list.
    TControl* parent = Parent();
    const RECT bounds = BoundsRect();
    const bool shown = Visible();
    TControl::BeforeDestruction();
    if (parent && shown && !parent->IsDestroying()) parent->InvalidateArea(bounds);
}

// x and y are the control's place on the canvas. Paint itself draws with (0, 0) at the control's
// top left corner and cannot draw outside its bounds.
void TGraphicControl::PaintTo(TCanvas& canvas, int x, int y)
{
    if (!canvas.HandleAllocated() || Width() <= 0 || Height() <= 0) return;
    HDC dc = canvas.Handle();
    SavedDC saved(dc);   // origin and clipping come back afterwards
    OffsetViewportOrgEx(dc, x, y, nullptr);
    IntersectClipRect(dc, 0, 0, Width(), Height());
    // A canvas of its own: what Paint selects into the DC goes out again before the DC is restored.
    TCanvas own(dc);
    Paint(own);
}

void TGraphicControl::Paint(TCanvas&) {}

std::wstring TGraphicControl::AccessibleText() const
{
    // The hint stands in when no name was set.
    return FAccessibleName.empty() ? Hint() : FAccessibleName;
}

long TGraphicControl::AccessibleRole() const
{
    return ROLE_SYSTEM_GRAPHIC;
}

} // namespace Platform
