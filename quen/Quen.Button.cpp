#include "Quen.Button.h"
#include <algorithm>
#include <cmath>
#include <shellapi.h>
#include "GdiPlus.h"
#include "Quen.Graphics.h"
#include "Quen.ThemeManager.h"

using namespace Platform;

namespace Quen::Button {

namespace AnimationNs = Quen::Animation::Component;
using Quen::Colors::ChangeColorLight;
using Quen::Colors::ColorBlend;
using Quen::Colors::ColorToGrayScale;
using Quen::Graphics::DrawRoundRect;
using Quen::Graphics::DrawTextRect;
using Quen::Graphics::QNRoundRect;
using Quen::Graphics::RectHeight;
using Quen::Graphics::RectWidth;
using Quen::Graphics::ToAlphaColor;
using Quen::Types::QNIconType;

// ---- the seam -----------------------------------------------------------------------------------

QNButtonHooks& ButtonHooks()
{
    // Made at the first call and kept for the process. It is returned by reference, so a hook
    // assigned by one caller holds for every button until it is replaced.
    static QNButtonHooks hooks;
    return hooks;
}

namespace {

// A set hook takes the place of the shell call altogether. Neither way reports a result, so Click
// goes on to raise OnOpenLink whatever came of the opening.
void OpenURL(const std::wstring& url)
{
    if (ButtonHooks().OpenURL) {
        ButtonHooks().OpenURL(url);
        return;
    }
    ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// The code point is only drawn as a chevron in the icon font, which is why PaintBuffer switches
// the canvas to that font first.
constexpr wchar_t ChevronGlyph[] = L"\uE70D";
// Serves both as the constructor's value and as the declared default of SelectSegoe; the two have
// to agree for an untouched image to count as unchanged.
constexpr wchar_t DefaultImageGlyph[] = L"\uE734";
// The key was already down: the message comes from holding it.
constexpr LPARAM RepeatBit = LPARAM(1) << 30;

// Dropdown is left out on purpose of its behaviour: it shows Checked with an accent body, but a
// click does not flip it.
bool IsToggleKind(QNButtonKind kind) noexcept
{
    return kind == QNButtonKind::Toggle || kind == QNButtonKind::FlatToggle;
}

// A gap of pixels at 96 dpi at a scale.
int ScaledGap(double scale, int pixels) noexcept
{
    return int(std::lround(pixels * scale));
}

// Empty instead of inverted: a rectangle shrunk past itself keeps its right and bottom edges.
RECT Clamped(RECT r) noexcept
{
    // For example {10, 0, 4, 20} becomes {4, 0, 4, 20}: width 0 instead of -6, so the width and
    // height sums in the layout never start from a negative size.
    if (r.left > r.right) r.left = r.right;
    if (r.top > r.bottom) r.top = r.bottom;
    return r;
}

} // namespace

// ---- the layout -----------------------------------------------------------------------------------

QNButtonLayout LayOutButton(const QNButtonLayoutInput& In)
{
    QNButtonLayout out;
    out.DrawRect = In.ClientRect;
    out.MainRect = In.ContentRect;
    // The fixed gaps are pixels at 96 dpi, shown at the control's scale like its other sizes.
    const int gap = ScaledGap(In.Scale, 5);
    const int inset = In.Margin + int(std::lround(In.LineWidth)) + gap;
    RECT caption = Clamped(RECT{out.MainRect.left + inset, out.MainRect.top + inset, out.MainRect.right - inset,
                                out.MainRect.bottom - inset});
    if (In.Dropdown) {
        const int w = std::max(In.TextHeight, ScaledGap(In.Scale, 30));
        out.IndicatorRect = RECT{caption.right - w, caption.top, caption.right, caption.bottom};
        caption.right -= w + gap;
        caption = Clamped(caption);
    }
    out.CaptionRect = caption;

    QNTextFlags flags;
    auto horizontalFlag = [&flags](TLayout layout) {
        flags.Include(layout == TLayout::Beginning ? QNTextFlag::Left
                      : layout == TLayout::Ending  ? QNTextFlag::Right
                                                   : QNTextFlag::Center);
    };
    auto verticalFlag = [&flags](TLayout layout) {
        flags.Include(layout == TLayout::Beginning ? QNTextFlag::Top
                      : layout == TLayout::Ending  ? QNTextFlag::Bottom
                                                   : QNTextFlag::VerticalCenter);
    };

    if (!In.HasImage) {
        // A caption alone always wraps.
        out.TextRect = caption;
        flags.Include(QNTextFlag::WordWrap);
        horizontalFlag(In.Horizontal);
        verticalFlag(In.Vertical);
        out.TextFlags = flags;
        return out;
    }

    if (In.WordWrap) flags.Include(QNTextFlag::WordWrap);
    const int is = int(std::lround(In.TextHeight * In.ImageScale));
    out.ImageSize = is;
    const int width = RectWidth(caption), height = RectHeight(caption);
    RECT image = caption, text = caption;

    if (In.ImageLayout == QNDrawLayout::Left || In.ImageLayout == QNDrawLayout::Right) {
        flags.Include(QNTextFlag::Left);
        int tw = In.TextWidth;
        int x;
        if (tw > width - is) {
            // Too wide beside the icon: the block starts at the left and the text is cut.
            x = caption.left;
            tw = std::max(width - is, 0);
        } else if (In.Horizontal == TLayout::Beginning) {
            x = caption.left;
        } else if (In.Horizontal == TLayout::Center) {
            x = caption.left + int(std::lround((width - tw - is) / 2.0));
        } else {
            x = caption.left + width - tw - is;
        }
        if (In.ImageLayout == QNDrawLayout::Left) {
            image.left = x;
            text.left = x + is + gap;
        } else {
            text.left = x;
            image.left = x + tw + gap;
        }
        image.right = image.left + is;
        text.right = text.left + tw;
        verticalFlag(In.Vertical);
        if (In.Vertical == TLayout::Center) image.top += (height - is) / 2;
        else if (In.Vertical == TLayout::Ending) image.top += height - is;
        image.bottom = image.top + is;
    } else {
        // Stacked: as many lines as the caption needs at the caption rectangle's width; none on
        // a button with no width left for them.
        const int lines = In.TextWidth <= 0 || width <= 0 ? 0 : int(std::ceil(double(In.TextWidth) / double(width)));
        int th = In.TextHeight * lines;
        int y;
        if (th > height - is) {
            y = caption.top;
            th = std::max(height - is, 0);
        } else if (In.Vertical == TLayout::Beginning) {
            y = caption.top;
        } else if (In.Vertical == TLayout::Center) {
            y = caption.top + (height - th - is) / 2;
        } else {
            y = caption.top + height - th - is;
        }
        if (In.ImageLayout == QNDrawLayout::Top) {
            flags.Include(QNTextFlag::Top);
            image.top = y;
            text.top = y + is + gap;
        } else {
            flags.Include(QNTextFlag::Bottom);
            text.top = y;
            image.top = y + th + gap;
        }
        image.bottom = image.top + is;
        text.bottom = text.top + th;
        horizontalFlag(In.Horizontal);
        if (In.Horizontal == TLayout::Center) image.left += (width - is) / 2;
        else if (In.Horizontal == TLayout::Ending) image.left += width - is;
        image.right = image.left + is;
    }
    out.ImageRect = Clamped(image);
    out.TextRect = Clamped(text);
    out.TextFlags = flags;
    return out;
}

int CaptionLineRoom(const QNButtonLayoutInput& In)
{
    QNButtonLayoutInput probe = In;
    probe.TextWidth = 0;
    const QNButtonLayout layout = LayOutButton(probe);
    int room = RectWidth(layout.CaptionRect);
    if (In.HasImage && (In.ImageLayout == QNDrawLayout::Left || In.ImageLayout == QNDrawLayout::Right))
        room -= layout.ImageSize + ScaledGap(In.Scale, 5);
    return std::max(room, 0);
}

// ---- the colours -------------------------------------------------------------------------------

QNButtonKind EffectiveButtonKind(QNButtonKind Kind, bool Checked) noexcept
{
    // Decides colours and, in UpdateColors, the cursor, but not behaviour: Click and the
    // accessibility methods look at the real kind. Kinds outside these cases ignore Checked, so a
    // checked Normal button looks like an unchecked one.
    switch (Kind) {
    case QNButtonKind::Toggle:
    case QNButtonKind::Dropdown: return Checked ? QNButtonKind::Accent : QNButtonKind::Normal;
    case QNButtonKind::FlatToggle: return Checked ? QNButtonKind::Accent : QNButtonKind::Flat;
    default: return Kind;
    }
}

// Fills every colour of States that this kind uses, so nothing of an earlier kind shows through,
// and returns the outline width at 96 dpi: 1, or 0 for Link and Flat. The caller scales that
// width, and greys the colours afterwards for a disabled button.
double MakeButtonColors(QNButtonKind EffectiveKind, bool DarkTheme, const QNCompleteColorSet& D,
                        QNColorStateSet& States)
{
    // Shades go lighter in the dark theme and darker in the light one.
    const int s = DarkTheme ? 10 : -10;
    // Half a step, used to set pressed or resting shades apart. For Normal in the dark theme the
    // resting body is the interior colour at -5, hover adds 10 to that, and press is the interior
    // at -10. Accent uses the opposite signs, so in the dark theme it goes darker by 10 on hover
    // and 15 on press.
    const int t = DarkTheme ? 5 : -5;
    TColor none, hover, press, fore, forePress;
    double border = 1.0;
    switch (EffectiveKind) {
    case QNButtonKind::Accent:
        none = D.Accent();
        hover = ChangeColorLight(D.Accent(), -s);
        press = ChangeColorLight(D.Accent(), -(s + t));
        fore = D.BackGround();
        forePress = ColorBlend(D.BackGround(), D.Accent(), 100);
        break;
    case QNButtonKind::Link:
        border = 0;
        none = D.BackGround();
        hover = ChangeColorLight(D.BackGround(), s);
        press = ChangeColorLight(none, -t);
        fore = D.Accent();
        forePress = ChangeColorLight(D.Accent(), -s);
        break;
    case QNButtonKind::Flat:
        border = 0;
        none = D.BackGround();
        hover = ChangeColorLight(D.BackGround(), s);
        press = ChangeColorLight(D.BackGroundInterior(), -s);
        fore = D.ForeGround();
        forePress = ColorBlend(D.ForeGround(), none, 100);
        break;
    default:   // Normal
        none = ChangeColorLight(D.BackGroundInterior(), -t);
        hover = ChangeColorLight(none, s);
        press = ChangeColorLight(D.BackGroundInterior(), -s);
        fore = D.ForeGround();
        forePress = ColorBlend(D.ForeGround(), none, 100);
        break;
    }
    States.SetAccent(D.Accent());
    States.SetBackgroundNone(none);
    States.SetBackgroundHover(hover);
    States.SetBackgroundPress(press);
    States.SetForeGroundNone(fore);
    States.SetForeGroundHover(fore);
    States.SetForeGroundPress(forePress);
    return border;
}

// Changes the colour sets in place, so they must be filled just before: a second pass without a
// reload would fade the resting text again. The grey accent in D also reaches the underline and
// the left pill, which are painted from it.
void GrayButtonColors(QNCompleteColorSet& D, QNColorStateSet& States)
{
    D.SetAccent(ColorToGrayScale(D.Accent()));
    D.SetForeGround(ColorToGrayScale(D.ForeGround()));
    States.SetBackgroundNone(ColorToGrayScale(States.BackgroundNone()));
    States.SetForeGroundNone(ColorToGrayScale(States.ForeGroundNone()));
    // Has to follow the two lines above, since it mixes the grey body with the grey text. On the
    // scale of 0 to 255 that StateColor also uses, 100 leaves the text nearer to the body, so it
    // looks faded.
    States.SetForeGroundNone(ColorBlend(States.BackgroundNone(), States.ForeGroundNone(), 100));
}

// ---- the button ---------------------------------------------------------------------------------

const TClassInfo& QNButtonImage::StaticClassInfo()
{
    using C = QNButtonImage;
    static const TClassInfo info(L"QNButtonImage", &QNIconSelect::StaticClassInfo(), {
        Props::Boolean<C>(L"Enabled", &C::Enabled, &C::SetEnabled, false),
        Props::Enumeration<C>(L"IconType", &C::IconType, &C::SetIconType,
                              {L"None", L"Image", L"BitMap", L"ImageList", L"SegoeIcon"}, QNIconType::None),
        Props::String<C>(L"SelectSegoe", &C::SelectSegoe, &C::SetSelectSegoe, DefaultImageGlyph),
    });
    return info;
}

QNButtonImage::QNButtonImage(TPersistent* owner) : QNIconSelect(owner)
{
    // The glyph is set first and the type last, so a new image holds a ready glyph but ends with
    // no icon showing.
    SetSelectSegoe(DefaultImageGlyph);
    SetIconType(QNIconType::None);
}

const TClassInfo& QNCustomButton::StaticClassInfo()
{
    static const TClassInfo info(L"QNCustomButton", &Quen::Controls::QNWindowsControl::StaticClassInfo(), {});
    return info;
}

// The timers and the animation get no component owner; the button holds them and silences them
// itself in BeforeDestruction. The 1 by 1 bitmap is there only for its canvas, which lets
// UpdateRects measure text before the button has a window.
QNCustomButton::QNCustomButton(TComponent* owner)
    : QNWindowsControl(owner),
      FCustomColors(std::make_unique<QNCompleteColorSets>(this)),
      FCustomButtonColors(std::make_unique<QNColorStateSets>()),
      FDrawColors(std::make_unique<QNCompleteColorSet>(this)),
      FButtonColors(std::make_unique<QNColorStateSet>()),
      FImage(std::make_unique<QNButtonImage>(this)),
      FStateImage(std::make_unique<QNButtonImage>(this)),
      FAutoStopState(new TTimer(nullptr)),
      FAnim(new AnimationNs::QNIntAnim(nullptr)),
      FAutoRepeat(new TTimer(nullptr)),
      FMeasure(std::make_unique<TBitmap>(1, 1))
{
    FCustomButtonColors->SetOwner(this);
    SetAutoFocusLine(true);
    FBufferedComponent = true;
    SetBounds(Left(), Top(), 140, 35);

    // Both images lead to a new layout, not just a redraw, because an icon appearing or vanishing
    // changes where the caption goes.
    for (QNButtonImage* image : {FImage.get(), FStateImage.get()})
        image->OnChange = [this](TObject*) { UpdateRectsAndRedraw(); };

    FAnim->SetDuration(0.15f);
    FAnim->SetStartValue(0);
    FAnim->SetEndValue(255);
    FAnim->SetLatencyAdjustments(true);
    FAnim->SetLatencyCanSkipSteps(true);
    // The handler captures the button itself, so it must be cleared before the button goes. Its
    // step values are ignored; AnimationStep asks the animation for its progress.
    FAnim->OnStep = [this](TObject*, int, int) { AnimationStep(); };

    FAutoStopState->SetEnabled(false);
    FAutoStopState->SetOnTimer([this](TObject*) { StateTimerFired(); });
    FAutoRepeat->SetEnabled(false);
    FAutoRepeat->SetOnTimer([this](TObject*) { RepeatTimerFired(); });

    UpdateCaption();
}

QNCustomButton::~QNCustomButton() = default;

void QNCustomButton::BeforeDestruction()
{
    // Nothing of the button may run once it is going: no frame, no tick.
    FAnim->Stop();
    // Stopping alone would leave a handler that still points at the button, so it is dropped too.
    FAnim->OnStep = nullptr;
    FAutoStopState->SetEnabled(false);
    FAutoRepeat->SetEnabled(false);
    // Taken back while the button is still whole, so that a menu outliving the button does not
    // notify a destroyed object.
    if (FDropDown) FDropDown->RemoveFreeNotification(this);
    FDropDown = nullptr;
    QNWindowsControl::BeforeDestruction();
}

void QNCustomButton::Notification(TComponent* component, TOperation operation)
{
    QNWindowsControl::Notification(component, operation);
    // The menu was freed before the button. Without this, Click would call Popup on a dead object.
    if (operation == TOperation::Remove && component == FDropDown) FDropDown = nullptr;
}

void QNCustomButton::Loaded()
{
    QNWindowsControl::Loaded();
    UpdateCaption();
    // SetStateEnabled only stores its value during loading, so a state saved as enabled gets its
    // time here. A duration of 0 means the state stays until something turns it off.
    if (FStateEnabled && FStateDuration != 0) Quen::Graphics::RestartTimer(*FAutoStopState);
}

// Lets a group of sibling buttons be read through any one of them: the Tag of the first checked
// button in the parent's control order, this one included, whatever its kind. With no parent or
// nothing checked the button's own Tag is returned, so the result alone does not tell whether
// anything was checked.
intptr_t QNCustomButton::GetCheckedTag() const
{
    if (!Parent()) return Tag();
    for (TControl* control : Parent()->ControlList())
        if (auto* button = dynamic_cast<const QNCustomButton*>(control); button && button->Checked()) return button->Tag();
    return Tag();
}

TColor QNCustomButton::Background()
{
    return FDrawColors->BackGround();
}

bool QNCustomButton::Animating() const
{
    return FAnim->Running();
}

void QNCustomButton::UpdateCaption()
{
    // The caption is empty while the text is hidden. AccName depends on that: it then moves on to
    // the hint and last to the displayed text.
    SetCaption(FShowText ? DisplayedText() : std::wstring());
}

// ---- setters ----

void QNCustomButton::SetText(const std::wstring& value)
{
    if (value == FText) return;
    FText = value;
    UpdateCaption();
    UpdateRectsAndRedraw();
}

void QNCustomButton::SetWordWrap(bool value)
{
    if (value == FWordWrap) return;
    FWordWrap = value;
    UpdateRectsAndRedraw();
}

void QNCustomButton::SetRoundness(int value)
{
    if (value == FRoundNess) return;
    FRoundNess = value;
    UpdateRectsAndRedraw();
}

void QNCustomButton::SetDetail(QNDetailType value)
{
    if (value == FDetail) return;
    FDetail = value;
    RedrawIfReady();
}

void QNCustomButton::SetLeftAccentPill(bool value)
{
    if (value == FLeftAccentPill) return;
    FLeftAccentPill = value;
    RedrawIfReady();
}

void QNCustomButton::SetLineWidth(double value)
{
    // NaN compares unequal even to itself, so the first test would let it through again and again;
    // the second keeps it and infinity out of the rounding in the layout.
    if (value == FLineWidth || !std::isfinite(value)) return;
    FLineWidth = value;
    // Stored as the width at scale 1, from which ScaleChanged works out the current one: 6 set at
    // scale 2 is kept as 3. The division holds because ScaleChanged accepts only positive factors.
    FLineWidthDesign = value / FScale;
    UpdateRectsAndRedraw();
}

void QNCustomButton::SetChecked(bool value)
{
    // Setting the property does not raise OnCheck, only the accessibility event; OnCheck belongs
    // to Click. A handler may therefore set Checked without calling itself.
    if (value == FChecked) return;
    FChecked = value;
    if (IsReading()) return;
    UpdateColors();
    RedrawIfReady();
    AccNotify(EVENT_OBJECT_STATECHANGE);
}

void QNCustomButton::SetShowText(bool value)
{
    if (value == FShowText) return;
    FShowText = value;
    UpdateCaption();
    UpdateRectsAndRedraw();
}

void QNCustomButton::SetImageScale(double value)
{
    if (value == FImageScale || !std::isfinite(value)) return;
    FImageScale = value;
    UpdateRectsAndRedraw();
}

void QNCustomButton::SetImageLayout(QNDrawLayout value)
{
    if (value == FImageLayout) return;
    FImageLayout = value;
    UpdateRectsAndRedraw();
}

void QNCustomButton::SetLayoutHorizontal(TLayout value)
{
    if (value == FHorizLayout) return;
    FHorizLayout = value;
    UpdateRectsAndRedraw();
}

void QNCustomButton::SetLayoutVertical(TLayout value)
{
    if (value == FVertLayout) return;
    FVertLayout = value;
    UpdateRectsAndRedraw();
}

void QNCustomButton::SetButtonKind(QNButtonKind value)
{
    if (value == FButtonKind) return;
    FButtonKind = value;
    if (IsReading()) return;
    UpdateColors();
    // Needed besides the colours, because only Dropdown gives up part of the caption area to the
    // arrow.
    UpdateRects();
    RedrawIfReady();
    AccNotify(EVENT_OBJECT_STATECHANGE);
}

void QNCustomButton::SetDropDown(TPopupMenuBase* value)
{
    if (value == FDropDown) return;
    // The old menu is released before the new one is stored, so at most one menu has this button
    // on its notification list through this setter.
    if (FDropDown) FDropDown->RemoveFreeNotification(this);
    FDropDown = value;
    if (value) value->FreeNotification(this);
}

void QNCustomButton::SetMargin(int value)
{
    if (value == FMargin) return;
    FMargin = value;
    FMarginDesign = value / FScale;
    UpdateRectsAndRedraw();
}

void QNCustomButton::SetStateText(const std::wstring& value)
{
    if (value == FStateText) return;
    FStateText = value;
    UpdateCaption();
    UpdateRectsAndRedraw();
}

void QNCustomButton::SetStateEnabled(bool value)
{
    if (value == FStateEnabled) {
        // Shown again: its time starts anew.
        if (value && !IsReading() && FStateDuration != 0) Quen::Graphics::RestartTimer(*FAutoStopState);
        return;
    }
    FStateEnabled = value;
    if (IsReading()) return;   // Loaded starts the time
    // Switched off in both directions first: ending the state early cancels its time, and starting
    // it gets a full one. Ending it this way raises no OnStateTimeEnded, which comes from the
    // timer alone.
    FAutoStopState->SetEnabled(false);
    if (value && FStateDuration != 0) FAutoStopState->SetEnabled(true);
    UpdateCaption();
    UpdateRectsAndRedraw();
}

void QNCustomButton::SetStateDuration(int value)
{
    // A negative time would be a timer of some 49 days and a state that never seems to end.
    value = std::max(value, 0);
    if (value == FStateDuration) return;
    FStateDuration = value;
    FAutoStopState->SetInterval(unsigned(value));
}

void QNCustomButton::StateTimerFired()
{
    SetStateEnabled(false);
    // SetStateEnabled returns early when the state is already off and leaves the timer running, so
    // it is stopped here as well. This must come before the event: a handler that turns the state
    // on again would otherwise lose its new time.
    FAutoStopState->SetEnabled(false);
    if (OnStateTimeEnded) OnStateTimeEnded(this);
}

// ---- layout, colours, scale ----

void QNCustomButton::UpdateRects()
{
    TCanvas& canvas = FMeasure->Canvas();
    canvas.Font().Assign(*TextFont());
    FTextHeight = canvas.TextHeight(L"ABC...");
    auto input = [&] {
        QNButtonLayoutInput in;
        in.ClientRect = ClientRect();
        in.ContentRect = ContentRect();
        in.Margin = FMargin;
        in.LineWidth = FLineWidth;
        in.Dropdown = FButtonKind == QNButtonKind::Dropdown;
        // The icon that shows now decides: a state icon gets its place although Image has none.
        in.HasImage = DisplayedImage()->IconType() != QNIconType::None;
        in.WordWrap = FWordWrap;
        in.ImageScale = FImageScale;
        in.ImageLayout = FImageLayout;
        in.Horizontal = FHorizLayout;
        in.Vertical = FVertLayout;
        in.TextHeight = FTextHeight;
        in.TextWidth = FShowText ? canvas.TextWidth(DisplayedText()) : 0;
        in.Scale = FScale;
        return in;
    };
    if (FAutoWidth && !IsReading() && !IsLoading() && Parent()) {
        // Wide enough for the caption on one line, as far as the parent leaves room; the size
        // change lays the button out again, so what follows sees the new width.
        const QNButtonLayoutInput in = input();
        GrowTo(Width() + in.TextWidth - CaptionLineRoom(in), -1);
    }
    FLayout = LayOutButton(input());
}

void QNCustomButton::SetAutoWidth(bool value)
{
    if (value == FAutoWidth) return;
    FAutoWidth = value;
    if (!value && !IsReading() && !IsLoading()) GrowTo(0, -1);   // back to the width it was given
    UpdateRectsAndRedraw();
}

void QNCustomButton::TextFontChanged()
{
    // The caption's place depends on its font.
    UpdateRectsAndRedraw();
}

// Each step builds on the one before: theme colours, then the button's own overrides, then the
// state colours derived from both, and last the greying. Derived earlier, the state colours would
// miss the overrides.
void QNCustomButton::UpdateColors()
{
    auto& manager = Quen::ThemeManager::ThemeManager();
    const bool dark = manager.DarkTheme();
    manager.LoadColorSet(*FDrawColors);
    if (FCustomColors->Enabled()) FDrawColors->LoadFrom(*FCustomColors, dark);
    if (FCustomButtonColors->Enabled()) {
        FButtonColors->LoadFrom(*FCustomButtonColors, dark);
    } else {
        const QNButtonKind kind = EffectiveButtonKind(FButtonKind, FChecked);
        // Kept at 96 dpi: a theme change keeps the outline at the control's scale.
        FBorderWidthDesign = MakeButtonColors(kind, dark, *FDrawColors, *FButtonColors);
        FBorderWidth = FBorderWidthDesign * FScale;
        if (FAutomaticMouseCursor && !IsReading())
            SetCursor(kind == QNButtonKind::Link ? TCursor::Hand : TCursor::Default);
    }
    // The greying touches only the button's own copies, and the theme colours are loaded anew at
    // the top of each call, so enabling the button and calling this again brings the colours back.
    if (!Enabled()) GrayButtonColors(*FDrawColors, *FButtonColors);
    // What the buffer is filled with before the button paints, and what children see behind it.
    SetColor(FDrawColors->BackGround());
}

void QNCustomButton::ScaleChanged(double Scaling)
{
    // Zero, negative and non-finite factors are skipped, as FScale is multiplied up and also used
    // as a divisor. The sizes are recomputed from their values at scale 1, so rounding does not
    // add up over several changes: a line width of 3 becomes 4.5 at 1.5, and 6 after a further
    // 4/3.
    if (Scaling > 0 && std::isfinite(Scaling)) {
        FScale *= Scaling;
        FLineWidth = FLineWidthDesign * FScale;
        FMargin = int(std::lround(FMarginDesign * FScale));
        FBorderWidth = FBorderWidthDesign * FScale;
    }
    QNWindowsControl::ScaleChanged(Scaling);
}

// ---- painting ----

TColor QNCustomButton::StateColor(bool foreground) const
{
    // Outside a fade the current state's colour is the answer. During one, FAnimPos 0 gives the
    // colour of the state left and 255 the new one. It is clamped before the cast because 256
    // would wrap to 0 and flash the old colour.
    const TColor now = FButtonColors->GetColor(foreground, InteractionState());
    if (!FAnim->Running()) return now;
    return ColorBlend(FButtonColors->GetColor(foreground, PreviousInteractionState()), now,
                      uint8_t(std::clamp(FAnimPos, 0, 255)));
}

void QNCustomButton::PaintBuffer()
{
    PaintBackground();
    TCanvas& canvas = GetBuffer();
    const QNCompleteColorSet& d = *FDrawColors;
    const TColor body = StateColor(false), text = StateColor(true);

    // The corners and the pill are pixels at 96 dpi, drawn at the control's scale. The body
    // covers the client area's pixels, its outline along their inside (the kit's shapes).
    const int roundness = ScaledGap(FScale, FRoundNess);
    RECT r = FLayout.DrawRect;
    std::unique_ptr<Gdiplus::Pen> pen;
    int inset = 0;
    switch (FDetail) {
    case QNDetailType::None:
        if (FBorderWidth != 0) {
            pen = ToAlphaColor(d.BackGroundInterior(), 255).MakePen(float(FBorderWidth));
            inset = int(FBorderWidth);
        }
        break;
    case QNDetailType::Underline: {
        // The body painted over it next leaves a band of accent along the bottom.
        auto accent = ToAlphaColor(d.Accent(), 255).MakeBrush();
        DrawRoundRect(canvas, QNRoundRect(r, roundness), accent.get(), nullptr);
        r.bottom -= int(std::lround(FLineWidth));
        break;
    }
    case QNDetailType::Outline:
        pen = ToAlphaColor(d.BackGroundInterior(), 255).MakePen(float(FLineWidth));
        inset = int(std::lround(FLineWidth));
        break;
    }
    InflateRect(&r, -inset, -inset);
    if (r.right - r.left > 0) {
        auto brush = ToAlphaColor(body, 255).MakeBrush();
        DrawRoundRect(canvas, QNRoundRect(r, roundness), brush.get(), pen.get());
    }

    if (FShowText && !IsRectEmpty(&FLayout.TextRect)) {
        canvas.Font().Assign(*TextFont());
        canvas.Font().SetColor(text);
        canvas.Brush().SetStyle(TBrushStyle::Clear);
        DrawTextRect(canvas, FLayout.TextRect, DisplayedText(), FLayout.TextFlags);
    }

    if (FButtonKind == QNButtonKind::Dropdown) {
        auto& manager = Quen::ThemeManager::ThemeManager();
        canvas.Font().SetName(manager.IconFont);
        canvas.Font().SetHeight(Platform::ScaleFontHeight(manager.FormFontHeight, FScale));
        canvas.Font().SetStyle(0);
        canvas.Font().SetColor(text);
        canvas.Brush().SetStyle(TBrushStyle::Clear);
        RECT chevron = FLayout.IndicatorRect;
        OffsetRect(&chevron, 0, FArrowOffset);
        canvas.TextRect(chevron, ChevronGlyph, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    }

    if (QNIconSelect* image = DisplayedImage(); image->IconType() != QNIconType::None) {
        // Glyph icons take the text colour from the canvas font.
        canvas.Font().Assign(*TextFont());
        canvas.Font().SetColor(text);
        image->DrawIcon(canvas, FLayout.ImageRect);
    }

    if (FLeftAccentPill) {
        const RECT& dr = FLayout.DrawRect;
        const int h = int(std::lround(RectHeight(dr) * 0.6));
        const int top = dr.top + (RectHeight(dr) - h) / 2;
        auto accent = ToAlphaColor(d.Accent(), 255).MakeBrush();
        const int pill = ScaledGap(FScale, 3);
        DrawRoundRect(canvas, QNRoundRect(RECT{dr.left, top, dr.left + pill, top + h}, pill), accent.get(), nullptr);
    }

    QNWindowsControl::PaintBuffer();
}

// ---- interaction ----

void QNCustomButton::InteractionStateChanged(QNControlState state)
{
    // Cleared at each change, so a fade that was cut short cannot leave the chevron displaced.
    FArrowOffset = 0;
    if (IsDestroying()) return;
    // A fade that is already running is not restarted; it carries on from its position, and
    // StateColor reads the new pair of states from then on. FAnimPos is set before the start,
    // since a paint in between would otherwise use the end position of the last fade.
    if (FAnimation && !IsReading() && Parent() && !FAnim->Running()) {
        // The fade starts from the colours of the state left (with animations off it jumps to
        // the end in its first frame, so the new colours show at once).
        FAnimPos = AnimationNs::ClientAreaAnimationsEnabled() ? 0 : 255;
        FAnim->Start();
    }
    QNWindowsControl::InteractionStateChanged(state);
}

void QNCustomButton::AnimationStep()
{
    // A frame may still arrive while the button is being destroyed or has no parent, and then
    // there is nothing to redraw.
    if (IsDestroying() || !Parent()) return;
    const float percent = FAnim->Percent();
    FAnimPos = std::clamp(int(percent * 255), 0, 255);
    if (FButtonKind == QNButtonKind::Dropdown) {
        // The chevron sinks while pressed and rises back after.
        const double u = FTextHeight / 8.0;
        // With a text height of 16 the full travel is 2 pixels: going from hover to press the
        // chevron is 1 down at the halfway point and 2 at the end, and leaving the press runs the
        // same way back. A press that comes straight from the resting state, as with a key, does
        // not move it.
        const QNControlState previous = PreviousInteractionState(), now = InteractionState();
        if (previous == QNControlState::Hover && now == QNControlState::Press) FArrowOffset = int(std::lround(percent * u));
        else if (previous == QNControlState::Press) FArrowOffset = int(std::lround(u - percent * u));
        else if (previous == QNControlState::None) FArrowOffset = 0;
    }
    RedrawIfReady();
}

// Gives up a press that can no longer end in a normal release: the focus has gone, or the button
// was hidden or disabled. The repeat timer stops first, so no further click comes from it.
void QNCustomButton::DropPress()
{
    FAutoRepeat->SetEnabled(false);
    // Without the capture the mouse button's release is no click any more.
    if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
    // Releasing the capture sends WM_CAPTURECHANGED at once, inside this call, and that may
    // already have ended the press. The state is therefore read afresh here.
    if (InteractionState() == QNControlState::Press)
        SetInteraction(MouseInClient() ? QNControlState::Hover : QNControlState::None);
}

void QNCustomButton::FocusChanged(bool entered)
{
    QNWindowsControl::FocusChanged(entered);
    if (!entered) DropPress();
}

void QNCustomButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    QNWindowsControl::MouseDown(button, shift, x, y);
    // Tested after the base class has handled the message, because it is the resulting Press state
    // that counts. The first repeat waits 500 ms, so a plain short click stays single.
    if (button == TMouseButton::Left && FRepeatWhenPressed && InteractionState() == QNControlState::Press) {
        FAutoRepeat->SetInterval(500);
        Quen::Graphics::RestartTimer(*FAutoRepeat);
    }
}

void QNCustomButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // Stopped before the base class handles the release, so a handler that shows a dialog from
    // there gets no repeat clicks meanwhile.
    FAutoRepeat->SetEnabled(false);
    QNWindowsControl::MouseUp(button, shift, x, y);
}

void QNCustomButton::RepeatTimerFired()
{
    // The state is tested after the click, since the click's handlers may have ended the press or
    // turned repeating off. From the first tick on the pause falls from 500 to 50 ms, up to about
    // 20 clicks a second.
    Click();
    FAutoRepeat->SetInterval(50);
    if (!FRepeatWhenPressed || InteractionState() != QNControlState::Press) FAutoRepeat->SetEnabled(false);
    RedrawIfReady();
}

// Key down only shows the button as pressed; the click itself comes from KeyPress, when the
// character arrives.
void QNCustomButton::KeyDown(WORD& key, TShiftState shift)
{
    // A held key presses nothing it did not press at first.
    if ((key == VK_RETURN || key == VK_SPACE) && !FKeyRepeated)
        SetInteraction(QNControlState::Press, false, false);
    QNWindowsControl::KeyDown(key, shift);
}

void QNCustomButton::KeyUp(WORD& key, TShiftState shift)
{
    if (key == VK_RETURN || key == VK_SPACE) SetInteraction(QNControlState::None, true);
    QNWindowsControl::KeyUp(key, shift);
}

void QNCustomButton::KeyPress(wchar_t& key)
{
    // The key is passed by reference, so the base class comes first and the test below sees
    // whatever it left there.
    QNWindowsControl::KeyPress(key);
    // The character of the key clicks, once: not its auto-repeats.
    if ((key == L'\r' || key == L' ') && !FKeyRepeated) Click();
}

bool QNCustomButton::DialogKey(WORD key, LPARAM keyData)
{
    if (!((key == VK_RETURN && FDefault) || (key == VK_ESCAPE && FCancel))) return false;
    // With Shift, Ctrl or Alt held the key is left to others, so a combination such as Ctrl+Enter
    // does not press the default button.
    if (KeyboardShift() & (ssShift | ssCtrl | ssAlt)) return false;
    // A button that cannot take the focus does not take the key either; it stays free for another
    // control.
    if (!CanFocus()) return false;
    // A held key is taken (it goes to nobody else) but clicked once, at its first press.
    if (!(keyData & RepeatBit)) Click();
    return true;
}

void QNCustomButton::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_KEYDOWN:
    case WM_CHAR:
        // Bit 30 is only at hand in the message, so it is passed to KeyDown and KeyPress through
        // this field. It is cleared right after, so calls that come from elsewhere are not taken
        // for auto-repeats.
        FKeyRepeated = (m.LParam & RepeatBit) != 0;
        QNWindowsControl::WndProc(m);
        FKeyRepeated = false;
        return;
    case CM_WANTSPECIALKEY:
        // Enter on the focused button presses this button, not the form's default one.
        m.Result = m.WParam == VK_RETURN ? 1 : 0;
        return;
    case CM_DIALOGKEY:
        m.Result = DialogKey(WORD(m.WParam), m.LParam) ? 1 : 0;
        return;
    case CM_VISIBLECHANGED:
    case CM_ENABLEDCHANGED:
        // WParam is 0 when the button becomes hidden or disabled; only then is the press dropped.
        // The message still goes on to the base class below.
        if (!m.WParam) DropPress();
        break;
    case WM_CAPTURECHANGED:
        // The base class goes first, so that the test sees the state it leaves after losing the
        // capture.
        QNWindowsControl::WndProc(m);
        if (InteractionState() != QNControlState::Press) FAutoRepeat->SetEnabled(false);
        return;
    default:
        break;
    }
    QNWindowsControl::WndProc(m);
}

