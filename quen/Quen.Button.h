// The kit's push button. One class covers seven kinds (ButtonKind): a plain button, an accent
// (call-to-action) button, two toggle buttons that keep a checked state, a button that opens a
// popup menu below itself, a hyperlink button and a flat one. It draws a rounded body with an
// optional icon beside or above its caption, fades between the colours of its interaction states
// on the frame clock, can show a second "state" caption and icon for a while (a success message
// after an action), repeats its click while it is held (RepeatWhenPressed), and takes part in the
// form's dialog keys as its Default (Enter) or Cancel (Esc) button. A screen reader sees a push
// button named by its displayed caption (a link for the Link kind; pressed and checked for the
// toggle kinds, checked for a drop-down that shows as checked) whose default action clicks it.
//
// A click (mouse, Enter or Space, a dialog key, auto-repeat, a screen reader) runs in this order:
// the toggle kinds flip Checked and raise OnCheck; the drop-down kind opens its menu; the link
// kind opens its address; AutoStateToggle switches the state display; the form's modal result
// takes ModalResult (unless OnBeforeModalResult clears SendModal); then OnClick.
//
// The layout and colour rules are pure functions (LayOutButton, MakeButtonColors) so that they
// can be checked without windows or fonts.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include "Forms.h"
#include "Quen.Animation.Component.h"
#include "Quen.Colors.h"
#include "Quen.Controls.h"
#include "Quen.Types.h"
#include "Timers.h"

namespace Quen::Button {

using Platform::TLayout;
using Quen::Colors::QNColorStateSet;
using Quen::Colors::QNColorStateSets;
using Quen::Colors::QNCompleteColorSet;
using Quen::Colors::QNCompleteColorSets;
using Quen::Colors::QNControlState;
using Quen::Colors::TColor;
using Quen::Controls::QNIconSelect;
using Quen::Types::QNButtonKind;
using Quen::Types::QNDetailType;
using Quen::Types::QNDrawLayout;
using Quen::Types::QNTextFlag;
using Quen::Types::QNTextFlags;

// Sender, and whether the click passes ModalResult to the form (starts true).
using QNBeforeModalResult = std::function<void(Platform::TObject* Sender, bool& SendModal)>;

// ---- the seam ---------------------------------------------------------------------------------
// Opening a link's address starts the user's browser; tests put a recorder here (empty: the
// shell's "open" verb, shown normally).
struct QNButtonHooks {
    std::function<void(const std::wstring& URL)> OpenURL;
};
QNButtonHooks& ButtonHooks();

// ---- the layout, as a pure function -------------------------------------------------------------
struct QNButtonLayoutInput {
    RECT ClientRect{};               // the body's outline
    RECT ContentRect{};              // the base control's content rectangle
    int Margin = 0;
    double LineWidth = 3;
    bool Dropdown = false;           // reserve the chevron's column at the right
    bool HasImage = false;           // an icon is shown
    bool WordWrap = true;
    double ImageScale = 1.25;
    QNDrawLayout ImageLayout = QNDrawLayout::Left;
    TLayout Horizontal = TLayout::Center;
    TLayout Vertical = TLayout::Center;
    int TextHeight = 0;              // of "ABC..." in the control's font
    int TextWidth = 0;               // of the displayed caption; 0 when no text is shown
    double Scale = 1;                // the control's scale: the fixed gaps of the layout follow it
};

struct QNButtonLayout {
    RECT DrawRect{}, MainRect{}, CaptionRect{}, IndicatorRect{}, ImageRect{}, TextRect{};
    QNTextFlags TextFlags;
    int ImageSize = 0;
};

// Where caption, icon and chevron go. No rectangle comes out inverted: on a button too small for
// its insets they are empty, and a stacked caption then gets no lines at all.
QNButtonLayout LayOutButton(const QNButtonLayoutInput& In);
// The width a caption has on one line at the input's size: the caption rectangle, less the icon
// and its gap where the icon stands beside the caption.
int CaptionLineRoom(const QNButtonLayoutInput& In);

// ---- the colours, as pure functions ---------------------------------------------------------------
// The kind whose colours a button takes: the toggle and drop-down kinds look like Accent when
// checked and like Normal (FlatToggle: Flat) otherwise.
QNButtonKind EffectiveButtonKind(QNButtonKind Kind, bool Checked) noexcept;
// The state colours of an effective kind made from the resolved set D; returns the outline width
// (at 96 dpi) that goes with the kind.
double MakeButtonColors(QNButtonKind EffectiveKind, bool DarkTheme, const QNCompleteColorSet& D,
                        QNColorStateSet& States);
// A disabled button: accent, text and the None state greyed, the caption faded toward the body.
void GrayButtonColors(QNCompleteColorSet& D, QNColorStateSet& States);

// ---- the button ---------------------------------------------------------------------------------
// A button's icon: none at first, the star glyph U+E734 once enabled. Descriptions write only
// what differs from that (the plain icon choice starts with a glyph shown).
class QNButtonImage : public QNIconSelect {
    PLATFORM_CLASS_INFO
public:
    explicit QNButtonImage(Platform::TPersistent* owner);
};

// QNCustomButton holds the behaviour; QNButton publishes its properties for stored descriptions.
class QNCustomButton : public Quen::Controls::QNWindowsControl {
    PLATFORM_CLASS_INFO
public:
    explicit QNCustomButton(Platform::TComponent* owner);
    ~QNCustomButton() override;

