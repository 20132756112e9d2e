#include "FormsSupport.h"
#include "Application.h"
#include "GdiPlus.h"
#include "Graphics.h"

namespace FormsTest {

void PumpIdle(int timeoutMs)
{
    const ULONGLONG start = GetTickCount64();
    MSG msg;
    while (GetTickCount64() - start < ULONGLONG(timeoutMs)) {
        Platform::Application().ProcessMessages();
        GdiFlush();
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_PAINT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE)) {
            // Nothing waits; one more short wait catches what the X server sends back.
            if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT) == WAIT_TIMEOUT) return;
        }
    }
}

TDwmRecorder::TDwmRecorder() : FSaved(Platform::Dwm::Functions())
{
    auto& f = Platform::Dwm::Functions();
    f.SetWindowAttribute = [this](HWND window, DWORD attribute, const void* data, DWORD size) {
        TDwmCall call;
        call.Window = window;
        call.Attribute = attribute;
        // Only a 4-byte payload is read; for other sizes Value stays 0.
        if (size == sizeof(int32_t)) call.Value = *static_cast<const int32_t*>(data);
        Calls.push_back(call);
        return AttributeResult;
    };
    f.ExtendFrameIntoClientArea = [this](HWND window, const MARGINS& margins) {
        TDwmCall call;
        call.What = TDwmCall::ExtendFrame;
        call.Window = window;
        call.Margins = margins;
        Calls.push_back(call);
        return S_OK;
    };
}

TDwmRecorder::~TDwmRecorder()
{
    // This also ends a PretendVersion, which lives in the same table.
    Platform::Dwm::Functions() = FSaved;
}

void TDwmRecorder::PretendVersion(DWORD major, DWORD minor, DWORD build)
{
    Platform::Dwm::Functions().WindowsVersion = [=] { return Platform::TWindowsVersion{major, minor, build}; };
}

std::vector<TDwmCall> TDwmRecorder::Attributes(DWORD attribute) const
{
    std::vector<TDwmCall> out;
    for (const TDwmCall& c : Calls)
        if (c.What == TDwmCall::SetAttribute && c.Attribute == attribute) out.push_back(c);
    return out;
}

std::vector<TDwmCall> TDwmRecorder::Frames() const
{
    std::vector<TDwmCall> out;
    for (const TDwmCall& c : Calls)
        if (c.What == TDwmCall::ExtendFrame) out.push_back(c);
    return out;
}

COLORREF TCapture::At(int x, int y) const
{
    // x must stay below Width: at() throws only past the end of the whole buffer, not at the end
    // of a row.
    const uint32_t p = Pixels.at(size_t(y) * size_t(Width) + size_t(x));
    // Swaps red and blue: the pixel 0x00112233 comes back as 0x00332211.
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

TCapture CaptureScreen(const RECT& area)
{
    TCapture c;
    c.Width = area.right - area.left;
    c.Height = area.bottom - area.top;
    if (c.Width <= 0 || c.Height <= 0) return c;
    const std::unique_ptr<Platform::TBitmap> bitmap = TestSupport::CaptureScreen(area);
    c.Pixels.resize(size_t(c.Width) * size_t(c.Height));
    for (int y = 0; y < c.Height; ++y) {
        const uint8_t* row = bitmap->ScanLine(y);
        for (int x = 0; x < c.Width; ++x)
            c.Pixels[size_t(y) * size_t(c.Width) + size_t(x)] =
                (uint32_t(row[x * 4 + 2]) << 16) | (uint32_t(row[x * 4 + 1]) << 8) | row[x * 4];
    }
    return c;
}

} // namespace FormsTest
