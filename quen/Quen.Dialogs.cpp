#include "Quen.Dialogs.h"
#include <algorithm>
#include <cmath>
#include "Application.h"
#include "Quen.Button.h"
#include "Quen.Graphics.h"
#include "Quen.IconView.h"
#include "Quen.Panels.h"
#include "Quen.TextBox.h"
#include "Quen.ThemeManager.h"
#include "Screen.h"

namespace Quen::Dialogs {

using Platform::TComponent;
using Platform::TForm;
using Platform::TMessage;
using Quen::Types::QNStandardIconType;
using Quen::Types::TLayout;

// Indexed by TDialogButton. A QNModalDialog copies this array when it is constructed, so a later
// change reaches only dialogs made afterwards; the implicit OK button reads it at each run.
std::array<std::wstring, DialogButtonCount> DialogButtonCaptions = {
    L"Yes", L"No", L"Ok", L"Cancel", L"Abort", L"Retry", L"Ignore", L"All", L"No to All", L"Yes to All",
    L"Help", L"Close"};

// A new kind needs an entry here, in the captions and in the result table of ModalResultOf, all at
// the same index. A forgotten entry still compiles and leaves a null key.
const std::array<const wchar_t*, DialogButtonCount> DialogButtonKeys = {
    L"button_yes", L"button_no", L"button_ok", L"button_cancel", L"button_abort", L"button_retry",
    L"button_ignore", L"button_all", L"button_no_to_all", L"button_yes_to_all", L"button_help",
    L"button_close"};

int ModalResultOf(int kind) noexcept
{
    // Indexed by kind, not by result: Cancel is kind 3 and gives 2, Help is kind 10 and gives 9.
    // The range check below turns a kind such as -1 or 12 into 0 instead of reading outside the
    // table.
    static constexpr int results[DialogButtonCount] = {6, 7, 1, 2, 3, 4, 5, 12, 13, 14, 9, 8};
    return kind >= 0 && kind < DialogButtonCount ? results[kind] : 0;
}

int ModalResultOf(TDialogButton button) noexcept { return ModalResultOf(int(button)); }

QNStandardIconType IconOfKind(QNDialogKind kind) noexcept
{
    switch (kind) {
    case QNDialogKind::Information: return QNStandardIconType::Information;
    case QNDialogKind::Error: return QNStandardIconType::Error;
    case QNDialogKind::Question: return QNStandardIconType::Question;
    case QNDialogKind::Success: return QNStandardIconType::Checkmark;
    case QNDialogKind::Warning: return QNStandardIconType::Warning;
    case QNDialogKind::Star: return QNStandardIconType::Star;
    default: return QNStandardIconType::None;
    }
}

const wchar_t* KindName(QNDialogKind kind) noexcept
{
    // In the order of QNDialogKind, so the empty first entry belongs to None. Reordering the enum
    // would give icons the wrong spoken name.
    static const wchar_t* const names[] = {L"", L"Information", L"Error", L"Question", L"Success", L"Warning", L"Star"};
    const int i = int(kind);
    return i >= 0 && i < int(std::size(names)) ? names[i] : L"";
}

UINT SoundOfKind(QNDialogKind kind) noexcept
{
    switch (kind) {
    case QNDialogKind::Information:
    case QNDialogKind::Success:
    case QNDialogKind::Star: return MB_ICONASTERISK;
    case QNDialogKind::Error: return MB_ICONHAND;
    case QNDialogKind::Question: return MB_ICONQUESTION;
    case QNDialogKind::Warning: return MB_ICONEXCLAMATION;
    default: return 0;
    }
}

QNDialogHooks& DialogHooks()
{
    // Made at the first call and shared by all dialogs of the process, so a hook stays in force
    // until it is replaced or emptied.
    static QNDialogHooks hooks;
    return hooks;
}

// ---- measuring ----

namespace {
Platform::TBitmap& ScratchBitmap()
{
    // Measuring needs a canvas with a font but no pixels to draw on, so one bitmap of 1 by 1 is
    // made at the first measurement and kept for the later ones.
    static const std::unique_ptr<Platform::TBitmap> bitmap = [] {
        auto b = std::make_unique<Platform::TBitmap>();
        b->SetSize(1, 1);
        return b;
    }();
    return *bitmap;
}

// The theme's form font, as the dialog's buttons show their captions.
std::unique_ptr<Platform::TFont> FormFont()
{
    auto font = std::make_unique<Platform::TFont>();
    font->SetName(Quen::ThemeManager::ThemeManager().FormFont);
    font->SetHeight(Quen::ThemeManager::ThemeManager().FormFontHeight);
    return font;
}
} // namespace

SIZE QNDialogMetrics::TextExtent(const Platform::TFont& font, const std::wstring& text)
{
    Platform::TCanvas& c = ScratchBitmap().Canvas();
    // The canvas is shared by all measurements, so the font is assigned each time; otherwise the
    // text would be measured in the font of the previous call.
    c.Font().Assign(font);
    return c.TextExtent(text);
}

int QNDialogMetrics::WrappedLineCount(const Platform::TFont& font, const std::wstring& text, int width)
{
    Platform::TCanvas& c = ScratchBitmap().Canvas();
    c.Font().Assign(font);
    return int(Quen::Graphics::WrapTextLines(c, text, RECT{0, 0, width, 0}).size());
}

// ---- base dialog ----

QNBaseDialog::QNBaseDialog() : FMetrics(std::make_shared<QNDialogMetrics>()) {}
// Delegates to the default constructor so that FMetrics is set here too; Metrics() dereferences it
// without a check.
QNBaseDialog::QNBaseDialog(TForm* parent) : QNBaseDialog() { FParent = parent; }
QNBaseDialog::~QNBaseDialog() = default;

SIZE QNBaseDialog::ContentSize() { return SIZE{400, 0}; }

RECT QNBaseDialog::ContentBounds()
{
    // With the default padding of 20 by 5 and a content size of 400 by 55, the rectangle is 20, 5,
    // 420, 60. The title bar is not counted here; BuildForm adds it.
    const SIZE s = ContentSize();
    return RECT{FContentPadding.cx, FContentPadding.cy, FContentPadding.cx + s.cx, FContentPadding.cy + s.cy};
}

QNDialogRequest QNBaseDialog::Request() const
{
    QNDialogRequest r;
    r.Title = FormName();
    return r;
}

std::wstring QNBaseDialog::FormName() const { return FFormCaption; }

// A parent set by the caller wins over the flags. GetParentMain is looked at only when
// GetParentActive is not set, and GetParentActive is among the default flags. The result may be
// null, which BuildForm allows for.
void QNBaseDialog::ResolveParent()
{
    FActualParent = FParent;
    if (FActualParent) return;
    if (FFlags.Contains(QNDialogFlag::GetParentActive)) FActualParent = Platform::Screen().ActiveForm();
    else if (FFlags.Contains(QNDialogFlag::GetParentMain)) FActualParent = Platform::Application().MainForm();
}

void QNBaseDialog::ParentGone() noexcept
{
    // The caller's parent is the one that went: a later run must not reach for it.
    if (FParent == FActualParent) FParent = nullptr;
    FActualParent = nullptr;
}

void QNBaseDialog::RunDialog()
{
    ResolveParent();
    // With the hook set no form is built, so ShowForm, AfterShow and FreeForm do not run; the
    // chosen index reaches the dialog through Recorded alone.
    if (DialogHooks().ShowDialog) {
        const int chosen = DialogHooks().ShowDialog(Request());
        FActualParent = nullptr;
        Recorded(chosen);
        return;
    }
    // Frees the form on every way out, also when BuildForm or ShowForm throws. FreeForm is
    // virtual, so the derived classes clear their control pointers as well, even after a build
    // that stopped halfway.
    struct Guard {
        QNBaseDialog& D;
        ~Guard()
        {
            D.FreeForm();
            D.FActualParent = nullptr;
        }
    } guard{*this};
    BuildForm();
    ShowForm();
    // ShowForm returns when the modal loop has ended, so AfterShow runs after the dialog closes
    // but while the form and its controls still exist.
    AfterShow();
}

void QNBaseDialog::BuildForm()
{
    FForm.reset(QNDialogComponentForm::CreateFor(this));
    QNDialogComponentForm& f = *FForm;
    // The window text is what simple tools find the dialog by; the title bar shows only the
    // title bar text.
    f.SetCaption(FormName());
    f.SetBackgroundColor(Quen::Types::QNBackgroundColor::Content);
    Platform::TTitleBar& bar = *f.CustomTitleBar();
    bar.SetShowIcon(FTitlebarIcon);
    bar.SetShowCaption(!FFormCaption.empty());
    bar.SetSystemHeight(false);
    bar.SetHeight(35);
    f.SetBorderIcons(FTitlebarClose ? Platform::TBorderIcons(Platform::biSystemMenu) : Platform::TBorderIcons(0));
    f.SetBorderStyle(Platform::TFormBorderStyle::Single);
    f.SetAutoMoveParent(FFlags.Contains(QNDialogFlag::MoveParent));
    f.SetAutoSmoke(FFlags.Contains(QNDialogFlag::ParentSmoke));
    f.SetAutoCenter(FFlags.Contains(QNDialogFlag::ParentCenter));
    // ParentCenter takes precedence: the screen position is set only when that flag is absent.
    if (!FFlags.Contains(QNDialogFlag::ParentCenter) && FFlags.Contains(QNDialogFlag::ScreenCenter))
        f.SetPosition(Platform::TPosition::ScreenCenter);

    FActualClient = ContentBounds();
    const int titlebar = f.GetTitlebarHeight();
    // The top padding is used above and below the contents. Contents 55 high with a padding of 5
    // under a title bar of 35 give 55 + 10 + 35 = 100.
    int clientHeight = (FActualClient.bottom - FActualClient.top) + 2 * FActualClient.top + titlebar;
    const int clientWidth = 2 * FActualClient.left + (FActualClient.right - FActualClient.left);
    // However long the text, the dialog fits the work area, so its buttons stay reachable.
    f.SetClientSize(clientWidth, clientHeight);
    const HWND parentWindow = FActualParent && FActualParent->HandleAllocated() ? FActualParent->Handle() : nullptr;
    MONITORINFO mi{sizeof(mi), {}, {}, 0};
    // The limit comes from the monitor the parent is on, or from the primary monitor when there is
    // no parent window.
    if (GetMonitorInfoW(parentWindow ? MonitorFromWindow(parentWindow, MONITOR_DEFAULTTONEAREST)
                             : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi)) {
        // The frame can be measured only after the first SetClientSize. For a work area 700 high
        // and a frame of 8, at most 692 remain for the client area, so a dialog of 900 is cut to
        // 692.
        const int frame = f.Height() - f.ClientHeight();
        const int most = int(mi.rcWork.bottom - mi.rcWork.top) - frame;
        if (clientHeight > most) {
            // Keeps at least one pixel below the title bar, even if the work area is smaller than
            // that.
            clientHeight = std::max(most, titlebar + 1);
            f.SetClientSize(clientWidth, clientHeight);
        }
    }
    // FActualContents stays as the whole contents area in form coordinates, while FUnusedContents
    // is the part still free: BuildForm of the headered dialog moves its top down as it places
    // controls.
    FActualContents = FActualClient;
    OffsetRect(&FActualContents, (f.Width() - f.ClientWidth()) / 2, titlebar);
    FUnusedContents = FActualContents;
}

void QNBaseDialog::ShowForm()
{
    QNDialogComponentForm& f = *FForm;
    if (const auto& shown = DialogHooks().Shown) {
        // The hook is captured by copy, so replacing it in DialogHooks() during the run does not
        // affect this form.
        f.OnShow = [this, shown](Platform::TObject*) {
            if (FForm) shown(*FForm);
        };
    }
    f.ShowModal();
}

void QNBaseDialog::FreeForm()
{
    FForm.reset();
}

// ---- buttoned dialog ----

QNButtonedDialog::~QNButtonedDialog() = default;

void QNButtonedDialog::AddButton(const std::wstring& Text, const std::wstring& FontIcon, bool Highlighed, int Tag)
{
    FButtons.push_back(QNDialogButtonInfo{Text, FontIcon, Highlighed, Tag});
}

// Index must lie between 0 and ButtonCount() - 1, as erase does not check it. The later buttons
// move down by one, so FButtonDefault and FButtonCancel, which are indexes, may need to be set
// again.
void QNButtonedDialog::RemoveButton(int Index)
{
    FButtons.erase(FButtons.begin() + Index);
}

int QNButtonedDialog::ButtonWidthOf(int index) const
{
    if (!FButtonDynamicSizing) return FButtonWidth;
    const QNDialogButtonInfo& b = FButtons.at(size_t(index));
    const auto font = FormFont();
    int w = Metrics().TextExtent(*font, b.Text).cx;
    // Room for the glyph grows with the font. With a caption 60 wide and a line height of 16, a
    // button with an icon needs 60 + 20 + 25 = 105 and is raised to the minimum of 110; a caption
    // of 130 without an icon gives 150.
    if (!b.FontIcon.empty()) w += int(std::lround(1.25 * Metrics().TextExtent(*font, L"Aa.").cy)) + 25;
    else w += 20;
    return std::max(w, FButtonWidth);
}

int QNButtonedDialog::TotalButtonWidth() const
{
    // One gap per button and one more at the end: two buttons of 110 with gaps of 10 need 2 * 120
    // + 10 = 250.
    if (!FButtonDynamicSizing) return (FButtonWidth + FButtonSpacing) * ButtonCount() + FButtonSpacing;
    int total = 0;
    for (int i = 0; i < ButtonCount(); ++i) total += ButtonWidthOf(i) + FButtonSpacing;
    return total;
}

SIZE QNButtonedDialog::ExtraSize() { return SIZE{TotalButtonWidth(), 0}; }

// Widths compete and heights add up: the width is the largest of the base width, the button row
// and ExtraSize, while the height of ExtraSize is stacked on the button panel. With the defaults
// the panel takes 2 * 10 + 35 = 55, so a text part of 120 gives 175.
SIZE QNButtonedDialog::ContentSize()
{
    SIZE s = QNBaseDialog::ContentSize();
    if (!FButtons.empty()) {
        s.cx = std::max(s.cx, LONG(TotalButtonWidth()));
        s.cy = std::max(s.cy, LONG(2 * FButtonSpacing + FButtonHeight));
    }
    const SIZE e = ExtraSize();
    return SIZE{std::max(s.cx, e.cx), s.cy + e.cy};
}

std::vector<RECT> QNButtonedDialog::ButtonRects(int clientWidth) const
{
    std::vector<RECT> out;
    const int top = FButtonSpacing, bottom = FButtonSpacing + FButtonHeight;
    if (FButtonAlignment == TLayout::Beginning) {
        int x = FButtonSpacing;
        for (int i = 0; i < ButtonCount(); ++i) {
            const int w = ButtonWidthOf(i);
            out.push_back(RECT{x, top, x + w, bottom});
            x += w + FButtonSpacing;
        }
        return out;
    }
    // Aligned to the right, each one left of the ones before it; centred, the row keeps equal
    // room on both sides.
    int right = clientWidth;
    // For a width of 440 and two buttons of 110, right alignment puts the first button at 320 to
    // 430 and the second at 200 to 310. Centred, the row starts from 440 - (440 - 250) / 2 = 345,
    // so they stand at 225 to 335 and 105 to 215, with 105 free on each side.
    if (FButtonAlignment == TLayout::Center) right -= (clientWidth - TotalButtonWidth()) / 2;
    for (int i = 0; i < ButtonCount(); ++i) {
        const int w = ButtonWidthOf(i);
        right -= FButtonSpacing;
        out.push_back(RECT{right - w, top, right, bottom});
        right -= w;
    }
    return out;
}

QNDialogRequest QNButtonedDialog::Request() const
{
    QNDialogRequest r = QNBaseDialog::Request();
    for (const QNDialogButtonInfo& b : FButtons) r.Buttons.push_back(b.Text);
    return r;
}

void QNButtonedDialog::RunDialog()
{
    // Reset before the base run, because with the ShowDialog hook BuildForm does not run and an
    // answer of -1 must not leave the previous choice in place.
    FClickedButton = -1;
    FClickedButtonTag = 0;
    // A dialog always has a way out: without buttons it shows OK.
    const bool implicitOk = FButtons.empty();
    if (implicitOk) AddButton(DialogButtonCaptions[size_t(TDialogButton::OK)], L"", true, int(TDialogButton::OK));
    // Takes the implicit OK out again, also after an exception, so the caller's list is as empty
    // as before and a later AddButton starts at index 0. After such a run FClickedButton can be 0
    // although the list has no button.
    struct Restore {
        QNButtonedDialog& D;
        bool Remove;
        ~Restore()
        {
            D.FPanelOfButtons = nullptr;
            D.FButtonControls.clear();
            if (Remove && !D.FButtons.empty()) D.FButtons.pop_back();
        }
    } restore{*this, implicitOk};
    QNBaseDialog::RunDialog();
}

void QNButtonedDialog::Recorded(int index)
{
    // An index outside the list counts as closing without a button and leaves FClickedButton at
    // -1.
    if (index >= 0 && index < ButtonCount()) ButtonClicked(index);
}

void QNButtonedDialog::ButtonClicked(int index)
{
    FClickedButton = index;
    // The tag is stored by value because the button may be gone from the list after the run, as
    // the implicit OK is.
    FClickedButtonTag = FButtons.at(size_t(index)).Tag;
}

void QNButtonedDialog::BuildForm()
{
    // Must come first: it creates the form that will own the controls and fixes the client width
    // that ButtonRects needs.
    QNBaseDialog::BuildForm();
    QNDialogComponentForm& f = *FForm;
    FClickedButton = -1;
    FClickedButtonTag = 0;

    auto* panel = new Quen::Panels::QNPanel(&f);
    FPanelOfButtons = panel;
    panel->SetParent(&f);
    panel->SetBackgroundColor(Quen::Types::QNBackgroundColor::Background);
    panel->SetHeight(2 * FButtonSpacing + FButtonHeight);
    panel->SetAlign(Platform::TAlign::Bottom);

    // Enter presses the default button: the first highlighted one unless the caller chose.
    int defaultIndex = FButtonDefault;
    if (defaultIndex < 0)
        for (int i = 0; i < ButtonCount() && defaultIndex < 0; ++i)
            if (FButtons[size_t(i)].Highlight) defaultIndex = i;

    const std::vector<RECT> rects = ButtonRects(f.ClientWidth());
    for (int i = 0; i < ButtonCount(); ++i) {
        const QNDialogButtonInfo& info = FButtons[size_t(i)];
        auto* b = new Quen::Button::QNButton(&f);
        b->SetParent(panel);
        b->SetText(info.Text);
        if (!info.FontIcon.empty()) {
            b->Image()->SetTo(Quen::Types::QNIconType::SegoeIcon, true);
            b->Image()->SetSelectSegoe(info.FontIcon);
        }
        if (info.Highlight) b->SetButtonKind(Quen::Types::QNButtonKind::Accent);
        b->SetDefault(i == defaultIndex);
        b->SetCancel(i == FButtonCancel);
        // The control carries its index, not the caller's tag; ButtonClicked looks the tag up from
        // the index.
        b->SetTag(i);
        // The same result for each button, as it only ends the modal loop. Which button was chosen
        // is known from FClickedButton, set by OnClick.
        b->SetModalResult(Platform::mrClose);
        b->OnClick = [this](Platform::TObject* sender) {
            ButtonClicked(int(static_cast<TComponent*>(sender)->Tag()));
        };
        b->SetBoundsRect(rects[size_t(i)]);
        FButtonControls.push_back(b);
        if (i == defaultIndex) f.SetActiveControl(b);
    }
    // Without a default button the first one gets the focus, so the keyboard has a place to start.
    if (defaultIndex < 0 && !FButtonControls.empty()) f.SetActiveControl(FButtonControls.front());
}

void QNButtonedDialog::FreeForm()
{
    // The form owns these controls, so the pointers are dropped before the form destroys them.
    FPanelOfButtons = nullptr;
    FButtonControls.clear();
    QNBaseDialog::FreeForm();
}

// ---- headered dialog ----

QNHeaderedDialog::QNHeaderedDialog() : QNHeaderedDialog(nullptr) {}

// The fonts belong to the dialog and not to a run, so changes made through TitleFont() and
// TextFont() hold for later runs and are used both for measuring and for the text boxes.
QNHeaderedDialog::QNHeaderedDialog(TForm* parent)
    : QNButtonedDialog(parent), FTitleFont(std::make_unique<Platform::TFont>()),
      FTextFont(std::make_unique<Platform::TFont>())
{
    FTitleFont->SetName(L"Segoe UI Bold");
    FTitleFont->SetSize(14);
    FTitleFont->SetColor(0);
    FTextFont->SetName(L"Segoe UI");
    FTextFont->SetSize(11);
    FTextFont->SetColor(0);
}

QNHeaderedDialog::~QNHeaderedDialog() = default;

std::wstring QNHeaderedDialog::FormName() const
{
    return FFormCaption.empty() ? FTitle : FFormCaption;
}

QNDialogRequest QNHeaderedDialog::Request() const
{
    QNDialogRequest r = QNButtonedDialog::Request();
    // Replaces the name set by the base class: the hook sees the title itself, even when a title
    // bar text is set.
    r.Title = FTitle;
    r.Text = FText;
    return r;
}

SIZE QNHeaderedDialog::ExtraSize()
{
    SIZE e = QNButtonedDialog::ExtraSize();
    e.cy = 0;
    if (FTitle.empty() && FText.empty()) return e;
    QNDialogMetrics& m = Metrics();
    // Title: one line, as wide as it is (up to 1000 pixels).
    e.cy += m.TextExtent(*FTitleFont, L"Abc.").cy + 8;
    const LONG titleWidth = m.TextExtent(*FTitleFont, FTitle).cx;
    if (titleWidth > e.cx) e.cx = std::min(titleWidth, LONG(1000));
    // Text: wider in steps of 50 pixels until it is no taller than a third of its width.
    const int h = m.TextExtent(*FTextFont, L"Abc.").cy;
    const int start = int(e.cx);
    int W = start;
    int H = m.WrappedLineCount(*FTextFont, FText, W) * h;
    // With a line height of 20 and a start width of 250, a text of 8 lines is 160 high, more than
    // 83, so the width grows. If it wraps to 7 lines at 300, 6 at 350 and 5 at 400, the search
    // ends at 400, where 100 is no more than 133.
    while (W < 1000 && H > W / 3) {
        W += 50;
        H = m.WrappedLineCount(*FTextFont, FText, W) * h;
    }
    if (W != start) e.cx = std::min(W, 1000);
    H = m.WrappedLineCount(*FTextFont, FText, W) * h;
    e.cy += H;
    e.cy += 25;
    return e;
}

void QNHeaderedDialog::BuildForm()
{
    QNButtonedDialog::BuildForm();
    // With neither title nor text both box pointers stay null, and ExtraSize has reserved no
    // height for them.
    if (FTitle.empty() && FText.empty()) return;
    QNDialogComponentForm& f = *FForm;
    auto* title = new Quen::TextBox::QNTextBox(&f);
    FTitleBox = title;
    title->SetParent(&f);
    title->TextFont()->Assign(*FTitleFont);
    title->SetText(FTitle);
    title->SetBounds(FUnusedContents.left, FUnusedContents.top, FUnusedContents.right - FUnusedContents.left,
                     title->Height());
    title->UpdateAutoSize();
    FUnusedContents.top += title->Height() + 8;

    auto* text = new Quen::TextBox::QNTextBox(&f);
    FTextBox = text;
    text->SetParent(&f);
    text->TextFont()->Assign(*FTextFont);
    text->SetLayoutVertical(TLayout::Beginning);
    text->SetWordWrap(true);
    text->SetText(FText);
    // The width has to be set before UpdateAutoSize, since the wrapped height depends on it; the
    // height read below is the adjusted one.
    text->SetBounds(FUnusedContents.left, FUnusedContents.top, FUnusedContents.right - FUnusedContents.left,
                    text->Height());
    text->UpdateAutoSize();
    // A text that the work area cannot hold is cut above the buttons.
    const int room = f.ClientHeight() - (FPanelOfButtons ? FPanelOfButtons->Height() : 0) - 25 - FUnusedContents.top;
    if (text->Height() > room) {
        text->SetAutoSize(false);
        text->SetHeight(std::max(room, 0));
    }
    FUnusedContents.top += text->Height();
    FUnusedContents.top += 25;
}

void QNHeaderedDialog::FreeForm()
{
    FTitleBox = nullptr;
    FTextBox = nullptr;
    QNButtonedDialog::FreeForm();
}

// ---- modal dialog ----

int QNModalDialog::Execute()
{
    // The list is rebuilt from FButtonKinds at each run, so buttons added by hand beforehand are
    // lost. Those built here stay in the list after the run.
    ClearButtons();
    TDialogButtons highlight = FButtonsHighlighted;
    if (!highlight) {
        // Only when the caller highlighted nothing: the first of these kinds that is shown is
        // taken, so Yes and No highlight Yes. Through the highlight it also becomes the default
        // button for Enter.
        for (TDialogButton b : {TDialogButton::Yes, TDialogButton::OK, TDialogButton::Retry, TDialogButton::All,
                                TDialogButton::YesToAll})
            if (HasButton(FButtonKinds, b)) {
                highlight = ButtonSet(b);
                break;
            }
    }
    // The buttons follow the order of the enum, and the kind is stored as the tag. Yes, No and
    // Cancel get the indexes 0, 1 and 2 but the tags 0, 1 and 3.
    for (int kind = 0; kind < DialogButtonCount; ++kind)
        if (HasButton(FButtonKinds, TDialogButton(kind)))
            AddButton(FButtonLabels[size_t(kind)], L"", HasButton(highlight, TDialogButton(kind)), kind);
    // Esc presses Cancel, else No, else Close; with none of them it closes without a button.
    FButtonCancel = -1;
    for (TDialogButton b : {TDialogButton::Cancel, TDialogButton::No, TDialogButton::Close}) {
        for (int i = 0; i < ButtonCount() && FButtonCancel < 0; ++i)
            if (FButtons[size_t(i)].Tag == int(b)) FButtonCancel = i;
        if (FButtonCancel >= 0) break;
    }
    // Lets BuildForm choose the first highlighted button. This and the cancel search above
    // overwrite what the caller set with SetButtonDefault and SetButtonCancel.
    FButtonDefault = -1;
    RunDialog();
    // The index is tested and not the tag, because tag 0 is both the reset value and the kind Yes.
    // Choosing No gives tag 1 and so the result 7.
    return FClickedButton < 0 ? 0 : ModalResultOf(FClickedButtonTag);
}

QNDialogRequest QNModalDialog::Request() const
{
    QNDialogRequest r = QNHeaderedDialog::Request();
    r.Question = HasButton(FButtonKinds, TDialogButton::Yes);
    return r;
}

// ---- icon dialog ----

int QNIconDialog::Execute()
{
    RunDialog();
    return FClickedButton;
}

SIZE QNIconDialog::ExtraSize()
{
    SIZE e = QNHeaderedDialog::ExtraSize();
    if (FKind == QNDialogKind::None) return e;
    // Reserves the icon and a gap of 10, so 60 for the default size of 50. ContentBounds shifts
    // the contents right by the same amount and BuildForm puts the icon into that strip, so the
    // three must change together.
    e.cx += FIconSize + 10;
    e.cy = std::max(e.cy, LONG(FIconSize + 10));
    return e;
}

RECT QNIconDialog::ContentBounds()
{
    RECT r = QNHeaderedDialog::ContentBounds();
    if (FKind != QNDialogKind::None) OffsetRect(&r, FIconSize + 10, 0);
    return r;
}

QNDialogRequest QNIconDialog::Request() const
{
    QNDialogRequest r = QNHeaderedDialog::Request();
    r.Kind = FKind;
    return r;
}

void QNIconDialog::BuildForm()
{
    QNHeaderedDialog::BuildForm();
    if (FKind == QNDialogKind::None) return;
    QNDialogComponentForm& f = *FForm;
    auto* icon = new Quen::IconView::QNStandardIcon(&f);
    FIcon = icon;
    icon->SetParent(&f);
    icon->SetSelectedIcon(IconOfKind(FKind));
    icon->SetAccessibleName(KindName(FKind));
    icon->SetBounds(FActualContents.left - (FIconSize + 10), FActualContents.top, FIconSize, FIconSize);
}

void QNIconDialog::ShowForm()
{
    // The sound has to come before the base call, which does not return until the dialog is
    // closed.
    if (const UINT sound = SoundOfKind(FKind)) MessageBeep(sound);
    QNHeaderedDialog::ShowForm();
}

void QNIconDialog::FreeForm()
{
    FIcon = nullptr;
    QNHeaderedDialog::FreeForm();
}

// ---- the dialog's form ----

const Platform::TClassInfo& QNDialogComponentForm::StaticClassInfo()
{
    static const Platform::TClassInfo info(L"QNDialogComponentForm", &QNDialogForm::StaticClassInfo(), {});
    return info;
}

QNDialogComponentForm::QNDialogComponentForm(QNBaseDialog* dialog, TForm* parent)
    : QNDialogForm(nullptr), FDialog(dialog)
{
    SetDialogParent(parent);
}

QNDialogComponentForm::~QNDialogComponentForm() = default;

QNDialogComponentForm* QNDialogComponentForm::CreateFor(QNBaseDialog* dialog)
{
    // ActualParent() must be resolved by now, which RunDialog does before it calls BuildForm.
    return Platform::NewForm<QNDialogComponentForm>(dialog, dialog->ActualParent());
}

void QNDialogComponentForm::BeforeDestruction()
{
    // Cut off first, while the form is still whole, so that a screen reader's query does not reach
    // a form being destroyed.
    FAccessible.Disconnect();
    QNDialogForm::BeforeDestruction();
}

void QNDialogComponentForm::Notification(TComponent* component, Platform::TOperation operation)
{
    // Compares with the parent of this run, so a parent found through the flags is watched just
    // like one the caller set.
    if (operation == Platform::TOperation::Remove && FDialog && component == FDialog->ActualParent())
        FDialog->ParentGone();
    QNDialogForm::Notification(component, operation);
}

void QNDialogComponentForm::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_GETOBJECT:
        // A zero result means that the request was not answered here, and the base class handles
        // it.
        if (LRESULT r = FAccessible.HandleGetObject(m.WParam, m.LParam)) {
            m.Result = r;
            return;
        }
        break;
    case Platform::CM_DIALOGKEY:
        // The base class goes first so that a cancel button can take Esc; a nonzero result shows
        // that the key was used. The cancel result set below leaves FClickedButton at -1.
        QNDialogForm::WndProc(m);
        // Esc that no cancel button took ends the run without a button.
        if (!m.Result && m.WParam == VK_ESCAPE && Modal()) {
            SetModalResult(Platform::mrCancel);
            m.Result = 1;
        }
        return;
    default:
        break;
    }
    QNDialogForm::WndProc(m);
}

