// The program the menu's driver tests use from another process: a form with a drop-down kit
// button "Language" whose menu is rebuilt before every opening (as the wizard's language picker
// is): "Deutsch", "English" (ticked), "Français", a separator, "Disabled" (not enabled) and
// "More" with the sub-items "One" and "Two". A chosen entry shows in the title after
// "Menu target:", as "chose <text>".
#include <windows.h>
#include <string>
#include "Application.h"
#include "Forms.h"
#include "KitClasses.h"
#include "Quen.Button.h"
#include "Quen.Layouts.h"
#include "Quen.PopupMenu.h"
#include "Quen.ThemeManager.h"
#include "Varn.Windows.h"

using namespace Platform;
using Quen::Button::QNButton;
using Quen::PopupMenu::QNPopupItem;
using Quen::PopupMenu::QNPopupMenu;
using Quen::Types::QNButtonKind;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    Quen::ThemeManager::CreateThemeManager();
    Application().Initialize();
    Quen::RegisterKitClasses();
    if (Varn::Windows::LoadFontResource(L"font_segoe")) Quen::ThemeManager::ThemeManager().IconFont = L"Segoe Fluent Icons";

    TForm* form = Application().CreateForm<TForm>(nullptr);
    form->SetBorderStyle(TFormBorderStyle::Single);
    form->SetBounds(80, 80, 500, 300);
    form->SetCaption(L"Menu target:");

    auto* page = new Quen::Layouts::QNLayout(form);
    page->SetAlign(TAlign::Client);
    page->SetParent(form);

    auto* menu = new QNPopupMenu(form);
    auto choose = [form](TObject* sender) {
        form->SetCaption(L"Menu target: chose " + static_cast<QNPopupItem*>(sender)->Text());
    };
    menu->OnBeforePopup = [menu, choose](TObject*, bool&, POINT) {
        menu->Items()->Clear();
        for (const wchar_t* name : {L"Deutsch", L"English", L"Fran\u00E7ais"}) {
            QNPopupItem* item = menu->Items()->AddNew();
            item->SetText(name);
            item->OnClick = choose;
            item->SetChecked(std::wstring(name) == L"English");
        }
        menu->Items()->AddNew()->SetIsSeparator(true);
        QNPopupItem* disabled = menu->Items()->AddNew();
        disabled->SetText(L"Disabled");
        disabled->SetEnabled(false);
        disabled->OnClick = choose;
        QNPopupItem* more = menu->Items()->AddNew();
        more->SetText(L"More");
        for (const wchar_t* name : {L"One", L"Two"}) {
            QNPopupItem* sub = more->Items()->AddNew();
            sub->SetText(name);
            sub->OnClick = choose;
        }
    };

    auto* button = new QNButton(form);
    button->SetButtonKind(QNButtonKind::Dropdown);
    button->SetText(L"Language");
    button->SetBounds(20, 20, 140, 35);
    button->SetDropDown(menu);
    button->SetParent(page);

    Application().Run();
    return 0;
}
