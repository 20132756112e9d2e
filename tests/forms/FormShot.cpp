// Photographs kit forms with their custom title bar in the light and the dark theme, as the
// screen shows them (under Xvfb: no window manager, so the title bar is all the caption there
// is): a sizeable main window, a fixed one with only a close box, and a dialog. Each is taken
// plain, with the mouse over a caption button and with the close button pressed.
//   kitformshot.exe OUTDIR
#include <cwchar>
#include <string>
#include <windows.h>
#include <shellapi.h>
#include "Application.h"
#include "FormsSupport.h"
#include "Quen.Forms.h"
#include "StdControls.h"

using namespace Platform;
using namespace Quen::Forms;

namespace {

// Set once in wWinMain before Run. Shot adds the backslash between folder and name.
std::wstring OutDir;

void Shot(TForm& form, const std::wstring& name)
{
    FormsTest::PumpIdle();
    RECT r;
    GetWindowRect(form.Handle(), &r);
    // A margin of the root window around it shows where the window ends.
    InflateRect(&r, 12, 12);
    TestSupport::SavePng(*TestSupport::CaptureScreen(r), OutDir + L"\\" + name + L".png");
}

// ButtonRect is in client coordinates while SetCursorPos takes screen ones. A client rectangle
// from 600 to 640 across and 0 to 30 down has its centre at (620, 15), which is then moved by the
// window's position.
POINT ScreenCentre(TForm& form, const RECT& clientRect)
{
    POINT p{(clientRect.left + clientRect.right) / 2, (clientRect.top + clientRect.bottom) / 2};
    ClientToScreen(form.Handle(), &p);
    return p;
}

// The form owns the label, so nobody frees it here. The text colour is copied from the form's font
// at this moment, which is one reason why Run sets the theme before it makes a form.
void Content(TForm& form, const std::wstring& text)
{
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetAlign(TAlign::Client);
    label->SetAlignWithMargins(true);
    label->Margins()->SetBounds(20, 16, 20, 16);
    label->SetWordWrap(true);
    label->Font()->SetName(L"Segoe UI");
    // A negative height asks for characters of 15 pixels, not for a line cell of that height.
    label->Font()->SetHeight(-15);
    label->Font()->SetColor(form.Font()->Color());
    label->SetCaption(text);
}

// Pass buttons as true only for a form with a maximize box. The results of the waits are not
// checked, so a state that never comes still gives a picture, only of the wrong state.
void Photograph(TForm& form, const std::wstring& name, bool buttons)
{
    form.Show();
    SetForegroundWindow(form.Handle());
    SetActiveWindow(form.Handle());
    FormsTest::PumpUntil([&] { return IsWindowVisible(form.Handle()) && form.CustomTitleBar()->Active(); }, 2000);
    // Parked in the screen's corner, so that no caption button is hot in the plain picture.
    SetCursorPos(2, 2);
    FormsTest::PumpIdle();
    Shot(form, name);
    TTitleBar& bar = *form.CustomTitleBar();
    if (buttons) {
        SetCursorPos(ScreenCentre(form, bar.ButtonRect(TCaptionButton::Maximize)).x,
                     ScreenCentre(form, bar.ButtonRect(TCaptionButton::Maximize)).y);
        FormsTest::PumpUntil([&] { return bar.HotButton() == TCaptionButton::Maximize; }, 2000);
        Shot(form, name + L"-hover-max");
    }
    const POINT close = ScreenCentre(form, bar.ButtonRect(TCaptionButton::Close));
    SetCursorPos(close.x, close.y);
    FormsTest::PumpUntil([&] { return bar.HotButton() == TCaptionButton::Close; }, 2000);
    Shot(form, name + L"-hover-close");
    RECT cr = bar.ButtonRect(TCaptionButton::Close);
    // The message takes client coordinates, so the button's rectangle is used without
    // ScreenCentre. No button-up follows: the button stays pressed for the picture and the click
    // is never completed.
    PostMessageW(form.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((cr.left + cr.right) / 2, (cr.top + cr.bottom) / 2));
    FormsTest::PumpUntil([&] { return bar.PressedButton() == TCaptionButton::Close; }, 2000);
    Shot(form, name + L"-pressed-close");
    // Lets go of any mouse capture the press has left behind, before the next form is
    // photographed.
    ReleaseCapture();
    SetCursorPos(2, 2);
    FormsTest::PumpIdle();
    form.Hide();
}

// Makes ten pictures for a theme: four of the sizeable form, three each of the wizard and the
// dialog. The theme at the front of the name keeps the second run from overwriting the first.
void Run(bool dark)
{
    auto& tm = Quen::ThemeManager::ThemeManager();
    tm.SetDarkThemeMode(dark ? Quen::ThemeManager::QNDarkSetting::ForceDark : Quen::ThemeManager::QNDarkSetting::ForceLight);
    const std::wstring theme = dark ? L"dark" : L"light";

    TOwnedPtr<QNForm> main(NewForm<QNForm>(nullptr));
    main->SetCaption(L"Varn's Orbitune Uninstaller");
    main->SetPosition(TPosition::ScreenCenter);
    main->SetClientSize(640, 380);
    Content(*main, L"A sizeable kit form: its caption, icon and buttons are drawn by the form itself.");
    Photograph(*main, theme + L"-sizeable", true);

    // As the wizard is made: the platform's plain title-bar panel, 22 pixels high.
    TOwnedPtr<QNForm> wizard(new QNForm(nullptr));
    // Made by hand instead of with NewForm, because the panel must already be on the form when
    // AfterConstruction runs.
    auto* panel = new TTitleBarPanel(wizard.get());
    panel->SetParent(wizard.get());
    panel->SetBounds(0, 0, 734, 22);
    wizard->AfterConstruction();
    wizard->SetCaption(L"Varn's Orbitune Uninstaller");
    wizard->SetBorderStyle(TFormBorderStyle::Single);
    wizard->SetBorderIcons(biSystemMenu);
    wizard->SetPosition(TPosition::ScreenCenter);
    wizard->SetClientSize(734, 461);
    Content(*wizard, L"A fixed window with only the close box and a caption of 22 pixels, as the wizard is.");
    Photograph(*wizard, theme + L"-single", false);

    // Owned by the main form and declared after it, so it is destroyed first when Run ends.
    TOwnedPtr<QNDialogForm> dialog(NewForm<QNDialogForm>(main.get()));
    dialog->SetCaption(L"Are you sure?");
    dialog->SetBackgroundColor(QNBackgroundColor::Content);
    dialog->SetBorderStyle(TFormBorderStyle::Single);
    dialog->SetBorderIcons(biSystemMenu);
    dialog->CustomTitleBar()->SetShowIcon(false);
    dialog->CustomTitleBar()->SetSystemHeight(false);
    dialog->CustomTitleBar()->SetHeight(35);
    dialog->SetClientSize(440, 200);
    dialog->SetPosition(TPosition::ScreenCenter);
    dialog->SetAutoCenter(false);
    Content(*dialog, L"A dialog: the content colour, a title bar of 35 pixels and no icon.");
    Photograph(*dialog, theme + L"-dialog", false);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // Without an argument the pictures go to the working folder. OutDir holds a copy, so argv can
    // be freed right after.
    OutDir = argc > 1 ? argv[1] : L".";
    if (argv) LocalFree(argv);
    Application().Initialize();
    Quen::ThemeManager::CreateThemeManager();
    // Pictures saved before an exception stay; the exit code 1 tells that the set is incomplete.
    try {
        Run(false);
        Run(true);
    } catch (...) {
        Application().ShowException(std::current_exception());
        return 1;
    }
    return 0;
}
