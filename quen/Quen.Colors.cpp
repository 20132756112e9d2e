#include "Quen.Colors.h"
#include <functional>
#include <windows.h>
#include <algorithm>
#include <windows.h>
#include "Components.h"
#include "Quen.ThemeManager.h"

namespace Quen::Colors {

namespace {
int Red(TColor c) { return c & 0xFF; }
int Green(TColor c) { return (c >> 8) & 0xFF; }
int Blue(TColor c) { return (c >> 16) & 0xFF; }
int Clamp(int v) { return std::clamp(v, 0, 255); }
TColor Rgb(int r, int g, int b) { return TColor(Clamp(r) | (Clamp(g) << 8) | (Clamp(b) << 16)); }
}

TColor ResolveColor(TColor color)
{
    if (color < 0) return TColor(GetSysColor(int(color & 0xFF)) & 0xFFFFFF);
    return color;
}

TColor ChangeColorLight(TColor color, int amount)
{
    TColor c = ResolveColor(color);
    return Rgb(Red(c) + amount, Green(c) + amount, Blue(c) + amount);
}

int GetColorLuminance(TColor color)
{
    return (Red(color) + Green(color) + Blue(color)) / 3;
}

TColor ColorToGrayScale(TColor color)
{
    TColor c = ResolveColor(color);
    int g = (Red(c) + Green(c) + Blue(c)) / 3;
    return Rgb(g, g, g);
}

TColor GetTextColorFromBackground(TColor color)
{
    return GetColorLuminance(color) <= 150 ? TColor(0xF3F3F3) : TColor(0x202020);
}

TColor ColorBlend(TColor color1, TColor color2, uint8_t amount)
{
    auto mix = [amount](int a, int b) { return a + int(amount) * (b - a) / 255; };
    return Rgb(mix(Red(color1), Red(color2)), mix(Green(color1), Green(color2)), mix(Blue(color1), Blue(color2)));
}

} // namespace Quen::Colors

// ---- Colour tables and resolved sets ------------------------------------------------------------

