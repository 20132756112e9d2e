// The themed panel and the kit tooltips on real windows: the panel's colours, its accent bar and
// theme updates; the tooltip's size and colours in both themes, "&" drawn as measured, its window
// styles; and the platform's hint machinery showing the kit tooltip of the theme over a control.
#include <gtest/gtest.h>
#include <string>
#include "Application.h"
#include "ControlsSupport.h"
#include "CountedWaits.h"
#include "DesktopInput.h"
#include "Hints.h"
#include "Quen.Forms.h"
#include "Quen.Panels.h"
#include "Quen.ThemeManager.h"
#include "StdControls.h"

using namespace Quen::Panels;
using ControlsTest::NearColor;
using ControlsTest::PumpUntil;
using ControlsTest::ScreenPixel;
using Platform::TOwnedPtr;

namespace {

class PanelsAndTooltips : public ControlsTest::KitControls {
protected:
    void SetUp() override
    {
        TestSupport::PointerAway();
        UseTheme(false);
    }
    void TearDown() override
    {
        Platform::Hints().Cancel();
        UseTheme(false);
    }
    static void UseTheme(bool dark)
    {
        Quen::ThemeManager::ThemeManager().SetDarkThemeMode(dark ? Quen::ThemeManager::QNDarkSetting::ForceDark
                                                                 : Quen::ThemeManager::QNDarkSetting::ForceLight);
    }
};

// The text's extent as the tooltip's font wraps it.
SIZE TextExtent(QNCustomTooltip& tip, const std::wstring& text, int maxWidth)
{
    tip.HandleNeeded();
    Platform::TCanvas& c = tip.Canvas();
    c.Font().Assign(*tip.Font());
    RECT r{0, 0, maxWidth, 0};
    // DT_CALCRECT draws nothing and writes the size into r; the width passed in is the wrapping
    // limit, and a shorter text narrows it. DT_NOPREFIX counts each "&" as a character. As r
    // starts at 0,0, its right and bottom are the width and height.
    c.TextRect(r, text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return SIZE{r.right, r.bottom};
}

} // namespace

TEST_F(PanelsAndTooltips, APanelShowsTheThemesColoursAndReThemesItsKitChildren)
{
    auto& tm = Quen::ThemeManager::ThemeManager();
    for (bool dark : {false, true}) {
        UseTheme(dark);
        auto form = ControlsTest::ShownForm(300, 200);
        auto* panel = new QNPanel(form.get());
        panel->SetParent(form.get());
        panel->SetBounds(0, 0, 300, 100);
        EXPECT_EQ(panel->Color(), tm.SystemColor->BackGround()) << dark;
        EXPECT_EQ(panel->Font()->Color(), tm.SystemColor->ForeGround()) << dark;
        EXPECT_TRUE(panel->ParentColor());
        panel->SetBackgroundColor(Quen::Types::QNBackgroundColor::Background);   // unchanged: nothing
        EXPECT_TRUE(panel->ParentColor());
        // Choosing another background than the inherited one must detach the panel from its
        // parent's colour, or the form's colour would replace it.
        panel->SetBackgroundColor(Quen::Types::QNBackgroundColor::Content);
        EXPECT_FALSE(panel->ParentColor());
        EXPECT_EQ(panel->Color(), tm.SystemColor->BackGroundInterior()) << dark;
        EXPECT_EQ(panel->Background(), tm.SystemColor->BackGroundInterior()) << dark;
        // Gives the panel time to paint, since the next check reads the pixel at its centre from
        // the screen.
        ControlsTest::Pump(30);
        EXPECT_TRUE(NearColor(ScreenPixel(panel->Handle(), 150, 50), tm.SystemColor->BackGroundInterior())) << dark;
    }

    // The custom table's pair of the theme; UpdateTheme(false) leaves the children alone.
    UseTheme(false);
    auto form = ControlsTest::ShownForm(300, 200);
    auto* panel = new QNPanel(form.get());
    panel->SetParent(form.get());
    auto* child = new ControlsTest::TProbe(form.get());
    child->SetParent(panel);
    child->SetBounds(10, 10, 20, 20);
    // Taken after parenting, which may already have updated the child; the checks below count from
    // here.
    const int before = child->ThemeUpdates;
    panel->UpdateTheme(false);
    EXPECT_EQ(child->ThemeUpdates, before);
    panel->UpdateTheme(true);
    EXPECT_EQ(child->ThemeUpdates, before + 1);
    panel->CustomColors()->SetLightBackGround(0x00336699);
    panel->CustomColors()->SetEnabled(true);   // notifies the panel, which re-themes with its children
    EXPECT_EQ(panel->Color(), Quen::Colors::TColor(0x00336699));
    // Asks for at least one more update, not an exact number, as the two setters may notify more
    // than once.
    EXPECT_GT(child->ThemeUpdates, before + 1);
}

TEST_F(PanelsAndTooltips, TheAccentBarStandsTenPixelsInside)
{
    auto& tm = Quen::ThemeManager::ThemeManager();
    auto form = ControlsTest::ShownForm(300, 200);
    auto* panel = new QNPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBounds(0, 0, 200, 100);
    ControlsTest::Pump(30);
    struct Case {
        int Width;
        RECT Bar;
    };
    // The bar runs from 10 to 10 + Width across and from 10 to 100 - 10 = 90 down, so width 8 ends
    // at 18 and width 4 at 14. The wide case comes first on purpose of the check at right + 2: for
    // width 4 that is x = 16, inside the former 8-pixel bar, so it also shows that the old strip
    // was repainted.
    for (const Case c : {Case{8, {10, 10, 18, 90}}, Case{4, {10, 10, 14, 90}}}) {
        panel->SetAccentLineWidth(c.Width);
        panel->SetAccentLine(true);
        ControlsTest::Pump(30);
        const RECT r = panel->AccentLineRect();
        EXPECT_TRUE(EqualRect(&r, &c.Bar)) << c.Width;
        const HWND h = panel->Handle();
        EXPECT_TRUE(NearColor(ScreenPixel(h, (c.Bar.left + c.Bar.right) / 2, 50), tm.SystemColor->Accent())) << c.Width;
        EXPECT_TRUE(NearColor(ScreenPixel(h, c.Bar.right + 2, 50), panel->Color())) << c.Width;
        // y = 5 and y = 95 lie in the ten-pixel margins above and below the bar.
        EXPECT_TRUE(NearColor(ScreenPixel(h, 14, 5), panel->Color())) << c.Width;
        EXPECT_TRUE(NearColor(ScreenPixel(h, 14, 95), panel->Color())) << c.Width;
    }
    panel->SetAccentLine(false);
    ControlsTest::Pump(30);
    // x = 12 was inside the 4-pixel bar of the last round, so the panel's colour there means the
    // bar was erased.
    EXPECT_TRUE(NearColor(ScreenPixel(panel->Handle(), 12, 50), panel->Color()));
}

TEST_F(PanelsAndTooltips, TooltipSizeWindowStylesAndColours)
{
    struct Case {
        bool Dark;
        Quen::Colors::TColor Back, Border, Text;
    };
    for (const Case c : {Case{false, 0xF3F3F3, 0xFBFBFB, 0x202020}, Case{true, 0x202020, 0x2B2B2B, 0xF3F3F3}}) {
        TOwnedPtr<QNCustomTooltip> tip(c.Dark ? static_cast<QNCustomTooltip*>(new QNDarkTooltip(nullptr))
                                              : static_cast<QNCustomTooltip*>(new QNLightTooltip(nullptr)));
        EXPECT_EQ(tip->BackColor, c.Back);
        EXPECT_EQ(tip->BorderColor, c.Border);
        const std::wstring hint = L"Removes the program";
        const SIZE text = TextExtent(*tip, hint, 300);
        RECT r = tip->CalcHintRect(300, hint);
        // 18 is 7 of padding and 2 of border on each side; the height's 14 is 5 and 2 on each
        // side. Without a border the extras drop to 14 and 10, as checked next.
        EXPECT_EQ(r.right, text.cx + 18);
        EXPECT_EQ(r.bottom, text.cy + 14);
        tip->BorderThickness = 0;
        r = tip->CalcHintRect(300, hint);
        EXPECT_EQ(r.right, text.cx + 14);
        EXPECT_EQ(r.bottom, text.cy + 10);
        // Back to 2 before the window is shown: the size and the pixel positions below count on
        // that border.
        tip->BorderThickness = 2;

        r = tip->CalcHintRect(300, hint);
        // The calculated rectangle starts at 0,0, so it is moved to a place on the screen with its
        // size kept.
        OffsetRect(&r, 100, 100);
        tip->ActivateHint(r, hint);
        ControlsTest::Pump(50);
        const HWND h = tip->Handle();
        EXPECT_FALSE(GetWindowLongW(h, GWL_STYLE) & WS_BORDER);
        // The shadow is a style of the window class, not of the window, hence GetClassLongW.
        EXPECT_TRUE(GetClassLongW(h, GCL_STYLE) & CS_DROPSHADOW);
        const int w = r.right - r.left, ht = r.bottom - r.top;
        EXPECT_TRUE(NearColor(ScreenPixel(h, w / 2, 0), c.Border)) << c.Dark;
        EXPECT_TRUE(NearColor(ScreenPixel(h, w / 2, ht - 1), c.Border)) << c.Dark;
        // x = 4 is past the 2-pixel border and before the text, which starts at 2 + 7 = 9, so
        // nothing but background is there.
        EXPECT_TRUE(NearColor(ScreenPixel(h, 4, ht / 2), c.Back)) << c.Dark;
        int textPixels = 0;
        // Scans the area inside border and padding. Smoothed glyphs have few pixels of the full
        // text colour, so near matches count and a little over 20 is enough.
        for (int x = 9; x < w - 9; ++x)
            for (int y = 7; y < ht - 7; ++y) textPixels += NearColor(ScreenPixel(h, x, y), c.Text, 40);
        EXPECT_GT(textPixels, 20) << c.Dark;
    }

    TOwnedPtr<QNLightTooltip> flat(new QNLightTooltip(nullptr));
    // Set before ActivateHint, ahead of any use of the handle here. Windows of one class share its
    // style, so this tooltip cannot use a class registered with the shadow.
    flat->ShowShadow = false;
    flat->ActivateHint(RECT{100, 100, 200, 130}, L"Flat");
    EXPECT_FALSE(GetClassLongW(flat->Handle(), GCL_STYLE) & CS_DROPSHADOW);
    EXPECT_FALSE(GetWindowLongW(flat->Handle(), GWL_STYLE) & WS_BORDER);
}

TEST_F(PanelsAndTooltips, AnAmpersandIsDrawnAsItIsMeasured)
{
    TOwnedPtr<QNLightTooltip> tip(new QNLightTooltip(nullptr));
    // Sixteen ampersands make the difference plain: with prefix processing eight would be drawn.
    const std::wstring hint(16, L'&');
    RECT r = tip->CalcHintRect(400, hint);
    OffsetRect(&r, 100, 100);
    tip->ActivateHint(r, hint);
    ControlsTest::Pump(50);
    const HWND h = tip->Handle();
    const int w = r.right - r.left, ht = r.bottom - r.top;
    // The leftmost and rightmost columns holding text colour; x only grows, so first is set once
    // and last is overwritten up to the end.
    int first = -1, last = -1;
    for (int x = 0; x < w; ++x)
        for (int y = 7; y < ht - 7; ++y)
            if (NearColor(ScreenPixel(h, x, y), 0x202020, 60)) {
                if (first < 0) first = x;
                last = x;
            }
    // Without any text pixel both stay -1 and the width below would come out as 1, which means
    // nothing.
    ASSERT_GE(first, 0);
    // Prefix processing would draw half as many characters ("&&" is one "&").
    const int drawn = last - first + 1;
    // w - 18 is the measured text width. If it is 160, more than 120 must be drawn; halved text
    // would cover about 80 and fail.
    EXPECT_GT(drawn, (w - 18) * 3 / 4) << drawn << " of " << w - 18;
}

// The title bar's Close button shows its name in the kit's tooltip when the pointer rests on it,
// like the kit's buttons; the rest of the caption shows none, and leaving the button hides it.
TEST_F(PanelsAndTooltips, TheTitleBarsCloseButtonShowsItsNameInTheKitTooltip)
{
    Platform::Hints().Settings().HintPause = 100;
    TOwnedPtr<Quen::Forms::QNForm> form(Platform::NewForm<Quen::Forms::QNForm>(nullptr));
    form->SetCaption(L"Varn's Orbitune Uninstaller");
    form->SetBorderStyle(Platform::TFormBorderStyle::Single);
    form->SetBorderIcons(Platform::biSystemMenu);
    form->SetBounds(0, 0, 400, 200);
    UseTheme(false);
    form->Show();
    SetWindowPos(form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ControlsTest::Pump(30);
    Platform::TTitleBar& bar = *form->CustomTitleBar();
    const RECT close = bar.ButtonRect(Platform::TCaptionButton::Close);
    ASSERT_FALSE(IsRectEmpty(&close));
    const POINT onClose = form->ClientToScreen(POINT{(close.left + close.right) / 2, (close.top + close.bottom) / 2});
    const POINT onCaption = form->ClientToScreen(POINT{60, (close.top + close.bottom) / 2});

    SetCursorPos(onCaption.x, onCaption.y);
    ASSERT_TRUE(TestSupport::PumpPastTimer(300));   // three times the pause before a hint
    EXPECT_EQ(Platform::Hints().Shown(), nullptr) << "the caption has no tooltip";
    SetCursorPos(onClose.x, onClose.y);
    ASSERT_TRUE(PumpUntil([] { return Platform::Hints().Shown() != nullptr; }, 3000));
    Platform::THintWindow* shown = Platform::Hints().Shown();
    EXPECT_NE(dynamic_cast<QNLightTooltip*>(shown), nullptr);
    EXPECT_EQ(shown->Caption(), L"Close");
    // To the caption beside it: the hint goes, though the window under the pointer is the same.
    SetCursorPos(onCaption.x, onCaption.y);
    ASSERT_TRUE(PumpUntil([] { return Platform::Hints().Shown() == nullptr; }, 2000));
    TestSupport::PointerAway();
    ControlsTest::Pump(100);
    Platform::Hints().Settings().HintPause = 500;
}

TEST_F(PanelsAndTooltips, RestingOverAControlShowsTheKitTooltipOfTheThemeAndAClickHidesIt)
{
    Platform::Hints().Settings().HintPause = 100;
    for (bool dark : {false, true}) {
        // A kit form's theme update chooses the class.
        TOwnedPtr<Quen::Forms::QNForm> form(Platform::NewForm<Quen::Forms::QNForm>(nullptr));
        form->SetBorderStyle(Platform::TFormBorderStyle::None);
        form->SetBounds(0, 0, 300, 200);
        UseTheme(dark);
        form->UpdateTheme(true);
        auto* button = new Platform::TButton(form.get());
        button->SetParent(form.get());
        button->SetBounds(50, 50, 120, 40);
        button->SetCaption(L"Remove");
        button->SetHint(L"Removes Varn's Orbitune & its data");
        button->SetShowHint(true);
        form->Show();
        SetWindowPos(form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ControlsTest::Pump(30);

        POINT over = button->ClientToScreen(POINT{60, 20});
        SetCursorPos(over.x, over.y);
        ASSERT_TRUE(PumpUntil([] { return Platform::Hints().Shown() != nullptr; }, 3000)) << dark;
        Platform::THintWindow* shown = Platform::Hints().Shown();
        if (dark) EXPECT_NE(dynamic_cast<QNDarkTooltip*>(shown), nullptr);
        else EXPECT_NE(dynamic_cast<QNLightTooltip*>(shown), nullptr);
        EXPECT_EQ(shown->Caption(), L"Removes Varn's Orbitune & its data");
        const RECT expected = shown->CalcHintRect(Platform::Hints().Settings().HintMaxWidth, shown->Caption());
        EXPECT_EQ(shown->Width(), expected.right);
        EXPECT_EQ(shown->Height(), expected.bottom);
        EXPECT_NE(GetActiveWindow(), shown->Handle()) << "the hint never takes the activation";

        // Leaving the control hides it; back over it, it shows again.
        TestSupport::PointerAway();
        ASSERT_TRUE(PumpUntil([] { return Platform::Hints().Shown() == nullptr; }, 2000));
        SetCursorPos(over.x, over.y);
        ASSERT_TRUE(PumpUntil([] { return Platform::Hints().Shown() != nullptr; }, 3000));

        // A click hides it, and it does not come back while the pointer stays.
        PostMessageW(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 20));
        PostMessageW(button->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(60, 20));
        ASSERT_TRUE(PumpUntil([] { return Platform::Hints().Shown() == nullptr; }, 2000));
        ASSERT_TRUE(TestSupport::PumpPastTimer(300));   // three times the pause before a hint
        EXPECT_EQ(Platform::Hints().Shown(), nullptr);
        TestSupport::PointerAway();
        ControlsTest::Pump(100);
    }
    Platform::Hints().Settings().HintPause = 500;
}
