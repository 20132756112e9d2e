// The menu of a drop-down kit button from another process, as a user and a screen reader meet
// it: MenuTarget.exe's "Language" button opens a menu popup whose items are read by name, role
// and state (one ticked, one unavailable, one with a submenu), chosen with the mouse and with the
// keyboard; and the target's peak working set after that stays small.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>
#include <cstdio>
#include <string>
#include "TestDriver.h"

using namespace Driver;

namespace {

std::wstring TargetExe()
{
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring path = exe;
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"MenuTarget.exe";
}

// The process's peak working set in MB, 0 when it cannot be read.
double PeakWorkingSetMB(const App& app)
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    Platform::KernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, app.Pid()));
    if (!process.Valid() || !GetProcessMemoryInfo(process.Get(), &counters, sizeof(counters))) return 0;
    return double(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

Element OpenMenu(App& app)
{
    app.Find(L"Language", ROLE_SYSTEM_PUSHBUTTON).Click();
    return app.Find(By::Role(ROLE_SYSTEM_MENUPOPUP));
}

} // namespace

TEST(MenuDriver, ADropDownButtonsMenuIsReadAndChosenByMouseAndByKeyboard)
{
    App app = App::Start(TargetExe());
    app.WaitWindow(L"Menu target:");
    ASSERT_TRUE(app.Find(L"Language", ROLE_SYSTEM_PUSHBUTTON).Valid());
    const double before = PeakWorkingSetMB(app);

    Element popup = OpenMenu(app);
    Element english = popup.Find(L"English", ROLE_SYSTEM_MENUITEM);
    EXPECT_TRUE(english.Has(STATE_SYSTEM_CHECKED));
    EXPECT_FALSE(popup.Find(L"Deutsch", ROLE_SYSTEM_MENUITEM).Has(STATE_SYSTEM_CHECKED));
    EXPECT_TRUE(popup.Find(L"Disabled", ROLE_SYSTEM_MENUITEM).Has(STATE_SYSTEM_UNAVAILABLE));
    EXPECT_TRUE(popup.Find(L"More", ROLE_SYSTEM_MENUITEM).Has(STATE_SYSTEM_HASPOPUP));
    EXPECT_TRUE(popup.FindNow(By::Role(ROLE_SYSTEM_SEPARATOR)).Valid());

    popup.Find(L"Fran\u00E7ais", ROLE_SYSTEM_MENUITEM).Click();
    ASSERT_TRUE(WaitFor([&] { return !app.FindNow(By::Role(ROLE_SYSTEM_MENUPOPUP)).Valid(); }))
        << "the menu stays open";
    HWND main = FindWindowW(nullptr, L"Menu target: chose Fran\u00E7ais");
    EXPECT_TRUE(WaitFor([&] { return (main = FindWindowW(nullptr, L"Menu target: chose Fran\u00E7ais")) != nullptr; }));

    // By keyboard: the first entry is remembered from the last opening (Français, index 2);
    // Down passes the separator and the disabled entry to "More", Right opens it, Enter runs "One".
    popup = OpenMenu(app);
    ASSERT_TRUE(popup.Find(L"Fran\u00E7ais", ROLE_SYSTEM_MENUITEM).WaitState(STATE_SYSTEM_HOTTRACKED));
    app.Keys(VK_DOWN);
    ASSERT_TRUE(popup.Find(L"More", ROLE_SYSTEM_MENUITEM).WaitState(STATE_SYSTEM_HOTTRACKED));
    app.Keys(VK_RIGHT);
    Element one = app.Find(L"One", ROLE_SYSTEM_MENUITEM);
    ASSERT_TRUE(one.WaitState(STATE_SYSTEM_HOTTRACKED));
    app.Keys(VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return FindWindowW(nullptr, L"Menu target: chose One") != nullptr; })) << app.Tree();
    EXPECT_TRUE(WaitFor([&] { return !app.FindNow(By::Role(ROLE_SYSTEM_MENUPOPUP)).Valid(); }));

    // Esc closes it without choosing.
    OpenMenu(app);
    app.Keys(VK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return !app.FindNow(By::Role(ROLE_SYSTEM_MENUPOPUP)).Valid(); }));

    // The menu's windows and its shared backdrop add little to what the program had before.
    const double after = PeakWorkingSetMB(app);
    std::printf("menu target peak working set: %.1f MB before the menu opened, %.1f MB after\n", before, after);
    ASSERT_GT(after, 0);
    EXPECT_LT(after - before, 16.0);
    app.Close();
    EXPECT_TRUE(app.WaitExit().has_value());
}
