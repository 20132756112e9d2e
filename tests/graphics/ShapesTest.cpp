// Shapes through GDI+, drawn directly and through their transparent layer.
#include <gtest/gtest.h>
#include <functional>
#include "GdiPlus.h"
#include "GraphicsSupport.h"
#include "Quen.Graphics.h"

using namespace Quen::Graphics;
using namespace GraphicsTest;

namespace {

const COLORREF White = RGB(255, 255, 255);

// Ink pixels in a row from x in steps of dx, while they last.
int InkRun(const TBitmap& b, int x, int y, int dx, int dy)
{
    int n = 0;
    while (x >= 0 && y >= 0 && x < b.Width() && y < b.Height() && Ink(b, x, y, White)) {
        ++n;
        x += dx;
        y += dy;
    }
    return n;
}

} // namespace

TEST(LayeredShapes, TheLayerIsTheShapeGrownByThePenWidth)
{
    // A 100 x 40 rounded rectangle with a 1-pixel pen goes through a 102 x 42 layer at (-1, -1).
    const RECT layer = GetShapeLayerRect(RECT{0, 0, 100, 40}, 1.0f);
    EXPECT_EQ(layer, (RECT{-1, -1, 101, 41}));
    EXPECT_EQ(GetShapeLayerRect(RECT{10, 10, 20, 20}, 2.7f), (RECT{8, 8, 22, 22}));   // truncated
    EXPECT_EQ(GetShapeLayerRect(RECT{10, 10, 20, 20}, 0.0f), (RECT{10, 10, 20, 20}));
}

// A shape drawn through its layer covers exactly the pixels it covers when drawn directly: the
// layer is placed where the shape is and is large enough for the pen on every side.
TEST(LayeredShapes, DrawTheSamePixelsAsDirectDrawing)
{
    Platform::TGdiPlus::Ensure();
    Gdiplus::Pen thin(Gdiplus::Color(255, 0, 0, 0), 1.0f), thick(Gdiplus::Color(255, 0, 0, 160), 5.0f);
    Gdiplus::SolidBrush fill(Gdiplus::Color(255, 0, 140, 0));
    struct Case {
        const char* name;
        std::function<void(TCanvas&, bool)> draw;
    };
    const Case cases[] = {
        {"round rect 100x40, 1 px pen",
         [&](TCanvas& c, bool l) { DrawRoundRect(c, QNRoundRect(RECT{20, 20, 120, 60}, 8), nullptr, &thin, l); }},
        {"round rect, brush and 5 px pen",
         [&](TCanvas& c, bool l) { DrawRoundRect(c, QNRoundRect(RECT{20, 20, 120, 60}, 16), &fill, &thick, l); }},
        {"square corners",
         [&](TCanvas& c, bool l) { DrawRoundRect(c, QNRoundRect(RECT{20, 20, 60, 60}, 0), &fill, &thin, l); }},
        {"ellipse", [&](TCanvas& c, bool l) { DrawEllipse(c, RECT{30, 15, 130, 75}, &fill, &thick, l); }},
        {"line", [&](TCanvas& c, bool l) { DrawLine(c, RECT{10, 10, 140, 70}, &thick, l); }},
        {"line drawn right to left", [&](TCanvas& c, bool l) { DrawLine(c, RECT{140, 20, 15, 60}, &thick, l); }},
        {"filled rectangle", [&](TCanvas& c, bool l) { FillRectAlpha(c, RECT{5, 5, 50, 30}, 0x00FF00, 255, l); }},
    };
    for (const auto& c : cases) {
        auto direct = Surface(160, 90), layered = Surface(160, 90);
        c.draw(direct->Canvas(), false);
        c.draw(layered->Canvas(), true);
        EXPECT_GT(CountInk(*direct, RECT{0, 0, 160, 90}, White), 0) << c.name;
        EXPECT_EQ(InkMask(*layered, White), InkMask(*direct, White)) << c.name;
        const RECT ink = InkBounds(*direct, White);
        EXPECT_EQ(Rgb(*layered, (ink.left + ink.right) / 2, ink.top), Rgb(*direct, (ink.left + ink.right) / 2, ink.top))
            << c.name;
    }
}