namespace Quen::Colors {

using Platform::TClassInfo;
using Platform::TPersistent;
namespace Props = Platform::Props;

namespace {
bool InRange(int index, int count) noexcept { return index >= 0 && index < count; }
int StateIndex(QNControlState state) noexcept { return int(state); }
}

// ---- QNPersistentColor ----

const TClassInfo& QNPersistentColor::StaticClassInfo()
{
    static const TClassInfo info(L"QNPersistentColor", &TPersistent::StaticClassInfo(), {});
    return info;
}

void QNPersistentColor::Assign(const TPersistent& source)
{
    if (dynamic_cast<const QNPersistentColor*>(&source)) AssignProperties(source);
    else TPersistent::Assign(source);
}

void QNPersistentColor::NotifyOwner()
{
    if (!FOwner) return;
    auto* target = dynamic_cast<Quen::ThemeManager::IQNComponent*>(FOwner);
    if (!target) return;
    if (auto* component = dynamic_cast<Platform::TComponent*>(FOwner); component && component->IsReading())
        return;
    target->UpdateTheme(true);
}

void QNPersistentColor::SetEnabledNotify(bool value)
{
    if (value == FEnable) return;
    FEnable = value;
    NotifyOwner();
}

// ---- QNColorSets ----

const TClassInfo& QNColorSets::StaticClassInfo()
{
    using C = QNColorSets;
    static const TClassInfo info(L"QNColorSets", &QNPersistentColor::StaticClassInfo(), {
        Props::Boolean<C>(L"Enabled", &C::Enabled, &C::SetEnabled, false),
        Props::Color<C>(L"Accent", &C::Accent, &C::SetAccent, 0xD47800),
        Props::Color<C>(L"LightBackGround", &C::LightBackGround, &C::SetLightBackGround, 0xF3F3F3),
        Props::Color<C>(L"LightForeGround", &C::LightForeGround, &C::SetLightForeGround, 0x1B1B1A),
        Props::Color<C>(L"DarkBackGround", &C::DarkBackGround, &C::SetDarkBackGround, 0x202020),
        Props::Color<C>(L"DarkForeGround", &C::DarkForeGround, &C::SetDarkForeGround, 0xFFFFFF),
    });
    return info;
}

QNColorSets::QNColorSets(bool FocusControl)
{
    LoadDefaults(FocusControl);
}

QNColorSets::QNColorSets(TPersistent* owner, bool FocusControl) : QNPersistentColor(owner)
{
    LoadDefaults(FocusControl);
}

QNColorSets::QNColorSets(TPersistent* owner) : QNPersistentColor(owner) {}

void QNColorSets::LoadDefaults(bool FocusControl) noexcept
{
    FColors[0] = 0xD47800;
    FColors[1] = FocusControl ? 0xFBFBFB : 0xF3F3F3;
    FColors[2] = 0x1B1B1A;
    FColors[3] = FocusControl ? 0x2B2B2B : 0x202020;
    FColors[4] = 0xFFFFFF;
}

void QNColorSets::SetColor(int index, TColor value)
{
    if (InRange(index, ColorCount)) FColors[index] = value;
    NotifyOwner();
}

TColor QNColorSets::GetColor(int index) const noexcept
{
    return InRange(index, ColorCount) ? FColors[index] : 0;
}

// ---- QNCompleteColorSets ----

const TClassInfo& QNCompleteColorSets::StaticClassInfo()
{
    using C = QNCompleteColorSets;
    static const TClassInfo info(L"QNCompleteColorSets", &QNColorSets::StaticClassInfo(), {
        Props::Color<C>(L"LightBackGroundInterior", &C::LightBackGroundInterior, &C::SetLightBackGroundInterior, 0xFBFBFB),
        Props::Color<C>(L"DarkBackGroundInterior", &C::DarkBackGroundInterior, &C::SetDarkBackGroundInterior, 0x2B2B2B),
    });
    return info;
}

QNCompleteColorSets::QNCompleteColorSets() : QNColorSets(false) {}

QNCompleteColorSets::QNCompleteColorSets(TPersistent* owner) : QNColorSets(false)
{
    FOwner = owner;
}

void QNCompleteColorSets::SetLightBackGroundInterior(TColor v)
{
    FLightBackGroundInterior = v;
    NotifyOwner();
}

void QNCompleteColorSets::SetDarkBackGroundInterior(TColor v)
{
    FDarkBackGroundInterior = v;
    NotifyOwner();
}

// ---- QNColorSet / QNCompleteColorSet ----

const TClassInfo& QNColorSet::StaticClassInfo()
{
    using C = QNColorSet;
    static const TClassInfo info(L"QNColorSet", &QNPersistentColor::StaticClassInfo(), {
        Props::Color<C>(L"Accent", &C::Accent, &C::SetAccent, 0xD47800),
        Props::Color<C>(L"BackGround", &C::BackGround, &C::SetBackGround, 0),
        Props::Color<C>(L"ForeGround", &C::ForeGround, &C::SetForeGround, 0),
    });
    return info;
}

QNColorSet::QNColorSet(TPersistent* owner, const QNColorSets& table, bool DarkColor) : QNPersistentColor(owner)
{
    LoadFrom(table, DarkColor);
}

// ---- High contrast ----

namespace {
std::function<bool()>& HighContrastSource()
{
    static std::function<bool()> source;
    return source;
}
TColor Sys(int index)
{
    return ResolveColor(TColor(0xFF000000u | unsigned(index)));
}
}

bool HighContrastSetting()
{
    HIGHCONTRASTW hc{sizeof hc, 0, nullptr};
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0) && (hc.dwFlags & HCF_HIGHCONTRASTON);
}

bool HighContrast()
{
    const auto& source = HighContrastSource();
    return source ? source() : HighContrastSetting();
}

