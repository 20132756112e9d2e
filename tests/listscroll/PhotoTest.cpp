// Photographs of the lists and scroll bars in the light and the dark theme, written beside the
// test program as listscroll_light.png and listscroll_dark.png: a process list with a selected,
// a hovered item and the keyboard's focus line, a multiple selection whose items overflow both
// ways, and scroll bars expanded and at rest, vertical and horizontal; listscroll_*_multi.png
// with the focus moved by the keys through the multiple selection.
#include <gtest/gtest.h>
#include "AnimationSupport.h"
#include "FrameClock.h"
#include "ListSupport.h"
#include "Quen.Layouts.h"
#include "Quen.ScrollBar.h"
#include "Quen.ThemeManager.h"
#include "Runtime.h"
#include "Strings.h"
#include "TestDriver.h"
#include "WindowPixels.h"

using namespace Platform;
using namespace ListTest;
using ControlsTest::PumpUntil;
using Quen::ScrollBar::QNScrollbar;
using Quen::Types::QNOrientation;

namespace {

class TKeyedList : public QNLinearStringsList {
public:
    using QNLinearStringsList::QNLinearStringsList;
    void Key(bool& allow, WORD key, TShiftState shift) { HandleKeyDown(allow, key, shift); }
};

QNScrollbar* Bar(TControl* parent, QNOrientation orientation, RECT bounds, int64_t value, bool expanded, int page = 1)
{
    auto* bar = new QNScrollbar(parent->Owner() ? parent->Owner() : parent);
    bar->SetOrientation(orientation);
    bar->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    bar->SetPageSize(page);
    bar->SetValue(value);
    bar->SetAutoMinimise(!expanded);
    bar->SetMinimised(!expanded);
    bar->SetParent(parent);
    return bar;
}

// Each photograph shows the states' own colours and places: with the prefix's animations off a
// glide or a fade jumps to its end, and the screen is photographed once nothing moves on the frame
// clock any more and it shows what the form drew (Wine hands that to the X server a little later).
void Photograph(bool dark, const std::wstring& file, const std::wstring& multiFile)
{
    AnimationTest::TAnimationSetting jump(false);
    // Forced: the theme monitor would otherwise follow Windows' own setting back.
    auto& theme = Quen::ThemeManager::ThemeManager();
    theme.SetDarkThemeMode(dark ? Quen::ThemeManager::QNDarkSetting::ForceDark : Quen::ThemeManager::QNDarkSetting::ForceLight);
    auto form = ControlsTest::ShownForm(600, 280);
    auto* page = new Quen::Layouts::QNLayout(form.get());
    page->SetAlign(TAlign::Client);
    page->SetParent(form.get());

    // The wizard's list of running programs: a selection, the pointer over another item, the
    // focus arrived from the keyboard.
    auto* processes = new QNLinearStringsList(form.get());
    processes->SetBounds(10, 10, 300, 260);
    processes->ItemMargins()->SetAround(5);
    processes->SetCanDeselect(true);
    processes->SetItems(TStringList{L"Orbitune.exe", L"Orbitune Helper.exe", L"Orbitune Updater.exe",
                                    L"Orbitune Crash Reporter.exe", L"Orbitune Tray.exe", L"Orbitune Sync.exe",
                                    L"Orbitune Indexer.exe"});
    processes->SetParent(page);

    // A multiple selection of wide items: both bars.
    auto* wide = new TKeyedList(form.get());
    wide->SetBounds(330, 10, 180, 170);
    wide->SetMultiSelect(true);
    wide->SetFullLine(false);
    wide->SetItemWidth(260);
    wide->SetItemHeight(30);
    wide->ItemMargins()->SetLeft(6);
    wide->SetItems(Lines(8, L"A rather long line number "));
    wide->SetParent(page);

    Bar(page, QNOrientation::Vertical, RECT{530, 10, 542, 180}, 30, true);
    Bar(page, QNOrientation::Vertical, RECT{560, 10, 572, 180}, 70, false);
    Bar(page, QNOrientation::Horizontal, RECT{330, 200, 590, 212}, 50, true, 20);
    Bar(page, QNOrientation::Horizontal, RECT{330, 225, 590, 237}, 20, false);
    page->UpdateTheme(true);

    for (int i : {0, 2, 3}) wide->SetItemSelected(i, true);
    wide->VertScrollBar()->SetValue(40);
    wide->HorzScrollBar()->SetValue(60);
    processes->SetItemIndex(1);
    processes->SetFocus();   // no button held: the focus came from the keyboard
    const POINT hovered = ItemCentre(3);
    MouseMove(*processes, hovered.x, hovered.y);
    EXPECT_TRUE(PumpUntil([&] { return FrameClock().SubscriberCount() == 0 && TestSupport::ScreenShowsWindow(form->Handle()); }, 10000));
    EXPECT_EQ(processes->ItemIndexHover(), 3);
    Driver::Screenshot(form->Handle(), file);
    // The keys move the focus through the multiple selection: a frame shows the current item.
    wide->SetFocus();
    wide->SetItemIndex(2);
    bool allow = true;
    wide->Key(allow, VK_DOWN, ssCtrl);
    EXPECT_TRUE(PumpUntil([&] { return FrameClock().SubscriberCount() == 0 && TestSupport::ScreenShowsWindow(form->Handle()); }, 10000));
    Driver::Screenshot(form->Handle(), multiFile);
    theme.SetDarkThemeMode(Quen::ThemeManager::QNDarkSetting::Auto);
    theme.SetDarkTheme(Quen::ThemeManager::GetAppsUseDarkTheme());
}

} // namespace

TEST_F(ListWindows, PhotographsInBothThemes)
{
    const std::wstring bin = ExtractFilePath(ExeName());
    Photograph(false, bin + L"listscroll_light.png", bin + L"listscroll_light_multi.png");
    Photograph(true, bin + L"listscroll_dark.png", bin + L"listscroll_dark_multi.png");
    for (const wchar_t* name :
         {L"listscroll_light.png", L"listscroll_dark.png", L"listscroll_light_multi.png", L"listscroll_dark_multi.png"})
        EXPECT_NE(GetFileAttributesW((bin + name).c_str()), INVALID_FILE_ATTRIBUTES) << ToUtf8(name);
}
