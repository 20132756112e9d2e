#include "Quen.BlurMaterial.h"
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include "Errors.h"
#include "Forms.h"
#include "GdiPlus.h"
#include "Handles.h"
#include "Quen.Files.h"
#include "Quen.Graphics.h"
#include "Quen.ThemeManager.h"
#include "Registry.h"
#include "Screen.h"
#include "Streams.h"
#include "Timers.h"

using namespace Platform;

namespace Quen::BlurMaterial {

namespace {

constexpr const wchar_t* DesktopKey = L"Control Panel\\Desktop";

// A folder of that name counts as missing, since callers go on to open the path as a file.
bool FileExists(const std::wstring& path)
{
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

float WindowsVersionNow()
{
    return Hooks().WindowsVersion ? Hooks().WindowsVersion() : Quen::ThemeManager::GetWindowsVersion();
}

// Milliseconds since Windows started: changing the clock does not affect it, so the age of a
// screenshot never comes out negative.
uint64_t MonotonicMs() noexcept
{
    return GetTickCount64();
}

// The process-wide pictures. The building flag keeps paints away from a picture being replaced
// and a second build from starting inside the first.
struct TPictures {
    QNDesktopPicture Blurred, Plain, Screenshot;
    bool Building = false;
    int32_t Stamp = 0;   // the wallpaper file's size at the last wallpaper build
};
TPictures& Pictures()
{
    static TPictures pictures;
    return pictures;
}

// Sets the building flag for its life: cleared on every way out of a build.
class TBuildingScope {
public:
    // Sets the flag without looking at it, so a build tests Building before it makes this object.
    // Otherwise an inner build would clear the flag while the outer one was still at work.
    TBuildingScope() noexcept { Pictures().Building = true; }
    TBuildingScope(const TBuildingScope&) = delete;
    TBuildingScope& operator=(const TBuildingScope&) = delete;
    ~TBuildingScope() { Pictures().Building = false; }
};

// Takes ownership of the bitmap and drops the one before it. Desktop must be the rectangle the
// bitmap was made from, because LayoutChanged and PaintBuffer both measure against it.
void SetPicture(QNDesktopPicture& picture, std::unique_ptr<TBitmap> bitmap, const RECT& desktop, int factor)
{
    picture.Bitmap = std::move(bitmap);
    picture.Desktop = desktop;
    picture.Factor = factor;
    picture.BuiltAt = MonotonicMs();
    // The picture's address stays the same across rebuilds, so this number is how SyncroniseImage
    // tells a new picture from the one it last showed.
    ++picture.Generation;
}

bool SameRect(const RECT& a, const RECT& b) noexcept
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A picture made of another monitor layout than today's.
bool LayoutChanged(const QNDesktopPicture& picture)
{
    // A picture that was never built does not count as changed; its callers have their own test
    // for that case.
    return picture.Exists() && !SameRect(picture.Desktop, VirtualDesktopRect());
}

// Reads the whole file into memory and decodes it from there. Errors in opening, reading or
// decoding pass to the caller; BuildWallpaperImages catches them.
std::unique_ptr<TPicture> LoadPictureFile(const std::wstring& path)
{
    TFileStream file(path, TFileMode::OpenRead);
    std::vector<uint8_t> bytes(size_t(std::max<int64_t>(file.Size(), 0)));
    if (!bytes.empty()) file.ReadBuffer(bytes.data(), bytes.size());
    auto picture = std::make_unique<TPicture>();
    picture->LoadFromBuffer(bytes.data(), bytes.size());
    return picture;
}

std::wstring LowerTrimmed(std::wstring text)
{
    // Everything up to the space character is blank here, so control characters and closing zeros
    // go too.
    auto blank = [](wchar_t c) { return c <= L' '; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    size_t start = 0;
    while (start < text.size() && blank(text[start])) ++start;
    text.erase(0, start);
    // Zeros inside the text go as well. SpanExtensionFromCache relies on this: the UTF-16 bytes 2E
    // 00 6A 00 70 00 67 00, widened one by one, become ".jpg".
    text.erase(std::remove(text.begin(), text.end(), L'\0'), text.end());
    for (wchar_t& c : text) c = wchar_t(std::towlower(c));
    return text;
}

// Accepts a whole decimal number with an optional sign and blanks around it: " +6 " gives 6, while
// "6px", "-" and an empty text give nothing.
std::optional<int> StrictInteger(const std::wstring& text)
{
    std::wstring t = LowerTrimmed(text);
    // The sign counts toward the ten characters. Ten digits can still exceed a 32-bit long; wcstol
    // then returns the largest or smallest long instead of wrapping.
    if (t.empty() || t.size() > 10) return std::nullopt;
    size_t i = (t[0] == L'-' || t[0] == L'+') ? 1 : 0;
    if (i == t.size()) return std::nullopt;
    for (size_t k = i; k < t.size(); ++k)
        if (t[k] < L'0' || t[k] > L'9') return std::nullopt;
    return int(std::wcstol(t.c_str(), nullptr, 10));
}

} // namespace

// Returns the one shared set by reference, so a function assigned to it takes effect at the next
// call. A hook left empty means the real system is asked.
QNBlurHooks& Hooks()
{
    static QNBlurHooks hooks;
    return hooks;
}

// ---- The wallpaper and the screen ------------------------------------------------------------------

std::wstring WallpaperFilePath(int Index, bool SingleMonitor)
{
    const std::wstring appData = Hooks().AppDataFolder
                                     ? Hooks().AppDataFolder()
                                     : Quen::Files::GetUserFolderPath(Quen::Files::TKitUserFolderKind::AppData);
    // Without the folder a path would start at the root of the current drive.
    if (appData.empty()) return {};
    // Up to version 6.1 there is one file, with an extension. Later versions can keep one file per
    // monitor beside a common one, both without an extension.
    const std::wstring themes = appData + L"\\Microsoft\\Windows\\Themes\\";
    if (WindowsVersionNow() <= 6.1f) return themes + L"TranscodedWallpaper.jpg";
    wchar_t number[16];
    // The number is padded to three digits: index 1 gives "Transcoded_001".
    std::swprintf(number, 16, L"%03d", Index);
    const std::wstring own = themes + L"Transcoded_" + number;
    // The monitor's own file is used when there are several monitors and it exists. The common
    // path is returned without a look at the disk, so the builder tests it before loading.
    if (SingleMonitor || !FileExists(own)) return themes + L"TranscodedWallpaper";
    return own;
}

// The wallpaper file's size serves as its fingerprint. A missing file gives -1, which differs from
// the initial stamp 0, so the first synchronisation still attempts a build; that build records -1
// and later ones leave it alone.
int32_t WallpaperStamp()
{
    // Index 999 leads to the common file unless a file Transcoded_999 exists, so the stamp does
    // not follow the files of the single monitors.
    const std::wstring path = WallpaperFilePath(999, false);
    if (path.empty()) return -1;
    const int64_t size = Quen::Files::GetFileSizeByPath(path);
    return size < 0 ? -1 : int32_t(size);
}

// Turns the two registry texts into a style. TileWallpaper matters for style 0 alone: "0" with "1"
// is tile, "0" with "0" or nothing is centre. A missing, non-numeric or unlisted style gives
// stretch.
TWallpaperStyle WallpaperStyleFrom(const std::optional<std::wstring>& WallpaperStyle,
                                   const std::optional<std::wstring>& TileWallpaper)
{
    const std::optional<int> style = WallpaperStyle ? StrictInteger(*WallpaperStyle) : std::nullopt;
    if (!style) return TWallpaperStyle::wsStretch;
    bool tile = false;
    if (TileWallpaper) {
        // A number is true unless it is 0; other text is true when it reads "true" in any letter
        // case, with blanks around it ignored.
        if (auto n = StrictInteger(*TileWallpaper)) tile = *n != 0;
        else tile = LowerTrimmed(*TileWallpaper) == L"true";
    }
    switch (*style) {
    case 0: return tile ? TWallpaperStyle::wsTile : TWallpaperStyle::wsCenter;
    case 6: return TWallpaperStyle::wsFit;
    case 10: return TWallpaperStyle::wsFill;
    case 22: return TWallpaperStyle::wsSpan;
    default: return TWallpaperStyle::wsStretch;
    }
}

TWallpaperStyle ReadWallpaperStyle()
{
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(DesktopKey)) return TWallpaperStyle::wsStretch;
    // Both values are optional, and a failure to read one must not lose the other, so each read
    // handles its own exceptions.
    auto read = [&](const wchar_t* name) -> std::optional<std::wstring> {
        try {
            if (!registry.ValueExists(name)) return std::nullopt;
            return registry.ReadString(name);
        } catch (const std::exception&) {
            return std::nullopt;   // not a text: counts as missing
        }
    };
    const auto style = read(L"WallpaperStyle");
    const auto tile = read(L"TileWallpaper");
    return WallpaperStyleFrom(style, tile);
}

TDrawMode WallpaperDrawMode(TWallpaperStyle Style)
{
    switch (Style) {
    case TWallpaperStyle::wsFill: return TDrawMode::Center3Fill;
    case TWallpaperStyle::wsFit: return TDrawMode::CenterFit;
    case TWallpaperStyle::wsStretch: return TDrawMode::Stretch;
    case TWallpaperStyle::wsTile: return TDrawMode::Tile;
    case TWallpaperStyle::wsCenter: return TDrawMode::Center;
    case TWallpaperStyle::wsSpan: return TDrawMode::CenterFill;
    }
    // Reached for a value outside the enumeration, which gets the same answer as an unknown style
    // in the registry.
    return TDrawMode::Stretch;
}

std::wstring SpanExtensionFromCache(const std::vector<uint8_t>& Cache)
{
    // Widens each byte to a character instead of decoding UTF-16. The separators and the dot are
    // still found, and LowerTrimmed takes out the zeros left between the letters.
    std::wstring text(Cache.begin(), Cache.end());
    const size_t slash = text.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? text : text.substr(slash + 1);
    // The dot is searched for in the last part of the path, so one in a folder name is not taken
    // for an extension: "C:\my.pics\wall" gives an empty text.
    const size_t dot = name.find_last_of(L'.');
    return dot == std::wstring::npos ? std::wstring() : LowerTrimmed(name.substr(dot));
}

// An empty result means the extension is unknown: the key or the value is missing, it could not be
// read, or the name in it has no extension.
std::wstring SpanImageExtension()
{
    if (WindowsVersionNow() <= 6.1f) return L".jpeg";
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(DesktopKey)) return {};
    try {
        DWORD type = 0;
        if (!registry.ValueExists(L"TranscodedImageCache")) return {};
        std::vector<BYTE> raw = registry.ReadRaw(L"TranscodedImageCache", type);
        return SpanExtensionFromCache(std::vector<uint8_t>(raw.begin(), raw.end()));
    } catch (const std::exception&) {
        return {};
    }
}

// Returns the kind number of the first signature that the data starts with, or 0 for no data or no
// match. The result rests on the opening bytes; file names and extensions play no part.
int DetectFileKindOfBytes(const uint8_t* Bytes, size_t Count)
{
    struct TSignature {
        int Kind;
        std::vector<uint8_t> Start;
    };
    // Tried in this order; the first match wins.
    static const std::vector<TSignature> signatures = {
        {1, {0x42, 0x4D}},
        {2, {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}},
        {3, {0xFF, 0xD8, 0xFF}}, {3, {0x49, 0x46, 0x00, 0x01}},
        {4, {0x47, 0x49, 0x46}},
        {6, {0x49, 0x49, 0x2A, 0x00}}, {6, {0x4D, 0x4D, 0x00, 0x2A}},
        {7, {0x49, 0x44, 0x33}}, {7, {0xFF, 0xFB}}, {7, {0xFF, 0xF3}}, {7, {0xFF, 0xF2}},
        {9, {0x66, 0x4C, 0x61, 0x43}},
        {10, {0x4D, 0x54, 0x68, 0x64}},
        {11, {0x4F, 0x67, 0x67, 0x53}},
        {12, {0x2E, 0x73, 0x6E, 0x64}},
        {13, {0x23, 0x45, 0x58, 0x54, 0x4D, 0x33, 0x55}},
        {14, {0x4D, 0x5A}},
        {15, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}},
        {16, {0x50, 0x4B, 0x03, 0x04}}, {16, {0x50, 0x4B, 0x05, 0x06}}, {16, {0x50, 0x4B, 0x07, 0x08}},
        {17, {0x1F, 0x8B}},
        {18, {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C}},
        {19, {0x4D, 0x53, 0x43, 0x46}},
        {20, {0x75, 0x73, 0x74, 0x61, 0x72, 0x00, 0x30, 0x30}}, {20, {0x75, 0x73, 0x74, 0x61, 0x72, 0x20, 0x20, 0x00}},
        {21, {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00}}, {21, {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x01, 0x00}},
        {22, {0x4C, 0x5A, 0x49, 0x50}},
        {23, {0x43, 0x44, 0x30, 0x30, 0x31}}, {23, {0x49, 0x73, 0x5A, 0x21}},
        {24, {0x25, 0x50, 0x44, 0x46, 0x2D}},
        {25, {0x3F, 0x5F}},
        {26, {0x49, 0x54, 0x53, 0x46, 0x03, 0x00, 0x00, 0x00}},
    };
    // No more than 16 bytes are considered, as many as DetectFileKind reads. A signature longer
    // than the data is passed over before comparing, so a short buffer is not read past its end.
    Count = std::min<size_t>(Count, 16);
    if (!Bytes || Count == 0) return 0;
    for (const TSignature& s : signatures)
        if (s.Start.size() <= Count && std::equal(s.Start.begin(), s.Start.end(), Bytes)) return s.Kind;
    return 0;
}

