#include "Quen.Colors.h"
#include <algorithm>
#include <windows.h>

namespace Quen::Colors {

namespace {
int Red(TColor c) { return c & 0xFF; }
int Green(TColor c) { return (c >> 8) & 0xFF; }
int Blue(TColor c) { return (c >> 16) & 0xFF; }
int Clamp(int v) { return std::clamp(v, 0, 255); }
TColor Rgb(int r, int g, int b) { return TColor(Clamp(r) | (Clamp(g) << 8) | (Clamp(b) << 16)); }
}

TColor ResolveColor(TColor color)
{
    if (color < 0) return TColor(GetSysColor(int(color & 0xFF)) & 0xFFFFFF);
    return color;
}

TColor ChangeColorLight(TColor color, int amount)
{
    TColor c = ResolveColor(color);
    return Rgb(Red(c) + amount, Green(c) + amount, Blue(c) + amount);
}

int GetColorLuminance(TColor color)
{
    return (Red(color) + Green(color) + Blue(color)) / 3;
}

TColor ColorToGrayScale(TColor color)
{
    TColor c = ResolveColor(color);
    int g = (Red(c) + Green(c) + Blue(c)) / 3;
    return Rgb(g, g, g);
}

TColor GetTextColorFromBackground(TColor color)
{
    return GetColorLuminance(color) <= 150 ? TColor(0xF3F3F3) : TColor(0x202020);
}

TColor ColorBlend(TColor color1, TColor color2, uint8_t amount)
{
    auto mix = [amount](int a, int b) { return a + int(amount) * (b - a) / 255; };
    return Rgb(mix(Red(color1), Red(color2)), mix(Green(color1), Green(color2)), mix(Blue(color1), Blue(color2)));
}

} // namespace Quen::Colors
