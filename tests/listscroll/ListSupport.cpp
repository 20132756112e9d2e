#include "ListSupport.h"
#include "Accessibility.h"
#include "Application.h"
#include "CountedWaits.h"
#include "FrameworkSupport.h"
#include "Quen.ThemeManager.h"

using namespace Platform;

namespace ListTest {

void ListWindows::SetUpTestSuite()
{
    KitControls::SetUpTestSuite();
    // Recorded, never a dialog that would hold the test.
    Application().SetOnException([](const std::exception_ptr& e) {
        FrameworkTest::HookMessages().push_back(ExceptionMessage(e));
    });
}

void ListWindows::SetUp()
{
    FrameworkTest::HookMessages().clear();
}

void ListWindows::TearDown()
{
    for (const std::wstring& message : FrameworkTest::HookMessages()) ADD_FAILURE() << ToUtf8(message);
}

TStringList Lines(int count, const std::wstring& stem)
{
    TStringList lines;
    for (int i = 0; i < count; ++i) lines.Add(stem + std::to_wstring(i));
    return lines;
}

TListForm ListOnForm(int count, QNLinearStringsList* list)
{
    TListForm out;
    out.Form = ControlsTest::ShownForm(400, 300);
    out.List = list;
    if (list) out.Form->InsertComponent(list);   // the form frees it
    else out.List = new QNLinearStringsList(out.Form.get());
    out.List->SetParent(out.Form.get());
    out.List->SetItems(Lines(count));
    ControlsTest::Pump(20);
    return out;
}

POINT ItemCentre(int index)
{
    // A row is 40 high plus 8 spacing, and 20 is half a row: index 2 gives y = 2 * 48 + 20 = 116.
    return POINT{100, 48 * index + 20};
}

LPARAM At(int x, int y)
{
    return MAKELPARAM(short(x), short(y));
}

void MouseMove(TControl& control, int x, int y, WPARAM keys)
{
    // The real pointer there too: the window's hover tracking then sees no leave.
    const POINT screen = control.ClientToScreen(POINT{x, y});
    SetCursorPos(screen.x, screen.y);
    SendMessageW(control.Handle(), WM_MOUSEMOVE, keys, At(x, y));
}

void MouseClick(TControl& control, int x, int y, WPARAM keys, bool right)
{
    MouseMove(control, x, y, keys);
    const UINT down = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
    SendMessageW(control.Handle(), down, keys | (right ? MK_RBUTTON : MK_LBUTTON), At(x, y));
    // Each button's up message is its down message plus one (0x0201 to 0x0202, 0x0204 to 0x0205).
    SendMessageW(control.Handle(), down + 1, keys, At(x, y));
}

void Wheel(TControl& control, int delta, WPARAM keys)
{
    const POINT screen = control.ClientToScreen(POINT{50, 50});
    // Unlike the other mouse messages, the wheel carries screen coordinates. The delta is a signed
    // high word, so -120 travels as 0xFF88.
    SendMessageW(control.Handle(), WM_MOUSEWHEEL, MAKEWPARAM(WORD(keys), WORD(short(delta))), At(screen.x, screen.y));
}

int WheelNotch(const QNDrawList& list)
{
    const RECT c = list.ItemsClientRect();
    return Quen::ThemeManager::GetWheelScrollAmount(-WHEEL_DELTA, c.bottom - c.top, 0);
}

// ---- accessibility ----

namespace {

std::vector<TWinEvent>& Received()
{
    // Static because the hook callback takes no context pointer. Logs alive together would share
    // it, and creating or destroying one empties it for both.
    static std::vector<TWinEvent> events;
    return events;
}

int& Markers()
{
    static int markers = 0;
    return markers;
}

void CALLBACK Record(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    if (window == TestSupport::WinEventMarkerWindow()) ++Markers();
    else Received().push_back(TWinEvent{event, window, object, child});
}

} // namespace

TEventLog::TEventLog(DWORD pid) : FOwnProcess(!pid || pid == GetCurrentProcessId())
{
    Received().clear();
    FHook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_SELECTIONWITHIN, nullptr, Record,
                            pid ? pid : GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
}

TEventLog::~TEventLog()
{
    if (FHook) UnhookWinEvent(FHook);
    Received().clear();
}

std::vector<TWinEvent> TEventLog::Take()
{
    if (FOwnProcess) {
        const int marker = Markers() + 1;
        TestSupport::RaiseWinEventMarker(EVENT_OBJECT_SELECTIONWITHIN);
        EXPECT_TRUE(TestSupport::PumpUntilCounted([&] { return Markers() >= marker; })) << "the marker never came";
    }
    std::vector<TWinEvent> out;
    out.swap(Received());
    return out;
}

bool TEventLog::WaitFor(DWORD event, HWND window, LONG child, int timeoutMs)
{
    return ControlsTest::PumpUntil(
        [&] {
            // Matches stay in the vector, so an earlier event succeeds at once; call Take first to
            // demand a new one.
            for (const TWinEvent& e : Received())
                if (e.Event == event && e.Window == window && e.Object == LONG(OBJID_CLIENT) && e.Child == child)
                    return true;
            return false;
        },
        timeoutMs);
}

} // namespace ListTest
