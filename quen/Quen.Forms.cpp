#include "Quen.Forms.h"
#include "Quen.Panels.h"
#include "Quen.Controls.h"
#include <algorithm>
#include "Application.h"
#include "Quen.Animation.Component.h"
#include "Quen.Dialogs.h"
#include "Screen.h"

namespace Quen::Forms {

using Platform::TBorderIcons;
using Platform::TComponent;
using Platform::TForm;
using Platform::TFormBorderStyle;
using Platform::TMessage;
using Platform::TWindowUpdateLock;
using Quen::Colors::ChangeColorLight;
using Quen::Colors::ColorBlend;
using Quen::Colors::GetColorLuminance;
using Quen::Animation::Component::QNAnimationKind;
using Quen::Animation::Component::QNAsyncIntAnim;
using Quen::ThemeManager::ThemeManager;
namespace Props = Platform::Props;

namespace {

// Out of 255, so the shade covers about 59 percent and the form stays visible beneath it.
constexpr int SmokeAlpha = 150;
// Just below the opaque 255, about 98 percent.
constexpr int MicaAlpha = 251;

// Runs a fade from one value to another on the calling (UI) thread and hands each step's value
// to onValue, in order. It blocks for the fade's duration and dispatches no messages meanwhile;
// with Windows' client-area animations off it goes to its end at once.
void RunFade(int from, int to, float seconds, QNAnimationKind kind, int steps, const std::function<void(int)>& onValue)
{
    QNAsyncIntAnim fade;
    fade.SetKind(kind);
    fade.SetDuration(seconds);
    // Zero leaves the animation's own step count in force, as the shade's fades do.
    if (steps > 0) fade.SetSteps(steps);
    fade.SetLatencyAdjustments(true);
    fade.SetLatencyCanSkipSteps(true);
    fade.SetStartValue(from);
    fade.SetEndValue(to);
    fade.OnValue = onValue;
    fade.Start();
}

// The shade: black over the kit form's client area; it will not close while it is on.
class QNSmokeForm : public TForm {
public:
    // The host is also the owner, so the shade is freed with the form and FHost stays valid for as
    // long as the shade lives.
    explicit QNSmokeForm(QNCustomForm* host) : TForm(host), FHost(host) {}
    bool CloseQuery() override
    {
        // SetSmokeEffect changes the flag before it fades, so the shade refuses to close from the
        // start of its fade-in and may close again once its fade-out begins.
        if (FHost->SmokeEffect()) return false;
        return TForm::CloseQuery();
    }

private:
    QNCustomForm* FHost;   // owner
};

bool AllowDarkMode(HWND window, bool allow)
{
    // The hook is looked up on every call, so one that is set or cleared later takes effect with
    // the next frame update.
    if (FormHooks().AllowDarkModeForWindow) return FormHooks().AllowDarkModeForWindow(window, allow);
    return Quen::ThemeManager::AllowDarkModeForWindow(window, allow);
}

} // namespace

QNFormHooks& FormHooks()
{
    // Made on first use and shared by the whole program: setting a hook changes the behaviour of
    // every form.
    static QNFormHooks hooks;
    return hooks;
}

// ---- rules ----

DWORD DarkModeAttribute(const Platform::TWindowsVersion& version) noexcept
{
    // The attribute's number changed while Windows 10 was being developed: build 18363 gets the
    // older number and build 19041 the newer one.
    return Platform::IsBuildAtLeast(version, 18985) ? Platform::Dwm::UseImmersiveDarkMode
                                                    : Platform::Dwm::UseImmersiveDarkModeBefore20H1;
}

bool TitlebarSupported(const Platform::TWindowsVersion& version) noexcept
{
    return Platform::VersionNumber(version) >= 6.0f;
}

TColor ColorOfKind(const QNColorSets& table, int kind, bool dark) noexcept
{
    // The kinds are 0 accent, 1 text, 2 background and 3 interior background. UpdateTheme asks for
    // 3 in place of 2 when the form's background is set to Content. An unknown kind gives 0, not
    // an error.
    switch (kind) {
    case 0: return table.Accent();
    case 1: return dark ? table.DarkForeGround() : table.LightForeGround();
    case 2: return dark ? table.DarkBackGround() : table.LightBackGround();
    case 3:
        if (auto* complete = dynamic_cast<const QNCompleteColorSets*>(&table))
            return dark ? complete->DarkBackGroundInterior() : complete->LightBackGroundInterior();
        return 0;   // a plain table has no interior colour
    default: return 0;
    }
}

QNTitlebarColors MakeTitlebarColors(TColor b, TColor f) noexcept
{
    // The shifts depend on how light the colours are, with 100 as the border. Black text on white
    // gives hb 15, pf 30 and pb -30. The hover shift hb comes from the text colour but is applied
    // to both the background and the text of a hovered button, while pb depends on the background
    // alone.
    const int hb = GetColorLuminance(f) >= 100 ? -15 : 15;
    const int pf = GetColorLuminance(f) >= 100 ? -30 : 30;
    const int pb = GetColorLuminance(b) >= 100 ? -30 : 30;
    QNTitlebarColors c{};
    c.Background = c.InactiveBackground = c.ButtonBackground = c.ButtonInactiveBackground = b;
    c.ButtonHoverBackground = ChangeColorLight(b, hb);
    c.ButtonPressedBackground = ChangeColorLight(b, pb);
    c.Foreground = c.ButtonForeground = f;
    c.ButtonHoverForeground = ChangeColorLight(f, hb);
    // Inactive captions, inactive buttons and pressed buttons share one text colour, so a change
    // to pf shows in all three.
    c.InactiveForeground = c.ButtonInactiveForeground = c.ButtonPressedForeground = ChangeColorLight(f, pf);
    return c;
}

void ApplyTitlebarColors(Platform::TTitleBar& bar, const QNTitlebarColors& c)
{
    bar.SetBackgroundColor(c.Background);
    bar.SetInactiveBackgroundColor(c.InactiveBackground);
    bar.SetButtonBackgroundColor(c.ButtonBackground);
    bar.SetButtonInactiveBackgroundColor(c.ButtonInactiveBackground);
    bar.SetButtonHoverBackgroundColor(c.ButtonHoverBackground);
    bar.SetButtonPressedBackgroundColor(c.ButtonPressedBackground);
    bar.SetForegroundColor(c.Foreground);
    bar.SetButtonForegroundColor(c.ButtonForeground);
    bar.SetButtonHoverForegroundColor(c.ButtonHoverForeground);
    bar.SetInactiveForegroundColor(c.InactiveForeground);
    bar.SetButtonInactiveForegroundColor(c.ButtonInactiveForeground);
    bar.SetButtonPressedForegroundColor(c.ButtonPressedForeground);
}

bool IsInNormalPlacement(HWND window)
{
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    if (!GetWindowPlacement(window, &wp) || wp.showCmd == SW_SHOWMAXIMIZED || wp.showCmd == SW_SHOWMINIMIZED ||
        IsZoomed(window) || IsIconic(window))
        return false;
    // The normal rectangle is in work-area coordinates.
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    // Without monitor data the rectangles cannot be compared. The show state has already passed as
    // normal, so that answer stands.
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &mi)) return true;
    RECT normal = wp.rcNormalPosition;
    // With a taskbar 40 pixels high at the top of the screen, a stored top of 100 means 140 on the
    // screen. Without the shift such a window would never count as normally placed.
    OffsetRect(&normal, mi.rcWork.left - mi.rcMonitor.left, mi.rcWork.top - mi.rcMonitor.top);
    RECT actual;
    GetWindowRect(window, &actual);
    // A window snapped to a screen edge still reports a normal show state, but its real rectangle
    // differs from the stored one. This comparison is what tells the two apart.
    return EqualRect(&normal, &actual) != FALSE;
}

