#include "ControlsSupport.h"
#include "Application.h"
#include "Handles.h"
#include "KitClasses.h"
#include "Quen.ThemeManager.h"

using namespace Platform;

namespace ControlsTest {

void TProbe::PaintBuffer()
{
    ++Paints;
    PaintBackground();
    if (Fill == clNone) return;
    TCanvas& c = GetBuffer();
    c.Brush().SetStyle(TBrushStyle::Solid);
    c.Brush().SetColor(Fill);
    RECT r = Part;
    if (IsRectEmpty(&r)) r = AbsoluteRect();
    c.FillRect(r);
}

TOwnedPtr<TForm> ShownForm(int width, int height, TColor color)
{
    TOwnedPtr<TForm> form(new TForm(nullptr));
    form->SetBorderStyle(TFormBorderStyle::None);
    form->SetColor(color);
    form->SetBounds(0, 0, width, height);
    form->Show();
    SetWindowPos(form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Pump(20);
    return form;
}

TColor BufferPixel(const TBitmap& bitmap, int x, int y)
{
    const uint8_t* p = bitmap.ScanLine(y) + x * 4;
    return TColor(p[2] | (p[1] << 8) | (p[0] << 16));
}

TColor ScreenPixel(HWND window, int x, int y)
{
    WindowDC dc(window);
    return TColor(GetPixel(dc.Get(), x, y));
}

bool NearColor(TColor a, TColor b, int tolerance)
{
    for (int shift : {0, 8, 16})
        if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + ULONGLONG(timeoutMs);
    while (!done()) {
        if (GetTickCount64() > end) return false;
        Application().ProcessMessages();
        Sleep(5);
    }
    return true;
}

void Pump(int milliseconds)
{
    const ULONGLONG end = GetTickCount64() + ULONGLONG(milliseconds);
    do {
        Application().ProcessMessages();
        Sleep(2);
    } while (GetTickCount64() < end);
}

void KitControls::SetUpTestSuite()
{
    static bool done = false;
    if (done) return;
    done = true;
    Quen::ThemeManager::CreateThemeManager();
    Application().Initialize();
    Quen::RegisterKitClasses();
}

} // namespace ControlsTest
