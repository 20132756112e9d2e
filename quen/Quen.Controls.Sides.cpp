// The spacing values and corner ellipses of kit controls. Each is shown at its control's scale
// but kept at 96 dpi: every scaled value is derived from the 96-dpi one, so a control scaled up
// and back has exactly its sizes again, and an unchanged value never fires OnChange.
#include "Quen.Controls.h"
#include <cmath>

using namespace Platform;

namespace Quen::Controls {

const TClassInfo& QNSideValues::StaticClassInfo()
{
    using C = QNSideValues;
    static const TClassInfo info(L"QNSideValues", &QNPersistent::StaticClassInfo(), {
        Props::Integer<C>(L"Top", &C::Top, &C::SetTop, 0),
        Props::Integer<C>(L"Left", &C::Left, &C::SetLeft, 0),
        Props::Integer<C>(L"Bottom", &C::Bottom, &C::SetBottom, 0),
        Props::Integer<C>(L"Right", &C::Right, &C::SetRight, 0),
        Props::Integer<C>(L"Around", &C::Around, &C::SetAround, 0),
        Props::Integer<C>(L"Horizontal", &C::Horizontal, &C::SetHorizontal, 0),
        Props::Integer<C>(L"Vertical", &C::Vertical, &C::SetVertical, 0),
    });
    return info;
}

void QNSideValues::SetValue(int side, int value)
{
    if (FValues[side] == value) return;
    FValues[side] = value;
    FDesign[side] = value / FScale;
    if (OnChange) OnChange(this);
}

RECT QNSideValues::RectangleInflate(RECT r) const noexcept
{
    r.left += AbsoluteLeft();
    r.top += AbsoluteTop();
    r.right -= AbsoluteRight();
    r.bottom -= AbsoluteBottom();
    return r;
}

RECT QNSideValues::RectangleExpand(RECT r) const noexcept
{
    r.left -= AbsoluteLeft();
    r.top -= AbsoluteTop();
    r.right += AbsoluteRight();
    r.bottom += AbsoluteBottom();
    return r;
}

void QNSideValues::ScaleChanged(double scaling)
{
    if (!(scaling > 0) || !std::isfinite(scaling)) return;
    FScale *= scaling;
    // From the design values: rounding each step would drift over a scale change and back.
    for (int i = 0; i < SideCount; ++i) FValues[i] = int(std::lround(FDesign[i] * FScale));
    if (OnChange) OnChange(this);
}

void QNSideValues::Assign(const TPersistent& source)
{
    auto* from = dynamic_cast<const QNSideValues*>(&source);
    if (!from) RaiseCannotAssign(source);
    for (int i = 0; i < SideCount; ++i) {
        FValues[i] = from->FValues[i];
        FDesign[i] = FValues[i] / FScale;
    }
    if (OnChange) OnChange(this);
}

const TClassInfo& QNRoundEllipseSettings::StaticClassInfo()
{
    using C = QNRoundEllipseSettings;
    static const TClassInfo info(L"QNRoundEllipseSettings", &QNPersistent::StaticClassInfo(), {
        Props::Integer<C>(L"RoundWidth", &C::RoundWidth, &C::SetRoundWidth, 0),
        Props::Integer<C>(L"RoundHeight", &C::RoundHeight, &C::SetRoundHeight, 0),
    });
    return info;
}

void QNRoundEllipseSettings::SetRoundWidth(int v)
{
    if (v == FWidth) return;
    FWidth = v;
    FDesignWidth = v / FScale;
    if (OnChange) OnChange(this);
}

void QNRoundEllipseSettings::SetRoundHeight(int v)
{
    if (v == FHeight) return;
    FHeight = v;
    FDesignHeight = v / FScale;
    if (OnChange) OnChange(this);
}

void QNRoundEllipseSettings::ScaleChanged(double scaling)
{
    if (!(scaling > 0) || !std::isfinite(scaling)) return;
    FScale *= scaling;
    FWidth = int(std::lround(FDesignWidth * FScale));
    FHeight = int(std::lround(FDesignHeight * FScale));
    if (OnChange) OnChange(this);
}

void QNRoundEllipseSettings::Assign(const TPersistent& source)
{
    auto* from = dynamic_cast<const QNRoundEllipseSettings*>(&source);
    if (!from) RaiseCannotAssign(source);
    FWidth = from->FWidth;
    FHeight = from->FHeight;
    FDesignWidth = FWidth / FScale;
    FDesignHeight = FHeight / FScale;
    if (OnChange) OnChange(this);
}

} // namespace Quen::Controls
