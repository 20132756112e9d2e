// The kit's forms: theme colours and the window manager's dark frame, backdrops, the title bar
// the form sets up and colours, the counted update lock, the shade, dialogs over their parent,
// full screen, the corner region; and the kit's title-bar panel.
#include <gtest/gtest.h>
#include "Application.h"
#include "FormsSupport.h"
#include "Quen.Forms.h"
#include "Screen.h"
#include "StdControls.h"
#include "TestEnvironment.h"

using namespace Platform;
using namespace Quen::Forms;
using FormsTest::PumpIdle;
using FormsTest::PumpUntil;
using FormsTest::TDwmRecorder;
using FormsTest::UseTheme;
using Quen::ThemeManager::QNThemeType;
using Quen::ThemeManager::ThemeManager;

namespace {

// A kit form that records its theme changes and moves.
class TKitProbe : public QNForm {
public:
    explicit TKitProbe(TComponent* owner) : QNForm(owner)
    {
        // The handlers are attached inside the constructor, so whatever the form reports while it
        // is being completed is recorded too. Tests that count from a known point clear
        // ThemeChanges or zero Moves first.
        OnThemeChange = [this](TObject* sender, QNThemeType kind) {
            EXPECT_EQ(sender, this);
            ThemeChanges.push_back(kind);
        };
        OnMove = [this](TObject*) { ++Moves; };
    }
    std::vector<QNThemeType> ThemeChanges;
    int Moves = 0;
    // While empty, QNForm's own rule decides; once set, it replaces that rule entirely.
    std::function<bool(POINT&)> MoveRule;

protected:
    bool CanMove(POINT& p) override { return MoveRule ? MoveRule(p) : QNForm::CanMove(p); }
};

// A kit component owned by a form: counts its updates, can fail, and notes the update lock.
class TKitPart : public TComponent, public Quen::ThemeManager::IQNComponent {
public:
    explicit TKitPart(TComponent* owner) : TComponent(owner) {}
    void UpdateTheme(bool UpdateChildren) override
    {
        ++Updates;
        LastChildren = UpdateChildren;
        // Sampled during the update, because the form's lock is gone again by the time UpdateTheme
        // returns to the test. The initial -1 stands for a part that was never updated.
        LockCountSeen = TWindowUpdateLock::LockCount();
        // Thrown after the counting, so a failed update still shows in Updates and LockCountSeen.
        if (Fail) throw EInvalidOperation(L"a part failed to re-theme");
    }
    int Updates = 0;
    bool LastChildren = false;
    int LockCountSeen = -1;
    bool Fail = false;
};

// A kit control in a title-bar panel: counts updates and records the form's messages.
class TKitChild : public TCustomControl, public Quen::ThemeManager::IQNComponent {
public:
    explicit TKitChild(TComponent* owner) : TCustomControl(owner) {}
    void UpdateTheme(bool UpdateChildren) override
    {
        ++Updates;
        LastChildren = UpdateChildren;
    }
    int Updates = 0;
    bool LastChildren = false;
    std::vector<UINT> Messages;

protected:
    void WndProc(TMessage& m) override
    {
        // The recorded range is wider than the 0x600 to 0x7F4 that the panel passes on, so a
        // message wrongly forwarded from just outside it, such as 0x5FF or 0x7F5, would be seen.
        if (m.Msg >= 0x5F0 && m.Msg < 0x800) Messages.push_back(m.Msg);
        TCustomControl::WndProc(m);
    }
};

// The returned pointer owns the form. Tests that must set something before the form is completed
// don't use this; they create the form with new and call AfterConstruction themselves.
template <typename T = TKitProbe>
TOwnedPtr<T> MakeKitForm(TComponent* owner = nullptr)
{
    return TOwnedPtr<T>(NewForm<T>(owner));
}

// Waits up to 5 seconds for the window to become visible, then up to 2 more for the queue to
// drain, so that sizes and paints are final before a test measures them. A timeout is not reported
// here; it shows in the checks that follow.
void ShowAndSettle(TForm& form)
{
    form.Show();
    PumpUntil([&] { return IsWindowVisible(form.Handle()) != FALSE; });
    PumpIdle();
}

// Puts the light theme back on every way out of a test, including a failed ASSERT, which returns
// early. Declare it first, so that it is destroyed last, after the form and the recorder.
struct ThemeScope {
    ~ThemeScope() { UseTheme(false); }
};

} // namespace

// ---- construction ----

