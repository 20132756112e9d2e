// A page like the wizard's, in the light and the dark theme, photographed from the screen and
// written to textviews_light.png and textviews_dark.png beside the test program for a look by
// eye: the cover picture on the plain form, a kit layout with a logo, titles and a wrapped
// paragraph, icon views, every standard icon, and a translucent label over the logo.
#include "Handles.h"
#include "Quen.IconView.h"
#include "Quen.Layouts.h"
#include "Quen.TextBox.h"
#include "TestSupport.h"
#include "TextViewsSupport.h"
#include "Varn.Visual.Image.h"
#include "WindowPixels.h"

using namespace Platform;
using namespace ControlsTest;
using namespace TextViewsTest;
using Quen::IconView::QNIconView;
using Quen::IconView::QNStandardIcon;
using Quen::TextBox::QNTextBox;
using Quen::Types::QNStandardIconType;
using Quen::Types::TLayout;
using Varn::Visual::Image::VImage;

namespace {
// Copies the screen from its top left corner, whatever is shown there. The form has to stand at
// that corner with nothing over it, and it must have finished painting.
std::unique_ptr<TBitmap> CaptureScreen(int width, int height)
{
    // 24 bits hold colour without an alpha channel, which a copy from the screen would not fill in
    // usefully.
    auto shot = std::make_unique<TBitmap>(width, height, TPixelFormat::pf24bit);
    WindowDC screen(nullptr);
    BitBlt(shot->Canvas().Handle(), 0, 0, width, height, screen.Get(), 0, 0, SRCCOPY);
    // The copy may still be in GDI's batch; it has to be done before the pixels are saved.
    GdiFlush();
    return shot;
}

// The owner frees the box and the parent shows it. The font and the text are set before the parent
// and the alignment, so the box already has its content when the layout first places it.
QNTextBox* Text(TComponent* owner, TControl* parent, const std::wstring& text, int height, TAlign align)
{
    auto* box = new QNTextBox(owner);
    box->TextFont()->SetHeight(height);
    box->SetText(text);
    box->SetParent(parent);
    box->SetAlign(align);
    return box;
}
} // namespace

TEST_F(TextViews, ScreenshotsOfAPageInTheLightAndTheDarkTheme)
{
    for (bool dark : {false, true}) {
        UseTheme(dark);
        const TColor window = dark ? 0x202020 : 0xF3F3F3;
        auto form = ShownForm(734, 461, window);

        auto* cover = new VImage(form.get());
        cover->Picture()->LoadFromResource(L"TEST_COVER");
        cover->SetWidth(225);
        cover->SetAlignWithMargins(true);
        cover->Margins()->SetBounds(8, 3, 0, 3);
        cover->SetParent(form.get());
        cover->SetAlign(TAlign::Left);

        auto* page = new Quen::Layouts::QNLayout(form.get());
        page->SetParent(form.get());
        page->SetAlign(TAlign::Client);
        page->PaddingFill()->SetAround(20);

        auto* head = new Quen::Layouts::QNLayout(form.get());
        head->SetHeight(70);
        head->SetParent(page);
        head->SetAlign(TAlign::Top);
        auto* logo = new VImage(form.get());
        logo->Picture()->LoadFromResource(L"TEST_LOGO");
        logo->SetWidth(80);
        logo->SetParent(head);
        logo->SetAlign(TAlign::Left);
        auto* title = Text(form.get(), head, L"Welcome to the Varn's Orbitune uninstaller", 24, TAlign::Client);
        title->SetWordWrap(true);
        title->TextFont()->SetName(L"Segoe UI Semibold");

        auto* paragraph = Text(form.get(), page,
                               L"This application will help you uninstall this program from your computer and "
                               L"automatically remove any leftover files. To continue press uninstall.",
                               24, TAlign::Top);
        paragraph->SetWordWrap(true);
        paragraph->SetLayoutVertical(TLayout::Beginning);
        paragraph->MarginsFill()->SetTop(5);

        auto* icons = new Quen::Layouts::QNLayout(form.get());
        icons->SetHeight(60);
        icons->MarginsFill()->SetTop(10);
        icons->SetParent(page);
        icons->SetAlign(TAlign::Top);
        for (const wchar_t* glyph : {L"\uE107", L"\uF259", L"\uEA39", L"\uEA3A\uE73E"}) {
            auto* view = new QNIconView(form.get());
            view->SetWidth(50);
            view->Image()->SetSelectSegoe(glyph);
            view->SetParent(icons);
            view->SetAlign(TAlign::Left);
        }
        auto* accent = new QNIconView(form.get());
        accent->SetWidth(50);
        accent->SetUseAccentAsForeground(true);
        accent->SetParent(icons);
        accent->SetAlign(TAlign::Left);

        auto* kinds = new Quen::Layouts::QNLayout(form.get());
        kinds->SetHeight(50);
        kinds->MarginsFill()->SetTop(10);
        kinds->SetParent(page);
        kinds->SetAlign(TAlign::Top);
        for (QNStandardIconType kind : {QNStandardIconType::Checkmark, QNStandardIconType::Error,
                                        QNStandardIconType::Question, QNStandardIconType::Information,
                                        QNStandardIconType::Warning, QNStandardIconType::Star,
                                        QNStandardIconType::None}) {
            auto* icon = new QNStandardIcon(form.get());
            icon->SetBounds(0, 0, 50, 50);
            icon->PaddingFill()->SetAround(4);
            icon->SetSelectedIcon(kind);
            icon->SetParent(kinds);
            icon->SetAlign(TAlign::Left);
        }

        auto* steps = new Quen::Layouts::QNLayout(form.get());
        steps->SetHeight(23);
        steps->MarginsFill()->SetTop(10);
        steps->SetParent(page);
        steps->SetAlign(TAlign::Top);
        for (const wchar_t* step : {L"Prepare", L"Delete files", L"Remove records"}) {
            auto* label = Text(form.get(), steps, step, -13, TAlign::Left);
            label->SetAutoSize(false);
            label->SetWidth(135);
            label->SetLayoutHorizontal(TLayout::Center);
        }
        auto* faded = Text(form.get(), page, L"Translucent text over the page", -16, TAlign::Bottom);
        faded->SetOpacity(50);
        faded->SetUseAccentAsForeground(true);

        page->UpdateTheme(true);
        EXPECT_TRUE(PumpUntil([&] { return NearColor(ScreenPixel(form->Handle(), 120, 200), window) == false; }));
        // Photographed once the screen shows what the form drew (Wine hands it to the X server a
        // little later).
        EXPECT_TRUE(PumpUntil([&] { return TestSupport::ScreenShowsWindow(form->Handle()); }, 10000));
        auto shot = CaptureScreen(734, 461);
        // The cover shows on the plain form, the logo inside the layout.
        EXPECT_FALSE(NearColor(BufferPixel(*Shown(*head), 40, 35), head->Color(), 10));
        const std::wstring file = dark ? L"textviews_dark.png" : L"textviews_light.png";
        EXPECT_TRUE(TestSupport::SavePng(*shot, file));
    }
}
