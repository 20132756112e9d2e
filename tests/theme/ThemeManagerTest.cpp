// The theme manager against the prefix's real per-user settings: following the light/dark app
// setting, the accent colour, wheel lines, throttled updates, the setters' rules, notification
// of kit forms, and the unhandled-error report (its dialog recorded, so nothing blocks).
#include <gtest/gtest.h>
#include <cstdio>
#include "Clipboard.h"
#include "DesktopInput.h"
#include "Errors.h"
#include "Quen.Dialogs.h"
#include "Screen.h"
#include "StdControls.h"
#include "ThemeSupport.h"
#include "Timers.h"

using namespace Quen::ThemeManager;
using Quen::Dialogs::QNDialogRequest;
using namespace ThemeTest;
using Platform::TOwnedPtr;

namespace {

const wchar_t* const PersonalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
const wchar_t* const DwmKey = L"Software\\Microsoft\\Windows\\DWM";
const wchar_t* const DesktopKey = L"Control Panel\\Desktop";

// Every test starts from a light Windows setting, no accent colour and a fresh manager whose
// dialogs are recorded instead of shown.
class ThemeManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LightSetting.SetDword(1);
        Accent.Delete();
        Quen::Dialogs::DialogHooks().ShowDialog = [this](const QNDialogRequest& request) {
            Dialogs.push_back(request);
            if (ThrowFromDialog) throw Platform::EInvalidOperation(L"no dialog today");
            if (request.Question) return QuestionAnswer;
            return ReportAnswer;
        };
        Hooks().DefaultMessage = [this](const std::exception_ptr& e) {
            DefaultMessages.push_back(Platform::ExceptionMessage(e));
        };
        Hooks().Halt = [this] { ++Halts; };
        CreateThemeManager();
        // The monitor's looks counted: what a look does is done when the count moves.
        Platform::TTimer* monitor = Manager().RegistryMonitor();
        ASSERT_NE(monitor, nullptr);
        const Platform::TNotifyEvent look = monitor->OnTimer;
        monitor->SetOnTimer([this, look](Platform::TObject* sender) {
            look(sender);
            ++MonitorLooks;
        });
    }
    // Runs the message loop until the monitor has looked count more times.
    bool PumpLooks(int count)
    {
        const int until = MonitorLooks + count;
        return PumpUntil([&] { return MonitorLooks >= until; }, 10000);
    }
    void TearDown() override
    {
        FreeThemeManager();
        Hooks() = {};
        Quen::Dialogs::DialogHooks() = {};
    }
    QNThemeManager& Manager() { return ThemeManager(); }
    int MonitorLooks = 0;

    TSavedValue LightSetting{HKEY_CURRENT_USER, PersonalizeKey, L"AppsUseLightTheme"};
    TSavedValue Accent{HKEY_CURRENT_USER, DwmKey, L"AccentColor"};
    std::vector<QNDialogRequest> Dialogs;
    std::vector<std::wstring> DefaultMessages;
    int ReportAnswer = 0;       // Close
    // No is the default answer, so a test has to choose Yes explicitly before a halt can be
    // counted.
    int QuestionAnswer = 1;     // No
    bool ThrowFromDialog = false;
    int Halts = 0;
};


} // namespace

