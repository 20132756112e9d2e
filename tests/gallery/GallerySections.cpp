/*
 * Builds the pages of a control gallery: foundation layouts, the kit's controls in their various
 * states, and a page prepared for sliding in. Small helpers create a control, give it a parent and
 * place it; the section builders call them from top to bottom, and BuildControlSections arranges
 * the sections in two columns. The form is passed as owner of the controls, while the parent
 * decides where each one appears. Click handlers set up here go on running after the builders have
 * returned, so they hold what they need by value.
 */
#include "GallerySections.h"
#include "GdiPlus.h"
#include <memory>
#include <utility>
#include "Quen.Animation.Component.h"
#include "Quen.Button.h"
#include "Quen.CheckBox.h"
#include "Quen.DrawList.h"
#include "Quen.Graphics.h"
#include "Quen.IconView.h"
#include "Quen.PopupMenu.h"
#include "Quen.Progress.h"
#include "Quen.ScrollBar.h"
#include "Quen.TextBox.h"
#include "Quen.ThemeManager.h"
#include "Varn.Visual.Image.h"

using namespace Platform;
using Quen::Layouts::QNLayout;
using Quen::Types::QNBackgroundColor;
using Quen::Types::QNTextFlag;
using Quen::Types::QNTextFlags;

namespace Gallery {

// Only a clickable swatch takes the keyboard focus and shows the hand cursor. The caption is kept
// a second time because Click rebuilds the visible one from it.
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
    // The background comes first; fill, icon and text are painted over it.
    PaintBackground();
    auto& tm = Quen::ThemeManager::ThemeManager();
    TCanvas& c = GetBuffer();
    const RECT r = ClientRect();
    TColor text = tm.SystemColor->ForeGround();
    if (Accent || Outline) {
        TColor fill = Accent ? tm.AccentColor() : tm.SystemColor->BackGround();
        // An accent swatch turns 20 lighter under the pointer and 20 darker while pressed; an
        // outlined one without accent keeps its colour.
        if (Accent && InteractionState() == Quen::Colors::QNControlState::Hover) fill = Quen::Colors::ChangeColorLight(fill, 20);
        if (Accent && InteractionState() == Quen::Colors::QNControlState::Press) fill = Quen::Colors::ChangeColorLight(fill, -20);
        auto brush = Quen::Graphics::ToAlphaColor(fill, 255).MakeBrush();
        // The border moves away from the fill, lighter in the dark theme and darker in the light
        // one, so that it stays visible in both.
        auto pen = Quen::Graphics::ToAlphaColor(Quen::Colors::ChangeColorLight(fill, tm.DarkTheme() ? 40 : -40), 255).MakePen(1);
        // One pixel is taken off the right and bottom so that the border line falls inside the
        // client area. An outline without accent gets no brush, which leaves its inside showing
        // the background.
        Quen::Graphics::DrawRoundRect(c, Quen::Graphics::QNRoundRect(RECT{r.left, r.top, r.right - 1, r.bottom - 1}, 10),
                                      Outline && !Accent ? nullptr : brush.get(), pen.get(), true);
        // Chosen from the fill after the hover or press change, so the text contrasts with the
        // colour really shown.
        if (Accent) text = Quen::Colors::GetTextColorFromBackground(fill);
    }
    RECT content = ContentRect();
    if (!Glyph.empty()) {
        // The icon's box is as wide as the content is high and starts 8 pixels in; a quarter of
        // the height is then cut off at top and bottom. With a content height of 40 the box is 40
        // wide and 20 high, and the caption starts 8 + 40 + 4 = 52 pixels from the left.
        RECT icon{content.left + 8, content.top, content.left + 8 + (content.bottom - content.top), content.bottom};
        InflateRect(&icon, 0, -((content.bottom - content.top) / 4));
        Quen::Graphics::DrawIconText(c, Glyph, text, icon);
        content.left = icon.right + 4;
    }
    c.Font().Assign(*TextFont());
    c.Font().SetColor(text);
    // A clear brush keeps the text from being drawn on a filled box.
    c.Brush().SetStyle(TBrushStyle::Clear);
    QNTextFlags flags{QNTextFlag::VerticalCenter, QNTextFlag::TrimCutoff};
    flags.Include(LeftAligned ? QNTextFlag::Left : QNTextFlag::Center);
    Quen::Graphics::DrawTextRect(c, content, Caption(), flags);
}