TEST(KitForm, DefaultConstraintsApplyOnlyToAFormWithoutAny)
{
    struct Case {
        const char* What;
        bool Default;
        int MinW, MinH, MaxW, MaxH;                       // set before the form completes
        int ExpectMinW, ExpectMinH, ExpectMaxW, ExpectMaxH;
    };
    // The default minimum of 500 by 325 is applied only when all four limits are zero. One limit
    // of any kind is enough to suppress it: with a maximum height of 700 both minimums stay 0.
    const Case cases[] = {
        {"no constraints", true, 0, 0, 0, 0, 500, 325, 0, 0},
        {"only a maximum height", true, 0, 0, 0, 700, 0, 0, 0, 700},
        {"only a minimum width", true, 300, 0, 0, 0, 300, 0, 0, 0},
        {"default constraints off", false, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Created without MakeKitForm, because the limits have to be in place before
        // AfterConstruction decides about the default.
        TOwnedPtr<QNForm> form(new QNForm(nullptr));
        form->SetDefaultConstraints(c.Default);
        TSizeConstraints& k = *form->Constraints();
        k.SetMinWidth(c.MinW);
        k.SetMinHeight(c.MinH);
        k.SetMaxWidth(c.MaxW);
        k.SetMaxHeight(c.MaxH);
        form->AfterConstruction();
        EXPECT_EQ(k.MinWidth(), c.ExpectMinW);
        EXPECT_EQ(k.MinHeight(), c.ExpectMinH);
        EXPECT_EQ(k.MaxWidth(), c.ExpectMaxW);
        EXPECT_EQ(k.MaxHeight(), c.ExpectMaxH);
    }
    // The window itself keeps the default minimum.
    TOwnedPtr<QNForm> form = MakeKitForm<QNForm>();
    // Zeroed first, so the 500 and 325 read back can only have come from the form's answer to the
    // message.
    MINMAXINFO mm{};
    SendMessageW(form->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    EXPECT_EQ(mm.ptMinTrackSize.x, 500);
    EXPECT_EQ(mm.ptMinTrackSize.y, 325);
}

// The Mica effect works through the form's alpha blend: on, it blends at 251; off, it ends the
// blend and goes back to 255. The shade exists from the start as a hidden child, so the first
// smoke user only has to show it.
TEST(KitForm, AFreshFormHasTheMicaBlendATitleBarPanelAndAHiddenShade)
{
    TOwnedPtr<TKitProbe> form = MakeKitForm();
    EXPECT_TRUE(form->MicaEffect());
    EXPECT_TRUE(form->AlphaBlend());
    EXPECT_EQ(form->AlphaBlendValue(), 251);
    ASSERT_NE(form->TitlebarControl(), nullptr);
    EXPECT_NE(dynamic_cast<QNTitleBarPanel*>(form->TitlebarControl()), nullptr);
    EXPECT_EQ(form->CustomTitleBar()->Control(), form->TitlebarControl());
    EXPECT_TRUE(form->CustomTitleBar()->Enabled());
    ASSERT_NE(form->Smoke(), nullptr);
    EXPECT_FALSE(form->Smoke()->Visible());
    EXPECT_EQ(form->Smoke()->Parent(), form.get());
    EXPECT_EQ(form->Smoke()->AlphaBlendValue(), 150);
    EXPECT_EQ(form->Font()->Name(), L"Segoe UI");
    EXPECT_EQ(form->Font()->Height(), 22);

    form->SetMicaEffect(false);
    EXPECT_FALSE(form->AlphaBlend());
    EXPECT_EQ(form->AlphaBlendValue(), 255);

    // A form that blends already keeps its own blend.
    TOwnedPtr<QNForm> blended(new QNForm(nullptr));
    blended->SetAlphaBlend(true);
    blended->SetAlphaBlendValue(200);
    // The form looks at its blend here, so a blend set earlier counts as the program's own: Mica
    // stays off and the 200 survives.
    blended->AfterConstruction();
    EXPECT_FALSE(blended->MicaEffect());
    EXPECT_EQ(blended->AlphaBlendValue(), 200);
}

// The blend ends in the close query itself, once the answer is yes; nothing is closed in this
// test. A refused query must leave the blend alone, since the window stays open.
TEST(KitForm, AcceptedCloseEndsTheMicaBlendAndShowingBringsItBack)
{
    TOwnedPtr<TKitProbe> form = MakeKitForm();
    bool allow = false;
    // Captures allow by reference, so the one handler first refuses and later accepts.
    form->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = allow; };
    EXPECT_FALSE(form->CloseQuery());
    EXPECT_TRUE(form->AlphaBlend());
    allow = true;
    EXPECT_TRUE(form->CloseQuery());
    EXPECT_FALSE(form->AlphaBlend());
    // The program may keep a form after its close was accepted, so showing it has to restore the
    // blend that CloseQuery ended.
    form->Show();
    EXPECT_TRUE(form->AlphaBlend());
    EXPECT_EQ(form->AlphaBlendValue(), 251);
    form->Hide();
}

// The version is faked before the form is made, since the form settles this while it is being
// completed. It then counts as initialised although there is no bar and no panel, and its title
// bar height is 0.
TEST(KitForm, OnOldWindowsThereIsNoCustomTitleBar)
{
    TDwmRecorder dwm;
    dwm.PretendVersion(5, 1, 2600);
    TOwnedPtr<TKitProbe> form = MakeKitForm();
    EXPECT_FALSE(form->TitlebarEnabled());
    EXPECT_TRUE(form->TitlebarInitialized());
    EXPECT_EQ(form->TitlebarControl(), nullptr);
    EXPECT_FALSE(form->CustomTitleBar()->Enabled());
    EXPECT_EQ(form->GetTitlebarHeight(), 0);
}

// ---- theme ----

TEST(KitFormTheme, TheDarkFrameAttributeFollowsTheBuildAndTheThemeAndFailureSkipsUxtheme)
{
    struct Case {
        DWORD Major, Minor, Build;
        DWORD Attribute;
    };
    // The attribute number changes at build 18985: 18984 still uses 19, 18985 uses 20. The pair on
    // either side of the boundary pins the comparison down, and the older version 6.1 also gets
    // 19.
    const Case cases[] = {
        {6, 1, 7601, 19}, {10, 0, 18362, 19}, {10, 0, 18984, 19}, {10, 0, 18985, 20}, {10, 0, 22621, 20},
    };
    ThemeScope restore;
    std::vector<std::pair<HWND, bool>> uxtheme;
    // The hook is global and captures a local vector, so it must be cleared before this test
    // returns.
    FormHooks().AllowDarkModeForWindow = [&](HWND h, bool allow) {
        uxtheme.push_back({h, allow});
        return true;
    };
    for (const Case& c : cases) {
        for (bool dark : {false, true}) {
            SCOPED_TRACE(std::to_string(c.Build) + (dark ? " dark" : " light"));
            // Made before the form, so the form is destroyed while the recorder is still
            // installed.
            TDwmRecorder dwm;
            dwm.PretendVersion(c.Major, c.Minor, c.Build);
            UseTheme(dark);
            TOwnedPtr<TKitProbe> form = MakeKitForm();
            form->HandleNeeded();
            // Making the window already sends the dark frame attribute, so both records are
            // emptied to count the calls of this one UpdateTheme.
            dwm.Clear();
            uxtheme.clear();
            form->UpdateTheme(true);
            const auto calls = dwm.Attributes(c.Attribute);
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].Window, form->Handle());
            EXPECT_EQ(calls[0].Value, dark ? -1 : 0);   // a Boolean with all bits set
            // The other number must not be tried as well: 19 and 20 are alternatives, not a
            // fallback chain.
            EXPECT_TRUE(dwm.Attributes(c.Attribute == 20 ? 19 : 20).empty());
            ASSERT_EQ(uxtheme.size(), 1u);
            EXPECT_EQ(uxtheme[0].first, form->Handle());
            EXPECT_EQ(uxtheme[0].second, dark);

            // Where the window manager refuses the attribute, uxtheme is left alone.
            dwm.AttributeResult = E_INVALIDARG;
            uxtheme.clear();
            form->UpdateTheme(true);
            EXPECT_TRUE(uxtheme.empty());
        }
    }
    // Needed before the locals go: restore is destroyed after uxtheme and switches the theme once
    // more, when a hook still set could write to a dead vector.
    FormHooks().AllowDarkModeForWindow = nullptr;
}

