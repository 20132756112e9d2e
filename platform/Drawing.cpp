/*
 * Computes where a picture or bitmap goes inside a target rectangle and draws it there, stretched,
 * fitted, tiled, clipped or faded. The DrawImageWithSettings overloads turn a mode into settings,
 * get the rectangles from GetImageRects and either draw straight on the canvas or go through a
 * temporary layer that cuts off the overhang. Fading ends in DrawGraphicOpacity, which hands
 * premultiplied pixels to AlphaBlend. GDI and GDI+ work on the same bitmap memory here, so one
 * must be flushed before the other touches the pixels, and the bitmap's alpha format must match
 * what its bytes hold. Resampling, PNG conversion and string splitting stand beside this path as
 * separate helpers.
 */
#include "Drawing.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>
#include "GdiPlus.h"

namespace Platform {

namespace {

// Trunc and Round of a computed size, kept inside the range of a coordinate.
int TruncToInt(double v) noexcept
{
    // NaN passes through clamp unchanged, and converting it or an out-of-range double to int is
    // undefined, so both are dealt with before the cast.
    if (std::isnan(v)) return 0;
    return int(std::clamp(std::trunc(v), double(INT_MIN), double(INT_MAX)));
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundToInt(double v) noexcept
{
    if (std::isnan(v)) return 0;
    return int(std::clamp(std::round(v), double(INT_MIN), double(INT_MAX)));
}

// How many tiles of step fit into space, plus a partial one for a remainder when asked.
int TileCount(int space, int step, bool partial) noexcept
{
    if (step <= 0) return 1;   // a step that does not advance would tile without end
    // With space 110 and step 50 this gives 2 whole tiles, and the remainder of 10 adds a third
    // when partial tiles are wanted.
    int count = space / step;
    if (partial && space % step != 0) ++count;
    // A target smaller than its margins makes space negative; a count below 0 would become a huge
    // size in the caller's reserve.
    return std::max(count, 0);
}

// The free space divided by the divider; nothing to divide by leaves the position alone.
int CentreOffset(int space, float divider) noexcept
{
    if (divider == 0 || std::isnan(divider)) return 0;
    // The result is negative when the picture is larger than the target, which moves it left or
    // up: -100 with divider 2 gives -50, so both sides overhang equally.
    return TruncToInt(double(space) / double(divider));
}

// A negative amount enlarges the rectangle. Nothing stops the sides from crossing when the amount
// is more than half the width or height.
void ShrinkRect(RECT& r, int by) noexcept
{
    r.left += by;
    r.top += by;
    r.right -= by;
    r.bottom -= by;
}

// The picture's own draw (as TPicture::DrawTo does on a DC) on a GDI+ surface.
void DrawPicture(Gdiplus::Graphics& graphics, const RECT& dest, const TPicture& picture)
{
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    // Half-pixel offset lines up pixel areas instead of pixel centres, so a scaled picture fills
    // its rectangle without a shift of half a pixel at the edges.
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    graphics.DrawImage(picture.GdipBitmap(),
                       Gdiplus::Rect(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top));
}

// The shared body of DrawImageWithSettings. drawPlain draws the picture into a rectangle of the
// canvas with the opacity; drawIntoLayer draws it at full opacity into a layer bitmap.
template <typename DrawPlain, typename DrawIntoLayer>
void DrawRects(TCanvas& canvas, const RECT& rect, int width, int height, bool transparent,
               const TImageDrawSettings& settings, bool clip, uint8_t opacity, DrawPlain drawPlain,
               DrawIntoLayer drawIntoLayer)
{
    const std::vector<RECT> rects = GetImageRects(width, height, rect, settings);
    // Without clipping the rectangles are drawn as they are, so a filled or tiled picture can
    // reach outside rect.
    if (!clip) {
        for (const RECT& r : rects) drawPlain(r);
        return;
    }
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0) return;
    for (const RECT& r : rects) {
        // The layer has exactly the size of rect, so whatever falls outside it is lost, and that
        // is the clipping. Each tile gets its own layer and is blended on its own.
        TBitmap layer(w, h, TPixelFormat::pf32bit);
        // This must be set before drawing: WrapBitmap picks the GDI+ pixel format from it, and
        // DrawGraphicOpacity decides by it whether to use the alpha of each pixel.
        layer.SetAlphaFormat(TAlphaFormat::afPremultiplied);
        RECT relative = r;
        // The layer's origin is the corner of rect, so a tile at x 130 in a rect starting at 100
        // is drawn at 30.
        OffsetRect(&relative, -rect.left, -rect.top);
        drawIntoLayer(layer, relative);
        // GDI may batch its drawing; without the flush it could still write to the layer after the
        // alpha bytes below are set.
        GdiFlush();
        if (!transparent) {
            // GDI draws leave the alpha byte 0: an opaque picture covers its whole rectangle.
            RECT area{0, 0, w, h}, covered{};
            // A tile can reach past the layer, so the loop runs over the shared part only and
            // stays inside the scan lines. Pixels the picture does not cover keep their alpha.
            if (IntersectRect(&covered, &area, &relative))
                for (int y = covered.top; y < covered.bottom; ++y) {
                    uint8_t* p = layer.ScanLine(y) + covered.left * 4;
                    for (int x = covered.left; x < covered.right; ++x, p += 4) p[3] = 255;
                }
        }
        // Opacity is applied here once, which is why drawIntoLayer has to draw at full strength.
        DrawGraphicOpacity(canvas, rect, layer, opacity);
    }
}

} // namespace

// Modes that set no alignment keep the defaults of the settings type, and so does every other
// field not assigned here.
TImageDrawSettings TImageDrawSettings::FromDrawMode(TDrawMode mode) noexcept
{
    TImageDrawSettings s;
    auto centre = [&s] {
        s.HorizontalAlign = TLayout::Center;
        s.VerticalAlign = TLayout::Center;
    };
    switch (mode) {
    case TDrawMode::Fill: s.Sizing = SizeFill; break;
    case TDrawMode::Fit: s.Sizing = SizeFit; break;
    case TDrawMode::Stretch: s.Sizing = SizeStretch; break;
    case TDrawMode::Center: s.Sizing = SizePicture; centre(); break;
    case TDrawMode::CenterFill: s.Sizing = SizeFill; centre(); break;
    case TDrawMode::Center3Fill:
        s.Sizing = SizeFill;
        centre();
        // A divider of 3 puts a third of the free space before the picture and two thirds after
        // it: 90 free pixels give an offset of 30.
        s.CenterDivider = {3, 3};
        break;
    case TDrawMode::CenterFit: s.Sizing = SizeFit; centre(); break;
    case TDrawMode::Normal: break;
    case TDrawMode::Tile:
        s.Tile = true;
        // Partial tiles let the grid cover the whole target; the last column and row then overhang
        // unless the caller clips.
        s.TileFlags = TilePartialColumn | TilePartialRow;
        break;
    }
    return s;
}

// Works in four steps whose order matters: take off the margin, size one picture, lay out the
// tiles from the top left corner, then align the whole block and inset each rectangle. The result
// is empty for a picture without size or a grid without tiles.
std::vector<RECT> GetImageRects(int pictureWidth, int pictureHeight, const RECT& target,
                                const TImageDrawSettings& settings)
{
    RECT t = target;
    ShrinkRect(t, settings.Margin);
    if (pictureWidth <= 0 || pictureHeight <= 0) return {};
    const int tw = t.right - t.left, th = t.bottom - t.top;
    const double W = pictureWidth, H = pictureHeight;

    int pw = pictureWidth, ph = pictureHeight;
    switch (settings.Sizing) {
    case TImageDrawSettings::SizeStretch:
        pw = tw;
        ph = th;
        break;
    case TImageDrawSettings::SizeFill:
    case TImageDrawSettings::SizeFit: {
        // The height the picture has at the target's width decides which side is matched.
        const double h = H * (double(tw) / W);
        // For a 200 x 100 picture in a 100 x 100 target h is 50. Fit keeps the width and gives 100
        // x 50; Fill sees that 50 leaves a gap, matches the height instead and gives 200 x 100.
        const bool matchHeight = settings.Sizing == TImageDrawSettings::SizeFill ? h < th : h > th;
        if (matchHeight) {
            pw = TruncToInt(W * th / H);
            ph = th;
        } else {
            pw = tw;
            ph = TruncToInt(h);
        }
        break;
    }
    case TImageDrawSettings::SizePictureScaled:
        // This scales the picture's own size, while SizeTargetScaled below scales the target's;
        // neither keeps the aspect ratio unless both factors agree.
        pw = RoundToInt(W * settings.Scale.X);
        ph = RoundToInt(H * settings.Scale.Y);
        break;
    case TImageDrawSettings::SizeTargetScaled:
        pw = RoundToInt(tw * double(settings.Scale.X));
        ph = RoundToInt(th * double(settings.Scale.Y));
        break;
    // The picture's own size, set above, stays in force.
    default: break;
    }

    const RECT placed{t.left, t.top, t.left + pw, t.top + ph};
    std::vector<RECT> rects;
    if (!settings.Tile) {
        rects.push_back(placed);
    } else {
        const int gap = settings.TileGap;
        const int stepX = pw + gap, stepY = ph + gap;
        // The last tile needs no gap after it, so one gap is added to the space. With width 110,
        // tiles of 50 and a gap of 10, 120 / 60 gives 2 tiles, where 110 / 60 would give only 1.
        const int columns = TileCount(tw + gap, stepX, settings.TileFlags & TImageDrawSettings::TilePartialColumn);
        const int rows = TileCount(th + gap, stepY, settings.TileFlags & TImageDrawSettings::TilePartialRow);
        rects.reserve(size_t(rows) * size_t(columns));
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                RECT r = placed;
                OffsetRect(&r, stepX * column, stepY * row);
                rects.push_back(r);
            }
    }
    // The code below reads the last rectangle, which does not exist in an empty list.
    if (rects.empty()) return rects;

