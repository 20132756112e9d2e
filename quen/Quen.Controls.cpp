#include "Quen.Controls.h"
#include <algorithm>
#include <cmath>
#include <windowsx.h>
#include "Application.h"
#include "Forms.h"
#include "Quen.Controls.Internal.h"

using namespace Platform;
using namespace Quen::Controls::Internal;

namespace Quen::Controls {

// ---- Helper persistents -------------------------------------------------------------------------

const TClassInfo& QNPersistent::StaticClassInfo()
{
    static const TClassInfo info(L"QNPersistent", &TPersistent::StaticClassInfo(), {});
    return info;
}

const TClassInfo& QNAssignPersistent::StaticClassInfo()
{
    static const TClassInfo info(L"QNAssignPersistent", &QNPersistent::StaticClassInfo(), {});
    return info;
}

void QNAssignPersistent::Assign(const TPersistent& source)
{
    if (!source.ClassInfo().InheritsFrom(ClassInfo()) && !ClassInfo().InheritsFrom(source.ClassInfo()))
        RaiseCannotAssign(source);
    AssignProperties(source);
}

const TClassInfo& QNPointGeneric::StaticClassInfo()
{
    using C = QNPointGeneric;
    static const TClassInfo info(L"QNPointGeneric", &QNAssignPersistent::StaticClassInfo(), {
        Props::Integer<C>(L"X", &C::X, &C::SetX, 0),
        Props::Integer<C>(L"Y", &C::Y, &C::SetY, 0),
    });
    return info;
}

const TClassInfo& QNControlSize::StaticClassInfo()
{
    static const TClassInfo info(L"QNControlSize", &QNPointGeneric::StaticClassInfo(), {});
    return info;
}

const TClassInfo& QNControlPosition::StaticClassInfo()
{
    static const TClassInfo info(L"QNControlPosition", &QNPointGeneric::StaticClassInfo(), {});
    return info;
}


// ---- Components -----------------------------------------------------------------------------------

const TClassInfo& QNComponent::StaticClassInfo()
{
    static const TClassInfo info(L"QNComponent", &TComponent::StaticClassInfo(), {});
    return info;
}

void UpdateOwnedComponents(TComponent& owner, bool UpdateChildren)
{
    for (int i = 0; i < owner.ComponentCount(); ++i) {
        TComponent* c = owner.Components(i);
        if (c->IsDestroying()) continue;
        // Controls are re-themed through their parents; only a control without a parent (or one
        // outside the owner's tree) is reached here.
        if (auto* control = dynamic_cast<TControl*>(c)) {
            auto* ownerControl = dynamic_cast<TControl*>(&owner);
            if (control->Parent() && (!ownerControl || ownerControl->ContainsControl(control))) continue;
            if (control->Parent()) {
                const TControl* top = control;
                while (top->Parent()) top = top->Parent();
                if (dynamic_cast<const IQNComponent*>(top)) continue;   // its top re-themes it
            }
        }
        if (auto* kit = dynamic_cast<IQNComponent*>(c)) kit->UpdateTheme(UpdateChildren);
    }
}

void QNComponent::UpdateTheme(bool UpdateChildren)
{
    UpdateColors();
    UpdateOwnedComponents(*this, UpdateChildren);
}

std::vector<TComponent*> QNComponent::GetChildComponents() const
{
    std::vector<TComponent*> out;
    for (int i = 0; i < ComponentCount(); ++i) out.push_back(Components(i));
    return out;
}


// ---- The base control -------------------------------------------------------------------------------

const TClassInfo& QNWindowsControl::StaticClassInfo()
{
    using C = QNWindowsControl;
    static const TClassInfo info(L"QNWindowsControl", &TCustomControl::StaticClassInfo(), {
        Props::Boolean<C>(L"Transparent", &C::Transparent, &C::SetTransparent, true),
        Props::Float<C>(L"Opacity", &C::Opacity, &C::SetOpacity, 100.0),
        [] {
            auto p = Props::Boolean<C>(L"Invisible", &C::Invisible, &C::SetInvisible, false);
            p.Stored = false;   // Opacity holds it
            return p;
        }(),
        Props::Component<C, TPopupMenuBase>(L"PopupMenu", &C::PopupMenu, &C::SetPopupMenu),
        Props::Object<C>(L"InnerMarginsFill", &C::InnerMarginsFill),
        Props::Object<C>(L"MarginsFill", &C::MarginsFill),
        Props::Object<C>(L"PaddingFill", &C::PaddingFill),
        Props::Object<C>(L"Size", &C::Size),
        Props::Object<C>(L"Position", &C::Position),
        Props::Object<C>(L"Font", &C::TextFont),
        Props::Boolean<C>(L"TabStop", &C::TabStop, &C::SetTabStop, true),
        Props::Boolean<C>(L"AlignWithMargins", &C::AlignWithMargins, &C::SetAlignWithMargins, true),
        Props::Boolean<C>(L"HitTest", &C::HitTest, &C::SetHitTest, true),
        Props::Boolean<C>(L"AutoFocusLine", &C::AutoFocusLine, &C::SetAutoFocusLine, false),
        Props::Set<C>(L"FocusFlags", &C::FocusFlagBits, &C::SetFocusFlagBits,
                      {L"CatchTab", L"CatchLeft", L"CatchUp", L"CatchRight", L"CatchDown"}, 0),
        Props::String<C>(L"AccessibleName", &C::AccessibleName, &C::SetAccessibleName),
        Props::Event<C>(L"OnPaint", &C::OnPaint),
        Props::Event<C>(L"OnPaintBuffer", &C::OnPaintBuffer),
    });
    return info;
}

QNWindowsControl::QNWindowsControl(TComponent* owner)
    : TCustomControl(owner),
      FBackground(std::make_unique<TBitmap>(0, 0)),
      FTextFont(std::make_unique<TFont>()),
      FInnerMargins(std::make_unique<QNSideValues>(this)),
      FMargins(std::make_unique<QNSideValues>(this)),
      FPadding(std::make_unique<QNSideValues>(this)),
      FSize(std::make_unique<QNControlSize>(this)),
      FPosition(std::make_unique<QNControlPosition>(this)),
      FBuffer(std::make_unique<TBitmap>(0, 0))
{
    SetAlignWithMargins(true);
    Margins()->SetBounds(0, 0, 0, 0);
    SetTabStop(true);
    FInnerMargins->OnChange = [this](TObject*) { SideValuesChanged(FInnerMargins.get()); };
    FMargins->OnChange = [this](TObject*) { SideValuesChanged(FMargins.get()); };
    FPadding->OnChange = [this](TObject*) { SideValuesChanged(FPadding.get()); };
    FTextFont->SetName(L"Segoe UI");
    FTextFont->SetHeight(Quen::ThemeManager::ThemeManager().FormFontHeight);
    FTextFontDesignHeight = FTextFont->Height();
    FTextFont->OnChange = [this](TObject*) {
        FTextFontDesignHeight = FTextFont->Height() / FScale;
        TextFontChanged();
    };
}

QNWindowsControl::~QNWindowsControl() = default;

void QNWindowsControl::BeforeDestruction()
{
    // Screen readers that still hold the control's object get errors from now on.
    if (FAccessibility) FAccessibility->Disconnect();
    if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
    // The transparent siblings above showed this control's pixels.
    std::vector<QNWindowsControl*> above;
    TControl* parent = Parent();
    if (parent && !parent->IsDestroying() && Visible()) above = GetControlsAbove(BoundsRect());
    TCustomControl::BeforeDestruction();
    if (parent && !parent->IsDestroying()) RedrawSiblings(*parent, above);
}

void QNWindowsControl::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    if (operation == TOperation::Remove && component == FPopupMenu) FPopupMenu = nullptr;
}

