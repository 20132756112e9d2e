// The program's message dialogs, met as a user and a screen reader meet them: the help of a run
// started without a console, and the kit's error report of an error on the UI thread with its
// Copy and its Halt, which asks first.
#include <gtest/gtest.h>
#include <algorithm>
#include "Clipboard.h"
#include "E2ESupport.h"
#include "TestDriver.h"

using namespace Fixture;
using Driver::By;

namespace {
// Cuts at each carriage return and keeps empty lines, but adds no empty piece after a final one:
// "a\r\rb\r" gives "a", "" and "b".
std::vector<std::wstring> SplitLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (size_t cr; (cr = text.find(L'\r', start)) != std::wstring::npos; start = cr + 1)
        lines.push_back(text.substr(start, cr - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::wstring FaultExe() { return BinDir() + L"\\uninstaller_fault.exe"; }
// Must equal the message raised by the fault program: it is looked up in the report and compared
// with the clipboard.
const wchar_t* const Fault = L"A test fault on the UI thread";
} // namespace

TEST_F(EndToEnd, TheHelpWithoutAConsoleIsAKitDialogWithAnOkButton)
{
    Installed installed = Install({});
    struct Case {
        const wchar_t* Parameters;
        const wchar_t* Ok;   // the caption of the "DIALOGS" page of the language
    };
    // In the Spanish round just the button's caption differs; the title and the help text are
    // looked up in English both times.
    for (const Case& c : {Case{L"--help", L"Ok"}, Case{L"--help --language es", L"Aceptar"}}) {
        Driver::App app = Driver::App::Start(UninstallerExe(), c.Parameters);
        app.WaitWindow(L"Help");
        Driver::Element dialog = app.Find(L"Help", ROLE_SYSTEM_DIALOG);
        // The whole help is one text element, so its first line is enough to find it.
        Driver::Element text = dialog.Find(By::Prefix(L"Avalabile Parameters:", ROLE_SYSTEM_STATICTEXT));
        const std::vector<std::wstring> lines = SplitLines(text.Name());
        // An ASSERT, as the lines are indexed below, counting from 0.
        ASSERT_EQ(lines.size(), 11u) << app.Tree();
        EXPECT_EQ(lines[3], L"--help -> Shows this information");
        EXPECT_EQ(lines[9], L"--auto-delete -> Auto-delete installer when closed");
        Driver::Element ok = dialog.Find(c.Ok, ROLE_SYSTEM_PUSHBUTTON);
        EXPECT_TRUE(ok.Has(STATE_SYSTEM_DEFAULT));
        // Ok is a pointer, so one side is made a wstring to compare the characters and not the
        // addresses. The picture is taken before the button closes the dialog.
        if (c.Ok == std::wstring(L"Ok")) app.Screenshot(BinDir() + L"\\e2e_help_dialog.png");
        ok.DoDefaultAction();
        // Compared as an optional, so a run without an exit code fails as well as one with another
        // code.
        EXPECT_EQ(app.WaitExit(), std::optional<DWORD>(0)) << c.Parameters;
    }
    EXPECT_TRUE(RecordExists(installed.hive));
}

TEST_F(EndToEnd, AnErrorOnTheUIThreadShowsTheKitsReportWhoseCopyAndHaltWork)
{
    Install({});
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW ends the path with a backslash, so the name follows directly.
    const std::wstring log = std::wstring(temp) + L"dialogs_e2e.log";
    // Whatever the run does after the report (its window, or its end), only a halt writes this.
    const std::string halted = "Exit code 1: halted from the error report";
    // Reads the file anew on each call, so call it once the run has written what is to be checked.
    auto logTexts = [&] { return LogTexts(ReadLog(log)); };
    enum class Then { Copy, HaltNo, HaltYes };
    for (Then then : {Then::Copy, Then::HaltNo, Then::HaltYes}) {
        // Without this, a halt line or an install record from an earlier round could answer for
        // this one.
        DeleteFileW(log.c_str());
        // A known text shows both that Copy replaces it and that the Halt rounds leave it alone.
        Platform::Clipboard().SetAsText(L"before");
        Driver::App app = Driver::App::Start(FaultExe(), L"--log " + Quoted(log));
        app.WaitWindow(L"Application error");
        Driver::Element report = app.Find(L"Application error", ROLE_SYSTEM_ALERT);
        report.Find(Fault, ROLE_SYSTEM_STATICTEXT);
        report.Find(L"Error", ROLE_SYSTEM_GRAPHIC);
        EXPECT_TRUE(report.Find(L"Close", ROLE_SYSTEM_PUSHBUTTON).Has(STATE_SYSTEM_DEFAULT));
        if (then == Then::Copy) {
            report.Find(L"Copy", ROLE_SYSTEM_PUSHBUTTON).DoDefaultAction();
            // Waits, because another process fills the clipboard. Nothing presses Close
            // afterwards, so the later wait for the report to vanish also shows that Copy ends it.
            EXPECT_TRUE(Driver::WaitFor([] { return Platform::Clipboard().AsText() == Fault; })) << "copied";
        } else {
            report.Find(L"Halt", ROLE_SYSTEM_PUSHBUTTON).DoDefaultAction();
            Driver::Element question = app.Find(L"Are you sure?", ROLE_SYSTEM_DIALOG);
            question.Find(L"Are you sure you want to halt the application? Data may be lost or corrupted.",
                          ROLE_SYSTEM_STATICTEXT);
            EXPECT_TRUE(question.Find(L"Yes", ROLE_SYSTEM_PUSHBUTTON).Has(STATE_SYSTEM_DEFAULT));
            // Yes ends the program with code 1; No must drop the question and the report and let
            // the start-up go on.
            question.Find(then == Then::HaltYes ? L"Yes" : L"No", ROLE_SYSTEM_PUSHBUTTON).DoDefaultAction();
            EXPECT_EQ(Platform::Clipboard().AsText(), L"before");
        }
        if (then == Then::HaltYes) {
            EXPECT_EQ(app.WaitExit(), std::optional<DWORD>(1)) << "halted at once";
            const auto texts = logTexts();
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts.back(), halted);
            // The process has ended, so the checks for a run that goes on do not apply.
            continue;
        }
        // The report is gone and the run went on past it: to its window or to its own end.
        EXPECT_TRUE(Driver::WaitFor([&] {
            return !app.FindNow(By::Name(L"Application error", ROLE_SYSTEM_ALERT)) &&
                   !app.FindNow(By::Name(L"Are you sure?", ROLE_SYSTEM_DIALOG));
        }));
        // Either outcome will do, so the result is not checked; the wait lets the start-up get on
        // with its log before Kill.
        Driver::WaitFor([&] { return !app.Running() || !app.Windows().empty(); });
        app.Kill();
        const auto texts = logTexts();
        EXPECT_TRUE(std::find(texts.begin(), texts.end(), halted) == texts.end());
        // rfind from position 0 matches nowhere but at the start, so this looks for a log text
        // that begins with "Install record: ".
        EXPECT_TRUE(std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
                        return t.rfind("Install record: ", 0) == 0;
                    }) != texts.end()) << "the start-up went on after the report";
    }
    DeleteFileW(log.c_str());
}

