// The custom title bar of a form, the panel that hosts controls inside it, and the glass frame.
//
// With the custom title bar on, the form's client area reaches over the caption (WM_NCCALCSIZE
// keeps only the side and bottom borders) and the form draws the caption itself: background,
// icon, text and the caption buttons (close, and minimise and maximise when the border icons
// have them) in colours of its own, with hover and press states. Hit testing gives Windows the
// caption to drag, the top edge to size (sizeable borders) and keeps the caption buttons as
// client area, where the title bar tracks the mouse itself. Without a window manager (Wine under
// Xvfb) nothing else draws a caption or a frame, so this one must work alone; with the desktop
// window manager it is drawn the same way.
//
// A TTitleBarPanel placed in the title bar (its Control) covers the caption left of the caption
// buttons: it paints the caption text and icon when the title bar asks for them, hosts child
// controls, and carries extra caption buttons of its own (CustomButtons). Its free area lets the
// mouse through to the form, so the caption stays draggable.
//
// Sizes are kept at 96 dpi (caption buttons 46 pixels wide, glyphs 10, the title bar's height)
// and shown at the form's scale (its PixelsPerInch), rounded.
#pragma once
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Controls.h"

namespace Platform {

class TForm;
class TTitleBarPanel;

// The caption buttons the title bar draws.
enum class TCaptionButton { None, Minimize, Maximize, Close };
enum class TCaptionButtonState { Normal, Hover, Pressed, Inactive, Disabled };

class TTitleBar : public TPersistent {
    PLATFORM_CLASS_INFO
public:
    explicit TTitleBar(TForm* form);   // the form owns the title bar
    TTitleBar(const TTitleBar&) = delete;
    TTitleBar& operator=(const TTitleBar&) = delete;

    // Switching it on or off keeps the form's client size (the caption joins or leaves it).
    bool Enabled() const noexcept { return FEnabled; }
    void SetEnabled(bool on);
    // The panel shown in the title bar (a child of the form; not owned).
    TTitleBarPanel* Control() const noexcept { return FControl; }
    void SetControl(TTitleBarPanel* panel);
    // The height used while SystemHeight is off (kept at 96 dpi, shown at the form's scale);
    // setting it sizes the control too.
    int Height() const noexcept;
    void SetHeight(int height);
    // On: the height of the system's caption (the control keeps its own height).
    bool SystemHeight() const noexcept { return FSystemHeight; }
    void SetSystemHeight(bool on);
    // On: where the desktop window manager draws caption buttons (composition on), it does;
    // elsewhere the title bar draws them anyway.
    bool SystemButtons() const noexcept { return FSystemButtons; }
    void SetSystemButtons(bool on);
    // On: the system's window colours instead of the colours below.
    bool SystemColors() const noexcept { return FSystemColors; }
    void SetSystemColors(bool on);
    bool ShowCaption() const noexcept { return FShowCaption; }
    void SetShowCaption(bool on);
    bool ShowIcon() const noexcept { return FShowIcon; }
    void SetShowIcon(bool on);

#define PLATFORM_TITLEBAR_COLOR(name, index)                                                       \
    TColor name() const noexcept { return FColors[index]; }                                       \
    void Set##name(TColor color) { SetColorAt(index, color); }
    PLATFORM_TITLEBAR_COLOR(BackgroundColor, 0)
    PLATFORM_TITLEBAR_COLOR(ForegroundColor, 1)
    PLATFORM_TITLEBAR_COLOR(InactiveBackgroundColor, 2)
    PLATFORM_TITLEBAR_COLOR(InactiveForegroundColor, 3)
    PLATFORM_TITLEBAR_COLOR(ButtonBackgroundColor, 4)
    PLATFORM_TITLEBAR_COLOR(ButtonForegroundColor, 5)
    PLATFORM_TITLEBAR_COLOR(ButtonHoverBackgroundColor, 6)
    PLATFORM_TITLEBAR_COLOR(ButtonHoverForegroundColor, 7)
    PLATFORM_TITLEBAR_COLOR(ButtonPressedBackgroundColor, 8)
    PLATFORM_TITLEBAR_COLOR(ButtonPressedForegroundColor, 9)
    PLATFORM_TITLEBAR_COLOR(ButtonInactiveBackgroundColor, 10)
    PLATFORM_TITLEBAR_COLOR(ButtonInactiveForegroundColor, 11)
#undef PLATFORM_TITLEBAR_COLOR
    static constexpr int ColorCount = 12;