// ---- title-bar panel ----

const Platform::TClassInfo& QNTitleBarPanel::StaticClassInfo()
{
    using C = QNTitleBarPanel;
    // Built on the first call and not at program start, so the parent class's info, which is asked
    // for here, exists whatever order the source files are initialised in.
    static const Platform::TClassInfo info(L"QNTitleBarPanel", &Platform::TTitleBarPanel::StaticClassInfo(), {
        Props::Object<C>(L"CustomColors", &C::CustomColors),
    }, [](TComponent* owner) { return new QNTitleBarPanel(owner); });
    return info;
}

QNTitleBarPanel::QNTitleBarPanel(TComponent* owner)
    : TTitleBarPanel(owner), FDrawColors(std::make_unique<QNCompleteColorSet>()),
      FCustomColors(std::make_unique<QNColorSets>(this, false))
{
    FDrawRect = RECT{0, 0, Width(), Height()};
    // UpdateColors writes one colour set and reads the other, so both must exist by now; the
    // initialiser list has made them.
    UpdateColors();
}

QNTitleBarPanel::~QNTitleBarPanel() = default;

void QNTitleBarPanel::UpdateColors()
{
    auto& tm = ThemeManager();
    // The colours are laid over each other in order: the system's first, then the panel's own if
    // they are switched on, then grey text for a disabled panel. A disabled panel passes over its
    // own set and keeps the system background.
    FDrawColors->Assign(*tm.SystemColor);
    if (Enabled() && FCustomColors->Enabled()) FDrawColors->QNColorSet::LoadFrom(*FCustomColors, tm.DarkTheme());
    if (!Enabled()) FDrawColors->SetForeGround(0x808080);
    SetColor(FDrawColors->BackGround());
    Font()->SetColor(FDrawColors->ForeGround());
}

void QNTitleBarPanel::Resize()
{
    FDrawRect = RECT{0, 0, Width(), Height()};
    TTitleBarPanel::Resize();
}

void QNTitleBarPanel::UpdateTheme(bool UpdateChildren)
{
    if (IsDestroying()) return;
    UpdateColors();
    FDrawRect = RECT{0, 0, Width(), Height()};
    Invalidate();
    if (!UpdateChildren) return;
    // Iterates over a copy, so a child whose update adds or removes controls does not invalidate
    // the loop.
    const std::vector<Platform::TControl*> children = ControlList();
    for (Platform::TControl* child : children)
        if (auto* kit = dynamic_cast<IQNComponent*>(child)) kit->UpdateTheme(UpdateChildren);
}

void QNTitleBarPanel::Paint()
{
    // Only as a caption that shows: in a form's title bar higher than a pixel, itself as well.
    auto* form = dynamic_cast<TForm*>(Parent());
    if (!form || form->CustomTitleBar()->CurrentHeight() <= 1 || Height() <= 1) return;
    TTitleBarPanel::Paint();
}

void QNTitleBarPanel::WndProc(TMessage& m)
{
    TTitleBarPanel::WndProc(m);
    // The form's notifications (and the kit's) go on to the controls in the title bar.
    Platform::PassOnFormNotification(*this, m);
}

// ---- custom form ----

