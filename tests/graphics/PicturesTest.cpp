// Picture placement, GDI+ bitmap drawing, PNG transparency, drawing with an opacity and clipped
// to a target, and blending part of one canvas onto another.
#include <gtest/gtest.h>
#include <shlwapi.h>
#include <zlib.h>
#include "GraphicsSupport.h"
#include "GdiPlus.h"
#include "Png.h"
#include "Quen.Graphics.h"
#include "Varn.GDI.h"

using namespace Quen::Graphics;
using namespace GraphicsTest;
using Platform::TAlphaFormat;
using Platform::TLayout;
using Platform::TPixelFormat;

namespace {

const COLORREF White = RGB(255, 255, 255);

QNImageDrawSettings Mode(TDrawMode mode) { return QNImageDrawSettings::FromDrawMode(mode); }

QNImageDrawSettings Sized(uint8_t sizing, float sx = 1, float sy = 1)
{
    QNImageDrawSettings s;
    s.Sizing = sizing;
    s.Scale = {sx, sy};
    return s;
}

// A picture decoded from PNG bytes.
std::unique_ptr<TPicture> Picture(const std::vector<uint8_t>& png)
{
    auto picture = std::make_unique<TPicture>();
    picture->LoadFromBuffer(png.data(), png.size());
    return picture;
}

// An opaque PNG of one colour.
std::unique_ptr<TPicture> SolidPicture(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), {r, g, b});
    return Picture(MakePng(w, h, 2, pixels));
}

} // namespace

