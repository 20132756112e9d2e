// The kit's frosted-glass backdrop: a control that paints the part of a blurred picture of the
// desktop (the wallpaper, blurred or plain, or a screenshot) that lies behind it on the screen,
// tinted with the theme's background colour. The pictures are built once per process and shared
// by every material; the blurred ones are kept at the reduced size they were blurred at and
// stretched only where a material paints. The popup menu's window holds one as its only child.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Quen.Colors.h"
#include "Quen.Controls.h"
#include "Quen.Types.h"

namespace Platform { class TTimer; }

namespace Quen::BlurMaterial {

using Quen::Colors::TColor;
using Quen::Types::QNBlurVersion;
using Quen::Types::QNGlassRefreshMode;
using Platform::TDrawMode;

enum class TWallpaperStyle { wsFill, wsFit, wsStretch, wsTile, wsCenter, wsSpan };

// ---- The wallpaper and the screen (free helpers) ---------------------------------------------------

// Where the wallpaper files are looked for. Tests point the folder and the Windows version
// elsewhere; an empty member means the real one.
struct QNBlurHooks {
    std::function<std::wstring()> AppDataFolder;   // the per-user AppData folder
    std::function<float()> WindowsVersion;
    std::function<RECT()> DesktopRect;             // the virtual desktop (a changed monitor layout)
};
QNBlurHooks& Hooks();

// The transcoded wallpaper of monitor Index (its number, from 0), or the single wallpaper when
// SingleMonitor or when that monitor has no file of its own; Windows 7 and older keep one JPEG.
// Empty when the AppData folder is unknown (then there is no wallpaper).
std::wstring WallpaperFilePath(int Index, bool SingleMonitor);
// The size of the single wallpaper file; -1 when it is missing.
int32_t WallpaperStamp();
// The style from the desktop settings' "WallpaperStyle" and "TileWallpaper" texts (nothing: the
// value is missing).
TWallpaperStyle WallpaperStyleFrom(const std::optional<std::wstring>& WallpaperStyle,
                                   const std::optional<std::wstring>& TileWallpaper);
TWallpaperStyle ReadWallpaperStyle();
TDrawMode WallpaperDrawMode(TWallpaperStyle Style);
// The extension of the spanned wallpaper's source file from the bytes of "TranscodedImageCache"
// (one byte per character), lower case; and the same read from the registry.
std::wstring SpanExtensionFromCache(const std::vector<uint8_t>& Cache);
std::wstring SpanImageExtension();

// The kind of a file by its first bytes: 1 BMP, 2 PNG, 3 JPEG, 4 GIF, 6 TIFF, 7 MP3, 9 FLAC,
// 10 MIDI, 11 Ogg, 12 AU, 13 M3U, 14 executable, 15 compound document, 16 ZIP, 17 gzip, 18 7z,
// 19 CAB, 20 tar, 21 RAR, 22 lzip, 23 disc image, 24 PDF, 25 help file, 26 compiled help; 0 for
// none (or no file).
int DetectFileKind(const std::wstring& Path);
int DetectFileKindOfBytes(const uint8_t* Bytes, size_t Count);

// The virtual desktop (every monitor).
RECT VirtualDesktopRect();
// The part of a picture of the virtual desktop Desktop that lies under the screen rectangle
// Control, in the picture's coordinates (0, 0 is the desktop's top-left corner), clipped to the
// picture; empty when nothing of the control is on the desktop.
RECT PictureSourceRect(const RECT& Control, const RECT& Desktop);
// Copies the screen into the bitmap: the virtual desktop for Index -2, the primary monitor for
// -1, monitor Index otherwise.
void CaptureScreen(Platform::TBitmap& Bitmap, int Index);

// ---- The shared pictures -----------------------------------------------------------------------

// One picture of the virtual desktop. A blurred picture is kept reduced: Bitmap covers Desktop at
// 1 / Factor of its size.
struct QNDesktopPicture {
    std::unique_ptr<Platform::TBitmap> Bitmap;
    RECT Desktop{};           // the virtual desktop the picture was made of
    int Factor = 1;
    uint64_t BuiltAt = 0;     // monotonic milliseconds of the build
    uint32_t Generation = 0;  // counts builds of this picture
    bool Exists() const noexcept { return Bitmap && !Bitmap->Empty(); }
};

// The pictures of the process, for the materials and for tests.
const QNDesktopPicture& BlurredWallpaperPicture();
const QNDesktopPicture& WallpaperPicture();
const QNDesktopPicture& ScreenshotPicture();
bool Building() noexcept;
// Builds both wallpaper pictures; a missing file or an error while reading it leaves the
// previous pictures as they were.
void BuildWallpaperImages();
void BuildScreenshotImage();
// Forgets every picture (tests).
void ReleasePictures() noexcept;

// ---- The control ---------------------------------------------------------------------------------

class QNBlurMaterial : public Quen::Controls::QNWindowsControl {
    PLATFORM_CLASS_INFO
public:
    explicit QNBlurMaterial(Platform::TComponent* owner);
    ~QNBlurMaterial() override;

    QNBlurVersion Version() const noexcept { return FVersion; }
    void SetVersion(QNBlurVersion value);
    QNGlassRefreshMode RefreshMode() const noexcept { return FRefreshMode; }
    void SetRefreshMode(QNGlassRefreshMode value);
    bool EnableTinting() const noexcept { return FEnableTinting; }
    void SetEnableTinting(bool value);
    int DarkTintOpacity() const noexcept { return FDarkTintOpacity; }
    void SetDarkTintOpacity(int value);
    int WhiteTintOpacity() const noexcept { return FWhiteTintOpacity; }
    void SetWhiteTintOpacity(int value);
    Quen::Colors::QNColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    void SetCustomColors(const Quen::Colors::QNColorSets& value);
    const Quen::Colors::QNColorSet& DrawColors() const noexcept { return *FDrawColors; }
    Platform::TTimer* Tick() const noexcept { return FTick.get(); }

    // Brings the picture of the version up to date, then redraws (in timer mode only when the
    // picture or the control's place on the screen changed).
    void SyncroniseImage();
    // Builds the picture of the version now.
    void RebuildImage();
    Quen::Colors::TColor Background() override;
    // How often the material redrew from a synchronisation (tests).
    int SyncRedraws() const noexcept { return FSyncRedraws; }

protected:
    void PaintBuffer() override;
    void UpdateColors() override;
    void HandleCreated() override;
    void InteractionStateChanged(Quen::Colors::QNControlState) override {}
    void WndProc(Platform::TMessage& message) override;
    void BeforeDestruction() override;

private:
    const QNDesktopPicture* CurrentPicture() const noexcept;
    void SyncroniseImage(bool fromTimer);
    QNGlassRefreshMode FRefreshMode = QNGlassRefreshMode::Automatic;
    Platform::TOwnedPtr<Platform::TTimer> FTick;
    QNBlurVersion FVersion = QNBlurVersion::WallpaperBlurred;
    int FDarkTintOpacity = 75;
    int FWhiteTintOpacity = 200;
    std::unique_ptr<Quen::Colors::QNColorSets> FCustomColors;
    std::unique_ptr<Quen::Colors::QNColorSet> FDrawColors;
    bool FEnableTinting = true;
    // What the last synchronised redraw showed: the picture's build and the control's place.
    uint32_t FShownGeneration = 0;
    const QNDesktopPicture* FShownPicture = nullptr;
    RECT FShownScreenRect{};
    int FSyncRedraws = 0;
};

} // namespace Quen::BlurMaterial
