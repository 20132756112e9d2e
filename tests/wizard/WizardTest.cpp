// The wizard as a person uses it: the real program opened without a console against a fixture
// install, its window read through the accessible tree and worked with real mouse and keys,
// then the exit code and what is left on disk and in the registry.
#include <windows.h>
#include <optional>
#include "DisplaySettings.h"
#include "E2ESupport.h"
#include "Errors.h"
#include "Handles.h"
#include "TestDriver.h"

using namespace Fixture;
using Driver::By;

namespace {
const std::wstring Title = L"Varn's Orbitune Uninstaller";
constexpr DWORD kWindowTimeout = 30000;
constexpr DWORD kRemovalTimeout = 60000;


// The program as Explorer starts it: no console, this test as its parent.
Driver::App Open(const std::wstring& args, const std::wstring& exe = UninstallerExe())
{
    Driver::App app = Driver::App::Start(exe, L"--language en " + args);
    app.WaitWindow(Title, kWindowTimeout);
    return app;
}

// Started from the install folder, the program hands over to its copy in the temporary folder,
// which shows the window; the first run waits for the copy and ends with its outcome.
struct HandedOver {
    Driver::App first;
    Driver::App copy;
};

HandedOver OpenFromInstallFolder(const Installed& installed)
{
    Driver::App first = Driver::App::Start(installed.uninstallerPath, L"--language en");
    Driver::App copy = Driver::App::Attach(L"uninstaller_temp.exe", kWindowTimeout);
    copy.WaitWindow(Title, kWindowTimeout);
    return {std::move(first), std::move(copy)};
}

// The result pages end with their Close button, which takes clicks once the page has slid in
// (the title bar's Close of the same name is there all along: the page's is the control).
Driver::Element WaitForResult(const Driver::App& app)
{
    Driver::Element close = app.Find(By::Control(L"Close", ROLE_SYSTEM_PUSHBUTTON), kRemovalTimeout);
    EXPECT_TRUE(close.WaitState(STATE_SYSTEM_UNAVAILABLE, false)) << app.Tree();
    return close;
}

const char* const SuccessTitle = "The application was successfully uninstalled";

// A log file of the run in the temporary folder, none there yet.
std::wstring TempLog(const std::wstring& name)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring log = std::wstring(temp) + name;
    DeleteFileW(log.c_str());
    return log;
}

// Waits until the run's log says step 2 (the delete) has begun. The log is read in a moment where
// a look at the progress bar walks the window's tree first, which on a busy machine can take
// longer than the delete of 20,000 files: the bar may be past 33 % by the time it is read.
bool WaitForStep2(const std::wstring& log)
{
    return WaitUntil([&] { return ReadWholeFile(log).find("Step 2 (Delete files)") != std::string::npos; },
                     kRemovalTimeout);
}

void ExpectRemoved(const Installed& installed, bool dataKept)
{
    EXPECT_FALSE(RecordExists(installed.hive));
    EXPECT_FALSE(PathExists(installed.installDir));
    EXPECT_FALSE(PathExists(installed.desktopLink));
    EXPECT_EQ(PathExists(installed.dataDir), dataKept);
}

void ExpectUntouched(const Installed& installed)
{
    EXPECT_TRUE(RecordExists(installed.hive));
    EXPECT_TRUE(PathExists(installed.exePath));
    EXPECT_TRUE(PathExists(installed.dataDir));
    EXPECT_TRUE(PathExists(installed.desktopLink));
}

using Wizard = EndToEnd;
}

