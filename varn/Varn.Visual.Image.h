// The helper library's picture control: a graphic control (no window of its own) that paints its
// picture onto its parent's surface, placed in its bounds by a draw mode, with an overall opacity,
// optional mirroring, an inflation margin and an optional off-screen copy. GIF pictures draw their
// first frame: their animation settings are kept and stored, but nothing animates.
#pragma once
#include <memory>
#include <vector>
#include <windows.h>
#include "Controls.h"
#include "Drawing.h"
#include "Graphics.h"
#include "Varn.Components.h"

namespace Varn::Visual::Image {

using Platform::TDrawMode;

// The animation settings of a GIF picture (both always stored).
class VImageGif : public Varn::Components::TMPersistent {
    PLATFORM_CLASS_INFO
public:
    static constexpr int DefaultSpeed = 100;   // percent, the platform's GIF default
    explicit VImageGif(Platform::TPersistent* owner = nullptr) noexcept : TMPersistent(owner) {}
    bool Enable() const noexcept { return FEnable; }
    void SetEnable(bool value) noexcept { FEnable = value; }
    int AnimationSpeed() const noexcept { return FSpeed; }
    void SetAnimationSpeed(int value) noexcept { FSpeed = value; }

private:
    bool FEnable = false;
    int FSpeed = DefaultSpeed;
};

// Where a picture of pictureWidth x pictureHeight is drawn in a control of width x height: the
// placement of the draw mode in (0, 0, width, height) (several rectangles for Tile), or that
// rectangle alone when the picture has no pixels; each rectangle then grows by inflation on every
// side, and its left and right (flipX) or top and bottom (flipY) edges are swapped, which draws the
// picture mirrored in the same place.
std::vector<RECT> ImageDrawRects(int pictureWidth, int pictureHeight, int width, int height, TDrawMode mode,
                                 int inflation = 0, bool flipX = false, bool flipY = false);

class VImage : public Platform::TGraphicControl {
    PLATFORM_CLASS_INFO
public:
    explicit VImage(Platform::TComponent* owner);
    ~VImage() override;

    Platform::TPicture* Picture() const noexcept { return FPicture.get(); }
    void SetPicture(const Platform::TPicture& picture) { FPicture->Assign(picture); }
    TDrawMode DrawMode() const noexcept { return FDrawMode; }
    void SetDrawMode(TDrawMode mode);
    // 0 (invisible) to 255 (opaque); other values are ignored.
    int Opacity() const noexcept { return FOpacity; }
    void SetOpacity(int value);
    // Scaling with bilinear interpolation (on) or GDI+'s high-quality filter (off).
    bool Smooth() const noexcept { return FSmoothPicture; }
    void SetSmooth(bool value);
    bool FlipX() const noexcept { return FFlipX; }
    void SetFlipX(bool value);
    bool FlipY() const noexcept { return FFlipY; }
    void SetFlipY(bool value);
    // Pixels by which every drawn rectangle grows on each side.
    int InflationValue() const noexcept { return FInflationValue; }
    void SetInflationValue(int value);
    // Kept and stored; drawing ignores it.
    int RotationAngle() const noexcept { return FRotationValue; }
    void SetRotationAngle(int value);
    bool Transparent() const noexcept { return FTransparent; }
    void SetTransparent(bool value);
    // The picture counts as transparent (the control is never opaque then).
    bool TransparentGraphic() const noexcept { return FTransparentGraphic; }
    void SetTransparentGraphic(bool value);
    // Keeps an off-screen copy of what the control draws (CachedCanvas).
    bool DrawCache() const noexcept { return FDrawCache; }
    void SetDrawCache(bool value);
    VImageGif* GifSettings() const noexcept { return FGifSettings.get(); }
    void SetGifSettings(const VImageGif& settings) { FGifSettings->Assign(settings); }
    // Stored only: pictures load in one piece.
    bool IncrementalDisplay() const noexcept { return FIncrementalDisplay; }
    void SetIncrementalDisplay(bool value) noexcept { FIncrementalDisplay = value; }
    // The control takes the picture's size (in the directions its alignment leaves free).
    bool AutoSize() const noexcept { return FAutoSize; }
    void SetAutoSize(bool value);

    // The surface of the picture's bitmap, to draw on. An empty picture first becomes a bitmap of
    // the control's size, and a BMP picture a bitmap of its pixels; any other picture raises
    // EInvalidOperation. The bitmap is the control's picture until Picture changes.
    Platform::TCanvas& Canvas();
    // The off-screen copy's surface while the copy exists, else Canvas.
    Platform::TCanvas& CachedCanvas();
    bool CacheCreated() const noexcept { return FCached != nullptr; }
    // Grows the control: its top and left edges move out by up and left, its width grows by
    // right + left and its height by up + down.
    void Inflate(int up, int right, int down, int left);
    // Invalidates the control and paints it at once.
    void InvalidateControl();
    // Whether the control covers its whole area with opaque pixels, so that what lies behind it
    // need not be painted: a picture that is not transparent, placed over the whole control.
    bool Opaque() const;
    // Where the picture is drawn now (ImageDrawRects with the control's settings).
    std::vector<RECT> DrawRects() const;

protected:
    void Paint(Platform::TCanvas& canvas) override;
    void Resize() override;
    // The picture as the bitmap that is drawn (for subclasses that inspect it), null while there
    // is nothing to draw. Made once per change of the picture; a picture drawn at another size
    // keeps only its scaled copy, and this one is made again when asked.
    const Platform::TBitmap* PictureBitmap();
    // The picture at the size it was last drawn when that is not its own size; null before.
    const Platform::TBitmap* ScaledBitmap() const noexcept { return FScaled.get(); }

private:
    bool HasGraphic() const noexcept;
    int GraphicWidth() const noexcept;
    int GraphicHeight() const noexcept;
    bool GraphicTransparent() const noexcept;
    void PictureChanged();
    // What follows every change of the picture or of its transparency: the size with AutoSize,
    // and a repaint unless one is running.
    void Changed();
    void AdjustSize();
    void UpdateCache();
    // Draws the picture into r. A picture drawn at another size than its own is scaled once into
    // FScaled, which is then what every paint blends: scaling it again on each paint is slow
    // (GDI+'s high-quality filter most of all). soleRect: r is all the control draws, so the
    // full-size copy can go once the scaled one exists.
    void DrawPicture(Platform::TCanvas& canvas, const RECT& r, uint8_t opacity, bool highQuality, bool soleRect);

    std::unique_ptr<Platform::TPicture> FPicture;
    // The picture converted for drawing, or the bitmap Canvas made (then FBitmapIsGraphic).
    std::unique_ptr<Platform::TBitmap> FBitmap;
    bool FBitmapIsGraphic = false;
    bool FIncrementalDisplay = false;
    bool FTransparent = true;
    bool FDrawing = false;
    TDrawMode FDrawMode = TDrawMode::CenterFit;
    std::unique_ptr<VImageGif> FGifSettings;
    int FOpacity = 255;
    bool FSmoothPicture = true;
    bool FTransparentGraphic = false;
    int FInflationValue = 0;
    int FRotationValue = 0;
    bool FDrawCache = false;
    std::unique_ptr<Platform::TBitmap> FCached;   // the off-screen copy while DrawCache is on
    std::unique_ptr<Platform::TBitmap> FScaled;   // the picture at the size it is drawn
    bool FScaledHighQuality = false;
    bool FFlipX = false, FFlipY = false;
    bool FAutoSize = false;
};

} // namespace Varn::Visual::Image
