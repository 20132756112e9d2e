// Shared pieces of the kit form tests: a recorder of the DWM calls a window
// makes (under Wine they change nothing, so only the record shows them), and screen captures.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include <windows.h>
#include "Dwm.h"
#include "TestSupport.h"

namespace FormsTest {

using TestSupport::PumpUntil;
// Runs the loop until no message is waiting (paints included), at most timeoutMs.
void PumpIdle(int timeoutMs = 2000);

struct TDwmCall {
    enum Kind { SetAttribute, ExtendFrame };
    Kind What = SetAttribute;
    HWND Window = nullptr;
    DWORD Attribute = 0;        // attribute calls
    int32_t Value = 0;          // attribute calls with a 32-bit value
    MARGINS Margins{0, 0, 0, 0};  // frame calls
};

// Installs itself in Platform::Dwm::Functions() for its lifetime, records every call and
// answers with Result (S_OK unless a test says otherwise); optionally pretends to be a version.
class TDwmRecorder {
public:
    TDwmRecorder();
    TDwmRecorder(const TDwmRecorder&) = delete;
    TDwmRecorder& operator=(const TDwmRecorder&) = delete;
    ~TDwmRecorder();
    void PretendVersion(DWORD major, DWORD minor, DWORD build);
    std::vector<TDwmCall> Calls;
    HRESULT AttributeResult = S_OK;
    std::vector<TDwmCall> Attributes(DWORD attribute) const;
    std::vector<TDwmCall> Frames() const;
    void Clear() { Calls.clear(); }

private:
    Platform::Dwm::TFunctions FSaved;
};

// The screen pixels of a rectangle (screen coordinates), as 0x00RRGGBB rows.
struct TCapture {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
    COLORREF At(int x, int y) const;   // as a COLORREF (0x00BBGGRR)
};
TCapture CaptureScreen(const RECT& area);

} // namespace FormsTest
