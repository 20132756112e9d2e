// Shared pieces of the progress bar and check box tests: the program's icon font registered from
// this test program's resource, errors that reached the kit's report counted instead of shown,
// the screen-reader events a window raised, and real key presses.
#pragma once
#include <string>
#include <vector>
#include <windows.h>
#include "ClientAnimations.h"
#include "ControlsSupport.h"

namespace ControlsTest {

using TestSupport::TClientAnimations;

// Counts the WinEvents of one kind that a window raises for its client object, while it lives.
class TWinEvents {
public:
    TWinEvents(HWND window, DWORD event);
    TWinEvents(const TWinEvents&) = delete;
    TWinEvents& operator=(const TWinEvents&) = delete;
    ~TWinEvents();
    int Count() const noexcept { return FCount; }
    // The count of every event raised so far: the thread's messages pumped until a marker raised
    // after them has arrived.
    int Delivered();

private:
    static void CALLBACK Callback(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object, LONG child, DWORD thread,
                                  DWORD time);
    HWINEVENTHOOK FHook = nullptr;
    HWND FWindow;
    DWORD FEvent;
    int FCount = 0;
    int FMarkers = 0;
};

// "(left, top, right, bottom)": rectangles compared in tables, readable when they differ.
std::string RectText(const RECT& r);

// Brings the window's form forward and sends real key events: down Repeats times (the later ones
// auto-repeats of the first), then up. False when the form does not come forward.
bool PressKey(HWND window, WORD key, int repeats = 1);

// The kit tests of these controls: the icon font registered and made the theme's, the kit's error
// report recorded rather than shown, the light theme, and nothing left on the frame clock.
class ProgressCheck : public KitControls {
protected:
    void SetUp() override;
    void TearDown() override;
    // Errors the kit reported during the test.
    static std::vector<std::wstring>& Errors();
};

} // namespace ControlsTest