TEST_F(Wizard, FromTheInstallFolderWelcomeUninstallSuccessClose)
{
    Installed installed = Install({});
    HandedOver run = OpenFromInstallFolder(installed);
    Driver::App& app = run.copy;

    app.Find(L"Welcome to the Varn's Orbitune uninstaller", ROLE_SYSTEM_STATICTEXT);
    Driver::Element box = app.Find(L"Remove program settings and data", ROLE_SYSTEM_CHECKBUTTON);
    EXPECT_TRUE(box.Has(STATE_SYSTEM_CHECKED));
    app.Find(L"Language", ROLE_SYSTEM_PUSHBUTTON);
    Driver::Element next = app.Find(L"Uninstall", ROLE_SYSTEM_PUSHBUTTON);
    next.Click();

    // Through the progress page to its end: its bar stays in the tree at 100 % behind Success (a
    // look while that page showed may come too late on a busy machine, where walking the tree
    // from here takes longer than the page's three steps).
    Driver::Element close = WaitForResult(app);
    app.Find(By::Name(Platform::FromUtf8(SuccessTitle), ROLE_SYSTEM_STATICTEXT));
    const Driver::Node tree = Driver::Element::FromWindow(app.Window()).Snapshot();
    const Driver::Node* bar = tree.Find(By::Role(ROLE_SYSTEM_PROGRESSBAR));
    ASSERT_NE(bar, nullptr) << Platform::ToUtf8(tree.Text());
    EXPECT_EQ(bar->value, L"100%");
    // The language can be changed on the first page only.
    EXPECT_FALSE(app.FindNow(By::Name(L"Language", ROLE_SYSTEM_PUSHBUTTON)).Valid());
    close.Click();
    EXPECT_EQ(app.WaitExit(kWindowTimeout), std::optional<DWORD>(0));
    // The run the person started ends with the outcome of the removal, once it is known.
    EXPECT_EQ(run.first.WaitExit(kWindowTimeout), std::optional<DWORD>(0));
    EXPECT_FALSE(RecordExists(installed.hive));
    EXPECT_TRUE(WaitUntil([&] { return !PathExists(installed.installDir); }, 30000));
    ExpectRemoved(installed, false);
    // The copy deletes itself a few seconds after it ended.
    EXPECT_TRUE(WaitUntil([] { return !TempCopyLeft(); }, 20000));
}

TEST_F(Wizard, UntickedDataBoxKeepsTheDataByMouseAndByKeyboardAlone)
{
    for (bool keyboard : {false, true}) {
        SCOPED_TRACE(keyboard ? "keyboard" : "mouse");
        RemoveEverything();
        Installed installed = Install({});
        Driver::App app = Open(L"");
        Driver::Element box = app.Find(L"Remove program settings and data", ROLE_SYSTEM_CHECKBUTTON);
        Driver::Element next = app.Find(L"Uninstall", ROLE_SYSTEM_PUSHBUTTON);
        if (keyboard) {
            ASSERT_TRUE(app.TabTo(box, 12)) << app.Tree();
            app.Keys(VK_SPACE);
            ASSERT_TRUE(box.WaitState(STATE_SYSTEM_CHECKED, false)) << app.Tree();
            ASSERT_TRUE(app.TabTo(next, 12)) << app.Tree();
            app.Keys(VK_RETURN);
        } else {
            box.Click();
            ASSERT_TRUE(box.WaitState(STATE_SYSTEM_CHECKED, false)) << app.Tree();
            next.Click();
        }
        Driver::Element close = WaitForResult(app);
        close.Click();
        EXPECT_EQ(app.WaitExit(kWindowTimeout), std::optional<DWORD>(0));
        ExpectRemoved(installed, true);
    }
}

TEST_F(Wizard, ClosedOnWelcomeRemovesNothingAndEndsWithOne)
{
    enum class How { Message, AltF4, CloseButton, CloseButtonClick };
    struct Case {
        How how;
        bool autoDelete;
        const char* name;
    } cases[] = {{How::Message, false, "WM_CLOSE"},
                 {How::AltF4, true, "Alt+F4, --auto-delete"},
                 // The title bar's Close, drawn by the window: a screen reader finds and presses it
                 // as a push button, and a click closes as well.
                 {How::CloseButton, false, "the title bar's Close by its default action"},
                 {How::CloseButtonClick, false, "the title bar's Close by a click"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveEverything();
        Installed installed = Install({});
        // A copy of the program of its own, which --auto-delete removes.
        const std::wstring exe = installed.neighbourDir + L" Copy\\uninstaller.exe";
        CreateDirectoryW((installed.neighbourDir + L" Copy").c_str(), nullptr);
        ASSERT_TRUE(CopyFileW(UninstallerExe().c_str(), exe.c_str(), FALSE));
        const std::wstring log = installed.neighbourDir + L" Copy\\run.log";
        Driver::App app = Open((c.autoDelete ? L"--auto-delete --log " : L"--log ") + Quoted(log), exe);
        app.Find(L"Uninstall", ROLE_SYSTEM_PUSHBUTTON);
        switch (c.how) {
        case How::Message: app.Close(); break;
        case How::AltF4: app.Keys({VK_MENU, VK_F4}); break;
        case How::CloseButton: app.Find(L"Close", ROLE_SYSTEM_PUSHBUTTON).DoDefaultAction(); break;
        case How::CloseButtonClick: app.Find(L"Close", ROLE_SYSTEM_PUSHBUTTON).Click(); break;
        }
        EXPECT_EQ(app.WaitExit(kWindowTimeout), std::optional<DWORD>(1));
        ExpectUntouched(installed);
        const std::vector<std::string> texts = LogTexts(ReadLog(log));
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back().rfind("Exit code 1: not uninstalled, nothing was removed", 0), 0u) << texts.back();
        DeleteFileW(log.c_str());
        if (c.autoDelete) EXPECT_TRUE(WaitUntil([&] { return !PathExists(exe); }, 20000));
        else EXPECT_TRUE(PathExists(exe));
        DeleteFileW(exe.c_str());
        RemoveDirectoryW((installed.neighbourDir + L" Copy").c_str());
    }
}