TEST(ImageRects, PlacementByDrawModeAndSettings)
{
    QNImageDrawSettings tiles = Mode(TDrawMode::Tile);
    QNImageDrawSettings tilesWhole = tiles;
    tilesWhole.TileFlags = 0;
    QNImageDrawSettings gapped = tiles;
    gapped.TileGap = 5;
    QNImageDrawSettings framed = Mode(TDrawMode::Stretch);
    framed.Margin = 10;
    framed.Inset = 5;
    QNImageDrawSettings corner;
    corner.HorizontalAlign = TLayout::Ending;
    corner.VerticalAlign = TLayout::Ending;
    struct Case {
        const char* name;
        SIZE picture;
        RECT target;
        QNImageDrawSettings settings;
        std::vector<RECT> rects;
    };
    const Case cases[] = {
        // Cover 300 x 100 with a square: 300 x 300, moved up by Trunc((100 - 300) / 3).
        {"Center3Fill", {100, 100}, {0, 0, 300, 100}, Mode(TDrawMode::Center3Fill), {{0, -66, 300, 234}}},
        {"CenterFill", {100, 100}, {0, 0, 300, 100}, Mode(TDrawMode::CenterFill), {{0, -100, 300, 200}}},
        // The wizard's cover picture in its control.
        {"CenterFit", {343, 615}, {0, 0, 225, 433}, Mode(TDrawMode::CenterFit), {{0, 15, 225, 418}}},
        {"Fit", {200, 100}, {0, 0, 100, 100}, Mode(TDrawMode::Fit), {{0, 0, 100, 50}}},
        {"Fill", {200, 100}, {0, 0, 100, 100}, Mode(TDrawMode::Fill), {{0, 0, 200, 100}}},
        {"Stretch", {7, 3}, {5, 5, 25, 45}, Mode(TDrawMode::Stretch), {{5, 5, 25, 45}}},
        {"Center", {20, 10}, {0, 0, 101, 51}, Mode(TDrawMode::Center), {{40, 20, 60, 30}}},
        {"Normal", {20, 10}, {3, 4, 100, 50}, Mode(TDrawMode::Normal), {{3, 4, 23, 14}}},
        {"Ending", {20, 10}, {0, 0, 100, 50}, corner, {{80, 40, 100, 50}}},
        {"margin and inset", {1, 1}, {0, 0, 100, 100}, framed, {{15, 15, 85, 85}}},
        {"picture x scale", {100, 60}, {0, 0, 500, 500}, Sized(4, 0.5f, 1.5f), {{0, 0, 50, 90}}},
        {"target x scale", {7, 7}, {0, 0, 100, 60}, Sized(5, 0.25f, 0.5f), {{0, 0, 25, 30}}},
        {"no pixels", {0, 10}, {0, 0, 100, 100}, Mode(TDrawMode::Stretch), {}},
        // 30 x 30 tiles over 100 x 45: 4 columns and 2 rows with the partial ones.
        {"Tile", {30, 30}, {0, 0, 100, 45}, tiles,
         {{0, 0, 30, 30}, {30, 0, 60, 30}, {60, 0, 90, 30}, {90, 0, 120, 30},
          {0, 30, 30, 60}, {30, 30, 60, 60}, {60, 30, 90, 60}, {90, 30, 120, 60}}},
        {"Tile, whole tiles only", {30, 30}, {0, 0, 100, 45}, tilesWhole, {{0, 0, 30, 30}, {30, 0, 60, 30}, {60, 0, 90, 30}}},
        {"Tile with a gap", {30, 30}, {0, 0, 65, 30}, gapped, {{0, 0, 30, 30}, {35, 0, 65, 30}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetImageRects(c.picture.cx, c.picture.cy, c.target, c.settings), c.rects) << c.name;
}

TEST(ImageRects, StepsAndDividersThatWouldDivideByZero)
{
    // A gap that eats the picture: the tiles would not advance, so there is one of them.
    QNImageDrawSettings eaten = Mode(TDrawMode::Tile);
    eaten.TileGap = -30;
    EXPECT_EQ(GetImageRects(30, 30, RECT{0, 0, 100, 100}, eaten), (std::vector<RECT>{{0, 0, 30, 30}}));
    // A picture scaled to nothing, tiled.
    QNImageDrawSettings nothing = Sized(4, 0, 0);
    nothing.Tile = true;
    EXPECT_EQ(GetImageRects(30, 30, RECT{0, 0, 100, 100}, nothing).size(), 1u);
    // A divider of 0 leaves the picture where it is.
    QNImageDrawSettings undivided = Mode(TDrawMode::Center);
    undivided.CenterDivider = {0, 0};
    EXPECT_EQ(GetImageRects(20, 10, RECT{0, 0, 100, 50}, undivided), (std::vector<RECT>{{0, 0, 20, 10}}));
    // The helper library places pictures the same way.
    EXPECT_EQ(Varn::GDI::GetImageRects(100, 100, RECT{0, 0, 300, 100},
                                       Varn::GDI::TImageDrawSettings::FromDrawMode(Varn::GDI::TDrawMode::Center3Fill)),
              (std::vector<RECT>{{0, -66, 300, 234}}));
}

// Bitmaps keep their rows top-down: the top row is drawn at the top, in every pixel format.
TEST(HighQualityBitmaps, DrawUprightInEveryFormat)
{
    struct Case { TPixelFormat format; TAlphaFormat alpha; uint8_t alphaByte; };
    const Case cases[] = {
        {TPixelFormat::pf24bit, TAlphaFormat::afIgnored, 0},
        {TPixelFormat::pf32bit, TAlphaFormat::afPremultiplied, 255},
        {TPixelFormat::pf32bit, TAlphaFormat::afDefined, 255},
        // GDI leaves the alpha byte 0: such a bitmap still shows.
        {TPixelFormat::pf32bit, TAlphaFormat::afIgnored, 0},
    };
    for (const auto& c : cases) {
        TBitmap source(8, 8, c.format);
        FillPixels(source, 0, 0, 255, c.alphaByte);   // red
        const int bytes = c.format == TPixelFormat::pf32bit ? 4 : 3;
        for (int y = 4; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                uint8_t* p = source.ScanLine(y) + x * bytes;
                p[0] = 255;   // blue
                p[2] = 0;
            }
        source.SetAlphaFormat(c.alpha);
        auto target = Surface(8, 8);
        DrawBitmapHighQuality(target->Canvas(), RECT{0, 0, 8, 8}, source);
        SCOPED_TRACE(int(c.alpha) * 10 + bytes);
        EXPECT_EQ(Rgb(*target, 4, 1), RGB(255, 0, 0));
        EXPECT_EQ(Rgb(*target, 4, 6), RGB(0, 0, 255));
        // Wrapped and faded the same way up; half opacity over white halves the difference.
        auto faded = Surface(8, 8);
        DrawBitmapHighQuality(faded->Canvas(), RECT{0, 0, 8, 8}, source, 128, true, true);
        const COLORREF top = Rgb(*faded, 4, 1), bottom = Rgb(*faded, 4, 6);
        EXPECT_NEAR(GetGValue(top), 127, 2);
        EXPECT_EQ(GetRValue(top), 255);
        EXPECT_EQ(GetBValue(bottom), 255);
        EXPECT_NEAR(GetRValue(bottom), 127, 2);
    }
}

TEST(PngTransparency, GdiPlusDecodesEveryKindOfPngAlpha)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> png;
        uint8_t blue, green, red, alpha;   // straight colour of pixel 0
    };
    const Case cases[] = {
        {"RGBA", MakePng(2, 1, 6, {200, 100, 50, 128, 0, 0, 0, 0}), 50, 100, 200, 128},
        {"palette with tRNS", MakePng(2, 1, 3, {1, 0}, {0, 0, 0, 30, 60, 90}, {0, 77}), 90, 60, 30, 77},
        {"grey with alpha", MakePng(2, 1, 4, {90, 51, 0, 0}), 90, 90, 90, 51},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = Picture(c.png);
        EXPECT_TRUE(Platform::IsTransparentGraphic(*picture));
        TBitmap straight, premultiplied;
        PngToAlphaBitmap(*picture, straight, false);
        PngToAlphaBitmap(*picture, premultiplied, true);
        ASSERT_EQ(straight.PixelFormat(), TPixelFormat::pf32bit);
        EXPECT_EQ(straight.AlphaFormat(), TAlphaFormat::afDefined);
        EXPECT_EQ(premultiplied.AlphaFormat(), TAlphaFormat::afPremultiplied);
        const uint8_t* s = straight.ScanLine(0);
        EXPECT_EQ((std::vector<int>{s[0], s[1], s[2], s[3]}), (std::vector<int>{c.blue, c.green, c.red, c.alpha}));
        const uint8_t* p = premultiplied.ScanLine(0);
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}),
                  (std::vector<int>{c.blue * c.alpha / 255, c.green * c.alpha / 255, c.red * c.alpha / 255, c.alpha}));
        EXPECT_EQ(premultiplied.ScanLine(0)[7], 0);   // pixel 1 is fully transparent
    }
    // An opaque PNG is assigned: every pixel opaque.
    auto opaque = SolidPicture(3, 2, 10, 20, 30);
    EXPECT_FALSE(Platform::IsTransparentGraphic(*opaque));
    TBitmap bitmap;
    Varn::GDI::PngToAlphaBitmap(*opaque, bitmap, true);
    ASSERT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(Rgb(bitmap, 2, 1), RGB(10, 20, 30));
    EXPECT_EQ(Alpha(bitmap, 2, 1), 255);
    // No picture, no pixels.
    TPicture empty;
    PngToAlphaBitmap(empty, bitmap, true);
    EXPECT_TRUE(bitmap.Empty());
}

