// The icon font that the built program carries (resource "font_segoe"), registered from the
// program file as the program registers it and drawn with GDI the way the kit draws a glyph:
// one character centred in a rectangle. Every code point that the program draws must come out
// as an icon of its own, and the glyphs that the kit layers must line up. Writes every glyph
// and the layered icons to iconfont.png beside the test program, for a look by eye.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include "GdiPlus.h"
#include "Graphics.h"
#include "Handles.h"
#include "Runtime.h"
#include "Strings.h"

using namespace Platform;

namespace {

const wchar_t* const Family = L"Segoe Fluent Icons";

struct Glyph {
    wchar_t Code;
    const char* Use;
};
// Every code point that the program and its kit draw.
const Glyph Glyphs[] = {
    {0xE003, "check box, unchecked"}, {0xE005, "check box, checked"}, {0xE73B, "check box fill"},
    {0xE73C, "check box, indeterminate mark"}, {0xE73E, "check mark"}, {0xEA3A, "ring"},
    {0xE70D, "chevron down"}, {0xE70E, "chevron up"}, {0xE76C, "chevron right (submenu)"},
    {0xE734, "star"}, {0xE107, "trash can"}, {0xEA39, "error badge"}, {0xF259, "apps"},
    {0xF2B7, "language"}, {0xE915, "radio dot"}, {0xE8C8, "copy"}, {0xECE4, "stop"},
};
// A code point that the font does not have: what a missing glyph looks like.
constexpr wchar_t Missing = 0xE001;

// Registers the font from the built program's resource once for the whole test program.
// Empty when that failed; the registration lasts as long as the process.
std::string RegisterFromProgram()
{
    static const std::string error = [] {
        const std::wstring program = ExtractFilePath(ExeName()) + L"uninstaller.exe";
        static ModuleHandle module(
            LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
        if (!module) return "cannot open " + ToUtf8(program);
        HRSRC info = FindResourceW(module.Get(), L"font_segoe", MAKEINTRESOURCEW(10));   // RT_RCDATA
        HGLOBAL data = info ? LoadResource(module.Get(), info) : nullptr;
        void* bytes = data ? LockResource(data) : nullptr;
        if (!bytes) return std::string("the program has no RCDATA resource font_segoe");
        DWORD fonts = 0;
        static FontResource font(AddFontMemResourceEx(bytes, SizeofResource(module.Get(), info), nullptr, &fonts));
        if (!font || fonts == 0) return std::string("AddFontMemResourceEx refused the font");
        return std::string();
    }();
    return error;
}

FontHandle IconFont(int emPixels, DWORD quality = ANTIALIASED_QUALITY)
{
    // A negative height asks for the character height: the em square, as the kit sizes glyphs.
    return FontHandle(CreateFontW(-emPixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                  OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH, Family));
}

// One glyph as the kit draws it: the character centred both ways in a square of size Cell, black
// on white and smoothed; a pixel that the glyph covers by an eighth or more is ink. Smoothing
// gives each pixel the share of it that the outline covers, so a glyph whose outline contains
// another one has at least the other's ink (bare black-and-white drawing adds pixels of its own
// to keep thin strokes unbroken), and a thin stroke at a small size still shows.
class TInk {
public:
    static constexpr int Cell = 48;

    TInk() : FBits(Cell * Cell, false) {}
    // Draws the character at an em size of emPixels, centred in the cell.
    static TInk Of(wchar_t code, int emPixels)
    {
        TBitmap bitmap(Cell, Cell, TPixelFormat::pf32bit);
        HDC dc = bitmap.Canvas().Handle();
        RECT all{0, 0, Cell, Cell};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        FontHandle font = IconFont(emPixels);
        SelectGuard select(dc, font.Get());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, 0);
        wchar_t text[2] = {code, 0};
        DrawTextW(dc, text, 1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        GdiFlush();
        TInk ink;
        for (int y = 0; y < Cell; ++y)
            for (int x = 0; x < Cell; ++x) ink.FBits[size_t(y * Cell + x)] = bitmap.ScanLine(y)[x * 4 + 1] < 224;
        return ink;
    }

    bool At(int x, int y) const { return FBits[size_t(y * Cell + x)]; }
    int Count() const { return int(std::count(FBits.begin(), FBits.end(), true)); }
    // Pixels that are ink in one and not in the other.
    int Difference(const TInk& other) const
    {
        int n = 0;
        for (size_t i = 0; i < FBits.size(); ++i) n += FBits[i] != other.FBits[i];
        return n;
    }
    // Pixels that are ink in both.
    int Overlap(const TInk& other) const
    {
        int n = 0;
        for (size_t i = 0; i < FBits.size(); ++i) n += FBits[i] && other.FBits[i];
        return n;
    }
    // Ink of this one that other leaves uncovered.
    int Uncovered(const TInk& other) const
    {
        int n = 0;
        for (size_t i = 0; i < FBits.size(); ++i) n += FBits[i] && !other.FBits[i];
        return n;
    }
    // The ink's bounding box (right and bottom exclusive); empty for no ink.
    RECT Bounds() const
    {
        RECT r{Cell, Cell, 0, 0};
        for (int y = 0; y < Cell; ++y)
            for (int x = 0; x < Cell; ++x)
                if (At(x, y)) {
                    r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
    double CentreX() const { RECT r = Bounds(); return (r.left + r.right) / 2.0; }
    double CentreY() const { RECT r = Bounds(); return (r.top + r.bottom) / 2.0; }

private:
    std::vector<bool> FBits;
};

std::string Name(wchar_t code)
{
    char text[16];
    snprintf(text, sizeof text, "U+%04X", unsigned(code));
    return text;
}

class IconFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string error = RegisterFromProgram();
        ASSERT_TRUE(error.empty()) << error;
    }
};

} // namespace

TEST_F(IconFontTest, TheProgramsFontIsSegoeFluentIconsWithEveryGlyph)
{
    TBitmap bitmap(8, 8, TPixelFormat::pf32bit);
    HDC dc = bitmap.Canvas().Handle();
    FontHandle font = IconFont(32);
    SelectGuard select(dc, font.Get());
    // GDI took our font, not a stand-in for a face it does not know.
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    EXPECT_STREQ(face, Family);
    // One em square a glyph, its cell as high as it is wide, so centring the character centres
    // the icon: a character height of 32 pixels gives 32 x 32.
    TEXTMETRICW metrics{};
    ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
    EXPECT_EQ(metrics.tmHeight, 32);
    EXPECT_EQ(metrics.tmInternalLeading, 0);
    for (const Glyph& g : Glyphs) {
        SIZE extent{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc, &g.Code, 1, &extent));
        EXPECT_EQ(extent.cx, 32) << Name(g.Code);
        EXPECT_EQ(extent.cy, 32) << Name(g.Code);
        WORD index = 0;
        ASSERT_NE(GetGlyphIndicesW(dc, &g.Code, 1, &index, GGI_MARK_NONEXISTING_GLYPHS), GDI_ERROR);
        EXPECT_NE(index, 0xFFFF) << Name(g.Code) << " (" << g.Use << ") is missing";
        EXPECT_NE(index, 0) << Name(g.Code) << " (" << g.Use << ") is the missing-glyph box";
    }
}