TEST_F(Wizard, StartWithTheApplicationRunningShowsItAndTerminateAllEndsIt)
{
    Installed installed = Install({});
    const DWORD pid = StartStandIn(installed.exePath);
    ASSERT_NE(pid, 0u);
    Driver::App app = Open(L"--start");
    app.Find(L"The following processes need to be closed", ROLE_SYSTEM_STATICTEXT);
    app.Find(L"Orbitune.exe", ROLE_SYSTEM_LISTITEM);
    app.Find(L"Terminate All", ROLE_SYSTEM_PUSHBUTTON).Click();
    EXPECT_TRUE(WaitUntil([&] { return !IsProcessAlive(pid); }, 15000));
    // The list follows: the instance is gone from it.
    EXPECT_TRUE(Driver::WaitFor([&] { return !app.FindNow(By::Name(L"Orbitune.exe", ROLE_SYSTEM_LISTITEM)).Valid(); }))
        << app.Tree();
    app.Find(L"Next", ROLE_SYSTEM_PUSHBUTTON).Click();
    Driver::Element close = WaitForResult(app);
    app.Find(By::Name(Platform::FromUtf8(SuccessTitle), ROLE_SYSTEM_STATICTEXT));
    close.Click();
    EXPECT_EQ(app.WaitExit(kWindowTimeout), std::optional<DWORD>(0));
    ExpectRemoved(installed, false);
}

