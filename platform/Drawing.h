// Picture drawing shared by the UI kit and the helper library: placement of a picture inside a
// rectangle by a draw mode, GDI+ drawing of bitmaps with an opacity, PNG transparency as a 32-bit
// bitmap, drawing of pictures with an opacity (clipped to a target if asked), and the string
// splitter both libraries use. Nothing here keeps state between calls.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>
#include "Graphics.h"

namespace Gdiplus {
class Graphics;
}

namespace Platform {

// Placement of a picture inside a rectangle, as the picture controls offer it.
enum class TDrawMode { Fill, Fit, Stretch, Center, CenterFill, Center3Fill, CenterFit, Normal, Tile };
// Position on one axis.
enum class TLayout { Beginning, Center, Ending };
// The members' names in stored descriptions, by ordinal.
inline const std::vector<std::wstring> TDrawModeNames = {L"Fill", L"Fit", L"Stretch", L"Center", L"CenterFill",
                                                         L"Center3Fill", L"CenterFit", L"Normal", L"Tile"};
inline const std::vector<std::wstring> TLayoutNames = {L"Beginning", L"Center", L"Ending"};

struct TPointF {
    float X = 0, Y = 0;
};

// How a picture of a given size is placed inside a target rectangle (see GetImageRects).
struct TImageDrawSettings {
    // Sizing values.
    static constexpr uint8_t SizePicture = 0;        // the picture's own size
    static constexpr uint8_t SizeStretch = 1;        // the target's size
    static constexpr uint8_t SizeFill = 2;           // cover the target, keeping the aspect
    static constexpr uint8_t SizeFit = 3;            // contain in the target, keeping the aspect
    static constexpr uint8_t SizePictureScaled = 4;  // picture size x Scale
    static constexpr uint8_t SizeTargetScaled = 5;   // target size x Scale
    // TileFlags bits.
    static constexpr uint8_t TilePartialColumn = 1;
    static constexpr uint8_t TilePartialRow = 2;

    TLayout HorizontalAlign = TLayout::Beginning;
    TLayout VerticalAlign = TLayout::Beginning;
    TPointF CenterDivider{2, 2};   // for centring: the free space is divided by this
    TPointF Scale{1, 1};           // for the scaled sizings
    uint8_t Sizing = SizePicture;
    bool Tile = false;             // repeat the placed picture over the target
    uint8_t TileFlags = TilePartialColumn | TilePartialRow;
    int TileGap = 0;               // space between tiles
    int Margin = 0;                // the target shrinks by this on every side first
    int Inset = 0;                 // every resulting rectangle shrinks by this at the end