    // The last rectangle holds the bottom right corner of the grid, so aligning by it moves all
    // tiles as one block and keeps their spacing.
    const POINT end{rects.back().right, rects.back().bottom};
    int dx = 0, dy = 0;
    if (settings.HorizontalAlign == TLayout::Center) dx = CentreOffset(t.right - end.x, settings.CenterDivider.X);
    else if (settings.HorizontalAlign == TLayout::Ending) dx = t.right - end.x;
    if (settings.VerticalAlign == TLayout::Center) dy = CentreOffset(t.bottom - end.y, settings.CenterDivider.Y);
    else if (settings.VerticalAlign == TLayout::Ending) dy = t.bottom - end.y;
    for (RECT& r : rects) {
        OffsetRect(&r, dx, dy);
        // The inset comes after alignment, so it shrinks each picture within its place and leaves
        // the grid where it is.
        if (settings.Inset != 0) ShrinkRect(r, settings.Inset);
    }
    return rects;
}

// The result shares the pixel memory of the bitmap and copies nothing. The bitmap must therefore
// outlive it and keep its buffer while it is in use. An empty bitmap gives null, which callers
// have to check.
std::unique_ptr<Gdiplus::Bitmap> WrapBitmap(const TBitmap& bitmap)
{
    if (bitmap.Empty()) return nullptr;
    TGdiPlus::Ensure();
    GdiFlush();   // GDI may still be writing these pixels
    Gdiplus::PixelFormat format = PixelFormat24bppRGB;
    if (bitmap.PixelFormat() == TPixelFormat::pf32bit) {
        switch (bitmap.AlphaFormat()) {
        case TAlphaFormat::afPremultiplied: format = PixelFormat32bppPARGB; break;
        case TAlphaFormat::afDefined: format = PixelFormat32bppARGB; break;
        case TAlphaFormat::afIgnored: format = PixelFormat32bppRGB; break;
        }
    }
    // The GDI+ constructor takes a writable pointer even for reading. TBitmapSurface really does
    // write through it, into a bitmap it received as non-const.
    auto* scan0 = const_cast<BYTE*>(bitmap.ScanLine(0));
    return std::make_unique<Gdiplus::Bitmap>(bitmap.Width(), bitmap.Height(), bitmap.Stride(), format, scan0);
}

