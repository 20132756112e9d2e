// The kit's theme manager: the one source of the light/dark theme, accent colour, fonts and system
// colour sets of every kit window; it polls Windows for the light/dark app setting, re-themes every
// kit form on a change, and shows the kit's report of unhandled errors. Also the small system
// queries (wheel lines, Windows version) and the dark-mode support of uxtheme by ordinal.
#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>
#include "Components.h"
#include "Quen.Colors.h"

namespace Platform { class TTimer; }

namespace Quen::ThemeManager {

using Quen::Colors::TColor;
using Quen::Colors::QNColorSet;
using Quen::Colors::QNColorSets;
using Quen::Colors::QNCompleteColorSet;
using Quen::Colors::QNCompleteColorSets;
using Quen::Colors::QNSingleColorStateSet;
using Quen::Colors::QNSingleColorStateSets;

enum class QNDarkSetting { Auto, ForceLight, ForceDark };
enum class QNAnimateSelection { Instant, Opacity, Linear, Square };
// The kind of change a form reports to its theme-change handler.
enum class QNThemeType { Redraw, Colorization, AppTheme };

// Theme-update interfaces. They carry no reference count: the implementing objects belong to
// the component tree and an interface is only a view of them, found with dynamic_cast.
// Every kit object that can be re-themed implements IQNComponent.
inline constexpr const wchar_t* IQNComponentId = L"{A3FFB2B1-05D3-4758-80A6-8BC97C0D9392}";
class IQNComponent {
public:
    virtual void UpdateTheme(bool UpdateChildren) = 0;

protected:
    virtual ~IQNComponent() = default;
};

// Every kit object that hosts or paints kit controls also implements IQNControl.
inline constexpr const wchar_t* IQNControlId = L"{5098EF5C-0451-490D-A0B2-24C414F21A24}";
class IQNControl {
public:
    virtual bool IsContainer() = 0;
    virtual TColor Background() = 0;
    virtual void Redraw() = 0;

protected:
    virtual ~IQNControl() = default;
};

// ---- The manager's seams -------------------------------------------------------------------------
// The error report is the kit's icon dialog (its recording seam is Quen::Dialogs::DialogHooks).
// Tests replace the platform's plain message and the halt, and the list of installed fonts (Wine
// lists a font that a program added from memory as installed, which Windows does not).
struct QNThemeManagerHooks {
    // The platform's plain message for an error (the application object's message box).
    std::function<void(const std::exception_ptr&)> DefaultMessage;
    // Ends the process at once, without the program's clean-up.
    std::function<void()> Halt;
    // Whether the list of installed font families holds this family (exact name).
    std::function<bool(const std::wstring& family)> FontInstalled;
};
// The hooks in use; an empty member means the real behaviour.
QNThemeManagerHooks& Hooks();

// Whether the platform's list of installed screen fonts holds the family, by its exact name.
bool IsFontInstalled(const std::wstring& family);

class QNThemeManager {
public:
    QNThemeManager();
    QNThemeManager(const QNThemeManager&) = delete;
    QNThemeManager& operator=(const QNThemeManager&) = delete;
    ~QNThemeManager();

    // Copies the system colours by stored-property assignment: the resolved sets from
    // SystemColor, the tables from SystemColorSet.
    void LoadColorSet(QNColorSet& ColorSet);
    void LoadColorSet(QNColorSets& ColorSet);
    void LoadColorSet(QNCompleteColorSet& ColorSet);
    void LoadColorSet(QNCompleteColorSets& ColorSet);
    // Gives a kit popup menu (QNPopupMenu) the system menu settings: animation, border, round
    // corners and the flat look; any other object is left alone.
    void ProcessSystemMenu(Platform::TObject* Menu);
    // White in the light theme, black in the dark one.
    TColor GetThemePrimaryColor() const noexcept;

    void LoadFontSettings();
    void UpdateColors();
    // Fonts, colours, then every kit form re-themed.
    void UpdateSettings();
    // UpdateTheme(true) on every form of the screen that is a kit object, in index order.
    void NotifyUpdate();
    // UpdateSettings at most about once a second (bursts of colourisation messages).
    void MeasuredUpdateSettings();
    // The monitor's work: follows the Windows app setting through the DarkTheme setter.
    void UpdateThemeInformation();
    // The kit's error report for an unhandled error. One report at a time: errors raised while
    // it is open (a timer that keeps failing) are counted, and once it closes the last of them is
    // reported once with their number, instead of a new dialog stacking up for every one.
    void ShowException(const std::exception_ptr& E);
    // Whether the error report is on the screen now.
    bool ReportShowing() const noexcept { return FReportDepth > 0; }