    static TImageDrawSettings FromDrawMode(TDrawMode mode) noexcept;
};

// The rectangles a picture of pictureWidth x pictureHeight is drawn into inside target: one, or
// the tiles row by row. Empty for a picture without pixels. A tile step that does not advance
// (a gap that eats the picture) tiles once in that direction, and a centre divider of 0 leaves
// the rectangles where they are.
std::vector<RECT> GetImageRects(int pictureWidth, int pictureHeight, const RECT& target,
                                const TImageDrawSettings& settings);

// A GDI+ bitmap over the bitmap's own pixels (no copy), rows top-down as TBitmap keeps them:
// 24-bit as RGB; 32-bit as premultiplied ARGB when the bitmap is premultiplied, straight ARGB
// when its alpha is straight, else as RGB (GDI leaves the alpha byte 0, which must not make the
// bitmap invisible). The bitmap must outlive the wrapper; null for an empty bitmap.
std::unique_ptr<Gdiplus::Bitmap> WrapBitmap(const TBitmap& bitmap);

// GDI+ drawing straight into a bitmap's pixels, so a premultiplied bitmap gets the alpha of what
// is drawn (GDI+ on the bitmap's DC would leave the alpha to GDI). The bitmap must outlive the
// surface; an empty bitmap gives no surface (Valid() false).
class TBitmapSurface {
public:
    explicit TBitmapSurface(TBitmap& bitmap);
    TBitmapSurface(const TBitmapSurface&) = delete;
    TBitmapSurface& operator=(const TBitmapSurface&) = delete;
    ~TBitmapSurface();
    bool Valid() const noexcept { return FGraphics != nullptr; }
    Gdiplus::Graphics& Graphics() const { return *FGraphics; }

private:
    std::unique_ptr<Gdiplus::Bitmap> FImage;
    std::unique_ptr<Gdiplus::Graphics> FGraphics;
};

// Draws the bitmap stretched into dest through GDI+. highQuality picks HighQuality
// interpolation, else HighQualityBilinear; wrap mirrors the edges for the samples outside the
// source (no dark fringe when scaling); opacity below 255 fades the bitmap.
void DrawBitmapHighQuality(Gdiplus::Graphics& graphics, const RECT& dest, const TBitmap& bitmap,
                           uint8_t opacity = 255, bool highQuality = false, bool wrap = false);
void DrawBitmapHighQuality(HDC dc, const RECT& dest, const TBitmap& bitmap, uint8_t opacity = 255,
                           bool highQuality = false, bool wrap = false);
void DrawBitmapHighQuality(TCanvas& canvas, const RECT& dest, const TBitmap& bitmap, uint8_t opacity = 255,
                           bool highQuality = false, bool wrap = false);

// Scales a 32-bit bitmap (premultiplied, or opaque with its alpha ignored) to the size of dest,
// which becomes premultiplied 32-bit. A separable tent filter, as wide as the scale where it
// shrinks, so every source pixel counts: the quality of a high-quality filter at a fraction of
// GDI+'s cost, which under Wine samples pixel by pixel. False, with dest untouched, for other
// pixel formats.
bool ResampleBitmap(const TBitmap& source, TBitmap& dest);

// The picture as a bitmap: a PNG with transparency becomes a 32-bit bitmap of its pixels as
// GDI+ decodes them, premultiplied (channel x alpha div 255) or with straight alpha; any other
// picture is assigned (an empty picture gives an empty bitmap).
void PngToAlphaBitmap(const TPicture& png, TBitmap& bitmap, bool premultiply);

// Whether drawing the picture may leave what lies behind it visible.
bool IsTransparentGraphic(const TPicture& picture) noexcept;
bool IsTransparentGraphic(const TBitmap& bitmap) noexcept;

// Draws the picture stretched into rect with an opacity (255: its own draw).
void DrawGraphicOpacity(TCanvas& canvas, const RECT& rect, const TPicture& picture, uint8_t opacity);
void DrawGraphicOpacity(TCanvas& canvas, const RECT& rect, TBitmap& bitmap, uint8_t opacity);

// Draws the picture into the rectangles GetImageRects gives for rect. With clip the pictures are
// kept inside rect (each through a layer of rect's size).
void DrawImageWithSettings(TCanvas& canvas, const RECT& rect, const TPicture& picture,
                           const TImageDrawSettings& settings, bool clip, uint8_t opacity);
void DrawImageWithSettings(TCanvas& canvas, const RECT& rect, const TPicture& picture, TDrawMode mode,
                           bool clip, uint8_t opacity);
void DrawImageWithSettings(TCanvas& canvas, const RECT& rect, TBitmap& bitmap,
                           const TImageDrawSettings& settings, bool clip, uint8_t opacity);
void DrawImageWithSettings(TCanvas& canvas, const RECT& rect, TBitmap& bitmap, TDrawMode mode, bool clip,
                           uint8_t opacity);

// The pieces of text between the delimiters, in order: a trailing delimiter gives an empty last
// piece, an empty text one empty piece. With several delimiters the earliest one found wins (the
// first of the list on a tie); empty delimiters split nothing.
std::vector<std::wstring> SplitString(const std::wstring& text, const std::vector<std::wstring>& delimiters);

} // namespace Platform
