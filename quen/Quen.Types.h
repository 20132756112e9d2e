// The kit's shared vocabulary: its enumerations and the sets made of them, the percentage type
// with its conversions, the mapping of virtual keys to the keys the controls handle, and the
// kit's event types. Enumerations that their own unit owns (the control state in Quen.Colors,
// the theme settings in Quen.ThemeManager, the draw mode in the shared drawing core) are
// re-exported here so that every control can take them all from one place.
//
// Events follow the framework's convention (Components.h): a std::function whose first
// argument is the sender.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <windows.h>
#include "Drawing.h"
#include "Quen.Colors.h"
#include "Quen.ThemeManager.h"

namespace Quen::Types {

// A set of an enumeration whose members have the ordinals 0 to 31, one bit each (bit n is the
// member of ordinal n, as stored descriptions count them).
template <typename E>
class QNSet {
public:
    constexpr QNSet() noexcept = default;
    constexpr QNSet(std::initializer_list<E> members) noexcept
    {
        for (E member : members) FBits |= Bit(member);
    }
    static constexpr QNSet FromBits(uint32_t bits) noexcept
    {
        QNSet set;
        set.FBits = bits;
        return set;
    }
    constexpr uint32_t Bits() const noexcept { return FBits; }
    constexpr bool Empty() const noexcept { return FBits == 0; }
    constexpr bool Contains(E member) const noexcept { return (FBits & Bit(member)) != 0; }
    constexpr QNSet& Include(E member) noexcept
    {
        FBits |= Bit(member);
        return *this;
    }
    constexpr QNSet& Exclude(E member) noexcept
    {
        FBits &= ~Bit(member);
        return *this;
    }
    friend constexpr QNSet operator+(QNSet a, QNSet b) noexcept { return FromBits(a.FBits | b.FBits); }
    friend constexpr QNSet operator-(QNSet a, QNSet b) noexcept { return FromBits(a.FBits & ~b.FBits); }
    friend constexpr QNSet operator*(QNSet a, QNSet b) noexcept { return FromBits(a.FBits & b.FBits); }
    friend constexpr bool operator==(QNSet a, QNSet b) noexcept { return a.FBits == b.FBits; }

private:
    static constexpr uint32_t Bit(E member) noexcept { return uint32_t(1) << unsigned(member); }
    uint32_t FBits = 0;
};

// ---- Enumerations, in ordinal order ------------------------------------------------------------
enum class QNRedrawFlag { RedrawBuffer, Paint, Invalidate, UpdateChildren, UpdateAbove, Force };
using QNRedrawFlags = QNSet<QNRedrawFlag>;
// The redraws a control's own refresh runs (Redraw with RedrawAbove false, and true): its buffer
// drawn and presented and its transparent children redrawn over it; and then also the
// transparent controls above it, whose pixels showed it.
inline constexpr QNRedrawFlags QNRedrawWithChildren{QNRedrawFlag::RedrawBuffer, QNRedrawFlag::Paint,
                                                    QNRedrawFlag::UpdateChildren};
inline constexpr QNRedrawFlags QNRedrawWithChildrenAndAbove = QNRedrawWithChildren + QNRedrawFlags{QNRedrawFlag::UpdateAbove};

enum class QNIconType { None, Image, BitMap, ImageList, SegoeIcon };

enum class QNFocusFlag { CatchTab, CatchLeft, CatchUp, CatchRight, CatchDown };
using QNFocusFlags = QNSet<QNFocusFlag>;

enum class QNFormBackdropType { Automatic, None, Mica, Acrylic };

enum class QNSpecialUsageKey {
    Unknown, Left, Up, Right, Down, PageUp, PageDown, Tab, Ctrl, Shift, Alt, Enter, Esc, ToHome, ToEnd, Insert
};
using QNSpecialUsageKeySet = QNSet<QNSpecialUsageKey>;

enum class QNTaskStatus { Stopped, Running, Paused };
enum class QNAnimationKind { Linear, Exponential, ReverseExpo, Random, Spring, Sinus, SinusArc, Wobbly, Pulse };
enum class QNDetailType { None, Underline, Outline };
enum class QNBackgroundColor { Background, Content };
enum class QNButtonKind { Normal, Accent, Toggle, FlatToggle, Dropdown, Link, Flat };
using Quen::ThemeManager::QNAnimateSelection;
enum class QNProgressKind { Normal, Intermediate, Paused, Error };
enum class QNCheckBoxState { Checked, Unchecked, Grayed };
enum class QNGlassRefreshMode { Automatic, Manual, Timer };
enum class QNBlurVersion { WallpaperBlurred, Wallpaper, Screenshot, None };
enum class QNStandardIconType { None, Checkmark, Error, Question, Information, Warning, Star };
enum class QNOrientation { Horizontal, Vertical };
enum class QNContentJustify { Start, Center, SpaceBetween, SpaceAround, SpaceEvenly, Ending, Stretch };

enum class QNTextFlag {
    WordWrap, Top, VerticalCenter, Bottom, Left, Center, Right, Auto, NoClip, HotkeyChars, ShowAccelChar,
    TrimCutoff, TrimDots, TrimCharacter, TrimWord, TrimPath
};
using QNTextFlags = QNSet<QNTextFlag>;

enum class QNDrawLayout { Left, Top, Right, Bottom };
using Platform::TLayout;
using Quen::ThemeManager::QNDarkSetting;
using Quen::ThemeManager::QNThemeType;
using Quen::Colors::QNControlState;
using Platform::TDrawMode;

// ---- Percentages -------------------------------------------------------------------------------
// A percentage from 0 to 100 (opacity of controls and layers).
using QNPercent = float;

constexpr float PercentToFraction(QNPercent value) noexcept { return value / 100; }
// The alpha byte of a percentage: Round(clamp(value / 100, 0, 1) x 255), so 50 % gives 128.
inline uint8_t PercentToAlpha(QNPercent value) noexcept
{
    const float fraction = value / 100;
    if (!(fraction > 0)) return 0;   // also NaN
    if (fraction >= 1) return 255;
    return uint8_t(std::lround(fraction * 255.0f));
}

// ---- Keys --------------------------------------------------------------------------------------
// The kit's name of a virtual key; Unknown for the keys the controls do not handle themselves.
constexpr QNSpecialUsageKey GetSpecialUsageKey(unsigned virtualKey) noexcept
{
    switch (virtualKey) {
    case VK_LEFT: return QNSpecialUsageKey::Left;
    case VK_UP: return QNSpecialUsageKey::Up;
    case VK_RIGHT: return QNSpecialUsageKey::Right;
    case VK_DOWN: return QNSpecialUsageKey::Down;
    case VK_PRIOR: return QNSpecialUsageKey::PageUp;
    case VK_NEXT: return QNSpecialUsageKey::PageDown;
    case VK_TAB: return QNSpecialUsageKey::Tab;
    case VK_CONTROL: return QNSpecialUsageKey::Ctrl;
    case VK_SHIFT: return QNSpecialUsageKey::Shift;
    case VK_MENU: return QNSpecialUsageKey::Alt;
    case VK_RETURN: return QNSpecialUsageKey::Enter;
    case VK_ESCAPE: return QNSpecialUsageKey::Esc;
    case VK_HOME: return QNSpecialUsageKey::ToHome;
    case VK_END: return QNSpecialUsageKey::ToEnd;
    case VK_INSERT: return QNSpecialUsageKey::Insert;
    default: return QNSpecialUsageKey::Unknown;
    }
}

// ---- Events ------------------------------------------------------------------------------------
using QNThemeChange = std::function<void(Platform::TObject* Sender, QNThemeType ThemeChange)>;
using QNControlOnPaint = std::function<void(Platform::TObject* Sender)>;
using QNControlOnDrawRectIndex =
    std::function<void(Platform::TObject* Sender, int AIndex, RECT& ARect, Platform::TCanvas& Canvas)>;
using QNControlOnDrawRectIndexDrawDefault = std::function<void(Platform::TObject* Sender, int AIndex, RECT& ARect,
                                                               Platform::TCanvas& Canvas, bool& DrawDefault)>;

} // namespace Quen::Types
