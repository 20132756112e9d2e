#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <cwctype>
#include "Clipboard.h"
#include "GdiPlus.h"
#include "Graphics.h"
#include "Screen.h"
#include "Strings.h"

using namespace Platform;

namespace {
struct PictureCase {
    const char* Name;
    const wchar_t* Resource;
    TPictureFormat Format;
    int Width, Height;
};
const PictureCase PictureCases[] = {
    {"Png", L"LOGO_PNG", TPictureFormat::Png, 4, 3},
    {"Gif", L"DOT_GIF", TPictureFormat::Gif, 5, 2},
    {"Jpeg", L"DOT_JPEG", TPictureFormat::Jpeg, 6, 4},
};
} // namespace

// Runs the shared load and draw test once for each row of PictureCases; the row's Name becomes the
// test's suffix.
class PictureFormats : public ::testing::TestWithParam<PictureCase> {};

// Loads the same resource twice, once by name and once from its raw bytes, then draws a copy of
// the second picture. Drawing the copy rather than the source shows that Assign carries over
// something that can be painted.
TEST_P(PictureFormats, LoadFromResourceAndFromBytesAndDraw)
{
    const PictureCase& c = GetParam();
    TPicture fromResource;
    fromResource.LoadFromResource(c.Resource);
    EXPECT_EQ(fromResource.Format(), c.Format);
    EXPECT_EQ(fromResource.Width(), c.Width);
    EXPECT_EQ(fromResource.Height(), c.Height);

    std::vector<uint8_t> bytes = LoadResourceBytes(c.Resource);
    TPicture fromBytes;
    fromBytes.LoadFromBuffer(bytes.data(), bytes.size());
    EXPECT_EQ(fromBytes.Data(), bytes);           // kept for saving and copying
    TPicture copy;
    copy.Assign(fromBytes);
    EXPECT_EQ(copy.Width(), c.Width);

    TBitmap target(20, 20, TPixelFormat::pf24bit);
    // The target is painted black first, so a centre pixel of another colour can only come from
    // the picture.
    target.Canvas().Brush().SetColor(clBlack);
    target.Canvas().FillRect(RECT{0, 0, 20, 20});
    target.Canvas().StretchDraw(RECT{0, 0, 20, 20}, copy);
    EXPECT_NE(target.Canvas().Pixel(10, 10), RGB(0, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Table, PictureFormats, ::testing::ValuesIn(PictureCases),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST(Pictures, BadBytesAndMissingResourcesRaise)
{
    TPicture p;
    const char junk[] = "certainly not a picture";
    // The size includes the terminating zero of the string; the next call passes the same pointer
    // with a length of zero, which must raise as well.
    EXPECT_THROW(p.LoadFromBuffer(junk, sizeof junk), EInvalidGraphic);
    EXPECT_THROW(p.LoadFromBuffer(junk, 0), EInvalidGraphic);
    EXPECT_THROW(p.LoadFromResource(L"NO_SUCH_RESOURCE"), EResNotFound);
    // None of the three failed loads may leave a half-loaded picture behind.
    EXPECT_TRUE(p.Empty());
}

TEST(Pictures, ToBitmapGivesPremultipliedPixels)
{
    TPicture p;
    p.LoadFromResource(L"LOGO_PNG");      // every pixel red at alpha 0x80
    auto bitmap = p.ToBitmap();
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->AlphaFormat(), TAlphaFormat::afPremultiplied);
    // A 32-bit row holds blue, green, red and alpha in that order, so px[3] is the alpha and px[2]
    // the red of the first pixel. Full red 255 at alpha 128 becomes 255 * 128 / 255 = 128, which
    // is 0x80.
    const uint8_t* px = bitmap->ScanLine(1);
    EXPECT_EQ(px[3], 0x80);
    EXPECT_NEAR(px[2], 0x80, 1);          // red scaled by the alpha
    EXPECT_EQ(px[0], 0);
}

// The program's PNG resources decoded on a worker at its start: a load takes the decoded pixels
// once, and every load gives the picture a plain decode gives.
TEST(Pictures, PrefetchedResourcesLoadAsTheSamePicture)
{
    TPicture plain;
    plain.LoadFromResource(L"LOGO_PNG");
    const auto expected = plain.ToBitmap();
    ASSERT_TRUE(expected);
    PrefetchPictureResources();
    PrefetchPictureResources();   // started once
    for (int load = 0; load < 2; ++load) {
        TPicture p;
        // The first round asks in lower case, so the lookup of a prefetched picture has to ignore
        // case. The second round asks after the decoded pixels may already have been taken.
        p.LoadFromResource(load == 0 ? L"logo_png" : L"LOGO_PNG");
        EXPECT_EQ(p.Format(), TPictureFormat::Png) << load;
        ASSERT_EQ(p.Width(), 4);
        ASSERT_EQ(p.Height(), 3);
        EXPECT_EQ(p.Data(), plain.Data());
        const auto got = p.ToBitmap();
        ASSERT_TRUE(got);
        // Rows are compared one at a time over 16 bytes, four pixels of four bytes, so that
        // padding or row direction in memory does not matter.
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(std::memcmp(got->ScanLine(y), expected->ScanLine(y), 4 * 4), 0) << load << " row " << y;
    }
    // Another kind is not prefetched and loads as before.
    TPicture gif;
    gif.LoadFromResource(L"DOT_GIF");
    EXPECT_EQ(gif.Format(), TPictureFormat::Gif);
}

TEST(Bitmaps, PremultiplyAndBlendOverABackground)
{
    TBitmap b(2, 1, TPixelFormat::pf32bit);
    uint8_t* px = b.ScanLine(0);
    px[0] = 255; px[1] = 255; px[2] = 255; px[3] = 0;      // transparent white
    px[4] = 0; px[5] = 0; px[6] = 200; px[7] = 128;        // half-opaque red
    // Each colour byte is multiplied by alpha / 255: the transparent white becomes 0, and the red
    // becomes 200 * 128 / 255, about 100.
    b.Premultiply();
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[6], 100);
    TBitmap target(2, 1, TPixelFormat::pf24bit);
    target.Canvas().Brush().SetColor(clBlue);
    target.Canvas().FillRect(RECT{0, 0, 2, 1});
    target.Canvas().Draw(0, 0, b);
    EXPECT_EQ(target.Canvas().Pixel(0, 0), RGB(0, 0, 255));          // untouched
    // The premultiplied source is added to what remains of the background: red 100 + 0, blue 0 +
    // 255 * (255 - 128) / 255 = 127. The tolerance of 2 allows for rounding in the blend.
    COLORREF mixed = target.Canvas().Pixel(1, 0);
    EXPECT_NEAR(GetRValue(mixed), 100, 2);
    EXPECT_NEAR(GetBValue(mixed), 127, 2);
    EXPECT_THROW(TBitmap(1, 1, TPixelFormat::pf24bit).Premultiply(), EInvalidGraphic);
    // The bitmap has a single row, so index 1 is already past the end.
    EXPECT_THROW(b.ScanLine(1), EInvalidGraphic);
}

TEST(Canvas, DrawsWithItsFontBrushAndPen)
{
    TBitmap b(40, 20, TPixelFormat::pf24bit);
    TCanvas& c = b.Canvas();
    c.Brush().SetColor(clWhite);
    c.FillRect(RECT{0, 0, 40, 20});
    c.Pen().SetColor(clRed);
    c.MoveTo(0, 5);
    c.LineTo(40, 5);
    EXPECT_EQ(c.Pixel(20, 5), RGB(255, 0, 0));
    // In GDI a negative height asks for the height of the characters, a positive one for that of
    // the whole cell.
    c.Font().SetHeight(-14);
    SIZE s = c.TextExtent(L"Wide text");
    EXPECT_GT(s.cx, c.TextWidth(L"W"));
    EXPECT_GT(s.cy, 8);
}

// Scaled, a font takes the smaller of two sizes it falls between, whichever its sign; exact
// products stay what they are despite the error of the factor.
TEST(Fonts, ScaledHeightsTakeTheSmallerSizeBetweenTwo)
{
    struct Case { double design, scale; int height; };
    const Case cases[] = {
        {21, 1.5, 31}, {-13, 1.5, -19}, {24, 1.5, 36}, {-16, 1.5, -24}, {22, 1.5, 33},
        {21, 1.25, 26}, {21, 1.75, 36}, {-13, 2.0, -26}, {21, 1.0, 21}, {144 / 1.5, 1.5, 144}, {0, 1.5, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ScaleFontHeight(c.design, c.scale), c.height) << c.design << " x " << c.scale;
}

// Tests see each text a canvas draws, with its rectangle and flags, and not what it only measures.
TEST(Canvas, TheHookSeesEveryTextDrawnButNotTheMeasuring)
{
    TBitmap b(60, 20, TPixelFormat::pf24bit);
    TCanvas& c = b.Canvas();
    std::vector<std::wstring> seen;
    CanvasHooks().TextDrawn = [&](TCanvas& canvas, const RECT& r, const std::wstring& text, UINT flags) {
        EXPECT_EQ(&canvas, &c);
        EXPECT_EQ(r.right, 60);
        EXPECT_TRUE(flags & DT_SINGLELINE);
        seen.push_back(text);
    };
    RECT r{0, 0, 60, 20};
    c.TextRect(r, L"drawn", DT_SINGLELINE);
    RECT measured{0, 0, 60, 20};
    c.TextRect(measured, L"measured", DT_SINGLELINE | DT_CALCRECT);
    CanvasHooks().TextDrawn = nullptr;
    EXPECT_EQ(seen, std::vector<std::wstring>{L"drawn"});
}

TEST(GdiPlusFonts, MissingFacesFallBackToAUsableFont)
{
    for (const wchar_t* face : {L"Segoe UI", L"No Such Face At All"}) {
        auto font = CreateGdipFont(face, 14.0f, fsBold);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->GetLastStatus(), Gdiplus::Ok);
        TBitmap b(60, 30, TPixelFormat::pf32bit);
        Gdiplus::Graphics g(b.Canvas().Handle());
        Gdiplus::SolidBrush brush(Gdiplus::Color(255, 255, 255, 255));
        EXPECT_EQ(g.DrawString(L"Ag", -1, font.get(), Gdiplus::PointF(2, 2), &brush), Gdiplus::Ok);
        // GDI+ may hold drawing back, so it is flushed before the bitmap's bytes are read
        // directly.
        g.Flush();
        // Counts pixels whose green byte, at offset 1 of the four, is above zero; the white text
        // raises it wherever a glyph was drawn.
        int lit = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 60; ++x) lit += b.ScanLine(y)[x * 4 + 1] > 0;
        EXPECT_GT(lit, 5) << "nothing drawn with " << Platform::ToUtf8(face);
    }
}

