// The kit's message dialogs. A dialog is a plain object that the caller creates, configures and
// runs: each run builds a small modal kit form (QNDialogComponentForm) with an optional title, a
// word-wrapped text, an optional icon and a row of buttons, sizes it to its contents, shows it
// over a parent window and frees it again. QNModalDialog takes its buttons as a set of standard
// kinds with the process-wide captions and answers with their modal results; QNIconDialog shows
// one of six standard icons with free buttons and answers with the index of the one chosen.
//
// Every run starts with no button chosen: closing a dialog without one (Alt+F4, the close box,
// Esc without a cancel button, its parent going away) answers 0, or -1 for an icon dialog. Esc
// presses the cancel button, Enter the default one; a dialog without buttons shows OK. The
// dialog owns its form (the parent only owns its window) and watches the parent, so a parent
// freed while the dialog shows ends the run safely. A text too long for the screen is cut so
// that the buttons stay on the work area.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Accessibility.h"
#include "Quen.Forms.h"
#include "Quen.Types.h"

namespace Quen::Panels { class QNPanel; }
namespace Quen::Button { class QNButton; }
namespace Quen::TextBox { class QNTextBox; }
namespace Quen::IconView { class QNStandardIcon; }

namespace Quen::Dialogs {

enum class TDialogButton { Yes, No, OK, Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll, Help, Close };
inline constexpr int DialogButtonCount = 12;

// A set of button kinds, one bit per kind.
using TDialogButtons = uint32_t;
constexpr TDialogButtons operator|(TDialogButton a, TDialogButton b) noexcept
{
    return (1u << int(a)) | (1u << int(b));
}
constexpr TDialogButtons operator|(TDialogButtons a, TDialogButton b) noexcept { return a | (1u << int(b)); }
constexpr TDialogButtons ButtonSet(TDialogButton b) noexcept { return 1u << int(b); }
constexpr bool HasButton(TDialogButtons set, TDialogButton b) noexcept { return (set >> int(b)) & 1u; }

// Captions indexed by button kind, filled from the "DIALOGS" page at start.
extern std::array<std::wstring, DialogButtonCount> DialogButtonCaptions;
// Keys of the "DIALOGS" page for each kind, in the order of the kinds.
extern const std::array<const wchar_t*, DialogButtonCount> DialogButtonKeys;

// Modal result of a button kind (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No,
// 8 Close, 9 Help, 12 All, 13 No to all, 14 Yes to all); 0 for anything else.
int ModalResultOf(TDialogButton button) noexcept;
int ModalResultOf(int kind) noexcept;

enum class QNDialogFlag { ParentCenter, ParentSmoke, AllowMove, MoveParent, ScreenCenter, GetParentActive, GetParentMain };
using QNDialogFlags = Quen::Types::QNSet<QNDialogFlag>;

enum class QNDialogKind { None, Information, Error, Question, Success, Warning, Star };
// The standard icon a kind shows (None for None).
Quen::Types::QNStandardIconType IconOfKind(QNDialogKind kind) noexcept;
// What screen readers call the icon of a kind ("Error").
const wchar_t* KindName(QNDialogKind kind) noexcept;
// The system sound of a kind for MessageBeep; 0 (no sound) for None.
UINT SoundOfKind(QNDialogKind kind) noexcept;

struct QNDialogButtonInfo {
    std::wstring Text;
    std::wstring FontIcon;   // a glyph of the icon font; empty for none
    bool Highlight = false;  // an accent button
    int Tag = 0;             // reported back when the button is clicked
};

// How a dialog measures text while it sizes itself: on a scratch bitmap's canvas by default;
// tests give fixed metrics (Wine's fonts are not Windows').
class QNDialogMetrics {
public:
    virtual ~QNDialogMetrics() = default;
    virtual SIZE TextExtent(const Platform::TFont& font, const std::wstring& text);
    // Lines of the text wrapped into width (the graphics helpers' WrapTextLines).
    virtual int WrappedLineCount(const Platform::TFont& font, const std::wstring& text, int width);
};

// What a dialog run shows, as the recording seam sees it.
struct QNDialogRequest {
    std::wstring Title;
    std::wstring Text;
    std::vector<std::wstring> Buttons;   // captions in the order added
    bool Question = false;               // a modal dialog asking Yes or No
    QNDialogKind Kind = QNDialogKind::None;
};

class QNDialogComponentForm;
struct QNDialogHooks {
    // Replaces showing: gets the request and returns the index of the button chosen (-1 for a
    // close without one). Tests record with it; no test may block on a modal window.
    std::function<int(const QNDialogRequest&)> ShowDialog;
    // Called once a dialog's form is on the screen (tests drive the real dialog from here).
    std::function<void(QNDialogComponentForm&)> Shown;
};
QNDialogHooks& DialogHooks();

// ---- the dialogs --------------------------------------------------------------------------------

class QNBaseDialog {
public:
    QNBaseDialog();
    explicit QNBaseDialog(Platform::TForm* parent);
    QNBaseDialog(const QNBaseDialog&) = delete;
    QNBaseDialog& operator=(const QNBaseDialog&) = delete;
    virtual ~QNBaseDialog();