TEST_F(ThemeManagerTest, ConstructionState)
{
    QNThemeManager& m = Manager();
    EXPECT_FALSE(m.DarkTheme());
    EXPECT_EQ(m.DarkThemeMode(), QNDarkSetting::Auto);
    EXPECT_FALSE(m.Designing());
    EXPECT_TRUE(m.AutoAccentColor());
    EXPECT_TRUE(m.HandleApplicationExceptions);
    EXPECT_TRUE(m.ExceptionDisplayHalt);
    EXPECT_EQ(m.SystemMenuAnimation, QNAnimateSelection::Linear);
    EXPECT_EQ(m.FormFont, L"Segoe UI");
    EXPECT_EQ(m.FormFontHeight, 22);
    EXPECT_EQ(m.SmallFontHeight, 16);
    EXPECT_EQ(m.LargeFontHeight, 28);
    ASSERT_NE(m.RegistryMonitor(), nullptr);
    EXPECT_EQ(m.RegistryMonitor()->Interval(), 100u);
    EXPECT_TRUE(m.RegistryMonitor()->Running());
    EXPECT_EQ(m.GetThemePrimaryColor(), 0xFFFFFF);
    // Light theme colours, and the accent everywhere it is followed.
    EXPECT_EQ(m.SystemColor->BackGround(), 0xF3F3F3);
    EXPECT_EQ(m.SystemColor->ForeGround(), 0x1B1B1A);
    EXPECT_EQ(m.SystemColor->BackGroundInterior(), 0xFBFBFB);
    // With no accent in the registry the base colour is 0xD77800. Lightening adds 0x32 to each
    // channel and stops at 0xFF: D7 becomes FF, 78 becomes AA and 00 becomes 32.
    EXPECT_EQ(m.AccentColor(), 0xFFAA32);
    EXPECT_EQ(m.SystemColor->Accent(), 0xFFAA32);
    EXPECT_EQ(m.SystemColorSet->Accent(), 0xFFAA32);
    EXPECT_EQ(m.SystemGrayControl->Accent(), 0xFFAA32);
    EXPECT_EQ(m.SystemAccentInteractStates->None(), 0xFFAA32);
    // Hover adds 0x19 to each channel of the accent, again stopping at 0xFF: AA becomes C3 and 32
    // becomes 4B. Press subtracts 0x19: FF becomes E6, AA becomes 91 and 32 becomes 19.
    EXPECT_EQ(m.SystemAccentInteractStates->Hover(), 0xFFC34B);
    EXPECT_EQ(m.SystemAccentInteractStates->Press(), 0xE69119);
    EXPECT_EQ(m.SystemAccentInteractStates->GetColor(Quen::Colors::QNControlState::None), 0xFFAA32);
    // The tooltip table keeps the table defaults.
    EXPECT_EQ(m.FSystemToolTip->Accent(), 0xD47800);
}

TEST_F(ThemeManagerTest, IconFontFollowsTheInstalledFontsUntilTheProgramSetsOne)
{
    QNThemeManager& m = Manager();
    // The first check depends on the machine, so it asks the real font list which name to expect.
    const bool real = Platform::Screen().Fonts().IndexOf(L"Segoe Fluent Icons") >= 0;
    EXPECT_EQ(m.IconFont, real ? L"Segoe Fluent Icons" : L"Segoe MDL2 Assets");

    // From here the list of installed fonts is the test's: Wine would list a font that a
    // program registered from memory, which Windows does not.
    bool fluent = false;
    // The flag is captured by reference, so each step of the loop changes what the manager finds
    // installed.
    Hooks().FontInstalled = [&fluent](const std::wstring& family) {
        return fluent && family == L"Segoe Fluent Icons";
    };
    // The steps build on one another, since one manager goes through all of them; a null Written
    // leaves the font name alone. The fourth step writes the very name that the manager would pick
    // by itself, and the later steps expect it to stay with the font absent. The manager must
    // therefore tell its own choice from the program's, and not just compare names.
    struct Step { bool Installed; const wchar_t* Written; const wchar_t* After; } steps[] = {
        {false, nullptr, L"Segoe MDL2 Assets"},
        {true, nullptr, L"Segoe Fluent Icons"},
        {false, nullptr, L"Segoe MDL2 Assets"},
        // The program's own font (its private copy of the icon font) stays, whatever is installed.
        {false, L"Segoe Fluent Icons", L"Segoe Fluent Icons"},
        {false, nullptr, L"Segoe Fluent Icons"},
        {true, nullptr, L"Segoe Fluent Icons"},
        {false, nullptr, L"Segoe Fluent Icons"},
        {false, L"Program Icons", L"Program Icons"},
        {true, nullptr, L"Program Icons"},
        // An empty name gives the choice back.
        {false, L"", L"Segoe MDL2 Assets"},
        {true, nullptr, L"Segoe Fluent Icons"},
    };
    for (const Step& s : steps) {
        fluent = s.Installed;
        if (s.Written) m.IconFont = s.Written;
        // Changed before each update to show the contrast: UpdateSettings puts the form font
        // height back to 22 each time, while a font name set by the program survives.
        m.FormFontHeight = 40;
        m.UpdateSettings();
        EXPECT_EQ(m.IconFont, s.After) << "installed " << s.Installed << ", written "
                                       << Platform::ToUtf8(s.Written ? s.Written : L"nothing");
        EXPECT_EQ(m.FormFontHeight, 22);
    }
}

