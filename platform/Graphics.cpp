#include "Graphics.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <shlwapi.h>
#include "GdiPlus.h"
#include "Png.h"
#include "Strings.h"

namespace Platform {

// The two special values are tested before the sign and give black. Any other negative value holds
// a system colour index in its low byte: 0x8000000F gives 0x0F = 15, which GetSysColor looks up at
// each call, so a change of theme is seen. For the rest the top byte is dropped: 0x02FF8040
// becomes 0xFF8040.
COLORREF ColorToRGB(TColor color) noexcept
{
    if (color == clNone || color == clDefault) return 0;
    if (color < 0) return GetSysColor(int(unsigned(color) & 0xFF));
    return COLORREF(color) & 0xFFFFFF;
}

// Searches the table from the top and stops at the first match. For an unknown name it returns
// false and leaves color as it was, so a caller can set a fallback beforehand.
bool IdentToColor(std::wstring_view name, TColor& color) noexcept
{
    static const struct { const wchar_t* Name; TColor Value; } colors[] = {
        {L"clBlack", clBlack}, {L"clWhite", clWhite}, {L"clRed", clRed}, {L"clLime", clLime},
        {L"clBlue", clBlue}, {L"clGray", clGray}, {L"clSilver", clSilver}, {L"clYellow", clYellow},
        {L"clNavy", clNavy}, {L"clMaroon", clMaroon}, {L"clGreen", clGreen}, {L"clNone", clNone},
        {L"clDefault", clDefault}, {L"clBtnFace", clBtnFace}, {L"clBtnText", clBtnText},
        {L"clWindow", clWindow}, {L"clWindowText", clWindowText}, {L"clHighlight", clHighlight},
        {L"clHighlightText", clHighlightText}, {L"clGrayText", clGrayText}, {L"clInfoBk", clInfoBk},
    };
    for (const auto& c : colors)
        if (SameText(c.Name, name)) { color = c.Value; return true; }
    return false;
}

void TGraphicsObject::Changed()
{
    if (OnChange) OnChange(this);
}

// ---- font, brush, pen ----

const TClassInfo& TFont::StaticClassInfo()
{
    // Built on the first call and shared by all fonts; the language makes this first construction
    // thread-safe.
    static const TClassInfo info(L"TFont", &TPersistent::StaticClassInfo(), {
        Props::String<TFont>(L"Name", &TFont::Name, &TFont::SetName, L"Segoe UI"),
        Props::Integer<TFont>(L"Height", &TFont::Height, &TFont::SetHeight, -12),
        Props::Set<TFont>(L"Style", &TFont::Style, &TFont::SetStyle,
                          {L"Bold", L"Italic", L"Underline", L"StrikeOut"}, 0),
        Props::Color<TFont>(L"Color", &TFont::Color, &TFont::SetColor, clWindowText),
    });
    return info;
}

TFont::TFont() = default;

void TFont::SetName(const std::wstring& name)
{
    // An equal value ends here, so setting the same name again neither costs a new HFONT nor fires
    // OnChange.
    if (name == FName) return;
    FName = name;
    FHandle.Reset();
    Changed();
}

void TFont::SetHeight(int height)
{
    if (height == FHeight) return;
    FHeight = height;
    FHandle.Reset();
    Changed();
}

// Falls back to 96 when there is no screen DC or the driver reports nothing useful, so callers can
// divide by the result.
int ScreenPixelsPerInch() noexcept
{
    WindowDC dc(nullptr);
    int dpi = dc.Get() ? GetDeviceCaps(dc.Get(), LOGPIXELSY) : 0;
    return dpi > 0 ? dpi : 96;
}

int ScaleFontHeight(double designHeight, double scale) noexcept
{
    // Toward zero, with room for the error of the factor (a height of 24 at 1.5 is 36, not 35).
    const double scaled = designHeight * scale;
    const double magnitude = std::floor(std::abs(scaled) + 1e-6);
    return int(scaled < 0 ? -magnitude : magnitude);
}

// Points at 96 dpi, as every design size: a control on a screen of another DPI scales the
// height with the rest of its sizes (scaling by the screen here as well would count it twice).
int TFont::Size() const
{
    // A negative height is the character height in pixels, hence the sign change: -12 gives 12 *
    // 72 / 96 = 9 points.
    return -MulDiv(FHeight, 72, 96);
}

void TFont::SetSize(int points)
{
    // MulDiv rounds to the nearest: 10 points are 13.33 pixels, stored as -13, and Size turns 9.75
    // back into 10.
    SetHeight(-MulDiv(points, 96, 72));
}

void TFont::SetStyle(TFontStyles style)
{
    if (style == FStyle) return;
    FStyle = style;
    FHandle.Reset();
    Changed();
}

// Keeps the HFONT, unlike the other setters: a LOGFONT has no colour. The change still has to be
// reported, because the canvas passes the colour to SetTextColor only when it is dirty.
void TFont::SetColor(TColor color)
{
    if (color == FColor) return;
    FColor = color;
    Changed();
}

// Creates the HFONT on first use after a change and keeps it. The font object owns the handle, so
// callers must not delete it or hold on to it across a setter or Assign.
HFONT TFont::Handle() const
{
    if (!FHandle) {
        LOGFONTW lf{};
        lf.lfHeight = FHeight;
        lf.lfWeight = (FStyle & fsBold) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = (FStyle & fsItalic) ? TRUE : FALSE;
        lf.lfUnderline = (FStyle & fsUnderline) ? TRUE : FALSE;
        lf.lfStrikeOut = (FStyle & fsStrikeOut) ? TRUE : FALSE;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfQuality = CLEARTYPE_QUALITY;
        // Copies at most 31 characters; lf was zeroed, so the last one stays 0 and a longer name
        // is cut but still terminated.
        wcsncpy(lf.lfFaceName, FName.c_str(), LF_FACESIZE - 1);
        FHandle.Reset(CreateFontIndirectW(&lf));
    }
    return FHandle.Get();
}

// Copies the values but not the HFONT or OnChange: each font owns its own handle and keeps its own
// listener. RaiseCannotAssign has to leave by an exception, since f is null there and is used
// right after. Listeners hear of the four values once.
void TFont::Assign(const TPersistent& source)
{
    auto* f = dynamic_cast<const TFont*>(&source);
    if (!f) RaiseCannotAssign(source);
    if (f == this) return;
    FName = f->FName;
    FHeight = f->FHeight;
    FStyle = f->FStyle;
    FColor = f->FColor;
    FHandle.Reset();
    Changed();
}

const TClassInfo& TBrush::StaticClassInfo()
{
    static const TClassInfo info(L"TBrush", &TPersistent::StaticClassInfo(), {
        Props::Color<TBrush>(L"Color", &TBrush::Color, &TBrush::SetColor, clWhite),
        Props::Enumeration<TBrush>(L"Style", &TBrush::Style, &TBrush::SetStyle, {L"Solid", L"Clear"},
                                   TBrushStyle::Solid),
    });
    return info;
}

void TBrush::SetColor(TColor color)
{
    if (color == FColor) return;
    FColor = color;
    FHandle.Reset();
    Changed();
}

void TBrush::SetStyle(TBrushStyle style)
{
    if (style == FStyle) return;
    FStyle = style;
    FHandle.Reset();
    Changed();
}

HBRUSH TBrush::Handle() const
{
    // The stock brush belongs to Windows, so it is returned without being stored in FHandle, which
    // owns what it holds.
    if (FStyle == TBrushStyle::Clear) return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    if (!FHandle) FHandle.Reset(CreateSolidBrush(ColorToRGB(FColor)));
    return FHandle.Get();
}

void TBrush::Assign(const TPersistent& source)
{
    auto* b = dynamic_cast<const TBrush*>(&source);
    if (!b) RaiseCannotAssign(source);
    if (b == this) return;
    FColor = b->FColor;
    FStyle = b->FStyle;
    FHandle.Reset();
    Changed();
}

const TClassInfo& TPen::StaticClassInfo()
{
    static const TClassInfo info(L"TPen", &TPersistent::StaticClassInfo(), {
        Props::Color<TPen>(L"Color", &TPen::Color, &TPen::SetColor, clBlack),
        Props::Integer<TPen>(L"Width", &TPen::Width, &TPen::SetWidth, 1),
        Props::Enumeration<TPen>(L"Style", &TPen::Style, &TPen::SetStyle, {L"Solid", L"Dash", L"Dot", L"Clear"},
                                 TPenStyle::Solid),
    });
    return info;
}

void TPen::SetColor(TColor color)
{
    if (color == FColor) return;
    FColor = color;
    FHandle.Reset();
    Changed();
}

void TPen::SetWidth(int width)
{
    // A negative width is ignored and the old one stays. Zero is accepted; CreatePen then makes a
    // pen one pixel wide.
    if (width == FWidth || width < 0) return;
    FWidth = width;
    FHandle.Reset();
    Changed();
}

void TPen::SetStyle(TPenStyle style)
{
    if (style == FStyle) return;
    FStyle = style;
    FHandle.Reset();
    Changed();
}

HPEN TPen::Handle() const
{
    if (!FHandle) {
        // GDI draws dashes and dots only with pens up to one pixel wide; a wider pen comes out
        // solid.
        int style = FStyle == TPenStyle::Dash ? PS_DASH : FStyle == TPenStyle::Dot ? PS_DOT
                  : FStyle == TPenStyle::Clear ? PS_NULL : PS_SOLID;
        FHandle.Reset(CreatePen(style, FWidth, ColorToRGB(FColor)));
    }
    return FHandle.Get();
}

void TPen::Assign(const TPersistent& source)
{
    auto* p = dynamic_cast<const TPen*>(&source);
    if (!p) RaiseCannotAssign(source);
    if (p == this) return;
    FColor = p->FColor;
    FWidth = p->FWidth;
    FStyle = p->FStyle;
    FHandle.Reset();
    Changed();
}

// ---- canvas ----

TCanvas::TCanvas()
{
    // The handlers hold this canvas's address, so the canvas must stay where it was built. They
    // only set a flag: several changes in a row cost one round of SelectObject at the next drawing
    // call.
    auto dirty = [this](TObject*) { FDirty = true; };
    FFont.OnChange = dirty;
    FBrush.OnChange = dirty;
    FPen.OnChange = dirty;
}

TCanvas::TCanvas(HDC dc) : TCanvas()
{
    SetHandle(dc);
}

TCanvas::~TCanvas()
{
    Restore();
}

// Puts back the objects the DC had before this canvas touched it, so that the DC does not keep
// handles that the font, brush and pen are about to delete. The saved handles are then cleared,
// which makes a second call do nothing.
void TCanvas::Restore() noexcept
{
    if (!FDC) return;
    if (FOldFont) SelectObject(FDC, FOldFont);
    if (FOldBrush) SelectObject(FDC, FOldBrush);
    if (FOldPen) SelectObject(FDC, FOldPen);
    FOldFont = FOldBrush = FOldPen = nullptr;
}

// Moves the canvas to another DC, or detaches it with null. The canvas does not own the DC.
// Restore still selects into the old one, so this must be called before the old DC is released.
void TCanvas::SetHandle(HDC dc)
{
    if (dc == FDC) return;
    Restore();
    FDC = dc;
    FDirty = true;
}

// Called first by the drawing methods. It raises EInvalidOperation without a DC and returns at
// once while nothing has changed. Code that selects other objects into the same DC behind the
// canvas's back is not noticed until the next change.
void TCanvas::RequireObjects()
{
    if (!FDC) throw EInvalidOperation(L"Canvas does not allow drawing");
    if (!FDirty) return;
    HGDIOBJ f = SelectObject(FDC, FFont.Handle());
    HGDIOBJ b = SelectObject(FDC, FBrush.Handle());
    HGDIOBJ p = SelectObject(FDC, FPen.Handle());
    // Only the first round returns the DC's own objects. Later rounds return the ones this canvas
    // selected before, and saving those would make Restore put back a handle that may already be
    // deleted.
    if (!FOldFont) FOldFont = f;
    if (!FOldBrush) FOldBrush = b;
    if (!FOldPen) FOldPen = p;
    SetTextColor(FDC, ColorToRGB(FFont.Color()));
    SetBkMode(FDC, TRANSPARENT);
    FDirty = false;
}

void TCanvas::FillRect(const RECT& r)
{
    RequireObjects();
    ::FillRect(FDC, &r, FBrush.Handle());
}

// Draws the border with the brush, not the pen, one unit wide.
void TCanvas::FrameRect(const RECT& r)
{
    RequireObjects();
    ::FrameRect(FDC, &r, FBrush.Handle());
}

// Outlines with the pen and fills with the brush, so a Clear brush leaves just the outline.
void TCanvas::Rectangle(const RECT& r)
{
    RequireObjects();
    ::Rectangle(FDC, r.left, r.top, r.right, r.bottom);
}

void TCanvas::RoundRect(const RECT& r, int cornerWidth, int cornerHeight)
{
    RequireObjects();
    ::RoundRect(FDC, r.left, r.top, r.right, r.bottom, cornerWidth, cornerHeight);
}

void TCanvas::Ellipse(const RECT& r)
{
    RequireObjects();
    ::Ellipse(FDC, r.left, r.top, r.right, r.bottom);
}

void TCanvas::MoveTo(int x, int y)
{
    RequireObjects();
    MoveToEx(FDC, x, y, nullptr);
}

// Draws from the current position and moves it to x, y; GDI leaves the end point itself unpainted.
void TCanvas::LineTo(int x, int y)
{
    RequireObjects();
    ::LineTo(FDC, x, y);
}

void TCanvas::Polyline(const std::vector<POINT>& points)
{
    RequireObjects();
    if (points.size() > 1) ::Polyline(FDC, points.data(), int(points.size()));
}

// Fills by the winding or the alternate rule: for a five-pointed star drawn in one stroke, winding
// fills the centre and alternate leaves it open. Fewer than three points draw nothing, but a
// missing DC still raises first.
void TCanvas::Polygon(const std::vector<POINT>& points, bool winding)
{
    RequireObjects();
    if (points.size() < 3) return;
    // The fill mode belongs to the DC, so the old one is put back for whoever draws next.
    const int old = SetPolyFillMode(FDC, winding ? WINDING : ALTERNATE);
    ::Polygon(FDC, points.data(), int(points.size()));
    SetPolyFillMode(FDC, old);
}

void TCanvas::TextOut(int x, int y, const std::wstring& text)
{
    RequireObjects();
    ::TextOutW(FDC, x, y, text.c_str(), int(text.size()));
}

TCanvasHooks& CanvasHooks()
{
    static TCanvasHooks hooks;
    return hooks;
}

int TCanvas::TextRect(RECT& r, const std::wstring& text, UINT flags)
{
    RequireObjects();
    if (!(flags & DT_CALCRECT) && CanvasHooks().TextDrawn) CanvasHooks().TextDrawn(*this, r, text, flags);
    return DrawTextW(FDC, text.c_str(), int(text.size()), &r, flags);
}

// Measures with the font now set, so RequireObjects must select it first. The size stays 0 by 0 if
// GDI fails.
SIZE TCanvas::TextExtent(const std::wstring& text)
{
    RequireObjects();
    SIZE s{};
    GetTextExtentPoint32W(FDC, text.c_str(), int(text.size()), &s);
    return s;
}

// Needs no selected objects and so works on a const canvas; without a DC it answers CLR_INVALID
// instead of raising.
COLORREF TCanvas::Pixel(int x, int y) const
{
    return FDC ? GetPixel(FDC, x, y) : CLR_INVALID;
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    RequireObjects();
    SetPixelV(FDC, x, y, ColorToRGB(color));
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap)
{
    StretchDraw(RECT{x, y, x + bitmap.Width(), y + bitmap.Height()}, bitmap);
}

void TCanvas::Draw(int x, int y, const TPicture& picture)
{
    StretchDraw(RECT{x, y, x + picture.Width(), y + picture.Height()}, picture);
}

void TCanvas::StretchDraw(const RECT& r, const TBitmap& bitmap)
{
    RequireObjects();
    bitmap.DrawTo(FDC, r);
}

void TCanvas::StretchDraw(const RECT& r, const TPicture& picture)
{
    RequireObjects();
    picture.DrawTo(FDC, r);
}

// Both canvases need a DC, or EInvalidOperation is raised. Equal sizes are copied pixel by pixel;
// different ones are stretched to fill dest.
void TCanvas::CopyRect(const RECT& dest, TCanvas& source, const RECT& src)
{
    RequireObjects();
    source.RequireObjects();
    int dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    int sw = src.right - src.left, sh = src.bottom - src.top;
    if (dw == sw && dh == sh) BitBlt(FDC, dest.left, dest.top, dw, dh, source.FDC, src.left, src.top, SRCCOPY);
    else StretchBlt(FDC, dest.left, dest.top, dw, dh, source.FDC, src.left, src.top, sw, sh, SRCCOPY);
}

// ---- bitmap ----

const TClassInfo& TBitmap::StaticClassInfo()
{
    static const TClassInfo info(L"TBitmap", &TPersistent::StaticClassInfo(), {});
    return info;
}

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height, TPixelFormat format) : FFormat(format)
{
    SetSize(width, height);
}

