// The kit's colours: TColor values (0x00BBGGRR; a negative value names a system colour), the
// arithmetic the controls use for hover and press shades, grey tones, text contrast and blending,
// and the colour tables (per theme, per state) and resolved sets that every control draws from.
#pragma once
#include <cstdint>
#include <functional>
#include "Reflection.h"

namespace Quen::Colors {

using TColor = int32_t;

// A system colour (negative value) resolved to its RGB value; other colours unchanged.
TColor ResolveColor(TColor color);

// Adds amount (may be negative) to each channel of the resolved colour, each clamped to 0..255.
TColor ChangeColorLight(TColor color, int amount);
// (R + G + B) / 3 of the low three bytes of the value itself; system colours are not resolved.
int GetColorLuminance(TColor color);
// The resolved colour with the mean of its channels in all three.
TColor ColorToGrayScale(TColor color);
// Light text on dark backgrounds (luminance up to 150), dark text on light ones.
TColor GetTextColorFromBackground(TColor color);
// Per channel c1 + amount x (c2 - c1) / 255, truncated toward zero; no system-colour resolution.
TColor ColorBlend(TColor color1, TColor color2, uint8_t amount);

// Windows' high-contrast setting. While it is on, every resolved set below takes the user's system
// colours instead of its table (backgrounds COLOR_WINDOW / COLOR_BTNFACE, text COLOR_WINDOWTEXT /
// COLOR_BTNTEXT, accent, selection and active states COLOR_HIGHLIGHT / COLOR_HIGHLIGHTTEXT).
bool HighContrast();
// What Windows says (SPI_GETHIGHCONTRAST).
bool HighContrastSetting();
// Tests replace the setting (Wine refuses to switch high contrast on); empty restores it.
void SetHighContrastSource(std::function<bool()> source);
// The text colour of a disabled control: COLOR_GRAYTEXT under high contrast.
TColor DisabledTextColor();

// The interaction state of a kit control; it indexes the state colours of the tables below.
enum class QNControlState { None, Hover, Press };

// ---- Colour tables and resolved sets ------------------------------------------------------------
// Tables (the "...Sets" classes) hold a colour per theme (and per state) and are published by
// controls as stored sub-objects; a change of one of their values tells the owner to re-theme
// itself. Resolved sets (the "...Set" classes) are what one control draws with in the current
// theme; their values are plain and notify nobody. Property names are the stored names of window
// descriptions ("Background" and "BackGround" both occur) and must not change.

// Base of every table and set. Owner is a non-owning back reference used only to notify.
class QNPersistentColor : public Platform::TPersistent {
    PLATFORM_CLASS_INFO
public:
    explicit QNPersistentColor(Platform::TPersistent* owner = nullptr) : FOwner(owner) {}

    Platform::TPersistent* Owner() const noexcept { return FOwner; }
    void SetOwner(Platform::TPersistent* owner) noexcept { FOwner = owner; }
    bool Enabled() const noexcept { return FEnable; }

    // From another colour object: every stored property of the source that this class also has
    // is written through this object's setter (their notifications included). Anything else
    // raises the framework's cannot-assign error.
    void Assign(const Platform::TPersistent& source) override;

protected:
    // Tells the owner to re-theme itself and its children, unless it is no kit object or is
    // being read from a stored description (its setters only store then).
    void NotifyOwner();
    // The tables' Enabled setter: an unchanged value notifies nobody.
    void SetEnabledNotify(bool value);

    Platform::TPersistent* FOwner = nullptr;   // not owned
    bool FEnable = false;
};

// Table of one colour per theme: Accent (0), LightBackGround (1), LightForeGround (2),
// DarkBackGround (3), DarkForeGround (4).
class QNColorSets : public QNPersistentColor {
    PLATFORM_CLASS_INFO
public:
    static constexpr int ColorCount = 5;
    // The defaults; a focus control (text box, list) gets the raised background colours.
    explicit QNColorSets(bool FocusControl = false);
    // Owner first, then the defaults.
    QNColorSets(Platform::TPersistent* owner, bool FocusControl);
    // Owner only: every colour starts at 0 (stored descriptions then write each one).
    explicit QNColorSets(Platform::TPersistent* owner);

    void SetEnabled(bool value) { SetEnabledNotify(value); }
    // The shared setter: stores the colour of a valid index, then notifies the owner even when
    // the value did not change; an index out of range only notifies.
    void SetColor(int index, TColor value);
    // 0 for an index out of range.
    TColor GetColor(int index) const noexcept;

    TColor Accent() const noexcept { return FColors[0]; }
    TColor LightBackGround() const noexcept { return FColors[1]; }
    TColor LightForeGround() const noexcept { return FColors[2]; }
    TColor DarkBackGround() const noexcept { return FColors[3]; }
    TColor DarkForeGround() const noexcept { return FColors[4]; }
    void SetAccent(TColor v) { SetColor(0, v); }
    void SetLightBackGround(TColor v) { SetColor(1, v); }
    void SetLightForeGround(TColor v) { SetColor(2, v); }
    void SetDarkBackGround(TColor v) { SetColor(3, v); }
    void SetDarkForeGround(TColor v) { SetColor(4, v); }

protected:
    void LoadDefaults(bool FocusControl) noexcept;

private:
    TColor FColors[ColorCount] = {};
};

// The table with the raised "interior" background of each theme as well.
class QNCompleteColorSets : public QNColorSets {
    PLATFORM_CLASS_INFO
public:
    QNCompleteColorSets();
    // Defaults first, then the owner.
    explicit QNCompleteColorSets(Platform::TPersistent* owner);

