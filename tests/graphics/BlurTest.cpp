// The Gaussian blur (its trimmed kernel, rows and columns) and the fast blur through a reduced copy.
#include <gtest/gtest.h>
#include <cmath>
#include <numeric>
#include "Errors.h"
#include "GraphicsSupport.h"
#include "Quen.Graphics.h"

using namespace Quen::Graphics;
using namespace GraphicsTest;
using Platform::TPixelFormat;

namespace {

uint8_t Red(const TBitmap& b, int x, int y) { return GetRValue(Rgb(b, x, y)); }

void SetPixel(TBitmap& b, int x, int y, uint8_t v)
{
    const int bytes = b.PixelFormat() == TPixelFormat::pf32bit ? 4 : 3;
    uint8_t* p = b.ScanLine(y) + x * bytes;
    p[0] = p[1] = p[2] = v;
}

} // namespace

TEST(BlurKernel, TrimmedToTheWeightsThatMatterFor8BitChannels)
{
    // size: the kernel has 2 x size + 1 weights.
    struct Case { double radius; int size; };
    const Case cases[] = {{0.5, 1}, {1, 2}, {2, 5}, {3, 8}, {5, 14}, {10, 30}, {20, 48}, {100, 49}, {-3, 8}};
    for (const auto& c : cases) {
        const std::vector<float> k = GetGaussianKernel(c.radius);
        ASSERT_EQ(int(k.size()), 2 * c.size + 1) << c.radius;
        EXPECT_NEAR(std::accumulate(k.begin(), k.end(), 0.0), 1.0, 1e-5) << c.radius;
        for (size_t i = 0; i < k.size() / 2; ++i) EXPECT_FLOAT_EQ(k[i], k[k.size() - 1 - i]);
        EXPECT_GT(k[k.size() / 2], k[0]) << c.radius;
    }
    // A radius of 0 (or none at all) is no blur, not 0 / 0.
    EXPECT_EQ(GetGaussianKernel(0), std::vector<float>{1.0f});
    EXPECT_EQ(GetGaussianKernel(std::nan("")), std::vector<float>{1.0f});
}

TEST(GaussianBlur, OnlyTakes24BitBitmaps)
{
    TBitmap b(4, 4, TPixelFormat::pf32bit);
    SetPixel(b, 1, 1, 200);
    try {
        GaussianBlur(b, 2);
        FAIL() << "no error";
    } catch (const Platform::EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), L"GaussianBlur only works for 24-bit bitmaps");
    }
    EXPECT_EQ(Red(b, 1, 1), 200);
    TBitmap empty(0, 0, TPixelFormat::pf24bit);
    EXPECT_NO_THROW(GaussianBlur(empty, 3));
}

TEST(GaussianBlur, RadiusZeroChangesNothing)
{
    TBitmap b(7, 5, TPixelFormat::pf24bit);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) SetPixel(b, x, y, uint8_t(x * 30 + y * 7));
    GaussianBlur(b, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(Red(b, x, y), x * 30 + y * 7);
}

// A bright line spreads evenly to both sides, as far as the kernel reaches: across the columns
// of a bitmap much taller than wide (columns longer than rows) and across the rows of a wide one.
TEST(GaussianBlur, SpreadsALineEvenlyAsFarAsTheKernelReaches)
{
    struct Case { int width, height; double radius; bool across; };   // across: a horizontal line
    const Case cases[] = {{5, 301, 3, true}, {301, 5, 3, false}, {61, 121, 10, true}, {121, 61, 10, false}};
    for (const auto& c : cases) {
        TBitmap b(c.width, c.height, TPixelFormat::pf24bit);
        const int cx = c.width / 2, cy = c.height / 2;
        if (c.across)
            for (int x = 0; x < c.width; ++x) SetPixel(b, x, cy, 255);
        else
            for (int y = 0; y < c.height; ++y) SetPixel(b, cx, y, 255);
        GaussianBlur(b, c.radius);
        const int reach = int(GetGaussianKernel(c.radius).size() / 2);
        const int dx = c.across ? 0 : 1, dy = c.across ? 1 : 0;
        auto at = [&](int d) { return Red(b, cx + d * dx, cy + d * dy); };
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_GT(at(0), at(reach / 2));
        EXPECT_GT(at(reach / 2), 0);
        for (int d = 1; d <= reach + 1; ++d) {
            EXPECT_EQ(at(-d), at(d)) << d;
            EXPECT_LE(at(d), at(d - 1)) << d;
        }
        EXPECT_EQ(at(reach + 1), 0);
        // Along the line nothing changes.
        EXPECT_EQ(Red(b, c.across ? 0 : cx, c.across ? cy : 0), at(0));
    }
}

TEST(GaussianBlur, EdgesRepeatTheirPixels)
{
    TBitmap b(20, 20, TPixelFormat::pf24bit);
    FillPixels(b, 200, 200, 200);
    GaussianBlur(b, 5);
    // Each pass truncates its sums (a level may be lost), and the edges match the middle.
    const int middle = Red(b, 10, 10);
    EXPECT_NEAR(middle, 200, 2);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(Red(b, x, y), middle) << x << "," << y;
}

// The fast blur softens an edge and keeps the bitmap's own colours at its borders (the reduced
// copy is stretched back with mirrored edges, not faded towards transparent black).
TEST(FastBlur, SoftensAndKeepsTheBorders)
{
    struct Case { TPixelFormat format; bool highQuality; int factor; };
    const Case cases[] = {
        {TPixelFormat::pf24bit, true, 4}, {TPixelFormat::pf24bit, false, 4},
        {TPixelFormat::pf32bit, true, 4}, {TPixelFormat::pf24bit, true, 0},
    };
    for (const auto& c : cases) {
        TBitmap b(64, 64, c.format);
        FillPixels(b, 0, 0, 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 32; x < 64; ++x) SetPixel(b, x, y, 255);
        FastBlur(b, 2, c.factor, c.highQuality);
        SCOPED_TRACE(std::to_string(int(c.format)) + (c.highQuality ? " high" : " plain") + " factor " +
                     std::to_string(c.factor));
        EXPECT_GE(Red(b, 63, 0), 235);
        EXPECT_GE(Red(b, 63, 63), 235);
        EXPECT_LE(Red(b, 0, 32), 20);
        EXPECT_GT(Red(b, 31, 32), 25);
        EXPECT_LT(Red(b, 32, 32), 230);
    }
    TBitmap tiny(3, 2, TPixelFormat::pf24bit);
    FillPixels(tiny, 90, 90, 90);
    FastBlur(tiny, 1, 8, true);
    EXPECT_NEAR(Red(tiny, 1, 1), 90, 2);
}