    bool DarkTheme() const noexcept { return FDarkTheme; }
    void SetDarkTheme(bool value);
    QNDarkSetting DarkThemeMode() const noexcept { return FDarkThemeMode; }
    void SetDarkThemeMode(QNDarkSetting mode);
    TColor AccentColor() const noexcept { return FAccentColor; }
    void SetAccentColor(TColor color);
    bool AutoAccentColor() const noexcept { return FAutoAccentColor; }
    void SetAutoAccentColor(bool value);
    bool Designing() const noexcept { return false; }   // no designer host in this program
    // The monitor timer (absent in a designer).
    Platform::TTimer* RegistryMonitor() const noexcept { return FRegistryMonitor.get(); }

    std::wstring FormFont = L"Segoe UI";
    // The manager's own choice, which follows the installed fonts on every update, until the
    // program writes another font here (its private copy of the icon font): that one stays
    // through updates. Writing an empty name gives the choice back to the manager.
    std::wstring IconFont;
    int FormFontHeight = 22;
    int SmallFontHeight = 16;
    int LargeFontHeight = 28;
    QNAnimateSelection SystemMenuAnimation = QNAnimateSelection::Linear;
    bool SystemMenuFlat = false;
    bool SystemMenuEnableRadius = true;
    bool SystemMenuEnableBorder = true;
    bool HandleApplicationExceptions = true;
    bool ExceptionDisplayHalt = true;
    // Time of the last UpdateSettings, in days (a date-time value).
    double LastUpdate = 0;

    // Owned colour objects; controls copy their colours from these.
    std::unique_ptr<QNCompleteColorSets> SystemColorSet;
    std::unique_ptr<QNCompleteColorSet> SystemColor;
    std::unique_ptr<QNSingleColorStateSets> SystemGrayControl;
    std::unique_ptr<QNSingleColorStateSet> SystemAccentInteractStates;
    std::unique_ptr<QNCompleteColorSets> FSystemToolTip;

private:
    void HandleError(const std::exception_ptr& error);
    // One report (and its halt question); false when it could not be shown.
    void ShowReport(const std::wstring& text);

    int FReportDepth = 0;
    int FErrorsWhileShown = 0;
    std::wstring FLastErrorWhileShown;

    Platform::TOwnedPtr<Platform::TTimer> FRegistryMonitor;
    std::wstring FChosenIconFont;   // what LoadFontSettings last chose for IconFont
    bool FProgramIconFont = false;  // IconFont holds a font that the program wrote
    bool FDarkTheme = false;
    bool FHighContrast = Quen::Colors::HighContrast();
    QNDarkSetting FDarkThemeMode = QNDarkSetting::Auto;
    TColor FAccentColor = 0;
    bool FAutoAccentColor = true;
};

// The process-wide manager. The program creates it explicitly at start, before its first window
// (CreateThemeManager, which first sets up the dark-mode support); ThemeManager() creates it on
// first use if the program has not. FreeThemeManager destroys it (at the end of the run; tests).
QNThemeManager& CreateThemeManager();
QNThemeManager& ThemeManager();
bool ThemeManagerExists() noexcept;
void FreeThemeManager() noexcept;

// The current time as the manager's time stamps hold it (days).
double NowStamp() noexcept;

// ---- System queries -------------------------------------------------------------------------------
// True when Windows' "AppsUseLightTheme" exists and is not 1; light when anything is missing.
bool GetAppsUseDarkTheme();
// The Windows accent colour (0xD77800 without one), lightened by 50 per channel when asked.
TColor GetAccentColor(bool Lighten);
// "WheelScrollLines" of the desktop settings; 3 when missing or not a decimal number.
int GetWheelScrollLines();
// Pixels to scroll for a wheel notch: 0 for no delta; else against its sign FixedAmount when
// positive, the page for the one-screen-per-notch setting (-1), or 50 per line.
int GetWheelScrollAmount(int WheelDelta, int PageAmount, int FixedAmount);
// Major + minor / 10 of the real Windows version (10.0 on Windows 10 and 11).
float GetWindowsVersion();
// Above 10, or exactly 10.0 with at least this build.
bool IsWindowsBuildAtLeast(uint32_t Build);

// ---- Dark-mode support ----------------------------------------------------------------------------
// Looks up uxtheme's dark-mode exports by ordinal on Windows 10 1809 and later. Where they are
// missing (older Windows, Wine) every operation below does nothing and the kit still follows the
// light/dark setting with its own colours. CreateThemeManager calls it; it runs once.
void InitDarkModeSupport();
bool DarkModeSupported() noexcept;
// Whether Windows said apps should use dark mode at start (and no high contrast); false without support.
bool DarkModeEnabled() noexcept;
void AllowDarkModeForApp(bool Allow);
bool AllowDarkModeForWindow(HWND Window, bool Allow);
bool SetSystemBackdropType(HWND Window, int Value);
bool IsHighContrast();

} // namespace Quen::ThemeManager
