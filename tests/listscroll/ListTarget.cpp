// The program the keyboard tests of the lists drive from outside, as a keyboard user and a screen
// reader would: a kit window with a horizontal scroll bar named "Zoom" (0 to 10) and a strings
// list named "Processes" of twenty lines ("Process 0" ...) that can be deselected.
//
//   ListTarget.exe [--multi]    (--multi: the list takes a multiple selection)
#include <cwchar>
#include <windows.h>
#include "Application.h"
#include "Forms.h"
#include "KitClasses.h"
#include "Quen.DrawList.h"
#include "Quen.Layouts.h"
#include "Quen.ScrollBar.h"
#include "Quen.ThemeManager.h"

using namespace Platform;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    Quen::ThemeManager::CreateThemeManager();
    Application().Initialize();
    Quen::RegisterKitClasses();
    const bool multi = std::wcsstr(GetCommandLineW(), L"--multi") != nullptr;

    auto* form = Application().CreateForm<TForm>(nullptr);
    form->SetCaption(L"List target");
    form->SetBorderStyle(TFormBorderStyle::None);
    form->SetBounds(0, 0, 420, 330);
    auto* layout = new Quen::Layouts::QNLayout(form);
    layout->SetAlign(TAlign::Client);
    layout->SetParent(form);

    auto* zoom = new Quen::ScrollBar::QNScrollbar(form);
    zoom->SetAccessibleName(L"Zoom");
    zoom->SetOrientation(Quen::Types::QNOrientation::Horizontal);
    zoom->SetBounds(10, 10, 200, 12);
    zoom->SetMax(10);
    zoom->SetParent(layout);

    auto* list = new Quen::DrawList::QNLinearStringsList(form);
    list->SetAccessibleName(L"Processes");
    list->SetBounds(10, 40, 350, 250);
    list->SetCanDeselect(true);
    list->SetMultiSelect(multi);
    TStringList lines;
    for (int i = 0; i < 20; ++i) lines.Add(L"Process " + std::to_wstring(i));
    list->SetItems(lines);
    list->SetParent(layout);

    Application().Run();
    return 0;
}
