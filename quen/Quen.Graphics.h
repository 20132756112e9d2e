// The kit's drawing toolbox: GDI+ colours, rounded rectangles and small geometry helpers;
// shapes drawn with GDI+, by default through a transparent layer so that they keep their alpha
// (and soft edges) on a 32-bit canvas; pictures with an opacity; text inside a rectangle with
// alignment, word wrap and trimming; icon glyphs from the theme manager's icon font; and a
// Gaussian blur. The picture helpers are the shared drawing core (platform/Drawing.h) under the
// kit's names. Nothing here keeps state between calls.
//
// Shapes take GDI+ brushes and pens (null for none); include GdiPlus.h to make them, or use
// QNAlphaColor's MakeBrush and MakePen.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>
#include "Drawing.h"
#include "Quen.Colors.h"
#include "Quen.Types.h"

namespace Gdiplus {
class Brush;
class SolidBrush;
class Pen;
} // namespace Gdiplus
namespace Platform { class TTimer; }

namespace Quen::Graphics {

using Platform::TBitmap;
using Platform::TCanvas;
using Platform::TPicture;
using Quen::Colors::TColor;
using Quen::Types::QNPercent;
using Quen::Types::QNTextFlag;
using Quen::Types::QNTextFlags;

// ---- Colours and rectangles --------------------------------------------------------------------
// A GDI+ colour, 0xAARRGGBB.
struct QNAlphaColor {
    uint32_t Value = 0;

    constexpr QNAlphaColor() noexcept = default;
    explicit constexpr QNAlphaColor(uint32_t value) noexcept : Value(value) {}
    constexpr uint8_t Alpha() const noexcept { return uint8_t(Value >> 24); }
    constexpr uint8_t Red() const noexcept { return uint8_t(Value >> 16); }
    constexpr uint8_t Green() const noexcept { return uint8_t(Value >> 8); }
    constexpr uint8_t Blue() const noexcept { return uint8_t(Value); }
    friend constexpr bool operator==(QNAlphaColor a, QNAlphaColor b) noexcept { return a.Value == b.Value; }

    std::unique_ptr<Gdiplus::SolidBrush> MakeBrush() const;
    // A solid pen of width pixels.
    std::unique_ptr<Gdiplus::Pen> MakePen(float width) const;
};

// The colour (a system colour resolved first) with the alpha byte.
QNAlphaColor ToAlphaColor(TColor color, uint8_t alpha = 255);

// A rectangle with the size of each corner's quarter ellipse (twice its radius).
struct QNRoundRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int TopLeft = 0, TopRight = 0, BottomLeft = 0, BottomRight = 0;

    QNRoundRect() noexcept = default;
    // Every corner the same size.
    QNRoundRect(const RECT& rect, int corner) noexcept;
    // Every corner (roundWidth + roundHeight) div 2, as a control's round settings give it.
    QNRoundRect(const RECT& rect, int roundWidth, int roundHeight) noexcept;

    int Width() const noexcept { return Right - Left; }
    int Height() const noexcept { return Bottom - Top; }
    RECT Rect() const noexcept { return RECT{Left, Top, Right, Bottom}; }
    void Offset(int dx, int dy) noexcept;
};

// ---- Geometry ----------------------------------------------------------------------------------
constexpr int RectWidth(const RECT& r) noexcept { return r.right - r.left; }
constexpr int RectHeight(const RECT& r) noexcept { return r.bottom - r.top; }
constexpr POINT RectTopLeft(const RECT& r) noexcept { return POINT{r.left, r.top}; }
RECT OffsetRectBy(RECT rect, int dx, int dy) noexcept;
// The rectangle moved by the step from the top-left corner of from to that of to.
RECT TranslateRect(const RECT& rect, const RECT& from, const RECT& to) noexcept;
// The rectangle between two points, smaller coordinates first.
RECT PointsToRect(POINT a, POINT b) noexcept;
// Right and bottom moved to percent of the width and height from the left and top.
RECT PercentageOfRect(const RECT& rect, QNPercent percent) noexcept;

// ---- Shapes ------------------------------------------------------------------------------------
// Shapes are drawn anti-aliased with whole coordinates on pixel edges: a shape on whole edges
// covers exactly the pixels from its left and top edges up to (not including) its right and
// bottom ones, and its pen lies along the inside of those edges. A fill and an outline of the
// same rectangle meet at the same crisp edge.

// What a shape asked of GDI+ (for tests): the graphics' smoothing and pixel offset modes (the
// Gdiplus enumerations' values), how far its transform moves the shape on the canvas (the
// layer's own offset left out), and the bounds of what was filled or of the middle of the pen's
// line, in the canvas's coordinates before that move.
struct QNShapeCall {
    enum class TKind { Fill, Stroke, Line } Kind = TKind::Fill;
    int SmoothingMode = 0;
    int PixelOffsetMode = 0;
    float ShiftX = 0, ShiftY = 0;
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
    float PenWidth = 0;
};
struct QNGraphicsHooks {
    std::function<void(const QNShapeCall&)> ShapeDrawn;
};
QNGraphicsHooks& GraphicsHooks();