TBitmap::~TBitmap()
{
    // The canvas goes first because its Restore still needs the DC. After that the DC's first
    // bitmap is selected again, so that the DIB section is no longer in use when the members are
    // destroyed.
    FCanvas.reset();
    if (FDC && FOldBitmap) SelectObject(FDC.Get(), FOldBitmap);
}

// Bytes per row, rounded up to a multiple of four as DIBs need. With 24 bits and width 5: 15 + 3 =
// 18, and clearing the low two bits gives 16. Rows must be stepped by this, not by width times
// pixel size.
int TBitmap::Stride() const noexcept
{
    int bpp = FFormat == TPixelFormat::pf32bit ? 4 : 3;
    return ((FWidth * bpp) + 3) & ~3;
}

// Builds a new DIB section for the current size and format; the old pixels are lost and pointers
// from ScanLine become invalid. The memory DC is made once and kept.
void TBitmap::Recreate()
{
    // Detached for the time of the exchange and attached again at the end, which also marks the
    // canvas dirty so its objects are selected anew. References handed out by Canvas() therefore
    // survive a resize.
    if (FCanvas) FCanvas->SetHandle(nullptr);
    if (FDC && FOldBitmap) SelectObject(FDC.Get(), FOldBitmap);
    FOldBitmap = nullptr;
    FBitmap.Reset();
    FBits = nullptr;
    if (!FDC) {
        FDC.Reset(CreateCompatibleDC(nullptr));
        if (!FDC) throw EOutOfResources(L"Out of system resources");
    }
    // An empty bitmap has a DC but no DIB. A canvas made earlier stays detached, and drawing on it
    // raises EInvalidOperation.
    if (FWidth <= 0 || FHeight <= 0) return;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = FWidth;
    bi.bmiHeader.biHeight = -FHeight;     // top-down rows
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = FFormat == TPixelFormat::pf32bit ? 32 : 24;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    FBitmap.Reset(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!FBitmap) throw EOutOfResources(L"Out of system resources");
    FBits = static_cast<uint8_t*>(bits);
    // New pixels start as black and, in 32 bits, with alpha 0, that is fully transparent.
    std::memset(FBits, 0, size_t(Stride()) * size_t(FHeight));
    FOldBitmap = SelectObject(FDC.Get(), FBitmap.Get());
    if (FCanvas) FCanvas->SetHandle(FDC.Get());
}

