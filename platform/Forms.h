// Forms: top-level windows with a border style, caption, client size, position at the screen's
// centre, a modal nested loop, a close query, and destruction deferred to the next loop turn.
// A form is usually built from a stored description whose handlers it registers by name.
// It may draw its own caption (CustomTitleBar, TitleBar.h), extend the window manager's frame
// into its client area (GlassFrame) and be layered (alpha blending, a transparent colour).
// Construction completes in AfterConstruction, where derived forms finish what needs their own
// virtual functions (a C++ constructor cannot call them).
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "Accessibility.h"
#include "Controls.h"
#include "Description.h"
#include "TitleBar.h"

namespace Platform {

enum class TFormBorderStyle { None, Single, Sizeable, Dialog, ToolWindow, SizeToolWin };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;
enum class TPosition { Designed, ScreenCenter, MainFormCenter, OwnerFormCenter };
enum class TWindowState { Normal, Minimized, Maximized };
enum class TCloseAction { None, Hide, Free, Minimize };

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL, mrAbort = IDABORT, mrRetry = IDRETRY,
                       mrIgnore = IDIGNORE, mrYes = IDYES, mrNo = IDNO, mrClose = 8;

// The form's notifications to the controls of its tree are numbered in this range: the form sends
// them to its child controls, and a container that is no form passes them on to its own children
// (PassOnFormNotification), so they reach every control however deep it lies.
constexpr UINT WM_FORM_NOTIFY_FIRST = 0x0600;
constexpr UINT WM_FORM_NOTIFY_LAST = 0x07F4;
constexpr bool IsFormNotification(UINT msg) noexcept { return msg >= WM_FORM_NOTIFY_FIRST && msg <= WM_FORM_NOTIFY_LAST; }
// With the form as LParam: after the form moved, and after it was resized.
constexpr UINT WM_FORM_MOVED = 0x0601;
constexpr UINT WM_FORM_RESIZED = 0x0602;

// Passes a form notification that reached parent on to parent's children (BroadcastToChildren:
// a child freed by an earlier one's handling is skipped); any other message is left alone.
void PassOnFormNotification(TControl& parent, const TMessage& m);

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// Minimum and maximum size of a form; 0 means no limit.
class TSizeConstraints : public TPersistent {
    PLATFORM_CLASS_INFO
public:
    int MinWidth() const noexcept { return FMinWidth; }
    int MinHeight() const noexcept { return FMinHeight; }
    int MaxWidth() const noexcept { return FMaxWidth; }
    int MaxHeight() const noexcept { return FMaxHeight; }
    void SetMinWidth(int v) { FMinWidth = std::max(v, 0); }
    void SetMinHeight(int v) { FMinHeight = std::max(v, 0); }
    void SetMaxWidth(int v) { FMaxWidth = std::max(v, 0); }
    void SetMaxHeight(int v) { FMaxHeight = std::max(v, 0); }
    void Assign(const TPersistent& source) override { AssignProperties(source); }

private:
    int FMinWidth = 0, FMinHeight = 0, FMaxWidth = 0, FMaxHeight = 0;
};

class TForm;

// What a screen reader reads of a form's client area while its custom title bar draws the
// caption buttons (nothing else would tell of them: they are no windows): the child controls,
// through their own sources or the system's objects of plain windows, then the buttons as push
// buttons named by the title bar (the elements 1..n, each pressed by its default action). They
// come last, as a window's title bar lies outside its client area: a search of the content for
// a name finds the content's own control first.
class TFormAccessible final : public IAccessibleSource {
public:
    explicit TFormAccessible(const TForm& form) noexcept : FForm(const_cast<TForm&>(form)) {}
    HWND AccWindow() const override;
    long AccRole(int element) const override;
    std::wstring AccName(int element) const override;
    long AccState(int element) const override;
    std::wstring AccDefaultAction(int element) const override;
    bool AccDoDefaultAction(int element) override;
    int AccElementCount() const override;
    RECT AccElementBounds(int element) const override;
    int AccElementAt(POINT point) const override;
    int AccChildCount() const override;
    IAccessibleSource* AccChild(int index) const override;
    HWND AccChildWindow(int index) const override;
    bool AccElementsAfterChildren() const override { return true; }
    TAccessible& Accessible() override { return FAccessible; }