TEST(Opacity, HalfOpacityGivesAlpha128WhereThereIsAlpha)
{
    const uint8_t half = Quen::Types::PercentToAlpha(50);
    ASSERT_EQ(half, 128);
    // A premultiplied opaque bitmap faded onto a transparent layer.
    TBitmap source(10, 10, TPixelFormat::pf32bit);
    FillPixels(source, 0, 0, 255, 255);
    source.SetAlphaFormat(TAlphaFormat::afPremultiplied);
    auto layer = MakeTransparentBitmap(10, 10);
    DrawGraphicOpacity(layer->Canvas(), RECT{0, 0, 10, 10}, source, half);
    EXPECT_EQ(Alpha(*layer, 5, 5), 128);
    EXPECT_NEAR(GetRValue(Rgb(*layer, 5, 5)), 128, 1);
    // A PNG picture at half opacity over white.
    auto picture = SolidPicture(4, 4, 0, 0, 0);
    auto canvas = Surface(4, 4);
    DrawGraphicOpacity(canvas->Canvas(), RECT{0, 0, 4, 4}, *picture, half);
    EXPECT_NEAR(GetRValue(Rgb(*canvas, 2, 2)), 127, 1);
    // Full opacity is the picture's own draw.
    DrawGraphicOpacity(canvas->Canvas(), RECT{0, 0, 4, 4}, *picture, 255);
    EXPECT_EQ(Rgb(*canvas, 2, 2), RGB(0, 0, 0));
}