void TBitmap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Negative sizes count as 0. The same size is skipped only if the DC and, for a non-empty
    // bitmap, the DIB exist: after a Recreate that failed, asking for the same size tries again.
    if (width == FWidth && height == FHeight && (FBitmap || width == 0 || height == 0) && FDC) return;
    FWidth = width;
    FHeight = height;
    Recreate();
}

// Does not convert the pixels: a changed format leaves a zeroed bitmap of the same size.
void TBitmap::SetPixelFormat(TPixelFormat format)
{
    if (format == FFormat) return;
    FFormat = format;
    Recreate();
}

// Scales the three colour bytes by alpha, as AlphaBlend expects them. Adding 127 rounds to the
// nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100. FAlpha is not consulted, so a second
// call on the same pixels darkens them again; call it once after filling in straight alpha.
void TBitmap::Premultiply()
{
    if (FFormat != TPixelFormat::pf32bit) throw EInvalidGraphic(L"Only 32-bit bitmaps have alpha");
    for (int y = 0; y < FHeight; ++y) {
        uint8_t* p = ScanLine(y);
        for (int x = 0; x < FWidth; ++x, p += 4) {
            unsigned a = p[3];
            p[0] = uint8_t((p[0] * a + 127) / 255);
            p[1] = uint8_t((p[1] * a + 127) / 255);
            p[2] = uint8_t((p[2] * a + 127) / 255);
        }
    }
    FAlpha = TAlphaFormat::afPremultiplied;
}

