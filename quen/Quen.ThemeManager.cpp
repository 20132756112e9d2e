#include "Quen.ThemeManager.h"
#include "Quen.Dialogs.h"
#include "Quen.PopupMenu.h"
#include "Quen.QuickDialogs.h"
#include <cerrno>
#include <climits>
#include <cwchar>
#include "Application.h"
#include "Clipboard.h"
#include "Dwm.h"
#include "Forms.h"
#include "Handles.h"
#include "Quen.Registry.h"
#include "Registry.h"
#include "Screen.h"
#include "Timers.h"

namespace Quen::ThemeManager {

using Quen::Colors::ChangeColorLight;

namespace {

// All three keys are opened below HKEY_CURRENT_USER, so the settings are those of the signed-in
// user.
const wchar_t* const PersonalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
const wchar_t* const DwmKey = L"Software\\Microsoft\\Windows\\DWM";
const wchar_t* const DesktopKey = L"Control Panel\\Desktop";
constexpr TColor DefaultAccent = 0xD77800;   // RGB 0, 120, 215

template <typename F>
F ProcAddress(HMODULE module, const char* name) noexcept
{
    // A module that failed to load gives a null function pointer here, so callers test only the
    // pointer they asked for. The cast goes through void* because the real signature is known to
    // the caller alone.
    if (!module) return nullptr;
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The last resort for errors: it does not use the manager's own report dialog, so ShowException
// can call it when that dialog itself has failed.
void DefaultMessage(const std::exception_ptr& error)
{
    if (Hooks().DefaultMessage) Hooks().DefaultMessage(error);
    else Platform::Application().ShowException(error);
}

void RunHalt()
{
    // Without a hook the process ends at once with exit code 1: no destructors or exit handlers
    // run, so unsaved data is lost.
    if (Hooks().Halt) Hooks().Halt();
    else TerminateProcess(GetCurrentProcess(), 1);
}

std::unique_ptr<QNThemeManager>& Instance()
{
    static std::unique_ptr<QNThemeManager> instance;
    return instance;
}

} // namespace

// One shared, changeable set of replacements. Each is looked up at the moment of use, so a hook
// set later takes effect from the next call on.
QNThemeManagerHooks& Hooks()
{
    static QNThemeManagerHooks hooks;
    return hooks;
}

bool IsFontInstalled(const std::wstring& family)
{
    if (Hooks().FontInstalled) return Hooks().FontInstalled(family);
    return Platform::Screen().HasFont(family);
}

double NowStamp() noexcept
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    // The two halves are joined by shift because FILETIME is only guaranteed 4-byte alignment and
    // must not be read as one 64-bit integer.
    const uint64_t ticks = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;   // 100 ns since 1601
    // Days since 1899-12-30, the epoch of date-time values.
    return double(ticks) / 864000000000.0 - 109205.0;
}

// ---- the manager ----

QNThemeManager::QNThemeManager()
{
    // The theme must be known before the colour objects below are built from it. A designer always
    // starts light, whatever the system uses.
    FDarkTheme = Designing() ? false : GetAppsUseDarkTheme();
    FDarkThemeMode = QNDarkSetting::Auto;
    FAutoAccentColor = true;
    LastUpdate = NowStamp();
    LoadFontSettings();

    SystemColorSet = std::make_unique<QNCompleteColorSets>();
    SystemColor = std::make_unique<QNCompleteColorSet>(*SystemColorSet, FDarkTheme);
    SystemGrayControl = std::make_unique<QNSingleColorStateSets>();
    SystemAccentInteractStates = std::make_unique<QNSingleColorStateSet>(*SystemGrayControl, FDarkTheme);
    // Needs the four objects created above, since it writes the accent into each of them.
    UpdateColors();
    FSystemToolTip = std::make_unique<QNCompleteColorSets>();

    if (!Designing()) {
        // Polling and the exception hook exist only in a running program. Both callbacks capture
        // this, so the destructor has to detach them before the object goes.
        FRegistryMonitor.reset(new Platform::TTimer(nullptr));
        FRegistryMonitor->SetInterval(100);
        FRegistryMonitor->SetOnTimer([this](Platform::TObject*) {
            // A forced mode stops the polling of both theme and high contrast; the timer itself
            // keeps ticking, so a return to Auto is noticed at the next tick.
            if (FDarkThemeMode == QNDarkSetting::Auto) UpdateThemeInformation();
        });
        Platform::Application().SetOnException([this](const std::exception_ptr& error) { HandleError(error); });
    }
}

QNThemeManager::~QNThemeManager()
{
    // The timer exists exactly when the constructor also installed the exception hook, so it
    // doubles as the sign that the hook must be given back.
    if (FRegistryMonitor) {
        FRegistryMonitor->SetEnabled(false);
        FRegistryMonitor.reset();
        Platform::Application().SetOnException({});
    }
}

void QNThemeManager::HandleError(const std::exception_ptr& error)
{
    if (HandleApplicationExceptions) ShowException(error);
    else DefaultMessage(error);
}

// The single sets are copied from SystemColor, which holds the current theme's colours; the plural
// ones come from SystemColorSet, from which either theme can be loaded. Copies do not follow later
// changes by themselves.
void QNThemeManager::LoadColorSet(QNColorSet& ColorSet) { ColorSet.Assign(*SystemColor); }
void QNThemeManager::LoadColorSet(QNColorSets& ColorSet) { ColorSet.Assign(*SystemColorSet); }
void QNThemeManager::LoadColorSet(QNCompleteColorSet& ColorSet) { ColorSet.Assign(*SystemColor); }
void QNThemeManager::LoadColorSet(QNCompleteColorSets& ColorSet) { ColorSet.Assign(*SystemColorSet); }

void QNThemeManager::ProcessSystemMenu(Platform::TObject* Menu)
{
    // Any other object, and null, is ignored, so callers may pass whatever menu they have.
    auto* menu = dynamic_cast<Quen::PopupMenu::QNPopupMenu*>(Menu);
    if (!menu) return;
    menu->SetAnimationType(SystemMenuAnimation);
    menu->SetEnableBorder(SystemMenuEnableBorder);
    menu->SetEnableRadius(SystemMenuEnableRadius);
    menu->SetFlatMenu(SystemMenuFlat);
}

TColor QNThemeManager::GetThemePrimaryColor() const noexcept
{
    return FDarkTheme ? TColor(0) : TColor(0xFFFFFF);
}

void QNThemeManager::LoadFontSettings()
{
    const std::wstring chosen =
        IsFontInstalled(L"Segoe Fluent Icons") ? L"Segoe Fluent Icons" : L"Segoe MDL2 Assets";
    // A font that the program wrote here itself stays: it is the program's own copy of the icon
    // font, which Windows does not list as installed, and replacing it on the first theme change
    // would leave every glyph drawn in a font the system lacks. An empty name hands the choice
    // back to the manager.
    if (IconFont.empty()) FProgramIconFont = false;
    else if (IconFont != FChosenIconFont) FProgramIconFont = true;
    // Stored only after the comparison above, which needs the previous choice. If Segoe Fluent
    // Icons gets installed while the program runs, IconFont still equals the old choice, Segoe
    // MDL2 Assets, and is replaced; compared with the new choice it would pass for the program's
    // own font and stay.
    FChosenIconFont = chosen;
    if (!FProgramIconFont) IconFont = chosen;
    FormFont = L"Segoe UI";
    FormFontHeight = 22;
    SmallFontHeight = 16;
    LargeFontHeight = 28;
}

void QNThemeManager::UpdateColors()
{
    SystemColor->LoadFrom(*SystemColorSet, FDarkTheme);
    // In automatic mode the accent is read again on each pass, so a value in FAccentColor survives
    // only when FAutoAccentColor is off.
    if (FAutoAccentColor) FAccentColor = GetAccentColor(true);
    // Set after LoadFrom, because SystemColorSet still carries the previous accent at that point
    // and receives the new one only below.
    SystemColor->SetAccent(FAccentColor);
    AllowDarkModeForApp(FDarkTheme);
    SystemColorSet->SetAccent(FAccentColor);
    SystemGrayControl->SetAccent(FAccentColor);
    SystemAccentInteractStates->LoadColors(FAccentColor, ChangeColorLight(FAccentColor, 25),
                                           ChangeColorLight(FAccentColor, -25));
}

void QNThemeManager::UpdateSettings()
{
    LastUpdate = NowStamp();
    LoadFontSettings();
    UpdateColors();
    // Last, so that forms asking the manager for fonts and colours while they re-theme get the new
    // values.
    NotifyUpdate();
}

void QNThemeManager::NotifyUpdate()
{
    // By index: a form's re-theming may open or close forms, so the count is read each time.
    Platform::TScreen& screen = Platform::Screen();
    for (int i = 0; i < screen.FormCount(); ++i) {
        Platform::TForm* form = screen.Forms(i);
        if (!form) continue;
        // Forms that do not implement IQNComponent are passed over and keep their look.
        if (auto* component = dynamic_cast<IQNComponent*>(form)) component->UpdateTheme(true);
    }
}

void QNThemeManager::MeasuredUpdateSettings()
{
    const double seconds = (NowStamp() - LastUpdate) * 86400.0;
    // The cast cuts off the fraction, so at least one full second must have passed: 0.9 s gives 0
    // and does nothing, 1.2 s gives 1 and updates. A clock set back gives a negative number and
    // also does nothing.
    if (static_cast<long long>(seconds) > 0) UpdateSettings();
}

void QNThemeManager::UpdateThemeInformation()
{
    const bool dark = GetAppsUseDarkTheme();
    // High contrast replaces every colour: switching it re-themes as a theme change does.
    const bool contrast = Quen::Colors::HighContrast();
    if (contrast != FHighContrast) {
        FHighContrast = contrast;
        // When the theme changed along with the contrast, SetDarkTheme below does the update, so
        // the forms are re-themed once and not twice.
        if (dark == FDarkTheme) {
            UpdateSettings();
            return;
        }
    }
    if (dark != FDarkTheme) SetDarkTheme(dark);
}

void QNThemeManager::SetDarkTheme(bool value)
{
    // Leaves the mode alone: while it is Auto, the next timer tick sets the theme back to what the
    // system reports.
    if (value == FDarkTheme) return;
    FDarkTheme = value;
    UpdateSettings();
}

void QNThemeManager::SetDarkThemeMode(QNDarkSetting mode)
{
    if (mode == FDarkThemeMode) return;
    FDarkThemeMode = mode;
    // Auto keeps the present theme here, and the timer brings it in line with the system. Forcing
    // a theme that is already shown changes only the mode, without a re-theme.
    bool wanted = FDarkTheme;
    if (mode == QNDarkSetting::ForceDark) wanted = true;
    else if (mode == QNDarkSetting::ForceLight) wanted = false;
    if (wanted != FDarkTheme) {
        FDarkTheme = wanted;
        UpdateSettings();
    }
}

void QNThemeManager::SetAccentColor(TColor color)
{
    // Assigning a colour always ends automatic mode, even the colour it already had.
    if (color == FAccentColor && !FAutoAccentColor) return;
    // Cleared before UpdateSettings, because UpdateColors would otherwise overwrite the colour
    // with the system's accent.
    FAutoAccentColor = false;
    FAccentColor = color;
    UpdateSettings();
}

void QNThemeManager::SetAutoAccentColor(bool value)
{
    // Switching off keeps the current accent as a fixed colour. Switching on fetches the system's
    // accent and re-themes, even if it was on already.
    FAutoAccentColor = value;
    if (value) UpdateSettings();
}

void QNThemeManager::ShowReport(const std::wstring& text)
{
    Quen::Dialogs::QNIconDialog report;
    report.SetTitle(L"Application error");
    report.SetText(text);
    report.SetKind(Quen::Dialogs::QNDialogKind::Error);
    report.SetAlert(true);
    report.AddButton(L"Close", L"", true, 0);
    report.AddButton(L"Copy", L"\uE8C8", false, 0);
    if (ExceptionDisplayHalt) report.AddButton(L"Halt", L"\uECE4", false, 0);
    // Enter and Esc both close the report.
    report.SetButtonDefault(0);
    report.SetButtonCancel(0);
    // The dialog sounds the error's "hand" beep as it shows.
    const int choice = report.Execute();
    // Choices are the buttons' positions in the order they were added: 0 Close, 1 Copy, 2 Halt. A
    // button inserted earlier would shift these numbers.
    if (choice == 1) {
        Platform::Clipboard().SetAsText(text);
    } else if (choice == 2 && ExceptionDisplayHalt) {
        const int answer = Quen::QuickDialogs::MessageDialog(
            L"Are you sure?", L"Are you sure you want to halt the application? Data may be lost or corrupted.",
            Quen::Dialogs::TDialogButton::Yes | Quen::Dialogs::TDialogButton::No);
        if (answer == Platform::mrYes) RunHalt();
    }
}

void QNThemeManager::ShowException(const std::exception_ptr& E)
{
    const std::wstring text = Platform::ExceptionMessage(E);
    // The open report runs a message loop, so further errors can arrive while it shows. They are
    // counted and only the last text is kept, so a repeating error cannot stack dialogs.
    if (FReportDepth > 0) {
        ++FErrorsWhileShown;
        FLastErrorWhileShown = text;
        return;
    }
    ++FReportDepth;
    try {
        ShowReport(text);
        while (FErrorsWhileShown > 0) {
            // Count and text are copied and cleared before the next report opens, since errors
            // during that report write to the same fields. Three errors during the first report
            // give one further report, with the third text and the count 3; the loop ends when a
            // report closes with none added.
            const int count = FErrorsWhileShown;
            const std::wstring last = FLastErrorWhileShown;
            FErrorsWhileShown = 0;
            FLastErrorWhileShown.clear();
            ShowReport(count == 1 ? last
                                  : last + L"\r\r" + std::to_wstring(count) +
                                        L" errors occurred while the previous report was open; this is the last of them.");
        }
    } catch (...) {
        // Dropped so that they do not turn up behind a later, unrelated report.
        FErrorsWhileShown = 0;
        FLastErrorWhileShown.clear();
        const std::wstring failure = Platform::ExceptionMessage(std::current_exception());
        DefaultMessage(std::make_exception_ptr(Platform::Exception(L"Could not display error.\r" + failure)));
    }
    --FReportDepth;
}

QNThemeManager& CreateThemeManager()
{
    // The application object is touched first so that it outlives the manager, whose
    // destructor gives the application its default error hook back.
    Platform::Application();
    // Before the manager is constructed: its constructor calls AllowDarkModeForApp, which does
    // nothing until support has been established.
    InitDarkModeSupport();
    std::unique_ptr<QNThemeManager>& instance = Instance();
    if (!instance) instance = std::make_unique<QNThemeManager>();
    return *instance;
}

QNThemeManager& ThemeManager()
{
    std::unique_ptr<QNThemeManager>& instance = Instance();
    // Creates the manager on first use, and again after FreeThemeManager, then with default
    // settings. ThemeManagerExists asks without creating one.
    return instance ? *instance : CreateThemeManager();
}

bool ThemeManagerExists() noexcept
{
    return bool(Instance());
}

void FreeThemeManager() noexcept
{
    // References handed out by ThemeManager are invalid from here on.
    Instance().reset();
}

// ---- system queries ----

bool GetAppsUseDarkTheme()
{
    try {
        Platform::TRegistry registry(KEY_READ);
        registry.SetRootKey(HKEY_CURRENT_USER);
        if (!registry.OpenKeyReadOnly(PersonalizeKey)) return false;
        if (!registry.ValueExists(L"AppsUseLightTheme")) return false;
        // The value says "light", so 0 means dark, as does any number other than 1. A missing key
        // or value counts as light.
        return registry.ReadInteger(L"AppsUseLightTheme") != 1;
    } catch (const Platform::Exception&) {
        return false;   // unreadable: light
    }
}

TColor GetAccentColor(bool Lighten)
{
    TColor color = DefaultAccent;
    try {
        Platform::TRegistry registry(KEY_READ);
        registry.SetRootKey(HKEY_CURRENT_USER);
        if (registry.OpenKeyReadOnly(DwmKey) && registry.ValueExists(L"AccentColor")) {
            // Stored as 0xAABBGGRR: the modulo removes an alpha of 0xFF and keeps anything else.
            const uint32_t value = Quen::Registry::ReadUInt32(registry, L"AccentColor");
            color = TColor(value % 0xFF000000u);
        }
    } catch (const Platform::Exception&) {
        color = DefaultAccent;
    }
    // The fallback accent is lightened as well, so callers get the same treatment whether or not
    // the registry had a value.
    return Lighten ? ChangeColorLight(color, 50) : color;
}

int GetWheelScrollLines()
{
    constexpr int Fallback = 3;
    try {
        Platform::TRegistry registry(KEY_READ);
        registry.SetRootKey(HKEY_CURRENT_USER);
        if (!registry.OpenKeyReadOnly(DesktopKey) || !registry.ValueExists(L"WheelScrollLines")) return Fallback;
        const std::wstring text = registry.ReadString(L"WheelScrollLines");
        if (text.empty()) return Fallback;
        wchar_t* end = nullptr;
        errno = 0;
        const long value = std::wcstol(text.c_str(), &end, 10);
        // The whole string must be a number in range: "3" gives 3 and "-1" gives -1, while "3x"
        // stops before the end and falls back. errno is cleared beforehand because wcstol sets it
        // only on overflow.
        if (errno == ERANGE || end != text.c_str() + text.size() || value < INT_MIN || value > INT_MAX) return Fallback;
        return int(value);
    } catch (const Platform::Exception&) {
        return Fallback;
    }
}

int GetWheelScrollAmount(int WheelDelta, int PageAmount, int FixedAmount)
{
    if (WheelDelta == 0) return 0;
    const int sign = WheelDelta > 0 ? 1 : -1;
    // Only the direction of the wheel counts, not the size of WheelDelta, and the result has the
    // opposite sign. With 3 lines a delta of 120 gives -150, and -240 gives 150. A positive
    // FixedAmount overrides the user's setting; -1 lines means a whole page.
    if (FixedAmount > 0) return -sign * FixedAmount;
    const int lines = GetWheelScrollLines();
    if (lines == -1) return -sign * PageAmount;
    return -sign * lines * 50;
}

// The real version: GetVersionExW reports what the manifest allows, RtlGetVersion does not.
float GetWindowsVersion()
{
    return Platform::VersionNumber(Platform::RealWindowsVersion());
}

bool IsWindowsBuildAtLeast(uint32_t Build)
{
    return Platform::IsBuildAtLeast(Platform::RealWindowsVersion(), Build);
}

// ---- dark-mode support ----

namespace {
using AllowDarkModeForWindowFn = BOOL(WINAPI*)(HWND, BOOL);     // ordinal 133
using AllowDarkModeForAppFn = BOOL(WINAPI*)(BOOL);              // ordinal 135 up to build 18361
using SetPreferredAppModeFn = int(WINAPI*)(int);                // ordinal 135 from build 18362
using RefreshImmersiveColorPolicyStateFn = void(WINAPI*)();     // ordinal 104
using ShouldAppsUseDarkModeFn = BOOL(WINAPI*)();                // ordinal 132
using GenericFn = void(WINAPI*)();                              // ordinals 106 and 137: only looked up
using SetWindowCompositionAttributeFn = BOOL(WINAPI*)(HWND, void*);

struct DarkModeState {
    bool Initialized = false;
    bool Supported = false;
    bool Enabled = false;
    bool PreferredModeForm = false;   // 135 takes a mode number
    Platform::ModuleHandle UxTheme;
    Platform::ModuleHandle User32;
    AllowDarkModeForWindowFn AllowForWindow = nullptr;
    AllowDarkModeForAppFn AllowForApp = nullptr;
    SetPreferredAppModeFn SetPreferredAppMode = nullptr;
    RefreshImmersiveColorPolicyStateFn RefreshPolicy = nullptr;
    ShouldAppsUseDarkModeFn ShouldAppsUseDarkMode = nullptr;
    GenericFn HighContrastQuery = nullptr;   // 106
    GenericFn WindowAllowedQuery = nullptr;  // 137
    SetWindowCompositionAttributeFn SetWindowCompositionAttribute = nullptr;
};

DarkModeState& DarkMode()
{
    static DarkModeState state;
    return state;
}

bool DarkModeBuild(uint32_t build)
{
    // The dark-mode exports first shipped with Windows 10 1809 (build 17763).
    const Platform::TWindowsVersion version = Platform::RealWindowsVersion();
    // Windows 11 also reports version 10.0, with higher build numbers, so it passes this test.
    return version.Major == 10 && version.Minor == 0 && build >= 17763;
}

template <typename F>
F ByOrdinal(HMODULE module, WORD ordinal) noexcept
{
    // GetProcAddress takes an ordinal in place of a name pointer; these exports are fetched by
    // number.
    return ProcAddress<F>(module, MAKEINTRESOURCEA(ordinal));
}
} // namespace

void InitDarkModeSupport()
{
    DarkModeState& s = DarkMode();
    if (s.Initialized) return;
    s.Initialized = true;
    const uint32_t build = Platform::RealWindowsVersion().Build;
    if (!DarkModeBuild(build)) return;
    s.UxTheme.Reset(LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    HMODULE ux = s.UxTheme.Get();
    if (!ux) return;
    s.AllowForWindow = ByOrdinal<AllowDarkModeForWindowFn>(ux, 133);
    s.HighContrastQuery = ByOrdinal<GenericFn>(ux, 106);
    s.WindowAllowedQuery = ByOrdinal<GenericFn>(ux, 137);
    s.RefreshPolicy = ByOrdinal<RefreshImmersiveColorPolicyStateFn>(ux, 104);
    s.ShouldAppsUseDarkMode = ByOrdinal<ShouldAppsUseDarkModeFn>(ux, 132);
    s.PreferredModeForm = build >= 18362;
    if (s.PreferredModeForm) s.SetPreferredAppMode = ByOrdinal<SetPreferredAppModeFn>(ux, 135);
    else s.AllowForApp = ByOrdinal<AllowDarkModeForAppFn>(ux, 135);
    // Loaded here rather than looked up: the program delay-loads user32, which may not be there yet.
    s.User32.Reset(LoadLibraryExW(L"user32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    s.SetWindowCompositionAttribute =
        ProcAddress<SetWindowCompositionAttributeFn>(s.User32.Get(), "SetWindowCompositionAttribute");

    const bool appEntry = s.PreferredModeForm ? bool(s.SetPreferredAppMode) : bool(s.AllowForApp);
    if (s.RefreshPolicy && s.ShouldAppsUseDarkMode && s.AllowForWindow && appEntry && s.WindowAllowedQuery) {
        s.Supported = true;
        AllowDarkModeForApp(true);
        s.RefreshPolicy();
        s.Enabled = s.ShouldAppsUseDarkMode() && !IsHighContrast();
    }
}

bool DarkModeSupported() noexcept { return DarkMode().Supported; }
bool DarkModeEnabled() noexcept { return DarkMode().Enabled; }

void AllowDarkModeForApp(bool Allow)
{
    const DarkModeState& s = DarkMode();
    if (!s.Supported) return;
    if (s.PreferredModeForm) s.SetPreferredAppMode(Allow ? 1 : 0);
    else s.AllowForApp(Allow ? BOOL(-1) : FALSE);   // true with all bits set
}

bool AllowDarkModeForWindow(HWND Window, bool Allow)
{
    const DarkModeState& s = DarkMode();
    // False stands both for a system without support and for a FALSE from the call itself.
    if (!s.Supported) return false;
    return s.AllowForWindow(Window, Allow) != FALSE;
}

bool SetSystemBackdropType(HWND Window, int Value)
{
    // Through the framework's table of DWM calls, which tests record.
    return SUCCEEDED(Platform::Dwm::SetWindowAttributeInt(Window, Platform::Dwm::SystemBackdropType, Value));
}

bool IsHighContrast()
{
    HIGHCONTRASTW info{};
    // The call checks the structure's size and fails without it; a failed query counts as high
    // contrast being off.
    info.cbSize = sizeof(info);
    if (!SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(info), &info, 0)) return false;
    return (info.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

} // namespace Quen::ThemeManager