// ---- properties ----

void QNWindowsControl::SetTransparent(bool value)
{
    if (value == FTransparent) return;
    FTransparent = value;
    RedrawIfReady();
}

void QNWindowsControl::SetOpacity(float value)
{
    if (!(value >= 0 && value <= 100) || value == FOpacity) return;   // NaN fails both tests
    FOpacity = value;
    if (!Ready()) return;
    Redraw(true);
    PresentDescendants();
}

void QNWindowsControl::SetInvisible(bool value)
{
    SetOpacity(value ? 0.0f : 100.0f);
}

void QNWindowsControl::SetAutoFocusLine(bool value)
{
    if (value == FAutoFocusLine) return;
    FAutoFocusLine = value;
    if (!value) FHasEnteredTab = false;
    RedrawIfReady();
}

void QNWindowsControl::SetPopupMenu(TPopupMenuBase* menu)
{
    if (menu == FPopupMenu) return;
    if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = menu;
    if (menu) menu->FreeNotification(this);
}

void QNWindowsControl::SetAccessibleName(const std::wstring& name)
{
    if (name == FAccessibleName) return;
    FAccessibleName = name;
    AccNotify(EVENT_OBJECT_NAMECHANGE);
}


// ---- geometry ----

RECT QNWindowsControl::ClientRect() const
{
    RECT r = FInnerMargins->RectangleInflate(RECT{0, 0, Width(), Height()});
    // Margins wider than the control leave an empty rectangle, never an inverted one.
    if (r.left > r.right) r.left = r.right;
    if (r.top > r.bottom) r.top = r.bottom;
    return r;
}