TEST_F(IconFontTest, EveryGlyphIsDrawnAndDiffersFromTheOthersAndFromAMissingOne)
{
    const TInk missing = TInk::Of(Missing, 32);
    std::vector<TInk> inks;
    for (const Glyph& g : Glyphs) inks.push_back(TInk::Of(g.Code, 32));
    for (size_t i = 0; i < inks.size(); ++i) {
        const Glyph& g = Glyphs[i];
        EXPECT_GE(inks[i].Count(), 12) << Name(g.Code) << " (" << g.Use << ") draws (almost) nothing";
        EXPECT_GE(inks[i].Difference(missing), 12)
            << Name(g.Code) << " (" << g.Use << ") looks like a missing glyph";
        for (size_t j = 0; j < i; ++j)
            EXPECT_GE(inks[i].Difference(inks[j]), 12)
                << Name(g.Code) << " (" << g.Use << ") looks like " << Name(Glyphs[j].Code);
    }
}

TEST_F(IconFontTest, TheCheckMarkSitsInTheMiddleOfTheRing)
{
    // The success page draws both characters into one rectangle at one size.
    for (int em : {20, 32, 45}) {
        const TInk ring = TInk::Of(0xEA3A, em), check = TInk::Of(0xE73E, em);
        EXPECT_NEAR(check.CentreX(), ring.CentreX(), 1.0) << em << " px";
        EXPECT_NEAR(check.CentreY(), ring.CentreY(), 1.0) << em << " px";
        EXPECT_EQ(check.Overlap(ring), 0) << "the check mark touches the ring at " << em << " px";
        const RECT r = ring.Bounds(), c = check.Bounds();
        EXPECT_GE(r.right - r.left, em * 3 / 4) << "the ring does not fill its cell";
        EXPECT_LE(c.right - c.left, (r.right - r.left) * 3 / 5) << "the check mark is too wide for the ring";
    }
}