TBitmapSurface::TBitmapSurface(TBitmap& bitmap) : FImage(WrapBitmap(bitmap))
{
    // For an empty bitmap there is no image, and FGraphics stays null as well.
    if (FImage) FGraphics = std::make_unique<Gdiplus::Graphics>(FImage.get());
}

TBitmapSurface::~TBitmapSurface()
{
    // Waits until GDI+ has finished drawing, so the bitmap's pixels are complete once the surface
    // is gone. The graphics object is then released before the image it draws on, and the image
    // before the caller's bitmap.
    if (FGraphics) FGraphics->Flush(Gdiplus::FlushIntentionSync);
    FGraphics.reset();
    FImage.reset();
}

// Does the drawing for the two overloads below. The caller's graphics settings are saved and
// restored around it, so they come back unchanged.
void DrawBitmapHighQuality(Gdiplus::Graphics& graphics, const RECT& dest, const TBitmap& bitmap,
                           uint8_t opacity, bool highQuality, bool wrap)
{
    std::unique_ptr<Gdiplus::Bitmap> image = WrapBitmap(bitmap);
    if (!image) return;
    const Gdiplus::GraphicsState state = graphics.Save();
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeDefault);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    graphics.SetInterpolationMode(highQuality ? Gdiplus::InterpolationModeHighQuality
                                              : Gdiplus::InterpolationModeHighQualityBilinear);
    const Gdiplus::Rect target(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top);
    // Attributes are needed only for fading or edge wrapping; otherwise the simpler call does.
    if (wrap || opacity != 255) {
        Gdiplus::ColorMatrix matrix{};
        // An identity matrix leaves the colours alone, and the alpha entry then scales the
        // opacity: 128 becomes about 0.502.
        for (int i = 0; i < 5; ++i) matrix.m[i][i] = 1;
        matrix.m[3][3] = float(opacity) / 255.0f;
        Gdiplus::ImageAttributes attributes;
        attributes.SetColorMatrix(&matrix);
        // At the borders the filter would otherwise mix in pixels from outside the image and leave
        // faded edges; mirrored tiling gives it the image's own pixels instead.
        if (wrap) attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY, Gdiplus::Color(0, 0, 0, 0));
        graphics.DrawImage(image.get(), target, 0, 0, bitmap.Width(), bitmap.Height(), Gdiplus::UnitPixel,
                           &attributes);
    } else {
        graphics.DrawImage(image.get(), target);
    }
    graphics.Restore(state);
}