TEST_F(ThemeManagerTest, FollowsTheAppSettingWithinATickAndReThemesEveryKitForm)
{
    std::vector<std::wstring> order;
    TOwnedPtr<TCountingForm> first(new TCountingForm(nullptr));
    TOwnedPtr<Platform::TForm> plain(new Platform::TForm(nullptr));   // not a kit form: skipped
    TOwnedPtr<TCountingForm> second(new TCountingForm(nullptr));
    first->SetName(L"First");
    second->SetName(L"Second");
    first->Log = second->Log = &order;
    QNThemeManager& m = Manager();

    struct Step { DWORD Light; bool Dark; Quen::Colors::TColor Background; };
    const Step steps[] = {{0, true, 0x202020}, {1, false, 0xF3F3F3}, {2, true, 0x202020}};
    // The monitor looks every 100 ms, and its next look after a change of the setting sees it.
    EXPECT_EQ(m.RegistryMonitor()->Interval(), 100u);
    int expectedUpdates = 0;
    for (const Step& s : steps) {
        LightSetting.SetDword(s.Light);
        ASSERT_TRUE(PumpLooks(1)) << "the monitor stopped";
        EXPECT_EQ(m.DarkTheme(), s.Dark) << "AppsUseLightTheme = " << s.Light;
        ++expectedUpdates;
        EXPECT_EQ(first->Updates, expectedUpdates);
        EXPECT_EQ(second->Updates, expectedUpdates);
        EXPECT_TRUE(first->LastUpdateChildren);
        EXPECT_EQ(first->Backgrounds.back(), s.Background);
        EXPECT_EQ(m.SystemColor->BackGround(), s.Background);
        EXPECT_EQ(m.GetThemePrimaryColor(), s.Dark ? 0 : 0xFFFFFF);
    }
    EXPECT_EQ(order, (std::vector<std::wstring>{L"First", L"Second", L"First", L"Second", L"First", L"Second"}));

    // An unchanged setting costs nothing: no update while it stays.
    ASSERT_TRUE(PumpLooks(3));
    EXPECT_EQ(first->Updates, expectedUpdates);
}

// The function is called directly, so the answers do not depend on the monitor or on the manager's
// mode. Both a missing value and one of the wrong type count as light.
TEST_F(ThemeManagerTest, AMissingSettingMeansLight)
{
    LightSetting.Delete();
    EXPECT_FALSE(GetAppsUseDarkTheme());
    LightSetting.SetString(L"0");   // not an integer value: unreadable, light
    EXPECT_FALSE(GetAppsUseDarkTheme());
    LightSetting.SetDword(0);
    EXPECT_TRUE(GetAppsUseDarkTheme());
}

TEST_F(ThemeManagerTest, ForceLightIgnoresTheAppSetting)
{
    TOwnedPtr<TCountingForm> form(new TCountingForm(nullptr));
    QNThemeManager& m = Manager();
    m.SetDarkThemeMode(QNDarkSetting::ForceLight);   // already light: nothing to update
    EXPECT_EQ(form->Updates, 0);
    LightSetting.SetDword(0);
    ASSERT_TRUE(PumpLooks(4));
    EXPECT_FALSE(m.DarkTheme());
    EXPECT_EQ(form->Updates, 0);
}

TEST_F(ThemeManagerTest, ForceDarkBackToAutoCatchesUpOnTheNextTick)
{
    TOwnedPtr<TCountingForm> form(new TCountingForm(nullptr));
    QNThemeManager& m = Manager();
    m.SetDarkThemeMode(QNDarkSetting::ForceDark);
    EXPECT_TRUE(m.DarkTheme());
    EXPECT_EQ(form->Updates, 1);
    ASSERT_TRUE(PumpLooks(3));         // the monitor leaves a forced mode alone
    EXPECT_TRUE(m.DarkTheme());
    m.SetDarkThemeMode(QNDarkSetting::ForceDark);   // same mode: nothing
    EXPECT_EQ(form->Updates, 1);
    m.SetDarkThemeMode(QNDarkSetting::Auto);
    EXPECT_TRUE(m.DarkTheme());        // until the monitor runs
    EXPECT_EQ(form->Updates, 1);
    ASSERT_TRUE(PumpLooks(1));
    EXPECT_FALSE(m.DarkTheme());
    EXPECT_EQ(form->Updates, 2);
}