// ---- the click ----

void QNCustomButton::Click()
{
    if (IsToggleKind(FButtonKind)) {
        // With AutomaticCheck off the click leaves Checked alone and OnCheck can decide. The
        // colours are refreshed either way, and the flip is written straight to the field so that
        // this happens once rather than again through SetChecked.
        if (FAutomaticCheck) {
            FChecked = !FChecked;
            AccNotify(EVENT_OBJECT_STATECHANGE);
        }
        UpdateColors();
        RedrawIfReady();
        if (OnCheck) OnCheck(this);
    }
    if (FButtonKind == QNButtonKind::Dropdown) {
        if (FDropDown) {
            // The menu is made at least as wide as the button and opens 5 pixels below it: for a
            // height of 35, at y = 40 from the button's top, turned into screen coordinates.
            FDropDown->SetMinimumWidth(Width());
            POINT at{0, Height() + 5};
            if (HandleAllocated()) at = ClientToScreen(at);
            FDropDown->Popup(at.x, at.y);
        }
        // Raised even with no menu assigned, so a handler can show something of its own.
        if (OnDropDown) OnDropDown(this);
    }
    if (FButtonKind == QNButtonKind::Link) {
        if (!FHyperLinkURL.empty()) OpenURL(FHyperLinkURL);
        if (OnOpenLink) OnOpenLink(this);
    }
    // With a duration set the state is always switched on, and a click while it shows starts its
    // time again. With duration 0 no timer would end it, so each click toggles it instead.
    if (FAutoStateToggle) SetStateEnabled(FStateDuration != 0 || !FStateEnabled);
    if (TForm* form = ParentForm()) {
        bool sendModal = true;
        // The flag is passed by reference: a handler that clears it keeps the form's modal result,
        // and so a modal form, as it was.
        if (OnBeforeModalResult) OnBeforeModalResult(this, sendModal);
        if (sendModal) form->SetModalResult(FModalResult);
    }
    // Comes last, so whatever the base class raises runs after the check state, the menu and the
    // modal result have been dealt with, and can still change them.
    QNWindowsControl::Click();
}