    // The Tag of the first button among the parent's controls (this one included) that is
    // checked; its own Tag when none is or it has no parent. Groups of toggle buttons use it as a
    // radio group.
    intptr_t GetCheckedTag() const;
    TColor Background() override;

    // What the button shows now: the state caption and icon while StateEnabled.
    const std::wstring& DisplayedText() const noexcept { return FStateEnabled ? FStateText : FText; }
    QNIconSelect* DisplayedImage() const noexcept { return FStateEnabled ? FStateImage.get() : FImage.get(); }

    // ---- properties ----
    const std::wstring& Text() const noexcept { return FText; }
    void SetText(const std::wstring& value);
    bool WordWrap() const noexcept { return FWordWrap; }
    void SetWordWrap(bool value);
    int Roundness() const noexcept { return FRoundNess; }
    void SetRoundness(int value);
    // On: a caption that does not fit on one line at the button's given width widens the button
    // as far as its parent leaves room (WidthRoomInParent), before the caption wraps; the given
    // width comes back once the caption is shorter again. Off by default.
    bool AutoWidth() const noexcept { return FAutoWidth; }
    void SetAutoWidth(bool value);
    bool Animation() const noexcept { return FAnimation; }
    void SetAnimation(bool value) noexcept { FAnimation = value; }
    QNDetailType Detail() const noexcept { return FDetail; }
    void SetDetail(QNDetailType value);
    bool LeftAccentPill() const noexcept { return FLeftAccentPill; }
    void SetLeftAccentPill(bool value);
    double LineWidth() const noexcept { return FLineWidth; }
    void SetLineWidth(double value);
    QNCompleteColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    QNColorStateSets* CustomButtonColors() const noexcept { return FCustomButtonColors.get(); }
    bool Checked() const noexcept { return FChecked; }
    // Recolours without raising OnCheck: only a click raises it.
    void SetChecked(bool value);
    bool ShowText() const noexcept { return FShowText; }
    void SetShowText(bool value);
    QNIconSelect* Image() const noexcept { return FImage.get(); }
    void SetImage(const QNIconSelect& value) { FImage->Assign(value); }
    double ImageScale() const noexcept { return FImageScale; }
    void SetImageScale(double value);
    QNDrawLayout ImageLayout() const noexcept { return FImageLayout; }
    void SetImageLayout(QNDrawLayout value);
    TLayout LayoutHorizontal() const noexcept { return FHorizLayout; }
    void SetLayoutHorizontal(TLayout value);
    TLayout LayoutVertical() const noexcept { return FVertLayout; }
    void SetLayoutVertical(TLayout value);
    QNButtonKind ButtonKind() const noexcept { return FButtonKind; }
    void SetButtonKind(QNButtonKind value);
    bool AutomaticCursorPointer() const noexcept { return FAutomaticMouseCursor; }
    void SetAutomaticCursorPointer(bool value) noexcept { FAutomaticMouseCursor = value; }
    const std::wstring& HyperLinkURL() const noexcept { return FHyperLinkURL; }
    void SetHyperLinkURL(const std::wstring& value) { FHyperLinkURL = value; }
    // The menu the Dropdown kind opens (not owned; forgotten when it is freed).
    Platform::TPopupMenuBase* DropDown() const noexcept { return FDropDown; }
    void SetDropDown(Platform::TPopupMenuBase* value);
    int Margin() const noexcept { return FMargin; }
    void SetMargin(int value);
    bool RepeatWhenPressed() const noexcept { return FRepeatWhenPressed; }
    void SetRepeatWhenPressed(bool value) noexcept { FRepeatWhenPressed = value; }
    bool AutomaticCheck() const noexcept { return FAutomaticCheck; }
    void SetAutomaticCheck(bool value) noexcept { FAutomaticCheck = value; }
    const std::wstring& StateText() const noexcept { return FStateText; }
    void SetStateText(const std::wstring& value);
    QNIconSelect* StateImage() const noexcept { return FStateImage.get(); }
    void SetStateImage(const QNIconSelect& value) { FStateImage->Assign(value); }
    // Shows the state caption and icon; with a duration they go again after it (setting true
    // while shown starts the time anew).
    bool StateEnabled() const noexcept { return FStateEnabled; }
    void SetStateEnabled(bool value);
    // Milliseconds; 0 keeps the state shown until it is switched off. A negative value counts as 0.
    int StateDuration() const noexcept { return FStateDuration; }
    void SetStateDuration(int value);
    bool AutoStateToggle() const noexcept { return FAutoStateToggle; }
    void SetAutoStateToggle(bool value) noexcept { FAutoStateToggle = value; }
    bool Default() const noexcept { return FDefault; }
    void SetDefault(bool value) noexcept { FDefault = value; }
    bool Cancel() const noexcept { return FCancel; }
    void SetCancel(bool value) noexcept { FCancel = value; }
    Platform::TModalResult ModalResult() const noexcept { return FModalResult; }
    void SetModalResult(Platform::TModalResult value) noexcept { FModalResult = value; }

