// The blur material on real windows: without a wallpaper it paints its background colour (not
// black), a wallpaper file gives a plain picture of the desktop and a blurred one kept at a tenth
// of its size, a file that cannot be decoded leaves the previous pictures and clears the building
// flag, the screenshot is built once within two seconds and kept reduced, the pictures follow a
// change of the monitor layout, and in timer mode the material redraws only when its picture or
// its place changed.
#include <string>
#include <vector>
#include "Application.h"
#include "ControlsSupport.h"
#include "CountedWaits.h"
#include "FileBytes.h"
#include "Quen.BlurMaterial.h"
#include "Quen.ThemeManager.h"

using namespace Platform;
using namespace ControlsTest;
using namespace Quen::BlurMaterial;
using Quen::Types::QNBlurVersion;
using Quen::Types::QNGlassRefreshMode;

namespace {

class BlurWindow : public KitControls {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        Root = std::wstring(temp) + L"blur_window_" + std::to_wstring(GetCurrentProcessId());
        for (const wchar_t* part : {L"", L"\\Microsoft", L"\\Microsoft\\Windows", L"\\Microsoft\\Windows\\Themes"})
            CreateDirectoryW((Root + part).c_str(), nullptr);
        Wallpaper = Root + L"\\Microsoft\\Windows\\Themes\\TranscodedWallpaper";
        Hooks().AppDataFolder = [this] { return Root; };
        Hooks().WindowsVersion = [] { return 10.0f; };
        ReleasePictures();
        Form = ShownForm(400, 300, 0x00404040);
    }
    void TearDown() override
    {
        Form.reset();
        Hooks() = {};
        ReleasePictures();
        DeleteFileW(Wallpaper.c_str());
        for (const wchar_t* part : {L"\\Microsoft\\Windows\\Themes", L"\\Microsoft\\Windows", L"\\Microsoft", L""})
            RemoveDirectoryW((Root + part).c_str());
    }
    QNBlurMaterial* NewMaterial(QNBlurVersion version)
    {
        auto* m = new QNBlurMaterial(Form.get());
        m->SetBounds(20, 20, 200, 150);
        m->SetVersion(version);
        m->SetParent(Form.get());
        Application().ProcessMessages();
        return m;
    }
    // A one-colour bitmap file as the wallpaper.
    void WriteWallpaper(TColor color, bool corrupt = false)
    {
        TBitmap b(64, 48, TPixelFormat::pf24bit);
        b.Canvas().Brush().SetColor(color);
        b.Canvas().FillRect(RECT{0, 0, 64, 48});
        std::vector<uint8_t> bytes = BitmapFileBytes(b);
        if (corrupt) bytes.resize(20);
        WriteFileBytes(Wallpaper, bytes);
    }
    std::wstring Root, Wallpaper;
    TOwnedPtr<TForm> Form;
};

} // namespace

TEST_F(BlurWindow, WithoutAWallpaperTheMaterialPaintsItsBackgroundColour)
{
    for (QNBlurVersion version : {QNBlurVersion::WallpaperBlurred, QNBlurVersion::Wallpaper, QNBlurVersion::None}) {
        QNBlurMaterial* m = NewMaterial(version);
        EXPECT_FALSE(Building());
        EXPECT_FALSE(WallpaperPicture().Exists());
        EXPECT_EQ(BufferPixel(m->FrontBuffer(), 100, 75), m->Background());
        EXPECT_EQ(m->Background(), TColor(0xFFFFFF));   // light theme
        m->Free();
    }
}

TEST_F(BlurWindow, AWallpaperGivesAPlainPictureAndABlurredOneKeptReduced)
{
    WriteWallpaper(0x0000FF);   // red
    QNBlurMaterial* m = NewMaterial(QNBlurVersion::WallpaperBlurred);
    const RECT desktop = VirtualDesktopRect();
    const int w = desktop.right - desktop.left, h = desktop.bottom - desktop.top;
    ASSERT_TRUE(WallpaperPicture().Exists());
    EXPECT_EQ(WallpaperPicture().Bitmap->Width(), w);
    ASSERT_TRUE(BlurredWallpaperPicture().Exists());
    EXPECT_EQ(BlurredWallpaperPicture().Bitmap->Width(), w / 10);
    EXPECT_EQ(BlurredWallpaperPicture().Bitmap->Height(), h / 10);
    EXPECT_FALSE(Building());
    // Red under a white tint of alpha 200: pink.
    const TColor seen = BufferPixel(m->FrontBuffer(), 100, 75);
    EXPECT_NEAR(int(seen & 0xFF), 255, 6);
    EXPECT_NEAR(int((seen >> 8) & 0xFF), 200, 12);
    m->SetEnableTinting(false);
    EXPECT_TRUE(NearColor(BufferPixel(m->FrontBuffer(), 100, 75), 0x0000FF, 8));

    // The same file again builds nothing; a broken file of another size ends its build and the
    // previous pictures stay.
    const uint32_t generation = BlurredWallpaperPicture().Generation;
    m->SyncroniseImage();
    EXPECT_EQ(BlurredWallpaperPicture().Generation, generation);
    WriteWallpaper(0x00FF00, true);
    m->SyncroniseImage();
    EXPECT_FALSE(Building());
    EXPECT_EQ(BlurredWallpaperPicture().Generation, generation);
    EXPECT_TRUE(NearColor(BufferPixel(m->FrontBuffer(), 100, 75), 0x0000FF, 8));
}

