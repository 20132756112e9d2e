#include "Quen.Graphics.h"
#include <algorithm>
#include <cmath>
#include "Errors.h"
#include "GdiPlus.h"
#include "Quen.ThemeManager.h"
#include "Timers.h"

namespace Quen::Graphics {

using Platform::TBitmapSurface;

namespace {

HDC CanvasDC(TCanvas& canvas)
{
    if (!canvas.HandleAllocated()) throw Platform::EInvalidOperation(L"Canvas does not allow drawing");
    return canvas.Handle();
}

Gdiplus::Color GdipColor(QNAlphaColor color) { return Gdiplus::Color(Gdiplus::ARGB(color.Value)); }

// Draws a shape on the canvas with the kit's GDI+ settings. Layered, the shape goes into a
// transparent bitmap covering layerRect first (moved so that layerRect's corner is the bitmap's
// origin), which is then blended onto the canvas by its alpha: what GDI+ draws directly on a
// 32-bit canvas keeps no alpha of its own.
//
// Anti-aliased, and every shape moved by half a pixel up and to the left: pixel centres lie on
// whole coordinates (PixelOffsetModeNone, the same under Wine, whose GDI+ knows no other), so a
// shape given by whole edges, moved so, covers exactly the pixels from its left and top edges up
// to its right and bottom ones, crisp; and a pen drawn half its width inside those edges covers
// the outer pixels of the same shape, never half a pixel beyond them. It is what
// PixelOffsetModeHalf would do, done by the transform. GDI+ on Windows draws the half-covered
// rows and columns of shapes on whole coordinates as soft edges.
constexpr float HalfPixel = 0.5f;
POINT CurrentLayer{};   // the canvas point the layer being drawn starts at (UI thread only)

template <typename Draw>
void DrawShape(TCanvas& canvas, const RECT& layerRect, bool layered, Draw draw)
{
    HDC dc = CanvasDC(canvas);
    Platform::TGdiPlus::Ensure();
    auto prepare = [](Gdiplus::Graphics& graphics, POINT origin) {
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeNone);
        graphics.TranslateTransform(-float(origin.x) - HalfPixel, -float(origin.y) - HalfPixel);
        CurrentLayer = origin;
    };
    if (!layered) {
        Gdiplus::Graphics graphics(dc);
        prepare(graphics, POINT{0, 0});
        draw(graphics);
        return;
    }
    std::unique_ptr<TBitmap> layer = MakeTransparentBitmap(RectWidth(layerRect), RectHeight(layerRect));
    if (layer->Empty()) return;
    {
        TBitmapSurface surface(*layer);
        Gdiplus::Graphics& graphics = surface.Graphics();
        prepare(graphics, POINT{layerRect.left, layerRect.top});
        draw(graphics);
    }
    layer->DrawTo(dc, layerRect);
}

// Tells the tests what a shape asks of GDI+, in the canvas's coordinates, then does it.
void Record(Gdiplus::Graphics& graphics, QNShapeCall::TKind kind, const Gdiplus::RectF& bounds, float penWidth)
{
    if (!GraphicsHooks().ShapeDrawn) return;
    QNShapeCall call;
    call.Kind = kind;
    call.SmoothingMode = int(graphics.GetSmoothingMode());
    call.PixelOffsetMode = int(graphics.GetPixelOffsetMode());
    Gdiplus::Matrix m;
    graphics.GetTransform(&m);
    call.ShiftX = m.OffsetX() + float(CurrentLayer.x);
    call.ShiftY = m.OffsetY() + float(CurrentLayer.y);
    call.Left = bounds.X;
    call.Top = bounds.Y;
    call.Right = bounds.X + bounds.Width;
    call.Bottom = bounds.Y + bounds.Height;
    call.PenWidth = penWidth;
    GraphicsHooks().ShapeDrawn(call);
}

Gdiplus::RectF PathBounds(const Gdiplus::GraphicsPath& path)
{
    Gdiplus::RectF r;
    path.GetBounds(&r);
    return r;
}

// The rounded rectangle's outline: four quarter arcs, each in a square of its corner size; a
// corner of size 0 is square.
void AddRoundRect(Gdiplus::GraphicsPath& path, float left, float top, float width, float height, int topLeft,
                  int topRight, int bottomRight, int bottomLeft)
{
    path.SetFillMode(Gdiplus::FillModeAlternate);
    auto corner = [&path](float x, float y, int size, float start, float cornerX, float cornerY) {
        if (size > 0) path.AddArc(x, y, float(size), float(size), start, 90);
        else path.AddLine(cornerX, cornerY, cornerX, cornerY);
    };
    const float right = left + width, bottom = top + height;
    corner(left, top, topLeft, 180, left, top);
    corner(right - float(topRight), top, topRight, 270, right, top);
    corner(right - float(bottomRight), bottom - float(bottomRight), bottomRight, 0, right, bottom);
    corner(left, bottom - float(bottomLeft), bottomLeft, 90, left, bottom);
    path.CloseFigure();
}

void Fill(Gdiplus::Graphics& graphics, const Gdiplus::GraphicsPath& path, const Gdiplus::Brush* brush)
{
    Record(graphics, QNShapeCall::TKind::Fill, PathBounds(path), 0);
    graphics.FillPath(brush, &path);
}

void Stroke(Gdiplus::Graphics& graphics, const Gdiplus::GraphicsPath& path, const Gdiplus::Pen* pen)
{
    Record(graphics, QNShapeCall::TKind::Stroke, PathBounds(path), pen->GetWidth());
    graphics.DrawPath(pen, &path);
}

float PenWidth(const Gdiplus::Pen* pen) { return pen ? pen->GetWidth() : 0.0f; }

} // namespace

