// The kit's forms. QNCustomForm keeps a top-level window in step with the theme: its colours from
// the theme manager or its own tables, a dark or light frame through the window manager, the
// custom title bar in the colours of the background, an optional system backdrop, a shade that
// darkens it while a dialog is open over it, a cross-fade on theme changes and locked window
// updates while it re-themes. QNForm (the main window's base) adds full screen and default size
// constraints; QNDialogForm (the base of the kit's dialogs) centres itself over its parent,
// shades it while modal and drags it along when moved. QNTitleBarPanel is the kit's panel for
// the custom title bar.
//
// Construction: a derived form reads its stored description in its constructor; the kit's own
// initialisation (InitializeForm) runs in AfterConstruction, after every constructor, so it sees
// what was read and reaches the overrides of derived forms. Create forms with the application's
// CreateForm or Platform::NewForm (a form shown without either completes itself first).
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include "Dwm.h"
#include "Forms.h"
#include "Quen.Colors.h"
#include "Quen.Controls.h"
#include "Quen.ThemeManager.h"
#include "Quen.Types.h"
#include "TitleBar.h"
#include "UpdateLock.h"

namespace Quen::Forms {

using Quen::Colors::QNColorSet;
using Quen::Colors::QNColorSets;
using Quen::Colors::QNCompleteColorSet;
using Quen::Colors::QNCompleteColorSets;
using Quen::Colors::TColor;
using Quen::ThemeManager::IQNComponent;
using Quen::ThemeManager::IQNControl;
using Quen::ThemeManager::QNThemeType;
using Quen::Controls::QNRoundEllipseSettings;
using Quen::Types::QNBackgroundColor;
using Quen::Types::QNFormBackdropType;
using Quen::Types::QNThemeChange;

using QNOnFillFormVisibility = std::function<void(Platform::TObject* Sender, bool AVisible)>;

// ---- the form's seams -----------------------------------------------------------------------
// The DWM calls go through Platform::Dwm (recorded by tests). What else the form asks of the
// system sits here; an empty member means the real behaviour.
struct QNFormHooks {
    // The uxtheme dark mode of a window (the theme manager's AllowDarkModeForWindow).
    std::function<bool(HWND Window, bool Allow)> AllowDarkModeForWindow;
    // The application's tooltip window class follows the theme (the dark or the light tooltip):
    // the kit's tooltips install their switch here. Called with the theme on every theme update.
    std::function<void(bool DarkTheme)> ApplyTooltipTheme;
};
QNFormHooks& FormHooks();

// ---- the rules, as pure functions -----------------------------------------------------------
// DWMWA_USE_IMMERSIVE_DARK_MODE is 20 from build 18985 on and was 19 before.
DWORD DarkModeAttribute(const Platform::TWindowsVersion& version) noexcept;
// The custom title bar is used from Windows 6.0 on.
bool TitlebarSupported(const Platform::TWindowsVersion& version) noexcept;
// Kind 0 accent, 1 foreground, 2 background, 3 interior background (0 from a plain table) of a
// colour table in a theme.
TColor ColorOfKind(const QNColorSets& table, int kind, bool dark) noexcept;

// The title bar's colours made from its background b and foreground f.
struct QNTitlebarColors {
    TColor Background, InactiveBackground, ButtonBackground, ButtonInactiveBackground;
    TColor ButtonHoverBackground, ButtonPressedBackground;
    TColor Foreground, ButtonForeground, ButtonHoverForeground;
    TColor InactiveForeground, ButtonInactiveForeground, ButtonPressedForeground;
};
QNTitlebarColors MakeTitlebarColors(TColor b, TColor f) noexcept;
void ApplyTitlebarColors(Platform::TTitleBar& bar, const QNTitlebarColors& colors);

// ---- the title-bar panel --------------------------------------------------------------------
class QNTitleBarPanel : public Platform::TTitleBarPanel, public IQNControl, public IQNComponent {
    PLATFORM_CLASS_INFO
public:
    explicit QNTitleBarPanel(Platform::TComponent* owner);
    ~QNTitleBarPanel() override;

    QNColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    const QNCompleteColorSet& DrawColors() const noexcept { return *FDrawColors; }
    const RECT& DrawRect() const noexcept { return FDrawRect; }

    void Redraw() override { Invalidate(); }
    bool IsContainer() override { return true; }
    TColor Background() override { return FDrawColors->BackGround(); }
    // Colours and rectangle, a repaint, and the same update for every kit child control.
    void UpdateTheme(bool UpdateChildren) override;

protected:
    void Paint() override;
    void WndProc(Platform::TMessage& message) override;
    void Resize() override;

private:
    void UpdateColors();
    RECT FDrawRect{};
    std::unique_ptr<QNCompleteColorSet> FDrawColors;
    std::unique_ptr<QNColorSets> FCustomColors;
};

// ---- the forms ------------------------------------------------------------------------------
class QNCustomForm : public Platform::TForm, public IQNControl, public IQNComponent {
    PLATFORM_CLASS_INFO
public:
    explicit QNCustomForm(Platform::TComponent* owner);
    ~QNCustomForm() override;