void SetHighContrastSource(std::function<bool()> source)
{
    HighContrastSource() = std::move(source);
}

TColor DisabledTextColor()
{
    return HighContrast() ? Sys(COLOR_GRAYTEXT) : TColor(0x808080);
}

void QNColorSet::LoadFrom(const QNColorSets& table, bool DarkColor)
{
    if (HighContrast()) {
        // The user's own colours win over every table while high contrast is on.
        FAccent = Sys(COLOR_HIGHLIGHT);
        FBackGround = Sys(COLOR_WINDOW);
        FForeGround = Sys(COLOR_WINDOWTEXT);
        return;
    }
    FAccent = table.Accent();
    FBackGround = DarkColor ? table.DarkBackGround() : table.LightBackGround();
    FForeGround = DarkColor ? table.DarkForeGround() : table.LightForeGround();
}

const TClassInfo& QNCompleteColorSet::StaticClassInfo()
{
    using C = QNCompleteColorSet;
    static const TClassInfo info(L"QNCompleteColorSet", &QNColorSet::StaticClassInfo(), {
        Props::Color<C>(L"BackGroundInterior", &C::BackGroundInterior, &C::SetBackGroundInterior, 0),
    });
    return info;
}

void QNCompleteColorSet::LoadFrom(const QNCompleteColorSets& table, bool DarkColor)
{
    QNColorSet::LoadFrom(table, DarkColor);
    FBackGroundInterior = HighContrast() ? Sys(COLOR_BTNFACE)
                                         : DarkColor ? table.DarkBackGroundInterior() : table.LightBackGroundInterior();
}

void QNCompleteColorSet::LoadThemeOrCustom(const QNCompleteColorSets& theme, const QNColorSets& custom, bool DarkColor,
                                           bool enabled)
{
    LoadFrom(theme, DarkColor);
    if (enabled && custom.Enabled()) QNColorSet::LoadFrom(custom, DarkColor);
    if (!enabled) SetForeGround(DisabledTextColor());
}

// ---- QNColorStateSets / QNColorStateSet ----

const TClassInfo& QNColorStateSets::StaticClassInfo()
{
    using C = QNColorStateSets;
    static const TClassInfo info(L"QNColorStateSets", &QNPersistentColor::StaticClassInfo(), {
        Props::Boolean<C>(L"Enabled", &C::Enabled, &C::SetEnabled, false),
        Props::Color<C>(L"Accent", &C::Accent, &C::SetAccent, 0xD47800),
        Props::Color<C>(L"LightBackgroundNone", &C::LightBackgroundNone, &C::SetLightBackgroundNone, 0x8B8B8B),
        Props::Color<C>(L"LightBackgroundHover", &C::LightBackgroundHover, &C::SetLightBackgroundHover, 0x9F9F9F),
        Props::Color<C>(L"LightBackgroundPress", &C::LightBackgroundPress, &C::SetLightBackgroundPress, 0x757575),
        Props::Color<C>(L"LightForeGroundNone", &C::LightForeGroundNone, &C::SetLightForeGroundNone, 0x1B1B1B),
        Props::Color<C>(L"LightForeGroundHover", &C::LightForeGroundHover, &C::SetLightForeGroundHover, 0x1B1B1B),
        Props::Color<C>(L"LightForeGroundPress", &C::LightForeGroundPress, &C::SetLightForeGroundPress, 0x878787),
        Props::Color<C>(L"DarkBackGroundNone", &C::DarkBackGroundNone, &C::SetDarkBackGroundNone, 0xA29F9D),
        Props::Color<C>(L"DarkBackGroundHover", &C::DarkBackGroundHover, &C::SetDarkBackGroundHover, 0xB7B5B3),
        Props::Color<C>(L"DarkBackGroundPress", &C::DarkBackGroundPress, &C::SetDarkBackGroundPress, 0x8D8987),
        Props::Color<C>(L"DarkForeGroundNone", &C::DarkForeGroundNone, &C::SetDarkForeGroundNone, 0xFFFFFF),
        Props::Color<C>(L"DarkForeGroundHover", &C::DarkForeGroundHover, &C::SetDarkForeGroundHover, 0xFFFFFF),
        Props::Color<C>(L"DarkForeGroundPress", &C::DarkForeGroundPress, &C::SetDarkForeGroundPress, 0xCECECE),
    });
    return info;
}