// ---- Colours and rectangles --------------------------------------------------------------------

QNGraphicsHooks& GraphicsHooks()
{
    static QNGraphicsHooks hooks;
    return hooks;
}

std::unique_ptr<Gdiplus::SolidBrush> QNAlphaColor::MakeBrush() const
{
    Platform::TGdiPlus::Ensure();
    return std::make_unique<Gdiplus::SolidBrush>(GdipColor(*this));
}

std::unique_ptr<Gdiplus::Pen> QNAlphaColor::MakePen(float width) const
{
    Platform::TGdiPlus::Ensure();
    return std::make_unique<Gdiplus::Pen>(GdipColor(*this), width);
}

QNAlphaColor ToAlphaColor(TColor color, uint8_t alpha)
{
    const uint32_t c = uint32_t(Quen::Colors::ResolveColor(color));
    return QNAlphaColor(((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16) | (uint32_t(alpha) << 24));
}

QNRoundRect::QNRoundRect(const RECT& rect, int corner) noexcept
    : Left(rect.left), Top(rect.top), Right(rect.right), Bottom(rect.bottom), TopLeft(corner), TopRight(corner),
      BottomLeft(corner), BottomRight(corner)
{
}

QNRoundRect::QNRoundRect(const RECT& rect, int roundWidth, int roundHeight) noexcept
    : QNRoundRect(rect, (roundWidth + roundHeight) / 2)
{
}

void QNRoundRect::Offset(int dx, int dy) noexcept
{
    Left += dx;
    Right += dx;
    Top += dy;
    Bottom += dy;
}

// ---- Geometry ----------------------------------------------------------------------------------

RECT OffsetRectBy(RECT rect, int dx, int dy) noexcept
{
    OffsetRect(&rect, dx, dy);
    return rect;
}

RECT TranslateRect(const RECT& rect, const RECT& from, const RECT& to) noexcept
{
    return OffsetRectBy(rect, to.left - from.left, to.top - from.top);
}

RECT PointsToRect(POINT a, POINT b) noexcept
{
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

RECT PercentageOfRect(const RECT& rect, QNPercent percent) noexcept
{
    RECT r = rect;
    r.right = r.left + int(std::lround(double(percent) / 100 * RectWidth(rect)));
    r.bottom = r.top + int(std::lround(double(percent) / 100 * RectHeight(rect)));
    return r;
}

// ---- Shapes ------------------------------------------------------------------------------------

std::unique_ptr<TBitmap> MakeTransparentBitmap(int width, int height)
{
    auto bitmap = std::make_unique<TBitmap>(std::max(width, 0), std::max(height, 0), Platform::TPixelFormat::pf32bit);
    bitmap->SetAlphaFormat(Platform::TAlphaFormat::afPremultiplied);
    return bitmap;   // a new DIB section is all zero
}

RECT GetShapeLayerRect(const RECT& shape, float penWidth) noexcept
{
    const int w = std::isnan(penWidth) ? 0 : int(std::clamp(penWidth, 0.0f, 1e6f));
    return RECT{shape.left - w, shape.top - w, shape.right + w, shape.bottom + w};
}

void FillRectAlpha(TCanvas& canvas, const RECT& rect, QNAlphaColor color, bool layered)
{
    DrawShape(canvas, rect, layered, [&](Gdiplus::Graphics& graphics) {
        Gdiplus::SolidBrush brush(GdipColor(color));
        Record(graphics, QNShapeCall::TKind::Fill,
               Gdiplus::RectF(float(rect.left), float(rect.top), float(RectWidth(rect)), float(RectHeight(rect))), 0);
        graphics.FillRectangle(&brush, rect.left, rect.top, RectWidth(rect), RectHeight(rect));
    });
}

void FillRectAlpha(TCanvas& canvas, const RECT& rect, TColor color, uint8_t alpha, bool layered)
{
    FillRectAlpha(canvas, rect, ToAlphaColor(color, alpha), layered);
}

void DrawRoundRect(TCanvas& canvas, const QNRoundRect& rect, const Gdiplus::Brush* brush, const Gdiplus::Pen* pen,
                   bool layered)
{
    if (!brush && !pen) return;
    DrawShape(canvas, GetShapeLayerRect(rect.Rect(), PenWidth(pen)), layered, [&](Gdiplus::Graphics& graphics) {
        if (brush) {
            Gdiplus::GraphicsPath path;
            AddRoundRect(path, float(rect.Left), float(rect.Top), float(rect.Width()), float(rect.Height()),
                         rect.TopLeft, rect.TopRight, rect.BottomRight, rect.BottomLeft);
            Fill(graphics, path, brush);
        }
        if (pen) {
            // The outline along the inside of the filled shape: its corners as much smaller as the
            // line is wide, so that it follows the same curve.
            const float w = pen->GetWidth(), half = w / 2;
            auto corner = [w](int size) { return std::max(int(std::lround(size - w)), 0); };
            Gdiplus::GraphicsPath path;
            AddRoundRect(path, float(rect.Left) + half, float(rect.Top) + half, float(rect.Width()) - w,
                         float(rect.Height()) - w, corner(rect.TopLeft), corner(rect.TopRight),
                         corner(rect.BottomRight), corner(rect.BottomLeft));
            Stroke(graphics, path, pen);
        }
    });
}

void DrawEllipse(TCanvas& canvas, const RECT& rect, const Gdiplus::Brush* brush, const Gdiplus::Pen* pen,
                 bool layered)
{
    if (!brush && !pen) return;
    DrawShape(canvas, GetShapeLayerRect(rect, PenWidth(pen)), layered, [&](Gdiplus::Graphics& graphics) {
        if (brush) {
            Gdiplus::GraphicsPath path;
            path.AddEllipse(rect.left, rect.top, RectWidth(rect), RectHeight(rect));
            Fill(graphics, path, brush);
        }
        if (pen) {
            const float w = pen->GetWidth();
            Gdiplus::GraphicsPath path;
            path.AddEllipse(float(rect.left) + w / 2, float(rect.top) + w / 2, float(RectWidth(rect)) - w,
                            float(RectHeight(rect)) - w);
            Stroke(graphics, path, pen);
        }
    });
}

void DrawLine(TCanvas& canvas, const RECT& points, const Gdiplus::Pen* pen, bool layered)
{
    if (!pen) return;
    const RECT box = PointsToRect(POINT{points.left, points.top}, POINT{points.right, points.bottom});
    DrawShape(canvas, GetShapeLayerRect(box, PenWidth(pen)), layered, [&](Gdiplus::Graphics& graphics) {
        Record(graphics, QNShapeCall::TKind::Line,
               Gdiplus::RectF(float(points.left), float(points.top), float(points.right - points.left),
                              float(points.bottom - points.top)),
               pen->GetWidth());
        graphics.DrawLine(pen, INT(points.left), INT(points.top), INT(points.right), INT(points.bottom));
    });
}

void DrawBorder(TCanvas& canvas, const RECT& rect, TColor color, uint8_t thickness, int roundness, bool layered)
{
    if (thickness == 0) return;
    // The pen's middle runs half the thickness inside each edge, so every side covers exactly
    // thickness pixels of the rectangle, as a fill of it would.
    const float t = float(thickness);
    const float left = float(rect.left) + t / 2, top = float(rect.top) + t / 2;
    const float width = float(RectWidth(rect)) - t, height = float(RectHeight(rect)) - t;
    DrawShape(canvas, rect, layered, [&](Gdiplus::Graphics& graphics) {
        Gdiplus::Pen pen(GdipColor(ToAlphaColor(color, 255)), t);
        Gdiplus::GraphicsPath path;
        if (roundness > 0) AddRoundRect(path, left, top, width, height, roundness, roundness, roundness, roundness);
        else path.AddRectangle(Gdiplus::RectF(left, top, width, height));
        Stroke(graphics, path, &pen);
    });
}

// ---- Pictures ----------------------------------------------------------------------------------

void CopyRectOpacity(TCanvas& dest, const RECT& destRect, TCanvas& source, const RECT& sourceRect, uint8_t opacity)
{
    HDC destDC = CanvasDC(dest), sourceDC = CanvasDC(source);
    const int sw = RectWidth(sourceRect), sh = RectHeight(sourceRect);
    const int dw = RectWidth(destRect), dh = RectHeight(destRect);
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    // AlphaBlend refuses a source rectangle that leaves the source bitmap: blend the part that
    // lies on it, into the matching part of the destination.
    RECT src = sourceRect;
    if (GetObjectType(sourceDC) == OBJ_MEMDC) {
        BITMAP info{};
        auto* bitmap = static_cast<HBITMAP>(GetCurrentObject(sourceDC, OBJ_BITMAP));
        if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return;
        const RECT bounds{0, 0, info.bmWidth, std::abs(info.bmHeight)};
        if (!IntersectRect(&src, &sourceRect, &bounds)) return;
    }
    RECT dst{destRect.left + MulDiv(src.left - sourceRect.left, dw, sw),
             destRect.top + MulDiv(src.top - sourceRect.top, dh, sh),
             destRect.left + MulDiv(src.right - sourceRect.left, dw, sw),
             destRect.top + MulDiv(src.bottom - sourceRect.top, dh, sh)};
    if (dst.right <= dst.left || dst.bottom <= dst.top) return;
    // Fully opaque and unscaled is a copy: the paint cycle presents every frame this way.
    if (opacity == 255 && RectWidth(dst) == RectWidth(src) && RectHeight(dst) == RectHeight(src)) {
        BitBlt(destDC, dst.left, dst.top, RectWidth(dst), RectHeight(dst), sourceDC, src.left, src.top, SRCCOPY);
        return;
    }
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity, 0};
    AlphaBlend(destDC, dst.left, dst.top, RectWidth(dst), RectHeight(dst), sourceDC, src.left, src.top,
               RectWidth(src), RectHeight(src), blend);
}

// ---- Text --------------------------------------------------------------------------------------

namespace {

void ShrinkRect(RECT& r, int by) noexcept
{
    r.left += by;
    r.top += by;
    r.right -= by;
    r.bottom -= by;
}

// Padding, and word wrap for an automatic text that is too wide for one line.
QNTextFlags PrepareText(TCanvas& canvas, RECT& rect, const std::wstring& text, QNTextFlags flags, int padding)
{
    if (padding != 0) ShrinkRect(rect, padding);
    if (!text.empty() && flags.Contains(QNTextFlag::Auto) && canvas.TextWidth(text) > RectWidth(rect))
        flags.Include(QNTextFlag::WordWrap);
    return flags;
}

UINT CommonFormat(QNTextFlags flags) noexcept
{
    UINT format = 0;
    if (flags.Contains(QNTextFlag::NoClip)) format |= DT_NOCLIP;
    if (flags.Contains(QNTextFlag::TrimPath)) format |= DT_PATH_ELLIPSIS;
    if (flags.Contains(QNTextFlag::TrimCutoff)) format |= DT_END_ELLIPSIS;
    if (flags.Contains(QNTextFlag::TrimWord)) format |= DT_WORD_ELLIPSIS;
    if (!flags.Contains(QNTextFlag::ShowAccelChar)) format |= DT_NOPREFIX;
    return format;
}

UINT HorizontalFormat(QNTextFlags flags) noexcept
{
    UINT format = DT_LEFT;
    if (flags.Contains(QNTextFlag::Center)) format |= DT_CENTER;
    if (flags.Contains(QNTextFlag::Right)) format |= DT_RIGHT;
    return format;
}

// The wrapped lines with the height of each and the top of the first: what DrawTextRect draws
// and MeasureTextRect reports.
struct TextLayout {
    std::vector<std::wstring> Lines;
    std::vector<int> Heights;
    int Top = 0;
    int Total = 0;
};

TextLayout LayOutLines(TCanvas& canvas, const RECT& rect, const std::wstring& text, QNTextFlags flags)
{
    TextLayout layout;
    layout.Lines = WrapTextLines(canvas, text, rect);
    for (const std::wstring& line : layout.Lines) {
        layout.Heights.push_back(GetLineHeight(canvas, line));
        layout.Total += layout.Heights.back();
    }
    int y = 0;
    if (flags.Contains(QNTextFlag::VerticalCenter))
        y = int(std::lround(RectHeight(rect) / 2.0 - layout.Total / 2.0));
    if (flags.Contains(QNTextFlag::Bottom)) y = RectHeight(rect) - layout.Total;
    layout.Top = rect.top + y;
    return layout;
}

// The line without the blank it keeps at its end: that blank takes no room where the line ends.
std::wstring TrimEnd(std::wstring line)
{
    while (!line.empty() && line.back() == L' ') line.pop_back();
    return line;
}

// Lines that would stand out of their room below are left out: the lines that fit stay (the
// first one always), and the last of them ends with an ellipsis that tells the rest is missing.
// The room is the rectangle; with NoClip the lines may leave it, but not the surface they are
// drawn on (surface, null when measuring). A control that sizes itself to its text never comes
// here; this is what is left when nothing gives the text its room.
TextLayout FitLines(TCanvas& canvas, const RECT& rect, TextLayout layout, QNTextFlags flags, const RECT* surface)
{
    if (layout.Lines.size() < 2) return layout;
    const bool noClip = flags.Contains(QNTextFlag::NoClip);
    if (noClip && !surface) return layout;
    const int bottom = noClip ? int(surface->bottom) : int(rect.bottom);
    // Where the lines begin: in the rectangle as laid out; what stays of a rectangle's lines is
    // placed again by the alignment.
    if (layout.Top + layout.Total <= bottom && (noClip || layout.Total <= RectHeight(rect))) return layout;
    size_t keep = 1;
    int total = layout.Heights[0];
    const int limit = noClip ? bottom - layout.Top : RectHeight(rect);
    while (keep < layout.Lines.size() && total + layout.Heights[keep] <= limit) total += layout.Heights[keep++];
    // The last line that stays runs on with the rest, which the ellipsis then cuts; lines the
    // rest was broken into by line breaks may be short enough to fit, so the ellipsis is put
    // there by hand.
    std::wstring last;
    for (size_t i = keep - 1; i < layout.Lines.size(); ++i) last += layout.Lines[i];
    if (canvas.TextWidth(TrimEnd(last)) <= RectWidth(rect)) last = TrimEnd(layout.Lines[keep - 1]) + L"\u2026";
    layout.Lines.resize(keep);
    layout.Heights.resize(keep);
    layout.Lines.back() = last;
    layout.Total = total;
    if (!noClip) {
        int y = 0;
        if (flags.Contains(QNTextFlag::VerticalCenter)) y = int(std::lround(RectHeight(rect) / 2.0 - total / 2.0));
        if (flags.Contains(QNTextFlag::Bottom)) y = RectHeight(rect) - total;
        layout.Top = rect.top + y;
    }
    return layout;
}

// The part of the canvas that can be drawn on; false when the canvas does not tell.
bool SurfaceOf(TCanvas& canvas, RECT& surface)
{
    const int kind = GetClipBox(canvas.Handle(), &surface);
    return kind == SIMPLEREGION || kind == COMPLEXREGION;
}

} // namespace

void DrawTextRect(TCanvas& canvas, RECT rect, const std::wstring& text, QNTextFlags flags, int padding)
{
    flags = PrepareText(canvas, rect, text, flags, padding);
    if (text.empty()) return;
    const UINT common = CommonFormat(flags);
    if (flags.Contains(QNTextFlag::WordWrap)) {
        RECT surface{};
        const TextLayout layout = FitLines(canvas, rect, LayOutLines(canvas, rect, text, flags), flags,
                                           SurfaceOf(canvas, surface) ? &surface : nullptr);
        const UINT format = common | DT_SINGLELINE | HorizontalFormat(flags);
        int y = layout.Top;
        for (size_t i = 0; i < layout.Lines.size(); ++i) {
            RECT line{rect.left, y, rect.right, y + layout.Heights[i]};
            // A line wider than the rectangle (one word alone) is ended with an ellipsis rather
            // than cut at the side.
            const UINT trim = canvas.TextWidth(TrimEnd(layout.Lines[i])) > RectWidth(rect) ? DT_END_ELLIPSIS : 0u;
            canvas.TextRect(line, layout.Lines[i], format | trim);
            y += layout.Heights[i];
        }
        return;
    }
    UINT format = common | DT_SINGLELINE;
    if (flags.Contains(QNTextFlag::Center)) format |= DT_CENTER;
    if (flags.Contains(QNTextFlag::Right)) format |= DT_RIGHT;
    if (flags.Contains(QNTextFlag::VerticalCenter)) format |= DT_VCENTER;
    if (flags.Contains(QNTextFlag::Bottom)) format |= DT_BOTTOM;
    canvas.TextRect(rect, text, format);
}

RECT MeasureTextRect(TCanvas& canvas, RECT rect, const std::wstring& text, QNTextFlags flags, int padding)
{
    flags = PrepareText(canvas, rect, text, flags, padding);
    if (text.empty() || !flags.Contains(QNTextFlag::WordWrap)) return rect;
    const TextLayout layout = FitLines(canvas, rect, LayOutLines(canvas, rect, text, flags), flags, nullptr);
    return RECT{rect.left, layout.Top, rect.right, layout.Top + layout.Total};
}

namespace {
// Chinese and Japanese are written without blanks: a line may break between any two of their
// characters (ideographs, kana, their punctuation and full-width forms), except before closing
// and after opening punctuation, theirs or the Latin brackets they use ("[" of "[Uninstall]").
bool IsCjk(wchar_t c) noexcept
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool NoBreakBefore(wchar_t c) noexcept
{
    return std::wstring_view(L"\u3001\u3002\uFF0C\uFF0E\u300D\u300F\uFF09\u3015\uFF3D\uFF5D\u3009\u300B\uFF01\uFF1F\uFF1A\uFF1B\u30FC\u3063\u30C3\u3083\u30E3\u3085\u30E5\u3087\u30E7\u3041\u30A1\u3043\u30A3\u3045\u30A5\u3047\u30A7\u3049\u30A9)]}")
               .find(c) != std::wstring_view::npos;
}

bool NoBreakAfter(wchar_t c) noexcept
{
    return std::wstring_view(L"\u300C\u300E\uFF08\u3014\uFF3B\uFF5B\u3008\u300A([{").find(c) != std::wstring_view::npos;
}

// Cuts a piece between characters where such a script allows a break.
void AppendCjkPieces(std::wstring_view piece, std::vector<std::wstring>& pieces)
{
    size_t start = 0;
    for (size_t i = 1; i < piece.size(); ++i) {
        const wchar_t a = piece[i - 1], b = piece[i];
        if ((IsCjk(a) || IsCjk(b)) && !NoBreakBefore(b) && !NoBreakAfter(a) && b != L' ' && b != L'\r') {
            pieces.emplace_back(piece.substr(start, i - start));
            start = i;
        }
    }
    pieces.emplace_back(piece.substr(start));
}
}

std::vector<std::wstring> WrapTextLines(TCanvas& canvas, const std::wstring& text, const RECT& rect)
{
    // Line breaks: LF CR is one break, every other LF is one (so CR LF makes two).
    std::wstring breaks;
    breaks.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && i + 1 < text.size() && text[i + 1] == L'\r') {
            breaks += L'\r';
            ++i;
        } else {
            breaks += text[i] == L'\n' ? L'\r' : text[i];
        }
    }

    // Words with their blank, and each CR as a piece of its own.
    std::vector<std::wstring> words = SplitString(breaks, {L" "});
    for (size_t i = 0; i + 1 < words.size(); ++i) words[i] += L' ';
    std::vector<std::wstring> pieces;
    for (const std::wstring& word : words) {
        std::wstring_view rest = word;
        size_t cr;
        while ((cr = rest.find(L'\r')) != std::wstring_view::npos) {
            if (cr > 0) AppendCjkPieces(rest.substr(0, cr), pieces);
            pieces.emplace_back(L"\r");
            rest.remove_prefix(cr + 1);
        }
        if (!rest.empty()) AppendCjkPieces(rest, pieces);
        else if (word.empty()) pieces.emplace_back(rest);
    }

    std::vector<std::wstring> lines(1);
    int lineWidth = 0;
    const int width = RectWidth(rect);
    for (const std::wstring& piece : pieces) {
        if (piece == L"\r") {
            lines.emplace_back();
            lineWidth = 0;
            continue;
        }
        const int pieceWidth = canvas.TextWidth(piece);
        // A piece that does not fit starts a new line; on a line still empty it stays: a word
        // wider than the rectangle stands alone on its line, never after an empty one (the
        // drawing ends it with an ellipsis when nothing gives it the room).
        if (width < lineWidth + pieceWidth && !lines.back().empty()) {
            lines.emplace_back();
            lineWidth = 0;
        }
        lines.back() += piece;
        lineWidth += pieceWidth;
    }
    return lines;
}