RECT QNWindowsControl::ContentRect() const
{
    RECT r = FPadding->RectangleInflate(ClientRect());
    if (r.left > r.right) r.left = r.right;
    if (r.top > r.bottom) r.top = r.bottom;
    return r;
}

void QNWindowsControl::AdjustClientRect(RECT& rect)
{
    rect = FPadding->RectangleInflate(rect);
    if (rect.left > rect.right) rect.left = rect.right;
    if (rect.top > rect.bottom) rect.top = rect.bottom;
}

void QNWindowsControl::SideValuesChanged(QNSideValues* values)
{
    if (values == FMargins.get()) {
        Margins()->SetBounds(values->AbsoluteLeft(), values->AbsoluteTop(), values->AbsoluteRight(),
                             values->AbsoluteBottom());
        return;
    }
    if (IsReading() || IsLoading()) return;
    Realign();
    if (values == FInnerMargins.get()) InnerMarginsChanged();
    else PaddingChanged();
}

void QNWindowsControl::InnerMarginsChanged()
{
    Resize();
    UpdateRects();
    RedrawIfReady();
}

void QNWindowsControl::PaddingChanged()
{
    InnerMarginsChanged();
}

void QNWindowsControl::Sized()
{
    if (!IsReading()) UpdateRects();
}


void QNWindowsControl::SetBounds(int left, int top, int width, int height)
{
    const RECT old = BoundsRect();
    const bool changed = left != old.left || top != old.top || std::max(width, 0) != old.right - old.left ||
                         std::max(height, 0) != old.bottom - old.top;
    std::vector<QNWindowsControl*> above;
    if (changed && !IsReading() && !IsLoading() && Ready()) above = GetControlsAbove(old);
    // A size set from outside (not by GrowTo, not the design's own scaled) is the new base.
    if (!FGrowing && !Scaling()) {
        if (std::max(width, 0) != old.right - old.left || FBaseWidth == 0) FBaseWidth = DesignValue(std::max(width, 0));
        if (std::max(height, 0) != old.bottom - old.top || FBaseHeight == 0) FBaseHeight = DesignValue(std::max(height, 0));
    }
    TCustomControl::SetBounds(left, top, width, height);
    if (!changed) return;
    if (Parent()) RedrawSiblings(*Parent(), above);
    FMovedOnly = Width() == old.right - old.left && Height() == old.bottom - old.top;
    BoundsChanged();
    FMovedOnly = false;
}