const Platform::TClassInfo& QNCustomForm::StaticClassInfo()
{
    using C = QNCustomForm;
    static const Platform::TClassInfo info(L"QNCustomForm", &TForm::StaticClassInfo(), {
        Props::Object<C>(L"CustomColors", &C::CustomColors),
        Props::Object<C>(L"CustomTitlebarColors", &C::CustomTitlebarColors),
        Props::Boolean<C>(L"AllowThemeChangeAnimation", &C::AllowThemeChangeAnimation, &C::SetAllowThemeChangeAnimation, false),
        Props::Integer<C>(L"CornerPreference", &C::CornerPreference, &C::SetCornerPreference, 0),
        Props::Object<C>(L"CornerPreferenceCustomized", &C::CornerPreferenceCustomized),
        Props::Enumeration<C>(L"Backdrop", &C::Backdrop, &C::SetBackdrop, {L"Automatic", L"None", L"Mica", L"Acrylic"},
                              QNFormBackdropType::Automatic),
        Props::Boolean<C>(L"DisableTitlebarAlign", &C::DisableTitlebarAlign, &C::SetDisableTitlebarAlign, false),
        Props::Boolean<C>(L"DisableCustomTitlebar", &C::DisableCustomTitlebar, &C::SetDisableCustomTitlebar, false),
        Props::Boolean<C>(L"ManualCustomTitleBar", &C::ManualCustomTitleBar, &C::SetManualCustomTitleBar, false),
        Props::Enumeration<C>(L"BackgroundColor", &C::BackgroundColor, &C::SetBackgroundColor, {L"Background", L"Content"},
                              QNBackgroundColor::Background),
        Props::Event<C>(L"OnThemeChange", &C::OnThemeChange),
        Props::Event<C>(L"OnMove", &C::OnMove),
        Props::Event<C>(L"OnFillFormVisibility", &C::OnFillFormVisibility),
    });
    return info;
}

QNCustomForm::QNCustomForm(TComponent* owner) : TForm(owner)
{
    // Made before a stored description is read, so that it can set them.
    auto& tm = ThemeManager();
    FCustomColors = std::make_unique<QNColorSets>(this, false);
    FCustomTitlebarColors = std::make_unique<QNColorSets>(this, false);
    // Seeded from the current theme because UpdateTheme reads the old title background before it
    // writes a new one; the first run needs a real colour there.
    FDrawColors = std::make_unique<QNColorSet>(*tm.SystemColorSet, tm.DarkTheme());
    FDrawTitlebarColors = std::make_unique<QNColorSet>(*tm.SystemColorSet, tm.DarkTheme());
    FCornerPreferenceCustomized = std::make_unique<QNRoundEllipseSettings>(this);
    // The settings object belongs to the form, so the captured pointer does not outlive it.
    // Changed radii matter only while custom corners are chosen; otherwise they are just stored.
    FCornerPreferenceCustomized->OnChange = [this](Platform::TObject*) {
        if (FCornerPreference == CustomCorners) ApplyCornerRegion();
    };
}

QNCustomForm::~QNCustomForm() = default;

void QNCustomForm::BeforeDestruction()
{
    // The lock was taken on this form's window, so it is let go before the base class begins to
    // tear the form down.
    FWindowUpdateLock.reset();
    TForm::BeforeDestruction();   // frees the shade and the title-bar panel
    FSmoke = nullptr;
    TTlCtrl = nullptr;
}

void QNCustomForm::Notification(TComponent* component, Platform::TOperation operation)
{
    TForm::Notification(component, operation);
    if (operation != Platform::TOperation::Remove) return;
    // The shade or the panel may be freed before the form. Clearing the pointer turns later calls
    // such as PlaceSmoke into no-ops, where a stale pointer would be used after the free.
    if (component == FSmoke) FSmoke = nullptr;
    if (component == TTlCtrl) TTlCtrl = nullptr;
}

void QNCustomForm::AfterConstruction()
{
    // A second call must not build another shade and panel. The set-up sits here and not in the
    // constructor because a virtual call made there would not reach the InitializeForm of QNForm
    // or QNDialogForm.
    if (Constructed()) return;
    InitializeForm();
    TForm::AfterConstruction();
}

void QNCustomForm::InitializeForm()
{
    auto& tm = ThemeManager();
    // The title-bar switches and the theme animation start off in the constructor, so that a
    // stored description can set them.
    Font()->SetName(tm.FormFont);
    Font()->SetHeight(tm.FormFontHeight);
    if (!AlphaBlend() && AlphaBlendValue() == 255) SetMicaEffect(true);

    auto* smoke = new QNSmokeForm(this);
    FSmoke = smoke;
    smoke->SetBorderStyle(TFormBorderStyle::None);
    smoke->SetBorderIcons(0);
    smoke->SetColor(Platform::clBlack);
    smoke->SetAlphaBlend(true);
    smoke->SetAlphaBlendValue(SmokeAlpha);
    smoke->AfterConstruction();
    smoke->SetParent(this);

    FTitlebarInitialized = false;
    FEnableTitlebar = TitlebarSupported(Platform::Dwm::WindowsVersion());
    if (FEnableTitlebar) {
        for (Platform::TControl* c : ControlList())
            if (auto* panel = dynamic_cast<Platform::TTitleBarPanel*>(c)) {
                TTlCtrl = panel;
                break;
            }
        if (!TTlCtrl) {
            auto* panel = new QNTitleBarPanel(this);
            panel->SetParent(this);
            TTlCtrl = panel;
        }
        if (!CustomTitleBar()->Control()) CustomTitleBar()->SetControl(TTlCtrl);
        // Shown with the title bar; hidden and out of use while it is switched off, as the
        // switch itself leaves it.
        TTlCtrl->SetEnabled(!FDisableCustomTitlebar);
        TTlCtrl->SetVisible(!FDisableCustomTitlebar);
    } else {
        FTitlebarInitialized = true;
    }

    // The close box is read and hinted in the program's language, as the dialogs' Close buttons.
    const std::wstring& close = Quen::Dialogs::DialogButtonCaptions[size_t(Quen::Dialogs::TDialogButton::Close)];
    if (!close.empty()) CustomTitleBar()->SetButtonName(Platform::TCaptionButton::Close, close);

    FPostTitlebarEnableTransparentValue = TransparentColor();
    if (FEnableTitlebar && !FDisableCustomTitlebar) CustomTitleBar()->SetEnabled(true);
    UpdateTheme(true);
}