// The canvas is made on demand and belongs to the bitmap; callers must not keep the reference
// longer than the bitmap.
TCanvas& TBitmap::Canvas()
{
    if (!FDC) Recreate();
    if (!FCanvas) FCanvas = std::make_unique<TCanvas>(FDC.Get());
    return *FCanvas;
}

// Row 0 is the top one. The pointer is good until the next change of size or format; an empty
// bitmap raises for any y.
uint8_t* TBitmap::ScanLine(int y)
{
    if (!FBits || y < 0 || y >= FHeight) throw EInvalidGraphic(L"Scan line index out of range");
    return FBits + size_t(y) * size_t(Stride());
}

const uint8_t* TBitmap::ScanLine(int y) const
{
    // The cast is harmless: the other overload changes no member, it just hands out a pointer that
    // becomes const again here.
    return const_cast<TBitmap*>(this)->ScanLine(y);
}

void TBitmap::Assign(const TPersistent& source)
{
    if (auto* b = dynamic_cast<const TBitmap*>(&source)) {
        if (b == this) return;
        FFormat = b->FFormat;
        FAlpha = b->FAlpha;
        FWidth = b->FWidth;
        FHeight = b->FHeight;
        Recreate();
        // Width and format were copied first, so both strides are equal and one block copy covers
        // all rows with their padding.
        if (FBits && b->FBits) std::memcpy(FBits, b->FBits, size_t(Stride()) * size_t(FHeight));
        return;
    }
    if (auto* p = dynamic_cast<const TPicture*>(&source)) {
        // A picture arrives as a 32-bit premultiplied bitmap; an empty one gives null and leaves
        // this bitmap 0 by 0.
        auto copy = p->ToBitmap();
        if (copy) Assign(*copy);
        else SetSize(0, 0);
        return;
    }
    RaiseCannotAssign(source);
}