    const std::wstring& TitlebarText() const noexcept { return FFormCaption; }
    void SetTitlebarText(const std::wstring& value) { FFormCaption = value; }
    bool TitlebarIcon() const noexcept { return FTitlebarIcon; }
    void SetTitlebarIcon(bool value) { FTitlebarIcon = value; }
    bool TitlebarClose() const noexcept { return FTitlebarClose; }
    void SetTitlebarClose(bool value) { FTitlebarClose = value; }
    Platform::TForm* Parent() const noexcept { return FParent; }
    void SetParent(Platform::TForm* value) { FParent = value; }
    QNDialogFlags Flags() const noexcept { return FFlags; }
    void SetFlags(QNDialogFlags value) { FFlags = value; }
    SIZE ContentPadding() const noexcept { return FContentPadding; }
    void SetContentPadding(SIZE value) { FContentPadding = value; }
    // Screen readers read the dialog as an alert (an error report) instead of a dialog.
    bool Alert() const noexcept { return FAlert; }
    void SetAlert(bool value) { FAlert = value; }
    void SetMetrics(std::shared_ptr<QNDialogMetrics> metrics) { FMetrics = std::move(metrics); }
    QNDialogMetrics& Metrics() const noexcept { return *FMetrics; }

    // The area the contents need, without the content margins.
    virtual SIZE ContentSize();
    // The contents' rectangle in the client area.
    virtual RECT ContentBounds();

    // During a run: the form, and the parent it shows over.
    QNDialogComponentForm* Form() const noexcept { return FForm.get(); }
    Platform::TForm* ActualParent() const noexcept { return FActualParent; }
    // What the dialog shows now (title, text, button captions), for the recording seam and for
    // screen readers' name of the form.
    virtual QNDialogRequest Request() const;
    // The form's name for screen readers and its window text: the title bar text, else the title.
    virtual std::wstring FormName() const;

protected:
    friend class QNDialogComponentForm;
    virtual void RunDialog();
    virtual void ResolveParent();
    virtual void BuildForm();
    virtual void ShowForm();
    virtual void AfterShow() {}
    virtual void FreeForm();
    // The recording seam answered instead of the form: the index of the button "chosen".
    virtual void Recorded(int) {}
    // The parent went away during the run.
    void ParentGone() noexcept;

    std::wstring FFormCaption;
    bool FTitlebarIcon = false;
    bool FTitlebarClose = false;
    Platform::TForm* FParent = nullptr;         // not owned
    QNDialogFlags FFlags{QNDialogFlag::ParentCenter, QNDialogFlag::ParentSmoke, QNDialogFlag::MoveParent,
                         QNDialogFlag::GetParentActive};
    SIZE FContentPadding{20, 5};
    Platform::TOwnedPtr<QNDialogComponentForm> FForm;   // only during a run
    Platform::TForm* FActualParent = nullptr;   // not owned; watched by the form during a run
    RECT FActualClient{}, FActualContents{}, FUnusedContents{};
    bool FAlert = false;
    std::shared_ptr<QNDialogMetrics> FMetrics;
};

class QNButtonedDialog : public QNBaseDialog {
public:
    using QNBaseDialog::QNBaseDialog;
    ~QNButtonedDialog() override;