void QNCustomForm::BeforeShow()
{
    TForm::BeforeShow();
    // The set-up runs for one showing only. A form shown with its title bar switched off leaves
    // the flag unset, so a later showing with the bar on still does the work.
    if (FTitlebarInitialized || FDisableCustomTitlebar) return;
    Platform::TTitleBar& bar = *CustomTitleBar();
    bar.SetEnabled(true);
    // In manual mode the height, buttons and colours of the bar are left to the program; only
    // enabling it and attaching the panel still happen here.
    if (!FManualCustomTitleBar) {
        // The panel's height first: switching the system height off sizes the panel to it.
        if (TTlCtrl) bar.SetHeight(TTlCtrl->Height());
        bar.SetSystemButtons(false);
        bar.SetSystemColors(false);
        bar.SetSystemHeight(false);
    }
    if (TTlCtrl) bar.SetControl(TTlCtrl);
    FTitlebarInitialized = true;
    // The children were themed by InitializeForm, so only the form and its title bar are coloured
    // again.
    UpdateTheme(false);
}

void QNCustomForm::CreateWnd()
{
    TForm::CreateWnd();
    // The frame follows the theme from the start, also where showing does not re-theme (the
    // title bar switched off, a window made again).
    ApplyDarkFrame(ThemeManager().DarkTheme());
    // SetBackdrop and SetCornerPreference only store their value while there is no window. It is
    // applied here, and again for each new window, since these settings belong to the window and
    // are lost with it.
    if (FBackdrop == QNFormBackdropType::Mica || FBackdrop == QNFormBackdropType::Acrylic) ApplyBackdrop();
    if (FCornerPreference != 0) ApplyCornerPreference();
}

bool QNCustomForm::CloseQuery()
{
    const bool canClose = TForm::CloseQuery();
    // Blending is dropped just before the form closes, while FMicaEffect stays set. The
    // WM_SHOWWINDOW branch in WndProc turns it on again if the same form is shown later.
    if (canClose && FMicaEffect) SetAlphaBlend(false);
    return canClose;
}

bool QNCustomForm::IsResizable() const noexcept
{
    return BorderStyle() == TFormBorderStyle::Sizeable || BorderStyle() == TFormBorderStyle::SizeToolWin;
}

int QNCustomForm::GetTitlebarHeight() const
{
    return CustomTitleBar()->CurrentHeight();
}

// ---- theme ----

void QNCustomForm::ApplyDarkFrame(bool dark)
{
    const DWORD attribute = DarkModeAttribute(Platform::Dwm::WindowsVersion());
    const int32_t value = dark ? -1 : 0;   // a Boolean with all bits set
    // Older Windows refuse the attribute: the frame stays light and uxtheme is left alone.
    if (SUCCEEDED(Platform::Dwm::SetWindowAttributeInt(Handle(), attribute, value))) AllowDarkMode(Handle(), dark);
}

void QNCustomForm::ApplyTitlebarColorsNow()
{
    ApplyTitlebarColors(*CustomTitleBar(),
                        MakeTitlebarColors(FDrawTitlebarColors->BackGround(), FDrawTitlebarColors->ForeGround()));
}

void QNCustomForm::UpdateChildComponents(bool UpdateChildren)
{
    if (!UpdateChildren) return;
    // Each component once: the controls through the form's tree (each passes the update down to
    // its own children), then what the form owns that the tree does not reach.
    for (TControl* child : std::vector<TControl*>(ControlList())) {
        if (child->IsDestroying()) continue;
        if (auto* kit = dynamic_cast<IQNComponent*>(child)) kit->UpdateTheme(UpdateChildren);
    }
    Quen::Controls::UpdateOwnedComponents(*this, UpdateChildren);
}

void QNCustomForm::UpdateTheme(bool UpdateChildren)
{
    if (IsDestroying()) return;
    auto& tm = ThemeManager();
    const bool dark = tm.DarkTheme();
    TColor previous, previousTitle, background;
    bool fade;
    {
        // The many repaints of the children appear at once.
        TWindowUpdateLock lock(HandleAllocated() ? Handle() : nullptr);
        const int kind = FBackground == QNBackgroundColor::Content ? 3 : 2;
        if (HandleAllocated()) ApplyDarkFrame(dark);
        // Both old colours are read before the draw colours are overwritten: they are the start of
        // a fade, and the first also decides which kind of change OnThemeChange reports.
        previous = Color();
        previousTitle = FDrawTitlebarColors->BackGround();

        // The window and the title bar choose their source separately, so a form can have its own
        // title colours over the system's window colours.
        const QNColorSets& window = FCustomColors->Enabled() ? *FCustomColors : *tm.SystemColorSet;
        FDrawColors->SetAccent(ColorOfKind(window, 0, dark));
        FDrawColors->SetBackGround(ColorOfKind(window, kind, dark));
        FDrawColors->SetForeGround(ColorOfKind(window, 1, dark));
        const QNColorSets& title = FCustomTitlebarColors->Enabled() ? *FCustomTitlebarColors : *tm.SystemColorSet;
        FDrawTitlebarColors->SetAccent(ColorOfKind(title, 0, dark));
        FDrawTitlebarColors->SetBackGround(ColorOfKind(title, kind, dark));
        FDrawTitlebarColors->SetForeGround(ColorOfKind(title, 1, dark));

        if (FormHooks().ApplyTooltipTheme) FormHooks().ApplyTooltipTheme(dark);
        else Quen::Panels::UseTooltipTheme(dark);

        background = FDrawColors->BackGround();
        // Only the window background is compared. A change of accent, text or title colour alone
        // is applied at once, as is any change on a form that is hidden or has no window.
        fade = FAllowThemeChangeAnim && Visible() && HandleAllocated() && background != previous;
        if (!fade) {
            SetColor(background);
            Invalidate();
            if (FEnableTitlebar) ApplyTitlebarColorsNow();
        }
        Font()->SetColor(FDrawColors->ForeGround());
        // With a fade the children are left out here because CrossFade updates them in its steps;
        // doing both would show them in the new theme before the form gets there.
        if (!fade) UpdateChildComponents(UpdateChildren);
    }
    // The fade shows its steps, so it runs once the update lock is gone; each step locks the
    // window for itself.
    if (fade) CrossFade(previous, background, previousTitle, FDrawTitlebarColors->BackGround(), UpdateChildren);
    // Raised last, when the colours are final. An unchanged background counts as Redraw even if
    // other colours differ.
    if (OnThemeChange) OnThemeChange(this, background == previous ? QNThemeType::Redraw : QNThemeType::AppTheme);
}