TEST_F(ThemeManagerTest, DarkThemeSetterIgnoresTheModeAndUnchangedValues)
{
    TOwnedPtr<TCountingForm> form(new TCountingForm(nullptr));
    QNThemeManager& m = Manager();
    m.SetDarkThemeMode(QNDarkSetting::ForceLight);
    // SetDarkTheme sets the theme directly: it turns dark even though the mode is ForceLight. An
    // unchanged value gives no second update.
    m.SetDarkTheme(true);
    EXPECT_TRUE(m.DarkTheme());
    EXPECT_EQ(form->Updates, 1);
    m.SetDarkTheme(true);
    EXPECT_EQ(form->Updates, 1);
}

TEST_F(ThemeManagerTest, AccentColourFromTheRegistry)
{
    struct Case {
        const char* What;
        std::function<void()> Write;
        Quen::Colors::TColor Raw, Lightened;
    };
    // Raw is the colour with the alpha byte removed, and Lightened adds 0x32 to each channel:
    // 0x102030 becomes 0x425262. A missing value and one that is not a number both fall back to
    // 0xD77800.
    const Case cases[] = {
        {"no value", [&] { Accent.Delete(); }, 0xD77800, 0xFFAA32},
        {"opaque alpha removed", [&] { Accent.SetDword(0xFFD77800); }, 0x00D77800, 0xFFAA32},
        {"no alpha", [&] { Accent.SetDword(0x00102030); }, 0x102030, 0x425262},
        {"not a number", [&] { Accent.SetString(L"blue"); }, 0xD77800, 0xFFAA32},
    };
    TOwnedPtr<TCountingForm> form(new TCountingForm(nullptr));
    QNThemeManager& m = Manager();
    for (const Case& c : cases) {
        c.Write();
        EXPECT_EQ(GetAccentColor(false), c.Raw) << c.What;
        EXPECT_EQ(GetAccentColor(true), c.Lightened) << c.What;
        m.UpdateSettings();
        EXPECT_EQ(m.AccentColor(), c.Lightened) << c.What;
        EXPECT_EQ(m.SystemColor->Accent(), c.Lightened) << c.What;
        EXPECT_EQ(m.SystemGrayControl->Accent(), c.Lightened) << c.What;
    }
    // UpdateSettings updates the forms on each call, even when the accent comes out the same, as
    // it does in the first two cases.
    EXPECT_EQ(form->Updates, 4);
}

TEST_F(ThemeManagerTest, AssigningTheAccentEndsAutomaticModeEvenWithTheSameColour)
{
    TOwnedPtr<TCountingForm> form(new TCountingForm(nullptr));
    QNThemeManager& m = Manager();
    const auto automatic = m.AccentColor();
    // The colour is unchanged, but leaving automatic mode is itself a change and gives an update.
    m.SetAccentColor(automatic);
    EXPECT_FALSE(m.AutoAccentColor());
    EXPECT_EQ(form->Updates, 1);
    m.SetAccentColor(automatic);       // same colour, automatic mode already off: nothing
    EXPECT_EQ(form->Updates, 1);

    m.SetAccentColor(0x0000FF);
    EXPECT_EQ(form->Updates, 2);
    EXPECT_EQ(m.SystemColor->Accent(), 0x0000FF);
    // A colour set by the program is used as it is, without lightening. Hover still adds 0x19 to
    // each channel: 0x0000FF becomes 0x1919FF, with red already at its limit.
    EXPECT_EQ(m.SystemAccentInteractStates->Hover(), 0x1919FF);
    Accent.SetDword(0xFF00FF00);       // Windows changes: a fixed accent does not follow
    m.UpdateSettings();
    EXPECT_EQ(m.AccentColor(), 0x0000FF);

    m.SetAutoAccentColor(false);       // stays manual, no update
    // The three updates are the two effective SetAccentColor calls and the UpdateSettings call.
    // Setting the flag to the value it already has adds none.
    EXPECT_EQ(form->Updates, 3);
    m.SetAutoAccentColor(true);        // re-reads Windows' colour
    // The registry holds 0xFF00FF00. Without its alpha that is 0x00FF00, and lightened it is
    // 0x32FF32.
    EXPECT_EQ(m.AccentColor(), 0x32FF32);
    EXPECT_EQ(form->Updates, 4);
}