// The base class handles the click in either case; only a clickable swatch counts it. The caption
// is built from FBaseCaption each time, so "Click me" becomes "Click me (1 click)" and then "Click
// me (2 clicks)" instead of gathering suffixes.
void TSwatch::Click()
{
    QNWindowsControl::Click();
    if (!FClickable) return;
    ++Clicks;
    SetCaption(FBaseCaption + L" (" + std::to_wstring(Clicks) + (Clicks == 1 ? L" click)" : L" clicks)"));
    RedrawIfReady();
}

// Space and Enter act as a click. The base class sees the key first, and allow is cleared
// afterwards so that its answer cannot undo this.
void TSwatch::HandleKeyDown(bool& allow, WORD key, TShiftState shift)
{
    QNWindowsControl::HandleKeyDown(allow, key, shift);
    if (FClickable && (key == VK_SPACE || key == VK_RETURN)) {
        allow = false;
        Click();
    }
}

// Tells a screen reader that a clickable swatch is a button and any other one plain text;
// AccessibleDefaultAction makes the same distinction.
long TSwatch::AccessibleRole() const
{
    return FClickable ? ROLE_SYSTEM_PUSHBUTTON : ROLE_SYSTEM_STATICTEXT;
}

std::wstring TSwatch::AccessibleDefaultAction() const
{
    return FClickable ? L"Press" : L"";
}

// The size is the width for a left or right alignment and the height for every other one. Callers
// that use TAlign::Client pass 0, since such a layout takes the room that is left.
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
// The bounds are given as edges and turned into a position and size: {150, 10, 280, 50} makes a
// swatch 130 wide and 40 high.
TSwatch* Place(TComponent& owner, TControl& parent, const std::wstring& caption, bool accent, RECT bounds,
               bool clickable = false)
{
    auto* s = new TSwatch(&owner, caption, accent, clickable);
    s->SetParent(&parent);
    s->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    return s;
}
}

// Shows nesting, opacity, animation and keyboard use in one column 440 pixels wide. With animate
// false the moving swatch simply stays at its starting place, which gives a picture that does not
// change.
void BuildFoundationSection(TForm& form, TControl& root, bool animate)
{
    QNLayout* column = AddLayout(form, root, TAlign::Left, 440, QNBackgroundColor::Background);

    AddHeading(form, *column, L"Nested layouts");
    QNLayout* content = AddLayout(form, *column, TAlign::Top, 120, QNBackgroundColor::Content);
    // Both the outer and the inner layout keep 10 pixels of padding, so the two background colours
    // show as nested frames.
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
    // The three swatches overlap on purpose: the second covers the first from x 120 to 170, and
    // the third covers the second from x 230 to 280. Without these overlaps the opacity would have
    // nothing but the background to show through.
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
        // The animation finds its target by property name, so Left must stay a declared integer
        // property of the swatch.
        anim->SetPropertyName(L"Left");
        // Starts at the Left the swatch was placed with, so there is no jump. At 310 its right
        // edge is at 310 + 110 = 420, still inside the column of 440.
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
    // These two are the clickable swatches of the section, so they are the ones that count clicks
    // and can be reached with Tab.
    Place(form, *row, L"Click me", true, RECT{10, 8, 200, 52}, true);
    Place(form, *row, L"Or me", false, RECT{220, 8, 390, 52}, true)->Outline = true;
}