void QNCustomForm::CrossFade(TColor from, TColor to, TColor titleFrom, TColor titleTo, bool UpdateChildren)
{
    // The title text takes its new colour with the first visible step; only the backgrounds are
    // blended.
    const TColor titleText = FDrawTitlebarColors->ForeGround();
    auto step = [&](int v) {
        // The clamp comes before the narrowing: a value of 256 would otherwise wrap to 0 and throw
        // the blend back to its start.
        const TColor c = ColorBlend(from, to, uint8_t(std::clamp(v, 0, 255)));
        // A step that yields the colour already shown is skipped, which saves a full repaint. The
        // other tests are repeated in each step because the children's updates run code that may
        // begin to tear the form down.
        if (c == Color() || IsDestroying() || !HandleAllocated()) return;
        {
            TWindowUpdateLock lock(Handle());
            SetColor(c);
            if (FEnableTitlebar)
                ApplyTitlebarColors(*CustomTitleBar(),
                                    MakeTitlebarColors(ColorBlend(titleFrom, titleTo, uint8_t(std::clamp(v, 0, 255))), titleText));
            UpdateChildComponents(UpdateChildren);
            Invalidate();
        }
        // Paints now, without dispatching messages (a dispatched message could free the form).
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    };
    RunFade(0, 255, 0.1f, QNAnimationKind::Exponential, 4, step);
    if (!IsDestroying() && Color() != to) {
        // Whatever the steps did, the update ends on the new colours.
        SetColor(to);
        if (FEnableTitlebar) ApplyTitlebarColorsNow();
        UpdateChildComponents(UpdateChildren);
        Invalidate();
    }
}

// ---- settings ----

void QNCustomForm::SetWindowUpdateLocked(bool value)
{
    if (value == WindowUpdateLocked()) return;
    // The held object is the lock itself: making it locks the window and destroying it unlocks.
    if (value) FWindowUpdateLock.emplace(Handle());
    else FWindowUpdateLock.reset();
}

void QNCustomForm::SetMicaEffect(bool value)
{
    if (value == FMicaEffect) return;
    FMicaEffect = value;
    if (value) {
        // The old pair is saved before it is overwritten. A form with blending off and value 255
        // goes to on and 251, and later returns to 255 and off.
        FPostMicaBlend = AlphaBlend();
        FPostMicaBlendValue = AlphaBlendValue();
        SetAlphaBlend(true);
        SetAlphaBlendValue(MicaAlpha);
    } else {
        SetAlphaBlendValue(FPostMicaBlendValue);
        SetAlphaBlend(FPostMicaBlend);
    }
}

void QNCustomForm::SetBackdrop(QNFormBackdropType value)
{
    if (value == FBackdrop) return;
    FBackdrop = value;
    if (!IsReading() && !IsLoading() && HandleAllocated()) ApplyBackdrop();
}

void QNCustomForm::ApplyBackdrop()
{
    Platform::TGlassFrame& glass = *GlassFrame();
    if (FBackdrop == QNFormBackdropType::Automatic || FBackdrop == QNFormBackdropType::None) {
        glass.SetEnabled(false);
        glass.SetSheetOfGlass(false);
        return;
    }
    // Glass only where the backdrop took: a sheet of glass without one leaves the window black.
    const bool backdrop = Quen::ThemeManager::SetSystemBackdropType(Handle(), int(FBackdrop));
    // When the backdrop is refused, glass goes off before the sheet is withdrawn; when it takes,
    // the sheet is set first and glass is enabled after it.
    if (!backdrop) glass.SetEnabled(false);
    glass.SetSheetOfGlass(backdrop);
    glass.SetEnabled(backdrop);
}

void QNCustomForm::SetCornerPreference(int value)
{
    if (value == FCornerPreference) return;
    FCornerPreference = value;
    if (!IsReading() && !IsLoading() && HandleAllocated()) ApplyCornerPreference();
}

void QNCustomForm::ApplyCornerPreference()
{
    if (FCornerPreference == CustomCorners) {
        ApplyCornerRegion();
        return;
    }
    // A region keeps clipping the window to its old outline until it is taken away, so it has to
    // go before the system's own corner style can show.
    if (FCornerRegionSet) {
        SetWindowRgn(Handle(), nullptr, TRUE);
        FCornerRegionSet = false;
    }
    // Windows before 11 does not know this attribute and refuses it. The result is not checked, so
    // the corners simply stay as they are there.
    Platform::Dwm::SetWindowAttributeInt(Handle(), Platform::Dwm::WindowCornerPreference, FCornerPreference);
}

