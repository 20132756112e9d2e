// The kit's check box: a box drawn with glyphs of the theme's icon font, a caption beside, above
// or below it, an optional picture, and three states (checked, unchecked, grayed). Checking draws
// the tick as two growing strokes and graying a growing dash, on the UI thread's frame clock.
// A click, Space or Enter toggles it, and so does a screen reader's default action.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "FrameClock.h"
#include "Quen.Colors.h"
#include "Quen.Controls.h"
#include "Quen.Types.h"

namespace Quen::CheckBox {

using Quen::Colors::TColor;
using Quen::Types::QNCheckBoxState;
using Quen::Types::QNDrawLayout;
using Quen::Types::TLayout;

// ---- What the control works out (pure) -----------------------------------------------------------

// Where the box, the caption and the picture go inside the client rectangle: IconSize is the box's
// size, ImageSize the picture's (0 without one), Spacing the gap unit; the caption is aligned by
// TextLayout.
struct QNCheckBoxRects {
    RECT Icon{};
    RECT Text{};
    RECT Image{};
    TLayout TextLayout = TLayout::Beginning;
};
QNCheckBoxRects CheckBoxLayout(const RECT& client, QNDrawLayout layout, int iconSize, int imageSize,
                               int spacing) noexcept;

// The state a user's toggle leads to: with AllowGrayed Unchecked, Checked, Grayed in turn; without
// it Unchecked to Checked and everything else to Unchecked.
QNCheckBoxState NextUserState(QNCheckBoxState state, bool allowGrayed) noexcept;
// Whether a change is drawn growing (Unchecked to Checked, Checked to Grayed).
bool AnimatedChange(QNCheckBoxState from, QNCheckBoxState to) noexcept;

// The tick and the dash grow over this time; the status goes from 0 to 100.
constexpr int StateAnimationMs = 200;
int AnimationStatusAt(int64_t elapsedUs) noexcept;

// A stroke of the tick or the dash.
struct QNStroke {
    POINT From{};
    POINT To{};
    bool operator==(const QNStroke& o) const noexcept
    {
        return From.x == o.From.x && From.y == o.From.y && To.x == o.To.x && To.y == o.To.y;
    }
};
// The box rectangle made square: moved by half the difference of its sides, as high as it is wide.
RECT SquareBox(const RECT& box) noexcept;
// The line from a to the point a fraction of the way to b (each coordinate rounded).
QNStroke PartOfStroke(POINT a, POINT b, double fraction) noexcept;
// The tick's strokes in a square box at an animation status (0 to 100): the short one grows up
// to status 50, the long one after it; none at 0.
std::vector<QNStroke> CheckMarkStrokes(const RECT& square, int status) noexcept;
// The grayed state's dash in a square box at an animation status; nothing at 0.
std::vector<QNStroke> DashStrokes(const RECT& square, int status) noexcept;

// The default action a screen reader offers: "Check" for an unchecked box, "Uncheck" otherwise.
std::wstring CheckBoxDefaultAction(QNCheckBoxState state);

// ---- The control -------------------------------------------------------------------------------------

class QNCheckBox : public Quen::Controls::QNWindowsControl {
    PLATFORM_CLASS_INFO
public:
    explicit QNCheckBox(Platform::TComponent* owner);
    ~QNCheckBox() override;

