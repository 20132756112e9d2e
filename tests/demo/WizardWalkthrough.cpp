// Goes through the wizard as a user would, with the accessibility driver and real input, and
// photographs every page it passes:
//   wizard_walkthrough UNINSTALLER OUT_DIR [SCENARIO] [PREFIX]
// SCENARIO "demo" (the default) drives the install that is there: Welcome, Uninstall, the
// progress page, Success, Close. "processes" installs a fixture and runs it with Orbitune running
// (the Processes page first); "error" installs one with a file held open (the Error page);
// "language" opens the language menu on the Welcome page and closes the window.
// Pictures are OUT_DIR\PREFIX<n>-<page>.png. The exit code is the uninstaller's, 99 when the
// walkthrough itself failed.
#include <windows.h>
#include <cstdio>
#include <optional>
#include <string>
#include "Errors.h"
#include "Handles.h"
#include "OrbituneFixture.h"
#include "TestDriver.h"

namespace {
using Driver::By;

constexpr DWORD kTimeout = 60000;

struct Walk {
    Driver::App& app;
    std::wstring folder, prefix;
    HWND window = nullptr;   // the wizard: a menu open over it is in its picture
    int shot = 0;

    void Photo(const wchar_t* page)
    {
        const std::wstring path = folder + L"\\" + prefix + std::to_wstring(++shot) + L"-" + page + L".png";
        Driver::Screenshot(window, path);
        std::printf("  page %-10ls %ls\n", page, path.c_str());
    }
    // A button of the page that takes clicks (not in the middle of a slide); the title bar's
    // Close has the name of the result pages' button, but is no control of its own.
    Driver::Element Button(const std::wstring& name)
    {
        Driver::Element button = app.Find(By::Control(name, ROLE_SYSTEM_PUSHBUTTON), kTimeout);
        button.WaitState(STATE_SYSTEM_UNAVAILABLE, false);
        return button;
    }
    // The picture once the page has slid in and the window has painted it.
    void Settle() { Driver::WaitFor([] { return false; }, 300); }
};

int Run(int argc, wchar_t** argv)
{
    const std::wstring exe = argv[1], folder = argv[2];
    const std::wstring scenario = argc > 3 ? argv[3] : L"demo";
    const std::wstring prefix = argc > 4 ? argv[4] : L"";
    CreateDirectoryW(folder.c_str(), nullptr);

    std::optional<Fixture::Installed> installed;
    Platform::KernelHandle held;
    DWORD standIn = 0;
    std::wstring args;
    if (scenario != L"demo") {
        Fixture::RemoveEverything();
        installed = Fixture::Install({});
        if (scenario != L"language") args = L"--start";
        if (scenario == L"processes") standIn = Fixture::StartStandIn(installed->exePath);
        if (scenario == L"error") {
            const std::wstring path = installed->installDir + L"\\held.dat";
            Fixture::WriteFile(path, "held");
            held.Reset(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        }
    }
    Driver::App app = Driver::App::Start(exe, args);
    // Started from the install folder, it hands over to its copy in the temporary folder and ends.
    Driver::WaitFor([&] { return !app.Windows().empty() || !app.Running(); }, kTimeout);
    if (app.Windows().empty() && app.WaitExit(0) == std::optional<DWORD>(0))
        app = Driver::App::Attach(L"uninstaller_temp.exe", kTimeout);
    app.WaitWindow(L"Varn's Orbitune", kTimeout, Driver::Text::Prefix);
    Walk walk{app, folder, prefix, app.Window()};
    if (scenario == L"language") {
        walk.Button(L"Language").Click();
        app.Find(By::Role(ROLE_SYSTEM_MENUPOPUP), kTimeout);
        walk.Settle();
        walk.Photo(L"language-menu");
        app.Keys(VK_ESCAPE);
        app.Close();
        const std::optional<DWORD> code = app.WaitExit(kTimeout);
        if (installed) Fixture::RemoveEverything();
        if (!code) throw Driver::Error(L"the uninstaller did not end");
        return int(*code);
    }
    if (scenario == L"demo") {
        walk.Button(L"Uninstall");
        walk.Settle();
        walk.Photo(L"welcome");
        walk.Button(L"Uninstall").Click();
        app.Find(By::Role(ROLE_SYSTEM_PROGRESSBAR), kTimeout);
        walk.Settle();
        walk.Photo(L"uninstall");
    } else if (scenario == L"processes") {
        walk.Button(L"Terminate All");
        walk.Settle();
        walk.Photo(L"processes");
        walk.Button(L"Terminate All").Click();
        Fixture::WaitUntil([&] { return !Fixture::IsProcessAlive(standIn); }, kTimeout);
        walk.Button(L"Next").Click();
    }
    Driver::Element close = walk.Button(L"Close");
    walk.Settle();
    walk.Photo(scenario == L"error" ? L"error" : L"success");
    close.Click();
    const std::optional<DWORD> code = app.WaitExit(kTimeout);
    held.Reset();
    if (installed) Fixture::RemoveEverything();
    if (!code) throw Driver::Error(L"the uninstaller did not end");
    return int(*code);
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: wizard_walkthrough UNINSTALLER OUT_DIR [demo|processes|error] [PREFIX]\n");
        return 99;
    }
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "walkthrough: %s\n", e.what());
        return 99;
    }
}