// With clip the picture stays inside the target; without, CenterFill draws beyond it.
TEST(DrawImage, ClipKeepsPicturesInsideTheTarget)
{
    const RECT target{10, 10, 50, 30};   // 40 x 20 for a square picture: cover makes it 40 x 40
    for (bool clip : {true, false}) {
        auto picture = SolidPicture(8, 8, 255, 0, 0);
        auto canvas = Surface(60, 50);
        DrawImageWithSettings(canvas->Canvas(), target, *picture, TDrawMode::CenterFill, clip, 255);
        const RECT ink = InkBounds(*canvas, White);
        if (clip) {
            EXPECT_EQ(ink, target);
            EXPECT_EQ(Rgb(*canvas, 30, 20), RGB(255, 0, 0));
        } else {
            EXPECT_EQ(ink, (RECT{10, 0, 50, 40}));
        }
    }
    // A bitmap clipped, at half opacity, over white.
    TBitmap bitmap(8, 8, TPixelFormat::pf24bit);
    FillPixels(bitmap, 0, 0, 0);
    auto canvas = Surface(60, 50);
    DrawImageWithSettings(canvas->Canvas(), target, bitmap, TDrawMode::CenterFill, true, 128);
    EXPECT_EQ(InkBounds(*canvas, White), target);
    EXPECT_NEAR(GetRValue(Rgb(*canvas, 30, 20)), 127, 1);
    // A transparent picture keeps its transparent pixels when clipped.
    std::vector<uint8_t> halves;
    for (int i = 0; i < 64; ++i) halves.insert(halves.end(), {0, 0, 255, uint8_t(i % 8 < 4 ? 255 : 0)});
    auto holes = Picture(MakePng(8, 8, 6, halves));
    auto over = Surface(16, 16);
    DrawImageWithSettings(over->Canvas(), RECT{0, 0, 16, 16}, *holes, TDrawMode::Stretch, true, 255);
    EXPECT_EQ(Rgb(*over, 2, 8), RGB(0, 0, 255));
    EXPECT_EQ(Rgb(*over, 14, 8), White);
}

TEST(CopyRect, TheSourceRectangleIsClippedToTheSourceBitmap)
{
    auto source = Surface(10, 10, RGB(255, 0, 0));
    struct Case { RECT src, dst, red; };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 15, 15}},
        {{-5, -5, 15, 15}, {0, 0, 20, 20}, {5, 5, 15, 15}},         // overhangs every side
        {{5, 0, 20, 10}, {0, 0, 15, 10}, {0, 0, 5, 10}},            // overhangs the right
        {{-10, 0, 10, 10}, {0, 0, 40, 20}, {20, 0, 40, 20}},        // stretched twice
        {{20, 20, 30, 30}, {0, 0, 10, 10}, {}},                     // wholly outside
    };
    for (const auto& c : cases) {
        auto dest = Surface(40, 30);
        CopyRectOpacity(dest->Canvas(), c.dst, source->Canvas(), c.src, 255);
        EXPECT_EQ(InkBounds(*dest, White), c.red) << c.src.left << "," << c.src.top;
    }
    auto dest = Surface(20, 20);
    CopyRectOpacity(dest->Canvas(), RECT{0, 0, 20, 20}, source->Canvas(), RECT{-5, -5, 15, 15}, 128);
    EXPECT_EQ(Rgb(*dest, 10, 10), RGB(255, 127, 127));
}

