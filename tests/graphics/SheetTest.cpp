// One sheet of everything the graphics helpers draw, written to graphics_sheet.png beside the
// test program for a look by eye: shapes (direct and layered over a checker board), borders,
// text layouts, icon glyphs, pictures placed by every draw mode, and blurs.
#include <gtest/gtest.h>
#include "GdiPlus.h"
#include "GraphicsSupport.h"
#include "Quen.Graphics.h"
#include "Quen.ThemeManager.h"
#include "Runtime.h"
#include "Strings.h"
#include "TestSupport.h"

using namespace Quen::Graphics;
using namespace GraphicsTest;
using F = Quen::Types::QNTextFlag;
using Platform::TPixelFormat;

namespace {

// Sets name, height and colour on every call because the canvas has a single font shared by all
// sections. The caption font stays selected afterwards, so code drawing other text must set its
// own.
void Label(TCanvas& c, int x, int y, const std::wstring& text)
{
    c.Font().SetName(L"Segoe UI");
    c.Font().SetHeight(-12);
    c.Font().SetColor(0x505050);
    c.TextOut(x, y, text);
}

// Cells are counted from the rectangle's own corner, so each board starts with a white cell
// wherever it stands. The last column and row are cut to fit: an 80 x 60 box has ten full columns,
// but its eighth row is only 4 pixels high.
void Checker(TCanvas& c, const RECT& r)
{
    for (int y = r.top; y < r.bottom; y += 8)
        for (int x = r.left; x < r.right; x += 8) {
            c.Brush().SetColor(((x - r.left) / 8 + (y - r.top) / 8) % 2 ? 0xE0E0E0 : 0xFFFFFF);
            c.FillRect(RECT{x, y, std::min<LONG>(x + 8, r.right), std::min<LONG>(y + 8, r.bottom)});
        }
}

// A 24 x 16 PNG: a blue-to-red gradient whose alpha fades out towards the bottom right.
std::unique_ptr<TPicture> GradientPicture()
{
    std::vector<uint8_t> pixels;
    // The factors keep every sample within a byte, so the casts never wrap: red reaches 23 * 10 =
    // 230, blue falls to 10, and alpha falls from 255 to 255 - (23 + 15) * 6 = 27.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            pixels.insert(pixels.end(), {uint8_t(x * 10), 60, uint8_t(240 - x * 10), uint8_t(255 - (x + y) * 6)});
    const std::vector<uint8_t> png = MakePng(24, 16, 6, pixels);
    auto picture = std::make_unique<TPicture>();
    picture->LoadFromBuffer(png.data(), png.size());
    return picture;
}

} // namespace

