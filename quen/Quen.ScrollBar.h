// The kit's scroll bar: a rounded track with a rounded thumb and an arrow button at each end. It
// rests minimised (a half-thickness thumb, no arrows, the track faded out) and expands with a fade
// while the pointer is over it. Its value is a 64-bit integer between Min and Max; every change is
// reported through OnChangeValue, and those the user makes (thumb drag, arrow buttons, the keys
// "-" and "+") also through OnChange, so that an owner can tell user scrolling from its own.
// The geometry (thumb, buttons, drag mapping) is worked out by pure functions, tested as tables.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <windows.h>
#include "Quen.Colors.h"
#include "Quen.Controls.h"
#include "Quen.Types.h"

namespace Platform { class TTimer; }
namespace Quen::Animation::Component { class QNIntAnim; }

namespace Quen::ScrollBar {

using Quen::Colors::TColor;
using Quen::Types::QNOrientation;

// ---- Geometry (pure) ----------------------------------------------------------------------------

// Where value V lies in Min..Max as a fraction: a := V - Min, b := Max - Min; a negative a moves
// both up by |a|; a / b, or 0 when b is 0.
double ScrollbarPercentage(int64_t V, int64_t Min, int64_t Max) noexcept;

// What the layout of a bar depends on.
struct QNScrollbarMetrics {
    RECT Client{};                         // the track
    QNOrientation Orientation = QNOrientation::Vertical;
    bool EnableButtons = true;
    int SliderSpacing = 3;                 // the thumb's inset inside the track
    int CustomSize = 0;                    // a fixed thumb length; 0 for automatic
    int PageSize = 1;                      // the visible amount, in value units
    int64_t Value = 0, Min = 0, Max = 100;
};

struct QNScrollbarLayout {
    RECT Track{};
    RECT Thumb{};
    RECT Button1{}, Button2{};             // at the start (left or top) and at the end
    int FreeTrack = 0;                     // the length the thumb moves in, its own length included
    int ThumbLength = 0;
    int Roundness = 0;                     // half the track's thickness
    int SliderSize = 0;                    // the thumb's thickness while minimised
};

// The thumb is CustomSize long when that is set, else PageSize / (Max - Min) of the free track
// (at least 20) for a page size of 2 or more, else 40; it never gets longer than the free track,
// so it stays inside the track however short the bar is and whatever the page size.
QNScrollbarLayout LayoutScrollbar(const QNScrollbarMetrics& metrics) noexcept;

// The value a thumb drag gives at pointer coordinate p along a track that starts at trackStart
// and is trackLength long, with a thumb of thumbLength: Min + Round((p - trackStart - thumb / 2)
// / (trackLength - thumb) x (Max - Min)), kept inside Min..Max. With Min = Max it is Min; when the
// thumb fills the track there is nothing to drag and current is kept.
int64_t ScrollbarDragValue(int p, int trackStart, int trackLength, int thumbLength, int64_t Min, int64_t Max,
                           int64_t current) noexcept;

// ---- The control --------------------------------------------------------------------------------

class QNScrollbar : public Quen::Controls::QNWindowsControl {
    PLATFORM_CLASS_INFO
public:
    explicit QNScrollbar(Platform::TComponent* owner);
    ~QNScrollbar() override;

    int64_t Value() const noexcept { return FValue; }
    void SetValue(int64_t value);
    int64_t Min() const noexcept { return FMin; }
    // Raises Max and Value to at least the new Min.
    void SetMin(int64_t value);
    int64_t Max() const noexcept { return FMax; }
    // Lowers Value, and Min too, to at most the new Max: the range is never inverted.
    void SetMax(int64_t value);
    // Values of 0 or less are ignored.
    int SmallChange() const noexcept { return FSmallChange; }
    void SetSmallChange(int value);
    int PageSize() const noexcept { return FPageSize; }
    void SetPageSize(int value);
    QNOrientation Orientation() const noexcept { return FOrientation; }
    // Turning the bar keeps its left and top and swaps its width and height.
    void SetOrientation(QNOrientation value);
    bool Minimised() const noexcept { return FMinimised; }
    void SetMinimised(bool value);
    bool AutoMinimise() const noexcept { return FAutoMinimise; }
    void SetAutoMinimise(bool value) noexcept { FAutoMinimise = value; }
    bool Animation() const noexcept { return FAnimation; }
    void SetAnimation(bool value) noexcept { FAnimation = value; }
    bool EnableButtons() const noexcept { return FEnableButtons; }
    void SetEnableButtons(bool value);
    // A fixed thumb length (0: automatic), kept at 96 dpi; only lengths shorter than the bar
    // (along its track) are taken.
    int CustomScrollbarSize() const noexcept { return FCustomScrollBarHeight; }
    void SetCustomScrollbarSize(int value);
    bool PreferLeftSide() const noexcept { return FPreferLeftSide; }
    void SetPreferLeftSide(bool value) noexcept { FPreferLeftSide = value; }
    Quen::Colors::QNCompleteColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    const Quen::Colors::QNCompleteColorSet& DrawColors() const noexcept { return *FDrawColors; }

