// Pixels for the graphics tests: plain surfaces to draw on, reading pixels back, where a drawing
// left ink, PNG files made byte by byte (so each kind of PNG transparency can be fed to GDI+),
// and the program's icon font registered from this test program's resource.
#pragma once
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>
#include <windows.h>
#include "Graphics.h"

// Rectangles compared and printed by the tests' assertions.
inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const RECT& r, std::ostream* out)
{
    *out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace GraphicsTest {

using Platform::TBitmap;

// A 32-bit bitmap filled with colour through GDI, as a control's buffer is (alpha bytes 0).
std::unique_ptr<TBitmap> Surface(int width, int height, COLORREF colour = RGB(255, 255, 255));
// Writes every pixel's bytes directly (blue, green, red, and alpha for 32-bit bitmaps).
void FillPixels(TBitmap& bitmap, uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha = 0);

COLORREF Rgb(const TBitmap& bitmap, int x, int y);
uint8_t Alpha(const TBitmap& bitmap, int x, int y);
// A pixel whose colour differs from the background.
bool Ink(const TBitmap& bitmap, int x, int y, COLORREF background);
// The smallest rectangle holding every ink pixel; all zero when there is none.
RECT InkBounds(const TBitmap& bitmap, COLORREF background);
int CountInk(const TBitmap& bitmap, const RECT& area, COLORREF background);
// Row-major ink flags of the whole bitmap.
std::vector<bool> InkMask(const TBitmap& bitmap, COLORREF background);

// A PNG of 8-bit samples: colour type 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA. pixels
// holds the samples row by row without filter bytes; palette is RGB triples; trns the tRNS chunk;
// filters the filter type of each row in turn (0 none, 1 sub, 2 up, 3 average, 4 Paeth).
std::vector<uint8_t> MakePng(int width, int height, int colourType, const std::vector<uint8_t>& pixels,
                             const std::vector<uint8_t>& palette = {}, const std::vector<uint8_t>& trns = {},
                             const std::vector<uint8_t>& filters = {});

// Registers resource font_segoe of this program ("Segoe Fluent Icons") for the process; false
// when it cannot be registered.
bool RegisterIconFont();

} // namespace GraphicsTest
