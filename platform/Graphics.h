// Drawing objects over GDI and GDI+: colours, font, brush and pen; a canvas over an HDC; 24- and
// 32-bit DIB bitmaps; pictures (PNG, JPEG, GIF, BMP) decoded by GDI+ from bytes or a resource.
// GDI+ is started and shut down by one object, TGdiPlus.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>
#include "Components.h"
#include "Handles.h"
#include "Png.h"

namespace Gdiplus {
class Bitmap;
class Font;
class FontFamily;
class Graphics;
} // namespace Gdiplus
struct IStream;

namespace Platform {

// 0x00BBGGRR; negative values (high byte 0xFF) name system colours: 0xFF0000nn is COLOR_nn.
using TColor = int32_t;
constexpr TColor clBlack = 0x000000, clWhite = 0xFFFFFF, clRed = 0x0000FF, clLime = 0x00FF00,
                 clBlue = 0xFF0000, clGray = 0x808080, clSilver = 0xC0C0C0, clYellow = 0x00FFFF,
                 clNavy = 0x800000, clMaroon = 0x000080, clGreen = 0x008000;
constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;
constexpr TColor SystemColor(int index) { return TColor(0xFF000000u | unsigned(index)); }
constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE), clBtnText = SystemColor(COLOR_BTNTEXT),
                 clWindow = SystemColor(COLOR_WINDOW), clWindowText = SystemColor(COLOR_WINDOWTEXT),
                 clHighlight = SystemColor(COLOR_HIGHLIGHT), clHighlightText = SystemColor(COLOR_HIGHLIGHTTEXT),
                 clGrayText = SystemColor(COLOR_GRAYTEXT), clInfoBk = SystemColor(COLOR_INFOBK);
// System colours resolved with GetSysColor; others unchanged (clNone and clDefault give black).
COLORREF ColorToRGB(TColor color) noexcept;
// Colour names of descriptions ("clBlack", "clBtnFace", ...): false when the name is unknown.
bool IdentToColor(std::wstring_view name, TColor& color) noexcept;
// Logical pixels per inch of the screen DC (96 when it cannot be read).
int ScreenPixelsPerInch() noexcept;
// A font height kept at 96 dpi (a cell height, or a character height when negative) shown at a
// scale. Between two sizes the smaller one: a text then never grows faster than the sizes around
// it, which are rounded (a box that holds a text at 96 dpi holds it scaled, but for the way a
// font's glyphs are fitted to the pixels at each size).
int ScaleFontHeight(double designHeight, double scale) noexcept;

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// A GDI object with change notification; the handle is made on first use and after changes.
class TGraphicsObject : public TPersistent {
public:
    TNotifyEvent OnChange;
protected:
    void Changed();
};

class TFont : public TGraphicsObject {
    PLATFORM_CLASS_INFO
public:
    TFont();
    const std::wstring& Name() const noexcept { return FName; }
    void SetName(const std::wstring& name);
    // Negative: character height in pixels; positive: cell height (Win32 LOGFONT rule).
    int Height() const noexcept { return FHeight; }
    void SetHeight(int height);
    // Points at 96 dpi (the design scale; controls scale the height to their screen); setting it
    // sets Height.
    int Size() const;
    void SetSize(int points);
    TFontStyles Style() const noexcept { return FStyle; }
    void SetStyle(TFontStyles style);
    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor color);
    HFONT Handle() const;
    void Assign(const TPersistent& source) override;

private:
    std::wstring FName = L"Segoe UI";
    int FHeight = -12;
    TFontStyles FStyle = 0;
    TColor FColor = clWindowText;
    mutable FontHandle FHandle;
};

enum class TBrushStyle { Solid, Clear };
class TBrush : public TGraphicsObject {
    PLATFORM_CLASS_INFO
public:
    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor color);
    TBrushStyle Style() const noexcept { return FStyle; }
    void SetStyle(TBrushStyle style);
    HBRUSH Handle() const;
    void Assign(const TPersistent& source) override;

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = TBrushStyle::Solid;
    mutable BrushHandle FHandle;
};

enum class TPenStyle { Solid, Dash, Dot, Clear };
class TPen : public TGraphicsObject {
    PLATFORM_CLASS_INFO
public:
    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor color);
    int Width() const noexcept { return FWidth; }
    void SetWidth(int width);
    TPenStyle Style() const noexcept { return FStyle; }
    void SetStyle(TPenStyle style);
    HPEN Handle() const;
    void Assign(const TPersistent& source) override;

