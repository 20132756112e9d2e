// Times GaussianBlur and FastBlur on a window-sized (1280 x 800) bitmap; prints milliseconds.
//   GraphicsBench [ROUNDS]
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <chrono>
#include <vector>
#include "Drawing.h"
#include "GdiPlus.h"
#include "Quen.Graphics.h"

namespace {

// Fills the bitmap through its scan lines, with 3 or 4 bytes a pixel. The first and third bytes
// are ramps that wrap at 256; the second is a checkerboard of 16-pixel squares, so pixel (0, 0)
// gets 40 and (16, 0) gets 200. In a 32-bit bitmap the fourth byte is left as it was.
void Pattern(Platform::TBitmap& b)
{
    const int bytes = b.PixelFormat() == Platform::TPixelFormat::pf32bit ? 4 : 3;
    for (int y = 0; y < b.Height(); ++y) {
        uint8_t* p = b.ScanLine(y);
        for (int x = 0; x < b.Width(); ++x, p += bytes) {
            p[0] = uint8_t(x * 7 + y);
            p[1] = uint8_t((x / 16 + y / 16) % 2 ? 200 : 40);
            p[2] = uint8_t(y * 3);
        }
    }
}

// Needs at least one round, since an empty list has no middle element. With an even number of
// rounds it returns the upper of the two middle times: of four sorted times, the third.
template <typename Run>
double Median(int rounds, Run run)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and is raised to 1, which keeps Median's list filled.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    using Platform::TBitmap;
    using Platform::TPixelFormat;
    TBitmap bitmap(1280, 800, TPixelFormat::pf24bit);
    for (double radius : {2.0, 5.0, 10.0, 20.0}) {
        const double ms = Median(rounds, [&] {
            // The blur changes the bitmap in place, so the pattern is drawn afresh for each round.
            // Its cost is therefore part of the time printed.
            Pattern(bitmap);
            Quen::Graphics::GaussianBlur(bitmap, radius);
        });
        std::printf("GaussianBlur 1280x800 radius %4.1f: %8.1f ms\n", radius, ms);
    }
    TBitmap screen(1280, 800, TPixelFormat::pf32bit);
    for (int factor : {1, 2, 4, 8})
        for (bool hq : {true, false}) {
            const double ms = Median(rounds, [&] {
                Pattern(screen);
                Quen::Graphics::FastBlur(screen, 10, factor, hq);
            });
            std::printf("FastBlur 1280x800 radius 10 factor %d %-5s: %8.1f ms\n", factor, hq ? "high" : "plain", ms);
        }
    // The part of FastBlur that stretches the blurred copy back (GDI+ with mirrored edges).
    TBitmap quarter(320, 200, TPixelFormat::pf24bit);
    Pattern(quarter);
    const double back = Median(rounds, [&] {
        Platform::TBitmapSurface surface(screen);
        Platform::DrawBitmapHighQuality(surface.Graphics(), RECT{0, 0, 1280, 800}, quarter, 255, false, true);
    });
    std::printf("stretching 320x200 back over 1280x800 (GDI+, wrap): %.1f ms\n", back);
    // Measured on the 24-bit bitmap, to judge how much of the blur times above is filling.
    const double pattern = Median(rounds, [&] { Pattern(bitmap); });
    std::printf("(filling the pattern alone: %.1f ms)\n", pattern);
    return 0;
}