void QNWindowsControl::GrowTo(int wantedWidth, int wantedHeight)
{
    int width = Width(), height = Height();
    if (wantedWidth >= 0) width = std::max(BaseWidth(), std::min(wantedWidth, WidthRoomInParent()));
    if (wantedHeight >= 0) height = std::max(BaseHeight(), wantedHeight);
    if (width == Width() && height == Height()) return;
    FGrowing = true;
    struct Reset {
        bool& Flag;
        ~Reset() { Flag = false; }
    } reset{FGrowing};
    SetBounds(Left(), Top(), width, height);
}

void QNWindowsControl::CenterInParent()
{
    if (!Parent()) return;
    SetBounds((Parent()->Width() - Width()) / 2, (Parent()->Height() - Height()) / 2, Width(), Height());
}

void QNWindowsControl::Inflate(int ALeft, int ATop, int AWidth, int AHeight)
{
    SetBounds(Left() - ALeft, Top() - ATop, Width() + AWidth, Height() + AHeight);
}

// ---- tree ----

std::vector<QNWindowsControl*> QNWindowsControl::GetChildControls() const
{
    std::vector<QNWindowsControl*> out;
    for (TControl* c : ControlList())
        if (auto* k = AsKit(c)) out.push_back(k);
    return out;
}

std::vector<QNWindowsControl*> QNWindowsControl::GetChildControlsRecursively() const
{
    std::vector<QNWindowsControl*> out;
    for (QNWindowsControl* c : GetChildControls()) {
        out.push_back(c);
        auto deeper = c->GetChildControlsRecursively();
        out.insert(out.end(), deeper.begin(), deeper.end());
    }
    return out;
}

std::vector<QNWindowsControl*> QNWindowsControl::GetControlsAbove(const RECT& r) const
{
    std::vector<QNWindowsControl*> out;
    TControl* parent = Parent();
    if (!parent) return out;
    // The parent's children list is its z-order: what comes after this control lies above it.
    const auto& list = parent->ControlList();
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return out;
    for (++it; it != list.end(); ++it) {
        auto* k = AsKit(*it);
        RECT overlap;
        if (k && k->Visible() && Intersect(k->BoundsRect(), r, overlap)) out.push_back(k);
    }
    return out;
}


void QNWindowsControl::AllocateHandles()
{
    HandleNeeded();
    for (QNWindowsControl* c : GetChildControls()) c->AllocateHandles();
}


void QNWindowsControl::TextFontChanged()
{
    RedrawIfReady();
}

// ---- window ----

void QNWindowsControl::CreateWnd()
{
    TCustomControl::CreateWnd();
    if (FCreated) return;
    FCreated = true;
    HandleCreated();
}

void QNWindowsControl::HandleCreated()
{
    UpdateColors();
    UpdateRects();
    // The windows of a tree are made children first: a kit parent still being made draws its
    // children once it has drawn itself (they are stale until then), so each draws once (the
    // first frame's rule 5).
    if (auto* parent = AsKit(Parent()); parent && !parent->FCreated) return;
    Redraw(true);
}

void QNWindowsControl::Loaded()
{
    TCustomControl::Loaded();
    if (HandleAllocated()) UpdateAllAndRedraw();
}

