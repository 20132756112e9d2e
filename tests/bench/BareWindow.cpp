// The yardstick of the start-up and memory benchmarks: a plain Win32 window that paints once,
// with GDI (default) or GDI+ (--gdiplus, as a program that draws with GDI+ must start it).
//   BareWindow [--gdiplus] [--first-frame-event NAME]
// It signals the named event once its first frame is on the screen and runs until closed.
#include <windows.h>
#include <shellapi.h>
#include "GdiPlus.h"
#include <string>

namespace {
std::wstring FirstFrameEvent;
bool UseGdiPlus = false;
bool Signalled = false;

LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT r;
        GetClientRect(window, &r);
        if (UseGdiPlus) {
            Gdiplus::Graphics g(dc);
            Gdiplus::SolidBrush back(Gdiplus::Color(255, 243, 243, 243));
            g.FillRectangle(&back, 0, 0, r.right, r.bottom);
            Gdiplus::SolidBrush accent(Gdiplus::Color(255, 0, 120, 215));
            g.FillEllipse(&accent, 20, 20, 60, 60);
        } else {
            FillRect(dc, &r, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
        }
        DrawTextW(dc, L"A bare window", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(window, &ps);
        if (!Signalled && !FirstFrameEvent.empty()) {
            Signalled = true;
            if (HANDLE e = OpenEventW(EVENT_MODIFY_STATE, FALSE, FirstFrameEvent.c_str())) {
                SetEvent(e);
                CloseHandle(e);
            }
        }
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, msg, w, l);
    }
}
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; i < argc; ++i) {
        std::wstring a = argv[i];
        if (a == L"--gdiplus") UseGdiPlus = true;
        else if (a == L"--first-frame-event" && i + 1 < argc) FirstFrameEvent = argv[++i];
    }
    LocalFree(argv);
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    if (UseGdiPlus) Gdiplus::GdiplusStartup(&token, &input, nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.lpszClassName = L"BareWindow";
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, L"BareWindow", L"Bare window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 760, 500, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    if (token) Gdiplus::GdiplusShutdown(token);
    return 0;
}
