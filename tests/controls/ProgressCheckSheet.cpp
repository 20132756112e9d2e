// Photographs of the progress bar and the check box in every state, in the light and the dark
// theme, written beside the test program (progresscheck_light.png, progresscheck_dark.png) for a
// look by eye. Rows, top to bottom: bars at 0, 33 and 100, paused and error at 60, running; the
// wizard's bar (423 x 20) at 67; then check boxes checked, unchecked, mixed, disabled unchecked,
// disabled checked, checked and mixed drawn as glyphs (no animation), focused from the keyboard,
// and the wizard's option (font 21, 30 high).
#include "ProgressCheckSupport.h"
#include "Quen.CheckBox.h"
#include "Quen.Layouts.h"
#include "Quen.Progress.h"
#include "Runtime.h"
#include "Strings.h"
#include "TestDriver.h"

using namespace Platform;
using namespace ControlsTest;
using Quen::CheckBox::QNCheckBox;
using Quen::Progress::QNProgress;
using Quen::Types::QNCheckBoxState;
using Quen::Types::QNProgressKind;

namespace {

void Photograph(bool dark)
{
    Quen::ThemeManager::ThemeManager().SetDarkThemeMode(dark ? Quen::ThemeManager::QNDarkSetting::ForceDark
                                                             : Quen::ThemeManager::QNDarkSetting::ForceLight);
    // Every state drawn complete: no tick caught half grown.
    TClientAnimations animations(false);
    auto form = ShownForm(480, 540);
    auto* page = new Quen::Layouts::QNLayout(form.get());
    page->SetAlign(TAlign::Client);
    page->SetParent(form.get());

    int y = 12;
    auto bar = [&](float value, QNProgressKind kind, int width = 200) {
        auto* p = new QNProgress(form.get());
        p->SetAnimations(false);
        p->SetBounds(17, y, width, 20);
        p->SetParent(page);
        p->SetValue(value);
        p->SetProgressKind(kind);
        y += 26;
        return p;
    };
    bar(0, QNProgressKind::Normal);
    bar(33, QNProgressKind::Normal);
    bar(100, QNProgressKind::Normal);
    bar(60, QNProgressKind::Paused);
    bar(60, QNProgressKind::Error);
    QNProgress* running = bar(60, QNProgressKind::Intermediate);
    bar(67, QNProgressKind::Normal, 423);

    y += 8;
    auto box = [&](const std::wstring& text, QNCheckBoxState state) {
        auto* c = new QNCheckBox(form.get());
        c->SetBounds(17, y, 300, 30);
        c->SetText(text);
        c->SetAllowGrayed(true);
        c->SetParent(page);
        c->SetState(state);
        y += 36;
        return c;
    };
    box(L"Checked", QNCheckBoxState::Checked);
    box(L"Unchecked", QNCheckBoxState::Unchecked);
    box(L"Mixed", QNCheckBoxState::Grayed);
    box(L"Disabled, unchecked", QNCheckBoxState::Unchecked)->SetEnabled(false);
    box(L"Disabled, checked", QNCheckBoxState::Checked)->SetEnabled(false);
    for (auto [text, state] : {std::pair{L"Checked, as a glyph", QNCheckBoxState::Checked},
                               std::pair{L"Mixed, as a glyph", QNCheckBoxState::Grayed}}) {
        QNCheckBox* c = box(text, state);
        c->SetAnimationEnabled(false);   // stored only: the next paint shows it
        c->Redraw(true);
    }
    QNCheckBox* focused = box(L"Focused from the keyboard", QNCheckBoxState::Checked);
    QNCheckBox* wizard = box(L"Remove program settings and data", QNCheckBoxState::Checked);
    wizard->SetBounds(17, wizard->Top(), 423, 30);
    wizard->TextFont()->SetHeight(21);

    // Focus that arrives by Tab shows the focus line.
    wizard->SetFocus();
    form->SelectNext(wizard, false);
    ASSERT_TRUE(focused->Focused());
    // The running bar somewhere along its track.
    ASSERT_TRUE(PumpUntil([&] { return running->RunState().Offset > 40; }, 3000));

    const std::wstring path =
        ExtractFilePath(ExeName()) + (dark ? L"progresscheck_dark.png" : L"progresscheck_light.png");
    auto shot = Driver::Capture(form->Handle());
    EXPECT_TRUE(TestSupport::SavePng(*shot, path)) << Platform::ToUtf8(path);
    // The checked box shows the accent; the page its theme's colour.
    const TColor accent = Quen::ThemeManager::ThemeManager().SystemColorSet->Accent();
    int accentPixels = 0;
    const int top = 12 + 7 * 26 + 8;
    for (int yy = top; yy < top + 30; ++yy)
        for (int x = 17; x < 17 + 30; ++x) accentPixels += NearColor(BufferPixel(*shot, x, yy), accent, 8);
    EXPECT_GT(accentPixels, 40) << (dark ? "dark" : "light");
    EXPECT_TRUE(NearColor(BufferPixel(*shot, 470, 5), page->Background())) << (dark ? "dark" : "light");
    running->SetProgressKind(QNProgressKind::Normal);
}

} // namespace

TEST_F(ProgressCheck, PhotographsOfEveryStateInBothThemes)
{
    Photograph(false);
    Photograph(true);
}