namespace {
using Quen::Button::QNButton;
using Quen::CheckBox::QNCheckBox;
using Quen::Colors::QNControlState;
using Quen::Progress::QNProgress;
using Quen::TextBox::QNTextBox;
using Quen::Types::QNButtonKind;
using Quen::Types::QNCheckBoxState;
using Quen::Types::QNProgressKind;
using Quen::Types::QNStandardIconType;

// A kit control put into a state that the pointer or the keyboard would give it: hover and
// pressed through the base's own state machine (so it looks exactly as it would), kept while
// the pointer comes and goes, and the focus line that otherwise only the one control with the
// keyboard focus shows. Staged controls are no tab stops: they stand for a state, the live ones
// beside them are there to be used.
template <class T> class TStaged : public T {
public:
    using T::T;
    // The state is pinned before it is requested, because InteractionStateChanged compares with
    // FPinned and must already find the new value there.
    void Stage(QNControlState state)
    {
        FPinned = state;
        this->SetInteraction(state, true);
    }
    void StageFocusLine() { FFocusLine = true; }

protected:
    bool FocusLineShown() const noexcept override { return FFocusLine || T::FocusLineShown(); }
    // Any state other than the pinned one is answered by asking for the pinned one again, and the
    // base class is not told of it. The pinned state itself passes through to the base, which
    // keeps the two from answering each other without end. With nothing pinned the control behaves
    // as usual.
    void InteractionStateChanged(QNControlState state) override
    {
        if (FPinned != QNControlState::None && state != FPinned) this->SetInteraction(FPinned, true, false);
        else T::InteractionStateChanged(state);
    }

private:
    QNControlState FPinned = QNControlState::None;
    bool FFocusLine = false;
};

// The states a control is shown in, one per column.
enum class TShownState { Normal, Hover, Pressed, Disabled, Focused, Checked };
const wchar_t* StateName(TShownState state)
{
    // Indexed by the value of the enumeration, so the names must stay in the order of TShownState.
    static const wchar_t* const names[] = {L"Normal", L"Hover", L"Pressed", L"Disabled", L"Focused", L"Checked"};
    return names[int(state)];
}

// Puts a finished control into the state its column stands for. Normal and Checked need nothing
// here; a checked control has been checked by its builder. Call it last: it takes away the tab
// stop that the builders set earlier.
template <class T> void Stage(TStaged<T>& control, TShownState state)
{
    switch (state) {
    case TShownState::Hover: control.Stage(QNControlState::Hover); break;
    case TShownState::Pressed: control.Stage(QNControlState::Press); break;
    case TShownState::Disabled: control.SetEnabled(false); break;
    case TShownState::Focused: control.StageFocusLine(); break;
    default: break;
    }
    if (state != TShownState::Normal && state != TShownState::Checked) control.SetTabStop(false);
}

// Turns the rectangle's edges into a position and size and centres the text vertically. The text
// box is returned for further settings, such as the ellipsis or a smaller font.
QNTextBox* AddText(TComponent& owner, TControl& parent, const std::wstring& text, RECT bounds, bool accent = false)
{
    auto* t = new QNTextBox(&owner);
    t->SetAutoSize(false);   // the gallery's cells give every text its place
    t->SetText(text);
    t->SetUseAccentAsForeground(accent);
    t->SetLayoutVertical(TLayout::Center);
    t->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    t->SetParent(&parent);
    return t;
}

struct TButtonRow {
    const wchar_t* Name;
    QNButtonKind Kind;
    const wchar_t* Glyph;    // an icon of the program's font, or none
    bool IconOnly;           // the caption is what a screen reader reads, the icon what is shown
};

// Every kind of button in every state, a row per kind; each button's caption is its state. The
// normal and checked ones are live: the line below the grid counts their clicks and names the last.
void BuildButtonSection(TForm& form, TControl& column)
{
    // Each entry makes one line of the grid. Adding one makes the column 38 or 72 pixels taller,
    // depending on whether an icon stands above the caption.
    const TButtonRow rows[] = {
        {L"Normal", QNButtonKind::Normal, nullptr, false},
        {L"Accent", QNButtonKind::Accent, nullptr, false},
        {L"Toggle", QNButtonKind::Toggle, nullptr, false},
        {L"Flat toggle", QNButtonKind::FlatToggle, nullptr, false},
        // A drop-down button's chevron leaves no room for a caption in these cells.
        {L"Menu", QNButtonKind::Dropdown, L"\uF2B7", true},
        {L"Link", QNButtonKind::Link, nullptr, false},
        {L"Flat", QNButtonKind::Flat, nullptr, false},
        {L"Icon", QNButtonKind::Normal, L"\uE107", false},
    };
    const TShownState states[] = {TShownState::Normal, TShownState::Hover, TShownState::Pressed,
                                  TShownState::Disabled, TShownState::Focused, TShownState::Checked};
    // The label and six cells take 98 + 6 * 114 = 782 pixels, exactly the width
    // BuildControlSections gives the left column. A further state needs a wider column.
    constexpr int LabelWidth = 98, CellWidth = 114, RowHeight = 38, IconRowHeight = 72;
    AddHeading(form, column, L"Buttons: each kind in every state");
    // The line that counts the clicks and names the last one; it is made below the grid.
    struct TClicks {
        QNTextBox* Line = nullptr;
        int Count = 0;
    };
    // Shared by all the click handlers, which outlive this function. Line stays null until the
    // text box below the grid exists, and the handlers check for that.
    auto clicks = std::make_shared<TClicks>();
    for (const TButtonRow& row : rows) {
        // An icon with a caption stands above it.
        const bool stacked = row.Glyph && !row.IconOnly;
        // Only an icon shown together with its caption needs the tall row. The drop-down row has
        // an icon as well but hides its caption, so it keeps 38.
        const int height = stacked ? IconRowHeight : RowHeight;
        QNLayout* line = AddLayout(form, column, TAlign::Top, height, QNBackgroundColor::Background);
        line->SetAccessibleName(std::wstring(row.Name) + L" buttons");
        AddText(form, *line, row.Name, RECT{0, 0, LabelWidth, height});
        // The other kinds have no checked look of their own and get no button in the last column.
        const bool checkable = row.Kind == QNButtonKind::Toggle || row.Kind == QNButtonKind::FlatToggle ||
                               row.Kind == QNButtonKind::Dropdown;
        for (int i = 0; i < int(std::size(states)); ++i) {
            const TShownState state = states[i];
            if (state == TShownState::Checked && !checkable) continue;
            auto* b = new TStaged<QNButton>(&form);
            b->SetButtonKind(row.Kind);
            b->SetText(StateName(state));
            b->SetTabStop(true);
            // The caption is set even where it is hidden, so an icon-only button still has a text
            // that can be read out.
            if (row.Glyph) {
                b->Image()->SetSelectSegoe(row.Glyph);
                b->Image()->SetEnabled(true);
                if (stacked) b->SetImageLayout(Quen::Types::QNDrawLayout::Top);
                b->SetShowText(!row.IconOnly);
            }
            // The column index fixes the place, so a skipped state leaves a gap instead of
            // shifting others. For index 2 the left edge is 98 + 2 * 114 = 326; the button is 110
            // wide, which leaves 4 pixels before the next one.
            b->SetBounds(LabelWidth + i * CellWidth, 3, CellWidth - 4, height - 6);
            if (state == TShownState::Checked) b->SetChecked(true);
            const std::wstring what = std::wstring(row.Name) + L", " + StateName(state);
            // Both captures are copies: the counter is shared by all buttons, while each handler
            // keeps its own description of the button.
            b->OnClick = [clicks, what](TObject*) {
                ++clicks->Count;
                if (clicks->Line)
                    clicks->Line->SetText(L"Clicks: " + std::to_wstring(clicks->Count) + L", the last on " + what);
            };
            b->SetParent(line);
            Stage(*b, state);
        }
    }
    QNLayout* clicked = AddLayout(form, column, TAlign::Top, 26, QNBackgroundColor::Background);
    // From here on the handlers have a line to write to.
    clicks->Line = AddText(form, *clicked, L"Clicks: none yet", RECT{0, 0, 600, 26}, true);
}

// Check boxes: the three check states, live (each says its state, and a click, Space or Enter
// changes it), then the interaction states.
void BuildCheckSection(TForm& form, TControl& column)
{
    AddHeading(form, column, L"Check boxes: three states; hover, pressed, disabled, focused");
    QNLayout* boxes = AddLayout(form, column, TAlign::Top, 72, QNBackgroundColor::Background);
    boxes->SetAccessibleName(L"Check boxes");
    // The mixed state is allowed only for the box that starts in it, and is allowed before the
    // state is set. The lambda captures by reference and is used only while this function runs.
    auto add = [&](QNCheckBoxState state, int x, int y, const std::wstring& text) {
        auto* c = new TStaged<QNCheckBox>(&form);
        c->SetAllowGrayed(state == QNCheckBoxState::Grayed);
        c->SetState(state);
        c->SetText(text);
        c->SetTabStop(true);
        c->SetBounds(x, y, 150, 32);
        c->SetParent(boxes);
        return c;
    };
    for (auto [state, x] : {std::pair{QNCheckBoxState::Unchecked, 0}, std::pair{QNCheckBoxState::Checked, 160},
                            std::pair{QNCheckBoxState::Grayed, 320}}) {
        auto* c = add(state, x, 0, L"");
        // Holds the box by a copied pointer, because it stays attached as the change handler after
        // the loop variable is gone. It is called once by hand to write the first caption, then by
        // the box at every change.
        auto say = [c](TObject*) {
            c->SetText(c->State() == QNCheckBoxState::Checked ? L"Checked"
                       : c->State() == QNCheckBoxState::Grayed ? L"Mixed" : L"Unchecked");
        };
        say(c);
        c->OnChangeValue = say;
    }
    // Hover and press tint the accent of a box that is checked; an empty box looks the same.
    const std::pair<TShownState, QNCheckBoxState> staged[] = {
        {TShownState::Hover, QNCheckBoxState::Checked}, {TShownState::Pressed, QNCheckBoxState::Checked},
        {TShownState::Disabled, QNCheckBoxState::Checked}, {TShownState::Focused, QNCheckBoxState::Unchecked}};
    int x = 0;
    for (auto [shown, state] : staged) {
        // The second row starts at y 38 below boxes 32 pixels high and ends at 70, inside the
        // layout's 72. Each box is 150 wide and the step of 160 leaves a gap of 10.
        Stage(*add(state, x, 38, StateName(shown)), shown);
        x += 160;
    }
}

// Progress bars at 0, a third and all, paused, failed and running without an amount.
void BuildProgressSection(TForm& form, TControl& column)
{
    AddHeading(form, column, L"Progress: 0, 33 and 100 %, paused, error, indeterminate");
    QNLayout* bars = AddLayout(form, column, TAlign::Top, 108, QNBackgroundColor::Background);
    struct Bar {
        const wchar_t* Name;
        QNProgressKind Kind;
        double Value;
    };
    // Even entries fall into the left column and odd ones into the right, so the plain bars stand
    // on the left and the paused, failed and indeterminate ones on the right.
    const Bar list[] = {{L"Progress at 0 %", QNProgressKind::Normal, 0},
                        {L"Paused at 60 %", QNProgressKind::Paused, 60},
                        {L"Progress at 33 %", QNProgressKind::Normal, 33},
                        {L"Error at 80 %", QNProgressKind::Error, 80},
                        {L"Progress at 100 %", QNProgressKind::Normal, 100},
                        {L"Indeterminate", QNProgressKind::Intermediate, 0}};
    for (int i = 0; i < int(std::size(list)); ++i) {
        // Two columns 390 apart and rows of 36: entry 3 goes to x 390, y 36. A row holds 20 pixels
        // of name, a bar of 12 and a gap of 4, and three rows fill the layout's 108.
        const int x = (i % 2) * 390, y = (i / 2) * 36;
        AddText(form, *bars, list[i].Name, RECT{x, y, x + 360, y + 20});
        auto* p = new QNProgress(&form);
        p->SetAccessibleName(list[i].Name);
        p->SetBounds(x, y + 20, 360, 12);
        p->SetProgressKind(list[i].Kind);
        p->SetValue(list[i].Value);
        p->SetParent(bars);
    }
}

// Static text, plain, in the accent colour and cut off with an ellipsis.
void BuildTextSection(TForm& form, TControl& column)
{
    AddHeading(form, column, L"Text: plain, accent, cut off");
    QNLayout* texts = AddLayout(form, column, TAlign::Top, 26, QNBackgroundColor::Background);
    AddText(form, *texts, L"Plain text", RECT{0, 0, 110, 26});
    AddText(form, *texts, L"Accent text", RECT{120, 0, 230, 26}, true);
    // The place is 178 pixels wide, deliberately too narrow for the text.
    AddText(form, *texts, L"A line too long for its place is cut off", RECT{240, 0, 418, 26})->SetElipsis(true);
}

// Icons of the program's font, the standard icons of every kind, and the wizard's logo.
void BuildPictureSection(TForm& form, TControl& column)
{
    using Quen::IconView::QNIconView;
    using Quen::IconView::QNStandardIcon;
    AddHeading(form, column, L"Icons, standard icons, a picture");
    QNLayout* pictures = AddLayout(form, column, TAlign::Top, 206, QNBackgroundColor::Content);
    // A cell of 100 x 66 per picture, its name below it.
    auto cell = [&](int index, Platform::TControl* picture, int size, const std::wstring& name) {
        const int x = 6 + (index % 4) * 100, y = 6 + (index / 4) * 66;
        picture->SetBounds(x + (100 - size) / 2, y + (44 - size) / 2, size, size);
        picture->SetParent(pictures);
        QNTextBox* label = AddText(form, *pictures, name, RECT{x, y + 44, x + 100, y + 64});
        label->SetLayoutHorizontal(TLayout::Center);
        label->TextFont()->SetSize(9);
    };
    const std::pair<const wchar_t*, const wchar_t*> glyphs[] = {
        {L"Delete", L"\uE107"}, {L"Favourite", L"\uE734"}, {L"Accept", L"\uE73E"}, {L"Cancel", L"\uEA39"}};
    // One index runs through the glyphs, the standard icons and the logo. Together they make 4 + 7
    // + 1 = 12 cells, three rows that end at 6 + 3 * 66 = 204 in a layout of 206; a thirteenth
    // would need more height.
    int index = 0;
    for (auto [name, glyph] : glyphs) {
        auto* icon = new QNIconView(&form);
        Quen::Controls::QNIconSelect image;
        image.SetSelectSegoe(glyph);
        icon->SetImage(image);
        icon->SetAccessibleName(name);
        // Only the first glyph takes the accent colour. The index is still that of the current
        // icon here, as it is raised in the call below.
        icon->SetUseAccentAsForeground(index == 0);
        cell(index++, icon, 40, name);
    }
    const std::pair<QNStandardIconType, const wchar_t*> kinds[] = {
        {QNStandardIconType::Checkmark, L"Checkmark"}, {QNStandardIconType::Error, L"Error"},
        {QNStandardIconType::Question, L"Question"},   {QNStandardIconType::Information, L"Information"},
        {QNStandardIconType::Warning, L"Warning"},     {QNStandardIconType::Star, L"Star"},
        {QNStandardIconType::None, L"None"}};
    for (auto [kind, name] : kinds) {
        auto* icon = new QNStandardIcon(&form);
        icon->SetSelectedIcon(kind);
        if (kind == QNStandardIconType::None) icon->SetHint(L"No icon");
        cell(index++, icon, 36, name);
    }
    auto* logo = new Varn::Visual::Image::VImage(&form);
    // The picture has to be among the resources of the program that shows the gallery.
    logo->Picture()->LoadFromResource(L"GALLERY_LOGO");
    logo->SetAccessibleName(L"Logo");
    logo->SetDrawMode(Platform::TDrawMode::CenterFit);
    // At 44 pixels the logo fills the whole picture part of its cell from top to bottom.
    cell(index++, logo, 44, L"Logo");
}

// Lists and scroll bars: the wizard's list of running programs with a selection, a multiple
// selection whose items overflow both ways, and scroll bars at rest and expanded.
void BuildListSection(TForm& form, TControl& column)
{
    using Quen::DrawList::QNLinearStringsList;
    using Quen::ScrollBar::QNScrollbar;
    using Quen::Types::QNOrientation;
    AddHeading(form, column, L"Lists: a selection, several at once");
    QNLayout* lists = AddLayout(form, column, TAlign::Top, 190, QNBackgroundColor::Background);
    auto* processes = new QNLinearStringsList(&form);
    processes->SetAccessibleName(L"Running programs");
    processes->SetBounds(0, 0, 240, 180);
    processes->SetCanDeselect(true);
    processes->ItemMargins()->SetAround(5);
    processes->SetItems(TStringList{L"Orbitune.exe", L"Orbitune Helper.exe", L"Orbitune Updater.exe",
                                    L"Orbitune Tray.exe", L"Orbitune Sync.exe", L"Orbitune Indexer.exe"});
    // Selected after the items are set, because the index refers to them.
    processes->SetItemIndex(1);
    processes->SetParent(lists);
    auto* wide = new QNLinearStringsList(&form);
    wide->SetAccessibleName(L"Several at once");
    wide->SetBounds(252, 0, 166, 180);
    wide->SetMultiSelect(true);
    wide->SetFullLine(false);
    // Items 240 wide in a list of 166 overflow sideways, and nine of them at 30 make 270 pixels
    // against a height of 180. Both directions therefore need scrolling.
    wide->SetItemWidth(240);
    wide->SetItemHeight(30);
    wide->ItemMargins()->SetLeft(6);
    TStringList lines;
    for (int i = 1; i <= 9; ++i) lines.Add(L"A longer line, number " + std::to_wstring(i));
    wide->SetItems(lines);
    // Leaves a gap at index 1, so the selection shows a single item as well as two neighbours.
    for (int i : {0, 2, 3}) wide->SetItemSelected(i, true);
    wide->SetParent(lists);

    AddHeading(form, column, L"Scroll bars: expanded and at rest");
    QNLayout* bars = AddLayout(form, column, TAlign::Top, 110, QNBackgroundColor::Content);
    // One flag sets both properties: an expanded bar is not minimised and is also kept from
    // minimising by itself, while a bar at rest gets the opposite of both.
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
    bar(L"Expanded", QNOrientation::Vertical, RECT{10, 10, 22, 100}, 30, true);
    bar(L"At rest", QNOrientation::Vertical, RECT{40, 10, 52, 100}, 70, false);
    bar(L"Expanded across", QNOrientation::Horizontal, RECT{80, 25, 408, 37}, 50, true);
    bar(L"At rest across", QNOrientation::Horizontal, RECT{80, 70, 408, 82}, 20, false);
}
} // namespace

