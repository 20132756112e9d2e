#include "ProgressCheckSupport.h"
#include <cstdio>
#include "CountedWaits.h"
#include "FrameClock.h"
#include "Quen.Dialogs.h"
#include "Quen.ThemeManager.h"
#include "Varn.Windows.h"

using namespace Platform;

namespace ControlsTest {

namespace {
std::vector<TWinEvents*>& Listeners()
{
    static std::vector<TWinEvents*> listeners;
    return listeners;
}
} // namespace

TWinEvents::TWinEvents(HWND window, DWORD event) : FWindow(window), FEvent(event)
{
    // Out-of-context events arrive through this thread's message loop, so Count() lags until
    // messages are pumped.
    FHook = SetWinEventHook(event, event, nullptr, Callback, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    Listeners().push_back(this);
}

TWinEvents::~TWinEvents()
{
    if (FHook) UnhookWinEvent(FHook);
    std::erase(Listeners(), this);
}

void CALLBACK TWinEvents::Callback(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG, DWORD, DWORD)
{
    for (TWinEvents* listener : Listeners()) {
        if (listener->FEvent != event || object != OBJID_CLIENT) continue;
        if (window == TestSupport::WinEventMarkerWindow()) ++listener->FMarkers;
        else if (window == listener->FWindow) ++listener->FCount;
    }
}

int TWinEvents::Delivered()
{
    const int marker = FMarkers + 1;
    TestSupport::RaiseWinEventMarker(FEvent);
    EXPECT_TRUE(TestSupport::PumpUntilCounted([&] { return FMarkers >= marker; })) << "the marker never came";
    return FCount;
}

std::string RectText(const RECT& r)
{
    char text[64];
    snprintf(text, sizeof text, "(%ld, %ld, %ld, %ld)", long(r.left), long(r.top), long(r.right), long(r.bottom));
    return text;
}

bool PressKey(HWND window, WORD key, int repeats)
{
    HWND top = GetAncestor(window, GA_ROOT);
    SetForegroundWindow(top);
    // SendInput types into whatever window is in the foreground, so nothing is sent until this
    // form is there.
    if (!PumpUntil([&] { return GetForegroundWindow() == top; }, 2000)) return false;
    SetFocus(window);
    std::vector<INPUT> inputs;
    // No key-up goes between the downs: repeats = 3 sends down, down, down, up.
    for (int i = 0; i < repeats; ++i) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        inputs.push_back(down);
    }
    INPUT up{};
    up.type = INPUT_KEYBOARD;
    up.ki.wVk = key;
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    inputs.push_back(up);
    return SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

std::vector<std::wstring>& ProgressCheck::Errors()
{
    // Static because the hooks set in SetUp outlive the fixture object of any one test.
    static std::vector<std::wstring> errors;
    return errors;
}

void ProgressCheck::SetUp()
{
    // Runs once per process and its result is kept: if the font fails to load, every later SetUp
    // stops at the assertion too.
    static const bool fontReady = [] {
        // The program's own copy of the icon font, as the program registers it at start.
        if (!Varn::Windows::LoadFontResource(L"font_segoe")) return false;
        Quen::ThemeManager::ThemeManager().IconFont = L"Segoe Fluent Icons";
        auto& hooks = Quen::ThemeManager::Hooks();
        Quen::Dialogs::DialogHooks().ShowDialog = [](const Quen::Dialogs::QNDialogRequest& request) {
            Errors().push_back(request.Text);
            return -1;
        };
        hooks.Halt = [] { Errors().push_back(L"halt"); };
        return true;
    }();
    ASSERT_TRUE(fontReady);
    Errors().clear();
    Quen::ThemeManager::ThemeManager().SetDarkThemeMode(Quen::ThemeManager::QNDarkSetting::ForceLight);
}

void ProgressCheck::TearDown()
{
    // Lets messages still queued run first, so an error they raise is counted in this test.
    Pump(20);
    // Whatever a test left behind, nothing may stay on the clock, and nothing may have failed.
    EXPECT_EQ(FrameClock().SubscriberCount(), 0u);
    for (const std::wstring& error : Errors()) ADD_FAILURE() << "the kit reported: " << std::string(error.begin(), error.end());
    Quen::ThemeManager::ThemeManager().SetDarkThemeMode(Quen::ThemeManager::QNDarkSetting::ForceLight);
}

} // namespace ControlsTest