int GetLineHeight(TCanvas& canvas, const std::wstring& text)
{
    const int height = canvas.TextHeight(text);
    return height != 0 ? height : canvas.TextHeight(L"|");
}

int GetMaxFontHeight(TCanvas& canvas, const std::wstring& text, int width, int height)
{
    if (text.empty()) return 0;
    // Character heights from 1 to the rectangle's height: never 0 (the font's default size) nor
    // beyond what the rectangle can hold, whatever the text measures.
    const int tallest = std::max(height, 1);
    auto fits = [&](int fontHeight) {
        canvas.Font().SetHeight(fontHeight);
        const SIZE size = canvas.TextExtent(text);
        return size.cx <= width && size.cy <= height;
    };
    int fontHeight = -std::min(10, tallest);
    if (fits(fontHeight)) {
        while (fontHeight > -tallest && fits(fontHeight - 1)) --fontHeight;
    } else {
        while (fontHeight < -1 && !fits(++fontHeight)) {
        }
    }
    canvas.Font().SetHeight(fontHeight);
    return fontHeight;
}

void DrawIconText(TCanvas& canvas, const std::wstring& glyphs, TColor color, const RECT& rect)
{
    if (glyphs.empty()) return;
    Platform::TFont saved;
    saved.Assign(canvas.Font());
    struct Restore {
        TCanvas& Canvas;
        Platform::TFont& Font;
        ~Restore() { Canvas.Font().Assign(Font); }
    } restore{canvas, saved};

    canvas.Brush().SetStyle(Platform::TBrushStyle::Clear);
    canvas.Font().SetColor(color);
    canvas.Font().SetName(Quen::ThemeManager::ThemeManager().IconFont);
    // One glyph is one character, or a surrogate pair outside the basic plane.
    auto glyphLength = [&glyphs](size_t at) {
        return IS_HIGH_SURROGATE(glyphs[at]) && at + 1 < glyphs.size() && IS_LOW_SURROGATE(glyphs[at + 1]) ? 2 : 1;
    };
    GetMaxFontHeight(canvas, glyphs.substr(0, size_t(glyphLength(0))), RectWidth(rect), RectHeight(rect));
    for (size_t at = 0; at < glyphs.size();) {
        const size_t length = size_t(glyphLength(at));
        RECT box = rect;
        canvas.TextRect(box, glyphs.substr(at, length), DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        at += length;
    }
}

// ---- Blur --------------------------------------------------------------------------------------

std::vector<float> GetGaussianKernel(double radius)
{
    if (radius == 0 || std::isnan(radius)) return {1.0f};   // exp(-(0 / 0)^2) has no value
    constexpr int Reach = 50;
    float weights[2 * Reach + 1];
    float sum = 0;
    for (int j = -Reach; j <= Reach; ++j) {
        const double x = j / radius;
        weights[j + Reach] = float(std::exp(-x * x / 2));
        sum += weights[j + Reach];
    }
    for (float& w : weights) w /= sum;
    // Leave out the outer weights that together stay below half a step of an 8-bit channel.
    int size = Reach;
    float accumulated = 0;
    while (accumulated < 1.0f / (2 * 255) && size > 1) {
        accumulated += 2 * weights[size + Reach];
        --size;
    }
    std::vector<float> kernel(weights + Reach - size, weights + Reach + size + 1);
    sum = 0;
    for (float w : kernel) sum += w;
    for (float& w : kernel) w /= sum;
    return kernel;
}

namespace {

// Buffers for blurring one line: the line's channels apart, with the edge pixels repeated for
// the kernel's reach on both sides, and the sums.
struct BlurBuffers {
    std::vector<double> Padded[3];
    std::vector<double> Sums[3];
};

// Blurs one line of n pixels of 3 bytes (pixel i at line + i * step) in place. The kernel is
// symmetric, so each weight takes the pair of pixels at its distance on both sides; the sums run
// weight by weight over the whole line, which keeps the inner loops plain and fast.
void BlurLine(const std::vector<float>& kernel, uint8_t* line, int n, size_t step, BlurBuffers& buffers)
{
    const int size = int(kernel.size() / 2);
    const size_t padded = size_t(n + 2 * size);
    for (int c = 0; c < 3; ++c) {
        std::vector<double>& p = buffers.Padded[c];
        p.resize(padded);
        for (int i = -size; i < n + size; ++i) p[size_t(i + size)] = line[size_t(std::clamp(i, 0, n - 1)) * step + size_t(c)];
        std::vector<double>& sums = buffers.Sums[c];
        sums.resize(size_t(n));
        const double centre = kernel[size_t(size)];
        const double* middle = p.data() + size;
        for (int i = 0; i < n; ++i) sums[size_t(i)] = centre * middle[i];
        for (int k = 1; k <= size; ++k) {
            const double w = kernel[size_t(size + k)];
            const double* before = middle - k;
            const double* after = middle + k;
            double* out = sums.data();
            for (int i = 0; i < n; ++i) out[i] += w * (before[i] + after[i]);
        }
        for (int i = 0; i < n; ++i) {
            const double v = sums[size_t(i)];
            line[size_t(i) * step + size_t(c)] = uint8_t(v >= 255 ? 255 : v < 0 ? 0 : int(v));
        }
    }
}

} // namespace

void GaussianBlur(TBitmap& bitmap, double radius)
{
    if (bitmap.PixelFormat() != Platform::TPixelFormat::pf24bit)
        throw Platform::EInvalidGraphic(L"GaussianBlur only works for 24-bit bitmaps");
    if (bitmap.Empty()) return;
    const std::vector<float> kernel = GetGaussianKernel(radius);
    if (kernel.size() == 1) return;
    GdiFlush();
    const int width = bitmap.Width(), height = bitmap.Height();
    BlurBuffers buffers;
    for (int y = 0; y < height; ++y) BlurLine(kernel, bitmap.ScanLine(y), width, 3, buffers);
    // Columns in place: each pixel of a column is one row stride further on.
    uint8_t* top = bitmap.ScanLine(0);
    for (int x = 0; x < width; ++x)
        BlurLine(kernel, top + size_t(x) * 3, height, size_t(bitmap.Stride()), buffers);
}

std::unique_ptr<TBitmap> BlurReduced(const TBitmap& bitmap, double radius, int factor, bool highQuality)
{
    factor = std::max(factor, 1);
    auto small = std::make_unique<TBitmap>(std::max(bitmap.Width() / factor, 4), std::max(bitmap.Height() / factor, 4),
                                           Platform::TPixelFormat::pf24bit);
    const RECT smallRect{0, 0, small->Width(), small->Height()};
    if (highQuality) {
        TBitmapSurface surface(*small);
        Platform::DrawBitmapHighQuality(surface.Graphics(), smallRect, bitmap, 255, false, true);
    } else {
        small->Canvas().StretchDraw(smallRect, bitmap);
    }
    GaussianBlur(*small, radius);
    return small;
}

void FastBlur(TBitmap& bitmap, double radius, int factor, bool highQuality)
{
    if (bitmap.Empty()) return;
    const auto small = BlurReduced(bitmap, radius, factor, highQuality);
    TBitmapSurface surface(bitmap);
    Platform::DrawBitmapHighQuality(surface.Graphics(), RECT{0, 0, bitmap.Width(), bitmap.Height()}, *small, 255,
                                    false, true);
}

// ---- Timers ------------------------------------------------------------------------------------

void RestartTimer(Platform::TTimer& timer)
{
    timer.SetEnabled(false);
    timer.SetEnabled(true);
}

} // namespace Quen::Graphics