    // With the Mica effect on, a close that is accepted ends the alpha blending first.
    bool CloseQuery() override;
    // Sizeable and sizeable tool-window borders.
    bool IsResizable() const noexcept;
    // The custom title bar's height while it is on, else 0.
    int GetTitlebarHeight() const;
    void Redraw() override { Invalidate(); }
    bool IsContainer() override { return true; }
    TColor Background() override { return Color(); }
    void UpdateTheme(bool UpdateChildren) override;
    // Runs InitializeForm once the constructors are done, then the platform's completion.
    void AfterConstruction() override;

    QNColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    QNColorSets* CustomTitlebarColors() const noexcept { return FCustomTitlebarColors.get(); }
    const QNColorSet& DrawColors() const noexcept { return *FDrawColors; }
    const QNColorSet& DrawTitlebarColors() const noexcept { return *FDrawTitlebarColors; }

    // Holds a counted lock of the form's window updates (see UpdateLock.h).
    bool WindowUpdateLocked() const noexcept { return FWindowUpdateLock.has_value(); }
    void SetWindowUpdateLocked(bool value);
    // Alpha blending at 251 (the previous blend settings come back when it goes off).
    bool MicaEffect() const noexcept { return FMicaEffect; }
    void SetMicaEffect(bool value);
    // The shade: black over the client area at alpha 150, faded in and out; the form keeps its
    // size and the shade the keyboard focus while it is on.
    bool SmokeEffect() const noexcept { return FSmokeEffect; }
    void SetSmokeEffect(bool value);
    // Counted users of the shade (dialogs open over the form): on while there is one.
    void AddSmokeUser();
    void RemoveSmokeUser() noexcept;
    int SmokeUsers() const noexcept { return FSmokeUsers; }
    Platform::TForm* Smoke() const noexcept { return FSmoke; }
    bool AllowThemeChangeAnimation() const noexcept { return FAllowThemeChangeAnim; }
    void SetAllowThemeChangeAnimation(bool value) { FAllowThemeChangeAnim = value; }
    // The window manager's corner preference (DWMWA_WINDOW_CORNER_PREFERENCE); 100 is a rounded
    // window region of CornerPreferenceCustomized instead.
    static constexpr int CustomCorners = 100;
    int CornerPreference() const noexcept { return FCornerPreference; }
    void SetCornerPreference(int value);
    QNRoundEllipseSettings* CornerPreferenceCustomized() const noexcept { return FCornerPreferenceCustomized.get(); }
    QNFormBackdropType Backdrop() const noexcept { return FBackdrop; }
    void SetBackdrop(QNFormBackdropType value);
    // Aligned children may use the title bar's height as well.
    bool DisableTitlebarAlign() const noexcept { return FDisableTitlebarAlign; }
    void SetDisableTitlebarAlign(bool value);
    bool DisableCustomTitlebar() const noexcept { return FDisableCustomTitlebar; }
    void SetDisableCustomTitlebar(bool value);
    // The program sets the title bar up itself (the form leaves its buttons, colours and height).
    bool ManualCustomTitleBar() const noexcept { return FManualCustomTitleBar; }
    void SetManualCustomTitleBar(bool value) { FManualCustomTitleBar = value; }
    QNBackgroundColor BackgroundColor() const noexcept { return FBackground; }
    void SetBackgroundColor(QNBackgroundColor value);
    // The panel shown in the title bar (TTlCtrl).
    Platform::TTitleBarPanel* TitlebarControl() const noexcept { return TTlCtrl; }
    // Whether this Windows has the custom title bar (6.0 and later).
    bool TitlebarEnabled() const noexcept { return FEnableTitlebar; }
    bool TitlebarInitialized() const noexcept { return FTitlebarInitialized; }

    QNThemeChange OnThemeChange;
    Platform::TNotifyEvent OnMove;
    // Declared for programs; the form itself does not fire it.
    QNOnFillFormVisibility OnFillFormVisibility;

protected:
    // Fires OnMove.
    virtual void FormMoved();
    virtual void FormResizing(int NewWidth, int NewHeight);
    // Asked before every move with the new position; false refuses it, and the position may be
    // changed to where the form should go instead.
    virtual bool CanMove(POINT& NewPosition);
    virtual void InitializeForm();

    void BeforeShow() override;
    bool CanMoveTo(POINT& position) override;
    void Moved() override;
    void WndProc(Platform::TMessage& message) override;
    void CreateWnd() override;
    void AdjustClientRect(RECT& rect) override;
    void BeforeDestruction() override;
    // The corner ellipse scales with the form.
    void ChangeScale(int multiplier, int divisor, bool dpiChanged) override;
    // The shade and the title-bar panel may be freed by the program before the form.
    void Notification(Platform::TComponent* component, Platform::TOperation operation) override;