// ---- what a screen reader reads ----

long QNCustomButton::AccessibleRole() const
{
    return FButtonKind == QNButtonKind::Link ? ROLE_SYSTEM_LINK : ROLE_SYSTEM_PUSHBUTTON;
}

long QNCustomButton::AccessibleStateExtra() const
{
    long state = 0;
    if (InteractionState() == QNControlState::Press) state |= STATE_SYSTEM_PRESSED;
    // Only toggles report Checked here; on a Normal button the property has no visible effect, so
    // it is not announced. Pressed is added because a checked toggle stays down.
    if (IsToggleKind(FButtonKind) && FChecked) state |= STATE_SYSTEM_CHECKED | STATE_SYSTEM_PRESSED;
    if (FButtonKind == QNButtonKind::Dropdown) {
        state |= STATE_SYSTEM_HASPOPUP;
        // It looks checked (an accent body), so a screen reader reads it so; a click opens the
        // menu and leaves it as it is.
        if (FChecked) state |= STATE_SYSTEM_CHECKED;
    }
    if (FButtonKind == QNButtonKind::Link) state |= STATE_SYSTEM_LINKED;
    if (FDefault) state |= STATE_SYSTEM_DEFAULT;
    return state;
}

std::wstring QNCustomButton::AccessibleDefaultAction() const
{
    // Names what the next click on a toggle leads to, so it changes with Checked.
    if (IsToggleKind(FButtonKind)) return FChecked ? L"Uncheck" : L"Check";
    return L"Press";
}