TEST_F(ThemeManagerTest, WheelScrollLinesAndAmounts)
{
    TSavedValue lines(HKEY_CURRENT_USER, DesktopKey, L"WheelScrollLines");
    struct Case {
        const char* What;
        std::function<void()> Write;
        int Lines;
        int Notch;   // GetWheelScrollAmount(120, 400, 0)
    };
    // Without a fixed amount a line is worth 50, so 3 lines give 150 and 5 give 250, while -1
    // scrolls by the page size of 400. The setting must be text that is a number as a whole: "5x",
    // an empty string and a DWORD value all give the default of 3.
    const Case cases[] = {
        {"missing", [&] { lines.Delete(); }, 3, -150},
        {"-1: a page per notch", [&] { lines.SetString(L"-1"); }, -1, -400},
        {"abc", [&] { lines.SetString(L"abc"); }, 3, -150},
        {"empty", [&] { lines.SetString(L""); }, 3, -150},
        {"trailing text", [&] { lines.SetString(L"5x"); }, 3, -150},
        {"5", [&] { lines.SetString(L"5"); }, 5, -250},
        {"a number value", [&] { lines.SetDword(7); }, 3, -150},
    };
    for (const Case& c : cases) {
        c.Write();
        EXPECT_EQ(GetWheelScrollLines(), c.Lines) << c.What;
        // The amount has the opposite sign to the wheel delta. The delta's size does not matter:
        // -240 gives the same distance as 120, just the other way.
        EXPECT_EQ(GetWheelScrollAmount(120, 400, 0), c.Notch) << c.What;
        EXPECT_EQ(GetWheelScrollAmount(-240, 400, 0), -c.Notch) << c.What;
    }
    EXPECT_EQ(GetWheelScrollAmount(0, 400, 0), 0);
    // A non-zero third argument is the distance itself and replaces the lines and the page size.
    // Even a delta of -1 gives the full 30.
    EXPECT_EQ(GetWheelScrollAmount(120, 400, 30), -30);
    EXPECT_EQ(GetWheelScrollAmount(-1, 400, 30), 30);
}

TEST_F(ThemeManagerTest, MeasuredUpdateRunsAtMostAboutOnceASecond)
{
    TOwnedPtr<TCountingForm> form(new TCountingForm(nullptr));
    QNThemeManager& m = Manager();
    // LastUpdate counts in days, so one second is 1 / 86400. Five calls right after the stamp must
    // all be dropped.
    m.LastUpdate = NowStamp();
    for (int i = 0; i < 5; ++i) m.MeasuredUpdateSettings();
    EXPECT_EQ(form->Updates, 0);
    m.LastUpdate = NowStamp() - 0.9 / 86400.0;   // less than a whole second ago
    m.MeasuredUpdateSettings();
    EXPECT_EQ(form->Updates, 0);
    // 1.5 seconds leaves a margin over the one-second limit, so the time that passes between the
    // two lines cannot change the outcome.
    m.LastUpdate = NowStamp() - 1.5 / 86400.0;
    m.MeasuredUpdateSettings();
    EXPECT_EQ(form->Updates, 1);
    m.MeasuredUpdateSettings();                  // the update just stamped LastUpdate
    EXPECT_EQ(form->Updates, 1);
}