namespace {
// GDI+'s own decode of the bytes, as straight ARGB pixels.
std::vector<uint32_t> GdiPlusPixels(const std::vector<uint8_t>& png)
{
    Platform::ComPtr<IStream> stream;
    *stream.Put() = SHCreateMemStream(png.data(), UINT(png.size()));
    Gdiplus::Bitmap bitmap(stream.Get());
    if (bitmap.GetLastStatus() != Gdiplus::Ok) return {};
    const int w = int(bitmap.GetWidth()), h = int(bitmap.GetHeight());
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    Gdiplus::BitmapData data{};
    data.Width = UINT(w);
    data.Height = UINT(h);
    data.Stride = w * 4;
    data.PixelFormat = PixelFormat32bppARGB;
    data.Scan0 = pixels.data();
    Gdiplus::Rect all(0, 0, w, h);
    if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppARGB,
                        &data) != Gdiplus::Ok)
        return {};
    bitmap.UnlockBits(&data);
    return pixels;
}

std::vector<uint8_t> Noise(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    return bytes;
}
} // namespace

TEST(PngDecoding, TheQuickDecoderAgreesWithGdiPlusOnEveryFilterAndSampleKind)
{
    Platform::TGdiPlus::Ensure();
    const std::vector<std::vector<uint8_t>> filterRuns = {{0}, {1}, {2}, {3}, {4}, {4, 3, 2, 1, 0}};
    for (int type : {0, 2, 4, 6}) {
        const int channels = type == 0 ? 1 : type == 4 ? 2 : type == 2 ? 3 : 4;
        const int w = 9, h = 6;
        const std::vector<uint8_t> samples = Noise(size_t(w * h * channels), uint32_t(type + 7));
        for (const auto& filters : filterRuns) {
            SCOPED_TRACE("colour type " + std::to_string(type) + ", filters starting " + std::to_string(filters[0]));
            const std::vector<uint8_t> png = MakePng(w, h, type, samples, {}, {}, filters);
            Platform::TPngPixels ours;
            ASSERT_TRUE(Platform::DecodeSimplePng(png.data(), png.size(), ours));
            EXPECT_EQ(ours.Width, w);
            EXPECT_EQ(ours.Height, h);
            EXPECT_EQ(ours.HasAlpha, type == 4 || type == 6);
            EXPECT_EQ(ours.Argb, GdiPlusPixels(png));
        }
    }
}

TEST(PngDecoding, WhatTheQuickDecoderLeavesToTheGeneralOne)
{
    const std::vector<uint8_t> good = MakePng(3, 2, 6, Noise(24, 3), {}, {}, {4});
    Platform::TPngPixels pixels;
    ASSERT_TRUE(Platform::DecodeSimplePng(good.data(), good.size(), pixels));
    std::vector<uint8_t> badCrc = good;
    badCrc[8 + 8 + 5] ^= 1;                          // the height in IHDR
    // The bytes with IHDR's width and height changed (and its checksum made right again).
    auto resized = [](std::vector<uint8_t> png, uint32_t width, uint32_t height) {
        for (int i = 0; i < 4; ++i) {
            png[16 + size_t(i)] = uint8_t(width >> (24 - 8 * i));
            png[20 + size_t(i)] = uint8_t(height >> (24 - 8 * i));
        }
        const uint32_t crc = crc32(crc32(0L, Z_NULL, 0), png.data() + 12, 17);
        for (int i = 0; i < 4; ++i) png[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
        return png;
    };
    const std::vector<uint8_t> longer = resized(MakePng(3, 2, 6, Noise(24, 3)), 3, 1);
    const struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"palette", MakePng(2, 1, 3, {1, 0}, {0, 0, 0, 30, 60, 90})},
        {"colour key", MakePng(2, 1, 2, {1, 2, 3, 4, 5, 6}, {}, {0, 1, 0, 2, 0, 3})},
        {"damaged chunk", badCrc},
        {"more data than rows", longer},
        {"a size its data cannot hold", resized(good, 16000, 16000)},
        {"no PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                    0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Platform::DecodeSimplePng(c.bytes.data(), c.bytes.size(), pixels));
    }
    // Cut anywhere, the bytes are refused rather than read past their end.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        const std::vector<uint8_t> part(good.begin(), good.begin() + ptrdiff_t(cut));
        EXPECT_FALSE(Platform::DecodeSimplePng(part.data(), part.size(), pixels)) << "cut at " << cut;
    }
    // The picture still takes a palette PNG, through GDI+, and refuses what is no picture.
    auto palette = Picture(cases[0].bytes);
    EXPECT_EQ(palette->Format(), Platform::TPictureFormat::Png);
    EXPECT_EQ(palette->Width(), 2);
    TPicture broken;
    EXPECT_THROW(broken.LoadFromBuffer(cases[2].bytes.data(), cases[2].bytes.size()), Platform::EInvalidGraphic);
}