void QNCustomForm::ApplyCornerRegion()
{
    // The radii can change at any time, also before there is a window. Nothing is lost then, since
    // CreateWnd applies the corners later.
    if (!HandleAllocated() || IsDestroying()) return;
    Platform::RegionHandle region(CreateRoundRectRgn(0, 0, Width(), Height(), FCornerPreferenceCustomized->RoundWidth(),
                                                     FCornerPreferenceCustomized->RoundHeight()));
    if (!region) return;
    // The window owns the region once it took it.
    if (SetWindowRgn(Handle(), region.Get(), TRUE)) {
        region.Release();
        FCornerRegionSet = true;
    }
}

void QNCustomForm::SetDisableTitlebarAlign(bool value)
{
    if (value == FDisableTitlebarAlign) return;
    FDisableTitlebarAlign = value;
    if (!IsReading() && !IsLoading()) Realign();
}

void QNCustomForm::SetDisableCustomTitlebar(bool value)
{
    if (value == FDisableCustomTitlebar) return;
    FDisableCustomTitlebar = value;
    // Before construction is complete only the flag is stored; InitializeForm and BeforeShow read
    // it and act on it.
    if (IsReading() || IsLoading() || !Constructed() || !FEnableTitlebar) return;
    SetCustomTitlebarShown(!value);
}

void QNCustomForm::SetCustomTitlebarShown(bool shown)
{
    if (!FEnableTitlebar) return;
    if (shown) {
        // Saved anew at each switch-on, so a transparent colour chosen while the bar was off is
        // the one that returns when it is switched off again.
        FPostTitlebarEnableTransparentValue = TransparentColor();
        CustomTitleBar()->SetEnabled(true);
        if (TTlCtrl) {
            TTlCtrl->SetEnabled(true);
            TTlCtrl->Show();
        }
    } else {
        CustomTitleBar()->SetEnabled(false);
        if (TTlCtrl) {
            TTlCtrl->SetEnabled(false);
            TTlCtrl->Hide();
        }
        SetTransparentColor(FPostTitlebarEnableTransparentValue);
    }
}

void QNCustomForm::SetBackgroundColor(QNBackgroundColor value)
{
    if (value == FBackground) return;
    FBackground = value;
    // An earlier change needs no update of its own, because InitializeForm ends with one.
    if (!IsReading() && !IsLoading() && Constructed()) UpdateTheme(true);
}

void QNCustomForm::ChangeScale(int multiplier, int divisor, bool dpiChanged)
{
    TForm::ChangeScale(multiplier, divisor, dpiChanged);
    // From 96 to 144 dpi the factor is 1.5. The conversion to double comes before the division, as
    // whole numbers would give 1. Values of zero or less are passed over, which also rules out a
    // division by zero.
    if (multiplier > 0 && divisor > 0) FCornerPreferenceCustomized->ScaleChanged(double(multiplier) / divisor);
}

void QNCustomForm::AdjustClientRect(RECT& rect)
{
    TForm::AdjustClientRect(rect);
    // Gives the strip under the title bar back to the aligned controls: a top of 32 with a bar of
    // 32 becomes 0. The clamp keeps the area from starting above the client edge.
    if (FDisableTitlebarAlign) rect.top = std::max(0L, rect.top - GetTitlebarHeight());
}

// ---- shade ----

void QNCustomForm::PlaceSmoke()
{
    // Called for each new size and before each fade, so the shade also fits when the form was
    // resized while it was hidden.
    if (!FSmoke || IsDestroying()) return;
    const RECT client = ClientRect();
    FSmoke->SetBounds(0, 0, client.right - client.left, client.bottom - client.top);
}

void QNCustomForm::SetSmokeEffect(bool value)
{
    if (value == FSmokeEffect) return;
    FSmokeEffect = value;
    // The flag is kept even when there is nothing to fade, so the message handling sees the
    // requested state.
    if (IsReading() || IsLoading() || !FSmoke || IsDestroying()) return;
    FadeSmoke(value);
}

void QNCustomForm::FadeSmoke(bool on)
{
    // The cast holds because InitializeForm puts a QNSmokeForm there.
    QNSmokeForm* smoke = static_cast<QNSmokeForm*>(FSmoke);
    if (!HandleAllocated()) {
        if (!on) smoke->Hide();
        return;
    }
    PlaceSmoke();
    smoke->HandleNeeded();
    auto show = [smoke](int v) {
        smoke->SetAlphaBlendValue(v);
        smoke->Show();
        // The fade dispatches no messages, so each step has to be painted directly or the change
        // would not be seen until the end.
        smoke->Update();
    };
    if (on) {
        // Set to fully transparent before the first Show; otherwise the shade would flash up at
        // the opacity left from earlier.
        smoke->SetAlphaBlendValue(0);
        smoke->BringToFront();
        RunFade(0, SmokeAlpha, 0.1f, QNAnimationKind::Linear, 0, show);
        // Keys stay away from the form while it is shaded.
        if (GetActiveWindow() == Handle()) ::SetFocus(smoke->Handle());
    } else {
        // Asked before the shade is hidden, because hiding it takes the focus away from it and the
        // answer would be lost.
        const bool hadFocus = GetFocus() == smoke->Handle();
        RunFade(SmokeAlpha, 0, 0.3f, QNAnimationKind::Linear, 0, show);
        smoke->Hide();
        // The focus is handed back only if the shade had it, so a form that is closing its shade
        // in the background does not pull the keyboard away from another window.
        if (hadFocus) {
            Platform::TControl* active = ActiveControl();
            if (active && active->CanFocus()) active->SetFocus();
            else ::SetFocus(Handle());
        }
    }
}

void QNCustomForm::AddSmokeUser()
{
    // Only the step from 0 to 1 starts the fade. Two stacked dialogs count 1, 2, then 1, 0 as they
    // close, so the shade fades in once and out once.
    if (++FSmokeUsers == 1) SetSmokeEffect(true);
}