TEST_F(ThemeManagerTest, LoadColorSetCopiesTheSystemColours)
{
    QNThemeManager& m = Manager();
    Quen::Colors::QNColorSet set;
    m.LoadColorSet(set);
    EXPECT_EQ(set.BackGround(), m.SystemColor->BackGround());
    EXPECT_EQ(set.Accent(), m.AccentColor());
    Quen::Colors::QNCompleteColorSet complete;
    m.LoadColorSet(complete);
    EXPECT_EQ(complete.BackGroundInterior(), 0xFBFBFB);
    TCountingComponent owner;
    Quen::Colors::QNCompleteColorSets table(&owner);
    // The colour is set to 0 first, so that finding 0xFBFBFB afterwards proves it was copied and
    // is not the table's own default. The count is then cleared, since this setter has notified
    // too.
    table.SetLightBackGroundInterior(0);
    owner.Updates = 0;
    m.LoadColorSet(table);
    EXPECT_EQ(table.Accent(), m.AccentColor());
    EXPECT_EQ(table.LightBackGroundInterior(), 0xFBFBFB);
    // Only some notification is required, so the test does not fix how many setters the copy goes
    // through.
    EXPECT_GT(owner.Updates, 0);       // through the table's own setters
    Quen::Colors::QNColorSets plainTable;
    m.LoadColorSet(plainTable);
    EXPECT_EQ(plainTable.DarkBackGround(), 0x202020);
    m.ProcessSystemMenu(&plainTable);  // no menu: left alone
    EXPECT_EQ(plainTable.Accent(), m.AccentColor());
}

TEST_F(ThemeManagerTest, ErrorsInAClickHandlerAndATimerReachTheReportAndTheLoopGoesOn)
{
    TOwnedPtr<Platform::TForm> form(new Platform::TForm(nullptr));
    auto* button = new Platform::TButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(10, 10, 80, 30);
    int clicks = 0;
    // The button throws a standard exception and the timer below a platform one, so both kinds are
    // shown to reach the report.
    button->OnClick = [&](Platform::TObject*) {
        ++clicks;
        throw std::runtime_error("click failed");
    };
    form->HandleNeeded();
    for (int i = 0; i < 2; ++i) {
        // The clicks are posted, not sent, so the handler runs from the message loop and its
        // exception has to be caught there. The second click arrives only if the loop survives the
        // first error. The point (5, 5) is inside the 80 by 30 button.
        PostMessageW(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(button->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }
    EXPECT_TRUE(PumpUntil([&] { return clicks == 2; }));

    TOwnedPtr<Platform::TTimer> timer(new Platform::TTimer(nullptr));
    int ticks = 0;
    timer->SetInterval(20);
    timer->SetOnTimer([&](Platform::TObject*) {
        ++ticks;
        throw Platform::EInvalidOperation(L"tick " + std::to_wstring(ticks));
    });
    // At least two ticks, because the timer may fire again before it is switched off. For the same
    // reason the number of dialogs below has a lower bound and is not exact.
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 2; }));
    timer->SetEnabled(false);

    ASSERT_GE(Dialogs.size(), 4u);
    for (const QNDialogRequest& d : Dialogs) {
        EXPECT_EQ(d.Title, L"Application error");
        EXPECT_FALSE(d.Question);
    }
    // Both clicks were finished before the timer was made, so the first two reports belong to the
    // button and the next two to the timer.
    EXPECT_EQ(Dialogs[0].Text, L"click failed");
    EXPECT_EQ(Dialogs[1].Text, L"click failed");
    EXPECT_EQ(Dialogs[2].Text, L"tick 1");
    EXPECT_EQ(Dialogs[3].Text, L"tick 2");
    // The platform's own message must not appear as well: each error is reported once, by the
    // manager.
    EXPECT_TRUE(DefaultMessages.empty());
}