QNColorStateSets::QNColorStateSets()
    : FAccent(0xD47800),
      FColors{0x8B8B8B, 0x9F9F9F, 0x757575, 0x1B1B1B, 0x1B1B1B, 0x878787,
              0xA29F9D, 0xB7B5B3, 0x8D8987, 0xFFFFFF, 0xFFFFFF, 0xCECECE}
{
}

void QNColorStateSets::SetColor(int index, TColor value)
{
    if (InRange(index, ColorCount)) FColors[index] = value;
    NotifyOwner();
}

TColor QNColorStateSets::ColorAt(int index) const noexcept
{
    return InRange(index, ColorCount) ? FColors[index] : 0;
}

TColor QNColorStateSets::GetColor(bool DarkTheme, bool Foreground, QNControlState state) const noexcept
{
    return ColorAt((DarkTheme ? 6 : 0) + (Foreground ? 3 : 0) + StateIndex(state));
}

const TClassInfo& QNColorStateSet::StaticClassInfo()
{
    using C = QNColorStateSet;
    static const TClassInfo info(L"QNColorStateSet", &QNPersistentColor::StaticClassInfo(), {
        Props::Boolean<C>(L"Enabled", &C::Enabled, &C::SetEnabled, false),
        Props::Color<C>(L"Accent", &C::Accent, &C::SetAccent, 0),
        Props::Color<C>(L"BackgroundNone", &C::BackgroundNone, &C::SetBackgroundNone, 0),
        Props::Color<C>(L"BackgroundHover", &C::BackgroundHover, &C::SetBackgroundHover, 0),
        Props::Color<C>(L"BackgroundPress", &C::BackgroundPress, &C::SetBackgroundPress, 0),
        Props::Color<C>(L"ForeGroundNone", &C::ForeGroundNone, &C::SetForeGroundNone, 0),
        Props::Color<C>(L"ForeGroundHover", &C::ForeGroundHover, &C::SetForeGroundHover, 0),
        Props::Color<C>(L"ForeGroundPress", &C::ForeGroundPress, &C::SetForeGroundPress, 0),
    });
    return info;
}

void QNColorStateSet::LoadFrom(const QNColorStateSets& table, bool DarkColor)
{
    if (HighContrast()) {
        FAccent = Sys(COLOR_HIGHLIGHT);
        const TColor colors[ColorCount] = {Sys(COLOR_BTNFACE), Sys(COLOR_HIGHLIGHT), Sys(COLOR_HIGHLIGHT),
                                           Sys(COLOR_BTNTEXT), Sys(COLOR_HIGHLIGHTTEXT), Sys(COLOR_HIGHLIGHTTEXT)};
        for (int i = 0; i < ColorCount; ++i) FColors[i] = colors[i];
        return;
    }
    FAccent = table.Accent();
    const int first = DarkColor ? 6 : 0;
    for (int i = 0; i < ColorCount; ++i) FColors[i] = table.ColorAt(first + i);
}

TColor QNColorStateSet::ColorAt(int index) const noexcept
{
    return InRange(index, ColorCount) ? FColors[index] : 0;
}

void QNColorStateSet::SetColorAt(int index, TColor value) noexcept
{
    if (InRange(index, ColorCount)) FColors[index] = value;
}

TColor QNColorStateSet::GetColor(bool Foreground, QNControlState state) const noexcept
{
    return ColorAt((Foreground ? 3 : 0) + StateIndex(state));
}

// ---- QNSingleColorStateSets / QNSingleColorStateSet ----