// Builds a complete BMP file in memory, or no bytes for an empty bitmap. A 24-bit bitmap of 5 by 2
// has a stride of 16, so 32 bytes of pixels follow 14 + 40 = 54 bytes of headers, 86 in all. Rows
// go in unchanged, as their padding is already what the format asks for.
std::vector<uint8_t> BitmapFileBytes(const TBitmap& bitmap)
{
    if (bitmap.Empty()) return {};
    const int bytesPerPixel = bitmap.PixelFormat() == TPixelFormat::pf32bit ? 4 : 3;
    const int stride = bitmap.Stride();
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = bitmap.Width();
    info.biHeight = -bitmap.Height();   // top-down, as the pixels are kept
    info.biPlanes = 1;
    info.biBitCount = WORD(bytesPerPixel * 8);
    info.biCompression = BI_RGB;
    info.biSizeImage = DWORD(stride) * DWORD(bitmap.Height());
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + info.biSizeImage;
    std::vector<uint8_t> out(file.bfSize);
    std::memcpy(out.data(), &file, sizeof file);
    std::memcpy(out.data() + sizeof file, &info, sizeof info);
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memcpy(out.data() + file.bfOffBits + size_t(y) * size_t(stride), bitmap.ScanLine(y), size_t(stride));
    return out;
}

// Premultiplied 32-bit bitmaps are blended over the target, scaled if needed. Others overwrite it
// and their alpha bytes have no effect. The constant 255 leaves the blending to the alpha of the
// pixels.
void TBitmap::DrawTo(HDC dc, const RECT& dest) const
{
    if (Empty() || !FDC) return;
    int w = dest.right - dest.left, h = dest.bottom - dest.top;
    if (FAlpha == TAlphaFormat::afPremultiplied && FFormat == TPixelFormat::pf32bit) {
        BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        AlphaBlend(dc, dest.left, dest.top, w, h, FDC.Get(), 0, 0, FWidth, FHeight, bf);
    } else if (w == FWidth && h == FHeight) {
        BitBlt(dc, dest.left, dest.top, w, h, FDC.Get(), 0, 0, SRCCOPY);
    } else {
        SetStretchBltMode(dc, HALFTONE);
        StretchBlt(dc, dest.left, dest.top, w, h, FDC.Get(), 0, 0, FWidth, FHeight, SRCCOPY);
    }
}

// ---- GDI+ ----

namespace {
std::mutex GdipLock;
// 0 means not started. Guarded by GdipLock.
ULONG_PTR GdipToken = 0;
} // namespace

void TGdiPlus::Ensure()
{
    std::lock_guard<std::mutex> guard(GdipLock);
    if (GdipToken) return;
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&GdipToken, &input, nullptr) != Gdiplus::Ok) {
        // Back to 0, so that the next Ensure tries again instead of taking GDI+ for started.
        GdipToken = 0;
        throw EOutOfResources(L"GDI+ could not be started");
    }
}