void QNCustomForm::RemoveSmokeUser() noexcept
{
    // A call without a matching AddSmokeUser stops at the first test, so the count never falls
    // below zero.
    if (FSmokeUsers <= 0 || --FSmokeUsers > 0) return;
    // An exception leaving a noexcept function ends the program, and this one is also called from
    // a destructor, hence the guarded call.
    Platform::GuardedCall([this] { SetSmokeEffect(false); });
}

// ---- moving and messages ----

void QNCustomForm::FormMoved()
{
    if (OnMove) OnMove(this);
}

void QNCustomForm::FormResizing(int, int) {}

// The point is passed by reference, so an override can redirect the move as well as refuse it;
// QNDialogForm does the former.
bool QNCustomForm::CanMove(POINT&)
{
    return true;
}

bool QNCustomForm::CanMoveTo(POINT& position)
{
    return CanMove(position);
}

void QNCustomForm::Moved()
{
    FormMoved();
}

void QNCustomForm::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_SIZE:
        FormResizing(LOWORD(m.LParam), HIWORD(m.LParam));
        TForm::WndProc(m);
        // Placed after the base class has handled the size, so that the shade is measured against
        // the new client area.
        PlaceSmoke();
        // The rounded region is made for a size: it follows every new one.
        if (FCornerPreference == CustomCorners && m.WParam != SIZE_MINIMIZED) ApplyCornerRegion();
        return;
    case WM_ACTIVATE:
        // The base class goes first because activation may give the focus to a control on the
        // form; the shade then takes it, and keys stay away from the shaded form.
        TForm::WndProc(m);
        if (LOWORD(m.WParam) != WA_INACTIVE && FSmokeEffect && FSmoke && !IsDestroying() && FSmoke->HandleAllocated() &&
            IsWindowVisible(FSmoke->Handle()))
            ::SetFocus(FSmoke->Handle());
        return;
    case WM_SHOWWINDOW:
        TForm::WndProc(m);
        if (FMicaEffect && m.WParam) SetAlphaBlend(true);
        return;
    case WM_GETMINMAXINFO:
        if (FSmokeEffect) {
            // Shaded, the form keeps its size.
            auto* mm = reinterpret_cast<MINMAXINFO*>(m.LParam);
            mm->ptMinTrackSize = POINT{Width(), Height()};
            mm->ptMaxTrackSize = POINT{Width(), Height()};
            m.Result = 0;
            return;
        }
        break;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        // The theme manager measures the settings again before UpdateTheme runs; in the other
        // order the form would be coloured from the old values.
        DefaultHandler(m);
        ThemeManager().MeasuredUpdateSettings();
        UpdateTheme(true);
        return;
    default:
        break;
    }
    TForm::WndProc(m);
}

// ---- QNForm ----

const Platform::TClassInfo& QNForm::StaticClassInfo()
{
    using C = QNForm;
    static const Platform::TClassInfo info(L"QNForm", &QNCustomForm::StaticClassInfo(), {
        Props::Boolean<C>(L"FullScreen", &C::FullScreen, &C::SetFullScreen, false),
        Props::Boolean<C>(L"DefaultConstraints", &C::DefaultConstraints, &C::SetDefaultConstraints, true),
    });
    return info;
}

QNForm::QNForm(TComponent* owner) : QNCustomForm(owner) {}

void QNForm::InitializeForm()
{
    Platform::TSizeConstraints& c = *Constraints();
    // The default minimum size applies only when all four limits are still zero. A single limit
    // set by the program, even a maximum, leaves the rest alone.
    if (FDefaultConstraints && c.MinWidth() == 0 && c.MinHeight() == 0 && c.MaxWidth() == 0 && c.MaxHeight() == 0) {
        c.SetMinWidth(DefaultMinWidth);
        c.SetMinHeight(DefaultMinHeight);
    }
    QNCustomForm::InitializeForm();
}

void QNForm::SetFullScreen(bool value)
{
    if (value == FFullScreen) return;
    FFullScreen = value;
    if (IsReading() || IsLoading()) return;
    if (value) {
        // Position and border are saved before anything changes, as the steps below alter both.
        FRestoredPosition = BoundsRect();
        FRestoredBorder = BorderStyle();
        SetCustomTitlebarShown(false);
        SetBorderStyle(TFormBorderStyle::None);
        const Platform::TMonitor monitor =
            HandleAllocated() ? Platform::Screen().MonitorFromWindow(Handle()) : Platform::Screen().PrimaryMonitor();
        // Uses the monitor's whole area and not its work area, so the form also covers the
        // taskbar. It comes after the border change, which could otherwise alter the size again.
        SetBoundsRect(monitor.BoundsRect);
    } else {
        // Undone in the same order. The title bar returns only if it is not switched off by its
        // own property, and the saved rectangle is set last because it was measured with the old
        // border.
        SetCustomTitlebarShown(!DisableCustomTitlebar());
        SetBorderStyle(FRestoredBorder);
        SetBoundsRect(FRestoredPosition);
    }
}

// ---- QNDialogForm ----

const Platform::TClassInfo& QNDialogForm::StaticClassInfo()
{
    static const Platform::TClassInfo info(L"QNDialogForm", &QNCustomForm::StaticClassInfo(), {});
    return info;
}

QNDialogForm::QNDialogForm(TComponent* owner) : QNCustomForm(owner) {}

void QNDialogForm::InitializeForm()
{
    // A parent chosen earlier is kept; otherwise the owner serves, provided it is a form.
    if (!FParentForm)
        if (auto* owner = dynamic_cast<TForm*>(Owner())) SetDialogParent(owner);
    // These are set at the end of construction, so different values have to be given after that
    // point.
    FAutoCenter = true;
    FAutoSmoke = true;
    FAutoMoveParent = true;
    QNCustomForm::InitializeForm();
}