private:
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = TPenStyle::Solid;
    mutable PenHandle FHandle;
};

class TBitmap;
class TPicture;

// Tests see every text a canvas draws (DrawTextW, not the measuring of DT_CALCRECT) with the
// canvas as it is then: its DC holds the font the text is drawn in.
struct TCanvasHooks {
    std::function<void(class TCanvas& Canvas, const RECT& Rect, const std::wstring& Text, UINT Flags)> TextDrawn;
};
TCanvasHooks& CanvasHooks();

// Drawing on a DC that the canvas does not own (a paint DC, a window DC, a bitmap's memory DC).
// The canvas selects its font, brush and pen into the DC while attached and puts the DC's
// originals back when detached.
class TCanvas {
public:
    TCanvas();
    explicit TCanvas(HDC dc);
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;
    virtual ~TCanvas();

    HDC Handle() const noexcept { return FDC; }
    void SetHandle(HDC dc);       // nullptr detaches
    bool HandleAllocated() const noexcept { return FDC != nullptr; }

    TFont& Font() noexcept { return FFont; }
    TBrush& Brush() noexcept { return FBrush; }
    TPen& Pen() noexcept { return FPen; }

    void FillRect(const RECT& r);
    void FrameRect(const RECT& r);
    void Rectangle(const RECT& r);
    void RoundRect(const RECT& r, int cornerWidth, int cornerHeight);
    void Ellipse(const RECT& r);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    // Lines through the points with the pen.
    void Polyline(const std::vector<POINT>& points);
    // The closed shape filled with the brush and outlined with the pen; winding fills every area
    // the outline goes round (a star traced across itself is filled in its middle too).
    void Polygon(const std::vector<POINT>& points, bool winding = false);
    void TextOut(int x, int y, const std::wstring& text);
    // DrawTextW with the given DT_ flags into r (DT_CALCRECT updates r).
    int TextRect(RECT& r, const std::wstring& text, UINT flags);
    SIZE TextExtent(const std::wstring& text);
    int TextWidth(const std::wstring& text) { return TextExtent(text).cx; }
    int TextHeight(const std::wstring& text) { return TextExtent(text).cy; }
    COLORREF Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);
    void Draw(int x, int y, const TBitmap& bitmap);
    void Draw(int x, int y, const TPicture& picture);
    void StretchDraw(const RECT& r, const TBitmap& bitmap);
    void StretchDraw(const RECT& r, const TPicture& picture);
    // BitBlt of part of another canvas.
    void CopyRect(const RECT& dest, TCanvas& source, const RECT& src);

protected:
    // Selects the current font, brush and pen (after a change or a new DC).
    void RequireObjects();

private:
    void Restore() noexcept;
    HDC FDC = nullptr;
    TFont FFont;
    TBrush FBrush;
    TPen FPen;
    HGDIOBJ FOldFont = nullptr, FOldBrush = nullptr, FOldPen = nullptr;
    bool FDirty = true;
};

enum class TPixelFormat { pf24bit, pf32bit };
// afDefined: straight (not premultiplied) alpha, kept in the pixels but not blended by DrawTo.
enum class TAlphaFormat { afIgnored, afPremultiplied, afDefined };

// A top-down DIB section with its own memory DC and canvas.
class TBitmap : public TPersistent {
    PLATFORM_CLASS_INFO
public:
    TBitmap();
    TBitmap(int width, int height, TPixelFormat format = TPixelFormat::pf32bit);
    ~TBitmap() override;

    int Width() const noexcept { return FWidth; }
    int Height() const noexcept { return FHeight; }
    bool Empty() const noexcept { return FWidth <= 0 || FHeight <= 0; }
    void SetSize(int width, int height);            // keeps no content
    TPixelFormat PixelFormat() const noexcept { return FFormat; }
    void SetPixelFormat(TPixelFormat format);
    // afPremultiplied: the pixels are premultiplied BGRA and drawing blends them with AlphaBlend.
    TAlphaFormat AlphaFormat() const noexcept { return FAlpha; }
    void SetAlphaFormat(TAlphaFormat format) noexcept { FAlpha = format; }
    // Converts straight alpha to premultiplied in place and sets afPremultiplied.
    void Premultiply();
    HBITMAP Handle() const noexcept { return FBitmap.Get(); }
    TCanvas& Canvas();
    // Row y of the pixels (3 or 4 bytes a pixel, rows padded to 4 bytes).
    uint8_t* ScanLine(int y);
    const uint8_t* ScanLine(int y) const;
    int Stride() const noexcept;
    void Assign(const TPersistent& source) override;
    // Draws the bitmap on a DC: AlphaBlend when premultiplied, else a plain blit or stretch.
    void DrawTo(HDC dc, const RECT& dest) const;

private:
    void Recreate();
    int FWidth = 0, FHeight = 0;
    TPixelFormat FFormat = TPixelFormat::pf32bit;
    TAlphaFormat FAlpha = TAlphaFormat::afIgnored;
    BitmapHandle FBitmap;
    MemoryDC FDC;
    HGDIOBJ FOldBitmap = nullptr;
    uint8_t* FBits = nullptr;
    std::unique_ptr<TCanvas> FCanvas;
};