    // The caption button of an element (None for the form itself or an unknown one).
    TCaptionButton Button(int element) const;

private:
    // The windowed children, in the order of the children list.
    std::vector<TControl*> Children() const;
    TForm& FForm;
    TAccessible FAccessible{*this};
};

class TForm : public TCustomControl {
    PLATFORM_CLASS_INFO
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    TFormBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    TBorderIcons BorderIcons() const noexcept { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons icons);
    TPosition Position() const noexcept { return FPosition; }
    void SetPosition(TPosition position) { FPosition = position; }
    TWindowState WindowState() const noexcept { return FWindowState; }
    void SetWindowState(TWindowState state);
    // Client size; while reading it is kept and applied once the border style is known.
    void SetClientWidth(int width);
    void SetClientHeight(int height);
    void SetClientSize(int width, int height);
    bool AlphaBlend() const noexcept { return FAlphaBlend; }
    void SetAlphaBlend(bool on);
    int AlphaBlendValue() const noexcept { return FAlphaBlendValue; }
    void SetAlphaBlendValue(int value);
    // The layered window's colour key: pixels of this colour are see-through.
    bool TransparentColor() const noexcept { return FTransparentColor; }
    void SetTransparentColor(bool on);
    TColor TransparentColorValue() const noexcept { return FTransparentColorValue; }
    void SetTransparentColorValue(TColor color);
    TSizeConstraints* Constraints() const noexcept { return FConstraints.get(); }
    TTitleBar* CustomTitleBar() const noexcept { return FCustomTitleBar.get(); }
    TGlassFrame* GlassFrame() const noexcept { return FGlassFrame.get(); }
    TControl* ActiveControl() const noexcept { return FActiveControl; }
    void SetActiveControl(TControl* control);
    // Shows the first frame before the windows of the controls exist: the form paints them
    // itself, and their windows are made right after that frame (CM_MAKECONTROLWINDOWS). Making
    // a window costs a trip to the window manager, and a window shown with many controls waits
    // for one per control before its first frame. Only for a form whose controls all paint
    // without a window (PaintsWithoutWindow); any other shows as usual.
    void SetFirstFrameBeforeControls(bool value) noexcept { FFirstFrameBeforeControls = value; }

    RECT ClientRect() const override;
    void SetVisible(bool visible) override;
    // The caption buttons have their names as hints, whatever ShowHint says.
    std::wstring HintAt(POINT client) const override;
    // The screen reader's view of the client area with the caption buttons (see TFormAccessible);
    // a form whose class answers for itself uses it for the buttons.
    TFormAccessible& CaptionAccessible() const;
    // The DPI of the monitor the window is on (the screen's when there is no window yet).
    int MonitorPixelsPerInch();

    // Asks OnCloseQuery, then OnClose decides: hide (the default), free (deferred), minimise or
    // nothing. Closing the main form ends the application's loop.
    void Close();
    virtual bool CloseQuery();
    // Shows the form and runs a nested loop until ModalResult is set; other windows of the
    // thread are disabled meanwhile. Returns the modal result.
    TModalResult ShowModal();
    bool Modal() const noexcept { return FModal; }
    TModalResult ModalResult() const noexcept { return FModalResult; }
    void SetModalResult(TModalResult result) { FModalResult = result; }
    // Frees the form on the next turn of the message loop; safe inside its own handlers.
    void Release();