    void Assign(const TPersistent& source) override;

    // ---- what is in use now ----
    // The caption's height in pixels; 0 while the title bar is off.
    int CurrentHeight() const;
    // The height of the system's caption for the form's border style.
    int SystemCaptionHeight() const;
    // Whether the window is the active one (inactive colours otherwise).
    bool Active() const noexcept { return FActive; }
    // The caption buttons shown, left to right.
    std::vector<TCaptionButton> VisibleButtons() const;
    // Where a caption button is, in the form's client coordinates (empty when not shown).
    RECT ButtonRect(TCaptionButton button) const;
    // The width of all caption buttons together (0 when the title bar does not draw them).
    int ButtonsWidth() const;
    // The caption button at a client point, or None.
    TCaptionButton ButtonAt(POINT client) const;
    // Grey and out of use: the maximise box of a form whose border icons lack it (and the other
    // way round), as Windows shows them.
    bool ButtonEnabled(TCaptionButton button) const;
    TCaptionButton HotButton() const noexcept { return FHot; }
    TCaptionButton PressedButton() const noexcept { return FPressed; }
    TCaptionButtonState ButtonState(TCaptionButton button) const;
    // What a screen reader and the button's tooltip call a caption button: "Close", "Minimize",
    // "Maximize" ("Restore" while the window is maximised) unless set otherwise (a program sets
    // the words of its language).
    std::wstring ButtonName(TCaptionButton button) const;
    void SetButtonName(TCaptionButton button, const std::wstring& name);
    // Does what a click on the caption button does (nothing for one that is grey).
    void Press(TCaptionButton button);
    TColor CurrentBackground() const;
    TColor CurrentForeground() const;
    // The background and glyph colours of a caption button in a state.
    void ButtonColors(TCaptionButton button, TCaptionButtonState state, TColor& background, TColor& glyph) const;
    // The hit-test code of a client point inside the caption (HTCAPTION, HTTOP..., HTCLIENT
    // over the caption buttons), or HTNOWHERE when the point is not in the caption.
    int HitTest(POINT client) const;
    // A value at 96 dpi shown at the form's DPI.
    int Scale(int value) const;

    // ---- drawing (the form and its panel) ----
    // The caption icon and text inside area (of the form's client coordinates), as asked.
    void PaintCaption(TCanvas& canvas, const RECT& area) const;
    // The whole caption strip: background, caption (when no control covers it), buttons.
    void Paint(TCanvas& canvas) const;
    void Invalidate() const;

    // ---- the form's side ----
    // The title bar's share of the form's messages; true when it handled one completely.
    bool HandleMessage(TMessage& message);
    // Puts the control in the caption, left of the caption buttons.
    void PlaceControl();
    // The frame the window keeps around its client area while the title bar is on.
    RECT FrameInsets(DWORD style, DWORD exStyle, bool maximized) const;
    // The control is going away.
    void ControlDestroying(TTitleBarPanel* panel) noexcept;

private:
    void SetColorAt(int index, TColor color);
    void Changed(bool frame);
    void SetHot(TCaptionButton button);
    void Execute(TCaptionButton button);
    bool SystemButtonsShown() const;
    bool Sizeable() const;

