#include "ControlsSupport.h"
#include "Accessibility.h"
#include "Application.h"
#include "DesktopInput.h"
#include "Handles.h"
#include "KitClasses.h"
#include "Quen.ThemeManager.h"

using namespace Platform;

namespace ControlsTest {

void TProbe::PaintBuffer()
{
    // Counted before the early return, so a probe without a fill still records its paints.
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
    TestSupport::PointerAway();
    form->Show();
    SetWindowPos(form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Pump(20);
    return form;
}

TColor BufferPixel(const TBitmap& bitmap, int x, int y)
{
    // A 32-bit row stores blue, green, red: bytes 10 20 30 (hex) become 0x102030.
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
    // Channels are compared one by one, so a large difference in one cannot hide in the combined
    // number.
    for (int shift : {0, 8, 16})
        if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

void Pump(int milliseconds)
{
    const ULONGLONG end = GetTickCount64() + ULONGLONG(milliseconds);
    // Runs at least once, so Pump(0) still handles waiting messages.
    do {
        Application().ProcessMessages();
        Sleep(2);
    } while (GetTickCount64() < end);
}

ComPtr<IAccessible> ObjectOf(HWND window)
{
    ComPtr<IAccessible> object;
    AccessibleObjectFromWindow(window, DWORD(OBJID_CLIENT), AccessibleInterfaceId, object.PutVoid());
    return object;
}

VARIANT ChildId(long id)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

namespace {

std::wstring Text(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*), IAccessible* object, long child)
{
    BSTR text = nullptr;
    if ((object->*get)(ChildId(child), &text) != S_OK || !text) return {};
    // Copied by its stored length, which keeps embedded nulls; the BSTR belongs to the caller and
    // is freed here.
    std::wstring out(text, SysStringLen(text));
    SysFreeString(text);
    return out;
}

long Number(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*), IAccessible* object, long child)
{
    VARIANT v;
    VariantInit(&v);
    // A role may also be given as a string; that counts as no answer here.
    if ((object->*get)(ChildId(child), &v) != S_OK || v.vt != VT_I4) return -1;
    return v.lVal;
}

} // namespace

std::wstring AccName(IAccessible* object, long child) { return Text(&IAccessible::get_accName, object, child); }
std::wstring AccValue(IAccessible* object, long child) { return Text(&IAccessible::get_accValue, object, child); }
long AccRole(IAccessible* object, long child) { return Number(&IAccessible::get_accRole, object, child); }
long AccState(IAccessible* object, long child) { return Number(&IAccessible::get_accState, object, child); }

long AccChildCount(IAccessible* object)
{
    long count = -1;
    object->get_accChildCount(&count);
    return count;
}

void KitControls::SetUpTestSuite()
{
    // The guard keeps this to once per process, even when the suite is repeated.
    static bool done = false;
    if (done) return;
    done = true;
    Quen::ThemeManager::CreateThemeManager();
    Application().Initialize();
    Quen::RegisterKitClasses();
}

} // namespace ControlsTest