// Calls to Ensure are not counted: one Shutdown ends GDI+ for the whole process. GDI+ objects must
// be gone by then, including the decoded bitmaps that pictures cache. A later Ensure starts it
// again.
void TGdiPlus::Shutdown() noexcept
{
    std::lock_guard<std::mutex> guard(GdipLock);
    if (!GdipToken) return;
    Gdiplus::GdiplusShutdown(GdipToken);
    GdipToken = 0;
}

bool TGdiPlus::Started() noexcept
{
    std::lock_guard<std::mutex> guard(GdipLock);
    return GdipToken != 0;
}

// ---- picture ----

const TClassInfo& TPicture::StaticClassInfo()
{
    static const TClassInfo info(L"TPicture", &TPersistent::StaticClassInfo(), {});
    return info;
}

TPicture::TPicture() = default;

TPicture::~TPicture()
{
    // The GDI+ bitmap must go before GDI+ could be shut down and before its stream.
    FBitmap.reset();
}

// Does not fire OnChange; callers do that once the new state is complete.
void TPicture::Clear() noexcept
{
    ReleaseDecoded();
    FData.clear();
    FWidth = FHeight = 0;
    FFormat = TPictureFormat::None;
}

// Wraps the decoded pixels in a GDI+ bitmap without copying them: the bitmap reads from FPixels,
// which must keep its buffer as long as the bitmap lives. png is emptied even on failure. Without
// alpha the RGB format is used, so GDI+ ignores the fourth byte.
bool TPicture::AdoptPixels(TPngPixels&& png) const
{
    FPixels = std::move(png.Argb);
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(png.Width, png.Height, png.Width * 4,
                                                    png.HasAlpha ? PixelFormat32bppARGB : PixelFormat32bppRGB,
                                                    reinterpret_cast<BYTE*>(FPixels.data()));
    if (bitmap->GetLastStatus() != Gdiplus::Ok) {
        FPixels = {};
        return false;
    }
    FBitmap = std::move(bitmap);
    return true;
}

bool TPicture::Decode() const
{
    // The usual PNG kinds are decoded here: under Wine, GDI+'s first decode loads the imaging
    // libraries, which would cost the wizard a good part of its start.
    TPngPixels png;
    if (DecodeSimplePng(FData.data(), FData.size(), png)) return AdoptPixels(std::move(png));
    ComPtr<IStream> stream;    // holds its own copy of the bytes
    if (!FData.empty()) *stream.Put() = SHCreateMemStream(FData.data(), UINT(FData.size()));
    if (!stream) return false;
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(stream.Get());
    if (bitmap->GetLastStatus() != Gdiplus::Ok || bitmap->GetWidth() == 0) return false;
    // GDI+ may read from the stream long after the constructor, so it is kept beside the bitmap.
    // Both are stored only on success; a failed decode leaves these members as they were.
    FStream = std::move(stream);
    FBitmap = std::move(bitmap);
    return true;
}

// Decodes into a temporary picture and touches this one only after that has worked, so an
// exception leaves the old picture intact. Pixels decoded ahead are used if given; if they cannot
// be adopted, the bytes are decoded as usual.
void TPicture::Load(std::vector<uint8_t>&& bytes, TPngPixels* png)
{
    TGdiPlus::Ensure();
    TPicture loaded;
    loaded.FData = std::move(bytes);
    if (!(png && png->Width > 0 && loaded.AdoptPixels(std::move(*png))) && !loaded.Decode()) {
        if (loaded.FData.empty()) throw EInvalidGraphic(L"Invalid picture data");
        throw EInvalidGraphic(L"Unsupported picture format");
    }
    GUID raw_format{};
    loaded.FBitmap->GetRawFormat(&raw_format);
    TPictureFormat format = TPictureFormat::Other;
    // FPixels is tested first because a bitmap made over plain memory does not report PNG as its
    // raw format.
    if (!loaded.FPixels.empty() || raw_format == Gdiplus::ImageFormatPNG) format = TPictureFormat::Png;
    else if (raw_format == Gdiplus::ImageFormatJPEG) format = TPictureFormat::Jpeg;
    else if (raw_format == Gdiplus::ImageFormatGIF) format = TPictureFormat::Gif;
    else if (raw_format == Gdiplus::ImageFormatBMP || raw_format == Gdiplus::ImageFormatMemoryBMP)
        format = TPictureFormat::Bmp;
    // Releases the old bitmap before its stream and pixels are replaced by the moves below.
    Clear();
    FWidth = int(loaded.FBitmap->GetWidth());
    FHeight = int(loaded.FBitmap->GetHeight());
    FFormat = format;
    FData = std::move(loaded.FData);
    FStream = std::move(loaded.FStream);
    FPixels = std::move(loaded.FPixels);    // the buffer moves, so the bitmap still points into it
    FBitmap = std::move(loaded.FBitmap);
    if (OnChange) OnChange(this);
}

void TPicture::LoadFromBuffer(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    Load(std::vector<uint8_t>(bytes, bytes + size), nullptr);
}

namespace {
// The program's PNG resources, decoded by one worker thread started at the program's start.
struct TPrefetchedPicture {
    std::wstring Name;
    TPngPixels Pixels;
    // Set once the pixels have been moved out; a second load of the same name then decodes its
    // bytes itself.
    bool Taken = false;
};

struct TPictureResourcePrefetch {
    std::mutex Lock;
    std::condition_variable Finished;
    // True from just before the worker is started until it has finished with the pictures; loads
    // wait on it. Guarded by Lock.
    bool Running = false;
    std::vector<TPrefetchedPicture> Pictures;
    std::thread Worker;