TEST_F(ThemeManagerTest, ReportButtonsAndChoices)
{
    QNThemeManager& m = Manager();
    const auto error = std::make_exception_ptr(Platform::EInvalidOperation(L"disk on fire"));
    const std::vector<std::wstring> withHalt{L"Close", L"Copy", L"Halt"}, withoutHalt{L"Close", L"Copy"};
    struct Case {
        const char* What;
        bool DisplayHalt;
        int Report, Question;
        std::vector<std::wstring> Buttons;
        size_t DialogCount;
        int Halts;
        bool Copied;
    };
    // Report is the index of the button pressed: 0 Close, 1 Copy, 2 Halt, and -1 when the dialog
    // is dismissed, which acts like Close. In the follow-up question 0 is Yes. The last case
    // answers 2 where no Halt button was offered; it must neither ask nor halt, although Yes is
    // lined up as the answer.
    const Case cases[] = {
        {"close", true, 0, 1, withHalt, 1, 0, false},
        {"dismissed", true, -1, 1, withHalt, 1, 0, false},
        {"copy", true, 1, 1, withHalt, 1, 0, true},
        {"halt, then no", true, 2, 1, withHalt, 2, 0, false},
        {"halt, then yes", true, 2, 0, withHalt, 2, 1, false},
        {"no halt offered", false, 0, 0, withoutHalt, 1, 0, false},
        {"index 2 without halt", false, 2, 0, withoutHalt, 1, 0, false},
    };
    for (const Case& c : cases) {
        m.ExceptionDisplayHalt = c.DisplayHalt;
        ReportAnswer = c.Report;
        QuestionAnswer = c.Question;
        const std::wstring clipboard = TestSupport::ClipboardAfter([&] {
            // The records are cleared inside the action, so they describe its latest run alone.
            Dialogs.clear();
            Halts = 0;
            m.ShowException(error);
        }, c.Copied);
        // An ASSERT, since the checks below index into the dialogs.
        ASSERT_EQ(Dialogs.size(), c.DialogCount) << c.What;
        EXPECT_EQ(Dialogs[0].Title, L"Application error") << c.What;
        EXPECT_EQ(Dialogs[0].Text, L"disk on fire") << c.What;
        EXPECT_EQ(Dialogs[0].Buttons, c.Buttons) << c.What;
        if (c.DialogCount == 2) {
            EXPECT_TRUE(Dialogs[1].Question);
            EXPECT_EQ(Dialogs[1].Title, L"Are you sure?");
            EXPECT_EQ(Dialogs[1].Text,
                      L"Are you sure you want to halt the application? Data may be lost or corrupted.");
            EXPECT_EQ(Dialogs[1].Buttons, (std::vector<std::wstring>{L"Yes", L"No"}));
        }
        EXPECT_EQ(Halts, c.Halts) << c.What;
        // Unless Copy was chosen, the clipboard must still hold the text it had before the report.
        EXPECT_EQ(clipboard, c.Copied ? L"disk on fire" : L"before") << c.What;
    }
    EXPECT_TRUE(DefaultMessages.empty());
}

TEST_F(ThemeManagerTest, AFailingReportFallsBackToThePlatformMessage)
{
    ThrowFromDialog = true;
    Platform::Application().HandleException(std::make_exception_ptr(std::runtime_error("first fault")));
    ASSERT_EQ(DefaultMessages.size(), 1u);
    // The fallback text carries the error raised by the dialog, not the "first fault" that was to
    // be reported.
    EXPECT_EQ(DefaultMessages[0], L"Could not display error.\rno dialog today");

    // With the manager's handling switched off, errors go straight to the platform's message.
    ThrowFromDialog = false;
    Dialogs.clear();
    Manager().HandleApplicationExceptions = false;
    Platform::Application().HandleException(std::make_exception_ptr(std::runtime_error("second fault")));
    EXPECT_TRUE(Dialogs.empty());
    // The list still holds the message from the first half of the test, so the new one is the
    // second.
    ASSERT_EQ(DefaultMessages.size(), 2u);
    EXPECT_EQ(DefaultMessages[1], L"second fault");
}

TEST_F(ThemeManagerTest, FreeingTheManagerGivesTheApplicationItsDefaultHookBack)
{
    EXPECT_TRUE(bool(Platform::Application().OnException()));
    FreeThemeManager();
    // ThemeManagerExists is asked because calling ThemeManager() here would create a new manager
    // and with it a new hook.
    EXPECT_FALSE(ThemeManagerExists());
    EXPECT_FALSE(bool(Platform::Application().OnException()));
    // ThemeManager() creates it again on first use.
    EXPECT_FALSE(ThemeManager().DarkTheme());
    EXPECT_TRUE(ThemeManagerExists());
    EXPECT_TRUE(bool(Platform::Application().OnException()));
}

