// Shared pieces of the kit control tests: a probe control whose painting is known, a shown form to
// put controls on, pixels of buffers and of the screen, and a message pump.
#pragma once
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <windows.h>
#include <oleacc.h>
#include "Forms.h"
#include "Handles.h"
#include "Quen.Controls.h"
#include "TestSupport.h"

namespace ControlsTest {

using Quen::Controls::QNWindowsControl;
using Quen::Colors::TColor;

// A kit control that paints its background and then, unless Fill is clNone, a solid colour over
// Part (its whole area when Part is empty). It counts its paints and theme updates.
class TProbe : public QNWindowsControl {
public:
    explicit TProbe(Platform::TComponent* owner, TColor fill = Platform::clRed) : QNWindowsControl(owner), Fill(fill) {}
    TColor Fill;
    RECT Part{};
    int Paints = 0;
    int ThemeUpdates = 0;
    int InteractionChanges = 0;
    void UpdateTheme(bool children) override
    {
        ++ThemeUpdates;
        QNWindowsControl::UpdateTheme(children);
    }
    const Platform::TBitmap& BackgroundBitmap() const noexcept { return *FBackground; }
    bool EnteredByKeyboard() const noexcept { return FHasEnteredTab; }
    using QNWindowsControl::Redraw;
    using QNWindowsControl::SetInteraction;

protected:
    void PaintBuffer() override;
    void InteractionStateChanged(Quen::Colors::QNControlState state) override
    {
        ++InteractionChanges;
        QNWindowsControl::InteractionStateChanged(state);
    }
};

// A borderless form shown at the top left of the screen (the harness's display has no window
// manager: it stays where it is put and nothing covers it but other test windows, which the
// display lock keeps away), with the real pointer away from it.
Platform::TOwnedPtr<Platform::TForm> ShownForm(int width, int height, TColor color = 0x00FFFFFF);

// The colour of a pixel of a 32-bit bitmap, as 0x00BBGGRR.
TColor BufferPixel(const Platform::TBitmap& bitmap, int x, int y);
// What the screen shows at a point of a window's client area.
TColor ScreenPixel(HWND window, int x, int y);
bool NearColor(TColor a, TColor b, int tolerance = 3);
using TestSupport::PumpUntil;
void Pump(int milliseconds);

// What a screen reader gets, asked through a window's MSAA object: the object, a child id as a
// VARIANT, and the name, value, role, state and child count of the object or of a child of it
// (empty, -1 when it does not answer).
Platform::ComPtr<IAccessible> ObjectOf(HWND window);
VARIANT ChildId(long id);
std::wstring AccName(IAccessible* object, long child = CHILDID_SELF);
std::wstring AccValue(IAccessible* object, long child = CHILDID_SELF);
long AccRole(IAccessible* object, long child = CHILDID_SELF);
long AccState(IAccessible* object, long child = CHILDID_SELF);
long AccChildCount(IAccessible* object);

class KitControls : public ::testing::Test {
protected:
    static void SetUpTestSuite();
};

} // namespace ControlsTest
