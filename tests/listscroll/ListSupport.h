// Shared pieces of the window tests of the scroll bar and the lists: the suite (the kit's
// application, errors recorded instead of shown), lists of numbered lines, mouse and wheel
// messages in a control's coordinates, and what a screen reader gets through a window's object.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include <windows.h>
#include <oleacc.h>
#include "ControlsSupport.h"
#include "Handles.h"
#include "Quen.DrawList.h"
#include "StringList.h"

namespace ListTest {

using Quen::DrawList::QNDrawList;
using Quen::DrawList::QNLinearStringsList;

// Errors that reach the application's hook during a test fail it.
class ListWindows : public ControlsTest::KitControls {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
};

// The selected items as "{1,3,4}".
inline std::string SelectionText(const QNDrawList& list)
{
    std::string out;
    for (int i : list.GetSelectedItems()) {
        if (!out.empty()) out += ',';
        out += std::to_string(i);
    }
    return "{" + out + "}";
}

// "Process 0", "Process 1", ...
Platform::TStringList Lines(int count, const std::wstring& stem = L"Process ");

// The default strings list (350 x 250, full lines of 40 with 8 between) at the top left of a
// shown form, with count lines; a list given (made without an owner) becomes the form's.
struct TListForm {
    Platform::TOwnedPtr<Platform::TForm> Form;
    QNLinearStringsList* List = nullptr;
};
TListForm ListOnForm(int count, QNLinearStringsList* list = nullptr);
// The middle of item index of a full-line list, in the list's coordinates (before scrolling).
POINT ItemCentre(int index);

LPARAM At(int x, int y);
void MouseMove(Platform::TControl& control, int x, int y, WPARAM keys = 0);
// A move there, then a press and a release of the left (or right) button with the keys held.
void MouseClick(Platform::TControl& control, int x, int y, WPARAM keys = 0, bool right = false);
// One wheel message (delta WHEEL_DELTA a notch away from the user) with the keys held.
void Wheel(Platform::TControl& control, int delta, WPARAM keys = 0);
// The pixels a wheel notch scrolls by, as the desktop settings give it.
int WheelNotch(const QNDrawList& list);

// ---- accessibility ----
using ControlsTest::AccName;
using ControlsTest::AccRole;
using ControlsTest::AccState;
using ControlsTest::AccValue;
using ControlsTest::ChildId;
using ControlsTest::ObjectOf;

// The WinEvents of this process while it lives (focus, selection), in order.
struct TWinEvent {
    DWORD Event;
    HWND Window;
    LONG Object;
    LONG Child;
};
class TEventLog {
public:
    // Events of the process pid (0: this one).
    explicit TEventLog(DWORD pid = 0);
    TEventLog(const TEventLog&) = delete;
    TEventLog& operator=(const TEventLog&) = delete;
    ~TEventLog();
    // What arrived since the last Take: of this process every event raised so far (the thread's
    // messages are pumped until a marker raised after them has arrived), of another what came.
    std::vector<TWinEvent> Take();
    // Whether an event of that kind for the window and child arrives in time.
    bool WaitFor(DWORD event, HWND window, LONG child, int timeoutMs = 3000);

private:
    bool FOwnProcess;
    HWINEVENTHOOK FHook = nullptr;
};

} // namespace ListTest