    double GetPercentageCustom(int64_t V) const noexcept { return ScrollbarPercentage(V, FMin, FMax); }
    double GetPercentage() const noexcept { return GetPercentageCustom(FValue); }

    // The rectangles of the last layout, in the bar's coordinates.
    RECT TrackRect() const noexcept { return DrawRect; }
    RECT ThumbRect() const noexcept { return SliderRect; }
    RECT Button1Rect() const noexcept { return Button1; }
    RECT Button2Rect() const noexcept { return Button2; }
    int ThumbLength() const noexcept { return FScrollBarHeight; }
    // Where the thumb is drawn now: thinner while minimised.
    RECT VisibleThumbRect() const noexcept;
    // The track's fade between minimised (0) and expanded (255).
    int TrackFade() const noexcept;
    bool Dragging() const noexcept { return FPressInitiated; }
    bool Repeating() const noexcept;

    TColor Background() override;

    // After changes the user made.
    Platform::TNotifyEvent OnChange;
    // After every change of Value.
    Platform::TNotifyEvent OnChangeValue;

protected:
    // Screen readers read its value.
    std::unique_ptr<Quen::Controls::QNControlAccessible> CreateAccessibility() override;
    void PaintBuffer() override;
    void UpdateRects() override;
    void UpdateColors() override;
    void ScaleChanged(double Scaling) override;
    void InteractionStateChanged(Quen::Colors::QNControlState state) override;
    void Loaded() override;
    void BeforeDestruction() override;
    void WndProc(Platform::TMessage& message) override;
    void MouseDown(Platform::TMouseButton button, Platform::TShiftState shift, int x, int y) override;
    void MouseMove(Platform::TShiftState shift, int x, int y) override;
    void MouseUp(Platform::TMouseButton button, Platform::TShiftState shift, int x, int y) override;
    long AccessibleRole() const override { return ROLE_SYSTEM_SCROLLBAR; }

    // A change the user made: Value (clamped, OnChangeValue), then OnChange.
    void UserChange(int64_t value);

private:
    // Stores and clamps a value; the event and the redraw follow when it changed.
    void ChangeValue(int64_t value);
    // Stores the state and starts the track's fade; false when it did not change.
    bool ApplyMinimised(bool value);
    void ArrowStep();
    // The arrow buttons under the pointer; true when that changed.
    bool UpdateHotSpots(int x, int y);
    // Ends a drag and the arrow repeat (the button went up, or the capture went elsewhere).
    void EndPress();
    void ApplyCustomSize(int value);

    RECT DrawRect{};
    RECT SliderRect{};
    RECT Button1{}, Button2{};
    QNOrientation FOrientation = QNOrientation::Vertical;
    int FRoundness = 0;
    int64_t FValue = 0, FMin = 0, FMax = 100;
    int FSmallChange = 1;
    int FScrollBarHeight = 90;
    int FCustomScrollBarHeight = 0;
    double FCustomDesign = 0;              // FCustomScrollBarHeight at 96 dpi
    double FScale = 1.0;                   // the bar's scale against its design
    int FPageSize = 1;
    int FSliderSpacing = 3;
    bool FEnableButtons = true;
    Platform::TOwnedPtr<Platform::TTimer> FRepeater;
    bool FAutoMinimise = true;
    int FSliderSize = 0;
    bool FMinimised = true;
    bool FPreferLeftSide = false;
    bool FAnimation = true;
    Platform::TOwnedPtr<Quen::Animation::Component::QNIntAnim> FAnim;   // the track's fade
    bool FPressInitiated = false;
    std::unique_ptr<Quen::Colors::QNCompleteColorSets> FCustomColors;
    std::unique_ptr<Quen::Colors::QNCompleteColorSet> FDrawColors;
    bool Contains1 = false, Contains2 = false;
};

// The draw list's bars: never a tab stop (the list itself takes the keys).
class QNDrawListScrollBar : public QNScrollbar {
    PLATFORM_CLASS_INFO
public:
    explicit QNDrawListScrollBar(Platform::TComponent* owner);
};

} // namespace Quen::ScrollBar