namespace {
// A drop-down button and its menu: icons, a shortcut, a check mark, a separator, an entry that
// cannot run and a submenu of radio entries.
void BuildMenuSection(TForm& form, TControl& root)
{
    using Quen::PopupMenu::QNPopupItem;
    using Quen::PopupMenu::QNPopupMenu;
    // Of the 84 pixels the heading takes 28 and the button's row 48, which leaves 8 below.
    QNLayout* column = AddLayout(form, root, TAlign::Top, 84, QNBackgroundColor::Background);
    AddHeading(form, *column, L"Menu");
    QNLayout* row = AddLayout(form, *column, TAlign::Top, 48, QNBackgroundColor::Background);
    auto* menu = new QNPopupMenu(&form);
    // Takes the common base of menu and entry, so the same helper fills the menu itself and the
    // Theme submenu.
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
    // An entry whose text is a single dash is the separator.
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
    // Done after the loop, because the entry has to exist before it can be fetched and checked.
    theme->GetMenuItem(2)->SetChecked(true);
    auto* button = new Quen::Button::QNButton(&form);
    button->SetButtonKind(Quen::Types::QNButtonKind::Dropdown);
    button->SetText(L"Options");
    button->SetBounds(0, 4, 160, 40);
    // Links the menu to the button, so a click on it can open the menu without a handler here.
    button->SetDropDown(menu);
    button->SetParent(row);
}
} // namespace

