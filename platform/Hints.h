// The application's hint windows: when the pointer rests over a windowed control that has a
// hint there (TControl::HintAt: ShowHint with hint text, on the control or the nearest parent
// that has one; a form's caption buttons have theirs), a small top-level window of the
// registered hint class shows the text below the pointer. It is sized by the window's
// CalcHintRect, never takes the activation or the mouse, and goes when the pointer leaves the
// control (or the part of it the hint belongs to), on a click, a key or the wheel, and after
// HintHidePause. A program gives its own look by registering a class of its own
// (SetHintWindowClass).
#pragma once
#include <functional>
#include <string>
#include "Controls.h"

namespace Platform {

class THintWindow : public TCustomControl {
    PLATFORM_CLASS_INFO
public:
    explicit THintWindow(TComponent* owner);

    // The window rectangle (origin 0, 0) the text needs, at most MaxWidth wide for its text.
    virtual RECT CalcHintRect(int MaxWidth, const std::wstring& AHint);
    // Shows AHint at rect (screen coordinates) without activating anything.
    virtual void ActivateHint(const RECT& rect, const std::wstring& AHint);
    void HideHint();

protected:
    // The extent of AHint wrapped within MaxWidth in the window's font, measured on the window's
    // own surface (the window is made, hidden, when it does not exist yet); origin 0, 0.
    RECT MeasureHintText(int MaxWidth, const std::wstring& AHint);
    // A top-most tool popup with a thin border and a drop shadow.
    void CreateParams(TCreateParams& params) override;
    void WndProc(TMessage& message) override;
    // The info colours and the text.
    void Paint() override;
    // The frame; the base lets the system draw the border.
    virtual void NCPaint();
};

using THintWindowClass = std::function<THintWindow*(TComponent* owner)>;

struct THintSettings {
    int HintPause = 500;         // ms the pointer rests before the hint shows
    int HintHidePause = 2500;    // ms a hint stays while the pointer keeps still
    int HintMaxWidth = 300;      // the width CalcHintRect gets
};

class THints {
public:
    THints();
    THints(const THints&) = delete;
    THints& operator=(const THints&) = delete;
    ~THints();

    // The class of the next hint window made (the shown one stays until it goes).
    void SetHintWindowClass(THintWindowClass make);
    // Whether a class was registered other than the platform's own.
    bool HasHintWindowClass() const noexcept { return bool(FMake); }
    THintSettings& Settings() noexcept { return FSettings; }
    // The window on the screen now, or nullptr.
    THintWindow* Shown() const noexcept;

    // The application's loop shows every message here before dispatch.
    void Observe(const MSG& msg);
    // Shows the hint of the control under the pointer at once (tests; the pause is the timer).
    void ShowNow();
    void Cancel();

private:
    // The pointer still rests where the hint in hand belongs (the same control and hint).
    bool StillUnderPointer() const;
    struct State;
    std::unique_ptr<State> F;
    THintWindowClass FMake;
    THintSettings FSettings;
};

THints& Hints();

} // namespace Platform
