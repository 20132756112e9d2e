/*
 * Paints one picture into the rectangles its draw mode gives, and keeps converted and scaled
 * bitmaps so that a repaint need not decode or scale again. The source is FPicture until Canvas
 * makes an editable bitmap, which stands in for it until FPicture changes. Paint takes the
 * placement from DrawRects and, unless GIF drawing is enabled, hands each rectangle to
 * DrawPicture, which draws the full-size bitmap or blends a scaled copy. A changed picture passes
 * through PictureChanged, which drops both bitmaps before Changed resizes and invalidates. The
 * off-screen copy is sized by UpdateCache and filled during Paint.
 */
#include "Varn.Visual.Image.h"
#include <cstring>
#include <utility>
#include "Errors.h"
#include "GdiPlus.h"

using namespace Platform;

namespace Varn::Visual::Image {

// ---- GIF settings ---------------------------------------------------------------------------------

const TClassInfo& VImageGif::StaticClassInfo()
{
    using C = VImageGif;
    // A description always holds both.
    static const TClassInfo info(L"VImageGif", &Varn::Components::TMPersistent::StaticClassInfo(), {
        Props::Always(Props::Boolean<C>(L"Enable", &C::Enable, &C::SetEnable, false)),
        Props::Always(Props::Integer<C>(L"AnimationSpeed", &C::AnimationSpeed, &C::SetAnimationSpeed, DefaultSpeed)),
    });
    return info;
}

// ---- Placement ------------------------------------------------------------------------------------

std::vector<RECT> ImageDrawRects(int pictureWidth, int pictureHeight, int width, int height, TDrawMode mode,
                                 int inflation, bool flipX, bool flipY)
{
    const RECT whole{0, 0, width, height};
    std::vector<RECT> rects;
    if (pictureWidth >= 1 && pictureHeight >= 1)
        rects = GetImageRects(pictureWidth, pictureHeight, whole, TImageDrawSettings::FromDrawMode(mode));
    // From here on the list holds at least one rectangle, which lets Opaque take its front without
    // a test.
    if (rects.empty()) rects.push_back(whole);
    for (RECT& r : rects) {
        // Inflation has to come before the swaps, because growing a rectangle with exchanged edges
        // would shrink it. With no picture, a 100 x 50 control and inflation 5, the result is (-5,
        // -5, 105, 55); flipX then makes it (105, -5, -5, 55).
        InflateRect(&r, inflation, inflation);
        if (flipX) std::swap(r.left, r.right);
        if (flipY) std::swap(r.top, r.bottom);
    }
    return rects;
}

// ---- The control ----------------------------------------------------------------------------------

const TClassInfo& VImage::StaticClassInfo()
{
    using C = VImage;
    // The defaults repeat the field initialisers in the header and the 150 x 100 set by the
    // constructor: change them together.
    static const TClassInfo info(L"VImage", &TGraphicControl::StaticClassInfo(), {
        Props::Picture<C>(L"Picture", &C::Picture),
        Props::Enumeration<C>(L"DrawMode", &C::DrawMode, &C::SetDrawMode, TDrawModeNames, TDrawMode::CenterFit),
        Props::Integer<C>(L"Opacity", &C::Opacity, &C::SetOpacity, 255),
        Props::Boolean<C>(L"Smooth", &C::Smooth, &C::SetSmooth, true),
        Props::Boolean<C>(L"FlipX", &C::FlipX, &C::SetFlipX, false),
        Props::Boolean<C>(L"FlipY", &C::FlipY, &C::SetFlipY, false),
        Props::Integer<C>(L"InflationValue", &C::InflationValue, &C::SetInflationValue, 0),
        Props::Integer<C>(L"RotationAngle", &C::RotationAngle, &C::SetRotationAngle, 0),
        Props::Boolean<C>(L"Transparent", &C::Transparent, &C::SetTransparent, true),
        Props::Boolean<C>(L"TransparentGraphic", &C::TransparentGraphic, &C::SetTransparentGraphic, false),
        Props::Boolean<C>(L"DrawCache", &C::DrawCache, &C::SetDrawCache, false),
        Props::Object<C>(L"GifSettings", &C::GifSettings),
        Props::Boolean<C>(L"IncrementalDisplay", &C::IncrementalDisplay, &C::SetIncrementalDisplay, false),
        Props::Boolean<C>(L"AutoSize", &C::AutoSize, &C::SetAutoSize, false),
        Props::Integer<C>(L"Width", &C::Width, &C::SetWidth, 150),
        Props::Integer<C>(L"Height", &C::Height, &C::SetHeight, 100),
    }, [](TComponent* owner) { return new VImage(owner); });
    return info;
}

VImage::VImage(TComponent* owner)
    : TGraphicControl(owner), FPicture(std::make_unique<TPicture>()), FGifSettings(std::make_unique<VImageGif>(this))
{
    // SetPicture merely assigns to FPicture; this handler is what then discards the bitmaps made
    // from the old picture.
    FPicture->OnChange = [this](TObject*) { PictureChanged(); };
    SetBounds(Left(), Top(), 150, 100);
}

VImage::~VImage() = default;

// FBitmap alone does not tell whether there is a graphic: it may be just a conversion of FPicture.
// The flag decides which of the two is asked, here and in the size and transparency queries below.
bool VImage::HasGraphic() const noexcept
{
    return FBitmapIsGraphic ? !FBitmap->Empty() : !FPicture->Empty();
}

int VImage::GraphicWidth() const noexcept
{
    return FBitmapIsGraphic ? FBitmap->Width() : FPicture->Width();
}

int VImage::GraphicHeight() const noexcept
{
    return FBitmapIsGraphic ? FBitmap->Height() : FPicture->Height();
}

bool VImage::GraphicTransparent() const noexcept
{
    if (FTransparentGraphic) return true;
    return FBitmapIsGraphic ? IsTransparentGraphic(*FBitmap) : IsTransparentGraphic(*FPicture);
}

std::vector<RECT> VImage::DrawRects() const
{
    // A size of 0 x 0 makes ImageDrawRects fall back to the whole control.
    return ImageDrawRects(HasGraphic() ? GraphicWidth() : 0, HasGraphic() ? GraphicHeight() : 0, Width(), Height(),
                          FDrawMode, FInflationValue, FFlipX, FFlipY);
}

bool VImage::Opaque() const
{
    if (!HasGraphic() || GraphicTransparent()) return false;
    // Inflation and flips are left at their defaults: a mirrored rectangle has its edges exchanged
    // and would fail the comparison below although it covers the same area. Only the first
    // rectangle is compared, so a tiled picture counts as covering only when its first tile does.
    const std::vector<RECT> rects =
        ImageDrawRects(GraphicWidth(), GraphicHeight(), Width(), Height(), FDrawMode);
    const RECT& first = rects.front();
    return first.left <= 0 && first.top <= 0 && first.right >= Width() && first.bottom >= Height();
}

// Converts FPicture on first use and returns the same bitmap afterwards. After Canvas has made its
// own bitmap, FBitmap is already set, so the conversion cannot overwrite what was drawn there.
// FBitmap owns the result, and DrawPicture and PictureChanged may reset it: don't keep the pointer
// across them.
const TBitmap* VImage::PictureBitmap()
{
    if (!HasGraphic()) return nullptr;
    if (!FBitmap) {
        // Once per picture: a PNG keeps its transparency (premultiplied for drawing), anything
        // else becomes its pixels.
        auto bitmap = std::make_unique<TBitmap>();
        if (FPicture->Format() == TPictureFormat::Png) PngToAlphaBitmap(*FPicture, *bitmap, true);
        else bitmap->Assign(*FPicture);
        FBitmap = std::move(bitmap);
        // The copy is what is drawn: the decoded picture would only double it (the cover
        // picture is almost a megabyte of pixels).
        FPicture->ReleaseDecoded();
    }
    return FBitmap.get();
}

void VImage::Paint(TCanvas& canvas)
{
    if (!HasGraphic() || FOpacity == 0) return;
    // While this object lives, Changed does not invalidate, so a change reported during painting
    // cannot queue another paint. The destructor puts back the earlier value, also when drawing
    // throws or when Paint runs inside another Paint.
    struct Drawing {
        bool& Flag;
        bool Was;
        explicit Drawing(bool& flag) : Flag(flag), Was(flag) { Flag = true; }
        ~Drawing() { Flag = Was; }
    } drawing(FDrawing);
    const std::vector<RECT> rects = DrawRects();
    // The cast loses nothing, since SetOpacity admits only 0 to 255.
    const uint8_t opacity = uint8_t(FOpacity);
    // Smooth asks for bilinear scaling, which is DrawBitmapHighQuality without its high-quality flag.
    const bool highQuality = !FSmoothPicture;
    if (FGifSettings->Enable() && !FBitmapIsGraphic) {
        // An animated picture draws its current frame itself.
        for (const RECT& r : rects) DrawGraphicOpacity(canvas, r, *FPicture, opacity);
    } else {
        for (const RECT& r : rects) DrawPicture(canvas, r, opacity, highQuality, rects.size() == 1);
    }
    // The off-screen copy is drawn afresh on each paint from the full-size bitmap, with the same
    // rectangles and opacity. It is zeroed first because drawing blends with what is there, and
    // the last paint would show through translucent parts.
    if (FDrawCache && FCached && !FCached->Empty()) {
        const TBitmap* bitmap = PictureBitmap();
        std::memset(FCached->ScanLine(0), 0, size_t(FCached->Stride()) * size_t(FCached->Height()));
        TBitmapSurface surface(*FCached);   // keeps the picture's alpha in the copy
        for (const RECT& r : rects)
            DrawBitmapHighQuality(surface.Graphics(), r, *bitmap, opacity, highQuality, false);
    }
}

void VImage::DrawPicture(TCanvas& canvas, const RECT& r, uint8_t opacity, bool highQuality, bool soleRect)
{
    // A mirrored rectangle has a negative width or height. It therefore never counts as scaled and
    // goes to DrawBitmapHighQuality with its edges exchanged; the scaled path needs positive sizes
    // for its bitmap and for AlphaBlend.
    const int w = r.right - r.left, h = r.bottom - r.top;
    // A bitmap drawn on through Canvas changes without telling: it is scaled as it is, each time.
    const bool scaled = !FBitmapIsGraphic && w > 0 && h > 0 && (w != GraphicWidth() || h != GraphicHeight());
    if (!scaled) {
        if (const TBitmap* bitmap = PictureBitmap()) DrawBitmapHighQuality(canvas, r, *bitmap, opacity, highQuality, false);
        return;
    }
    // One scaled copy is kept, valid for a single size and filter. A 400 x 300 picture drawn at
    // 200 x 150 is scaled on the first paint and just blended on later ones, until the size or
    // Smooth changes.
    if (!FScaled || FScaled->Width() != w || FScaled->Height() != h || FScaledHighQuality != highQuality) {
        const TBitmap* bitmap = PictureBitmap();
        if (!bitmap) return;
        auto copy = std::make_unique<TBitmap>(w, h, TPixelFormat::pf32bit);
        if (!ResampleBitmap(*bitmap, *copy)) {
            // Where ResampleBitmap declines, GDI+ scales instead, onto pixels cleared to full
            // transparency so that the picture's alpha survives.
            std::memset(copy->ScanLine(0), 0, size_t(copy->Stride()) * size_t(h));
            {
                TBitmapSurface surface(*copy);
                if (!surface.Valid()) return;
                // Drawn at full opacity: the control's own opacity is applied in the blend below,
                // so changing it does not call for a new scaled copy.
                DrawBitmapHighQuality(surface.Graphics(), RECT{0, 0, w, h}, *bitmap, 255, highQuality, false);
            }
            copy->SetAlphaFormat(TAlphaFormat::afPremultiplied);
        }
        FScaled = std::move(copy);
        FScaledHighQuality = highQuality;
        // Only the drawn size is kept: a new size decodes the picture again.
        if (soleRect && !FDrawCache) FBitmap.reset();
    }
    // AC_SRC_ALPHA expects premultiplied pixels; the constant alpha is multiplied in on top of
    // them.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity, AC_SRC_ALPHA};
    AlphaBlend(canvas.Handle(), r.left, r.top, w, h, FScaled->Canvas().Handle(), 0, 0, w, h, blend);
}

// The copies and the flag must go before Changed, whose AdjustSize would otherwise measure the
// bitmap made by Canvas instead of the new picture.
void VImage::PictureChanged()
{
    FScaled.reset();
    FBitmap.reset();
    FBitmapIsGraphic = false;
    Changed();
}

void VImage::Changed()
{
    if (FAutoSize) AdjustSize();
    if (!FDrawing) Invalidate();
}

// Takes over the graphic's size only where the alignment leaves it free. For a 64 x 48 picture in
// a control aligned to the top and 300 wide, the width stays 300 and the height becomes 48.
// Without a graphic the size is kept.
void VImage::AdjustSize()
{
    if (!HasGraphic() || GraphicWidth() < 1 || GraphicHeight() < 1) return;
    // The aligned direction belongs to the parent's layout.
    const TAlign align = Align();
    const bool widthFree = align == TAlign::None || align == TAlign::Left || align == TAlign::Right;
    const bool heightFree = align == TAlign::None || align == TAlign::Top || align == TAlign::Bottom;
    SetBounds(Left(), Top(), widthFree ? GraphicWidth() : Width(), heightFree ? GraphicHeight() : Height());
}

void VImage::SetAutoSize(bool value)
{
    if (value == FAutoSize) return;
    FAutoSize = value;
    if (value) AdjustSize();
}

void VImage::SetDrawMode(TDrawMode mode)
{
    if (mode == FDrawMode) return;
    FDrawMode = mode;
    InvalidateControl();
}

void VImage::SetOpacity(int value)
{
    if (value < 0 || value > 255 || value == FOpacity) return;
    FOpacity = value;
    InvalidateControl();
}

void VImage::SetSmooth(bool value)
{
    if (value == FSmoothPicture) return;
    FSmoothPicture = value;
    // The scaled copy needs no reset here: DrawPicture compares its filter and replaces it on the
    // next paint.
    Invalidate();
}

void VImage::SetFlipX(bool value)
{
    if (value == FFlipX) return;
    FFlipX = value;
    Invalidate();
}

void VImage::SetFlipY(bool value)
{
    if (value == FFlipY) return;
    FFlipY = value;
    Invalidate();
}

void VImage::SetInflationValue(int value)
{
    if (value == FInflationValue) return;
    FInflationValue = value;
    InvalidateControl();
}

void VImage::SetRotationAngle(int value)
{
    if (value == FRotationValue) return;
    FRotationValue = value;
    InvalidateControl();
}

void VImage::SetTransparent(bool value)
{
    if (value == FTransparent) return;
    FTransparent = value;
    Changed();
}

void VImage::SetTransparentGraphic(bool value)
{
    FTransparentGraphic = value;
    Changed();
}

void VImage::SetDrawCache(bool value)
{
    if (value == FDrawCache) return;
    FDrawCache = value;
    UpdateCache();
}

// Creates, resizes or frees the off-screen copy but draws nothing into it; its content comes from
// Paint. Its size has to follow the control's, since Paint uses control coordinates in it, which
// is why Resize calls this too.
void VImage::UpdateCache()
{
    if (!FDrawCache) {
        FCached.reset();
        return;
    }
    if (!FCached) {
        FCached = std::make_unique<TBitmap>(0, 0, TPixelFormat::pf32bit);
        FCached->SetAlphaFormat(TAlphaFormat::afPremultiplied);
    }
    FCached->SetSize(Width(), Height());
}

void VImage::Resize()
{
    TGraphicControl::Resize();
    if (FDrawCache) UpdateCache();
}

TCanvas& VImage::Canvas()
{
    if (!FBitmapIsGraphic) {
        auto bitmap = std::make_unique<TBitmap>();
        if (FPicture->Empty()) bitmap->SetSize(Width(), Height());
        else if (FPicture->Format() == TPictureFormat::Bmp) bitmap->Assign(*FPicture);
        else throw EInvalidOperation(L"Can only modify an image if it contains a bitmap");
        // Reached only if nothing was thrown, so a refused format leaves the picture and its
        // copies as they were. The flag is set before Changed so that AutoSize measures the new
        // bitmap. Later calls skip this block and invalidate nothing: whoever draws on the canvas
        // has to ask for the repaint.
        FBitmap = std::move(bitmap);
        FBitmapIsGraphic = true;
        Changed();
    }
    return FBitmap->Canvas();
}

TCanvas& VImage::CachedCanvas()
{
    // Without the off-screen copy this has the effects of Canvas, including its exception for
    // pictures that are not bitmaps.
    return FCached ? FCached->Canvas() : Canvas();
}

void VImage::Inflate(int up, int right, int down, int left)
{
    // All four edges move in one SetBounds call. Inflate(1, 2, 3, 4) on a 100 x 50 control at (10,
    // 10) gives 106 x 54 at (6, 9).
    SetBounds(Left() - left, Top() - up, Width() + right + left, Height() + up + down);
}

void VImage::InvalidateControl()
{
    Invalidate();
    Update();
}

} // namespace Varn::Visual::Image