// GDI+ for the life of the program: the application object owns one; Ensure() starts it on
// demand for code that runs without the application (tests).
class TGdiPlus {
public:
    static void Ensure();
    static void Shutdown() noexcept;
    static bool Started() noexcept;
};

enum class TPictureFormat { None, Png, Jpeg, Gif, Bmp, Other };

// A picture decoded by GDI+. It keeps the bytes it was loaded from (for saving and copying)
// and the stream GDI+ decodes from, which must outlive the GDI+ bitmap.
class TPicture : public TPersistent {
    PLATFORM_CLASS_INFO
public:
    TPicture();
    ~TPicture() override;
    // Raises EInvalidGraphic when GDI+ cannot decode the bytes.
    void LoadFromBuffer(const void* data, size_t size);
    // A resource of the module (the program when nullptr); type RT_RCDATA unless given.
    void LoadFromResource(const std::wstring& name, const wchar_t* type = nullptr, HMODULE module = nullptr);
    void Clear() noexcept;
    bool Empty() const noexcept { return FData.empty(); }
    int Width() const noexcept { return FWidth; }
    int Height() const noexcept { return FHeight; }
    TPictureFormat Format() const noexcept { return FFormat; }
    const std::vector<uint8_t>& Data() const noexcept { return FData; }
    // The decoded picture; decoded again from the bytes after ReleaseDecoded. Null when empty.
    Gdiplus::Bitmap* GdipBitmap() const;
    // Gives up the decoded pixels (a copy of them is all a drawing control keeps) and keeps the
    // bytes: the picture is decoded again when it is next asked for.
    void ReleaseDecoded() const noexcept;
    // Draws stretched into dest with GDI+ (alpha honoured).
    void DrawTo(HDC dc, const RECT& dest) const;
    // A 32-bit premultiplied copy of the pixels.
    std::unique_ptr<TBitmap> ToBitmap() const;
    void Assign(const TPersistent& source) override;
    TNotifyEvent OnChange;

private:
    // Decodes FData into FBitmap; false when GDI+ cannot.
    bool Decode() const;
    // FBitmap over pixels decoded here; false when GDI+ cannot make the bitmap.
    bool AdoptPixels(TPngPixels&& png) const;
    // Takes bytes that were decoded already (into png, when not null) or decodes them.
    void Load(std::vector<uint8_t>&& bytes, TPngPixels* png);

    std::vector<uint8_t> FData;
    mutable ComPtr<IStream> FStream;
    mutable std::vector<uint32_t> FPixels;   // what FBitmap shows when the picture was decoded here
    mutable std::unique_ptr<Gdiplus::Bitmap> FBitmap;
    int FWidth = 0, FHeight = 0;
    TPictureFormat FFormat = TPictureFormat::None;
};

// The bitmap as the bytes of a .bmp file (32-bit with its alpha, or 24-bit), which TPicture reads.
std::vector<uint8_t> BitmapFileBytes(const TBitmap& bitmap);

// Decodes the program's PNG resources (of type RT_RCDATA) on a worker thread while the caller
// goes on: a program calls it first thing, and its pictures are decoded while its connection to
// the display is opened. TPicture::LoadFromResource takes a prefetched picture (waiting for the
// worker if need be) instead of decoding it again; each is taken once.
void PrefetchPictureResources();

// The bytes of a module resource; EResNotFound when it is missing.
std::vector<uint8_t> LoadResourceBytes(const std::wstring& name, const wchar_t* type = nullptr, HMODULE module = nullptr);

// A GDI+ font that never fails: the named family when GDI+ has it, else the generic sans-serif
// family when GDI+ gives one, else a font made from the GDI font of the same name (GDI maps
// missing faces). Size is in pixels (em height).
std::unique_ptr<Gdiplus::Font> CreateGdipFont(const std::wstring& family, float pixels, TFontStyles style = 0);

} // namespace Platform
