// Photographs of every kind of button in every state (normal, hover, pressed, disabled, focused,
// checked) in the light and the dark theme, taken from the screen: build/bin/buttons_light.png and
// buttons_dark.png. The test checks the colours that matter in them; a person looks at the rest.
#include <algorithm>
#include <string>
#include <vector>
#include "ClientAnimations.h"
#include "ControlsSupport.h"
#include "Quen.Button.h"
#include "Quen.Layouts.h"
#include "Runtime.h"
#include "Strings.h"
#include "TestDriver.h"
#include "Varn.Windows.h"
#include "WindowPixels.h"

using namespace Platform;
using namespace ControlsTest;
using Quen::Button::QNButton;
using Quen::Colors::QNControlState;
using Quen::Types::QNButtonKind;
using Quen::Types::QNDetailType;

namespace {

// Brings SetInteraction into the public part, so that the test can put a button into the hover or
// pressed look without moving the mouse.
class TShotButton : public QNButton {
public:
    using QNButton::QNButton;
    using Quen::Controls::QNWindowsControl::SetInteraction;
};

// One line of the sheet. The label is drawn beside the row, the text goes on the buttons, and
// setup may be empty. The strings are kept as bare pointers, so they have to be literals or
// outlive the row.
struct Row {
    const wchar_t* label;
    QNButtonKind kind;
    const wchar_t* text;
    std::function<void(QNButton&)> setup;
};

// The position in this list is the column number. Photograph sets the looks up by that number (1
// hover, 2 pressed, 3 disabled, 4 focused, 5 checked), so a change of order here needs the same
// change there and in the pixel checks.
const wchar_t* const States[] = {L"normal", L"hover", L"pressed", L"disabled", L"focused", L"checked"};
// With the 13 rows below, the picture is 120 + 6 * 150 = 1020 wide and 25 + 13 * 45 = 610 high.
constexpr int StateCount = 6, LabelWidth = 120, CellWidth = 150, CellHeight = 45, HeaderHeight = 25;

// The test addresses rows by number: 0 is Normal, 1 Accent, and 2 to 4 are the toggle, the flat
// toggle and the drop-down with text. Rows added after those leave its checks valid; one put in
// before them shifts what is checked.
std::vector<Row> Rows()
{
    // Makes a setup function for a glyph. The inner function captures the pointer by value, so it
    // still works after this call has returned.
    auto icon = [](const wchar_t* glyph) {
        return [glyph](QNButton& b) {
            b.Image()->SetSelectSegoe(glyph);
            b.Image()->SetEnabled(true);
        };
    };
    return {
        {L"Normal", QNButtonKind::Normal, L"Normal", nullptr},
        {L"Accent", QNButtonKind::Accent, L"Accent", nullptr},
        {L"Toggle", QNButtonKind::Toggle, L"Toggle", nullptr},
        {L"FlatToggle", QNButtonKind::FlatToggle, L"Flat toggle", nullptr},
        {L"Dropdown", QNButtonKind::Dropdown, L"Menu", nullptr},
        {L"Dropdown, icon", QNButtonKind::Dropdown, L"", [icon](QNButton& b) {
             // The glyph's setup runs first, then the width of 140 given to each button is cut to
             // 70. This works because Photograph calls setup after SetBounds.
             icon(L"\uF2B7")(b);
             b.SetWidth(70);
         }},
        {L"Link", QNButtonKind::Link, L"Link", nullptr},
        {L"Flat", QNButtonKind::Flat, L"Flat", nullptr},
        {L"Icon", QNButtonKind::Normal, L"Stop", icon(L"\uEA39")},
        {L"Underline", QNButtonKind::Normal, L"Underline", [](QNButton& b) { b.SetDetail(QNDetailType::Underline); }},
        {L"Outline", QNButtonKind::Normal, L"Outline", [](QNButton& b) { b.SetDetail(QNDetailType::Outline); }},
        {L"Accent pill", QNButtonKind::Flat, L"Pill", [](QNButton& b) { b.SetLeftAccentPill(true); }},
        {L"State", QNButtonKind::Accent, L"Next", [](QNButton& b) {
             b.SetStateText(L"Success");
             b.StateImage()->SetSelectSegoe(L"\uE73E");
             b.StateImage()->SetEnabled(true);
             b.SetStateDuration(0);
             b.SetStateEnabled(true);
         }},
    };
}

// The buttons are made with Form as their owner, and Buttons just points at them. The test still
// reads their colours after the photograph, so the form is kept here along with the picture.
struct Sheet {
    TOwnedPtr<TForm> Form;
    std::unique_ptr<TBitmap> Picture;
    std::vector<std::vector<TShotButton*>> Buttons;   // [row][state]
};

// Sets every state up, photographs the form row by row (the focused button of that row has
// the focus), and writes the labels beside and above. Each cell shows its state's own colours:
// the fades between states jump to their end with the prefix's animations off, the pointer is
// away from the form (ShownForm), and each row is photographed once no button fades any more and the
// screen shows what the form drew.
Sheet Photograph(bool dark)
{
    TestSupport::TClientAnimations jump(false);
    Quen::ThemeManager::ThemeManager().SetDarkThemeMode(dark ? Quen::ThemeManager::QNDarkSetting::ForceDark
                                                             : Quen::ThemeManager::QNDarkSetting::ForceLight);
    const std::vector<Row> rows = Rows();
    const int width = LabelWidth + StateCount * CellWidth, height = HeaderHeight + int(rows.size()) * CellHeight;
    Sheet sheet;
    sheet.Form = ShownForm(width, height);
    TForm* form = sheet.Form.get();
    auto* page = new Quen::Layouts::QNLayout(form);
    page->SetAlign(TAlign::Client);
    page->SetParent(form);

    for (size_t r = 0; r < rows.size(); ++r) {
        sheet.Buttons.emplace_back();
        for (int s = 0; s < StateCount; ++s) {
            auto* b = new TShotButton(form);
            b->SetButtonKind(rows[r].kind);
            b->SetText(rows[r].text);
            b->SetTabStop(true);
            b->SetBounds(LabelWidth + s * CellWidth + 5, HeaderHeight + int(r) * CellHeight + 5, 140, 35);
            if (rows[r].setup) rows[r].setup(*b);
            b->SetParent(page);
            sheet.Buttons.back().push_back(b);
        }
    }
    page->UpdateTheme(true);
    for (auto& row : sheet.Buttons) {
        row[1]->SetInteraction(QNControlState::Hover);
        row[2]->SetInteraction(QNControlState::Press);
        row[3]->SetEnabled(false);
        row[5]->SetChecked(true);
    }
    auto settled = [&] {
        for (const auto& row : sheet.Buttons)
            if (std::any_of(row.begin(), row.end(), [](const TShotButton* b) { return b->Animating(); })) return false;
        return true;
    };

    sheet.Picture = std::make_unique<TBitmap>(width, height);
    TCanvas& out = sheet.Picture->Canvas();
    for (size_t r = 0; r < rows.size(); ++r) {
        sheet.Buttons[r][4]->SetFocus();
        EXPECT_TRUE(PumpUntil([&] {
            return sheet.Buttons[r][4]->Focused() && settled() && TestSupport::ScreenShowsWindow(form->Handle());
        }, 10000)) << "row " << r;
        auto shot = Driver::Capture(form->Handle());
        const int top = HeaderHeight + int(r) * CellHeight;
        const RECT band{0, top, width, top + CellHeight};
        out.CopyRect(band, shot->Canvas(), band);
        if (r == 0) out.CopyRect(RECT{0, 0, width, HeaderHeight}, shot->Canvas(), RECT{0, 0, width, HeaderHeight});
    }
    const TColor text = Quen::ThemeManager::ThemeManager().SystemColor->ForeGround();
    out.Font().SetName(L"Segoe UI");
    out.Font().SetHeight(-13);
    out.Font().SetColor(text);
    out.Brush().SetStyle(TBrushStyle::Clear);
    for (int s = 0; s < StateCount; ++s) out.TextOut(LabelWidth + s * CellWidth + 8, 5, States[s]);
    for (size_t r = 0; r < rows.size(); ++r) out.TextOut(6, HeaderHeight + int(r) * CellHeight + 14, rows[r].label);
    return sheet;
}

// A pixel of the photograph inside the body of a cell's button (above its caption).
TColor BodyPixel(const Sheet& sheet, int row, int state)
{
    // The point is 70 pixels in and 3 down from the button's corner: row 1, state 1 gives x = 345,
    // y = 78. The icon drop-down in row 5 is just 70 wide, so there the point falls beside the
    // button.
    return BufferPixel(*sheet.Picture, LabelWidth + state * CellWidth + 5 + 70, HeaderHeight + row * CellHeight + 5 + 3);
}

// Repeats the lowest channel in all three and compares: 0x80 gives 0x808080. A difference of 2 is
// let through for rounding.
bool Grey(TColor c) { return NearColor(c, (c & 0xFF) * 0x010101, 2); }

} // namespace