void DrawBitmapHighQuality(HDC dc, const RECT& dest, const TBitmap& bitmap, uint8_t opacity, bool highQuality,
                           bool wrap)
{
    if (bitmap.Empty()) return;
    TGdiPlus::Ensure();
    Gdiplus::Graphics graphics(dc);
    DrawBitmapHighQuality(graphics, dest, bitmap, opacity, highQuality, wrap);
}

void DrawBitmapHighQuality(TCanvas& canvas, const RECT& dest, const TBitmap& bitmap, uint8_t opacity,
                           bool highQuality, bool wrap)
{
    // Raises an error for a canvas without a device context before its handle is used.
    if (!canvas.HandleAllocated()) throw EInvalidOperation(L"Canvas does not allow drawing");
    DrawBitmapHighQuality(canvas.Handle(), dest, bitmap, opacity, highQuality, wrap);
}

namespace {
struct TTap {
    int Index;
    float Weight;
};

// For each destination pixel along one axis, the source pixels it takes and their weights
// (summing to 1), pixel centres aligned.
std::vector<std::vector<TTap>> TentTaps(int sourceLength, int destLength)
{
    std::vector<std::vector<TTap>> taps(static_cast<size_t>(destLength));
    const double scale = double(sourceLength) / double(destLength);
    // When shrinking, the tent widens with the scale so that no source pixel is skipped. When
    // enlarging it stays at 1, which is plain linear interpolation between neighbours.
    const double support = std::max(1.0, scale);
    for (int i = 0; i < destLength; ++i) {
        const double centre = (i + 0.5) * scale - 0.5;
        const int first = int(std::floor(centre - support)), last = int(std::ceil(centre + support));
        double total = 0;
        std::vector<TTap>& list = taps[size_t(i)];
        for (int j = first; j <= last; ++j) {
            const double w = 1.0 - std::abs(j - centre) / support;
            if (w <= 0) continue;
            // Positions beyond the ends fall back on the edge pixel, so one index can appear twice
            // in a list; its weights simply add up.
            list.push_back({std::clamp(j, 0, sourceLength - 1), float(w)});
            total += w;
        }
        for (TTap& t : list) t.Weight = float(t.Weight / total);
    }
    return taps;
}
}

