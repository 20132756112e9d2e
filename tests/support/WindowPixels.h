// The pixels of a window's client area as its DC shows them, for tests that compare what two
// moments of a window put on the screen, and as the screen shows them: Wine hands what a window
// drew to the X server a little later, so a test that photographs the screen waits until the
// screen shows what the window holds.
#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>

namespace TestSupport {

// Rows top-down, each pixel 0x00RRGGBB, of a width x height area of the DC from (x, y).
inline std::vector<uint32_t> DcPixels(HDC dc, int x, int y, int width, int height)
{
    std::vector<uint32_t> pixels(size_t(width > 0 ? width : 0) * size_t(height > 0 ? height : 0));
    if (pixels.empty() || !dc) return pixels;
    HDC memory = CreateCompatibleDC(dc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, dc, x, y, SRCCOPY);
        GdiFlush();
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<const uint32_t*>(bits)[i] & 0xFFFFFF;
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    return pixels;
}

// The client area as the window's DC shows it; its width is GetClientRect's.
inline std::vector<uint32_t> WindowPixels(HWND window)
{
    RECT r;
    GetClientRect(window, &r);
    HDC dc = GetDC(window);
    std::vector<uint32_t> pixels = DcPixels(dc, 0, 0, r.right, r.bottom);
    ReleaseDC(window, dc);
    return pixels;
}

// The client area as the screen shows it.
inline std::vector<uint32_t> ScreenPixels(HWND window)
{
    RECT r;
    GetClientRect(window, &r);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    HDC dc = GetDC(nullptr);
    std::vector<uint32_t> pixels = DcPixels(dc, origin.x, origin.y, r.right, r.bottom);
    ReleaseDC(nullptr, dc);
    return pixels;
}

// True when the screen shows what the window drew last, wherever no other window lies over it
// (the visible windows above its top-level window in the z-order; its children count as its own).
inline bool ScreenShowsWindow(HWND window)
{
    const std::vector<uint32_t> screen = ScreenPixels(window), drawn = WindowPixels(window);
    if (screen.size() != drawn.size()) return false;
    std::vector<RECT> above;
    for (HWND w = GetWindow(GetAncestor(window, GA_ROOT), GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
        RECT r;
        if (IsWindowVisible(w) && GetWindowRect(w, &r)) above.push_back(r);
    }
    RECT client;
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) {
            const size_t i = size_t(y) * size_t(client.right) + size_t(x);
            if (screen[i] == drawn[i]) continue;
            const POINT p{origin.x + x, origin.y + y};
            bool covered = false;
            for (const RECT& r : above) covered = covered || PtInRect(&r, p);
            if (!covered) return false;
        }
    return true;
}

} // namespace TestSupport