// A 32-bit premultiplied bitmap, every pixel transparent black; negative sizes count as 0.
std::unique_ptr<TBitmap> MakeTransparentBitmap(int width, int height);
// The layer a shape with a pen of penWidth is drawn through: the shape's rectangle grown by the
// pen width (truncated) on every side.
RECT GetShapeLayerRect(const RECT& shape, float penWidth) noexcept;

void FillRectAlpha(TCanvas& canvas, const RECT& rect, QNAlphaColor color, bool layered = true);
void FillRectAlpha(TCanvas& canvas, const RECT& rect, TColor color, uint8_t alpha, bool layered = true);
void DrawRoundRect(TCanvas& canvas, const QNRoundRect& rect, const Gdiplus::Brush* brush, const Gdiplus::Pen* pen,
                   bool layered = true);
void DrawEllipse(TCanvas& canvas, const RECT& rect, const Gdiplus::Brush* brush, const Gdiplus::Pen* pen,
                 bool layered = true);
// A line from the rectangle's top-left to its bottom-right.
void DrawLine(TCanvas& canvas, const RECT& points, const Gdiplus::Pen* pen, bool layered = true);
// A frame of thickness pixels along the inside of rect on every side (rounded with corner size
// roundness when positive); nothing for thickness 0.
void DrawBorder(TCanvas& canvas, const RECT& rect, TColor color, uint8_t thickness, int roundness,
                bool layered = true);

// ---- Pictures ----------------------------------------------------------------------------------
using Platform::TDrawMode;
using QNImageDrawSettings = Platform::TImageDrawSettings;
using Platform::DrawBitmapHighQuality;
using Platform::DrawGraphicOpacity;
using Platform::DrawImageWithSettings;
using Platform::GetImageRects;
using Platform::PngToAlphaBitmap;
using Platform::SplitString;

// Blends the source rectangle into the destination rectangle with a constant opacity; the part
// of the source rectangle outside the source bitmap is left out.
void CopyRectOpacity(TCanvas& dest, const RECT& destRect, TCanvas& source, const RECT& sourceRect,
                     uint8_t opacity);

// ---- Text --------------------------------------------------------------------------------------
// Draws the text into rect shrunk by padding, aligned, wrapped and trimmed by the flags. Wrapped
// text never shows a line cut in half: a line wider than the rectangle (a word alone) ends with
// an ellipsis, and the lines that do not fit below are left out, the last one shown ending with
// an ellipsis: below the rectangle, or with NoClip below the canvas's surface (its clip box).
// That is the last resort for a control that did not give its text the room.
void DrawTextRect(TCanvas& canvas, RECT rect, const std::wstring& text, QNTextFlags flags, int padding = 0);
// The rectangle DrawTextRect's lines occupy: with word wrap from the first line's top to the
// last line's bottom (with NoClip every line: a measure knows no surface), else the padded
// rectangle.
RECT MeasureTextRect(TCanvas& canvas, RECT rect, const std::wstring& text, QNTextFlags flags, int padding = 0);
// The lines of the text in the rectangle's width: wrapped at blanks, never inside a word; CR,
// LF and LF CR break lines (a CR LF pair breaks two). A word wider than the rectangle stays on
// the line it begins, alone when it comes first: never after an empty line.
std::vector<std::wstring> WrapTextLines(TCanvas& canvas, const std::wstring& text, const RECT& rect);
// The height of the line in the canvas font; an empty line is as high as "|".
int GetLineHeight(TCanvas& canvas, const std::wstring& text);
// The largest character height (a negative font height, at most the rectangle's height) at
// which the text fits into width x height, left set on the canvas font; -1 when even 1 pixel
// does not fit, 0 for an empty text.
int GetMaxFontHeight(TCanvas& canvas, const std::wstring& text, int width, int height);
// Draws every glyph centred in rect, one over the other, in the theme manager's icon font at the
// largest size at which the first glyph fits; the canvas font is restored afterwards.
void DrawIconText(TCanvas& canvas, const std::wstring& glyphs, TColor color, const RECT& rect);

// ---- Blur --------------------------------------------------------------------------------------
// The weights -size .. size of the blur of a radius, trimmed to those that matter for 8-bit
// channels; one weight for a radius of 0 (no blur).
std::vector<float> GetGaussianKernel(double radius);
// Blurs a 24-bit bitmap in place (rows, then columns); anything else raises EInvalidGraphic.
void GaussianBlur(TBitmap& bitmap, double radius);
// A 24-bit copy of the bitmap reduced by factor (at least 4 x 4 pixels), blurred.
std::unique_ptr<TBitmap> BlurReduced(const TBitmap& bitmap, double radius, int factor, bool highQuality);
// Blurs a copy reduced by factor (at least 4 x 4 pixels) and stretches it back over the bitmap.
void FastBlur(TBitmap& bitmap, double radius, int factor, bool highQuality);

// ---- Timers ------------------------------------------------------------------------------------
// Starts the timer's countdown again.
void RestartTimer(Platform::TTimer& timer);

} // namespace Quen::Graphics
