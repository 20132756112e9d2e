// Controls: each windowed control has its own HWND (created on demand, owned by the control,
// object pointer in GWLP_USERDATA from WM_NCCREATE), a parent and children in z-order, bounds,
// visibility, enabling, hint, focus and tab order, alignment with margins, and one virtual
// window procedure that dispatches messages to a few overridable hooks. Graphic controls have
// no window: they paint onto their parent's surface.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>
#include "Components.h"
#include "Graphics.h"
#include "Handles.h"

namespace Platform {

// Notifications of the framework, delivered through WndProc by Perform (never posted).
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 0x0B;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 0x0C;
constexpr UINT CM_COLORCHANGED = CM_BASE + 0x0D;
constexpr UINT CM_FONTCHANGED = CM_BASE + 0x0E;
constexpr UINT CM_MOUSEENTER = CM_BASE + 0x13;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 0x14;
constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 0x19;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 0x1A;
// Posted by a form that painted its first frame itself: the windows of its controls are made now.
constexpr UINT CM_MAKECONTROLWINDOWS = CM_BASE + 0x40;
// Dialog keys (Enter, Esc) in two steps before dispatch. First the focused control is asked
// (CM_WANTSPECIALKEY) whether it handles the key itself: a non-zero Result keeps the key for it.
// Otherwise its form offers the key (CM_DIALOGKEY) to the controls of its tree in turn, until one
// sets a non-zero Result (it took the key, which then goes no further). Both carry the key in
// WParam and the key message's LParam (bit 30 set: an auto-repeated key) in LParam.
constexpr UINT CM_DIALOGKEY = CM_BASE + 0x06;
constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 0x36;
// A key message offered to the focused control before dispatch; a non-zero Result keeps it
// from the window (focus navigation uses it).
constexpr UINT CN_KEYDOWN = 0xBD00;
constexpr UINT CN_KEYUP = 0xBD01;

struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

enum TShiftFlags : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
using TShiftState = unsigned;
enum class TMouseButton { Left, Right, Middle };
enum class TAlign { None, Top, Bottom, Left, Right, Client };
enum class TCursor { Default, Arrow, Hand, IBeam, Wait, Cross, SizeWE, SizeNS, No };

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
// A typed character (WM_CHAR); setting Key to 0 swallows it.
using TKeyPressEvent = std::function<void(TObject* Sender, wchar_t& Key)>;

// Space kept around an aligned control when its AlignWithMargins is on.
class TMargins : public TPersistent {
    PLATFORM_CLASS_INFO
public:
    TMargins() = default;
    // Shows the margins at ppi: each value is kept at 96 dpi and derived by rounding.
    void ScaleToPixelsPerInch(int ppi);
    int Left() const noexcept { return FLeft; }
    int Top() const noexcept { return FTop; }
    int Right() const noexcept { return FRight; }
    int Bottom() const noexcept { return FBottom; }
    void SetLeft(int v) { Change(FLeft, v); }
    void SetTop(int v) { Change(FTop, v); }
    void SetRight(int v) { Change(FRight, v); }
    void SetBottom(int v) { Change(FBottom, v); }
    void SetBounds(int left, int top, int right, int bottom);
    void Assign(const TPersistent& source) override;
    TNotifyEvent OnChange;

private:
    void Change(int& field, int value);
    int FLeft = 3, FTop = 3, FRight = 3, FBottom = 3;
    int FPixelsPerInch = 96;
    double FDesign[4] = {3, 3, 3, 3};   // left, top, right, bottom at 96 dpi
};

struct TCreateParams {
    std::wstring Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    HWND WndParent = nullptr;
    const wchar_t* WinClassName = nullptr;   // the framework's class unless a control says otherwise
    // Class styles beyond the framework's (CS_DROPSHADOW): such windows get a class of their own.
    UINT ClassStyle = 0;
};

class TForm;
class IAccessibleSource;

class TControl : public TComponent {
    PLATFORM_CLASS_INFO
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    // ---- tree ----
    TControl* Parent() const noexcept { return FParent; }
    virtual void SetParent(TControl* parent);
    int ControlCount() const noexcept { return int(FControls.size()); }
    // Children in z-order: index 0 is the bottom one.
    TControl* Controls(int index) const { return FControls.at(size_t(index)); }
    const std::vector<TControl*>& ControlList() const noexcept { return FControls; }
    void BringToFront();
    void SendToBack();
    // The form this control is on (itself for a form), or nullptr.
    TForm* ParentForm() const noexcept;
    bool ContainsControl(const TControl* control) const noexcept;

    // What a screen reader reads of the control, when the control tells it itself; none in the
    // base (the system's object of its window answers, or a graphic control's parent).
    virtual IAccessibleSource* AccessibleSource() { return nullptr; }

