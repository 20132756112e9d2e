// What a screen reader reads of a kit control (QNControlAccessible). Its answers must stay those of
// the control as it is at the moment of each call: the object lives across processes for as long
// as a reader holds it, so it keeps nothing of the control but the reference, and the control
// disconnects it before it goes.
#include "Quen.Controls.h"

using namespace Platform;

namespace Quen::Controls {

HWND QNControlAccessible::AccWindow() const
{
    return FControl.HandleAllocated() ? FControl.Handle() : nullptr;
}

std::vector<TGraphicControl*> QNControlAccessible::Graphics() const
{
    std::vector<TGraphicControl*> out;
    for (TControl* c : FControl.ControlList())
        if (auto* graphic = dynamic_cast<TGraphicControl*>(c); graphic && !graphic->AccessibleText().empty())
            out.push_back(graphic);
    return out;
}

TGraphicControl* QNControlAccessible::Graphic(int element) const
{
    const auto graphics = Graphics();
    return element >= 1 && element <= int(graphics.size()) ? graphics[size_t(element - 1)] : nullptr;
}

int QNControlAccessible::AccElementCount() const
{
    return int(Graphics().size());
}

RECT QNControlAccessible::AccElementBounds(int element) const
{
    const TGraphicControl* graphic = Graphic(element);
    return graphic ? graphic->BoundsRect() : FControl.AbsoluteRect();
}

int QNControlAccessible::AccElementAt(POINT point) const
{
    const auto graphics = Graphics();
    for (int i = int(graphics.size()); i >= 1; --i) {   // the top one first
        const RECT r = graphics[size_t(i - 1)]->BoundsRect();
        if (graphics[size_t(i - 1)]->Visible() && PtInRect(&r, point)) return i;
    }
    return 0;
}

long QNControlAccessible::AccRole(int element) const
{
    if (element > 0) {
        const TGraphicControl* graphic = Graphic(element);
        return graphic ? graphic->AccessibleRole() : ROLE_SYSTEM_GRAPHIC;
    }
    return FControl.AccessibleRole();
}

std::wstring QNControlAccessible::AccName(int element) const
{
    if (element > 0) {
        const TGraphicControl* graphic = Graphic(element);
        return graphic ? graphic->AccessibleText() : std::wstring();
    }
    if (!FControl.AccessibleName().empty()) return FControl.AccessibleName();
    if (!FControl.Caption().empty()) return FControl.Caption();
    return FControl.Hint();
}

std::wstring QNControlAccessible::AccDescription(int element) const
{
    // The hint, where it is not already the name.
    if (element > 0 || (FControl.AccessibleName().empty() && FControl.Caption().empty())) return {};
    return FControl.Hint();
}

long QNControlAccessible::AccState(int element) const
{
    if (element > 0) {
        const TGraphicControl* graphic = Graphic(element);
        if (!graphic) return STATE_SYSTEM_UNAVAILABLE;
        long state = STATE_SYSTEM_READONLY;
        if (!graphic->Enabled()) state |= STATE_SYSTEM_UNAVAILABLE;
        if (!graphic->Showing() || AccState(0) & STATE_SYSTEM_INVISIBLE)
            state |= STATE_SYSTEM_INVISIBLE;
        return state;
    }
    const QNWindowsControl& c = FControl;
    long state = c.AccessibleStateExtra();
    if (!c.Enabled()) state |= STATE_SYSTEM_UNAVAILABLE;
    if (!c.Showing() || c.Opacity() == 0 || !c.HandleAllocated() || !IsWindowVisible(AccWindow()))
        state |= STATE_SYSTEM_INVISIBLE;
    if (c.TabStop() && c.Enabled()) state |= STATE_SYSTEM_FOCUSABLE;
    if (c.Focused()) state |= STATE_SYSTEM_FOCUSED;
    if (c.InteractionState() != QNControlState::None && c.HitTest()) state |= STATE_SYSTEM_HOTTRACKED;
    return state;
}

std::wstring QNControlAccessible::AccDefaultAction(int element) const
{
    if (element > 0) return {};
    return FControl.AccessibleDefaultAction();
}

bool QNControlAccessible::AccDoDefaultAction(int element)
{
    if (element > 0 || !FControl.Enabled() || !FControl.Showing() || FControl.AccessibleDefaultAction().empty())
        return false;
    FControl.AccessibleDoDefaultAction();
    return true;
}

int QNControlAccessible::AccChildCount() const
{
    return int(FControl.GetChildControls().size());
}

IAccessibleSource* QNControlAccessible::AccChild(int index) const
{
    auto children = FControl.GetChildControls();
    if (index < 0 || index >= int(children.size())) return nullptr;
    return &children[size_t(index)]->Accessibility();
}

} // namespace Quen::Controls