TEST_F(IconFontTest, TheCheckBoxLayersLineUp)
{
    // The check box draws the outline in its icon rectangle, the fill in that rectangle grown by
    // a twelfth of its size on every side, and the indeterminate mark again in the rectangle itself.
    for (int em : {11, 16, 24, 30}) {
        const int k = em / 12;
        const TInk outline = TInk::Of(0xE003, em), fill = TInk::Of(0xE73B, em + 2 * k);
        const TInk checked = TInk::Of(0xE005, em), mark = TInk::Of(0xE73C, em);
        const std::string size = std::to_string(em) + " px";
        EXPECT_EQ(outline.Uncovered(fill), 0) << "the fill leaves the outline showing at " << size;
        EXPECT_EQ(mark.Uncovered(fill), 0) << "the indeterminate mark leaves the fill at " << size;
        EXPECT_LT(mark.Count(), fill.Count() / 3) << size;
        // The checked box is the unchecked one, filled, with the tick cut out of it.
        const RECT o = outline.Bounds(), c = checked.Bounds();
        EXPECT_LE(std::abs(o.left - c.left) + std::abs(o.top - c.top) + std::abs(o.right - c.right)
                      + std::abs(o.bottom - c.bottom), 2) << size;
        EXPECT_GT(checked.Count(), outline.Count()) << size;
        // Below about 16 pixels the tick's cut is narrower than a pixel and fills up when smoothed.
        if (em >= 16) {
            EXPECT_LT(checked.Count(), fill.Count() - em) << "no tick cut out at " << size;
        }
        for (const TInk* layer : {&fill, &mark, &checked}) {
            EXPECT_NEAR(layer->CentreX(), outline.CentreX(), 1.0) << size;
            EXPECT_NEAR(layer->CentreY(), outline.CentreY(), 1.0) << size;
        }
    }
}

TEST_F(IconFontTest, ChevronsPointTheirWay)
{
    // A chevron is wide at its open end and comes to a point at the end it points to.
    struct Case { wchar_t Code; bool Vertical; bool TowardsEnd; } cases[] = {
        {0xE70D, true, true},     // down
        {0xE70E, true, false},    // up
        {0xE76C, false, true},    // right
    };
    for (const Case& c : cases) {
        const TInk ink = TInk::Of(c.Code, 32);
        const RECT r = ink.Bounds();
        const int first = c.Vertical ? r.top : r.left, last = (c.Vertical ? r.bottom : r.right) - 1;
        // Spread of the ink across the pointing axis, one pixel in from each end.
        auto spread = [&](int at) {
            int lo = TInk::Cell, hi = -1;
            for (int i = 0; i < TInk::Cell; ++i)
                if (c.Vertical ? ink.At(i, at) : ink.At(at, i)) lo = std::min(lo, i), hi = std::max(hi, i);
            return hi - lo;
        };
        const int open = spread(c.TowardsEnd ? first + 1 : last - 1);
        const int point = spread(c.TowardsEnd ? last - 1 : first + 1);
        EXPECT_GT(open, 3 * point) << Name(c.Code);
        const int across = c.Vertical ? r.right - r.left : r.bottom - r.top;
        const int along = c.Vertical ? r.bottom - r.top : r.right - r.left;
        EXPECT_GT(across, along) << Name(c.Code) << " is not wider across than along the way it points";
    }
}