    TForm* FForm;                         // not owned
    TTitleBarPanel* FControl = nullptr;   // not owned: a child of the form
    bool FEnabled = false;
    double FDesignHeight = 31;   // at 96 dpi
    bool FSystemHeight = true;
    bool FSystemButtons = true;
    bool FSystemColors = true;
    bool FShowCaption = true;
    bool FShowIcon = true;
    TColor FColors[ColorCount];
    bool FActive = true;
    TCaptionButton FHot = TCaptionButton::None;
    TCaptionButton FPressed = TCaptionButton::None;
    std::wstring FButtonNames[3] = {L"Minimize", L"Maximize", L"Close"};   // by TCaptionButton - 1
};

// The glass frame: the window manager's frame extended into the client area by margins, or over
// all of it (a sheet of glass), where the system backdrop shows through. Applied through the DWM
// facade whenever it changes and when the window is made.
class TGlassFrame : public TPersistent {
    PLATFORM_CLASS_INFO
public:
    explicit TGlassFrame(TForm* form);   // the form owns the glass frame
    bool Enabled() const noexcept { return FEnabled; }
    void SetEnabled(bool on);
    bool SheetOfGlass() const noexcept { return FSheetOfGlass; }
    void SetSheetOfGlass(bool on);
    int Left() const noexcept { return FLeft; }
    int Top() const noexcept { return FTop; }
    int Right() const noexcept { return FRight; }
    int Bottom() const noexcept { return FBottom; }
    void SetLeft(int v) { Change(FLeft, v); }
    void SetTop(int v) { Change(FTop, v); }
    void SetRight(int v) { Change(FRight, v); }
    void SetBottom(int v) { Change(FBottom, v); }
    // Whether the frame covers the client area where composition shows it (the form paints
    // black there so that the backdrop comes through).
    bool FrameExtended() const;
    // Whether a client point lies on the glass.
    bool IsOnGlass(const RECT& client, POINT point) const;
    void Assign(const TPersistent& source) override;
    // Tells the window manager; called when the window is made and after every change.
    void Apply() const;

private:
    void Change(int& field, int value);
    TForm* FForm;   // not owned
    bool FEnabled = false;
    bool FSheetOfGlass = false;
    int FLeft = 0, FTop = 0, FRight = 0, FBottom = 0;
};

// An extra caption button of a title-bar panel: drawn by the panel at its right end, in order.
class TTitleBarCustomButton : public TPersistent {
    PLATFORM_CLASS_INFO
public:
    TTitleBarCustomButton() = default;
    // A glyph (or short text) drawn in the panel's font; OnPaint may draw instead.
    const std::wstring& Caption() const noexcept { return FCaption; }
    void SetCaption(const std::wstring& caption) { FCaption = caption; Changed(); }
    const std::wstring& Hint() const noexcept { return FHint; }
    void SetHint(const std::wstring& hint) { FHint = hint; }
    // At 96 dpi.
    int Width() const noexcept { return FWidth; }
    void SetWidth(int width) { FWidth = std::max(width, 0); Changed(); }
    bool Visible() const noexcept { return FVisible; }
    void SetVisible(bool on) { FVisible = on; Changed(); }
    bool Enabled() const noexcept { return FEnabled; }
    void SetEnabled(bool on) { FEnabled = on; Changed(); }
    void Assign(const TPersistent& source) override { AssignProperties(source); }

    TNotifyEvent OnClick;
    // Draws the button instead of its caption; the background is already painted.
    std::function<void(TObject* Sender, TCanvas& Canvas, const RECT& Rect, TCaptionButtonState State)> OnPaint;
    TNotifyEvent OnChange;

private:
    void Changed() { if (OnChange) OnChange(this); }
    std::wstring FCaption, FHint;
    int FWidth = 46;
    bool FVisible = true;
    bool FEnabled = true;
};

class TTitleBarButtons : public TPersistent {
    PLATFORM_CLASS_INFO
public:
    int Count() const noexcept { return int(FItems.size()); }
    TTitleBarCustomButton* Items(int index) const { return FItems.at(size_t(index)).get(); }
    TTitleBarCustomButton* Add();
    void Delete(int index);
    void Clear();
    void Assign(const TPersistent& source) override;
    TNotifyEvent OnChange;

private:
    std::vector<std::unique_ptr<TTitleBarCustomButton>> FItems;
};

class TTitleBarPanel : public TCustomControl {
    PLATFORM_CLASS_INFO
public:
    explicit TTitleBarPanel(TComponent* owner);
    ~TTitleBarPanel() override;

    TTitleBarButtons* CustomButtons() const noexcept { return FCustomButtons.get(); }
    // The title bar of the form the panel is on, when the panel is that title bar's control.
    TTitleBar* TitleBar() const noexcept;
    // Where a custom button is, in the panel's coordinates (empty when hidden).
    RECT CustomButtonRect(int index) const;
    int CustomButtonAt(POINT point) const;
    int HotButton() const noexcept { return FHot; }
    int PressedButton() const noexcept { return FPressed; }

    // Fires after the panel painted itself; draw on Canvas().
    TNotifyEvent OnPaint;

protected:
    void Paint() override;
    // Paints from its own state: a form can show it before its window exists.
    bool PaintsWithoutWindow() const noexcept override { return true; }
    void WndProc(TMessage& message) override;
    void BeforeDestruction() override;

private:
    int Scale(int value) const;
    void SetHot(int index);
    std::unique_ptr<TTitleBarButtons> FCustomButtons;
    int FHot = -1;
    int FPressed = -1;
};

} // namespace Platform