TEST_F(BlurWindow, TheScreenshotIsBuiltOnceWithinTwoSecondsAndKeptReduced)
{
    QNBlurMaterial* m = NewMaterial(QNBlurVersion::Screenshot);
    ASSERT_TRUE(ScreenshotPicture().Exists());
    EXPECT_FALSE(Building());
    const RECT desktop = VirtualDesktopRect();
    EXPECT_EQ(ScreenshotPicture().Bitmap->Width(), (desktop.right - desktop.left) / 8);
    const uint32_t generation = ScreenshotPicture().Generation;
    m->SyncroniseImage();
    m->SyncroniseImage();
    EXPECT_EQ(ScreenshotPicture().Generation, generation);
    // A second material finds the picture already built.
    QNBlurMaterial* other = NewMaterial(QNBlurVersion::Screenshot);
    EXPECT_EQ(ScreenshotPicture().Generation, generation);
    other->Free();
    // Each picture keeps its own build time: a wallpaper build leaves the screenshot's alone.
    const uint64_t builtAt = ScreenshotPicture().BuiltAt;
    WriteWallpaper(0x0000FF);
    BuildWallpaperImages();
    ASSERT_TRUE(WallpaperPicture().Exists());
    EXPECT_EQ(ScreenshotPicture().BuiltAt, builtAt);
    EXPECT_GE(WallpaperPicture().BuiltAt, builtAt);
}

TEST_F(BlurWindow, ThePicturesFollowAChangeOfTheMonitorLayout)
{
    QNBlurMaterial* m = NewMaterial(QNBlurVersion::Screenshot);
    const uint32_t shots = ScreenshotPicture().Generation;
    const RECT real = VirtualDesktopRect();
    // A monitor of 1920 pixels joins on the left: the desktop's origin moves left of the primary.
    const RECT wider{real.left - 1920, real.top, real.right, real.bottom};
    Hooks().DesktopRect = [wider] { return wider; };
    m->SyncroniseImage();   // within two seconds of the last build, yet built again
    EXPECT_EQ(ScreenshotPicture().Generation, shots + 1);
    EXPECT_EQ(ScreenshotPicture().Desktop.left, wider.left);
    EXPECT_EQ(ScreenshotPicture().Bitmap->Width(), (wider.right - wider.left) / 8);

    WriteWallpaper(0x0000FF);
    m->SetVersion(QNBlurVersion::WallpaperBlurred);
    ASSERT_TRUE(BlurredWallpaperPicture().Exists());
    const uint32_t walls = BlurredWallpaperPicture().Generation;
    EXPECT_EQ(WallpaperPicture().Bitmap->Width(), wider.right - wider.left);
    // The primary monitor's wallpaper lies right of the new one in the picture: the material,
    // on the primary monitor, still shows it (the plain picture: the blurred one is darkened
    // near the new monitor's black).
    m->SetEnableTinting(false);
    m->SetVersion(QNBlurVersion::Wallpaper);
    EXPECT_TRUE(NearColor(BufferPixel(m->FrontBuffer(), 100, 75), 0x0000FF, 8));
    Hooks().DesktopRect = nullptr;
    m->SyncroniseImage();
    EXPECT_EQ(BlurredWallpaperPicture().Generation, walls + 1);
    EXPECT_EQ(WallpaperPicture().Bitmap->Width(), real.right - real.left);
}

TEST_F(BlurWindow, InTimerModeItRedrawsOnlyWhenThePictureOrItsPlaceChanged)
{
    QNBlurMaterial* m = NewMaterial(QNBlurVersion::None);
    m->SetRefreshMode(QNGlassRefreshMode::Timer);
    // Its ticks counted: what a tick does is done when the count moves.
    int ticks = 0;
    const TNotifyEvent synchronise = m->Tick()->OnTimer;
    m->Tick()->SetOnTimer([&ticks, synchronise](TObject* sender) {
        synchronise(sender);
        ++ticks;
    });
    auto pumpTicks = [&](int count) {
        const int until = ticks + count;
        return TestSupport::PumpUntilCounted([&] { return ticks >= until; });
    };
    ASSERT_TRUE(pumpTicks(1));   // the first brings what it shows up to date
    const int redraws = m->SyncRedraws();
    ASSERT_TRUE(pumpTicks(20));
    EXPECT_EQ(m->SyncRedraws(), redraws);
    Form->SetBounds(Form->Left() + 10, Form->Top(), Form->Width(), Form->Height());
    ASSERT_TRUE(pumpTicks(1));
    EXPECT_EQ(m->SyncRedraws(), redraws + 1);
    ASSERT_TRUE(pumpTicks(20));
    EXPECT_EQ(m->SyncRedraws(), redraws + 1);
    m->SetRefreshMode(QNGlassRefreshMode::Manual);
}
