// Internal to the base control's files (Quen.Controls*.cpp): small rectangle and pixel helpers
// they share. Not part of the kit's interface.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include "Quen.Controls.h"
#include "Quen.Graphics.h"

namespace Quen::Controls::Internal {

inline bool Intersect(const RECT& a, const RECT& b, RECT& out) noexcept
{
    return IntersectRect(&out, &a, &b) != FALSE;
}

inline RECT Offset(RECT r, int dx, int dy) noexcept
{
    OffsetRect(&r, dx, dy);
    return r;
}

// Copies part of a bitmap onto a canvas at an opacity; the parts outside the source are left out.
inline void CopyPart(Platform::TCanvas& dest, const RECT& to, const Platform::TBitmap& source, const RECT& from,
                     uint8_t alpha)
{
    if (source.Empty() || !dest.HandleAllocated()) return;
    Quen::Graphics::CopyRectOpacity(dest, to, const_cast<Platform::TBitmap&>(source).Canvas(), from, alpha);
}

inline void FillBitmap(Platform::TBitmap& bitmap, TColor color)
{
    if (bitmap.Empty()) return;
    Platform::TCanvas& c = bitmap.Canvas();
    c.Brush().SetStyle(Platform::TBrushStyle::Solid);
    c.Brush().SetColor(color);
    c.FillRect(RECT{0, 0, bitmap.Width(), bitmap.Height()});
}

inline uint8_t AlphaOf(float percent) noexcept
{
    return uint8_t(std::lround(std::clamp(percent / 100.0f, 0.0f, 1.0f) * 255.0f));
}

inline QNWindowsControl* AsKit(Platform::TControl* control) noexcept
{
    return dynamic_cast<QNWindowsControl*>(control);
}

} // namespace Quen::Controls::Internal