    // Shows or hides the custom title bar and its panel (the switch of DisableCustomTitlebar and
    // of full screen); the transparent-colour setting is saved and restored with it.
    void SetCustomTitlebarShown(bool shown);

private:
    void ApplyDarkFrame(bool dark);
    void ApplyBackdrop();
    void ApplyCornerPreference();
    void ApplyCornerRegion();
    void ApplyTitlebarColorsNow();
    void UpdateChildComponents(bool UpdateChildren);
    void CrossFade(TColor from, TColor to, TColor titleFrom, TColor titleTo, bool UpdateChildren);
    void FadeSmoke(bool on);
    void PlaceSmoke();

    std::unique_ptr<QNColorSets> FCustomColors;
    std::unique_ptr<QNColorSets> FCustomTitlebarColors;
    std::unique_ptr<QNColorSet> FDrawColors;
    std::unique_ptr<QNColorSet> FDrawTitlebarColors;
    std::optional<Platform::TWindowUpdateLock> FWindowUpdateLock;
    bool FMicaEffect = false;
    bool FSmokeEffect = false;
    int FSmokeUsers = 0;
    bool FAllowThemeChangeAnim = false;
    int FCornerPreference = 0;
    std::unique_ptr<QNRoundEllipseSettings> FCornerPreferenceCustomized;
    bool FCornerRegionSet = false;
    QNFormBackdropType FBackdrop = QNFormBackdropType::Automatic;
    bool FTitlebarInitialized = false;
    bool FEnableTitlebar = false;
    Platform::TTitleBarPanel* TTlCtrl = nullptr;   // owned by the form as a component
    bool FDisableTitlebarAlign = false;
    bool FDisableCustomTitlebar = false;
    bool FManualCustomTitleBar = false;
    QNBackgroundColor FBackground = QNBackgroundColor::Background;
    bool FPostTitlebarEnableTransparentValue = false;
    bool FPostMicaBlend = false;
    int FPostMicaBlendValue = 255;
    Platform::TForm* FSmoke = nullptr;             // owned by the form as a component
};

class QNForm : public QNCustomForm {
    PLATFORM_CLASS_INFO
public:
    explicit QNForm(Platform::TComponent* owner);

    // The whole monitor, without a border or the custom title bar; off restores both.
    bool FullScreen() const noexcept { return FFullScreen; }
    void SetFullScreen(bool value);
    // A form without size constraints gets a minimum size of 500 x 325.
    bool DefaultConstraints() const noexcept { return FDefaultConstraints; }
    void SetDefaultConstraints(bool value) { FDefaultConstraints = value; }
    static constexpr int DefaultMinWidth = 500;
    static constexpr int DefaultMinHeight = 325;

protected:
    void InitializeForm() override;

private:
    bool FFullScreen = false;
    bool FDefaultConstraints = true;
    RECT FRestoredPosition{};
    Platform::TFormBorderStyle FRestoredBorder = Platform::TFormBorderStyle::Sizeable;
};

class QNDialogForm : public QNCustomForm {
    PLATFORM_CLASS_INFO
public:
    explicit QNDialogForm(Platform::TComponent* owner);

    // Shades a kit parent while the dialog is open (counted, and undone on every way out) and
    // centres over the parent (or the screen without one).
    Platform::TModalResult ShowModal();

    bool AutoCenter() const noexcept { return FAutoCenter; }
    void SetAutoCenter(bool value) { FAutoCenter = value; }
    bool AutoSmoke() const noexcept { return FAutoSmoke; }
    void SetAutoSmoke(bool value) { FAutoSmoke = value; }
    bool AutoMoveParent() const noexcept { return FAutoMoveParent; }
    void SetAutoMoveParent(bool value) { FAutoMoveParent = value; }
    // The form the dialog belongs to: the owner form unless set.
    Platform::TForm* DialogParent() const noexcept { return FParentForm; }
    // Watched: a parent freed while the dialog is modal ends the dialog's loop.
    void SetDialogParent(Platform::TForm* form);
    bool CanMoveParent() const noexcept { return FCanMoveParent; }
    // Moves the dialog to the centre of its parent (when it is not there already).
    void CenterOverParent();
    // Where the dialog stands when centred over the parent.
    POINT CenteredPosition() const;

protected:
    void InitializeForm() override;
    void BeforeShow() override;
    bool CanMove(POINT& NewPosition) override;
    void CreateParams(Platform::TCreateParams& params) override;
    void WndProc(Platform::TMessage& message) override;
    void Notification(Platform::TComponent* component, Platform::TOperation operation) override;

private:
    bool FollowsParent() const;
    bool FAutoCenter = false;
    bool FAutoSmoke = false;
    bool FAutoMoveParent = false;
    Platform::TForm* FParentForm = nullptr;   // not owned
    bool FCanMoveParent = false;
};

// Whether a form stands in its normal placement: not minimised or maximised, and where its
// normal-placement rectangle (work-area coordinates) says.
bool IsInNormalPlacement(HWND window);

} // namespace Quen::Forms