void QNWindowsControl::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_GETOBJECT:
        if (LRESULT r = Accessibility().Accessible().HandleGetObject(m.WParam, m.LParam)) {
            m.Result = r;
            return;
        }
        break;
    case WM_NCHITTEST:
        if (!FHitTest) {
            m.Result = HTTRANSPARENT;
            return;
        }
        break;
    case WM_ERASEBKGND:
        m.Result = 1;
        return;
    case WM_MOVE:
        TCustomControl::WndProc(m);
        Moved();
        return;
    case WM_SIZE:
        TCustomControl::WndProc(m);
        Sized();
        return;
    case WM_CAPTURECHANGED:
        // A press ends with the capture it held (another window took it, or a dialog opened).
        TCustomControl::WndProc(m);
        if (FInteraction == QNControlState::Press) SetInteraction(MouseInClient() ? QNControlState::Hover : QNControlState::None);
        return;
    case WM_SETFOCUS:
        TCustomControl::WndProc(m);
        FocusChanged(true);
        AccNotify(EVENT_OBJECT_FOCUS, Accessibility().AccFocusedElement());
        return;
    case WM_KILLFOCUS:
        TCustomControl::WndProc(m);
        FocusChanged(false);
        return;
    case CM_VISIBLECHANGED: {
        const bool visible = m.WParam != 0;
        if (visible) {
            RedrawIfReady();
        } else {
            ReleaseBuffers();
        }
        if (!visible && Parent()) {
            // Its pixels were part of the transparent controls above: they show what is under it now.
            RedrawSiblings(*Parent(), GetControlsAbove(BoundsRect()));
        }
        AccNotify(visible ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE);
        return;
    }
    case CM_ENABLEDCHANGED:
        SetInteraction(QNControlState::None);
        if (FBufferedComponent) {
            UpdateTheme(false);
            RedrawIfReady();
        }
        AccNotify(EVENT_OBJECT_STATECHANGE);
        return;
    case CM_TEXTCHANGED:
        AccNotify(EVENT_OBJECT_NAMECHANGE);
        return;
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
        return;
    case CM_MOUSEENTER:
        SetInteraction(QNControlState::Hover);
        if (OnMouseEnter) OnMouseEnter(this);
        return;
    case CM_MOUSELEAVE:
        // A press keeps its state until the button goes up.
        if (FInteraction != QNControlState::Press) SetInteraction(QNControlState::None);
        if (OnMouseLeave) OnMouseLeave(this);
        return;
    case CN_KEYDOWN: {
        bool allow = true;
        HandleKeyDown(allow, WORD(m.WParam), KeyboardShift());
        if (allow) TCustomControl::WndProc(m);
        else m.Result = 1;
        return;
    }
    case CN_KEYUP: {
        bool allow = true;
        HandleKeyUp(allow, WORD(m.WParam), KeyboardShift());
        if (allow) TCustomControl::WndProc(m);
        else m.Result = 1;
        return;
    }
    default:
        break;
    }
    TCustomControl::WndProc(m);
    // The form's notifications reach the kit children as well.
    PassOnFormNotification(*this, m);
}

// ---- interaction ----

void QNWindowsControl::SetInteraction(QNControlState state, bool force, bool keepPrevious)
{
    if (!force && state == FInteraction) return;
    if (keepPrevious) FPreviousInteraction = FInteraction;
    const bool pressChange = (state == QNControlState::Press) != (FInteraction == QNControlState::Press);
    FInteraction = state;
    InteractionStateChanged(state);
    if (pressChange) AccNotify(EVENT_OBJECT_STATECHANGE);
}

void QNWindowsControl::InteractionStateChanged(QNControlState)
{
    RedrawIfReady();
}

void QNWindowsControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == TMouseButton::Left && FInteraction == QNControlState::Hover) SetInteraction(QNControlState::Press);
    if (FInteraction == QNControlState::Press && TabStop() && CanFocus() && !Focused()) SetFocus();
    // A click is no keyboard arrival: the focus line goes.
    if (FHasEnteredTab) {
        FHasEnteredTab = false;
        if (FAutoFocusLine) RedrawIfReady();
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void QNWindowsControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    FDoubleClickInProgress = false;
    if (button == TMouseButton::Left) {
        // Released outside: the pointer is no longer over the control (the capture it held may
        // have ended just before).
        const bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
        if (!inside) SetInteraction(QNControlState::None);
        else if (FInteraction == QNControlState::Press) SetInteraction(QNControlState::Hover);
    }
    TCustomControl::MouseUp(button, shift, x, y);
    if (button == TMouseButton::Right) OpenPopupMenu(x, y);
}

void QNWindowsControl::DblClick()
{
    FDoubleClickInProgress = true;
    TCustomControl::DblClick();
}

void QNWindowsControl::OpenPopupMenu(int X, int Y)
{
    if (!FPopupMenu || !HandleAllocated()) return;
    POINT p = ClientToScreen(POINT{X, Y});
    FPopupMenu->Popup(p.x, p.y);
}

