// The buttons and the form's dialog keys as a user presses them: real keys from another process
// into ButtonTarget.exe (see there for what it logs), and what a screen reader reads of them.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Runtime.h"
#include "Strings.h"
#include "TestDriver.h"

using Driver::App;
using Driver::Element;

namespace {

std::wstring TargetExe() { return Platform::ExtractFilePath(Platform::ExeName()) + L"ButtonTarget.exe"; }
const std::wstring Prefix = L"Button target:";

std::wstring Title(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// What the target logged, without the title's prefix and its blank.
std::wstring Logged(HWND window)
{
    std::wstring title = Title(window);
    if (title.rfind(Prefix, 0) != 0) return L"?" + title;
    title.erase(0, Prefix.size());
    if (!title.empty() && title[0] == L' ') title.erase(0, 1);
    return title;
}

// Presses the key and holds it: the first press and then auto-repeated ones (the key is still
// down), then lets it go.
void Hold(HWND window, WORD key, int repeats)
{
    SetForegroundWindow(window);
    std::vector<INPUT> input;
    for (int i = 0; i <= repeats; ++i) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        down.ki.wScan = WORD(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
        input.push_back(down);
    }
    INPUT up = input.back();
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    input.push_back(up);
    SendInput(UINT(input.size()), input.data(), sizeof(INPUT));
}

class ButtonKeyboard : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Target.emplace(App::Start(TargetExe()));
        Window = Target->WaitWindow(Prefix, Driver::kTimeout, Driver::Text::Prefix);
    }
    static void TearDownTestSuite() { Target.reset(); }

    App& app() { return *Target; }
    // Waits until the log is text.
    bool Shows(const std::wstring& text) { return Driver::WaitFor([&] { return Logged(Window) == text; }); }

    static inline std::optional<App> Target;
    static inline HWND Window = nullptr;
};

} // namespace

TEST_F(ButtonKeyboard, EnterAndEscGoToTheFocusedButtonOrTheFormsDefaultAndCancelButtonsOnce)
{
    struct Case {
        const char* what;
        WORD focus;                        // F5 Field, F6 Yes, F7 No, F8 Cancel, F9 Bold
        std::function<void(App&)> press;
        std::wstring expected;
    } cases[] = {
        {"Enter on a field presses the default button", VK_F5, [](App& a) { a.Keys(VK_RETURN); }, L"Yes"},
        {"Enter on the default button presses it once", VK_F6, [](App& a) { a.Keys(VK_RETURN); }, L"Yes"},
        {"Tab to No and Enter presses No, not the default", VK_F6,
         [](App& a) { a.Keys(VK_TAB); a.Keys(VK_RETURN); }, L"No"},
        {"Enter on the cancel button presses it", VK_F8, [](App& a) { a.Keys(VK_RETURN); }, L"Cancel"},
        {"Space on a button presses it", VK_F7, [](App& a) { a.Keys(VK_SPACE); }, L"No"},
        {"Esc on a field presses the cancel button", VK_F5, [](App& a) { a.Keys(VK_ESCAPE); }, L"Cancel"},
        {"Esc on another button presses the cancel button", VK_F7, [](App& a) { a.Keys(VK_ESCAPE); }, L"Cancel"},
        {"Shift+Enter on a field presses nothing", VK_F5, [](App& a) { a.Keys({VK_SHIFT, VK_RETURN}); }, L""},
        {"Ctrl+Enter on a field presses nothing", VK_F5, [](App& a) { a.Keys({VK_CONTROL, VK_RETURN}); }, L""},
        {"Shift+Esc on a field presses nothing", VK_F5, [](App& a) { a.Keys({VK_SHIFT, VK_ESCAPE}); }, L""},
        {"Shift+Enter on a button presses that button", VK_F7, [](App& a) { a.Keys({VK_SHIFT, VK_RETURN}); }, L"No"},
        {"Enter held on a field presses the default button once", VK_F5,
         [](App& a) { Hold(a.Window(), VK_RETURN, 4); }, L"Yes"},
        {"Enter held on a button presses it once", VK_F7, [](App& a) { Hold(a.Window(), VK_RETURN, 4); }, L"No"},
        {"Space held on a button presses it once", VK_F7, [](App& a) { Hold(a.Window(), VK_SPACE, 4); }, L"No"},
        {"Esc held presses the cancel button once", VK_F5, [](App& a) { Hold(a.Window(), VK_ESCAPE, 4); },
         L"Cancel"},
        {"Space held on a toggle toggles it once", VK_F9, [](App& a) { Hold(a.Window(), VK_SPACE, 4); },
         L"Bold:on Bold"},
        {"Space on the toggle again unchecks it", VK_F9, [](App& a) { a.Keys(VK_SPACE); }, L"Bold:off Bold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app().Keys(VK_F3);
        ASSERT_TRUE(Shows(L"")) << Title(Window);
        app().Keys(c.focus);
        c.press(app());
        // The marker comes after everything the keys caused: nothing more is on its way.
        app().Keys(VK_F2);
        const std::wstring expected = c.expected.empty() ? L"F2" : c.expected + L" F2";
        EXPECT_TRUE(Shows(expected)) << "logged \"" << Platform::ToUtf8(Logged(Window)) << "\"";
    }
}

TEST_F(ButtonKeyboard, AScreenReaderFindsTheButtonsByTheirCaptionOrHintAndFollowsTheStateCaption)
{
    Element yes = app().Find(L"Yes", ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_TRUE(yes.Has(STATE_SYSTEM_DEFAULT | STATE_SYSTEM_FOCUSABLE));
    EXPECT_EQ(yes.DefaultAction(), L"Press");
    Element bold = app().Find(L"Bold", ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_FALSE(bold.Has(STATE_SYSTEM_CHECKED));
    EXPECT_EQ(bold.DefaultAction(), L"Check");
    Element language = app().Find(L"Language", ROLE_SYSTEM_PUSHBUTTON);   // icon only: named by its hint
    EXPECT_TRUE(language.Has(STATE_SYSTEM_HASPOPUP));

    // The log cleared, and known to be: the marker after the clear has come. A screen reader's
    // call reaches the target before keys still queued there would.
    app().Keys(VK_F3);
    app().Keys(VK_F2);
    ASSERT_TRUE(Shows(L"F2"));
    bold.DoDefaultAction();
    EXPECT_TRUE(Shows(L"F2 Bold:on Bold"));
    EXPECT_TRUE(bold.WaitState(STATE_SYSTEM_CHECKED));
    EXPECT_EQ(bold.DefaultAction(), L"Uncheck");

    // The state caption is the name while it shows, and the caption comes back after its time.
    Element save = app().Find(L"Save", ROLE_SYSTEM_PUSHBUTTON);
    save.Click();
    EXPECT_TRUE(save.WaitName(L"Saved")) << save.Name();
    EXPECT_EQ(Driver::Matches(Logged(Window), L"Save", Driver::Text::Contains), true);
    EXPECT_TRUE(save.WaitName(L"Save", Driver::Text::Exact)) << save.Name();
}