    ~TPictureResourcePrefetch()
    {
        // Destroying a std::thread that is still joinable would end the process.
        if (Worker.joinable()) Worker.join();
    }
};

TPictureResourcePrefetch& Prefetch()
{
    static TPictureResourcePrefetch prefetch;
    return prefetch;
}

struct TPngResource {
    std::wstring Name;
    // Points into the loaded module, so nothing is copied and nothing has to be freed.
    const uint8_t* Data;
    size_t Size;
};

// Called by EnumResourceNamesW for each resource; TRUE goes on to the next, FALSE stops. Resources
// with a number instead of a name are skipped, as the prefetched pictures are looked up by name.
BOOL CALLBACK CollectPngResource(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR into) noexcept
{
    if (IS_INTRESOURCE(name)) return TRUE;
    HRSRC res = FindResourceW(module, name, RT_RCDATA);
    HGLOBAL global = res ? LoadResource(module, res) : nullptr;
    const auto* data = static_cast<const uint8_t*>(global ? LockResource(global) : nullptr);
    const DWORD size = res ? SizeofResource(module, res) : 0;
    if (!HasPngSignature(data, size)) return TRUE;
    try {
        reinterpret_cast<std::vector<TPngResource>*>(into)->push_back({name, data, size});
    } catch (...) {
        return FALSE;   // out of memory: what was found is decoded, the rest where it is loaded
    }
    return TRUE;
}
} // namespace

void PrefetchPictureResources()
{
    TPictureResourcePrefetch& prefetch = Prefetch();
    {
        std::lock_guard<std::mutex> lock(prefetch.Lock);
        // A finished worker is still joinable, so the work is done once per process. If the thread
        // could not be started, a later call may try again.
        if (prefetch.Running || prefetch.Worker.joinable()) return;
        // Set before the thread exists: a load that comes before the worker's first step must wait
        // rather than find an empty list.
        prefetch.Running = true;
    }
    try {
        std::vector<TPngResource> found;
        EnumResourceNamesW(GetModuleHandleW(nullptr), RT_RCDATA, CollectPngResource, reinterpret_cast<LONG_PTR>(&found));
        prefetch.Worker = std::thread([found = std::move(found)]() noexcept {
            // The thread's boundary: a picture that fails here is decoded where it is loaded, and
            // whatever happens the loads waiting for the worker go on.
            TPictureResourcePrefetch& p = Prefetch();
            for (const TPngResource& r : found) {
                try {
                    TPrefetchedPicture picture{r.Name, {}, false};
                    // Formats this decoder does not take are left out, and the load falls back to
                    // Decode.
                    if (!DecodeSimplePng(r.Data, r.Size, picture.Pixels)) continue;
                    std::lock_guard<std::mutex> lock(p.Lock);
                    p.Pictures.push_back(std::move(picture));
                } catch (...) {
                }
            }
            try {
                std::lock_guard<std::mutex> lock(p.Lock);
                p.Running = false;
            } catch (...) {
                p.Running = false;
            }
            // Must come after Running is cleared: a waiter woken earlier would find it still true
            // and go back to sleep.
            p.Finished.notify_all();
        });
    } catch (...) {
        // No thread: every picture is decoded where it is loaded.
        std::lock_guard<std::mutex> lock(prefetch.Lock);
        prefetch.Running = false;
    }
}

namespace {
// Waits for the whole worker, not just for the named picture. If no prefetch was ever started,
// Running is false and the empty list gives false at once. On success the pixels are moved to out,
// so each entry serves one load.
bool TakePrefetchedPicture(const std::wstring& name, TPngPixels& out)
{
    TPictureResourcePrefetch& prefetch = Prefetch();
    std::unique_lock<std::mutex> lock(prefetch.Lock);
    prefetch.Finished.wait(lock, [&] { return !prefetch.Running; });
    for (TPrefetchedPicture& picture : prefetch.Pictures) {
        if (picture.Taken || !SameText(picture.Name, name)) continue;
        picture.Taken = true;
        out = std::move(picture.Pixels);
        return true;
    }
    return false;
}
} // namespace

void TPicture::LoadFromResource(const std::wstring& name, const wchar_t* type, HMODULE module)
{
    // Read even if the pixels are already decoded: the bytes are what Assign copies and what a
    // later Decode starts from.
    std::vector<uint8_t> bytes = LoadResourceBytes(name, type, module);
    TPngPixels png;
    const bool own = !module || module == GetModuleHandleW(nullptr);
    // Only the program's own RT_RCDATA resources are prefetched. The cheap tests come first, so
    // other loads do not wait for the worker.
    const bool prefetched = own && (!type || type == RT_RCDATA) && TakePrefetchedPicture(name, png);
    Load(std::move(bytes), prefetched ? &png : nullptr);
}

// Null for an empty picture, otherwise the cached bitmap, decoded again if it was released. It
// still belongs to the picture and is gone after the next load, Clear or ReleaseDecoded.
Gdiplus::Bitmap* TPicture::GdipBitmap() const
{
    // The same bytes decoded before: a failure now is one of resources.
    if (!FBitmap && !FData.empty() && !Decode()) throw EOutOfResources(L"Out of system resources");
    return FBitmap.get();
}