void QNWindowsControl::HandleKeyDown(bool& allow, WORD key, TShiftState)
{
    using F = QNFocusFlag;
    if ((key == VK_TAB && FFocusFlags.Contains(F::CatchTab)) || (key == VK_LEFT && FFocusFlags.Contains(F::CatchLeft)) ||
        (key == VK_UP && FFocusFlags.Contains(F::CatchUp)) || (key == VK_RIGHT && FFocusFlags.Contains(F::CatchRight)) ||
        (key == VK_DOWN && FFocusFlags.Contains(F::CatchDown)))
        allow = false;
}

void QNWindowsControl::HandleKeyUp(bool&, WORD, TShiftState) {}

void QNWindowsControl::FocusChanged(bool entered)
{
    if (FAutoFocusLine) {
        // Focus that arrives while no mouse button is down came from the keyboard.
        FHasEnteredTab = entered && GetKeyState(VK_LBUTTON) >= 0 && GetKeyState(VK_RBUTTON) >= 0;
        Invalidate();
    }
}

// ---- theme and scale ----

void QNWindowsControl::UpdateTheme(bool UpdateChildren)
{
    UpdateColors();
    UpdateRects();
    Redraw(false);
    if (!UpdateChildren) return;
    for (TControl* child : std::vector<TControl*>(ControlList()))
        if (auto* kit = dynamic_cast<IQNComponent*>(child)) kit->UpdateTheme(true);
    UpdateOwnedComponents(*this, true);
}

TColor QNWindowsControl::GetParentBackgroundColor(TColor def)
{
    if (auto* themed = dynamic_cast<IQNControl*>(Parent())) return themed->Background();
    return def;
}

void QNWindowsControl::ChangeScale(int multiplier, int divisor, bool dpiChanged)
{
    TCustomControl::ChangeScale(multiplier, divisor, dpiChanged);
    ScaleChanged(double(multiplier) / double(divisor));
    if (dpiChanged) {
        UpdateRects();
        RedrawIfReady();
    }
}

void QNWindowsControl::ScaleChanged(double Scaling)
{
    if (!(Scaling > 0) || !std::isfinite(Scaling)) return;
    FScale *= Scaling;
    const double design = FTextFontDesignHeight;
    FTextFont->SetHeight(Platform::ScaleFontHeight(design, FScale));
    FTextFontDesignHeight = design;
    FInnerMargins->ScaleChanged(Scaling);
    FMargins->ScaleChanged(Scaling);
    FPadding->ScaleChanged(Scaling);
    UpdateRects();
}

// ---- what a screen reader reads ----

QNControlAccessible& QNWindowsControl::Accessibility() const
{
    // Not from the constructor: the object must be of the most-derived class's kind.
    if (!FAccessibility) FAccessibility = const_cast<QNWindowsControl*>(this)->CreateAccessibility();
    return *FAccessibility;
}

std::unique_ptr<QNControlAccessible> QNWindowsControl::CreateAccessibility()
{
    return std::make_unique<QNControlAccessible>(*this);
}

void QNWindowsControl::AccNotify(DWORD event, int element) const noexcept
{
    // Listeners hear of the window whether or not a reader made its object yet.
    if (HandleAllocated()) TAccessible::NotifyWindow(const_cast<QNWindowsControl*>(this)->Handle(), event, element);
}

// ---- container ----

const TClassInfo& QNContainerWindowsControl::StaticClassInfo()
{
    using C = QNContainerWindowsControl;
    static const TClassInfo info(L"QNContainerWindowsControl", &QNWindowsControl::StaticClassInfo(), {
        Props::Boolean<C>(L"TabStop", &C::TabStop, &C::SetTabStop, false),
        Props::Boolean<C>(L"Transparent", &C::Transparent, &C::SetTransparent, false),
    });
    return info;
}

QNContainerWindowsControl::QNContainerWindowsControl(TComponent* owner) : QNWindowsControl(owner)
{
    SetTabStop(false);
    SetTransparent(false);
}

} // namespace Quen::Controls