    Platform::TNotifyEvent OnCheck, OnOpenLink, OnDropDown, OnStateTimeEnded;
    QNBeforeModalResult OnBeforeModalResult;

    // Clicks the button as the user would (what a key, a dialog key or a screen reader does).
    void Click() override;

protected:
    void PaintBuffer() override;
    void UpdateRects() override;
    void UpdateColors() override;
    void ScaleChanged(double Scaling) override;
    void InteractionStateChanged(QNControlState state) override;
    void FocusChanged(bool entered) override;
    void TextFontChanged() override;

    void WndProc(Platform::TMessage& message) override;
    void KeyDown(WORD& key, Platform::TShiftState shift) override;
    void KeyUp(WORD& key, Platform::TShiftState shift) override;
    void KeyPress(wchar_t& key) override;
    void MouseDown(Platform::TMouseButton button, Platform::TShiftState shift, int x, int y) override;
    void MouseUp(Platform::TMouseButton button, Platform::TShiftState shift, int x, int y) override;
    void Loaded() override;
    void BeforeDestruction() override;
    void Notification(Platform::TComponent* component, Platform::TOperation operation) override;

    long AccessibleRole() const override;
    long AccessibleStateExtra() const override;
    std::wstring AccessibleDefaultAction() const override;
    void AccessibleDoDefaultAction() override;