// The dark frame belongs to the window, not to the custom title bar, so it must arrive with the
// bar switched off. Build 19045 lies past the change at 18985, and the record is cleared just
// before HandleNeeded so that the single call is the one made with the window.
TEST(KitFormTheme, AWindowGetsItsDarkFrameWhenItIsMadeEvenWithoutTheTitleBar)
{
    ThemeScope restore;
    TDwmRecorder dwm;
    dwm.PretendVersion(10, 0, 19045);
    UseTheme(true);
    TOwnedPtr<TKitProbe> form(new TKitProbe(nullptr));
    form->SetDisableCustomTitlebar(true);
    form->AfterConstruction();
    dwm.Clear();
    form->HandleNeeded();
    const auto calls = dwm.Attributes(Dwm::UseImmersiveDarkMode);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Window, form->Handle());
    EXPECT_EQ(calls[0].Value, -1);
}

// The form tells a real change of theme (AppTheme) from a repeat with the same theme (Redraw), so
// handlers can skip work that depends only on the colours. The part is owned by the form, which is
// how the update finds it.
TEST(KitFormTheme, ADarkSwitchReportsAppThemeThenARepeatReportsRedraw)
{
    ThemeScope restore;
    TOwnedPtr<TKitProbe> form = MakeKitForm();
    TKitPart* part = new TKitPart(form.get());
    EXPECT_EQ(form->Color(), TColor(0xF3F3F3));
    // Drops whatever was reported while the form was being made, so that index 0 is the switch to
    // dark.
    form->ThemeChanges.clear();
    UseTheme(true);   // the theme manager re-themes every kit form
    ASSERT_EQ(form->ThemeChanges.size(), 1u);
    EXPECT_EQ(form->ThemeChanges[0], QNThemeType::AppTheme);
    EXPECT_EQ(form->Color(), TColor(0x202020));
    EXPECT_EQ(form->Font()->Color(), TColor(0xFFFFFF));
    EXPECT_EQ(form->CustomTitleBar()->BackgroundColor(), TColor(0x202020));
    EXPECT_EQ(form->CustomTitleBar()->ForegroundColor(), TColor(0xFFFFFF));
    EXPECT_EQ(part->Updates, 1);
    EXPECT_TRUE(part->LastChildren);

    ThemeManager().NotifyUpdate();
    ASSERT_EQ(form->ThemeChanges.size(), 2u);
    EXPECT_EQ(form->ThemeChanges[1], QNThemeType::Redraw);

    // A colourisation message re-themes too.
    SendMessageW(form->Handle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    ASSERT_EQ(form->ThemeChanges.size(), 3u);
    EXPECT_EQ(form->ThemeChanges[2], QNThemeType::Redraw);
    // Without its children when the form asks for that.
    form->UpdateTheme(false);
    // One update each came from the switch, the repeated notification and the colourisation
    // message. UpdateTheme(false) adds none, so the count stays at 3.
    EXPECT_EQ(part->Updates, 3);
}

TEST(KitFormTheme, TitleBarColourRules)
{
    struct Case {
        const char* What;
        TColor B, F;
        TColor HoverBack, PressedBack, HoverFore, DimmedFore;
    };
    // The expected values fit a step of 0x0F for hover and 0x1E for pressed and dimmed, on each
    // channel and held within 0 to 255. In the light theme 0xF3 + 0x0F stops at 0xFF, 0xF3 - 0x1E
    // gives 0xD5, and the text 0x1B rises to 0x2A and 0x39. The text's luminance picks the
    // direction for the hover background and the text colours, the background's luminance that for
    // the pressed background.
    const Case cases[] = {
        // Light: dark text (luminance 26) lightens the hover, a light background darkens the press.
        {"light theme", 0xF3F3F3, 0x1B1B1A, 0xFFFFFF, 0xD5D5D5, 0x2A2A29, 0x393938},
        {"dark theme", 0x202020, 0xFFFFFF, 0x111111, 0x3E3E3E, 0xF0F0F0, 0xE1E1E1},
        // Luminance 100 counts as light, 99 as dark.
        {"at the boundary", 0x636363, 0x646464, 0x545454, 0x818181, 0x555555, 0x464646},
        {"custom colours", 0x0000C0, 0x00FFFF, 0x0000B1, 0x1E1EDE, 0x00F0F0, 0x00E1E1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Checked directly on the function, without a form, so a failure here is in the arithmetic
        // and not in how a form applies it.
        const QNTitlebarColors t = MakeTitlebarColors(c.B, c.F);
        EXPECT_EQ(t.Background, c.B);
        EXPECT_EQ(t.InactiveBackground, c.B);
        EXPECT_EQ(t.ButtonBackground, c.B);
        EXPECT_EQ(t.ButtonInactiveBackground, c.B);
        EXPECT_EQ(t.ButtonHoverBackground, c.HoverBack);
        EXPECT_EQ(t.ButtonPressedBackground, c.PressedBack);
        EXPECT_EQ(t.Foreground, c.F);
        EXPECT_EQ(t.ButtonForeground, c.F);
        EXPECT_EQ(t.ButtonHoverForeground, c.HoverFore);
        EXPECT_EQ(t.InactiveForeground, c.DimmedFore);
        EXPECT_EQ(t.ButtonInactiveForeground, c.DimmedFore);
        EXPECT_EQ(t.ButtonPressedForeground, c.DimmedFore);
    }
    // A form's title bar gets them from its title-bar table.
    TOwnedPtr<TKitProbe> form = MakeKitForm();
    QNColorSets& table = *form->CustomTitlebarColors();
    table.SetLightBackGround(0x0000C0);
    table.SetLightForeGround(0x00FFFF);
    // Enabled last, when both colours are in; from then on the table decides the bar's colours,
    // with the same results as the custom colours row above.
    table.SetEnabled(true);
    const TTitleBar& bar = *form->CustomTitleBar();
    EXPECT_EQ(bar.BackgroundColor(), TColor(0x0000C0));
    EXPECT_EQ(bar.ButtonHoverBackgroundColor(), TColor(0x0000B1));
    EXPECT_EQ(bar.ButtonPressedForegroundColor(), TColor(0x00E1E1));
    EXPECT_EQ(form->Color(), TColor(0xF3F3F3));   // the window keeps the system colours
}

// Content selects the interior colour 0xFBFBFB in place of the default 0xF3F3F3, for the window
// and its title bar alike.
TEST(KitFormTheme, ContentBackgroundIsTheInteriorColourAndBlackFromAPlainTable)
{
    TOwnedPtr<TKitProbe> form = MakeKitForm();
    form->SetBackgroundColor(QNBackgroundColor::Content);
    EXPECT_EQ(form->Color(), TColor(0xFBFBFB));
    EXPECT_EQ(form->Background(), TColor(0xFBFBFB));
    EXPECT_EQ(form->CustomTitleBar()->BackgroundColor(), TColor(0xFBFBFB));
    // The form's own table is a plain one: it has no interior colour.
    form->CustomColors()->SetEnabled(true);
    EXPECT_EQ(form->Color(), TColor(0));
    // The bar takes its colours from the separate title-bar table, which is still off here, so it
    // does not turn black with the window.
    EXPECT_EQ(form->CustomTitleBar()->BackgroundColor(), TColor(0xFBFBFB));
}

TEST(KitFormTheme, TheTooltipHookHearsTheTheme)
{
    ThemeScope restore;
    std::vector<bool> heard;
    FormHooks().ApplyTooltipTheme = [&](bool dark) { heard.push_back(dark); };
    TOwnedPtr<TKitProbe> form = MakeKitForm();
    // Making the form may already have called the hook; only the two switches below are to be
    // counted.
    heard.clear();
    UseTheme(true);
    UseTheme(false);
    // Cleared before heard goes out of scope, because restore is destroyed later and switches the
    // theme again.
    FormHooks().ApplyTooltipTheme = nullptr;
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

// Windows lets only one window at a time be locked with LockWindowUpdate, so nested users share a
// count and the window is released when it returns to 0. The test covers nesting, an exception
// inside the lock, and the form's own long-lived lock.
TEST(KitFormTheme, TheUpdateLockIsCountedAndReleasedWhenAPartFails)
{
    TOwnedPtr<TKitProbe> form = MakeKitForm();
    TKitPart* part = new TKitPart(form.get());
    HWND h = form->Handle();
    {
        TWindowUpdateLock outer(h);
        form->UpdateTheme(true);
        EXPECT_EQ(part->LockCountSeen, 2);   // the form's lock inside the caller's
        // The update gave back only its own level; ending the whole lock here would make the
        // window repaint while the caller still wants it still.
        EXPECT_EQ(TWindowUpdateLock::LockCount(), 1);
        EXPECT_EQ(TWindowUpdateLock::LockedWindow(), h);
    }
    EXPECT_EQ(TWindowUpdateLock::LockCount(), 0);

    part->Fail = true;
    // The exception must reach the caller, and the lock must still be released on the way out, or
    // no window could be locked after it.
    EXPECT_THROW(form->UpdateTheme(true), EInvalidOperation);
    EXPECT_EQ(TWindowUpdateLock::LockCount(), 0);
    TOwnedPtr<TForm> other(NewForm<TForm>(nullptr));
    // Succeeds only if no window is locked, so this asks the system itself and not just the kit's
    // counter.
    EXPECT_TRUE(LockWindowUpdate(other->Handle()));   // nothing is left locked
    LockWindowUpdate(nullptr);

    part->Fail = false;
    form->SetWindowUpdateLocked(true);
    EXPECT_TRUE(form->WindowUpdateLocked());
    EXPECT_EQ(TWindowUpdateLock::LockedWindow(), h);
    // For the length of the update the count goes to 2, then back to the 1 held by
    // SetWindowUpdateLocked.
    form->UpdateTheme(true);
    EXPECT_EQ(TWindowUpdateLock::LockCount(), 1);   // the theme update left the form's own lock
    form->SetWindowUpdateLocked(false);
    EXPECT_EQ(TWindowUpdateLock::LockCount(), 0);
}

// ---- backdrop and corners ----

TEST(KitFormBackdrop, MicaAndAcrylicTakeTheGlassSheetNoneOnlyDropsIt)
{
    TDwmRecorder dwm;
    dwm.PretendVersion(10, 0, 22621);
    TOwnedPtr<TKitProbe> form = MakeKitForm();
    form->HandleNeeded();
    // Making the window may already have sent attributes and margins; from here only the
    // backdrop's calls count.
    dwm.Clear();

    form->SetBackdrop(QNFormBackdropType::Mica);
    auto backdrop = dwm.Attributes(Dwm::SystemBackdropType);
    ASSERT_EQ(backdrop.size(), 1u);
    // The documented DWM values: 2 is the main window backdrop (Mica), 3 below the transient
    // window one (Acrylic).
    EXPECT_EQ(backdrop[0].Value, 2);
    ASSERT_FALSE(dwm.Frames().empty());
    // A margin of -1 extends the frame over the whole client area; without that the backdrop would
    // be hidden behind the window's own background.
    EXPECT_EQ(dwm.Frames().back().Margins.cyTopHeight, -1);
    EXPECT_TRUE(form->GlassFrame()->Enabled());
    EXPECT_TRUE(form->GlassFrame()->SheetOfGlass());

    form->SetBackdrop(QNFormBackdropType::Acrylic);
    backdrop = dwm.Attributes(Dwm::SystemBackdropType);
    // The record was not cleared in between, so it still holds the Mica call, and the Acrylic one
    // is at index 1.
    ASSERT_EQ(backdrop.size(), 2u);
    EXPECT_EQ(backdrop[1].Value, 3);

    dwm.Clear();
    form->SetBackdrop(QNFormBackdropType::None);
    // Choosing None sends no backdrop attribute at all; a single frame call with zero margins
    // takes the glass away.
    EXPECT_TRUE(dwm.Attributes(Dwm::SystemBackdropType).empty());
    ASSERT_EQ(dwm.Frames().size(), 1u);
    EXPECT_EQ(dwm.Frames()[0].Margins.cyTopHeight, 0);
    EXPECT_FALSE(form->GlassFrame()->Enabled());

    // A refused backdrop leaves no glass: the window would turn black.
    dwm.Clear();
    dwm.AttributeResult = E_INVALIDARG;
    form->SetBackdrop(QNFormBackdropType::Mica);
    EXPECT_EQ(dwm.Attributes(Dwm::SystemBackdropType).size(), 1u);
    EXPECT_FALSE(form->GlassFrame()->Enabled());
    // Looks at every frame call since the refusal, so glass that was switched on for a moment and
    // taken back would fail too.
    for (const auto& f : dwm.Frames()) EXPECT_NE(f.Margins.cyTopHeight, -1);
}

// Without a window there is nothing to send the attribute to, so SetBackdrop only stores the
// choice and must not create the window. Making the window then applies it once.
TEST(KitFormBackdrop, ABackdropChosenBeforeTheWindowIsAppliedWhenItIsMade)
{
    TDwmRecorder dwm;
    TOwnedPtr<TKitProbe> form = MakeKitForm();
    ASSERT_FALSE(form->HandleAllocated());
    form->SetBackdrop(QNFormBackdropType::Acrylic);
    EXPECT_TRUE(dwm.Attributes(Dwm::SystemBackdropType).empty());
    form->HandleNeeded();
    const auto backdrop = dwm.Attributes(Dwm::SystemBackdropType);
    ASSERT_EQ(backdrop.size(), 1u);
    EXPECT_EQ(backdrop[0].Value, 3);
}

// Custom corners are cut with a window region, which has a fixed size, so it must be rebuilt on
// every resize and every change of the radii. Presets go to the window manager instead, and the
// region has to go, or it would keep clipping the window.
TEST(KitFormCorners, TheCustomRegionFollowsResizesAndAPresetRemovesIt)
{
    TDwmRecorder dwm;
    TOwnedPtr<TKitProbe> form = MakeKitForm();
    form->SetBounds(100, 100, 400, 300);
    form->HandleNeeded();
    form->CornerPreferenceCustomized()->SetRoundWidth(16);
    form->CornerPreferenceCustomized()->SetRoundHeight(16);
    form->SetCornerPreference(QNCustomForm::CustomCorners);
    // The window's region: the rectangle of its size with rounded corners.
    auto matches = [&](int w, int h, int round) {
        // GetWindowRgn copies into a region that must already exist, hence the empty one. It
        // returns ERROR when the window has no region.
        RegionHandle actual(CreateRectRgn(0, 0, 0, 0));
        if (GetWindowRgn(form->Handle(), actual.Get()) == ERROR) return false;
        RegionHandle expected(CreateRoundRectRgn(0, 0, w, h, round, 16));
        RECT a, e;
        GetRgnBox(actual.Get(), &a);
        GetRgnBox(expected.Get(), &e);
        // Equal boxes prove only the size, so single points test the rounding. At 400 by 300 with
        // 16, the corner points (0,0) and (398,1) lie outside, while (8,0) on the top edge, the
        // centre (200,150) and (0,150) on the left edge lie inside.
        return EqualRect(&a, &e) && !PtInRegion(actual.Get(), 0, 0) && !PtInRegion(actual.Get(), w - 2, 1) &&
               PtInRegion(actual.Get(), round / 2, 0) && PtInRegion(actual.Get(), w / 2, h / 2) &&
               PtInRegion(actual.Get(), 0, h / 2);
    };
    EXPECT_TRUE(matches(400, 300, 16));
    form->SetBounds(100, 100, 520, 340);
    EXPECT_TRUE(matches(520, 340, 16));
    form->CornerPreferenceCustomized()->SetRoundWidth(30);
    // Only the width of the rounding was changed, and without a resize, so the setter itself must
    // rebuild the region.
    EXPECT_TRUE(matches(520, 340, 30));

    dwm.Clear();
    form->SetCornerPreference(2);
    RegionHandle none(CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(GetWindowRgn(form->Handle(), none.Get()), ERROR);
    const auto corner = dwm.Attributes(Dwm::WindowCornerPreference);
    ASSERT_EQ(corner.size(), 1u);
    EXPECT_EQ(corner[0].Value, 2);
}

// ---- title bar ----

TEST(KitFormTitleBar, ShowingHandsTheTitleBarToTheFormsPanelAndColours)
{
    // Not made with MakeKitForm: the form looks for an existing panel when it is completed, so the
    // program's panel has to be there before AfterConstruction.
    TOwnedPtr<TKitProbe> form(new TKitProbe(nullptr));
    // A panel of the program's own (the wizard's is 22 pixels high) is the one the form takes.
    auto* own = new TTitleBarPanel(form.get());
    own->SetParent(form.get());
    own->SetHeight(22);
    form->SetBorderStyle(TFormBorderStyle::Single);
    form->SetBorderIcons(biSystemMenu);
    form->SetBounds(150, 120, 500, 360);
    form->AfterConstruction();
    ASSERT_EQ(form->TitlebarControl(), own);
    TTitleBar& bar = *form->CustomTitleBar();
    // Completing the form only links the panel. The bar keeps its system settings until the form
    // is first shown, which is when TitlebarInitialized becomes true.
    EXPECT_TRUE(bar.SystemButtons());
    EXPECT_FALSE(form->TitlebarInitialized());

    ShowAndSettle(*form);
    EXPECT_TRUE(form->TitlebarInitialized());
    EXPECT_TRUE(bar.Enabled());
    EXPECT_FALSE(bar.SystemButtons());
    EXPECT_FALSE(bar.SystemColors());
    EXPECT_FALSE(bar.SystemHeight());
    // The bar takes its height from the panel, which was set to 22 above, and GetTitlebarHeight
    // reports the same.
    EXPECT_EQ(bar.CurrentHeight(), 22);
    EXPECT_EQ(form->GetTitlebarHeight(), 22);
    EXPECT_EQ(bar.Control(), own);
    EXPECT_EQ(own->Width(), form->ClientWidth() - 46);
    EXPECT_EQ(bar.CurrentBackground(), TColor(0xF3F3F3));
    EXPECT_EQ(bar.VisibleButtons(), std::vector<TCaptionButton>{TCaptionButton::Close});

    // A client-aligned child starts below it, or in it when the form says so.
    auto* body = new TPanel(form.get());
    body->SetParent(form.get());
    body->SetAlign(TAlign::Client);
    // The 22 pixels of the bar are part of the client area, so alignment has to leave them out for
    // ordinary children.
    EXPECT_EQ(body->Top(), 22);
    form->SetDisableTitlebarAlign(true);
    EXPECT_EQ(body->Top(), 0);
}

// In manual mode the program styles the bar itself, so showing the form must leave the three
// system settings on, yet still mark the bar as initialised. The on/off switch keeps working in
// that mode.
TEST(KitFormTitleBar, AManualTitleBarKeepsItsSettingsAndTheSwitchHidesItAndRestoresTheColourKey)
{
    TOwnedPtr<TKitProbe> form(new TKitProbe(nullptr));
    form->SetManualCustomTitleBar(true);
    form->SetBounds(150, 120, 500, 360);
    form->AfterConstruction();
    ShowAndSettle(*form);
    TTitleBar& bar = *form->CustomTitleBar();
    EXPECT_TRUE(bar.SystemButtons());
    EXPECT_TRUE(bar.SystemColors());
    EXPECT_TRUE(bar.SystemHeight());
    EXPECT_TRUE(form->TitlebarInitialized());

    // Set while the bar is on, so it differs from the saved value; switching the bar off must put
    // the saved false back.
    form->SetTransparentColor(true);
    form->SetDisableCustomTitlebar(true);
    EXPECT_FALSE(bar.Enabled());
    EXPECT_FALSE(form->TitlebarControl()->Visible());
    EXPECT_FALSE(form->TitlebarControl()->Enabled());
    EXPECT_FALSE(form->TransparentColor());   // the setting saved when the title bar came on
    EXPECT_EQ(form->GetTitlebarHeight(), 0);
    form->SetDisableCustomTitlebar(false);
    EXPECT_TRUE(bar.Enabled());
    EXPECT_TRUE(form->TitlebarControl()->Visible());
}

// Switched off before the form is completed, the bar must not be set up by the first show.
// Switching it on later, with the window already visible, has to bring back both the bar and its
// panel.
TEST(KitFormTitleBar, ADisabledTitleBarStaysOffWhenShown)
{
    TOwnedPtr<TKitProbe> form(new TKitProbe(nullptr));
    form->SetDisableCustomTitlebar(true);
    form->AfterConstruction();
    EXPECT_FALSE(form->CustomTitleBar()->Enabled());
    ShowAndSettle(*form);
    EXPECT_FALSE(form->CustomTitleBar()->Enabled());
    EXPECT_FALSE(form->TitlebarInitialized());
    EXPECT_FALSE(form->TitlebarControl()->Visible());
    form->SetDisableCustomTitlebar(false);
    EXPECT_TRUE(form->CustomTitleBar()->Enabled());
    EXPECT_TRUE(form->TitlebarControl()->Visible());
    EXPECT_TRUE(form->TitlebarControl()->Enabled());
}

// ---- moving ----

TEST(KitFormMove, ARefusedMoveNeverHappensAndAnAllowedOneIsReported)
{
    TOwnedPtr<TKitProbe> form = MakeKitForm();
    auto* child = new TKitChild(form.get());
    child->SetParent(form.get());
    form->SetBounds(100, 100, 520, 360);
    form->HandleNeeded();
    form->MoveRule = [](POINT&) { return false; };
    // The form has just been placed and its window made, which may have counted as moves.
    form->Moves = 0;
    // The size is unchanged, so this request is purely a move and the refusal covers all of it.
    form->SetBounds(300, 200, 520, 360);
    RECT r;
    GetWindowRect(form->Handle(), &r);
    // Asks the window and not the form's own properties, since a refused move must never reach the
    // screen.
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(form->Moves, 0);
    EXPECT_TRUE(std::count(child->Messages.begin(), child->Messages.end(), WM_FORM_MOVED) == 0);
    // An empty rule hands the decision back to QNForm, which allows the move.
    form->MoveRule = nullptr;
    form->SetBounds(300, 200, 520, 360);
    GetWindowRect(form->Handle(), &r);
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(form->Moves, 1);
    // The child's list is never cleared, so this single message is the total for the whole test:
    // the refused move added none, and the allowed one was not sent twice.
    EXPECT_EQ(std::count(child->Messages.begin(), child->Messages.end(), WM_FORM_MOVED), 1);
}

// Full screen drops the border and the custom title bar, so the way back has to restore three
// things: the bounds, the border style and the bar with its panel.
TEST(KitFormScreen, FullScreenTakesTheMonitorAndComesBack)
{
    TOwnedPtr<TKitProbe> form = MakeKitForm();
    form->SetBounds(100, 100, 600, 400);
    ShowAndSettle(*form);
    const RECT before = form->BoundsRect();
    form->SetFullScreen(true);
    PumpIdle();
    // Looked up from the window itself, so the comparison holds on whichever monitor the form went
    // full screen.
    const RECT monitor = Screen().MonitorFromWindow(form->Handle()).BoundsRect;
    RECT r;
    GetWindowRect(form->Handle(), &r);
    EXPECT_TRUE(EqualRect(&r, &monitor));
    EXPECT_EQ(form->BorderStyle(), TFormBorderStyle::None);
    EXPECT_FALSE(form->CustomTitleBar()->Enabled());
    EXPECT_FALSE(form->TitlebarControl()->Visible());

    form->SetFullScreen(false);
    PumpIdle();
    GetWindowRect(form->Handle(), &r);
    // Compared with the bounds taken after the form had settled, so the restored rectangle must
    // match to the pixel.
    EXPECT_TRUE(EqualRect(&r, &before));
    EXPECT_EQ(form->BorderStyle(), TFormBorderStyle::Sizeable);
    EXPECT_TRUE(form->CustomTitleBar()->Enabled());
    EXPECT_TRUE(form->TitlebarControl()->Visible());
}

// ---- shade ----

TEST(KitFormShade, UsersAreCountedItFollowsTheSizeKeepsTheFocusAndWillNotClose)
{
    TOwnedPtr<TKitProbe> form = MakeKitForm();
    form->SetBounds(100, 100, 600, 400);
    ShowAndSettle(*form);
    TForm* shade = form->Smoke();

    // Two users stand for two open dialogs: the shade is shown for the first and may go only with
    // the last.
    form->AddSmokeUser();
    form->AddSmokeUser();
    EXPECT_TRUE(form->SmokeEffect());
    ASSERT_TRUE(shade->HandleAllocated());
    EXPECT_TRUE(IsWindowVisible(shade->Handle()));
    BYTE alpha = 0;
    DWORD flags = 0;
    // Read from the window, because the blend value of a hidden form says nothing about what is
    // applied on screen.
    ASSERT_TRUE(GetLayeredWindowAttributes(shade->Handle(), nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 150);
    EXPECT_EQ(shade->Color(), clBlack);
    // Over the whole client area, on top of the other children, and it follows the size.
    EXPECT_EQ(shade->BoundsRect().right, form->ClientRect().right);
    EXPECT_EQ(shade->BoundsRect().bottom, form->ClientRect().bottom);
    // The last entry in the list is the topmost child, and the shade has to cover all the others.
    EXPECT_EQ(form->ControlList().back(), shade);
    form->SetBounds(100, 100, 700, 450);
    EXPECT_EQ(shade->Width(), form->ClientWidth());
    EXPECT_EQ(shade->Height(), form->ClientHeight());
    // Shaded, the form keeps its size.
    MINMAXINFO mm{};
    SendMessageW(form->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    // The structure went in zeroed, and both limits come back as the current size, 700 by 450, so
    // the user can't resize a form that is shaded.
    EXPECT_EQ(mm.ptMinTrackSize.x, 700);
    EXPECT_EQ(mm.ptMaxTrackSize.y, 450);
    // Activated, the form gives the keyboard to the shade.
    SendMessageW(form->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    // With the focus on the shade, keys can't reach the controls beneath it.
    EXPECT_EQ(GetFocus(), shade->Handle());
    // It refuses to close while it is on.
    EXPECT_FALSE(shade->CloseQuery());
    // Sent straight to the shade, as a close from the keyboard would be; the refusal must hold on
    // this path as well as in CloseQuery.
    SendMessageW(shade->Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindowVisible(shade->Handle()));

    form->RemoveSmokeUser();   // one dialog of two closed
    EXPECT_TRUE(form->SmokeEffect());
    EXPECT_TRUE(IsWindowVisible(shade->Handle()));
    form->RemoveSmokeUser();
    EXPECT_FALSE(form->SmokeEffect());
    EXPECT_FALSE(IsWindowVisible(shade->Handle()));
    // A hidden window must not keep the focus, or the keyboard would seem dead after the last
    // dialog.
    EXPECT_NE(GetFocus(), shade->Handle());
    EXPECT_TRUE(shade->CloseQuery());
    form->RemoveSmokeUser();   // one too many changes nothing
    EXPECT_EQ(form->SmokeUsers(), 0);
    MINMAXINFO free{};
    // Filled in beforehand: if the form still fixed its size, 9999 would be overwritten.
    // Unchanged, it shows that the size is free again.
    free.ptMaxTrackSize = POINT{9999, 9999};
    SendMessageW(form->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&free));
    EXPECT_EQ(free.ptMaxTrackSize.x, 9999);
}

// ---- dialogs ----

namespace {
// A settled 700 by 500 parent and a 300 by 200 dialog that has not been shown. Dialog is declared
// after Parent and so destroyed first, while its owner still exists.
struct DialogScene {
    TOwnedPtr<TKitProbe> Parent;
    TOwnedPtr<QNDialogForm> Dialog;
    DialogScene()
    {
        Parent = MakeKitForm();
        Parent->SetBounds(100, 80, 700, 500);
        ShowAndSettle(*Parent);
        Dialog = MakeKitForm<QNDialogForm>(Parent.get());
        Dialog->SetBorderStyle(TFormBorderStyle::Single);
        Dialog->SetBorderIcons(biSystemMenu);
        Dialog->SetBounds(0, 0, 300, 200);
    }
};
} // namespace

// The dialog and its parent share a centre, and the tie works both ways: showing centres the
// dialog on the parent, and dragging it afterwards moves the parent. The link holds only while the
// dialog is visible and the parent is not maximised.
TEST(KitDialog, ItCentresOverItsParentAndDragsTheParentAlong)
{
    DialogScene s;
    EXPECT_EQ(s.Dialog->DialogParent(), s.Parent.get());
    EXPECT_TRUE(s.Dialog->AutoCenter());
    EXPECT_EQ(GetWindow(s.Dialog->Handle(), GW_OWNER), s.Parent->Handle());
    // Not shown yet: moving it leaves the parent where it is.
    s.Dialog->SetBounds(10, 10, 300, 200);
    EXPECT_EQ(s.Parent->Left(), 100);

    ShowAndSettle(*s.Dialog);
    RECT r;
    GetWindowRect(s.Dialog->Handle(), &r);
    // With the parent at (100,80) this gives left 100 + 200 = 300 and top 80 + 150 = 230, not the
    // (10,10) set before.
    EXPECT_EQ(r.left, 100 + (700 - 300) / 2);
    EXPECT_EQ(r.top, 80 + (500 - 200) / 2);
    EXPECT_TRUE(s.Dialog->CanMoveParent());

    // Dragged, it takes the parent along, centre on centre.
    s.Dialog->SetBounds(r.left + 40, r.top + 25, 300, 200);
    PumpIdle();
    RECT p;
    GetWindowRect(s.Parent->Handle(), &p);
    // The dialog now stands at (340,255), so its centre is (490,355). Taking half the parent's 700
    // by 500 from that gives (140,105), the same shift of 40 and 25 as the dialog's.
    EXPECT_EQ(p.left, 140);
    EXPECT_EQ(p.top, 105);
    EXPECT_EQ(s.Parent->Width(), 700);

    // With the parent maximised the dialog goes back to the parent's centre.
    s.Parent->SetWindowState(TWindowState::Maximized);
    // The window manager may carry this out later, so the test waits for the real state before it
    // reads the rectangle.
    ASSERT_TRUE(PumpUntil([&] { return IsZoomed(s.Parent->Handle()) != FALSE; }));
    PumpIdle();
    RECT maximised;
    GetWindowRect(s.Parent->Handle(), &maximised);
    s.Dialog->SetBounds(20, 20, 300, 200);
    PumpIdle();
    GetWindowRect(s.Dialog->Handle(), &r);
    // A maximised parent can't follow, so the move to (20,20) is undone and the dialog is centred
    // again on the parent's present rectangle.
    EXPECT_EQ(r.left, maximised.left + ((maximised.right - maximised.left) - 300) / 2);
    EXPECT_EQ(r.top, maximised.top + ((maximised.bottom - maximised.top) - 200) / 2);
    RECT still;
    GetWindowRect(s.Parent->Handle(), &still);
    EXPECT_TRUE(EqualRect(&still, &maximised));

    s.Dialog->Hide();
    EXPECT_FALSE(s.Dialog->CanMoveParent());
}

// Each modal dialog adds one smoke user to its parent for as long as it runs and must take it back
// whether it ends normally or by an exception. A user left behind would keep the parent shaded and
// its size fixed.
TEST(KitDialog, ModalDialogsShadeTheirParentCountedAndUndoItOnEveryWayOut)
{
    DialogScene s;
    TOwnedPtr<QNDialogForm> second = MakeKitForm<QNDialogForm>(s.Parent.get());
    second->SetBounds(0, 0, 200, 120);
    std::vector<int> usersSeen;
    bool shadedAfterSecond = false;
    second->OnShow = [&](TObject*) {
        usersSeen.push_back(s.Parent->SmokeUsers());
        // Setting the result while the dialog is being shown ends its modal loop at once, so the
        // test needs no user input.
        second->SetModalResult(mrOk);
    };
    s.Dialog->OnShow = [&](TObject*) {
        usersSeen.push_back(s.Parent->SmokeUsers());
        EXPECT_TRUE(s.Parent->SmokeEffect());
        // Runs inside the first dialog's own modal loop, so both are open on the same parent; this
        // is what makes the recorded counts 1 and then 2.
        EXPECT_EQ(second->ShowModal(), mrOk);
        shadedAfterSecond = s.Parent->SmokeEffect();
        s.Dialog->SetModalResult(mrYes);
    };
    EXPECT_EQ(s.Dialog->ShowModal(), mrYes);
    EXPECT_EQ(usersSeen, (std::vector<int>{1, 2}));
    EXPECT_TRUE(shadedAfterSecond);   // the second dialog's end left the first one's shade
    EXPECT_FALSE(s.Parent->SmokeEffect());
    EXPECT_EQ(s.Parent->SmokeUsers(), 0);
    // Centring changes the position setting only for the run; the dialog gets its own setting
    // back.
    EXPECT_EQ(s.Dialog->Position(), TPosition::Designed);

    // An error on the way still takes the shade away.
    s.Dialog->OnShow = [](TObject*) { throw EInvalidOperation(L"the dialog failed to show"); };
    // The error must come through to the caller, with the count already back at 0 when it arrives.
    EXPECT_THROW(s.Dialog->ShowModal(), EInvalidOperation);
    EXPECT_FALSE(s.Parent->SmokeEffect());
    EXPECT_EQ(s.Parent->SmokeUsers(), 0);

    // Without the option, or without a kit parent, nothing is shaded.
    s.Dialog->SetAutoSmoke(false);
    s.Dialog->OnShow = [&](TObject*) {
        EXPECT_FALSE(s.Parent->SmokeEffect());
        s.Dialog->SetModalResult(mrOk);
    };
    EXPECT_EQ(s.Dialog->ShowModal(), mrOk);
}

// ---- the kit's title-bar panel ----

TEST(KitTitleBarPanel, ItColoursItselfPassesThemeUpdatesAndBroadcastsTheFormMessages)
{
    TOwnedPtr<TKitProbe> form = MakeKitForm();
    auto* panel = dynamic_cast<QNTitleBarPanel*>(form->TitlebarControl());
    ASSERT_NE(panel, nullptr);
    auto* child = new TKitChild(form.get());
    // The panel is the parent and the form only the owner: theme updates and messages reach this
    // child by way of the panel.
    child->SetParent(panel);
    form->HandleNeeded();

    EXPECT_EQ(panel->Background(), TColor(0xF3F3F3));
    EXPECT_TRUE(panel->IsContainer());
    panel->CustomColors()->SetLightBackGround(0x00AA00);
    panel->CustomColors()->SetEnabled(true);   // a table change re-themes its owner
    EXPECT_EQ(panel->Background(), TColor(0x00AA00));
    EXPECT_EQ(child->Updates, 2);   // each table setter re-themes the owner
    panel->SetEnabled(false);
    // Called by hand after SetEnabled(false) to refresh the colours; passing false keeps the
    // child's count at 2.
    panel->UpdateTheme(false);
    EXPECT_EQ(panel->DrawColors().ForeGround(), TColor(0x808080));
    EXPECT_EQ(panel->Background(), TColor(0xF3F3F3));   // a disabled panel ignores its table
    EXPECT_EQ(child->Updates, 2);
    panel->SetEnabled(true);
    panel->UpdateTheme(true);
    EXPECT_EQ(child->Updates, 3);
    EXPECT_TRUE(child->LastChildren);

    // Messages 0x600 to 0x7F4 go on to the controls in the title bar.
    child->Messages.clear();
    // Both ends of the range are sent along with their outer neighbours 0x5FF and 0x7F5. The child
    // records those too if they arrive, so their absence from the list is a real result.
    for (UINT msg : {0x5FFu, 0x600u, 0x601u, 0x700u, 0x7F4u, 0x7F5u}) SendMessageW(panel->Handle(), msg, 0, 0);
    EXPECT_EQ(child->Messages, (std::vector<UINT>{0x600, 0x601, 0x700, 0x7F4}));
    // The form's own move reaches them through the panel.
    child->Messages.clear();
    form->SetBounds(form->Left() + 10, form->Top(), form->Width(), form->Height());
    // Exactly one: the form must not also send the message directly to controls that already get
    // it from the panel.
    EXPECT_EQ(std::count(child->Messages.begin(), child->Messages.end(), WM_FORM_MOVED), 1);
}

// Whether the panel paints depends on the height of the form's title bar: at 1 pixel, or with the
// bar off, OnPaint must not run.
TEST(KitTitleBarPanel, ItPaintsOnlyAsACaptionThatShows)
{
    TOwnedPtr<TKitProbe> form = MakeKitForm();
    auto* panel = dynamic_cast<QNTitleBarPanel*>(form->TitlebarControl());
    ASSERT_NE(panel, nullptr);
    int paints = 0;
    panel->OnPaint = [&](TObject*) { ++paints; };
    form->SetBounds(100, 100, 500, 300);
    ShowAndSettle(*form);
    // UpdateWindow makes the paint happen before it returns, so the count belongs to this request
    // alone and no pumping is needed.
    auto repaint = [&] {
        paints = 0;
        InvalidateRect(panel->Handle(), nullptr, FALSE);
        UpdateWindow(panel->Handle());
        return paints;
    };
    EXPECT_EQ(repaint(), 1);
    form->CustomTitleBar()->SetHeight(1);
    EXPECT_EQ(panel->Height(), 1);
    EXPECT_EQ(repaint(), 0);
    form->CustomTitleBar()->SetHeight(31);
    EXPECT_EQ(repaint(), 1);
    form->CustomTitleBar()->SetEnabled(false);   // the form's title bar is gone: 0 high
    // Switching the bar off leaves the panel 31 high, so its own height can't be what stops the
    // painting.
    EXPECT_EQ(panel->Height(), 31);
    EXPECT_EQ(repaint(), 0);
}

// The panel and the shade are ordinary components that a program may free. The form has to forget
// them at once, in its own pointers and in the title bar's Control, and go on working without
// them.
TEST(KitForm, TheFormOutlivesAPanelAndAShadeThatTheProgramFreedFirst)
{
    TOwnedPtr<TKitProbe> form = MakeKitForm();
    form->TitlebarControl()->Free();
    form->Smoke()->Free();
    EXPECT_EQ(form->TitlebarControl(), nullptr);
    EXPECT_EQ(form->Smoke(), nullptr);
    EXPECT_EQ(form->CustomTitleBar()->Control(), nullptr);
    ShowAndSettle(*form);
    // This call and the ones after it are those that would use the shade or the panel: shading, a
    // theme update, and the activation that normally gives the shade the focus.
    form->AddSmokeUser();
    form->UpdateTheme(true);
    SendMessageW(form->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    form->RemoveSmokeUser();
    EXPECT_TRUE(form->CustomTitleBar()->Enabled());
    EXPECT_TRUE(FormsTest::ErrorMessages().empty());
}