TEST_F(Wizard, AFileHeldOpenEndsOnTheErrorPageWithOne)
{
    Installed installed = Install({});
    const std::wstring held = installed.installDir + L"\\library\\held.dat";
    WriteFile(held, "in use");
    Platform::KernelHandle file(CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    Driver::App app = Open(L"--start");
    Driver::Element close = WaitForResult(app);
    app.Find(By::Prefix(L"The uninstallation process has failed", ROLE_SYSTEM_STATICTEXT));
    close.Click();
    EXPECT_EQ(app.WaitExit(kWindowTimeout), std::optional<DWORD>(1));
    EXPECT_TRUE(PathExists(held));
    // The entry stays in the list of installed apps, with the program files that run it.
    EXPECT_TRUE(RecordExists(installed.hive));
    EXPECT_TRUE(PathExists(installed.uninstallerPath));
}

// A shortcut that cannot be deleted fails step 1: the error is reported, the ticks wait while the
// report is open, then steps 2 and 3 run, and the run ends on the Error page with 1.
TEST_F(Wizard, AFailedStep1IsReportedAndTheRunGoesOnToTheErrorPage)
{
    Installed installed = Install({});
    Platform::KernelHandle link(CreateFileW(installed.desktopLink.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(link);
    Driver::App app = Open(L"--start");
    const HWND wizard = app.Window();
    HWND report = nullptr;
    ASSERT_TRUE(Driver::WaitFor([&] {
        for (HWND w : app.Windows())
            if (w != wizard) report = w;
        return report != nullptr;
    }, kRemovalTimeout)) << app.Tree();
    // While the report is open no further step starts.
    EXPECT_FALSE(WaitUntil([&] { return !PathExists(installed.exePath); }, 2000));
    Driver::Keys(report, {VK_RETURN});
    Driver::Element close = WaitForResult(app);
    app.Find(By::Prefix(L"The uninstallation process has failed", ROLE_SYSTEM_STATICTEXT));
    close.Click();
    EXPECT_EQ(app.WaitExit(kWindowTimeout), std::optional<DWORD>(1));
    // What stays (the shortcut) keeps the record, so the removal can be run again.
    EXPECT_FALSE(PathExists(installed.installDir + L"\\readme.txt"));
    EXPECT_TRUE(RecordExists(installed.hive));
    EXPECT_TRUE(PathExists(installed.desktopLink));
}

TEST_F(Wizard, StartKeepDataAutoCloseEndsByItself)
{
    Installed installed = Install({});
    Driver::App app = Open(L"--start --keep-app-data --auto-close");
    EXPECT_EQ(app.WaitExit(kRemovalTimeout), std::optional<DWORD>(0));
    ExpectRemoved(installed, true);
}

// 20,000 files take seconds to delete: the window answers all the while, and a close asked for in
// the middle waits for the record to go, then ends with the true outcome.
TEST_F(Wizard, ALargeTreeKeepsTheWindowAnsweringAndACloseWaitsForTheRecord)
{
    Installed installed = Install({});
    const std::wstring many = installed.installDir + L"\\many";
    ASSERT_TRUE(WriteManyFiles(many, 20, 10, 100));
    const std::wstring log = TempLog(L"wizard-large-tree.log");
    Driver::App app = Open(L"--start --log " + Quoted(log));
    const HWND window = app.Window();
    // Step 2 has begun, and step 3 has not: the record is still there, the close comes in the
    // middle of the run.
    ASSERT_TRUE(WaitForStep2(log)) << ReadWholeFile(log);
    EXPECT_EQ(ReadWholeFile(log).find("Step 3 ("), std::string::npos);
    EXPECT_TRUE(RecordExists(installed.hive));
    app.Close();
    DWORD longest = 0;
    int answers = 0;
    while (IsWindow(window)) {
        const DWORD start = GetTickCount();
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result)) {
            if (!IsWindow(window)) break;
            ADD_FAILURE() << "the window did not answer within 5 s";
            break;
        }
        longest = std::max<DWORD>(longest, GetTickCount() - start);
        ++answers;
        Driver::WaitFor([] { return false; }, 20);
    }
    EXPECT_GT(answers, 10);
    EXPECT_LT(longest, 5000u);
    std::printf("longest answer while deleting: %lu ms over %d answers\n", longest, answers);
    EXPECT_EQ(app.WaitExit(kRemovalTimeout), std::optional<DWORD>(0));
    ExpectRemoved(installed, false);
    DeleteFileW(log.c_str());
}

// The language button lists the package's languages by their own names, the running one ticked;
// choosing one starts the program again in it, with the data box as the user left it.
TEST_F(Wizard, TheLanguageMenuRestartsTheProgramInTheChosenLanguageKeepingTheDataBox)
{
    Installed installed = Install({});
    Driver::App app = Open(L"");
    Driver::Element box = app.Find(L"Remove program settings and data", ROLE_SYSTEM_CHECKBUTTON);
    box.Click();
    ASSERT_TRUE(box.WaitState(STATE_SYSTEM_CHECKED, false));
    app.Find(L"Language", ROLE_SYSTEM_PUSHBUTTON).Click();
    Driver::Element menu = app.Find(By::Role(ROLE_SYSTEM_MENUPOPUP));
    ASSERT_TRUE(Driver::WaitFor([&] { return menu.Children().size() == 8; })) << app.Tree();
    std::vector<std::wstring> names;
    std::vector<std::wstring> checked;
    for (const Driver::Element& item : menu.Children()) {
        EXPECT_EQ(item.Role(), ROLE_SYSTEM_MENUITEM);
        names.push_back(item.Name());
        if (item.Has(STATE_SYSTEM_CHECKED)) checked.push_back(item.Name());
    }
    const std::vector<std::wstring> expected = {L"Deutsch", L"English", L"Español", L"Français",
                                                L"日本語", L"Português", L"Română", L"普通话"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(checked, std::vector<std::wstring>{L"English"});
    menu.Find(L"Français", ROLE_SYSTEM_MENUITEM).Click();
    EXPECT_EQ(app.WaitExit(kWindowTimeout), std::optional<DWORD>(4));

    Driver::App french = Driver::App::Attach(L"uninstaller.exe", kWindowTimeout);
    french.WaitWindow(L"Programme de désinstallation de Varn's Orbitune", kWindowTimeout, Driver::Text::Contains);
    Driver::Element frenchBox = french.Find(By::Role(ROLE_SYSTEM_CHECKBUTTON));
    EXPECT_FALSE(frenchBox.Has(STATE_SYSTEM_CHECKED));
    french.Close();
    EXPECT_EQ(french.WaitExit(kWindowTimeout), std::optional<DWORD>(1));
    ExpectUntouched(installed);
}

// The core's option tests: a parameter that is no mode option opens the wizard, nothing is
// removed, and closing it ends the run with 1.
TEST_F(Wizard, ParametersThatAreNoModeOptionOpenTheWizard)
{
    Installed installed = Install({});
    for (const wchar_t* parameters : {L"-silent", L"/silent", L"--silent=1"}) {
        SCOPED_TRACE(Platform::ToUtf8(parameters));
        Driver::App app = Open(parameters);
        app.Find(L"Uninstall", ROLE_SYSTEM_PUSHBUTTON);
        app.Close();
        EXPECT_EQ(app.WaitExit(kWindowTimeout), std::optional<DWORD>(1));
        ExpectUntouched(installed);
    }
}

namespace {
using TestSupport::ScopedLogPixels;

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}
bool Overlap(const RECT& a, const RECT& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Every shown object lies inside its parent, and no two shown siblings cover each other.
void ExpectTidyLayout(const Driver::Node& node, std::vector<std::string>& faults)
{
    std::vector<const Driver::Node*> shown;
    for (const Driver::Node& child : node.children)
        if (!(child.state & STATE_SYSTEM_INVISIBLE) && !Empty(child.location)) shown.push_back(&child);
    for (size_t i = 0; i < shown.size(); ++i) {
        if (!Inside(shown[i]->location, node.location))
            faults.push_back(Platform::ToUtf8(L"outside its parent: " + shown[i]->Text()));
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (Overlap(shown[i]->location, shown[j]->location))
                faults.push_back(Platform::ToUtf8(L"overlapping: " + shown[i]->Text() + L" and " + shown[j]->Text()));
        ExpectTidyLayout(*shown[i], faults);
    }
}
}

TEST_F(Wizard, At150PercentEverythingIsOneAndAHalfTimesItsSizeAndClicksStillLand)
{
    Installed installed = Install({});
    ScopedLogPixels dpi(144);
    Driver::App app = Open(L"");
    Driver::Element next = app.Find(L"Uninstall", ROLE_SYSTEM_PUSHBUTTON);
    RECT client;
    GetClientRect(app.Window(), &client);
    EXPECT_NEAR(client.right, 1101, 1);
    EXPECT_NEAR(client.bottom, 692, 1);
    const RECT button = next.Location();
    EXPECT_NEAR(button.right - button.left, 210, 1);
    EXPECT_NEAR(button.bottom - button.top, 53, 1);
    Driver::Node tree = Driver::Element::FromWindow(app.Window()).Snapshot();
    std::vector<std::string> faults;
    ExpectTidyLayout(tree, faults);
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
    const std::wstring shots = BinDir() + L"\\..\\wizard-150.png";
    app.Screenshot(shots);
    next.Click();
    WaitForResult(app).Click();
    EXPECT_EQ(app.WaitExit(kWindowTimeout), std::optional<DWORD>(0));
    ExpectRemoved(installed, false);
}

namespace {
}

TEST_F(Wizard, ASecondWizardBringsTheRunningRemovalsWindowBackAndEndsWithOne)
{
    Installed installed = Install({});
    Driver::App first = Open(L"");
    const HWND window = first.Window();
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(Driver::WaitFor([&] { return IsIconic(window) != FALSE; }));
    Driver::App second = Driver::App::Start(UninstallerExe(), L"--language en");
    EXPECT_EQ(second.WaitExit(kWindowTimeout), std::optional<DWORD>(1));
    EXPECT_TRUE(Driver::WaitFor([&] { return !IsIconic(window) && GetForegroundWindow() == window; }))
        << "iconic " << IsIconic(window) << ", foreground " << GetForegroundWindow();
    ExpectUntouched(installed);
    first.Close();
    EXPECT_EQ(first.WaitExit(kWindowTimeout), std::optional<DWORD>(1));
}

TEST_F(Wizard, AWorkerThatCannotStartEndsOnTheErrorPageWithTheRecordKept)
{
    Installed installed = Install({});
    ScopedEnvironment faults(L"VARN_TEST_FAULTS", L"no-worker");
    Driver::App app = Open(L"--start", FaultsExe());
    Driver::Element close = WaitForResult(app);
    app.Find(By::Prefix(L"The uninstallation process has failed", ROLE_SYSTEM_STATICTEXT));
    close.Click();
    EXPECT_EQ(app.WaitExit(kWindowTimeout), std::optional<DWORD>(1));
    EXPECT_TRUE(RecordExists(installed.hive));
    EXPECT_TRUE(PathExists(installed.exePath));
    EXPECT_TRUE(PathExists(installed.dataDir));
}

TEST_F(Wizard, ASlideThatCannotStartShowsThePageAtOnce)
{
    for (const wchar_t* fault : {L"slide-throws", L"slide-stays"}) {
        SCOPED_TRACE(Platform::ToUtf8(fault));
        RemoveEverything();
        Installed installed = Install({});
        ScopedEnvironment faults(L"VARN_TEST_FAULTS", fault);
        Driver::App app = Open(L"", FaultsExe());
        app.Find(L"Uninstall", ROLE_SYSTEM_PUSHBUTTON).Click();
        Driver::Element close = WaitForResult(app);
        app.Find(By::Name(Platform::FromUtf8(SuccessTitle), ROLE_SYSTEM_STATICTEXT));
        close.Click();
        EXPECT_EQ(app.WaitExit(kWindowTimeout), std::optional<DWORD>(0));
        ExpectRemoved(installed, false);
    }
}

TEST_F(Wizard, AnOrbituneRunningFromAnotherFolderNeitherWaitsNorIsEnded)
{
    Installed installed = Install({});
    const std::wstring elsewhere = installed.neighbourDir + L" Copy\\Orbitune.exe";
    WriteFile(elsewhere, "");
    ASSERT_TRUE(CopyFileW(installed.exePath.c_str(), elsewhere.c_str(), FALSE));
    const DWORD pid = StartStandIn(elsewhere);
    ASSERT_NE(pid, 0u);
    Driver::App app = Open(L"--start");
    Driver::Element close = WaitForResult(app);
    app.Find(By::Name(Platform::FromUtf8(SuccessTitle), ROLE_SYSTEM_STATICTEXT));
    close.Click();
    EXPECT_EQ(app.WaitExit(kWindowTimeout), std::optional<DWORD>(0));
    ExpectRemoved(installed, false);
    EXPECT_TRUE(IsProcessAlive(pid));
    KillProcessesNamed(L"Orbitune.exe");
    DeleteFileW(elsewhere.c_str());
    RemoveDirectoryW((installed.neighbourDir + L" Copy").c_str());
}

// A logoff or shutdown while the files are deleted: the window asks the session to wait, and the
// run ends with its true outcome.
TEST_F(Wizard, ASessionThatEndsDuringTheDeleteIsAskedToWait)
{
    Installed installed = Install({});
    ASSERT_TRUE(WriteManyFiles(installed.installDir + L"\\many", 20, 10, 100));
    const std::wstring log = TempLog(L"wizard-session-end.log");
    Driver::App app = Open(L"--start --log " + Quoted(log));
    const HWND window = app.Window();
    ASSERT_TRUE(WaitForStep2(log)) << ReadWholeFile(log);
    DWORD_PTR answer = 1;
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &answer));
    EXPECT_EQ(answer, 0u) << "the session may not end while the files are deleted";
    Driver::Element close = WaitForResult(app);
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &answer));
    EXPECT_NE(answer, 0u) << "once the removal has ended, the session may end";
    // The session ends: the outcome is written before the process goes with it.
    SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &answer);
    EXPECT_NE(ReadWholeFile(log).find("Exit code 0: uninstalled"), std::string::npos) << ReadWholeFile(log);
    close.Click();
    EXPECT_EQ(app.WaitExit(kWindowTimeout), std::optional<DWORD>(0));
    ExpectRemoved(installed, false);
    DeleteFileW(log.c_str());
}