    QNCheckBoxState State() const noexcept { return FState; }
    void SetState(QNCheckBoxState value);
    // True unless Unchecked (a grayed box reads as checked).
    bool Checked() const noexcept { return FState != QNCheckBoxState::Unchecked; }
    void SetChecked(bool value);
    bool AllowGrayed() const noexcept { return FAllowGrayed; }
    // Turning it off makes a grayed box Unchecked at once, without events.
    void SetAllowGrayed(bool value);
    // The box's size as a multiple of the caption's line height; not finite or negative is ignored.
    float IconScale() const noexcept { return FIconScale; }
    void SetIconScale(float value);
    // The picture's size as a multiple of the caption's line height; the same values are ignored.
    float ImageScale() const noexcept { return FImageScale; }
    void SetImageScale(float value);
    // Pixels, kept at 96 dpi like the control's other sizes.
    int TextSpacing() const noexcept { return FTextSpacing; }
    void SetTextSpacing(int value);
    const std::wstring& Text() const noexcept { return FText; }
    void SetText(const std::wstring& value);
    bool WordWrap() const noexcept { return FWordWrap; }
    void SetWordWrap(bool value);
    // On: a caption that wraps to more lines than one grows the check box's height by those
    // lines (the room around the caption stays as the given height has it for one line); the
    // given height comes back once the caption fits one line again. Off by default.
    bool AutoHeight() const noexcept { return FAutoHeight; }
    void SetAutoHeight(bool value);
    Quen::Controls::QNIconSelect* Image() const noexcept { return FImage.get(); }
    QNDrawLayout Layout() const noexcept { return FLayout; }
    void SetLayout(QNDrawLayout value);
    bool AnimationEnabled() const noexcept { return FAnimationEnabled; }
    void SetAnimationEnabled(bool value) noexcept { FAnimationEnabled = value; }
    bool AutomaticCursorPointer() const noexcept { return FAutomaticMouseCursor; }
    void SetAutomaticCursorPointer(bool value) noexcept { FAutomaticMouseCursor = value; }
    Quen::Colors::QNColorSets* CustomColors() const noexcept { return FCustomColors.get(); }

    // After a user's toggle (click, key, default action).
    Platform::TNotifyEvent OnChange;
    // After every change of State.
    Platform::TNotifyEvent OnChangeValue;

    // What is shown now.
    const Quen::Colors::QNCompleteColorSet& DrawColors() const noexcept { return *FDrawColors; }
    const Quen::Colors::QNSingleColorStateSet& IconColors() const noexcept { return *FIconAccentColors; }
    const QNCheckBoxRects& Rects() const noexcept { return FRects; }
    // 0 to 100: how far the tick or the dash has grown.
    int AnimationStatus() const noexcept { return FAnimationStatus; }
    bool Animating() const noexcept { return FAnimateClock.Active(); }

    TColor Background() override;

protected:
    void PaintBuffer() override;
    void UpdateRects() override;
    void UpdateColors() override;
    void ScaleChanged(double Scaling) override;
    void WndProc(Platform::TMessage& message) override;
    void MouseMove(Platform::TShiftState shift, int x, int y) override;
    void Click() override;
    void BeforeDestruction() override;

    long AccessibleRole() const override { return ROLE_SYSTEM_CHECKBUTTON; }
    long AccessibleStateExtra() const override;
    std::wstring AccessibleDefaultAction() const override { return CheckBoxDefaultAction(FState); }
    void AccessibleDoDefaultAction() override { UserToggle(); }

private:
    // A toggle by the user: the next state, then OnChange. Nothing while disabled.
    void UserToggle();
    void AnimationFrame(int64_t now);
    void StopAnimation() noexcept;
    int TextLineHeight();
    Quen::Types::QNTextFlags CaptionFlags() const noexcept;
    QNCheckBoxRects LayOut();

    RECT DrawRect{};
    QNCheckBoxRects FRects;
    float FIconScale = 0.5f;
    bool FAllowGrayed = false;
    QNCheckBoxState FState = QNCheckBoxState::Unchecked;
    int FTextSpacing = 6;
    double FTextSpacingDesign = 6;        // at 96 dpi
    double FScale = 1.0;                  // the control's scale against its design
    std::unique_ptr<Quen::Colors::QNColorSets> FCustomColors;
    std::unique_ptr<Quen::Colors::QNSingleColorStateSet> FIconAccentColors;
    std::wstring FText;
    bool FAutomaticMouseCursor = false;
    std::unique_ptr<Quen::Colors::QNCompleteColorSet> FDrawColors;
    bool FWordWrap = true;
    bool FAutoHeight = false;
    bool FAnimationEnabled = true;
    int FAnimationStatus = 100;
    std::unique_ptr<Quen::Controls::QNIconSelect> FImage;
    float FImageScale = 1.5f;
    QNDrawLayout FLayout = QNDrawLayout::Left;

    // The growing tick or dash on the frame clock, subscribed only while it grows.
    Platform::TFrameClock::TSubscription FAnimateClock;
    int64_t FAnimateStart = 0;
};

} // namespace Quen::CheckBox