TEST(Sheet, DrawsEveryKindOfShapeTextIconPictureAndBlur)
{
    auto sheet = Surface(900, 760, RGB(250, 250, 250));
    TCanvas& c = sheet->Canvas();
    Platform::TGdiPlus::Ensure();

    // Shapes.
    Label(c, 10, 6, L"Shapes: direct (left), layered over a checker board (right)");
    Checker(c, RECT{450, 24, 890, 150});
    Gdiplus::Pen pen1(Gdiplus::Color(255, 30, 30, 30), 1), pen3(Gdiplus::Color(255, 0, 90, 200), 3);
    Gdiplus::SolidBrush accent(Gdiplus::Color(255, 0, 120, 215)), soft(Gdiplus::Color(128, 230, 60, 30));
    for (int layered = 0; layered < 2; ++layered) {
        const int x = 20 + layered * 440;
        DrawRoundRect(c, QNRoundRect(RECT{x, 30, x + 100, 70}, 8), nullptr, &pen1, layered);
        DrawRoundRect(c, QNRoundRect(RECT{x + 110, 30, x + 210, 70}, 20), &accent, nullptr, layered);
        DrawRoundRect(c, QNRoundRect(RECT{x + 220, 30, x + 320, 70}, 12), &soft, &pen3, layered);
        DrawEllipse(c, RECT{x + 330, 30, x + 410, 70}, &soft, &pen1, layered);
        DrawLine(c, RECT{x, 90, x + 100, 140}, &pen3, layered);
        DrawLine(c, RECT{x + 110, 140, x + 210, 90}, &pen1, layered);
        FillRectAlpha(c, RECT{x + 220, 90, x + 320, 140}, 0x00A000, 100, layered);
        DrawEllipse(c, RECT{x + 330, 85, x + 380, 135}, &accent, &pen3, layered);
    }

    // Borders.
    Label(c, 10, 156, L"Borders: thickness 1 to 5, square and rounded (8)");
    for (int t = 1; t <= 5; ++t) {
        const int x = 20 + (t - 1) * 86;
        DrawBorder(c, RECT{x, 176, x + 76, 206}, 0x303030, uint8_t(t), 0);
        DrawBorder(c, RECT{x + 440, 176, x + 516, 206}, 0xD77800, uint8_t(t), 8);
    }

    // Text.
    Label(c, 10, 216, L"Text in boxes: wrap left / centre / right, centred, bottom, cut off, path, Auto");
    struct TextCase { const wchar_t* text; Quen::Types::QNTextFlags flags; };
    const TextCase texts[] = {
        {L"Left aligned text that wraps over lines", {F::WordWrap}},
        {L"Centred text that wraps over lines", {F::WordWrap, F::Center, F::VerticalCenter}},
        {L"Right aligned text\r\nwith a break", {F::WordWrap, F::Right, F::Bottom}},
        {L"Single centred", {F::Center, F::VerticalCenter}},
        {L"A long line cut off with an ellipsis", {F::TrimCutoff, F::VerticalCenter}},
        {L"C:\\Program Files\\Varn\\Orbitune\\Orbitune.exe", {F::TrimPath, F::VerticalCenter}},
        {L"Auto wraps a long text", {F::Auto, F::VerticalCenter}},
    };
    for (size_t i = 0; i < std::size(texts); ++i) {
        const int x = 20 + int(i) * 124;
        const RECT box{x, 236, x + 116, 316};
        DrawBorder(c, box, 0xC0C0C0, 1, 0);
        c.Font().SetName(L"Segoe UI");
        c.Font().SetHeight(-13);
        c.Font().SetColor(0x202020);
        DrawTextRect(c, box, texts[i].text, texts[i].flags, 4);
        const RECT measured = MeasureTextRect(c, box, texts[i].text, texts[i].flags, 4);
        FillRectAlpha(c, measured, 0xD77800, 40);
    }

    // Icon glyphs.
    Label(c, 10, 326, L"Icon glyphs (Segoe Fluent Icons from the program's resource): 24 and 32 px; layered");
    ASSERT_TRUE(RegisterIconFont());
    Quen::ThemeManager::ThemeManager().IconFont = L"Segoe Fluent Icons";
    const wchar_t glyphs[] = L"\uE003\uE005\uE73E\uEA3A\uE70D\uE70E\uE76C\uE734\uE107\uEA39\uF259\uF2B7\uE915\uE8C8\uECE4";
    int gx = 20;
    for (const wchar_t* g = glyphs; *g; ++g) {
        DrawIconText(c, std::wstring(1, *g), 0x202020, RECT{gx, 348, gx + 24, 372});
        gx += 28;
    }
    gx = 20;
    for (const wchar_t* g = glyphs; *g; ++g) {
        DrawBorder(c, RECT{gx, 380, gx + 32, 412}, 0xE0E0E0, 1, 0);
        DrawIconText(c, std::wstring(1, *g), 0x202020, RECT{gx, 380, gx + 32, 412});
        gx += 36;
    }
    // Layers as the check boxes build them: outline and mark in one colour; a fill, then the mark.
    DrawIconText(c, L"\uE003\uE73E", 0x202020, RECT{gx + 10, 380, gx + 42, 412});
    DrawIconText(c, L"\uE73B", 0xD77800, RECT{gx + 52, 380, gx + 84, 412});
    DrawIconText(c, L"\uE73E", 0xFFFFFF, RECT{gx + 52, 380, gx + 84, 412});

    // Pictures.
    Label(c, 10, 420, L"Pictures by draw mode (a 24 x 16 PNG with alpha), clipped, in 80 x 60 boxes; CenterFit at half opacity last");
    auto picture = GradientPicture();
    const wchar_t* modes[] = {L"Fill", L"Fit", L"Stretch", L"Center", L"CenterFill", L"Center3Fill", L"CenterFit",
                              L"Normal", L"Tile"};
    for (int m = 0; m <= 9; ++m) {
        const int x = 20 + m * 87;
        const RECT box{x, 440, x + 80, 500};
        Checker(c, box);
        const TDrawMode mode = TDrawMode(m < 9 ? m : 6);
        DrawImageWithSettings(c, box, *picture, mode, true, m < 9 ? 255 : 128);
        Label(c, x, 502, m < 9 ? modes[m] : L"50 %");
    }

    // Blur.
    Label(c, 10, 526, L"Blur: source, GaussianBlur 2 and 6, FastBlur 3 (factor 4, high quality and plain)");
    TBitmap source(160, 100, TPixelFormat::pf24bit);
    source.Canvas().Brush().SetColor(0xFFFFFF);
    source.Canvas().FillRect(RECT{0, 0, 160, 100});
    for (int i = 0; i < 8; ++i) {
        source.Canvas().Brush().SetColor(i % 2 ? 0xD77800 : 0x303030);
        source.Canvas().FillRect(RECT{i * 20, 0, i * 20 + 10, 100});
    }
    source.Canvas().Font().SetHeight(-40);
    source.Canvas().Font().SetColor(0x0000C0);
    source.Canvas().TextOut(20, 25, L"Blur");
    auto place = [&](TBitmap& b, int i) { c.Draw(20 + i * 172, 546, b); };
    place(source, 0);
    int column = 1;
    for (double radius : {2.0, 6.0}) {
        TBitmap copy;
        copy.Assign(source);
        GaussianBlur(copy, radius);
        place(copy, column++);
    }
    for (bool hq : {true, false}) {
        TBitmap copy;
        copy.Assign(source);
        FastBlur(copy, 3, 4, hq);
        place(copy, column++);
    }

    const std::wstring path = Platform::ExtractFilePath(Platform::ExeName()) + L"graphics_sheet.png";
    EXPECT_TRUE(TestSupport::SavePng(*sheet, path)) << Platform::ToUtf8(path);
}