// The left column has the fixed 782 pixels that the button grid needs, and the right one takes
// what remains, less a margin of 16. The result is true on every path; an exception from a builder
// passes through to the caller.
bool BuildControlSections(TForm& form, TControl& root)
{
    QNLayout* left = AddLayout(form, root, TAlign::Left, 782, QNBackgroundColor::Background);
    BuildButtonSection(form, *left);
    BuildCheckSection(form, *left);
    BuildProgressSection(form, *left);
    QNLayout* right = AddLayout(form, root, TAlign::Client, 0, QNBackgroundColor::Background);
    right->MarginsFill()->SetLeft(16);
    BuildPictureSection(form, *right);
    BuildListSection(form, *right);
    BuildTextSection(form, *right);
    BuildMenuSection(form, *right);
    return true;
}

// Builds two pages on one panel: one that fills it, and one of the same size placed just outside
// its right edge. Returns the second page and hands the panel back through container, so a caller
// can move the page into view.
Quen::Controls::QNWindowsControl* BuildSlidePage(TForm& form, TControl& root, TControl*& container)
{
    // Over everything else, as the wizard's page container is.
    QNLayout* panels = new QNLayout(&form);
    panels->SetParent(&root);
    // The size is taken from the root once, so the root should have its final client size before
    // this is called.
    panels->SetBounds(0, 0, root.ClientWidth(), root.ClientHeight());
    panels->BringToFront();
    QNLayout* oldPage = AddLayout(form, *panels, TAlign::Client, 0, QNBackgroundColor::Background);
    AddHeading(form, *oldPage, L"The page that stays");
    QNLayout* page = new QNLayout(&form);
    page->SetParent(panels);
    // Starting at the panel's width puts the page wholly out of view. It has bounds and no
    // alignment, so its Left is free to change; aligned children inside it move along.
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
        // Clears the bold style that AddHeading has set, so these read as ordinary lines.
        line->TextFont()->SetStyle(0);
    }
    QNLayout* buttons = AddLayout(form, *page, TAlign::Bottom, 40, QNBackgroundColor::Background);
    Place(form, *buttons, L"Uninstall", true, RECT{300, 2, 440, 38}, true);
    Place(form, *buttons, L"Lang", false, RECT{0, 2, 70, 38}, true)->Outline = true;
    QNLayout* options = AddLayout(form, *page, TAlign::Top, 140, QNBackgroundColor::Content);
    for (int i = 0; i < 6; ++i) {
        // Three to a row, 140 apart across and 60 down. Option 5 has i = 4, so column 1 and row 1:
        // its edges are 150, 70, 280 and 120. Even indexes take the accent colour, so this one is
        // also a filled swatch when its opacity is lowered below.
        auto* s = Place(form, *options, L"Option " + std::to_wstring(i + 1), i % 2 == 0,
                        RECT{10 + (i % 3) * 140, 10 + (i / 3) * 60, 140 + (i % 3) * 140, 60 + (i / 3) * 60});
        if (i == 4) s->SetOpacity(60);
    }
    container = panels;
    return page;
}

// Counts everything below the control at any depth, but not the control itself. A panel with two
// children, one of which has a child of its own, gives 3; a control without children gives 0.
int CountControls(const TControl& control)
{
    int n = 0;
    for (TControl* c : control.ControlList()) n += 1 + CountControls(*c);
    return n;
}

} // namespace Gallery