    void AddButton(const std::wstring& Text, const std::wstring& FontIcon, bool Highlighed, int Tag);
    void RemoveButton(int Index);
    void ClearButtons() { FButtons.clear(); }
    QNDialogButtonInfo& Buttons(int index) { return FButtons.at(size_t(index)); }
    int ButtonCount() const noexcept { return int(FButtons.size()); }
    int ButtonDefault() const noexcept { return FButtonDefault; }
    void SetButtonDefault(int value) { FButtonDefault = value; }
    int ButtonCancel() const noexcept { return FButtonCancel; }
    void SetButtonCancel(int value) { FButtonCancel = value; }
    int ButtonSpacing() const noexcept { return FButtonSpacing; }
    void SetButtonSpacing(int value) { FButtonSpacing = value; }
    int ButtonWidth() const noexcept { return FButtonWidth; }
    void SetButtonWidth(int value) { FButtonWidth = value; }
    int ButtonHeight() const noexcept { return FButtonHeight; }
    void SetButtonHeight(int value) { FButtonHeight = value; }
    Quen::Types::TLayout ButtonAlignment() const noexcept { return FButtonAlignment; }
    void SetButtonAlignment(Quen::Types::TLayout value) { FButtonAlignment = value; }
    bool ButtonDynamicSizing() const noexcept { return FButtonDynamicSizing; }
    void SetButtonDynamicSizing(bool value) { FButtonDynamicSizing = value; }
    // The button chosen in the last run, -1 for none.
    int ClickedButton() const noexcept { return FClickedButton; }
    int ClickedButtonTag() const noexcept { return FClickedButtonTag; }

    SIZE ContentSize() override;
    QNDialogRequest Request() const override;
    // The width of button index (dynamic sizing: its caption's and icon's, at least ButtonWidth).
    int ButtonWidthOf(int index) const;
    // The width the button row needs.
    int TotalButtonWidth() const;
    // Where each button stands on the button panel of this client width (panel coordinates),
    // in the order of Buttons.
    std::vector<RECT> ButtonRects(int clientWidth) const;
    // During a run: the panel and its buttons in the order of Buttons.
    Quen::Panels::QNPanel* ButtonPanel() const noexcept { return FPanelOfButtons; }
    const std::vector<Quen::Button::QNButton*>& ButtonControls() const noexcept { return FButtonControls; }

protected:
    void RunDialog() override;
    void BuildForm() override;
    void FreeForm() override;
    void Recorded(int index) override;
    virtual void ButtonClicked(int index);
    virtual SIZE ExtraSize();

    std::vector<QNDialogButtonInfo> FButtons;
    int FButtonDefault = -1;
    int FButtonCancel = -1;
    int FButtonSpacing = 10;
    int FButtonWidth = 110;
    int FButtonHeight = 35;
    Quen::Types::TLayout FButtonAlignment = Quen::Types::TLayout::Ending;
    bool FButtonDynamicSizing = false;
    Quen::Panels::QNPanel* FPanelOfButtons = nullptr;   // owned by the form
    std::vector<Quen::Button::QNButton*> FButtonControls;   // owned by the form
    int FClickedButton = -1;
    int FClickedButtonTag = 0;
};

class QNHeaderedDialog : public QNButtonedDialog {
public:
    QNHeaderedDialog();
    explicit QNHeaderedDialog(Platform::TForm* parent);
    ~QNHeaderedDialog() override;

    const std::wstring& Title() const noexcept { return FTitle; }
    void SetTitle(const std::wstring& value) { FTitle = value; }
    const std::wstring& Text() const noexcept { return FText; }
    void SetText(const std::wstring& value) { FText = value; }
    Platform::TFont* TitleFont() const noexcept { return FTitleFont.get(); }
    Platform::TFont* TextFont() const noexcept { return FTextFont.get(); }

    QNDialogRequest Request() const override;
    std::wstring FormName() const override;
    // During a run: the two text boxes (nullptr when not made).
    Quen::TextBox::QNTextBox* TitleBox() const noexcept { return FTitleBox; }
    Quen::TextBox::QNTextBox* TextBox() const noexcept { return FTextBox; }

protected:
    void BuildForm() override;
    void FreeForm() override;
    SIZE ExtraSize() override;

    std::wstring FTitle;
    std::wstring FText;
    std::unique_ptr<Platform::TFont> FTitleFont;
    std::unique_ptr<Platform::TFont> FTextFont;
    Quen::TextBox::QNTextBox* FTitleBox = nullptr;   // owned by the form
    Quen::TextBox::QNTextBox* FTextBox = nullptr;    // owned by the form
};

class QNModalDialog : public QNHeaderedDialog {
public:
    using QNHeaderedDialog::QNHeaderedDialog;