void QNCustomButton::AccessibleDoDefaultAction()
{
    // Takes the same way as a mouse click, with its events, menu, link and modal result.
    Click();
}

namespace {
class QNButtonAccessible : public Quen::Controls::QNControlAccessible {
public:
    explicit QNButtonAccessible(QNCustomButton& button) noexcept : QNControlAccessible(button), FButton(button) {}
    std::wstring AccName(int) const override
    {
        if (!FButton.AccessibleName().empty()) return FButton.AccessibleName();
        if (!FButton.Caption().empty()) return FButton.Caption();
        if (!FButton.Hint().empty()) return FButton.Hint();
        return FButton.DisplayedText();
    }

private:
    const QNCustomButton& FButton;
};
} // namespace

std::unique_ptr<Quen::Controls::QNControlAccessible> QNCustomButton::CreateAccessibility()
{
    return std::make_unique<QNButtonAccessible>(*this);
}

// ---- the published class ----

const TClassInfo& QNButton::StaticClassInfo()
{
    using C = QNButton;
    using B = QNCustomButton;
    static const TClassInfo info(L"QNButton", &QNCustomButton::StaticClassInfo(), {
        Props::Integer<C>(L"Width", &C::Width, &C::SetWidth, 140),
        Props::Integer<C>(L"Height", &C::Height, &C::SetHeight, 35),
        Props::String<C>(L"Text", &B::Text, &B::SetText, L"Button"),
        Props::Boolean<C>(L"WordWrap", &B::WordWrap, &B::SetWordWrap, true),
        Props::Integer<C>(L"Roundness", &B::Roundness, &B::SetRoundness, 12),
        Props::Boolean<C>(L"AutoWidth", &B::AutoWidth, &B::SetAutoWidth, false),
        Props::Boolean<C>(L"Animation", &B::Animation, &B::SetAnimation, true),
        Props::Enumeration<C>(L"Detail", &B::Detail, &B::SetDetail, {L"None", L"Underline", L"Outline"},
                              QNDetailType::None),
        Props::Boolean<C>(L"LeftAccentPill", &B::LeftAccentPill, &B::SetLeftAccentPill, false),
        Props::Float<C>(L"LineWidth", &B::LineWidth, &B::SetLineWidth, 3.0),
        Props::Object<C>(L"CustomColors", &B::CustomColors),
        Props::Object<C>(L"CustomButtonColors", &B::CustomButtonColors),
        Props::Boolean<C>(L"Checked", &B::Checked, &B::SetChecked, false),
        Props::Boolean<C>(L"ShowText", &B::ShowText, &B::SetShowText, true),
        Props::Object<C>(L"Image", &B::Image),
        Props::Float<C>(L"ImageScale", &B::ImageScale, &B::SetImageScale, 1.25),
        Props::Enumeration<C>(L"ImageLayout", &B::ImageLayout, &B::SetImageLayout,
                              {L"Left", L"Top", L"Right", L"Bottom"}, QNDrawLayout::Left),
        Props::Enumeration<C>(L"LayoutHorizontal", &B::LayoutHorizontal, &B::SetLayoutHorizontal,
                              {L"Beginning", L"Center", L"Ending"}, TLayout::Center),
        Props::Enumeration<C>(L"LayoutVertical", &B::LayoutVertical, &B::SetLayoutVertical,
                              {L"Beginning", L"Center", L"Ending"}, TLayout::Center),
        Props::Enumeration<C>(L"ButtonKind", &B::ButtonKind, &B::SetButtonKind,
                              {L"Normal", L"Accent", L"Toggle", L"FlatToggle", L"Dropdown", L"Link", L"Flat"},
                              QNButtonKind::Normal),
        Props::Boolean<C>(L"AutomaticCursorPointer", &B::AutomaticCursorPointer, &B::SetAutomaticCursorPointer, true),
        Props::String<C>(L"HyperLinkURL", &B::HyperLinkURL, &B::SetHyperLinkURL),
        Props::Component<C, TPopupMenuBase>(L"DropDown", &B::DropDown, &B::SetDropDown),
        Props::Integer<C>(L"Margin", &B::Margin, &B::SetMargin, 0),
        Props::Boolean<C>(L"RepeatWhenPressed", &B::RepeatWhenPressed, &B::SetRepeatWhenPressed, false),
        Props::Boolean<C>(L"AutomaticCheck", &B::AutomaticCheck, &B::SetAutomaticCheck, true),
        Props::String<C>(L"StateText", &B::StateText, &B::SetStateText),
        Props::Object<C>(L"StateImage", &B::StateImage),
        Props::Boolean<C>(L"StateEnabled", &B::StateEnabled, &B::SetStateEnabled, false),
        Props::Integer<C>(L"StateDuration", &B::StateDuration, &B::SetStateDuration, 1000),
        Props::Boolean<C>(L"AutoStateToggle", &B::AutoStateToggle, &B::SetAutoStateToggle, false),
        Props::Boolean<C>(L"Default", &B::Default, &B::SetDefault, false),
        Props::Boolean<C>(L"Cancel", &B::Cancel, &B::SetCancel, false),
        Props::Integer<C>(L"ModalResult", &B::ModalResult, &B::SetModalResult, 0),
        Props::Event<C>(L"OnCheck", &B::OnCheck),
        Props::Event<C>(L"OnOpenLink", &B::OnOpenLink),
        Props::Event<C>(L"OnDropDown", &B::OnDropDown),
        Props::Event<C>(L"OnBeforeModalResult", &B::OnBeforeModalResult),
    }, [](TComponent* owner) { return new QNButton(owner); });
    return info;
}

} // namespace Quen::Button