// The size of dest sets the target size, so it has to be set before the call. A false result means
// that nothing was done and dest is unchanged.
bool ResampleBitmap(const TBitmap& source, TBitmap& dest)
{
    if (source.PixelFormat() != TPixelFormat::pf32bit || source.Empty() || dest.Empty()) return false;
    const int sw = source.Width(), sh = source.Height(), dw = dest.Width(), dh = dest.Height();
    // With an ignored alpha format the fourth byte carries no meaning, so each pixel counts as
    // 255.
    const bool opaque = source.AlphaFormat() == TAlphaFormat::afIgnored;
    // The weights depend only on the position along an axis, so they are computed once and reused
    // for every row and column.
    const auto across = TentTaps(sw, dw), down = TentTaps(sh, dh);
    dest.SetPixelFormat(TPixelFormat::pf32bit);
    // Row by row: down into one row of floats (B, G, R, A) at the source's width, then across
    // into the destination; no picture-sized buffer between the passes.
    std::vector<float> row(size_t(sw) * 4);
    for (int y = 0; y < dh; ++y) {
        // The row is an accumulator and has to start from zero for each destination line.
        std::fill(row.begin(), row.end(), 0.0f);
        for (const TTap& t : down[size_t(y)]) {
            const uint8_t* in = source.ScanLine(t.Index);
            float* acc = row.data();
            for (int x = 0; x < sw; ++x, in += 4, acc += 4) {
                acc[0] += in[0] * t.Weight;
                acc[1] += in[1] * t.Weight;
                acc[2] += in[2] * t.Weight;
                acc[3] += (opaque ? 255 : in[3]) * t.Weight;
            }
        }
        uint8_t* out = dest.ScanLine(y);
        for (int x = 0; x < dw; ++x, out += 4) {
            float c[4] = {0, 0, 0, 0};
            for (const TTap& t : across[size_t(x)]) {
                const float* p = row.data() + size_t(t.Index) * 4;
                for (int k = 0; k < 4; ++k) c[k] += p[k] * t.Weight;
            }
            const float alpha = std::clamp(c[3], 0.0f, 255.0f);
            // Adding 0.5 makes the cast round to nearest; as alpha is at most 255, the sum of
            // 255.5 still ends as 255.
            out[3] = uint8_t(alpha + 0.5f);
            // Premultiplied: no channel above its alpha.
            for (int k = 0; k < 3; ++k) out[k] = uint8_t(std::clamp(c[k], 0.0f, alpha) + 0.5f);
        }
    }
    dest.SetAlphaFormat(TAlphaFormat::afPremultiplied);
    return true;
}