void QNDialogComponentForm::BeforeShow()
{
    QNDialogForm::BeforeShow();
    UpdateTheme(true);
}

void QNDialogComponentForm::MouseDown(Platform::TMouseButton button, Platform::TShiftState shift, int x, int y)
{
    QNDialogForm::MouseDown(button, shift, x, y);
    if (button != Platform::TMouseButton::Left || !HandleAllocated()) return;
    // Any free spot drags the dialog, as its caption would.
    ReleaseCapture();
    SendMessageW(Handle(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

HWND QNDialogComponentForm::AccWindow() const
{
    // HandleAllocated is tested first so that a mere query does not ask for the handle of a form
    // without a window.
    return HandleAllocated() ? const_cast<QNDialogComponentForm*>(this)->Handle() : nullptr;
}

// The elements 1..n are the caption buttons, as the form's own client object has them.
long QNDialogComponentForm::AccRole(int element) const
{
    if (element > 0) return CaptionAccessible().AccRole(element);
    return FDialog && FDialog->Alert() ? ROLE_SYSTEM_ALERT : ROLE_SYSTEM_DIALOG;
}

std::wstring QNDialogComponentForm::AccName(int element) const
{
    if (element > 0) return CaptionAccessible().AccName(element);
    return FDialog ? FDialog->FormName() : Caption();
}

std::wstring QNDialogComponentForm::AccDefaultAction(int element) const
{
    return CaptionAccessible().AccDefaultAction(element);
}

bool QNDialogComponentForm::AccDoDefaultAction(int element)
{
    return CaptionAccessible().AccDoDefaultAction(element);
}

int QNDialogComponentForm::AccElementCount() const
{
    return CaptionAccessible().AccElementCount();
}

RECT QNDialogComponentForm::AccElementBounds(int element) const
{
    return CaptionAccessible().AccElementBounds(element);
}

int QNDialogComponentForm::AccElementAt(POINT point) const
{
    return CaptionAccessible().AccElementAt(point);
}

long QNDialogComponentForm::AccState(int element) const
{
    if (element > 0) return CaptionAccessible().AccState(element);
    long state = STATE_SYSTEM_FOCUSABLE;
    HWND h = AccWindow();
    if (!h || !IsWindowVisible(h)) state |= STATE_SYSTEM_INVISIBLE;
    if (h && GetForegroundWindow() == h) state |= STATE_SYSTEM_FOCUSED;
    return state;
}

std::vector<Platform::IAccessibleSource*> QNDialogComponentForm::AccChildren() const
{
    // Reading order: the icon, the title, the text, then the buttons from the first added.
    std::vector<Platform::IAccessibleSource*> out;
    if (auto* icon = dynamic_cast<QNIconDialog*>(FDialog); icon && icon->Icon()) out.push_back(&icon->Icon()->Accessibility());
    if (auto* headered = dynamic_cast<QNHeaderedDialog*>(FDialog)) {
        if (headered->TitleBox()) out.push_back(&headered->TitleBox()->Accessibility());
        if (headered->TextBox()) out.push_back(&headered->TextBox()->Accessibility());
    }
    if (auto* buttoned = dynamic_cast<QNButtonedDialog*>(FDialog))
        for (Quen::Button::QNButton* b : buttoned->ButtonControls()) out.push_back(&b->Accessibility());
    return out;
}

int QNDialogComponentForm::AccChildCount() const { return int(AccChildren().size()); }

Platform::IAccessibleSource* QNDialogComponentForm::AccChild(int index) const
{
    const auto children = AccChildren();
    // Indexes count from 0 over the controls present: with icon, title and text the first button
    // is 3, without the icon it is 2.
    return index >= 0 && index < int(children.size()) ? children[size_t(index)] : nullptr;
}

TForm* ActiveVisibleForm()
{
    TForm* form = Platform::Screen().ActiveForm();
    // GetActiveWindow sees only the calling thread's windows, so the answer is null while another
    // application is in front or while the active window is not this form's.
    if (!form || !form->HandleAllocated() || form->Handle() != GetActiveWindow() || !IsWindowVisible(form->Handle()))
        return nullptr;
    return form;
}

} // namespace Quen::Dialogs