TEST(LayeredShapes, KeepTheirAlphaOnATransparentBitmap)
{
    auto target = MakeTransparentBitmap(60, 30);
    FillRectAlpha(target->Canvas(), RECT{10, 5, 50, 25}, Platform::clRed, 128);
    EXPECT_EQ(Alpha(*target, 30, 15), 128);
    EXPECT_EQ(Rgb(*target, 30, 15), RGB(128, 0, 0));   // premultiplied
    EXPECT_EQ(Alpha(*target, 5, 15), 0);
    EXPECT_EQ(Alpha(*target, 50, 15), 0);

    auto brush = ToAlphaColor(0xFF0000, 255).MakeBrush();
    DrawEllipse(target->Canvas(), RECT{0, 0, 20, 20}, brush.get(), nullptr);
    EXPECT_EQ(Alpha(*target, 10, 10), 255);
    EXPECT_EQ(Rgb(*target, 10, 10), RGB(0, 0, 255));
}

TEST(LayeredShapes, TransparentBitmapsHaveNoNegativeSize)
{
    auto none = MakeTransparentBitmap(-5, 10);
    EXPECT_EQ(none->Width(), 0);
    EXPECT_TRUE(none->Empty());
    auto some = MakeTransparentBitmap(3, 2);
    EXPECT_EQ(some->AlphaFormat(), Platform::TAlphaFormat::afPremultiplied);
    EXPECT_EQ(Alpha(*some, 2, 1), 0);
    EXPECT_EQ(Rgb(*some, 2, 1), RGB(0, 0, 0));
    // A shape whose layer has no pixels draws nothing and does not fail.
    auto canvas = Surface(10, 10);
    FillRectAlpha(canvas->Canvas(), RECT{5, 5, 2, 2}, 0, 255);
    EXPECT_EQ(CountInk(*canvas, RECT{0, 0, 10, 10}, White), 0);
}

// Every side of a border is exactly as thick as asked, inside the rectangle.
TEST(Borders, EverySideIsAsThickAsAskedAndInsideTheRectangle)
{
    struct Case { RECT rect; uint8_t thickness; };
    const Case cases[] = {
        {{10, 10, 60, 30}, 2}, {{10, 10, 60, 30}, 3}, {{10, 10, 60, 30}, 1},
        {{10, 10, 60, 30}, 5}, {{13, 11, 44, 40}, 2}, {{10, 10, 30, 30}, 4},
    };
    for (const auto& c : cases)
        for (bool layered : {true, false}) {
            auto b = Surface(70, 50);
            DrawBorder(b->Canvas(), c.rect, 0x202020, c.thickness, 0, layered);
            const RECT& r = c.rect;
            const int t = c.thickness, midY = (r.top + r.bottom) / 2, midX = (r.left + r.right) / 2;
            SCOPED_TRACE(testing::Message() << "thickness " << t << (layered ? " layered" : " direct"));
            EXPECT_EQ(InkBounds(*b, White), r);
            EXPECT_EQ(InkRun(*b, r.left, midY, 1, 0), t);        // left side
            EXPECT_EQ(InkRun(*b, r.right - 1, midY, -1, 0), t);  // right side
            EXPECT_EQ(InkRun(*b, midX, r.top, 0, 1), t);         // top side
            EXPECT_EQ(InkRun(*b, midX, r.bottom - 1, 0, -1), t); // bottom side
        }
    auto none = Surface(20, 20);
    DrawBorder(none->Canvas(), RECT{0, 0, 20, 20}, 0, 0, 0);
    EXPECT_EQ(CountInk(*none, RECT{0, 0, 20, 20}, White), 0);
}

TEST(Borders, RoundedBordersAreEvenAndInsideTheRectangle)
{
    auto b = Surface(70, 50);
    const RECT r{10, 10, 60, 40};
    DrawBorder(b->Canvas(), r, 0x202020, 2, 12);
    EXPECT_EQ(InkBounds(*b, White), r);
    EXPECT_FALSE(Ink(*b, r.left, r.top, White));   // the corner is cut round
    EXPECT_EQ(InkRun(*b, r.left, 25, 1, 0), InkRun(*b, r.right - 1, 25, -1, 0));
    EXPECT_EQ(InkRun(*b, 35, r.top, 0, 1), InkRun(*b, 35, r.bottom - 1, 0, -1));
    EXPECT_EQ(InkRun(*b, r.left, 25, 1, 0), 2);
}