    // ---- window ----
    // Whether the control can paint itself (and its windowed children) before its window
    // exists, onto a DC it is given (TCustomControl::PaintWithoutWindow): a form shows its
    // first frame that way before the windows of its controls exist. No in the base: a
    // control drawn by Windows (a standard control) has nothing to show without its window.
    virtual bool PaintsWithoutWindow() const noexcept { return false; }
    // The HWND; creates it (and those of the parents) when it does not exist yet.
    HWND Handle();
    bool HandleAllocated() const noexcept { return FHandle.Valid(); }
    void HandleNeeded() { Handle(); }
    void DestroyHandle() noexcept;
    LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // Asks for a repaint; controls that present their own buffers repaint at once instead.
    virtual void Invalidate();
    // Asks for a repaint of part of the control (its own coordinates), with the graphic children
    // there; controls that present their own buffers repaint at once instead.
    virtual void InvalidateArea(const RECT& area);
    // Paints the visible graphic children that meet area (this control's coordinates) onto
    // canvas, whose origin is this control's top-left corner, bottom one first.
    void PaintGraphicControls(TCanvas& canvas, const RECT& area);
    void Update();
    void Repaint() { Invalidate(); Update(); }

    // ---- bounds (child controls: parent client coordinates; forms: screen) ----
    int Left() const noexcept { return FLeft; }
    int Top() const noexcept { return FTop; }
    int Width() const noexcept { return FWidth; }
    int Height() const noexcept { return FHeight; }
    void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
    void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
    void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
    void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    RECT BoundsRect() const noexcept { return RECT{FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
    void SetBoundsRect(const RECT& r) { SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top); }
    // The area children live in, in the control's own coordinates.
    virtual RECT ClientRect() const;
    int ClientWidth() const { RECT r = ClientRect(); return r.right - r.left; }
    int ClientHeight() const { RECT r = ClientRect(); return r.bottom - r.top; }
    POINT ClientToScreen(POINT p);
    POINT ScreenToClient(POINT p);

    // ---- alignment ----
    // The widest the control may be where its parent places it (its margins left out): aligned
    // to the left or the right, what the parent's area leaves beside the other controls aligned
    // to a side; not aligned, the room up to the right edge of that area; aligned otherwise, its
    // width now (the alignment decides it). A control that widens to show its content whole
    // stays within it.
    int WidthRoomInParent() const;
    TAlign Align() const noexcept { return FAlign; }
    void SetAlign(TAlign align);
    TMargins* Margins() const noexcept { return FMargins.get(); }
    bool AlignWithMargins() const noexcept { return FAlignWithMargins; }
    void SetAlignWithMargins(bool on);
    // Lays the aligned children out again (skipped while reading, destroying or disabled).
    void Realign();
    void DisableAlign() noexcept { ++FAlignDisabled; }
    void EnableAlign();

    // ---- state ----
    bool Visible() const noexcept { return FVisible; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible, and every parent visible too.
    bool Showing() const noexcept;
    bool Enabled() const noexcept { return FEnabled; }
    virtual void SetEnabled(bool enabled);
    const std::wstring& Hint() const noexcept { return FHint; }
    void SetHint(const std::wstring& hint) { FHint = hint; }
    bool ShowHint() const noexcept { return FShowHint; }
    void SetShowHint(bool on) { FShowHint = on; }
    // The hint the pointer gets at a point of the control (its coordinates): Hint while
    // ShowHint is on, else none. A control whose parts have hints of their own (a form's caption
    // buttons) tells them here.
    virtual std::wstring HintAt(POINT client) const;
    // The window text (a form's caption, a button's label).
    const std::wstring& Caption() const noexcept { return FCaption; }
    void SetCaption(const std::wstring& caption);
    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor color);
    TFont* Font() const noexcept { return FFont.get(); }
    TCursor Cursor() const noexcept { return FCursor; }
    void SetCursor(TCursor cursor) { FCursor = cursor; }
    bool MouseInClient() const noexcept { return FMouseInside; }

    // ---- focus ----
    bool TabStop() const noexcept { return FTabStop; }
    void SetTabStop(bool on) { FTabStop = on; }
    // Position among the parent's tab stops; -1 keeps the order of the children list.
    int TabOrder() const noexcept { return FTabOrder; }
    void SetTabOrder(int order) { FTabOrder = order; }
    virtual bool CanFocus() const noexcept;
    bool Focused() const noexcept;
    void SetFocus();

    // ---- scaling ----
    // The pixels per inch the control's sizes are made for now (96 until it is scaled). Bounds,
    // margins and the font height are kept at 96 dpi as well and derived by rounding, so scaling
    // up and back never drifts.
    int PixelsPerInch() const noexcept { return FPixelsPerInch; }
    // Scales the control and its children to ppi; dpiChanged tells a change of the monitor's DPI
    // from the first scaling of a new window.
    void ScaleToPixelsPerInch(int ppi, bool dpiChanged = false);

    // Events (published as the properties of the same names).
    TNotifyEvent OnClick, OnDblClick, OnResize, OnMouseEnter, OnMouseLeave, OnEnter, OnExit;
    TMouseEvent OnMouseDown, OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TKeyEvent OnKeyDown, OnKeyUp;
    TKeyPressEvent OnKeyPress;

    void Loaded() override;

protected:
    // The one entry of every message; the base dispatches to the hooks below and DefaultHandler.
    virtual void WndProc(TMessage& message);
    void DefaultHandler(TMessage& message);
    virtual void CreateParams(TCreateParams& params);
    // Creates the window from CreateParams and then the windows of the children; controls that
    // must do something once their window exists override it and call the base first.
    virtual void CreateWnd();
    // Moves the rectangle in where aligned children must not go (padding); empty in the base.
    virtual void AdjustClientRect(RECT& rect);
    // Lays out the aligned children inside rect.
    virtual void AlignControls(RECT rect);
    virtual void Resize();
    virtual void Click();
    // A double click of the left button (after its mouse-down).
    virtual void DblClick();
    // Scales by multiplier / divisor: the bounds (from the 96-dpi values), the margins, the font,
    // then the children. Controls with sizes of their own override it and call the base first.
    virtual void ChangeScale(int multiplier, int divisor, bool dpiChanged);
    // A value kept at 96 dpi shown at the control's scale, and back.
    int ScaleValue(double designValue) const noexcept;
    double DesignValue(int value) const noexcept;
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void KeyDown(WORD& key, TShiftState shift);
    virtual void KeyUp(WORD& key, TShiftState shift);
    // A character typed while the control has the focus.
    virtual void KeyPress(wchar_t& key);
    void BeforeDestruction() override;

    // Bounds as they are, without side effects (window moves follow the fields).
    void UpdateBoundsFields(int left, int top, int width, int height) noexcept;
    void ApplyWindowBounds();
    void RequestParentAlign();
    bool FCaptureMouse = true;     // capture while a button is held
    // A form showing its first frame before the windows of its controls exist (see TForm).
    bool ChildWindowsDeferred() const noexcept { return FChildWindowsDeferred; }
    // Inside ChangeScale: the bounds and the font being set are the design's, scaled.
    bool Scaling() const noexcept { return FScaling; }

private:
    friend LRESULT CALLBACK ControlWindowProc(HWND, UINT, WPARAM, LPARAM);
    friend class TForm;
    void InsertControl(TControl* child);
    void RemoveControl(TControl* child) noexcept;
    void UpdateZOrder();
    void CreateChildHandles();
    void DispatchMouse(TMessage& m);
    // The buttons over a graphic child go to it (it has no window to get them); false when there
    // is none at the point and the control handles them itself.
    bool DispatchToGraphic(const TMessage& m, TMouseButton button, TShiftState shift, int x, int y);

    void RememberDesignBounds() noexcept;

    TControl* FParent = nullptr;                  // not owned
    std::vector<TControl*> FControls;             // not owned: the children's owner frees them
    WindowHandle FHandle;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TAlign FAlign = TAlign::None;
    std::unique_ptr<TMargins> FMargins;
    bool FAlignWithMargins = false;
    int FAlignDisabled = 0;
    bool FAligning = false;
    bool FAlignPending = false;
    bool FResizePending = false;
    bool FVisible = true;
    bool FEnabled = true;
    bool FShowHint = false;
    std::wstring FHint;
    std::wstring FCaption;
    TColor FColor = clBtnFace;
    std::unique_ptr<TFont> FFont;
    TCursor FCursor = TCursor::Default;
    bool FTabStop = false;
    int FTabOrder = -1;
    bool FMouseInside = false;
    bool FPressed = false;
    TControl* FMouseTarget = nullptr;             // not owned: the graphic child a button went down on
    int FPixelsPerInch = 96;
    bool FScaling = false;                        // bounds and font change through ChangeScale
    bool FChildWindowsDeferred = false;           // set by TForm: its children get windows later
    double FDesignLeft = 0, FDesignTop = 0, FDesignWidth = 0, FDesignHeight = 0;
    double FDesignFontHeight;
};

// A control that paints itself: WM_PAINT runs Paint with Canvas on the paint DC. Outside a
// paint, Canvas draws on a DC of the window that is given back after the current message.
class TCustomControl : public TControl {
    PLATFORM_CLASS_INFO
public:
    explicit TCustomControl(TComponent* owner);
    ~TCustomControl() override;
    TCanvas& Canvas();

protected:
    void WndProc(TMessage& message) override;
    // Fills the client area with Color; controls draw themselves here.
    virtual void Paint();
    // After Paint, on the same canvas: the graphic children in the area being painted. Controls
    // that draw them into a buffer of their own leave this out.
    virtual void PaintControls(TCanvas& canvas, const RECT& area);
    // The first frame's hooks (defined with the form's part of it, Forms.cpp). The windowed
    // children that have no windows yet (of a form showing its first frame before
    // the windows of its controls exist), painted onto dc (this control's coordinates) as their
    // windows will show them: first each lays itself out as when its window is made, then each
    // paints (PaintWithoutWindow).
    void PaintChildrenWithoutWindows(HDC dc);
    // What the control does when its window is made and first sized (an auto-sized control takes
    // its size). Run over the tree in the order the windows would be made, twice: a size taken
    // by one control moves those after it.
    virtual void LayOutWithoutWindow() {}
    // Just before it paints without its window: what it does to have its looks ready (a control
    // that draws into a buffer of its own draws it).
    virtual void PrepareToPaintWithoutWindow() {}

private:
    // Detaches Canvas from the window DC lent outside a paint and gives that DC back.
    void ReturnWindowDC();
    // Onto dc, whose origin is the control's top-left corner and whose clip holds its area: Paint
    // with the canvas on dc, the graphic children, then the windowed children in their z-order.
    void PaintWithoutWindow(HDC dc);
    void PaintTreeWithoutWindows(HDC dc);
    // Paint and the graphic children in area, with Canvas on dc.
    void PaintOn(HDC dc, const RECT& area);
    void LayOutTreeWithoutWindows();

