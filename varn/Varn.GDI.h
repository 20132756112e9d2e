// The helper library's drawing routines: placement of a picture inside a rectangle by a draw
// mode, PNG transparency as a 32-bit bitmap, GDI+ drawing of bitmaps and pictures with an
// opacity, and string splitting. They are the shared drawing core (platform/Drawing.h), which
// the UI kit uses under its own names as well, so both draw pictures alike.
#pragma once
#include "Drawing.h"

namespace Varn::GDI {

using Platform::TDrawMode;
using Platform::TImageDrawSettings;
using Platform::TLayout;
using Platform::DrawBitmapHighQuality;
using Platform::DrawGraphicOpacity;
using Platform::DrawImageWithSettings;
using Platform::GetImageRects;
using Platform::IsTransparentGraphic;
using Platform::PngToAlphaBitmap;
using Platform::SplitString;

} // namespace Varn::GDI