TEST(SystemQueries, WindowsVersionAndBuildChecks)
{
    RTL_OSVERSIONINFOW info{};
    // RtlGetVersion expects the structure's size to be filled in before the call.
    info.dwOSVersionInfoSize = sizeof(info);
    using Fn = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);
    // The function is looked up at run time in ntdll, which is loaded in every Windows process.
    // The cast through void* avoids a compiler warning about converting between unrelated function
    // types.
    auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    ASSERT_NE(fn, nullptr);
    fn(&info);
    // The minor version becomes the first decimal: 10 and 0 give 10.0, and 6 and 1 give 6.1.
    EXPECT_FLOAT_EQ(GetWindowsVersion(), float(info.dwMajorVersion) + float(info.dwMinorVersion) / 10.0f);
    const bool ten = info.dwMajorVersion == 10 && info.dwMinorVersion == 0;
    // The build number counts only on version 10.0. A higher major version passes whatever the
    // build, and a lower one fails even with its own build number.
    EXPECT_EQ(IsWindowsBuildAtLeast(info.dwBuildNumber), ten || info.dwMajorVersion > 10);
    if (ten) {
        EXPECT_TRUE(IsWindowsBuildAtLeast(0));
        EXPECT_FALSE(IsWindowsBuildAtLeast(info.dwBuildNumber + 1));
    }
}

TEST(SystemQueries, DarkModeSupportDegradesSilently)
{
    // Under Wine the uxtheme ordinals may be missing; every operation must still be safe.
    InitDarkModeSupport();
    InitDarkModeSupport();   // once only
    TOwnedPtr<Platform::TForm> form(new Platform::TForm(nullptr));
    form->HandleNeeded();
    AllowDarkModeForApp(true);
    AllowDarkModeForApp(false);
    // The result is kept because it must be false when the exports are missing; with them present
    // the test makes no claim about it.
    const bool allowed = AllowDarkModeForWindow(form->Handle(), true);
    if (!DarkModeSupported()) {
        EXPECT_FALSE(allowed);
        EXPECT_FALSE(DarkModeEnabled());
    }
    // Wine's DWM accepts the attribute and does nothing; Windows 11 applies it.
    SetSystemBackdropType(form->Handle(), 2);
    std::printf("dark-mode exports %s; high contrast %d\n", DarkModeSupported() ? "present" : "missing",
                int(IsHighContrast()));
}

TEST_F(ThemeManagerTest, ErrorsWhileTheReportIsOpenAreCountedAndReportedOnceAfterIt)
{
    QNThemeManager& m = Manager();
    // While the first report "shows", a timer fails three times; then nothing fails any more.
    int raised = 0;
    // Replaces the fixture's hook. The errors are raised from inside it, so they arrive exactly
    // while the report is open.
    Quen::Dialogs::DialogHooks().ShowDialog = [&](const QNDialogRequest& request) {
        Dialogs.push_back(request);
        EXPECT_TRUE(m.ReportShowing());
        // Only the first dialog raises errors. Without this condition the follow-up report would
        // raise its own in the second half of the test, where the counter is set back.
        if (Dialogs.size() == 1)
            for (; raised < 3; ++raised)
                Platform::Application().HandleException(
                    std::make_exception_ptr(Platform::EInvalidOperation(L"tick " + std::to_wstring(raised + 1))));
        return 0;
    };
    m.ShowException(std::make_exception_ptr(Platform::EInvalidOperation(L"first")));
    // Three errors came in during the first report, yet there are just two dialogs: none was
    // nested, and they were gathered into one report that followed.
    ASSERT_EQ(Dialogs.size(), 2u);
    EXPECT_EQ(Dialogs[0].Text, L"first");
    // Searching backwards from position 0 is a test for a prefix. The text starts with the latest
    // error, "tick 3", followed by the number of errors.
    EXPECT_EQ(Dialogs[1].Text.rfind(L"tick 3\r\r3 errors occurred", 0), 0u) << Dialogs[1].Text;
    EXPECT_FALSE(m.ReportShowing());

    // One error meanwhile is reported as it is; the next error after that gets a report again.
    Dialogs.clear();
    // Setting the counter to 2 leaves the loop one round, so a single "tick 3" is raised. It is
    // reported without a count.
    raised = 2;
    m.ShowException(std::make_exception_ptr(Platform::EInvalidOperation(L"again")));
    ASSERT_EQ(Dialogs.size(), 2u);
    EXPECT_EQ(Dialogs[1].Text, L"tick 3");
    // The dialogs are not cleared before this call, so its report is the third in the list and the
    // hook raises nothing more.
    m.ShowException(std::make_exception_ptr(Platform::EInvalidOperation(L"later")));
    ASSERT_EQ(Dialogs.size(), 3u);
    EXPECT_EQ(Dialogs[2].Kind, Quen::Dialogs::QNDialogKind::Error);
    EXPECT_TRUE(DefaultMessages.empty());
}