TEST_F(KitControls, EveryKindInEveryStateInBothThemes)
{
    // The program's icon font, as the program registers it at start.
    ASSERT_TRUE(Varn::Windows::LoadFontResource(L"font_segoe"));
    Quen::ThemeManager::ThemeManager().IconFont = L"Segoe Fluent Icons";
    const std::wstring bin = ExtractFilePath(ExeName());
    TColor lightNormal = 0;
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Sheet sheet = Photograph(dark);
        EXPECT_TRUE(TestSupport::SavePng(*sheet.Picture, bin + (dark ? L"buttons_dark.png" : L"buttons_light.png")));

        QNButton& normal = *sheet.Buttons[0][0];
        QNButton& accent = *sheet.Buttons[1][0];
        const TColor accentColour = accent.ButtonColors().BackgroundNone();
        EXPECT_TRUE(NearColor(BodyPixel(sheet, 0, 0), normal.ButtonColors().BackgroundNone())) << std::hex << BodyPixel(sheet, 0, 0);
        EXPECT_TRUE(NearColor(BodyPixel(sheet, 0, 1), normal.ButtonColors().BackgroundHover()));
        EXPECT_TRUE(NearColor(BodyPixel(sheet, 0, 2), normal.ButtonColors().BackgroundPress()));
        EXPECT_TRUE(NearColor(BodyPixel(sheet, 1, 0), accentColour)) << std::hex << BodyPixel(sheet, 1, 0);
        EXPECT_FALSE(NearColor(BodyPixel(sheet, 1, 1), accentColour, 4)) << "hover shades the accent";
        // Disabled: grey, the accent too.
        EXPECT_TRUE(Grey(BodyPixel(sheet, 1, 3))) << std::hex << BodyPixel(sheet, 1, 3);
        EXPECT_FALSE(Grey(accentColour));
        // Checked toggles and drop-downs take the accent.
        for (int row : {2, 3, 4}) EXPECT_TRUE(NearColor(BodyPixel(sheet, row, 5), accentColour)) << row;
        EXPECT_FALSE(NearColor(BodyPixel(sheet, 2, 0), accentColour, 4));
        // The focused one has the focus line along its left edge, in the text colour.
        const TColor line = Quen::Colors::ResolveColor(Quen::ThemeManager::ThemeManager().SystemColor->ForeGround());
        const TColor edge = BufferPixel(*sheet.Picture, LabelWidth + 4 * CellWidth + 5, HeaderHeight + 5 + 17);
        EXPECT_TRUE(NearColor(edge, line, 40)) << std::hex << edge;
        if (!dark) lightNormal = BodyPixel(sheet, 0, 0);
        else EXPECT_FALSE(NearColor(BodyPixel(sheet, 0, 0), lightNormal, 20));
    }
    Quen::ThemeManager::ThemeManager().SetDarkThemeMode(Quen::ThemeManager::QNDarkSetting::Auto);
}