// Either sign is enough: the image's flags or its pixel format. A picture without a GDI+ image
// counts as opaque.
bool IsTransparentGraphic(const TPicture& picture) noexcept
{
    Gdiplus::Bitmap* image = picture.GdipBitmap();
    if (!image) return false;
    return (image->GetFlags() & Gdiplus::ImageFlagsHasAlpha) != 0 ||
           Gdiplus::IsAlphaPixelFormat(image->GetPixelFormat());
}

bool IsTransparentGraphic(const TBitmap& bitmap) noexcept
{
    return bitmap.PixelFormat() == TPixelFormat::pf32bit && bitmap.AlphaFormat() != TAlphaFormat::afIgnored;
}

// An empty picture empties the bitmap, and one that is not a PNG or has no transparency is
// assigned as it is. In those two cases premultiply has no effect and the alpha format is not set
// here.
void PngToAlphaBitmap(const TPicture& png, TBitmap& bitmap, bool premultiply)
{
    if (png.Empty()) {
        bitmap.SetSize(0, 0);
        return;
    }
    if (png.Format() != TPictureFormat::Png || !IsTransparentGraphic(png)) {
        bitmap.Assign(png);
        return;
    }
    // GDI+ has decoded every kind of PNG transparency (alpha channel, palette alpha, grey with
    // alpha): take its straight ARGB pixels.
    bitmap.SetPixelFormat(TPixelFormat::pf32bit);
    bitmap.SetSize(png.Width(), png.Height());
    GdiFlush();
    Gdiplus::BitmapData data{};
    Gdiplus::Rect area(0, 0, png.Width(), png.Height());
    // With a user input buffer LockBits converts straight into the memory described here, so size,
    // stride, format and address must be filled in before the call, and the bitmap must already
    // have its final size.
    data.Width = UINT(png.Width());
    data.Height = UINT(png.Height());
    data.Stride = bitmap.Stride();
    data.PixelFormat = PixelFormat32bppARGB;
    data.Scan0 = bitmap.ScanLine(0);
    if (png.GdipBitmap()->LockBits(&area, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                                   PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        throw EInvalidGraphic(L"The picture's pixels cannot be read");
    png.GdipBitmap()->UnlockBits(&data);
    if (premultiply) {
        for (int y = 0; y < bitmap.Height(); ++y) {
            uint8_t* p = bitmap.ScanLine(y);
            for (int x = 0; x < bitmap.Width(); ++x, p += 4) {
                const unsigned a = p[3];
                // Integer division rounds down, so no colour exceeds its alpha: 200 at alpha 128
                // becomes 100.
                p[0] = uint8_t(p[0] * a / 255);
                p[1] = uint8_t(p[1] * a / 255);
                p[2] = uint8_t(p[2] * a / 255);
            }
        }
    }
    // Set last, to describe what the bytes now hold: WrapBitmap and DrawGraphicOpacity choose
    // their blending by it.
    bitmap.SetAlphaFormat(premultiply ? TAlphaFormat::afPremultiplied : TAlphaFormat::afDefined);
}

void DrawGraphicOpacity(TCanvas& canvas, const RECT& rect, const TPicture& picture, uint8_t opacity)
{
    if (picture.Empty()) return;
    // At full opacity the picture draws itself, and no temporary bitmap is needed.
    if (opacity == 255) {
        canvas.StretchDraw(rect, picture);
        return;
    }
    TBitmap bitmap;
    // AlphaBlend expects colours already multiplied by their alpha, hence the premultiplied
    // conversion for PNG.
    if (picture.Format() == TPictureFormat::Png) PngToAlphaBitmap(picture, bitmap, true);
    else bitmap.Assign(picture);
    DrawGraphicOpacity(canvas, rect, bitmap, opacity);
}

void DrawGraphicOpacity(TCanvas& canvas, const RECT& rect, TBitmap& bitmap, uint8_t opacity)
{
    if (bitmap.Empty()) return;
    if (opacity == 255) {
        canvas.StretchDraw(rect, bitmap);
        return;
    }
    if (!canvas.HandleAllocated()) throw EInvalidOperation(L"Canvas does not allow drawing");
    // Only 32-bit premultiplied pixels are blended by their own alpha, multiplied by the opacity.
    // Other bitmaps fade evenly by the opacity alone.
    const bool perPixel = bitmap.PixelFormat() == TPixelFormat::pf32bit &&
                          bitmap.AlphaFormat() == TAlphaFormat::afPremultiplied;
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity, BYTE(perPixel ? AC_SRC_ALPHA : 0)};
    AlphaBlend(canvas.Handle(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               bitmap.Canvas().Handle(), 0, 0, bitmap.Width(), bitmap.Height(), blend);
}

void DrawImageWithSettings(TCanvas& canvas, const RECT& rect, const TPicture& picture,
                           const TImageDrawSettings& settings, bool clip, uint8_t opacity)
{
    if (picture.Empty()) return;
    DrawRects(
        canvas, rect, picture.Width(), picture.Height(), IsTransparentGraphic(picture), settings, clip, opacity,
        [&](const RECT& r) { DrawGraphicOpacity(canvas, r, picture, opacity); },
        [&](TBitmap& layer, const RECT& r) {
            // The surface ends with this lambda, and its destructor flushes GDI+, so the layer is
            // complete before DrawRects reads it.
            TBitmapSurface surface(layer);
            DrawPicture(surface.Graphics(), r, picture);
        });
}

void DrawImageWithSettings(TCanvas& canvas, const RECT& rect, const TPicture& picture, TDrawMode mode, bool clip,
                           uint8_t opacity)
{
    DrawImageWithSettings(canvas, rect, picture, TImageDrawSettings::FromDrawMode(mode), clip, opacity);
}

// Follows the same path as the picture overload, but fills the layer with GDI. That is why
// DrawRects sets the alpha bytes itself when the bitmap is opaque.
void DrawImageWithSettings(TCanvas& canvas, const RECT& rect, TBitmap& bitmap, const TImageDrawSettings& settings,
                           bool clip, uint8_t opacity)
{
    if (bitmap.Empty()) return;
    DrawRects(
        canvas, rect, bitmap.Width(), bitmap.Height(), IsTransparentGraphic(bitmap), settings, clip, opacity,
        [&](const RECT& r) { DrawGraphicOpacity(canvas, r, bitmap, opacity); },
        [&](TBitmap& layer, const RECT& r) { bitmap.DrawTo(layer.Canvas().Handle(), r); });
}

void DrawImageWithSettings(TCanvas& canvas, const RECT& rect, TBitmap& bitmap, TDrawMode mode, bool clip,
                           uint8_t opacity)
{
    DrawImageWithSettings(canvas, rect, bitmap, TImageDrawSettings::FromDrawMode(mode), clip, opacity);
}

// Cuts at the earliest delimiter each time and keeps empty pieces: "a,,b" at "," gives "a", "" and
// "b". There is always at least one piece, so an empty text gives one empty string.
std::vector<std::wstring> SplitString(const std::wstring& text, const std::vector<std::wstring>& delimiters)
{
    std::vector<std::wstring> pieces;
    std::wstring_view rest = text;
    for (;;) {
        size_t found = std::wstring_view::npos, length = 0;
        for (const std::wstring& delimiter : delimiters) {
            if (delimiter.empty()) continue;   // matches everywhere and removes nothing
            const size_t at = rest.find(delimiter);
            // The strict comparison lets the delimiter listed first win at the same position.
            // "a--b" with "--" before "-" gives "a" and "b"; in the other order an empty piece
            // appears between them.
            if (at < found) {
                found = at;
                length = delimiter.size();
            }
        }
        if (found == std::wstring_view::npos) {
            pieces.emplace_back(rest);
            return pieces;
        }
        pieces.emplace_back(rest.substr(0, found));
        // Each found delimiter has at least one character, so rest gets shorter on every pass and
        // the loop ends.
        rest.remove_prefix(found + length);
    }
}

} // namespace Platform