// What the shapes ask of GDI+ (Wine's GDI+ draws no anti-aliasing, so its pixels cannot show
// it): anti-aliasing with pixel centres on whole coordinates and every shape moved half a pixel
// up and left, every fill on the whole edges it was given and every pen's middle half its width
// inside them. So a fill covers whole pixels, and a fill and the outline drawn around it share
// one crisp edge, also through the layer.
TEST(ShapeState, FillsCoverWholePixelsAndPensLieInsideTheSameEdges)
{
    using K = QNShapeCall::TKind;
    struct Expected {
        K kind;
        float left, top, right, bottom, pen;
    };
    struct Case {
        const char* name;
        std::function<void(TCanvas&, bool)> draw;
        std::vector<Expected> calls;
    };
    auto brush = ToAlphaColor(0x336699, 255).MakeBrush();
    auto pen1 = ToAlphaColor(0x202020, 255).MakePen(1.0f);
    auto pen2 = ToAlphaColor(0x202020, 255).MakePen(2.0f);
    const Case cases[] = {
        {"a filled rectangle", [](TCanvas& c, bool l) { FillRectAlpha(c, RECT{3, 4, 40, 20}, 0x336699, 200, l); },
         {{K::Fill, 3, 4, 40, 20, 0}}},
        {"a rounded rectangle filled and outlined",
         [&](TCanvas& c, bool l) { DrawRoundRect(c, QNRoundRect(RECT{1, 1, 139, 34}, 12), brush.get(), pen1.get(), l); },
         {{K::Fill, 1, 1, 139, 34, 0}, {K::Stroke, 1.5f, 1.5f, 138.5f, 33.5f, 1}}},
        {"a rounded outline of two pixels",
         [&](TCanvas& c, bool l) { DrawRoundRect(c, QNRoundRect(RECT{0, 0, 50, 30}, 8), nullptr, pen2.get(), l); },
         {{K::Stroke, 1, 1, 49, 29, 2}}},
        {"an ellipse filled and outlined",
         [&](TCanvas& c, bool l) { DrawEllipse(c, RECT{2, 2, 22, 22}, brush.get(), pen2.get(), l); },
         {{K::Fill, 2, 2, 22, 22, 0}, {K::Stroke, 3, 3, 21, 21, 2}}},
        {"a border of three pixels", [](TCanvas& c, bool l) { DrawBorder(c, RECT{0, 0, 50, 20}, 0x202020, 3, 0, l); },
         {{K::Stroke, 1.5f, 1.5f, 48.5f, 18.5f, 3}}},
        {"a rounded border of two pixels",
         [](TCanvas& c, bool l) { DrawBorder(c, RECT{0, 0, 50, 20}, 0x202020, 2, 5, l); },
         {{K::Stroke, 1, 1, 49, 19, 2}}},
    };
    for (const Case& c : cases)
        for (bool layered : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (layered ? ", layered" : ", direct"));
            std::vector<QNShapeCall> calls;
            GraphicsHooks().ShapeDrawn = [&](const QNShapeCall& call) { calls.push_back(call); };
            auto b = Surface(150, 40);
            c.draw(b->Canvas(), layered);
            GraphicsHooks().ShapeDrawn = nullptr;
            ASSERT_EQ(calls.size(), c.calls.size());
            for (size_t i = 0; i < calls.size(); ++i) {
                const QNShapeCall& got = calls[i];
                const Expected& want = c.calls[i];
                EXPECT_EQ(got.SmoothingMode, int(Gdiplus::SmoothingModeHighQuality)) << i;
                EXPECT_EQ(got.PixelOffsetMode, int(Gdiplus::PixelOffsetModeNone)) << i;
                EXPECT_FLOAT_EQ(got.ShiftX, -0.5f) << i;
                EXPECT_FLOAT_EQ(got.ShiftY, -0.5f) << i;
                EXPECT_EQ(got.Kind, want.kind) << i;
                EXPECT_FLOAT_EQ(got.Left, want.left) << i;
                EXPECT_FLOAT_EQ(got.Top, want.top) << i;
                EXPECT_FLOAT_EQ(got.Right, want.right) << i;
                EXPECT_FLOAT_EQ(got.Bottom, want.bottom) << i;
                EXPECT_FLOAT_EQ(got.PenWidth, want.pen) << i;
            }
        }
}