TEST(Resampling, ColoursStayTrueAndEdgesBlendWhenABitmapIsScaled)
{
    auto fill = [](TBitmap& b, std::initializer_list<uint8_t> bgra) {
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) std::copy(bgra.begin(), bgra.end(), b.ScanLine(y) + x * 4);
    };
    // One premultiplied colour, shrunk as the cover picture is and grown: the same everywhere.
    for (SIZE from : {SIZE{343, 615}, SIZE{10, 10}}) {
        TBitmap source(int(from.cx), int(from.cy));
        fill(source, {40, 80, 120, 160});
        source.SetAlphaFormat(TAlphaFormat::afPremultiplied);
        TBitmap dest(from.cx > 100 ? 225 : 15, from.cx > 100 ? 403 : 15);
        ASSERT_TRUE(Platform::ResampleBitmap(source, dest));
        EXPECT_EQ(dest.AlphaFormat(), TAlphaFormat::afPremultiplied);
        for (POINT p : {POINT{0, 0}, POINT{dest.Width() / 2, dest.Height() / 2}, POINT{dest.Width() - 1, dest.Height() - 1}}) {
            const uint8_t* px = dest.ScanLine(int(p.y)) + p.x * 4;
            EXPECT_EQ((std::vector<int>{px[0], px[1], px[2], px[3]}), (std::vector<int>{40, 80, 120, 160}));
        }
    }
    // An opaque bitmap's alpha byte is ignored: the result is opaque.
    TBitmap opaque(4, 4);
    fill(opaque, {10, 20, 30, 0});
    opaque.SetAlphaFormat(TAlphaFormat::afIgnored);
    TBitmap half(2, 2);
    ASSERT_TRUE(Platform::ResampleBitmap(opaque, half));
    EXPECT_EQ(Alpha(half, 1, 1), 255);
    EXPECT_EQ(Rgb(half, 1, 1), RGB(30, 20, 10));
    // Black then white, shrunk: dark on the left, light on the right, nothing out of order.
    TBitmap edge(8, 1);
    for (int x = 0; x < 8; ++x) std::fill_n(edge.ScanLine(0) + x * 4, 4, uint8_t(x < 4 ? 0 : 255));
    edge.ScanLine(0)[3] = 255, edge.ScanLine(0)[7] = 255, edge.ScanLine(0)[11] = 255, edge.ScanLine(0)[15] = 255;
    edge.SetAlphaFormat(TAlphaFormat::afPremultiplied);
    TBitmap small(4, 1);
    ASSERT_TRUE(Platform::ResampleBitmap(edge, small));
    EXPECT_LT(small.ScanLine(0)[0], 64);
    EXPECT_GT(small.ScanLine(0)[12], 191);
    for (int x = 1; x < 4; ++x) EXPECT_LE(small.ScanLine(0)[(x - 1) * 4], small.ScanLine(0)[x * 4]);
    // Other pixel formats are left alone.
    TBitmap rgb(4, 4, TPixelFormat::pf24bit);
    EXPECT_FALSE(Platform::ResampleBitmap(rgb, small));
}