    TColor LightBackGroundInterior() const noexcept { return FLightBackGroundInterior; }
    TColor DarkBackGroundInterior() const noexcept { return FDarkBackGroundInterior; }
    void SetLightBackGroundInterior(TColor v);
    void SetDarkBackGroundInterior(TColor v);

private:
    TColor FLightBackGroundInterior = 0xFBFBFB;
    TColor FDarkBackGroundInterior = 0x2B2B2B;
};

// Resolved colours of one theme.
class QNColorSet : public QNPersistentColor {
    PLATFORM_CLASS_INFO
public:
    QNColorSet() = default;
    explicit QNColorSet(Platform::TPersistent* owner) : QNPersistentColor(owner) {}
    QNColorSet(const QNColorSets& table, bool DarkColor) { LoadFrom(table, DarkColor); }
    QNColorSet(Platform::TPersistent* owner, const QNColorSets& table, bool DarkColor);

    // Accent, then the dark or the light background/foreground pair of the table.
    void LoadFrom(const QNColorSets& table, bool DarkColor);
    void UpdateSource() {}

    TColor Accent() const noexcept { return FAccent; }
    TColor BackGround() const noexcept { return FBackGround; }
    TColor ForeGround() const noexcept { return FForeGround; }
    void SetAccent(TColor v) noexcept { FAccent = v; }
    void SetBackGround(TColor v) noexcept { FBackGround = v; }
    void SetForeGround(TColor v) noexcept { FForeGround = v; }

private:
    TColor FAccent = 0xD47800;
    TColor FBackGround = 0;
    TColor FForeGround = 0;
};

class QNCompleteColorSet : public QNColorSet {
    PLATFORM_CLASS_INFO
public:
    QNCompleteColorSet() = default;
    explicit QNCompleteColorSet(Platform::TPersistent* owner) : QNColorSet(owner) {}
    QNCompleteColorSet(const QNCompleteColorSets& table, bool DarkColor) { LoadFrom(table, DarkColor); }

    // As the plain set, plus the interior colour of the theme.
    void LoadFrom(const QNCompleteColorSets& table, bool DarkColor);
    // The theme's colours, and over them, for an enabled control whose custom table is on, that
    // table's (a plain table has no interior colour: the theme's stays); a disabled control
    // draws its text in the disabled colour.
    void LoadThemeOrCustom(const QNCompleteColorSets& theme, const QNColorSets& custom, bool DarkColor, bool enabled);

    TColor BackGroundInterior() const noexcept { return FBackGroundInterior; }
    void SetBackGroundInterior(TColor v) noexcept { FBackGroundInterior = v; }

private:
    TColor FBackGroundInterior = 0;
};

// Table of background and foreground colours per theme and state, indices 0..11: light
// background None/Hover/Press, light foreground, dark background, dark foreground. Accent is a
// plain value.
class QNColorStateSets : public QNPersistentColor {
    PLATFORM_CLASS_INFO
public:
    static constexpr int ColorCount = 12;
    QNColorStateSets();
    // Owner only: the accent and every colour start at 0.
    explicit QNColorStateSets(Platform::TPersistent* owner) : QNPersistentColor(owner) {}

    void SetEnabled(bool value) { SetEnabledNotify(value); }
    TColor Accent() const noexcept { return FAccent; }
    void SetAccent(TColor v) noexcept { FAccent = v; }
    // Stores a valid index, then notifies the owner (also for an unchanged value).
    void SetColor(int index, TColor value);
    TColor ColorAt(int index) const noexcept;
    // The colour at (6 if DarkTheme) + (3 if Foreground) + state.
    TColor GetColor(bool DarkTheme, bool Foreground, QNControlState state) const noexcept;

#define QN_STATE_COLOR(name, index)                                                                \
    TColor name() const noexcept { return FColors[index]; }                                       \
    void Set##name(TColor v) { SetColor(index, v); }
    QN_STATE_COLOR(LightBackgroundNone, 0)
    QN_STATE_COLOR(LightBackgroundHover, 1)
    QN_STATE_COLOR(LightBackgroundPress, 2)
    QN_STATE_COLOR(LightForeGroundNone, 3)
    QN_STATE_COLOR(LightForeGroundHover, 4)
    QN_STATE_COLOR(LightForeGroundPress, 5)
    QN_STATE_COLOR(DarkBackGroundNone, 6)
    QN_STATE_COLOR(DarkBackGroundHover, 7)
    QN_STATE_COLOR(DarkBackGroundPress, 8)
    QN_STATE_COLOR(DarkForeGroundNone, 9)
    QN_STATE_COLOR(DarkForeGroundHover, 10)
    QN_STATE_COLOR(DarkForeGroundPress, 11)
#undef QN_STATE_COLOR

private:
    TColor FAccent = 0;
    TColor FColors[ColorCount] = {};
};

// Resolved state colours of one theme: BackgroundNone..Press (0-2), ForeGroundNone..Press (3-5).
class QNColorStateSet : public QNPersistentColor {
    PLATFORM_CLASS_INFO
public:
    static constexpr int ColorCount = 6;
    QNColorStateSet() = default;
    QNColorStateSet(const QNColorStateSets& table, bool DarkColor) { LoadFrom(table, DarkColor); }