const TClassInfo& QNSingleColorStateSets::StaticClassInfo()
{
    using C = QNSingleColorStateSets;
    static const TClassInfo info(L"QNSingleColorStateSets", &QNPersistentColor::StaticClassInfo(), {
        Props::Boolean<C>(L"Enabled", &C::Enabled, &C::SetEnabled, false),
        Props::Color<C>(L"Accent", &C::Accent, &C::SetAccent, 0xD47800),
        Props::Color<C>(L"LightNone", &C::LightNone, &C::SetLightNone, 0x8B8B8B),
        Props::Color<C>(L"LightHover", &C::LightHover, &C::SetLightHover, 0x9F9F9F),
        Props::Color<C>(L"LightPress", &C::LightPress, &C::SetLightPress, 0x757575),
        Props::Color<C>(L"DarkNone", &C::DarkNone, &C::SetDarkNone, 0xA29F9D),
        Props::Color<C>(L"DarkHover", &C::DarkHover, &C::SetDarkHover, 0xB7B5B3),
        Props::Color<C>(L"DarkPress", &C::DarkPress, &C::SetDarkPress, 0x8D8987),
    });
    return info;
}

QNSingleColorStateSets::QNSingleColorStateSets()
    : FAccent(0xD47800), FColors{0x8B8B8B, 0x9F9F9F, 0x757575, 0xA29F9D, 0xB7B5B3, 0x8D8987}
{
}

void QNSingleColorStateSets::SetColor(int index, TColor value)
{
    if (InRange(index, ColorCount)) FColors[index] = value;
    NotifyOwner();
}

TColor QNSingleColorStateSets::ColorAt(int index) const noexcept
{
    return InRange(index, ColorCount) ? FColors[index] : 0;
}

TColor QNSingleColorStateSets::GetColor(bool DarkTheme, QNControlState state) const noexcept
{
    return ColorAt((DarkTheme ? 3 : 0) + StateIndex(state));
}

const TClassInfo& QNSingleColorStateSet::StaticClassInfo()
{
    using C = QNSingleColorStateSet;
    static const TClassInfo info(L"QNSingleColorStateSet", &QNPersistentColor::StaticClassInfo(), {
        Props::Boolean<C>(L"Enabled", &C::Enabled, &C::SetEnabled, false),
        Props::Color<C>(L"Accent", &C::Accent, &C::SetAccent, 0),
        Props::Color<C>(L"None", &C::None, &C::SetNone, 0),
        Props::Color<C>(L"Hover", &C::Hover, &C::SetHover, 0),
        Props::Color<C>(L"Press", &C::Press, &C::SetPress, 0),
    });
    return info;
}

void QNSingleColorStateSet::LoadColors(TColor None, TColor Hover, TColor Press) noexcept
{
    FNone = None;
    FHover = Hover;
    FPress = Press;
}

void QNSingleColorStateSet::LoadColors(const QNSingleColorStateSets& table, bool DarkTheme) noexcept
{
    if (HighContrast()) {
        // State colours mark what is selected or active: the user's highlight colour.
        const TColor highlight = Sys(COLOR_HIGHLIGHT);
        LoadColors(highlight, highlight, highlight);
        return;
    }
    LoadColors(table.GetColor(DarkTheme, QNControlState::None), table.GetColor(DarkTheme, QNControlState::Hover),
               table.GetColor(DarkTheme, QNControlState::Press));
}

TColor QNSingleColorStateSet::GetColor(QNControlState state) const noexcept
{
    switch (state) {
    case QNControlState::None: return FNone;
    case QNControlState::Hover: return FHover;
    case QNControlState::Press: return FPress;
    }
    return 0;
}

void QNSingleColorStateSet::CopyFrom(const QNSingleColorStateSet& source) noexcept
{
    FAccent = source.FAccent;
    FNone = source.FNone;
    FHover = source.FHover;
    FPress = source.FPress;
}

} // namespace Quen::Colors