void QNDialogForm::CreateParams(Platform::TCreateParams& p)
{
    QNCustomForm::CreateParams(p);
    if (Parent()) return;
    // The owner window keeps the dialog above it. The choice falls to the dialog parent, then to
    // an owning form, then to the active form; the last is tested against this dialog so that it
    // never becomes its own owner.
    if (FParentForm && !FParentForm->IsDestroying()) {
        p.WndParent = FParentForm->Handle();
    } else if (auto* owner = dynamic_cast<TForm*>(Owner())) {
        p.WndParent = owner->Handle();
    } else if (TForm* active = Platform::Screen().ActiveForm(); active && active != this) {
        p.WndParent = active->Handle();
    }
}

Platform::TModalResult QNDialogForm::ShowModal()
{
    // Only the kit's forms have a shade. With any other parent the cast gives null, and the dialog
    // runs unshaded.
    auto* kitParent = dynamic_cast<QNCustomForm*>(FParentForm);
    const bool shade = FAutoSmoke && kitParent;
    // Designed leaves the placing to BeforeShow, which centres over the parent only in that mode.
    // Without a parent the screen's centre is used.
    if (FAutoCenter) SetPosition(FParentForm ? Platform::TPosition::Designed : Platform::TPosition::ScreenCenter);
    // The parent is shaded while the dialog is open, and its shade counts the dialogs over it.
    // A parent freed meanwhile is forgotten (Notification), and then not touched again.
    struct ShadeUse {
        QNDialogForm& Dialog;
        QNCustomForm* Form;
        ShadeUse(QNDialogForm& dialog, QNCustomForm* form) : Dialog(dialog), Form(form) { if (Form) Form->AddSmokeUser(); }
        ShadeUse(const ShadeUse&) = delete;
        ShadeUse& operator=(const ShadeUse&) = delete;
        ~ShadeUse() { if (Form && Dialog.FParentForm == Form) Form->RemoveSmokeUser(); }
    } use(*this, shade ? kitParent : nullptr);
    // The shade's user is removed when this returns or throws, so the parent is not left shaded
    // after a failure.
    return TForm::ShowModal();
}

void QNDialogForm::SetDialogParent(TForm* form)
{
    if (form == FParentForm) return;
    // The old parent is unsubscribed before the new one is stored, or its later destruction would
    // still be reported to this dialog.
    if (FParentForm) RemoveFreeNotification(FParentForm);
    FParentForm = form;
    // The parent need not be the dialog's owner, so its destruction is reported only on request;
    // Notification relies on it to clear the pointer.
    if (form) form->FreeNotification(this);
}

void QNDialogForm::Notification(TComponent* component, Platform::TOperation operation)
{
    QNCustomForm::Notification(component, operation);
    if (operation != Platform::TOperation::Remove || component != FParentForm) return;
    FParentForm = nullptr;
    // The window went with its owner: a modal run ends as if closed.
    if (Modal()) SetModalResult(Platform::mrCancel);
}

POINT QNDialogForm::CenteredPosition() const
{
    const RECT p = FParentForm->BoundsRect();
    // A parent at left 100 and 800 wide with a dialog 300 wide gives 100 + 500 / 2 = 350. A dialog
    // wider than its parent sticks out equally on both sides: with widths 400 and 600 the result
    // is 0.
    return POINT{p.left + ((p.right - p.left) - Width()) / 2, p.top + ((p.bottom - p.top) - Height()) / 2};
}

void QNDialogForm::CenterOverParent()
{
    if (!FParentForm || !HandleAllocated()) return;
    const POINT to = CenteredPosition();
    if (to.x == Left() && to.y == Top()) return;
    SetWindowPos(Handle(), nullptr, to.x, to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void QNDialogForm::BeforeShow()
{
    QNCustomForm::BeforeShow();
    // Centred after the base class has set up the title bar, so the size used is the one left by
    // that set-up.
    if (FAutoCenter && FParentForm && Position() == Platform::TPosition::Designed) CenterOverParent();
}

bool QNDialogForm::FollowsParent() const
{
    // All of these must hold before the pair moves together. With centring off the dialog can be
    // dragged freely and the parent stays where it is.
    return Visible() && FAutoMoveParent && FCanMoveParent && FAutoCenter && FParentForm &&
           FParentForm->HandleAllocated();
}

bool QNDialogForm::CanMove(POINT& to)
{
    if (!QNCustomForm::CanMove(to)) return false;
    if (!FollowsParent()) return true;
    if (!IsInNormalPlacement(FParentForm->Handle())) {
        // A maximised (or otherwise placed) parent stays: the dialog goes back to its centre.
        to = CenteredPosition();
        return true;
    }
    // A move to the centred spot means the parent is already in the right place.
    if (to.x == CenteredPosition().x && to.y == CenteredPosition().y) return true;
    // The parent goes along: its centre is the dialog's centre.
    const int cx = to.x + Width() / 2, cy = to.y + Height() / 2;
    // A dialog of 300 by 200 moved to 400, 300 has its centre at 550, 400. A parent of 800 by 600
    // is then put at 150, 100 and keeps its size.
    FParentForm->SetBounds(cx - FParentForm->Width() / 2, cy - FParentForm->Height() / 2, FParentForm->Width(),
                           FParentForm->Height());
    return true;
}

void QNDialogForm::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case Platform::CM_SHOWINGCHANGED:
        // Recorded before the base class handles the message, so FollowsParent is already right
        // during that handling. Once the dialog is hidden its moves no longer touch the parent.
        FCanMoveParent = m.WParam != 0;
        break;
    case WM_SIZE:
        QNCustomForm::WndProc(m);
        // A dialog that changed its size stays centred over its parent.
        if (m.WParam != SIZE_MINIMIZED && FollowsParent()) CenterOverParent();
        return;
    default:
        break;
    }
    QNCustomForm::WndProc(m);
}

} // namespace Quen::Forms