    void LoadFrom(const QNColorStateSets& table, bool DarkColor);
    // The colour at (3 if Foreground) + state.
    TColor GetColor(bool Foreground, QNControlState state) const noexcept;
    TColor ColorAt(int index) const noexcept;
    void SetColorAt(int index, TColor value) noexcept;

    void SetEnabled(bool value) noexcept { FEnable = value; }
    TColor Accent() const noexcept { return FAccent; }
    void SetAccent(TColor v) noexcept { FAccent = v; }
#define QN_STATE_COLOR(name, index)                                                                \
    TColor name() const noexcept { return FColors[index]; }                                       \
    void Set##name(TColor v) noexcept { FColors[index] = v; }
    QN_STATE_COLOR(BackgroundNone, 0)
    QN_STATE_COLOR(BackgroundHover, 1)
    QN_STATE_COLOR(BackgroundPress, 2)
    QN_STATE_COLOR(ForeGroundNone, 3)
    QN_STATE_COLOR(ForeGroundHover, 4)
    QN_STATE_COLOR(ForeGroundPress, 5)
#undef QN_STATE_COLOR

private:
    TColor FAccent = 0;
    TColor FColors[ColorCount] = {};
};

// Table of one colour per theme and state: LightNone/Hover/Press (0-2), DarkNone/Hover/Press
// (3-5). Accent is a plain value.
class QNSingleColorStateSets : public QNPersistentColor {
    PLATFORM_CLASS_INFO
public:
    static constexpr int ColorCount = 6;
    QNSingleColorStateSets();
    // Owner only: the accent and every colour start at 0.
    explicit QNSingleColorStateSets(Platform::TPersistent* owner) : QNPersistentColor(owner) {}

    void SetEnabled(bool value) { SetEnabledNotify(value); }
    TColor Accent() const noexcept { return FAccent; }
    void SetAccent(TColor v) noexcept { FAccent = v; }
    void SetColor(int index, TColor value);
    TColor ColorAt(int index) const noexcept;
    // The colour at (3 if DarkTheme) + state.
    TColor GetColor(bool DarkTheme, QNControlState state) const noexcept;

#define QN_STATE_COLOR(name, index)                                                                \
    TColor name() const noexcept { return FColors[index]; }                                       \
    void Set##name(TColor v) { SetColor(index, v); }
    QN_STATE_COLOR(LightNone, 0)
    QN_STATE_COLOR(LightHover, 1)
    QN_STATE_COLOR(LightPress, 2)
    QN_STATE_COLOR(DarkNone, 3)
    QN_STATE_COLOR(DarkHover, 4)
    QN_STATE_COLOR(DarkPress, 5)
#undef QN_STATE_COLOR

private:
    TColor FAccent = 0;
    TColor FColors[ColorCount] = {};
};

// Resolved colours of one theme per state.
class QNSingleColorStateSet : public QNPersistentColor {
    PLATFORM_CLASS_INFO
public:
    QNSingleColorStateSet() = default;
    QNSingleColorStateSet(TColor None, TColor Hover, TColor Press) { LoadColors(None, Hover, Press); }
    QNSingleColorStateSet(const QNSingleColorStateSets& table, bool DarkTheme) { LoadColors(table, DarkTheme); }

    void LoadColors(TColor None, TColor Hover, TColor Press) noexcept;
    // The three colours of that theme; Accent is left as it is.
    void LoadColors(const QNSingleColorStateSets& table, bool DarkTheme) noexcept;
    TColor GetColor(QNControlState state) const noexcept;
    // Accent, None, Hover and Press of another resolved set.
    void CopyFrom(const QNSingleColorStateSet& source) noexcept;

    void SetEnabled(bool value) noexcept { FEnable = value; }
    TColor Accent() const noexcept { return FAccent; }
    void SetAccent(TColor v) noexcept { FAccent = v; }
    TColor None() const noexcept { return FNone; }
    TColor Hover() const noexcept { return FHover; }
    TColor Press() const noexcept { return FPress; }
    void SetNone(TColor v) noexcept { FNone = v; }
    void SetHover(TColor v) noexcept { FHover = v; }
    void SetPress(TColor v) noexcept { FPress = v; }

private:
    TColor FAccent = 0;
    TColor FNone = 0, FHover = 0, FPress = 0;
};

} // namespace Quen::Colors