    // Its name: the accessible name, else the displayed caption, else the hint; a button that
    // hides its caption still has that as the last resort.
    std::unique_ptr<Quen::Controls::QNControlAccessible> CreateAccessibility() override;

public:

    // For tests and pictures: the layout and colours in use.
    const QNButtonLayout& Layout() const noexcept { return FLayout; }
    const QNColorStateSet& ButtonColors() const noexcept { return *FButtonColors; }
    const QNCompleteColorSet& DrawColors() const noexcept { return *FDrawColors; }
    double BorderWidth() const noexcept { return FBorderWidth; }
    int AnimationPosition() const noexcept { return FAnimPos; }
    bool Animating() const;

private:
    void AnimationStep();
    void StateTimerFired();
    void RepeatTimerFired();
    // The window text (what simple tools and screen readers read) follows the displayed caption.
    void UpdateCaption();
    // Ends a press that began with a key or the mouse: the state, the repeat and the capture.
    void DropPress();
    bool DialogKey(WORD key, LPARAM keyData);
    TColor StateColor(bool foreground) const;

    QNButtonLayout FLayout;
    std::unique_ptr<QNCompleteColorSets> FCustomColors;
    std::unique_ptr<QNColorStateSets> FCustomButtonColors;
    std::unique_ptr<QNCompleteColorSet> FDrawColors;
    std::unique_ptr<QNColorStateSet> FButtonColors;
    std::wstring FText = L"Button";
    bool FChecked = false;
    bool FWordWrap = true;
    std::unique_ptr<QNButtonImage> FImage;
    double FImageScale = 1.25;
    QNDrawLayout FImageLayout = QNDrawLayout::Left;
    TLayout FVertLayout = TLayout::Center, FHorizLayout = TLayout::Center;
    bool FAutomaticMouseCursor = true;
    bool FCancel = false, FDefault = false;
    QNButtonKind FButtonKind = QNButtonKind::Normal;
    int FRoundNess = 12;
    // Sizes are kept at 96 dpi and shown at the control's scale (derived, never accumulated).
    double FScale = 1.0;
    double FBorderWidthDesign = 0;
    double FBorderWidth = 0;
    std::wstring FHyperLinkURL;
    Platform::TPopupMenuBase* FDropDown = nullptr;   // not owned; watched
    double FMarginDesign = 0;
    int FMargin = 0;
    std::wstring FStateText;
    std::unique_ptr<QNButtonImage> FStateImage;
    bool FStateEnabled = false;
    int FStateDuration = 1000;
    Platform::TOwnedPtr<Platform::TTimer> FAutoStopState;
    bool FAutoStateToggle = false;
    Platform::TOwnedPtr<Quen::Animation::Component::QNIntAnim> FAnim;
    int FAnimPos = 255;
    Platform::TOwnedPtr<Platform::TTimer> FAutoRepeat;
    bool FRepeatWhenPressed = false;
    Platform::TModalResult FModalResult = Platform::mrNone;
    bool FAnimation = true;
    double FLineWidthDesign = 3;
    double FLineWidth = 3;
    QNDetailType FDetail = QNDetailType::None;
    bool FLeftAccentPill = false;
    bool FShowText = true;
    int FArrowOffset = 0;
    bool FAutomaticCheck = true;
    bool FAutoWidth = false;
    int FTextHeight = 0;             // of "ABC..." at the last layout
    bool FKeyRepeated = false;       // the key or character being handled comes from a held key
    std::unique_ptr<Platform::TBitmap> FMeasure;   // a canvas to measure text on
};

class QNButton : public QNCustomButton {
    PLATFORM_CLASS_INFO
public:
    explicit QNButton(Platform::TComponent* owner) : QNCustomButton(owner) {}
};

} // namespace Quen::Button