TEST(ScreenObject, FontsMonitorsAndDpi)
{
    const TStringList& fonts = Screen().Fonts();
    EXPECT_GT(fonts.Count(), 0);
    // Compares neighbours only, ignoring case, which finds repeated names when equal names stand
    // next to each other.
    for (int i = 1; i < fonts.Count(); ++i) EXPECT_FALSE(SameText(fonts[i - 1], fonts[i]));
    ASSERT_GE(Screen().MonitorCount(), 1);
    TMonitor m = Screen().PrimaryMonitor();
    EXPECT_TRUE(m.Primary);
    EXPECT_GT(m.BoundsRect.right - m.BoundsRect.left, 0);
    EXPECT_GT(Screen().PixelsPerInch(), 0);
}

// Asking for one family without the whole list answers as the list does, letter case included.
TEST(ScreenObject, HasFontAnswersAsTheFontList)
{
    const TStringList& fonts = Screen().Fonts();
    ASSERT_GT(fonts.Count(), 0);
    std::wstring upper = fonts[0];
    for (wchar_t& ch : upper) ch = wchar_t(std::towupper(ch));
    // Covers the first and last family, another letter case, an unknown name, one of LF_FACESIZE +
    // 4 characters that cannot fit a LOGFONT, and the empty name.
    const std::wstring names[] = {fonts[0], fonts[fonts.Count() - 1], upper, L"No Such Family Anywhere",
                                  std::wstring(LF_FACESIZE + 4, L'A'), L""};
    for (const std::wstring& name : names) {
        TScreen fresh;   // the list not read
        EXPECT_EQ(fresh.HasFont(name), fonts.IndexOf(name) >= 0) << Platform::ToUtf8(name);
        EXPECT_EQ(Screen().HasFont(name), fonts.IndexOf(name) >= 0) << Platform::ToUtf8(name);
    }
}

TEST(ClipboardText, RoundTrip)
{
    // The clipboard is shared with the other test programs that run meanwhile: one of them may
    // put its own text there between our write and our read, so a round trip is tried again.
    const std::wstring text = L"Copied \u00FC text\r\nline 2";
    bool same = false;
    for (int attempt = 0; attempt < 20 && !same; ++attempt) {
        // No wait before the first attempt; with 20 attempts the waits add up to at most 19 * 50 =
        // 950 ms.
        if (attempt) Sleep(50);
        try {
            Clipboard().SetAsText(text);
            same = Clipboard().HasText() && Clipboard().AsText() == text;
        } catch (const Platform::EClipboardException&) {
            // held open by another program for a moment
        }
    }
    EXPECT_TRUE(same);
}
