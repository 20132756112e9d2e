#include "GallerySections.h"
#include "GdiPlus.h"
#include "Quen.Animation.Component.h"
#include "Quen.Button.h"
#include "Quen.DrawList.h"
#include "Quen.Graphics.h"
#include "Quen.PopupMenu.h"
#include "Quen.ScrollBar.h"
#include "Quen.ThemeManager.h"

using namespace Platform;
using Quen::Layouts::QNLayout;
using Quen::Types::QNBackgroundColor;
using Quen::Types::QNTextFlag;
using Quen::Types::QNTextFlags;

namespace Gallery {

TSwatch::TSwatch(TComponent* owner, const std::wstring& caption, bool accent, bool clickable)
    : QNWindowsControl(owner), Accent(accent), FClickable(clickable), FBaseCaption(caption)
{
    SetCaption(caption);
    SetTabStop(clickable);
    SetAutoFocusLine(clickable);
    if (clickable) SetCursor(TCursor::Hand);
}

void TSwatch::PaintBuffer()
{
    PaintBackground();
    auto& tm = Quen::ThemeManager::ThemeManager();
    TCanvas& c = GetBuffer();
    const RECT r = ClientRect();
    TColor text = tm.SystemColor->ForeGround();
    if (Accent || Outline) {
        TColor fill = Accent ? tm.AccentColor() : tm.SystemColor->BackGround();
        if (Accent && InteractionState() == Quen::Colors::QNControlState::Hover) fill = Quen::Colors::ChangeColorLight(fill, 20);
        if (Accent && InteractionState() == Quen::Colors::QNControlState::Press) fill = Quen::Colors::ChangeColorLight(fill, -20);
        auto brush = Quen::Graphics::ToAlphaColor(fill, 255).MakeBrush();
        auto pen = Quen::Graphics::ToAlphaColor(Quen::Colors::ChangeColorLight(fill, tm.DarkTheme() ? 40 : -40), 255).MakePen(1);
        Quen::Graphics::DrawRoundRect(c, Quen::Graphics::QNRoundRect(RECT{r.left, r.top, r.right - 1, r.bottom - 1}, 10),
                                      Outline && !Accent ? nullptr : brush.get(), pen.get(), true);
        if (Accent) text = Quen::Colors::GetTextColorFromBackground(fill);
    }
    RECT content = ContentRect();
    if (!Glyph.empty()) {
        RECT icon{content.left + 8, content.top, content.left + 8 + (content.bottom - content.top), content.bottom};
        InflateRect(&icon, 0, -((content.bottom - content.top) / 4));
        Quen::Graphics::DrawIconText(c, Glyph, text, icon);
        content.left = icon.right + 4;
    }
    c.Font().Assign(*TextFont());
    c.Font().SetColor(text);
    c.Brush().SetStyle(TBrushStyle::Clear);
    QNTextFlags flags{QNTextFlag::VerticalCenter, QNTextFlag::TrimCutoff};
    flags.Include(LeftAligned ? QNTextFlag::Left : QNTextFlag::Center);
    Quen::Graphics::DrawTextRect(c, content, Caption(), flags);
}

void TSwatch::Click()
{
    QNWindowsControl::Click();
    if (!FClickable) return;
    ++Clicks;
    SetCaption(FBaseCaption + L" (" + std::to_wstring(Clicks) + (Clicks == 1 ? L" click)" : L" clicks)"));
    RedrawIfReady();
}

void TSwatch::HandleKeyDown(bool& allow, WORD key, TShiftState shift)
{
    QNWindowsControl::HandleKeyDown(allow, key, shift);
    if (FClickable && (key == VK_SPACE || key == VK_RETURN)) {
        allow = false;
        Click();
    }
}

long TSwatch::AccessibleRole() const
{
    return FClickable ? ROLE_SYSTEM_PUSHBUTTON : ROLE_SYSTEM_STATICTEXT;
}

std::wstring TSwatch::AccessibleDefaultAction() const
{
    return FClickable ? L"Press" : L"";
}

QNLayout* AddLayout(TComponent& owner, TControl& parent, TAlign align, int size, QNBackgroundColor background)
{
    auto* l = new QNLayout(&owner);
    l->SetParent(&parent);
    if (align == TAlign::Left || align == TAlign::Right) l->SetWidth(size);
    else l->SetHeight(size);
    l->SetAlign(align);
    l->SetBackgroundColor(background);
    return l;
}

TSwatch* AddHeading(TComponent& owner, TControl& parent, const std::wstring& text)
{
    auto* h = new TSwatch(&owner, text, false);
    h->SetParent(&parent);
    h->SetHeight(28);
    h->SetAlign(TAlign::Top);
    h->TextFont()->SetStyle(fsBold);
    h->LeftAligned = true;
    return h;
}

namespace {
TSwatch* Place(TComponent& owner, TControl& parent, const std::wstring& caption, bool accent, RECT bounds,
               bool clickable = false)
{
    auto* s = new TSwatch(&owner, caption, accent, clickable);
    s->SetParent(&parent);
    s->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    return s;
}
}

void BuildFoundationSection(TForm& form, TControl& root, bool animate)
{
    QNLayout* column = AddLayout(form, root, TAlign::Left, 440, QNBackgroundColor::Background);

    AddHeading(form, *column, L"Nested layouts");
    QNLayout* content = AddLayout(form, *column, TAlign::Top, 120, QNBackgroundColor::Content);
    content->PaddingFill()->SetAround(10);
    QNLayout* inner = AddLayout(form, *content, TAlign::Client, 0, QNBackgroundColor::Background);
    inner->PaddingFill()->SetAround(10);
    Place(form, *inner, L"Opaque", true, RECT{10, 10, 130, 50});
    auto* outline = Place(form, *inner, L"Transparent", false, RECT{150, 10, 280, 50});
    outline->Outline = true;
    auto* icon = Place(form, *inner, L"Icon", false, RECT{295, 10, 405, 50});
    icon->Outline = true;
    icon->Glyph = L"\uE734";

    AddHeading(form, *column, L"Opacity over what lies below");
    QNLayout* stack = AddLayout(form, *column, TAlign::Top, 110, QNBackgroundColor::Background);
    Place(form, *stack, L"Below", true, RECT{10, 10, 170, 60});
    auto* half = Place(form, *stack, L"50 %", true, RECT{120, 35, 280, 95});
    half->SetOpacity(50);
    auto* faint = Place(form, *stack, L"25 %", false, RECT{230, 10, 390, 60});
    faint->Outline = true;
    faint->SetOpacity(25);

    AddHeading(form, *column, L"Animation on the frame clock");
    QNLayout* track = AddLayout(form, *column, TAlign::Top, 60, QNBackgroundColor::Content);
    auto* moving = Place(form, *track, L"Moving", true, RECT{10, 10, 120, 50});
    if (animate) {
        auto* anim = new Quen::Animation::Component::QNIntAnim(&form);
        anim->SetComponent(moving);
        anim->SetPropertyName(L"Left");
        anim->SetStartValue(10);
        anim->SetEndValue(310);
        anim->SetDuration(1.5f);
        anim->SetKind(Quen::Types::QNAnimationKind::Sinus);
        anim->SetLoop(true);
        anim->SetLoopInverse(true);
        anim->SetLatencyAdjustments(true);
        anim->Start();
    }

    AddHeading(form, *column, L"Keyboard and screen reader");
    QNLayout* row = AddLayout(form, *column, TAlign::Top, 60, QNBackgroundColor::Background);
    Place(form, *row, L"Click me", true, RECT{10, 8, 200, 52}, true);
    Place(form, *row, L"Or me", false, RECT{220, 8, 390, 52}, true)->Outline = true;
}

namespace {
// Lists and scroll bars: the wizard's list of running programs with a selection, a multiple
// selection whose items overflow both ways, and scroll bars at rest and expanded.
void BuildListSection(TForm& form, TControl& root)
{
    using Quen::DrawList::QNLinearStringsList;
    using Quen::ScrollBar::QNScrollbar;
    using Quen::Types::QNOrientation;
    QNLayout* column = AddLayout(form, root, TAlign::Left, 440, QNBackgroundColor::Background);
    AddHeading(form, *column, L"Lists");
    QNLayout* lists = AddLayout(form, *column, TAlign::Top, 230, QNBackgroundColor::Background);
    auto* processes = new QNLinearStringsList(&form);
    processes->SetAccessibleName(L"Running programs");
    processes->SetBounds(10, 0, 250, 220);
    processes->SetCanDeselect(true);
    processes->ItemMargins()->SetAround(5);
    processes->SetItems(TStringList{L"Orbitune.exe", L"Orbitune Helper.exe", L"Orbitune Updater.exe",
                                    L"Orbitune Tray.exe", L"Orbitune Sync.exe", L"Orbitune Indexer.exe"});
    processes->SetItemIndex(1);
    processes->SetParent(lists);
    auto* wide = new QNLinearStringsList(&form);
    wide->SetAccessibleName(L"Several at once");
    wide->SetBounds(270, 0, 160, 220);
    wide->SetMultiSelect(true);
    wide->SetFullLine(false);
    wide->SetItemWidth(240);
    wide->SetItemHeight(30);
    wide->ItemMargins()->SetLeft(6);
    TStringList lines;
    for (int i = 1; i <= 9; ++i) lines.Add(L"A longer line, number " + std::to_wstring(i));
    wide->SetItems(lines);
    for (int i : {0, 2, 3}) wide->SetItemSelected(i, true);
    wide->SetParent(lists);

    AddHeading(form, *column, L"Scroll bars");
    QNLayout* bars = AddLayout(form, *column, TAlign::Top, 130, QNBackgroundColor::Content);
    auto bar = [&](const wchar_t* name, QNOrientation orientation, RECT r, int64_t value, bool expanded) {
        auto* b = new QNScrollbar(&form);
        b->SetAccessibleName(name);
        b->SetOrientation(orientation);
        b->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
        b->SetValue(value);
        b->SetAutoMinimise(!expanded);
        b->SetMinimised(!expanded);
        b->SetParent(bars);
    };
    bar(L"Expanded", QNOrientation::Vertical, RECT{10, 10, 22, 120}, 30, true);
    bar(L"At rest", QNOrientation::Vertical, RECT{40, 10, 52, 120}, 70, false);
    bar(L"Expanded across", QNOrientation::Horizontal, RECT{80, 30, 420, 42}, 50, true);
    bar(L"At rest across", QNOrientation::Horizontal, RECT{80, 80, 420, 92}, 20, false);
}
} // namespace

namespace {
// A drop-down button and its menu: icons, a shortcut, a check mark, a separator, an entry that
// cannot run and a submenu of radio entries.
void BuildMenuSection(TForm& form, TControl& root)
{
    using Quen::PopupMenu::QNPopupItem;
    using Quen::PopupMenu::QNPopupMenu;
    QNLayout* column = AddLayout(form, root, TAlign::Left, 220, QNBackgroundColor::Background);
    AddHeading(form, *column, L"Menu");
    QNLayout* row = AddLayout(form, *column, TAlign::Top, 60, QNBackgroundColor::Background);
    auto* menu = new QNPopupMenu(&form);
    auto add = [](Quen::PopupMenu::QNPopupComponent& parent, const wchar_t* text) {
        QNPopupItem* item = parent.Items()->AddNew();
        item->SetText(text);
        return item;
    };
    QNPopupItem* copy = add(*menu, L"Copy");
    copy->SetShortcut(L"Ctrl+C");
    copy->Image()->SetSelectSegoe(L"\uE8C8");
    copy->Image()->SetEnabled(true);
    QNPopupItem* favourite = add(*menu, L"Favourite");
    favourite->Image()->SetSelectSegoe(L"\uE734");
    favourite->Image()->SetEnabled(true);
    add(*menu, L"-");
    QNPopupItem* wrap = add(*menu, L"Word wrap");
    wrap->SetAutoCheck(true);
    wrap->SetChecked(true);
    add(*menu, L"Print")->SetEnabled(false);
    QNPopupItem* theme = add(*menu, L"Theme");
    for (const wchar_t* name : {L"Light", L"Dark", L"System"}) {
        QNPopupItem* choice = add(*theme, name);
        choice->SetRadioItem(true);
        choice->SetAutoCheck(true);
    }
    theme->GetMenuItem(2)->SetChecked(true);
    auto* button = new Quen::Button::QNButton(&form);
    button->SetButtonKind(Quen::Types::QNButtonKind::Dropdown);
    button->SetText(L"Options");
    button->SetBounds(10, 8, 160, 40);
    button->SetDropDown(menu);
    button->SetParent(row);
}
} // namespace

bool BuildControlSections(TForm& form, TControl& root)
{
    BuildListSection(form, root);
    BuildMenuSection(form, root);
    return true;
}

Quen::Controls::QNWindowsControl* BuildSlidePage(TForm& form, TControl& root, TControl*& container)
{
    // Over everything else, as the wizard's page container is.
    QNLayout* panels = new QNLayout(&form);
    panels->SetParent(&root);
    panels->SetBounds(0, 0, root.ClientWidth(), root.ClientHeight());
    panels->BringToFront();
    QNLayout* oldPage = AddLayout(form, *panels, TAlign::Client, 0, QNBackgroundColor::Background);
    AddHeading(form, *oldPage, L"The page that stays");
    QNLayout* page = new QNLayout(&form);
    page->SetParent(panels);
    page->SetBounds(panels->Width(), 0, panels->Width(), panels->Height());
    page->PaddingFill()->SetAround(5);
    QNLayout* header = AddLayout(form, *page, TAlign::Top, 70, QNBackgroundColor::Background);
    auto* logo = Place(form, *header, L"", true, RECT{0, 0, 70, 70});
    logo->Glyph = L"\uE107";
    auto* title = new TSwatch(&form, L"Welcome to the Varn's Orbitune uninstaller", false);
    title->SetParent(header);
    title->SetAlign(TAlign::Client);
    title->TextFont()->SetHeight(24);
    for (int i = 0; i < 5; ++i) {
        auto* line = AddHeading(form, *page, L"A line of text on the page, number " + std::to_wstring(i + 1));
        line->TextFont()->SetStyle(0);
    }
    QNLayout* buttons = AddLayout(form, *page, TAlign::Bottom, 40, QNBackgroundColor::Background);
    Place(form, *buttons, L"Uninstall", true, RECT{300, 2, 440, 38}, true);
    Place(form, *buttons, L"Lang", false, RECT{0, 2, 70, 38}, true)->Outline = true;
    QNLayout* options = AddLayout(form, *page, TAlign::Top, 140, QNBackgroundColor::Content);
    for (int i = 0; i < 6; ++i) {
        auto* s = Place(form, *options, L"Option " + std::to_wstring(i + 1), i % 2 == 0,
                        RECT{10 + (i % 3) * 140, 10 + (i / 3) * 60, 140 + (i % 3) * 140, 60 + (i / 3) * 60});
        if (i == 4) s->SetOpacity(60);
    }
    container = panels;
    return page;
}

int CountControls(const TControl& control)
{
    int n = 0;
    for (TControl* c : control.ControlList()) n += 1 + CountControls(*c);
    return n;
}

} // namespace Gallery