// Frees the decoded form but keeps bytes, size and format; the next draw decodes again through
// GdipBitmap. This is why it can be const.
void TPicture::ReleaseDecoded() const noexcept
{
    // The bitmap reads from its stream or its pixels: it goes first.
    FBitmap.reset();
    FStream.Reset();
    FPixels = {};
}

void TPicture::DrawTo(HDC dc, const RECT& dest) const
{
    Gdiplus::Bitmap* image = GdipBitmap();
    if (!image) return;
    Gdiplus::Graphics g(dc);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    // Without the half-pixel offset GDI+ samples around pixel centres, and an enlarged picture
    // appears shifted up and to the left.
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    g.DrawImage(image, Gdiplus::Rect(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top));
}

std::unique_ptr<TBitmap> TPicture::ToBitmap() const
{
    if (!GdipBitmap()) return nullptr;
    auto out = std::make_unique<TBitmap>(FWidth, FHeight, TPixelFormat::pf32bit);
    Gdiplus::BitmapData data{};
    Gdiplus::Rect r(0, 0, FWidth, FHeight);
    data.Width = UINT(FWidth);
    data.Height = UINT(FHeight);
    data.Stride = out->Stride();
    data.PixelFormat = PixelFormat32bppPARGB;
    // With ImageLockModeUserInputBuf GDI+ converts straight into the new bitmap's rows. That fits
    // because both sides are top-down, 32-bit and use the stride given here.
    data.Scan0 = out->ScanLine(0);
    if (FBitmap->LockBits(&r, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                          PixelFormat32bppPARGB, &data) == Gdiplus::Ok)
        FBitmap->UnlockBits(&data);
    out->SetAlphaFormat(TAlphaFormat::afPremultiplied);
    return out;
}

void TPicture::Assign(const TPersistent& source)
{
    auto* p = dynamic_cast<const TPicture*>(&source);
    if (!p) RaiseCannotAssign(source);
    if (p == this) return;
    if (p->FData.empty()) {
        Clear();
        if (OnChange) OnChange(this);
    } else {
        // Decodes the bytes anew instead of sharing the source's bitmap, so the two pictures are
        // independent. OnChange is fired by Load.
        LoadFromBuffer(p->FData.data(), p->FData.size());   // copies the bytes before it clears this one
    }
}

// Returns a copy of the resource. A null module means the program itself and a null type
// RT_RCDATA; a missing resource raises EResNotFound.
std::vector<uint8_t> LoadResourceBytes(const std::wstring& name, const wchar_t* type, HMODULE module)
{
    if (!module) module = GetModuleHandleW(nullptr);
    HRSRC res = FindResourceW(module, name.c_str(), type ? type : MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!res) throw EResNotFound(L"Resource " + name + L" not found");
    HGLOBAL global = LoadResource(module, res);
    const void* data = global ? LockResource(global) : nullptr;
    DWORD size = SizeofResource(module, res);
    if (!data) throw EResNotFound(L"Resource " + name + L" not found");
    auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// Tries the named family, then GDI+'s generic sans serif, then a GDI font by name. The first two
// are returned only if GDI+ reports them as Ok, which also catches a family that lacks the style.
// The caller owns the result.
std::unique_ptr<Gdiplus::Font> CreateGdipFont(const std::wstring& family, float pixels, TFontStyles style)
{
    TGdiPlus::Ensure();
    int gs = 0;
    if (style & fsBold) gs |= Gdiplus::FontStyleBold;
    if (style & fsItalic) gs |= Gdiplus::FontStyleItalic;
    if (style & fsUnderline) gs |= Gdiplus::FontStyleUnderline;
    if (style & fsStrikeOut) gs |= Gdiplus::FontStyleStrikeout;
    {
        Gdiplus::FontFamily ff(family.c_str());
        if (ff.GetLastStatus() == Gdiplus::Ok && ff.IsAvailable()) {
            auto f = std::make_unique<Gdiplus::Font>(&ff, pixels, gs, Gdiplus::UnitPixel);
            if (f->GetLastStatus() == Gdiplus::Ok) return f;
        }
    }
    // Wine without the face: GenericSansSerif may be null.
    if (const Gdiplus::FontFamily* generic = Gdiplus::FontFamily::GenericSansSerif()) {
        if (generic->GetLastStatus() == Gdiplus::Ok && generic->IsAvailable()) {
            auto f = std::make_unique<Gdiplus::Font>(generic, pixels, gs, Gdiplus::UnitPixel);
            if (f->GetLastStatus() == Gdiplus::Ok) return f;
        }
    }
    // Last resort: whatever face GDI maps the name to.
    WindowDC dc(nullptr);
    LOGFONTW lf{};
    // Negative for character height, rounded to whole pixels: 13.5 becomes -14.
    lf.lfHeight = -int(pixels + 0.5f);
    lf.lfWeight = (style & fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (style & fsItalic) ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(lf.lfFaceName, family.c_str(), LF_FACESIZE - 1);
    return std::make_unique<Gdiplus::Font>(dc.Get(), &lf);
}

} // namespace Platform