// A second wizard while a silent removal (which has no window) runs: it says so in a dialog in the
// run's language and ends with 1, removing nothing more.
TEST_F(EndToEnd, ASecondRemovalWithoutAWindowToShowSaysSoInADialog)
{
    Installed installed = Install({});
    StoppedRemoval silent(L"stop-walk=1");
    ASSERT_TRUE(silent.Stopped());
    struct Case {
        const wchar_t* language;
        const wchar_t* title;
        const wchar_t* text;
    };
    for (const Case& c : {Case{L"en", L"Error", L"Another removal of Varn's Orbitune is running"},
                          Case{L"de", L"Fehler", L"Eine andere Deinstallation von Varn's Orbitune läuft bereits"}}) {
        Driver::App app = Driver::App::Start(UninstallerExe(), std::wstring(L"--language ") + c.language);
        app.WaitWindow(c.title);
        Driver::Element dialog = app.Find(c.title, ROLE_SYSTEM_DIALOG);
        dialog.Find(c.text, ROLE_SYSTEM_STATICTEXT);
        Driver::Keys(app.Window(), {VK_RETURN});
        EXPECT_EQ(app.WaitExit(), std::optional<DWORD>(1)) << Platform::ToUtf8(c.language);
    }
    silent.Kill();
    EXPECT_TRUE(RecordExists(installed.hive));
}

// A dry run started without a console and without a log shows its lines in one dialog, the
// only window it shows.
TEST_F(EndToEnd, ADryRunWithoutAConsoleShowsItsLinesInOneDialog)
{
    Installed installed = Install({});
    Driver::App app = Driver::App::Start(UninstallerExe(), L"--dry-run");
    app.WaitWindow(L"Dry run");
    Driver::Element dialog = app.Find(L"Dry run", ROLE_SYSTEM_DIALOG);
    Driver::Element text = dialog.Find(By::Prefix(L"(!) Dry run: nothing is removed", ROLE_SYSTEM_STATICTEXT));
    const std::vector<std::wstring> lines = SplitLines(text.Name());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        L"(!) Install record \"HKEY_CURRENT_USER\\" + RecordKeyPath() + L"\": removed"),
              lines.end())
        << Platform::ToUtf8(text.Name());
    EXPECT_EQ(app.Windows().size(), 1u);
    dialog.Find(L"Ok", ROLE_SYSTEM_PUSHBUTTON).DoDefaultAction();
    EXPECT_EQ(app.WaitExit(), std::optional<DWORD>(0));
    EXPECT_TRUE(RecordExists(installed.hive));
    EXPECT_TRUE(PathExists(installed.exePath));
}
