// The program the button's keyboard tests drive from another process: a form laid out as a
// dialog is, with a default button "Yes" (accent), "No", a cancel button "Cancel", a toggle button
// "Bold", a button "Save" that shows "Saved" for 2 s after a click (long enough for a test that
// looks at its name now and then on a busy machine to see it), an icon-only button named
// by its hint "Language", and a focusable control that is no button ("Field").
//
// What happened shows in the window's title after "Button target:": the buttons clicked, in
// order, separated by blanks ("Yes", "No", ...; the toggle adds "Bold:on" or "Bold:off" before its
// click). Keys that any control of the form takes: F3 clears the list, F2 adds "F2" (a test's
// marker that everything before it was handled), F5 to F9 put the focus on Field, Yes, No, Cancel
// and Bold.
#include <windows.h>
#include <string>
#include <vector>
#include "Application.h"
#include "Forms.h"
#include "KitClasses.h"
#include "Quen.Button.h"
#include "Quen.Layouts.h"
#include "Quen.ThemeManager.h"

using namespace Platform;
using Quen::Button::QNButton;
using Quen::Types::QNButtonKind;

namespace {

// A focusable kit control that leaves Enter and Esc to the form, as a text box does.
class TField : public Quen::Controls::QNWindowsControl {
public:
    using QNWindowsControl::QNWindowsControl;

protected:
    void PaintBuffer() override
    {
        PaintBackground();
        TCanvas& c = GetBuffer();
        c.Brush().SetStyle(TBrushStyle::Solid);
        c.Brush().SetColor(Focused() ? 0x00F0D0B0 : 0x00E0E0E0);
        c.FillRect(AbsoluteRect());
    }
    void FocusChanged(bool entered) override
    {
        QNWindowsControl::FocusChanged(entered);
        RedrawIfReady();
    }
    long AccessibleRole() const override { return ROLE_SYSTEM_TEXT; }
};

TForm* Form;
std::vector<std::wstring> Log;

void Show()
{
    std::wstring title = L"Button target:";
    for (const std::wstring& entry : Log) title += L" " + entry;
    Form->SetCaption(title);
}

void Add(const std::wstring& entry)
{
    Log.push_back(entry);
    Show();
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    Quen::ThemeManager::CreateThemeManager();
    Application().Initialize();
    Quen::RegisterKitClasses();

    Form = Application().CreateForm<TForm>(nullptr);
    Form->SetBorderStyle(TFormBorderStyle::Single);
    Form->SetBounds(60, 60, 700, 120);
    Form->SetCaption(L"Button target:");

    auto* page = new Quen::Layouts::QNLayout(Form);
    page->SetAlign(TAlign::Client);
    page->SetParent(Form);

    auto* field = new TField(Form);
    field->SetName(L"Field");
    field->SetAccessibleName(L"Field");
    field->SetBounds(10, 10, 90, 35);
    field->SetParent(page);

    std::vector<TControl*> focusKeys{field};   // F5, F6, ... in this order
    auto button = [&](const std::wstring& text, int left, QNButtonKind kind) {
        auto* b = new QNButton(Form);
        b->SetText(text);
        b->SetButtonKind(kind);
        b->SetBounds(left, 10, 90, 35);
        b->SetParent(page);
        b->OnClick = [b](TObject*) { Add(b->Text()); };
        return b;
    };
    QNButton* yes = button(L"Yes", 110, QNButtonKind::Accent);
    yes->SetDefault(true);
    QNButton* no = button(L"No", 210, QNButtonKind::Normal);
    QNButton* cancel = button(L"Cancel", 310, QNButtonKind::Normal);
    cancel->SetCancel(true);
    QNButton* bold = button(L"Bold", 410, QNButtonKind::Toggle);
    bold->OnCheck = [bold](TObject*) { Add(bold->Checked() ? L"Bold:on" : L"Bold:off"); };
    QNButton* save = button(L"Save", 510, QNButtonKind::Normal);
    save->SetStateText(L"Saved");
    save->SetStateDuration(2000);
    save->SetAutoStateToggle(true);
    QNButton* language = button(L"", 610, QNButtonKind::Dropdown);
    language->SetWidth(70);
    language->SetShowText(false);
    language->SetHint(L"Language");
    language->Image()->SetSelectSegoe(L"\uF2B7");
    language->Image()->SetEnabled(true);
    focusKeys.insert(focusKeys.end(), {yes, no, cancel, bold});

    const TKeyEvent keys = [focusKeys](TObject*, WORD& key, TShiftState) {
        if (key == VK_F3) {
            Log.clear();
            Show();
        } else if (key == VK_F2) {
            Add(L"F2");
        } else if (key >= VK_F5 && key < VK_F5 + focusKeys.size()) {
            focusKeys[key - VK_F5]->SetFocus();
        } else {
            return;
        }
        key = 0;
    };
    Form->OnKeyDown = keys;
    for (TControl* c : page->ControlList()) c->OnKeyDown = keys;

    Form->SetActiveControl(field);
    Application().Run();
    return 0;
}