    std::unique_ptr<TCanvas> FCanvas;
    std::optional<WindowDC> FWindowDC;   // engaged only while Canvas draws outside a paint
    bool FPainting = false;
};

// A control without a window of its own. It paints onto its parent's surface at its bounds,
// under the parent's windowed children: Paint gets a canvas whose origin is the control's
// top-left corner, clipped to its size. It aligns like any control; a change of its looks, bounds,
// visibility or parent asks the parent to repaint that area. It takes no focus; the mouse buttons
// pressed over it reach it through its parent (MouseDown, MouseUp, Click, DblClick). A screen reader reaches it through its parent, which may list it as a simple element when
// it has a name (a graphic without one is decorative).
class TGraphicControl : public TControl {
    PLATFORM_CLASS_INFO
public:
    explicit TGraphicControl(TComponent* owner);

    void SetParent(TControl* parent) override;
    void SetBounds(int left, int top, int width, int height) override;
    void SetVisible(bool visible) override;
    void Invalidate() override;
    bool CanFocus() const noexcept override { return false; }
    void Loaded() override;
    // Paints the control onto canvas with its top-left corner at (x, y) (canvas coordinates).
    void PaintTo(TCanvas& canvas, int x, int y);

    const std::wstring& AccessibleName() const noexcept { return FAccessibleName; }
    void SetAccessibleName(const std::wstring& name) { FAccessibleName = name; }
    // What a screen reader calls the control: AccessibleName, else the hint; empty when it is
    // decorative.
    std::wstring AccessibleText() const;
    // The MSAA role of the control (ROLE_SYSTEM_GRAPHIC).
    virtual long AccessibleRole() const;

protected:
    // Draws the control; the base draws nothing.
    virtual void Paint(TCanvas& canvas);
    void CreateWnd() override {}
    void BeforeDestruction() override;

private:
    // The parent repaints area (its coordinates), unless the control is being read.
    void InvalidateParent(const RECT& area);
    std::wstring FAccessibleName;
};

// A menu that a control opens for the user (a right click, a drop-down button). The kit's
// popup menu is one; controls only know this much of it.
class TPopupMenuBase : public TComponent {
    PLATFORM_CLASS_INFO
public:
    explicit TPopupMenuBase(TComponent* owner) : TComponent(owner) {}
    // Opens the menu with its top-left corner at a point of the screen.
    virtual void Popup(int screenX, int screenY) = 0;
    // The width the menu's window has at least (a drop-down button makes it as wide as itself).
    virtual int MinimumWidth() const = 0;
    virtual void SetMinimumWidth(int width) = 0;
};

// The control that owns a window, or nullptr for a window of someone else.
TControl* FindControl(HWND window) noexcept;
// Performs the message on each child control of parent (not on their children), in z-order
// from the bottom; a child freed meanwhile is skipped.
void BroadcastToChildren(TControl& parent, UINT msg, WPARAM wParam, LPARAM lParam);
TShiftState KeyboardShift() noexcept;

// The framework's window classes.
extern const wchar_t* const ControlWindowClass;
extern const wchar_t* const FormWindowClass;
LRESULT CALLBACK ControlWindowProc(HWND, UINT, WPARAM, LPARAM);

} // namespace Platform