    // The kinds shown; Buttons(index) are the buttons the last run built from them.
    using QNButtonedDialog::Buttons;
    TDialogButtons Buttons() const noexcept { return FButtonKinds; }
    void SetButtons(TDialogButtons value) { FButtonKinds = value; }
    std::array<std::wstring, DialogButtonCount>& ButtonLabels() noexcept { return FButtonLabels; }
    TDialogButtons ButtonsHighlighted() const noexcept { return FButtonsHighlighted; }
    void SetButtonsHighlighted(TDialogButtons value) { FButtonsHighlighted = value; }

    // The modal result of the button chosen; 0 when the dialog closed without one.
    int Execute();
    QNDialogRequest Request() const override;

private:
    TDialogButtons FButtonKinds = ButtonSet(TDialogButton::OK);
    std::array<std::wstring, DialogButtonCount> FButtonLabels = DialogButtonCaptions;
    TDialogButtons FButtonsHighlighted = 0;
};

class QNIconDialog : public QNHeaderedDialog {
public:
    using QNHeaderedDialog::QNHeaderedDialog;

    QNDialogKind Kind() const noexcept { return FKind; }
    void SetKind(QNDialogKind value) { FKind = value; }
    int IconSize() const noexcept { return FIconSize; }
    void SetIconSize(int value) { FIconSize = value; }

    // The index in Buttons of the button chosen; -1 when the dialog closed without one.
    int Execute();
    RECT ContentBounds() override;
    QNDialogRequest Request() const override;
    Quen::IconView::QNStandardIcon* Icon() const noexcept { return FIcon; }

protected:
    void BuildForm() override;
    // The kind's system sound, then the form.
    void ShowForm() override;
    void FreeForm() override;
    SIZE ExtraSize() override;

private:
    QNDialogKind FKind = QNDialogKind::Information;
    int FIconSize = 50;
    Quen::IconView::QNStandardIcon* FIcon = nullptr;   // owned by the form
};

// The form a dialog run builds. Dragging any free spot of it moves it; screen readers read it
// as a dialog (or an alert) named by the dialog's title, with its texts, icon and buttons.
// Screen readers read the dialog (or the error report as an alert) named by its title: the icon,
// the title, the text and the buttons, then the caption buttons the title bar draws, if any.
class QNDialogComponentForm : public Quen::Forms::QNDialogForm, public Platform::IAccessibleSource {
    PLATFORM_CLASS_INFO
public:
    QNDialogComponentForm(QNBaseDialog* dialog, Platform::TForm* parent);
    ~QNDialogComponentForm() override;
    static QNDialogComponentForm* CreateFor(QNBaseDialog* dialog);

    QNBaseDialog* Dialog() const noexcept { return FDialog; }

    HWND AccWindow() const override;
    long AccRole(int element) const override;
    std::wstring AccName(int element) const override;
    long AccState(int element) const override;
    std::wstring AccDefaultAction(int element) const override;
    bool AccDoDefaultAction(int element) override;
    int AccElementCount() const override;
    RECT AccElementBounds(int element) const override;
    int AccElementAt(POINT point) const override;
    bool AccElementsAfterChildren() const override { return true; }
    int AccChildCount() const override;
    Platform::IAccessibleSource* AccChild(int index) const override;
    Platform::TAccessible& Accessible() override { return FAccessible; }
    Platform::IAccessibleSource* AccessibleSource() override { return this; }

protected:
    void WndProc(Platform::TMessage& message) override;
    // The modal loop makes the window before the form shows: the kit controls, drawn nowhere while
    // it was hidden, are themed and drawn here, once the form counts as showing.
    void BeforeShow() override;
    void MouseDown(Platform::TMouseButton button, Platform::TShiftState shift, int x, int y) override;
    void Notification(Platform::TComponent* component, Platform::TOperation operation) override;
    void BeforeDestruction() override;

private:
    std::vector<Platform::IAccessibleSource*> AccChildren() const;
    QNBaseDialog* FDialog;   // not owned: the dialog owns the form
    Platform::TAccessible FAccessible{*this};
};

// The form of the screen's active window when it is visible, else nullptr.
Platform::TForm* ActiveVisibleForm();

} // namespace Quen::Dialogs