    // Moves the focus to the next (or previous) tab stop of the form after current.
    void SelectNext(TControl* current, bool forward);
    // The reader binds the description's handler names to this table.
    TMethodTable& Methods() noexcept { return FMethods; }
    void ReadDescription(std::wstring_view text);
    // A description stored as a UTF-8 resource (RT_RCDATA) of the module.
    void ReadDescriptionResource(const std::wstring& name, HMODULE module = nullptr);

    // Runs once the whole construction is done (CreateForm and NewForm call it; a form shown
    // without it completes it first): fires OnCreate. Overrides finish their own construction,
    // then call the base. It runs only once.
    virtual void AfterConstruction();
    bool Constructed() const noexcept { return FConstructed; }

    void FocusChangedTo(TControl* control) noexcept;
    void ControlDestroying(TControl* control) noexcept;

    TNotifyEvent OnCreate, OnDestroy, OnShow, OnHide, OnActivate, OnDeactivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void WndProc(TMessage& message) override;
    void Loaded() override;
    void BeforeDestruction() override;
    // Paints the background, then the custom title bar when it is on.
    void Paint() override;
    // Aligned children start below the custom title bar.
    void AdjustClientRect(RECT& rect) override;
    void AlignControls(RECT rect) override;

    // Runs when the form is shown, before its window appears: the handle exists and the position
    // is applied. OnShow fires later, once the window is on screen.
    virtual void BeforeShow() {}
    // Asked before the window moves (WM_WINDOWPOSCHANGING) with the screen position of its new
    // top-left corner. false refuses the move before it happens (a size change still does); the
    // hook may also change position to the place the window should go instead.
    virtual bool CanMoveTo(POINT& position);
    // After the window moved (WM_MOVE), before the child controls are told (WM_FORM_MOVED).
    virtual void Moved() {}
    // A form keeps its place on the screen and scales its client area.
    void ChangeScale(int multiplier, int divisor, bool dpiChanged) override;

private:
    void ApplyPosition();
    void ApplyClientSize(int width, int height);
    void ApplyLayered();
    void SyncBoundsFromWindow() noexcept;
    SIZE FrameSize() const;
    void FrameStyle(DWORD& style, DWORD& exStyle) const noexcept;
    bool CloseModal();
    void MakeControlWindows();

    TFormBorderStyle FBorderStyle = TFormBorderStyle::Sizeable;
    TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    TPosition FPosition = TPosition::Designed;
    TWindowState FWindowState = TWindowState::Normal;
    int FPendingClientWidth = -1, FPendingClientHeight = -1;
    bool FAlphaBlend = false;
    int FAlphaBlendValue = 255;
    bool FTransparentColor = false;
    TColor FTransparentColorValue = clBlack;
    std::unique_ptr<TSizeConstraints> FConstraints;
    std::unique_ptr<TTitleBar> FCustomTitleBar;
    std::unique_ptr<TGlassFrame> FGlassFrame;
    bool FConstructed = false;
    TControl* FActiveControl = nullptr;     // not owned
    bool FModal = false;
    TModalResult FModalResult = mrNone;
    bool FPositioned = false;
    bool FFirstFrameBeforeControls = false;
    bool FControlWindowsPosted = false;     // CM_MAKECONTROLWINDOWS is on its way
    bool FFocusWithControlWindows = false;  // the active control takes the focus once it has a window
    double FDesignClientWidth = -1, FDesignClientHeight = -1;   // at 96 dpi; -1 until known
    TMethodTable FMethods;
    mutable std::unique_ptr<TFormAccessible> FAccessible;   // made when a screen reader first asks
};

// Creates a form outside the application's CreateForm and completes its construction
// (AfterConstruction); a failure frees what was made.
template <typename T, typename... A>
T* NewForm(A&&... args)
{
    TOwnedPtr<T> form(new T(std::forward<A>(args)...));
    form->AfterConstruction();
    return form.release();
}

// Window-creation helper for forms that are not their own owner's child: the owner window that
// task-bar ownership gives a new form.
HWND FormOwnerWindow(const TForm* form);

} // namespace Platform
