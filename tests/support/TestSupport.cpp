#include "TestSupport.h"
#include <vector>
#include "Application.h"
#include "Drawing.h"
#include "GdiPlus.h"
#include "Handles.h"

namespace TestSupport {

std::wstring EnvironmentValue(const wchar_t* name)
{
    std::wstring value(256, L'\0');
    for (;;) {
        const DWORD n = GetEnvironmentVariableW(name, value.data(), DWORD(value.size()));
        if (n == 0) return {};
        if (n < value.size()) {
            value.resize(n);
            return value;
        }
        value.resize(n);   // n is the size it needs, its terminating NUL included
    }
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs, DWORD sliceMs)
{
    const ULONGLONG end = timeoutMs == INFINITE ? ~0ULL : GetTickCount64() + timeoutMs;
    for (;;) {
        if (done()) return true;
        if (GetTickCount64() > end) return false;
        Platform::Application().ProcessMessages();
        if (done()) return true;
        // MWMO_INPUTAVAILABLE: a message that is already waiting wakes it at once too.
        MsgWaitForMultipleObjectsEx(0, nullptr, sliceMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

std::unique_ptr<Platform::TBitmap> CaptureScreen(const RECT& area, Platform::TPixelFormat format)
{
    auto bitmap = std::make_unique<Platform::TBitmap>(area.right - area.left, area.bottom - area.top, format);
    if (bitmap->Empty()) return bitmap;
    Platform::WindowDC screen(nullptr);
    BitBlt(bitmap->Canvas().Handle(), 0, 0, bitmap->Width(), bitmap->Height(), screen.Get(), area.left, area.top,
           SRCCOPY);
    GdiFlush();
    return bitmap;
}

namespace {

// GDI+'s PNG encoder, looked up once (the codec list holds the identifier it points to).
struct TPngEncoder {
    std::vector<BYTE> Codecs;
    const CLSID* Png = nullptr;
};

const CLSID* PngEncoder()
{
    static const TPngEncoder encoder = [] {
        TPngEncoder found;
        UINT count = 0, size = 0;
        if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return found;
        found.Codecs.resize(size);
        auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(found.Codecs.data());
        if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok) return found;
        for (UINT i = 0; i < count; ++i)
            if (std::wstring(codecs[i].MimeType) == L"image/png") found.Png = &codecs[i].Clsid;
        return found;
    }();
    return encoder.Png;
}

} // namespace

bool SavePng(const Platform::TBitmap& bitmap, const std::wstring& path)
{
    Platform::TGdiPlus::Ensure();
    const CLSID* png = PngEncoder();
    if (!png) return false;
    std::unique_ptr<Gdiplus::Bitmap> image = Platform::WrapBitmap(bitmap);
    return image && image->GetLastStatus() == Gdiplus::Ok && image->Save(path.c_str(), png, nullptr) == Gdiplus::Ok;
}

} // namespace TestSupport
