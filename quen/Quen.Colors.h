// The kit's colours: TColor values (0x00BBGGRR; a negative value names a system colour) and the
// arithmetic the controls use for hover and press shades, grey tones, text contrast and blending.
#pragma once
#include <cstdint>

namespace Quen::Colors {

using TColor = int32_t;

// A system colour (negative value) resolved to its RGB value; other colours unchanged.
TColor ResolveColor(TColor color);

// Adds amount (may be negative) to each channel of the resolved colour, each clamped to 0..255.
TColor ChangeColorLight(TColor color, int amount);
// (R + G + B) / 3 of the low three bytes of the value itself; system colours are not resolved.
int GetColorLuminance(TColor color);
// The resolved colour with the mean of its channels in all three.
TColor ColorToGrayScale(TColor color);
// Light text on dark backgrounds (luminance up to 150), dark text on light ones.
TColor GetTextColorFromBackground(TColor color);
// Per channel c1 + amount x (c2 - c1) / 255, truncated toward zero; no system-colour resolution.
TColor ColorBlend(TColor color1, TColor color2, uint8_t amount);

} // namespace Quen::Colors