int DetectFileKind(const std::wstring& Path)
{
    // Full sharing lets the file be opened while another program holds it for writing or is about
    // to delete it.
    FileHandle file(CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return 0;
    uint8_t bytes[16];
    DWORD read = 0;
    if (!ReadFile(file.Get(), bytes, sizeof(bytes), &read, nullptr)) return 0;
    // A file shorter than 16 bytes passes the count really read, so the unset rest of the buffer
    // is not compared. An empty file gives 0.
    return DetectFileKindOfBytes(bytes, read);
}

// The origin can be negative: a 1920-pixel monitor to the left of the primary one makes left
// -1920. Code that draws into a bitmap of the desktop therefore has to subtract it first.
RECT VirtualDesktopRect()
{
    if (Hooks().DesktopRect) return Hooks().DesktopRect();
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// Moves a screen rectangle into the desktop picture's own coordinates and clips it there. With a
// desktop from -1920 to 1920 and a control from 1800 to 2100, it moves to 3720..4020 and is
// clipped to 3720..3840. No overlap gives an empty rectangle.
RECT PictureSourceRect(const RECT& Control, const RECT& Desktop)
{
    RECT moved = Quen::Graphics::OffsetRectBy(Control, -Desktop.left, -Desktop.top);
    const RECT picture{0, 0, Desktop.right - Desktop.left, Desktop.bottom - Desktop.top};
    RECT inside{};
    if (!IntersectRect(&inside, &moved, &picture)) return RECT{};
    return inside;
}

// Index -2 takes the whole virtual desktop, -1 the primary monitor, and other values are monitor
// indexes. The bitmap is resized to the area; an area without size leaves it empty and nothing is
// copied.
void CaptureScreen(TBitmap& Bitmap, int Index)
{
    RECT source{};
    if (Index == -2) source = VirtualDesktopRect();
    else if (Index == -1) source = Screen().PrimaryMonitor().BoundsRect;
    else source = Screen().Monitors(Index).BoundsRect;
    Bitmap.SetSize(source.right - source.left, source.bottom - source.top);
    if (Bitmap.Empty()) return;
    WindowDC screen(nullptr);
    // CAPTUREBLT brings layered windows into the copy as well.
    BitBlt(Bitmap.Canvas().Handle(), 0, 0, Bitmap.Width(), Bitmap.Height(), screen.Get(), source.left, source.top,
           SRCCOPY | CAPTUREBLT);
}

// ---- The shared pictures -----------------------------------------------------------------------

const QNDesktopPicture& BlurredWallpaperPicture() { return Pictures().Blurred; }
const QNDesktopPicture& WallpaperPicture() { return Pictures().Plain; }
const QNDesktopPicture& ScreenshotPicture() { return Pictures().Screenshot; }
bool Building() noexcept { return Pictures().Building; }

void ReleasePictures() noexcept
{
    TPictures& p = Pictures();
    p.Blurred = {};
    p.Plain = {};
    p.Screenshot = {};
    // The stamp goes back with the pictures. If it stayed, SyncroniseImage would find the
    // wallpaper unchanged, and since an absent picture is not a changed layout, nothing would be
    // built again.
    p.Stamp = 0;
}

void BuildScreenshotImage()
{
    TPictures& p = Pictures();
    // Asked before the scope object exists; a call from inside another build does nothing.
    if (p.Building) return;
    TBuildingScope building;
    const RECT desktop = VirtualDesktopRect();
    const int width = desktop.right - desktop.left, height = desktop.bottom - desktop.top;
    if (width <= 0 || height <= 0) return;
    // Each side is divided by this, with at least 4 pixels left: 1920 x 1080 becomes 240 x 135.
    constexpr int Factor = 8;
    // The desktop is read a band of rows at a time, each shrunk into the small picture at once:
    // the whole virtual desktop in one piece would cost its full size (and under Wine a second
    // copy of it) for a picture that is kept at an eighth of each side.
    auto blurred = std::make_unique<TBitmap>(std::max(width / Factor, 4), std::max(height / Factor, 4),
                                             TPixelFormat::pf24bit);
    {
        constexpr int BandRows = 8 * Factor;
        TBitmap band;
        band.SetPixelFormat(TPixelFormat::pf24bit);
        WindowDC screen(nullptr);
        for (int y = 0; y < height; y += BandRows) {
            // The last band is usually shorter: 1080 rows make 16 bands of 64 and one of 56.
            const int rows = std::min(BandRows, height - y);
            band.SetSize(width, rows);
            // Leaving here, before SetPicture, keeps the previous screenshot in use.
            if (band.Empty()) return;
            BitBlt(band.Canvas().Handle(), 0, 0, width, rows, screen.Get(), desktop.left, desktop.top + y,
                   SRCCOPY | CAPTUREBLT);
            // Both edges come from the same formula, so one band's bottom is the next one's top
            // and no row is left out. With 1080 rows shrunk to 135, the band at 64 fills rows 8 to
            // 16 and the last, at 1024, rows 128 to 135. The product is taken in 64 bits so it
            // cannot overflow.
            const int top = int(int64_t(y) * blurred->Height() / height);
            const int bottom = int(int64_t(y + rows) * blurred->Height() / height);
            if (bottom > top) blurred->Canvas().StretchDraw(RECT{0, top, blurred->Width(), bottom}, band);
        }
    }
    // Blurring after the shrink handles far fewer pixels, and the same radius reaches eight times
    // as far on the desktop.
    Quen::Graphics::GaussianBlur(*blurred, 3.0);
    SetPicture(p.Screenshot, std::move(blurred), desktop, Factor);
}

void BuildWallpaperImages()
{
    TPictures& p = Pictures();
    if (p.Building || WindowsVersionNow() <= 5.2f) return;
    TBuildingScope building;
    // Whatever ends the build, this file state is the one looked at: a missing or unreadable
    // wallpaper is not read again until it changes.
    p.Stamp = WallpaperStamp();
    try {
        const RECT desktop = VirtualDesktopRect();
        // Added to screen coordinates, these give positions in the bitmap, whose corner is 0,0
        // wherever the desktop begins.
        const int ox = -desktop.left, oy = -desktop.top;
        TBitmap full(desktop.right - desktop.left, desktop.bottom - desktop.top, TPixelFormat::pf24bit);
        if (full.Empty()) return;
        // Black remains where no monitor lies and where a picture leaves part of its monitor
        // uncovered.
        full.Canvas().Brush().SetColor(clBlack);
        full.Canvas().FillRect(RECT{0, 0, full.Width(), full.Height()});

        const TWallpaperStyle style = ReadWallpaperStyle();
        const TDrawMode mode = WallpaperDrawMode(style);
        bool drawn = false;
        // A spanned wallpaper is one picture across all monitors, so it is drawn once over the
        // whole desktop instead of monitor by monitor.
        if (style == TWallpaperStyle::wsSpan) {
            const std::wstring path = WallpaperFilePath(0, false);
            if (!FileExists(path)) return;
            const auto picture = LoadPictureFile(path);
            DrawImageWithSettings(full.Canvas(), RECT{0, 0, full.Width(), full.Height()}, *picture,
                                  TDrawMode::CenterFill, false, 255);
            drawn = true;
        } else {
            const int count = Screen().MonitorCount();
            const bool single = count == 1;
            for (int i = 0; i < count; ++i) {
                const TMonitor monitor = Screen().Monitors(i);
                const std::wstring path = WallpaperFilePath(monitor.MonitorNum, single);
                // Ends the loop, not the build: when an earlier monitor was drawn, drawn is
                // already true and the pictures are still replaced.
                if (!FileExists(path)) break;
                const auto picture = LoadPictureFile(path);
                const RECT r = Quen::Graphics::OffsetRectBy(monitor.BoundsRect, ox, oy);
                const auto rects = GetImageRects(picture->Width(), picture->Height(), r,
                                                 TImageDrawSettings::FromDrawMode(mode));
                // Fit and stretch go straight onto the desktop bitmap. In the other modes a target
                // may reach beyond its monitor, as a tile or a fill larger than the screen does.
                if (mode == TDrawMode::CenterFit || mode == TDrawMode::Stretch) {
                    for (const RECT& target : rects) DrawGraphicOpacity(full.Canvas(), target, *picture, 255);
                } else {
                    // Drawn through a bitmap of the monitor's size: the picture stays on its monitor.
                    TBitmap part(r.right - r.left, r.bottom - r.top, TPixelFormat::pf24bit);
                    for (const RECT& target : rects)
                        DrawGraphicOpacity(part.Canvas(), Quen::Graphics::OffsetRectBy(target, -r.left, -r.top),
                                           *picture, 255);
                    full.Canvas().Draw(r.left, r.top, part);
                }
                drawn = true;
            }
        }
        // No wallpaper at all: the materials keep painting their background colour.
        if (!drawn) return;
        auto plain = std::make_unique<TBitmap>();
        // A copy is taken before the blur is given full, so the plain picture does not depend on
        // what the blur does with it.
        plain->Assign(full);
        auto blurred = Quen::Graphics::BlurReduced(full, 8.0, 10, false);
        // Both pictures are replaced together with the same desktop rectangle, which is why
        // SyncroniseImage can test the layout of the blurred one on behalf of both.
        SetPicture(p.Plain, std::move(plain), desktop, 1);
        SetPicture(p.Blurred, std::move(blurred), desktop, 10);
    } catch (const std::exception&) {
        // A file that cannot be read or decoded ends the build; the previous pictures stay.
    }
}

// ---- The control ---------------------------------------------------------------------------------

const TClassInfo& QNBlurMaterial::StaticClassInfo()
{
    using C = QNBlurMaterial;
    // Built at the first call and then shared. The Width and Height defaults of 150 and 200 repeat
    // the size set in the constructor, so change them together.
    static const TClassInfo info(
        L"QNBlurMaterial", &Quen::Controls::QNWindowsControl::StaticClassInfo(),
        {
            Props::Enumeration<C>(L"Version", &C::Version, &C::SetVersion,
                                  {L"WallpaperBlurred", L"Wallpaper", L"Screenshot", L"None"},
                                  QNBlurVersion::WallpaperBlurred),
            Props::Enumeration<C>(L"RefreshMode", &C::RefreshMode, &C::SetRefreshMode,
                                  {L"Automatic", L"Manual", L"Timer"}, QNGlassRefreshMode::Automatic),
            Props::Boolean<C>(L"EnableTinting", &C::EnableTinting, &C::SetEnableTinting, true),
            Props::Integer<C>(L"DarkTintOpacity", &C::DarkTintOpacity, &C::SetDarkTintOpacity, 75),
            Props::Integer<C>(L"WhiteTintOpacity", &C::WhiteTintOpacity, &C::SetWhiteTintOpacity, 200),
            Props::Object<C>(L"CustomColors", &C::CustomColors),
            Props::Integer<C>(L"Width", &C::Width, &C::SetWidth, 150),
            Props::Integer<C>(L"Height", &C::Height, &C::SetHeight, 200),
        },
        [](TComponent* owner) { return new QNBlurMaterial(owner); });
    return info;
}

QNBlurMaterial::QNBlurMaterial(TComponent* owner)
    : QNWindowsControl(owner),
      FTick(new TTimer(nullptr)),
      FCustomColors(std::make_unique<Quen::Colors::QNColorSets>(this, false)),
      FDrawColors(std::make_unique<Quen::Colors::QNColorSet>(this))
{
    FCustomColors->SetAccent(Quen::ThemeManager::ThemeManager().AccentColor());
    FCustomColors->SetLightBackGround(0xFFFFFF);
    FCustomColors->SetDarkBackGround(0);
    // The timer exists from the start but stays off until SetRefreshMode selects Timer. Its
    // handler captures this, so it must not outlive the control; BeforeDestruction sees to that.
    FTick->SetEnabled(false);
    FTick->SetInterval(1);
    FTick->SetOnTimer([this](TObject*) { SyncroniseImage(true); });
    SetBounds(Left(), Top(), 150, 200);
}

QNBlurMaterial::~QNBlurMaterial() = default;

void QNBlurMaterial::BeforeDestruction()
{
    // The timer goes before the inherited teardown starts, so no tick can call into a control that
    // is being taken apart. The test here and in SetRefreshMode covers the time after it is gone.
    if (FTick) FTick->SetEnabled(false);
    FTick.reset();
    QNWindowsControl::BeforeDestruction();
}

// The same value is not filtered out, so assigning it again synchronises again. Before the control
// is ready the version is just stored, and HandleCreated does the first synchronisation.
void QNBlurMaterial::SetVersion(QNBlurVersion value)
{
    FVersion = value;
    if (Ready()) SyncroniseImage();
}

// Timer polls through FTick, Automatic answers WM_FORM_MOVED in WndProc, and Manual does neither.
void QNBlurMaterial::SetRefreshMode(QNGlassRefreshMode value)
{
    if (value == FRefreshMode) return;
    FRefreshMode = value;
    if (FTick) FTick->SetEnabled(value == QNGlassRefreshMode::Timer);
}

void QNBlurMaterial::SetEnableTinting(bool value)
{
    FEnableTinting = value;
    RedrawIfReady();
}

void QNBlurMaterial::SetDarkTintOpacity(int value)
{
    // Stored as given, even outside 0 to 255; PaintBuffer clamps it when it is used.
    FDarkTintOpacity = value;
    RedrawIfReady();
}

void QNBlurMaterial::SetWhiteTintOpacity(int value)
{
    FWhiteTintOpacity = value;
    RedrawIfReady();
}

void QNBlurMaterial::SetCustomColors(const Quen::Colors::QNColorSets& value)
{
    FCustomColors->Assign(value);
    UpdateTheme(false);
}

TColor QNBlurMaterial::Background()
{
    return FDrawColors->BackGround();
}

// Null for None. Otherwise it points at the shared slot, not at a particular build: the pointer
// survives rebuilds while its contents change, and the slot may still be empty, so callers check
// Exists.
const QNDesktopPicture* QNBlurMaterial::CurrentPicture() const noexcept
{
    switch (FVersion) {
    case QNBlurVersion::WallpaperBlurred: return &Pictures().Blurred;
    case QNBlurVersion::Wallpaper: return &Pictures().Plain;
    case QNBlurVersion::Screenshot: return &Pictures().Screenshot;
    case QNBlurVersion::None: return nullptr;
    }
    return nullptr;
}

// Builds without asking whether the picture is stale and without redrawing; SyncroniseImage adds
// both. One build serves both wallpaper versions.
void QNBlurMaterial::RebuildImage()
{
    switch (FVersion) {
    case QNBlurVersion::WallpaperBlurred:
    case QNBlurVersion::Wallpaper: BuildWallpaperImages(); break;
    case QNBlurVersion::Screenshot: BuildScreenshotImage(); break;
    case QNBlurVersion::None: break;
    }
}

void QNBlurMaterial::SyncroniseImage()
{
    SyncroniseImage(false);
}

void QNBlurMaterial::SyncroniseImage(bool fromTimer)
{
    TPictures& p = Pictures();
    switch (FVersion) {
    case QNBlurVersion::WallpaperBlurred:
    case QNBlurVersion::Wallpaper:
        if (WallpaperStamp() != p.Stamp || LayoutChanged(p.Blurred)) RebuildImage();
        break;
    case QNBlurVersion::Screenshot:
        if (!p.Screenshot.Exists() || MonotonicMs() - p.Screenshot.BuiltAt >= 2000 || LayoutChanged(p.Screenshot))
            RebuildImage();
        break;
    case QNBlurVersion::None: break;
    }
    const QNDesktopPicture* picture = CurrentPicture();
    RECT screen{};
    if (HandleAllocated()) {
        GetWindowRect(Handle(), &screen);
    }
    const uint32_t generation = picture ? picture->Generation : 0;
    // A timer ticks a thousand times a second: it redraws only what changed.
    if (fromTimer && picture == FShownPicture && generation == FShownGeneration && SameRect(screen, FShownScreenRect))
        return;
    FShownPicture = picture;
    FShownGeneration = generation;
    FShownScreenRect = screen;
    ++FSyncRedraws;
    Redraw(true);
}

void QNBlurMaterial::UpdateColors()
{
    auto& manager = Quen::ThemeManager::ThemeManager();
    // Enabled custom colours replace the whole set with a new object for the current theme, so a
    // pointer to the old set must not be kept across this call. Otherwise the existing set gets
    // the theme's accent with black or white behind it.
    if (FCustomColors->Enabled()) {
        FDrawColors = std::make_unique<Quen::Colors::QNColorSet>(this, *FCustomColors, manager.DarkTheme());
    } else {
        FDrawColors->SetAccent(manager.AccentColor());
        FDrawColors->SetBackGround(manager.DarkTheme() ? 0 : 0xFFFFFF);
    }
}

void QNBlurMaterial::HandleCreated()
{
    QNWindowsControl::HandleCreated();
    // Comes after the inherited call, when there is a window whose position can be read.
    SyncroniseImage();
}

void QNBlurMaterial::WndProc(TMessage& message)
{
    QNWindowsControl::WndProc(message);
    if (message.Msg == WM_FORM_MOVED && FRefreshMode == QNGlassRefreshMode::Automatic && Ready()) SyncroniseImage();
}

void QNBlurMaterial::PaintBuffer()
{
    SetColor(FDrawColors->BackGround());
    PaintBackground();
    TCanvas& canvas = GetBuffer();
    const RECT client = AbsoluteRect();
    canvas.Brush().SetStyle(TBrushStyle::Solid);
    // The full area is filled first, so the colour shows wherever no picture is drawn: parts off
    // the desktop, the None version, or a picture not built yet.
    canvas.Brush().SetColor(FDrawColors->BackGround());
    canvas.FillRect(client);

    const QNDesktopPicture* picture = CurrentPicture();
    // A paint can arrive while a build is running; it then leaves the shared pictures alone and
    // shows the background colour.
    if (!Building() && picture && picture->Exists() && HandleAllocated()) {
        POINT origin = ClientToScreen(POINT{0, 0});
        const RECT screen{origin.x, origin.y, origin.x + Width(), origin.y + Height()};
        // Still in desktop pixels, not those of the reduced bitmap; sx and sy convert it below.
        // Taking the clipped source back to the control undoes the shift: 3720..3840 for a control
        // at 1800 on a desktop starting at -1920 becomes 0..120.
        const RECT source = PictureSourceRect(screen, picture->Desktop);
        if (!IsRectEmpty(&source)) {
            // The part of the control on the desktop; the rest keeps the background colour.
            const RECT dest = Quen::Graphics::OffsetRectBy(source, picture->Desktop.left - screen.left,
                                                           picture->Desktop.top - screen.top);
            // The scale comes from the real sizes because 1 / Factor is not exact after rounding:
            // a screenshot of a 1366-pixel desktop is 170 wide, a ratio of about 0.1245 and not
            // 0.125. A non-empty source guarantees that the desktop's width and height are not
            // zero.
            const double sx = double(picture->Bitmap->Width()) / (picture->Desktop.right - picture->Desktop.left);
            const double sy = double(picture->Bitmap->Height()) / (picture->Desktop.bottom - picture->Desktop.top);
            auto image = WrapBitmap(*picture->Bitmap);
            if (image) {
                Gdiplus::Graphics g(canvas.Handle());
                // Reduced pictures are enlarged again and need smoothing; the full-size wallpaper
                // maps pixel to pixel and is copied as it is.
                g.SetInterpolationMode(picture->Factor > 1 ? Gdiplus::InterpolationModeHighQualityBilinear
                                                           : Gdiplus::InterpolationModeNearestNeighbor);
                g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
                Gdiplus::ImageAttributes attributes;
                // Mirroring at the borders gives the interpolation real colours to mix in there;
                // without it the edges of an enlarged piece would fade toward transparent.
                attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
                g.DrawImage(image.get(),
                            Gdiplus::Rect(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top),
                            float(source.left * sx), float(source.top * sy),
                            float((source.right - source.left) * sx), float((source.bottom - source.top) * sy),
                            Gdiplus::UnitPixel, &attributes);
            }
            // Applies when part of a picture lies under the control, even if wrapping it failed.
            // Over the bare background colour a tint of that same colour would change nothing.
            if (FEnableTinting) {
                const bool dark = Quen::ThemeManager::ThemeManager().DarkTheme();
                // The theme picks the opacity: the defaults cover the picture by about 29% in dark
                // (75 of 255) and 78% in light (200 of 255).
                const int alpha = std::clamp(dark ? FDarkTintOpacity : FWhiteTintOpacity, 0, 255);
                RECT tint = client;
                InflateRect(&tint, 1, 1);
                Quen::Graphics::FillRectAlpha(canvas, tint, FDrawColors->BackGround(), uint8_t(alpha));
            }
        }
    }
    // Runs last, so whatever the inherited painting draws lies on top of the material.
    QNWindowsControl::PaintBuffer();
}

} // namespace Quen::BlurMaterial
