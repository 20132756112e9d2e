// Whether the texts a window draws have their room, judged from what its canvases draw: while a
// TextRoom records (Platform::CanvasHooks), every text drawn is kept with its rectangle, its
// flags, its size in the font it is drawn in and the surface it lands on (the DC's clip box: a
// control's buffer, a window's client area). Faults() then names each text that is cut at the
// top or bottom (by its clipping rectangle or by the edge of its surface), cut at the side,
// shortened by an ellipsis, or that comes after an empty first line of its control.
#pragma once
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include "Graphics.h"
#include "Strings.h"

namespace TestSupport {

struct TDrawnText {
    std::wstring Owner;      // who drew it (what the recorder was told)
    std::wstring Text;
    RECT Rect{};
    UINT Flags = 0;
    SIZE Extent{};           // of the whole text on one line
    SIZE Wrapped{};          // of the text wrapped at the rectangle's width (DT_WORDBREAK only)
    RECT Surface{};          // the DC's clip box
    LOGFONTW Font{};         // the font it is drawn in
};

class TextRoom {
public:
    TextRoom()
    {
        Platform::CanvasHooks().TextDrawn = [this](Platform::TCanvas& canvas, const RECT& rect, const std::wstring& text,
                                                   UINT flags) {
            // Icon glyphs (the icon font's characters of the Private Use Area) are pictures,
            // judged by their boxes: the font's cells are taller than its glyphs.
            if (!text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= 0xE000 && c <= 0xF8FF; }))
                return;
            const HDC dc = canvas.Handle();
            TDrawnText d{FOwner, text, rect, flags, {}, {}, {}};
            GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &d.Extent);
            if (flags & DT_WORDBREAK) {
                RECT r{0, 0, rect.right - rect.left, 0};
                DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_CALCRECT | (flags & ~(DT_VCENTER | DT_BOTTOM)));
                d.Wrapped = SIZE{r.right - r.left, r.bottom - r.top};
            }
            if (GetClipBox(dc, &d.Surface) == ERROR) d.Surface = RECT{};
            GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof d.Font, &d.Font);
            FDrawn.push_back(std::move(d));
        };
    }
    ~TextRoom() { Platform::CanvasHooks().TextDrawn = nullptr; }
    TextRoom(const TextRoom&) = delete;
    TextRoom& operator=(const TextRoom&) = delete;

    // What the texts drawn from now on are reported as.
    void SetOwner(const std::wstring& owner) { FOwner = owner; }
    const std::vector<TDrawnText>& Drawn() const noexcept { return FDrawn; }
    void Clear() { FDrawn.clear(); }

    // One line per fault, naming the owner and the text.
    std::vector<std::string> Faults() const
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < FDrawn.size(); ++i) {
            const TDrawnText& d = FDrawn[i];
            auto fault = [&](const std::string& what) {
                out.push_back(Platform::ToUtf8(d.Owner) + ": \"" + Platform::ToUtf8(d.Text) + "\" " + what + " (in " +
                              Describe(d.Rect) + " of " + Describe(d.Surface) + ", " + std::to_string(d.Extent.cx) + " x " +
                              std::to_string(d.Extent.cy) + ")");
            };
            if (Blank(d.Text)) {
                // An empty first line of a control, with text below it.
                const bool first = i == 0 || FDrawn[i - 1].Owner != d.Owner;
                bool more = false;
                for (size_t j = i + 1; j < FDrawn.size() && FDrawn[j].Owner == d.Owner; ++j) more |= !Blank(FDrawn[j].Text);
                if (first && more) fault("is an empty first line before the text");
                continue;
            }
            const bool clip = !(d.Flags & DT_NOCLIP);
            const int width = d.Rect.right - d.Rect.left, height = d.Rect.bottom - d.Rect.top;
            const bool single = (d.Flags & DT_SINGLELINE) || !(d.Flags & DT_WORDBREAK);
            const SIZE text = single ? d.Extent : d.Wrapped;
            if (text.cx > width) {
                if (d.Flags & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) fault("is shortened by an ellipsis");
                else if (clip) fault("is cut at the side");
            }
            // Where the text lies: horizontally by its alignment, vertically by its alignment on
            // one line (a wrapped text starts at the top).
            const int shownWidth = clip ? std::min<int>(text.cx, width) : text.cx;
            int left = d.Rect.left;
            if (d.Flags & DT_CENTER) left = d.Rect.left + (width - shownWidth) / 2;
            else if (d.Flags & DT_RIGHT) left = d.Rect.right - shownWidth;
            int top = d.Rect.top;
            if (single && (d.Flags & DT_VCENTER)) top = d.Rect.top + (height - text.cy) / 2;
            else if (single && (d.Flags & DT_BOTTOM)) top = d.Rect.bottom - text.cy;
            const int bottom = top + text.cy;
            if (clip && (top < d.Rect.top || bottom > d.Rect.bottom)) fault("is cut at the top or bottom by its rectangle");
            if (top < d.Surface.top || bottom > d.Surface.bottom) fault("is cut at the top or bottom by its surface");
            if (left < d.Surface.left || left + shownWidth > d.Surface.right) fault("is cut at the side by its surface");
        }
        return out;
    }

    // The width of a text on one line in a font.
    static int TextWidth(const LOGFONTW& font, const std::wstring& text)
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HFONT f = CreateFontIndirectW(&font);
        HGDIOBJ old = SelectObject(dc, f);
        SIZE s{};
        GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &s);
        SelectObject(dc, old);
        DeleteObject(f);
        DeleteDC(dc);
        return int(s.cx);
    }

    static std::string Describe(const RECT& r)
    {
        char text[64];
        snprintf(text, sizeof text, "(%ld, %ld, %ld, %ld)", long(r.left), long(r.top), long(r.right), long(r.bottom));
        return text;
    }

private:
    static bool Blank(const std::wstring& s) { return s.find_first_not_of(L" \r\n\t") == std::wstring::npos; }
    std::wstring FOwner;
    std::vector<TDrawnText> FDrawn;
};

} // namespace TestSupport
