// The pixels of a window's client area as its DC shows them, for tests that compare what two
// moments of a window put on the screen.
#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>

namespace TestSupport {

// Rows top-down, each pixel 0x00RRGGBB; the client area's width is GetClientRect's.
inline std::vector<uint32_t> WindowPixels(HWND window)
{
    RECT r;
    GetClientRect(window, &r);
    std::vector<uint32_t> pixels(size_t(r.right) * size_t(r.bottom));
    if (pixels.empty()) return pixels;
    HDC dc = GetDC(window);
    HDC memory = CreateCompatibleDC(dc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = r.right;
    info.bmiHeader.biHeight = -r.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
        GdiFlush();
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<const uint32_t*>(bits)[i] & 0xFFFFFF;
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(window, dc);
    return pixels;
}

} // namespace TestSupport