// Not a check: every glyph and the icons that the kit layers, drawn large, for a look by eye.
TEST_F(IconFontTest, SheetForReview)
{
    TGdiPlus::Ensure();
    constexpr int CellW = 96, CellH = 100, Em = 56, Columns = 6;
    struct Item { std::wstring Layers; std::vector<int> Grow; std::vector<COLORREF> Colours; std::wstring Label; };
    std::vector<Item> items;
    for (const Glyph& g : Glyphs) {
        const std::string label = Name(g.Code).substr(2) + " " + g.Use;   // ASCII
        items.push_back({std::wstring(1, g.Code), {0}, {0x202020}, std::wstring(label.begin(), label.end())});
    }
    const COLORREF accent = 0xD77800, white = 0xFFFFFF;
    // The layered icons as the program draws them.
    items.push_back({L"\xEA3A\xE73E", {0, 0}, {0x5FCB6C, 0x5FCB6C}, L"success: EA3A+E73E"});
    items.push_back({L"\xE003\xE73B", {0, Em / 12}, {accent, accent}, L"checked (animated fill)"});
    items.push_back({L"\xE005", {0}, {accent}, L"checked: E005"});
    items.push_back({L"\xE003\xE73B\xE73C", {0, Em / 12, 0}, {accent, accent, white}, L"grayed: E003+E73B+E73C"});
    items.push_back({L"\xE003", {0}, {0x202020}, L"unchecked: E003"});

    const int rows = int(items.size() + Columns - 1) / Columns;
    TBitmap sheet(CellW * Columns, CellH * rows, TPixelFormat::pf32bit);
    HDC dc = sheet.Canvas().Handle();
    RECT all{0, 0, sheet.Width(), sheet.Height()};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    FontHandle label(CreateFontW(-10, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, L"Tahoma"));
    for (size_t i = 0; i < items.size(); ++i) {
        const int x = int(i % Columns) * CellW, y = int(i / Columns) * CellH;
        const RECT box{x + (CellW - Em) / 2, y + 6, x + (CellW + Em) / 2, y + 6 + Em};
        FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        for (size_t l = 0; l < items[i].Layers.size(); ++l) {
            const int k = items[i].Grow[l];
            RECT r{box.left - k, box.top - k, box.right + k, box.bottom + k};
            FontHandle font = IconFont(Em + 2 * k, ANTIALIASED_QUALITY);
            SelectGuard select(dc, font.Get());
            SetTextColor(dc, items[i].Colours[l]);
            DrawTextW(dc, &items[i].Layers[l], 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        SelectGuard select(dc, label.Get());
        SetTextColor(dc, 0x404040);
        RECT text{x + 2, y + Em + 10, x + CellW - 2, y + CellH};
        DrawTextW(dc, items[i].Label.c_str(), -1, &text, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    }
    GdiFlush();

    UINT count = 0, size = 0;
    ASSERT_EQ(Gdiplus::GetImageEncodersSize(&count, &size), Gdiplus::Ok);
    std::vector<BYTE> buffer(size);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    ASSERT_EQ(Gdiplus::GetImageEncoders(count, size, encoders), Gdiplus::Ok);
    const CLSID* png = nullptr;
    for (UINT i = 0; i < count; ++i)
        if (std::wstring(encoders[i].MimeType) == L"image/png") png = &encoders[i].Clsid;
    ASSERT_NE(png, nullptr);
    Gdiplus::Bitmap image(sheet.Handle(), nullptr);
    const std::wstring path = ExtractFilePath(ExeName()) + L"iconfont.png";
    EXPECT_EQ(image.Save(path.c_str(), png, nullptr), Gdiplus::Ok) << ToUtf8(path);
}
