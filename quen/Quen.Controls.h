// The kit's base control, QNWindowsControl, from which every visible kit control derives, and the
// small helpers it is made of (side values, corner ellipses, pictures, the icon choice, the
// non-visual component base). What must stay true:
// - A control paints only its own content, into its one buffer (PaintBuffer, UpdateRects,
//   UpdateColors); the base composes it over what lies behind it and presents it. Every refresh
//   takes the paint cycle's one path (Redraw, Invalidate), which draws nothing for a control that
//   is not ready and keeps no pixels for one that is not on the screen.
// - What a control shows depends on its parent and on the lower siblings it overlaps while it is
//   transparent: a change of a control redraws its transparent children and the transparent
//   controls above it, so every window shows what its control would compose now.
// - Sizes, margins and font heights are kept at 96 dpi and derived by rounding: scaling up and
//   back gives the same sizes again.
// - Screen readers read a control through the accessibility object it holds; the control
//   disconnects it before it goes, whoever still holds it.
// The parts: Quen.Controls.cpp (the control, its tree and input, the components), .Paint.cpp (the
// paint cycle and the first frame), .Accessibility.cpp, .Sides.cpp, .Pictures.cpp, .Icons.cpp.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>
#include "Accessibility.h"
#include "Controls.h"
#include "Graphics.h"
#include "Quen.Colors.h"
#include "Quen.ThemeManager.h"
#include "Quen.Types.h"

namespace Quen::Controls {

using Quen::Colors::QNControlState;
using Quen::Colors::TColor;
using Quen::ThemeManager::IQNComponent;
using Quen::ThemeManager::IQNControl;

using Quen::Types::QNFocusFlag;
using Quen::Types::QNFocusFlags;
using Quen::Types::QNIconType;
using Quen::Types::QNRedrawFlag;
using Quen::Types::QNRedrawFlags;
using Quen::Types::QNSet;

using Quen::Types::QNControlOnPaint;

// ---- Helper persistents -------------------------------------------------------------------------

// A helper object with a non-owning back reference to the object that created it.
class QNPersistent : public Platform::TPersistent {
    PLATFORM_CLASS_INFO
public:
    explicit QNPersistent(Platform::TPersistent* owner = nullptr) : FOwner(owner) {}
    Platform::TPersistent* Owner() const noexcept { return FOwner; }

protected:
    Platform::TPersistent* FOwner;   // not owned
};

// Assign copies every stored property of a source of the same kind, by name.
class QNAssignPersistent : public QNPersistent {
    PLATFORM_CLASS_INFO
public:
    using QNPersistent::QNPersistent;
    void Assign(const Platform::TPersistent& source) override;
};

// A point bound to something else; X and Y are the accessors.
class QNPointGeneric : public QNAssignPersistent {
    PLATFORM_CLASS_INFO
public:
    using QNAssignPersistent::QNAssignPersistent;
    virtual POINT Point() const { return POINT{X(), Y()}; }
    virtual void SetPoint(POINT p) { SetX(p.x); SetY(p.y); }
    virtual int X() const = 0;
    virtual int Y() const = 0;
    virtual void SetX(int v) = 0;
    virtual void SetY(int v) = 0;
};

// A control's width (X) and height (Y).
class QNControlSize : public QNPointGeneric {
    PLATFORM_CLASS_INFO
public:
    explicit QNControlSize(Platform::TControl* parent) : QNPointGeneric(parent), FParent(parent) {}
    int X() const override { return FParent->Width(); }
    int Y() const override { return FParent->Height(); }
    void SetX(int v) override { FParent->SetWidth(v); }
    void SetY(int v) override { FParent->SetHeight(v); }

private:
    Platform::TControl* FParent;   // not owned
};

// A control's left (X) and top (Y).
class QNControlPosition : public QNPointGeneric {
    PLATFORM_CLASS_INFO
public:
    explicit QNControlPosition(Platform::TControl* parent) : QNPointGeneric(parent), FParent(parent) {}
    int X() const override { return FParent->Left(); }
    int Y() const override { return FParent->Top(); }
    void SetX(int v) override { FParent->SetLeft(v); }
    void SetY(int v) override { FParent->SetTop(v); }

private:
    Platform::TControl* FParent;   // not owned
};

// Seven spacing values (Top, Left, Bottom, Right, Around, Horizontal, Vertical) and their sums per
// side. They are shown at the control's scale but kept at 96 dpi, and derived by rounding, so a
// control scaled up and back has its sizes again.
class QNSideValues : public QNPersistent {
    PLATFORM_CLASS_INFO
public:
    using QNPersistent::QNPersistent;
    enum Side { STop, SLeft, SBottom, SRight, SAround, SHorizontal, SVertical, SideCount };

    int Top() const noexcept { return FValues[STop]; }
    int Left() const noexcept { return FValues[SLeft]; }
    int Bottom() const noexcept { return FValues[SBottom]; }
    int Right() const noexcept { return FValues[SRight]; }
    int Around() const noexcept { return FValues[SAround]; }
    int Horizontal() const noexcept { return FValues[SHorizontal]; }
    int Vertical() const noexcept { return FValues[SVertical]; }
    void SetTop(int v) { SetValue(STop, v); }
    void SetLeft(int v) { SetValue(SLeft, v); }
    void SetBottom(int v) { SetValue(SBottom, v); }
    void SetRight(int v) { SetValue(SRight, v); }
    void SetAround(int v) { SetValue(SAround, v); }
    void SetHorizontal(int v) { SetValue(SHorizontal, v); }
    void SetVertical(int v) { SetValue(SVertical, v); }

    int AbsoluteLeft() const noexcept { return Left() + Horizontal() + Around(); }
    int AbsoluteRight() const noexcept { return Right() + Horizontal() + Around(); }
    int AbsoluteTop() const noexcept { return Top() + Vertical() + Around(); }
    int AbsoluteBottom() const noexcept { return Bottom() + Vertical() + Around(); }
    int AbsoluteHorizontal() const noexcept { return Left() + Right() + Horizontal() + Around(); }
    int AbsoluteVertical() const noexcept { return Top() + Bottom() + Vertical() + Around(); }
    // Each side moved inwards (Inflate) or outwards (Expand) by its absolute value.
    RECT RectangleInflate(RECT r) const noexcept;
    RECT RectangleExpand(RECT r) const noexcept;

    // The control's scale changed by this factor.
    void ScaleChanged(double scaling);
    void Assign(const Platform::TPersistent& source) override;
    Platform::TNotifyEvent OnChange;

private:
    void SetValue(int side, int value);
    int FValues[SideCount] = {};
    double FDesign[SideCount] = {};   // at the design scale
    double FScale = 1.0;              // the control's scale against its design
};

// The corner ellipse of a rounded shape, kept at 96 dpi like the side values.
class QNRoundEllipseSettings : public QNPersistent {
    PLATFORM_CLASS_INFO
public:
    using QNPersistent::QNPersistent;
    int RoundWidth() const noexcept { return FWidth; }
    int RoundHeight() const noexcept { return FHeight; }
    void SetRoundWidth(int v);
    void SetRoundHeight(int v);
    void ScaleChanged(double scaling);
    void Assign(const Platform::TPersistent& source) override;
    Platform::TNotifyEvent OnChange;

private:
    int FWidth = 0, FHeight = 0;
    double FDesignWidth = 0, FDesignHeight = 0, FScale = 1.0;
};

// An owned list of pictures, stored in a description as one block of bytes: a 32-bit count, then
// per picture a 64-bit size and that many bytes of the picture's own file (0 for an empty one).
class QNPictureList : public Platform::TBinaryPersistent {
    PLATFORM_CLASS_INFO
public:
    explicit QNPictureList(Platform::TPersistent* owner = nullptr) : FOwner(owner) {}
    ~QNPictureList() override;

    int Count() const noexcept { return int(FPictures.size()); }
    // Nullptr for an index out of range.
    Platform::TPicture* Pictures(int index) const noexcept;
    void SetPictures(int index, const Platform::TPicture& picture);
    void AddNew(const Platform::TPicture& picture);
    // Raises what loading raised; the list is then unchanged.
    void AddNewFromFile(const std::wstring& fileName);
    void Delete(int index);
    void Clear();
    void Assign(const Platform::TPersistent& source) override;

    void ReadData(const std::vector<uint8_t>& bytes) override;
    std::vector<uint8_t> WriteData() const override;
    bool EmptyData() const override { return FPictures.empty(); }
    Platform::TNotifyEvent OnChange;

private:
    void Changed();
    Platform::TPersistent* FOwner;   // not owned
    std::vector<std::unique_ptr<Platform::TPicture>> FPictures;
};

class QNImageList;

// What icon a control shows: a picture, a bitmap, a picture of an image list, or glyphs of the
// icon font.
class QNIconSelect : public QNPersistent {
    PLATFORM_CLASS_INFO
public:
    explicit QNIconSelect(Platform::TPersistent* owner = nullptr);
    ~QNIconSelect() override;

    bool Enabled() const noexcept { return FIconType != QNIconType::None; }
    void SetEnabled(bool value);
    QNIconType IconType() const noexcept { return FIconType; }
    void SetIconType(QNIconType type);
    Platform::TPicture* SelectPicture() const noexcept { return FPicture.get(); }
    Platform::TBitmap* SelectBitmap() const noexcept { return FBitmap.get(); }
    const std::wstring& SelectSegoe() const noexcept { return FSegoe; }
    void SetSelectSegoe(const std::wstring& glyphs);
    int SelectImageIndex() const noexcept { return FImageIndex; }
    void SetSelectImageIndex(int index);
    QNImageList* SelectImageList() const noexcept { return FImageList; }
    void SetSelectImageList(QNImageList* list);
    void SetTo(QNIconType type, bool enabled);

    // Draws the icon into the rectangle: pictures centred to fit, glyphs in the canvas's font
    // colour.
    void DrawIcon(Platform::TCanvas& canvas, const RECT& rect) const;
    void Assign(const Platform::TPersistent& source) override;
    Platform::TNotifyEvent OnChange;

private:
    void Changed();
    QNIconType FIconType = QNIconType::SegoeIcon;
    QNIconType FRememberedType = QNIconType::SegoeIcon;
    std::unique_ptr<Platform::TPicture> FPicture;
    std::unique_ptr<Platform::TBitmap> FBitmap;
    std::wstring FSegoe;
    int FImageIndex = -1;
    QNImageList* FImageList = nullptr;   // not owned
};

// ---- Components ---------------------------------------------------------------------------------

// A non-visual kit component: re-themed with the tree it belongs to.
class QNComponent : public Platform::TComponent, public IQNComponent {
    PLATFORM_CLASS_INFO
public:
    explicit QNComponent(Platform::TComponent* owner) : Platform::TComponent(owner) {}
    virtual void UpdateColors() {}
    void UpdateTheme(bool UpdateChildren) override;
    std::vector<Platform::TComponent*> GetChildComponents() const;
};

class QNImageList : public QNComponent {
    PLATFORM_CLASS_INFO
public:
    explicit QNImageList(Platform::TComponent* owner);
    QNPictureList* Pictures() const noexcept { return FPictures.get(); }

private:
    std::unique_ptr<QNPictureList> FPictures;
};

// Re-themes the non-visual components that owner owns (the controls among them are reached
// through their parents, and so are re-themed once).
void UpdateOwnedComponents(Platform::TComponent& owner, bool UpdateChildren);

// ---- Controls -----------------------------------------------------------------------------------

class QNWindowsControl;

// What a screen reader reads and operates of a kit control. Every kit control holds one
// (QNWindowsControl::Accessibility), made on first use and kept for the control's life; the MSAA
// plumbing itself is the platform's (TAccessible), this object answers it for one control. The
// control itself (element 0) is named by its AccessibleName, else its caption, else its hint, and
// read through the four hooks the control overrides (role, extra state, default action and doing
// it); its named graphic children are its simple elements 1..n (a graphic without a name is
// decorative); its kit children are its child objects. A control with elements or a value of its
// own (list items, menu entries, a percentage) derives its object from this one and gives it
// through CreateAccessibility.
class QNControlAccessible : public Platform::IAccessibleSource {
public:
    explicit QNControlAccessible(QNWindowsControl& control) noexcept : FControl(control) {}
    QNControlAccessible(const QNControlAccessible&) = delete;
    QNControlAccessible& operator=(const QNControlAccessible&) = delete;
    virtual ~QNControlAccessible() = default;

    QNWindowsControl& Control() const noexcept { return FControl; }
    // Before the control goes: screen readers that still hold its object get errors from now on.
    void Disconnect() noexcept { FAccessible.Disconnect(); }

    HWND AccWindow() const override;
    long AccRole(int element) const override;
    std::wstring AccName(int element) const override;
    long AccState(int element) const override;
    std::wstring AccDescription(int element) const override;
    std::wstring AccDefaultAction(int element) const override;
    bool AccDoDefaultAction(int element) override;
    int AccChildCount() const override;
    Platform::IAccessibleSource* AccChild(int index) const override;
    int AccElementCount() const override;
    RECT AccElementBounds(int element) const override;
    int AccElementAt(POINT point) const override;
    Platform::TAccessible& Accessible() override { return FAccessible; }

private:
    // The named graphic children, in z-order from the bottom: the simple elements 1..n.
    std::vector<Platform::TGraphicControl*> Graphics() const;
    // Simple element element, or null.
    Platform::TGraphicControl* Graphic(int element) const;

    QNWindowsControl& FControl;
    Platform::TAccessible FAccessible{*this};
};

// The object of a control that also has a value for screen readers (a percentage, a position).
class QNValueAccessible : public QNControlAccessible {
public:
    QNValueAccessible(QNWindowsControl& control, std::function<std::wstring()> value)
        : QNControlAccessible(control), FValue(std::move(value))
    {
    }
    std::wstring AccValue(int element) const override { return element == 0 ? FValue() : std::wstring(); }

private:
    std::function<std::wstring()> FValue;
};

class QNWindowsControl : public Platform::TCustomControl,
                         public IQNControl,
                         public IQNComponent {
    PLATFORM_CLASS_INFO
public:
    explicit QNWindowsControl(Platform::TComponent* owner);
    ~QNWindowsControl() override;

    // ---- stored and public properties ----
    bool Transparent() const noexcept { return FTransparent; }
    void SetTransparent(bool value);
    float Opacity() const noexcept { return FOpacity; }
    // 0 to 100; anything else (NaN included) is ignored.
    void SetOpacity(float value);
    bool Invisible() const noexcept { return FOpacity == 0; }
    void SetInvisible(bool value);
    bool HitTest() const noexcept { return FHitTest; }
    void SetHitTest(bool value) noexcept { FHitTest = value; }
    QNFocusFlags FocusFlags() const noexcept { return FFocusFlags; }
    void SetFocusFlags(QNFocusFlags flags) noexcept { FFocusFlags = flags; }
    uint32_t FocusFlagBits() const noexcept { return FFocusFlags.Bits(); }
    void SetFocusFlagBits(uint32_t bits) noexcept { FFocusFlags = QNFocusFlags::FromBits(bits); }
    bool AutoFocusLine() const noexcept { return FAutoFocusLine; }
    void SetAutoFocusLine(bool value);
    Platform::TPopupMenuBase* PopupMenu() const noexcept { return FPopupMenu; }
    void SetPopupMenu(Platform::TPopupMenuBase* menu);
    QNSideValues* InnerMarginsFill() const noexcept { return FInnerMargins.get(); }
    QNSideValues* MarginsFill() const noexcept { return FMargins.get(); }
    QNSideValues* PaddingFill() const noexcept { return FPadding.get(); }
    QNControlSize* Size() const noexcept { return FSize.get(); }
    QNControlPosition* Position() const noexcept { return FPosition.get(); }
    // The font the control draws its text with (the stored "Font").
    Platform::TFont* TextFont() const noexcept { return FTextFont.get(); }
    // What a screen reader calls the control when it shows no text of its own (an icon button).
    const std::wstring& AccessibleName() const noexcept { return FAccessibleName; }
    void SetAccessibleName(const std::wstring& name);

    RECT AbsoluteRect() const noexcept { return RECT{0, 0, Width(), Height()}; }
    RECT ClientRect() const override;
    virtual RECT ContentRect() const;
    QNControlState InteractionState() const noexcept { return FInteraction; }
    QNControlState PreviousInteractionState() const noexcept { return FPreviousInteraction; }
    bool Created() const noexcept { return FCreated; }

    QNControlOnPaint OnPaint, OnPaintBuffer;

    // ---- the paint cycle ----
    // The ways into the cycle; each runs the one path (RunPaintCycle) with the steps it names.
    // Redraw (Flags) runs those steps; Redraw (RedrawAbove) is QNRedrawWithChildrenAndAbove, or
    // with RedrawAbove false QNRedrawWithChildren; Redraw () is Redraw (true).
    virtual void Redraw(bool RedrawAbove);
    void Redraw() override { Redraw(true); }
    virtual void Redraw(QNRedrawFlags Flags);
    // Presents what the buffer holds now (while the control is on the screen and not being read),
    // then has the window repainted as usual.
    void Invalidate() override;
    // A graphic child changed: the control draws it into its buffer, so it redraws.
    void InvalidateArea(const RECT& area) override;
    // Draws part of the front buffer, and the children over it, at the effective opacity.
    void DrawTo(const RECT& source, Platform::TCanvas& canvas, const RECT& dest);
    void DrawTo(Platform::TCanvas& canvas, const RECT& dest) { DrawTo(AbsoluteRect(), canvas, dest); }
    // The buffer's canvas, where PaintBuffer draws.
    Platform::TCanvas& GetBuffer();
    // What the control shows (the buffer its paint cycle draws into); empty while it is hidden.
    // A control that keeps no pixels of its own (see ShowsOnlyBackground) composes it when asked.
    const Platform::TBitmap& FrontBuffer() const;
    // Whether the control holds pixels of its own at the moment.
    bool HoldsPixels() const noexcept { return !FBuffer->Empty(); }
    // The control's opacity times that of the parents it is composed over, in percent.
    float EffectiveOpacity() const noexcept;

    // ---- theme ----
    void UpdateTheme(bool UpdateChildren) override;
    bool IsContainer() override { return false; }
    TColor Background() override { return Color(); }
    // The parent's kit background, or def when the parent is no kit object.
    TColor GetParentBackgroundColor(TColor def);

    // ---- tree ----
    std::vector<QNWindowsControl*> GetChildControls() const;
    std::vector<QNWindowsControl*> GetChildControlsRecursively() const;
    // The kit siblings above this control (in the parent's z-order) that overlap r (parent coordinates).
    std::vector<QNWindowsControl*> GetControlsAbove(const RECT& r) const;
    // Creates this window and those of every kit child.
    void AllocateHandles();
    void CenterInParent();
    void Inflate(int ALeft, int ATop, int AWidth, int AHeight);
    void SetBounds(int left, int top, int width, int height) override;

    // ---- what a screen reader reads ----
    // The control's object, of the kind its class gives (CreateAccessibility): made on first use
    // (once the control is whole), kept until the control goes.
    QNControlAccessible& Accessibility() const;
    Platform::IAccessibleSource* AccessibleSource() override { return &Accessibility(); }

protected:
    // ---- what controls override ----
    virtual void PaintBuffer();
    virtual void UpdateRects() {}
    virtual void UpdateColors() {}
    virtual void Sized();
    virtual void Moved() {}
    virtual void InnerMarginsChanged();
    virtual void PaddingChanged();
    virtual void BoundsChanged();
    // Fills bitmap with what lies behind the control; opaqueOnly leaves out the parent's and the
    // siblings' pixels.
    virtual void DrawBackground(Platform::TBitmap& bitmap, bool opaqueOnly);
    // A class whose PaintBuffer draws nothing but its colour with what lies behind it (what
    // DrawBackground draws) declares it in its constructor, for objects of exactly that class: a
    // class derived from it may paint more and counts only once it declares itself. Such a
    // control, while it is opaque and holds no graphic children, keeps no pixels: what it shows is
    // composed from behind it wherever it is read or presented (see ShowsOnlyBackground).
    template <class Declaring>
    void DeclareShowsOnlyBackground() noexcept { FShowsOnlyBackgroundClass = &typeid(Declaring); }
    // Whether a control of a class that declared it shows only its background at the moment (a
    // setting of its own may make it paint more); true in the base.
    virtual bool ShowsOnlyBackgroundNow() const { return true; }
    virtual void HandleCreated();
    virtual void UpdateFocusRect();
    // Whether the focus line is drawn: the control has the focus, and it came from the keyboard.
    virtual bool FocusLineShown() const noexcept;
    virtual void TextFontChanged();
    virtual void OpenPopupMenu(int X, int Y);
    virtual void ScaleChanged(double Scaling);
    virtual void HandleKeyDown(bool& allow, WORD key, Platform::TShiftState shift);
    virtual void HandleKeyUp(bool& allow, WORD key, Platform::TShiftState shift);
    virtual void FocusChanged(bool entered);
    virtual void InteractionStateChanged(QNControlState state);
    virtual void DisableAllAnimations() {}

    // What a screen reader reads of the control itself (QNControlAccessible asks these); controls
    // override the pieces that apply.
    friend class QNControlAccessible;
    virtual long AccessibleRole() const { return ROLE_SYSTEM_CLIENT; }
    // State bits of the control's own kind (pressed, checked, ...), added to the common ones.
    virtual long AccessibleStateExtra() const { return 0; }
    virtual std::wstring AccessibleDefaultAction() const { return {}; }
    virtual void AccessibleDoDefaultAction() {}
    // A control with elements or a value of its own gives an object derived from the base's.
    virtual std::unique_ptr<QNControlAccessible> CreateAccessibility();
    // Tells screen readers that something they read changed.
    void AccNotify(DWORD event, int element = 0) const noexcept;

    // The steps of the paint cycle that the control itself runs (RunPaintCycle calls them):
    // presenting the front buffer (and the focus line), redrawing the transparent (or stale)
    // children, and redrawing the transparent controls above it.
    virtual void PaintToCanvas();
    virtual void RedrawChildren();
    virtual void RedrawControlsAbove();
    // Draws the background behind the control into the buffer (controls call it first).
    void PaintBackground();
    // A size the control takes to show its text whole (wanted; -1 leaves that side as it is):
    // never below the size it was given (its base), never wider than its parent leaves it
    // (WidthRoomInParent). The base is the size last set from outside, kept at 96 dpi; it comes
    // back once the text wants less.
    void GrowTo(int wantedWidth, int wantedHeight);
    int BaseWidth() const noexcept { return ScaleValue(FBaseWidth); }
    int BaseHeight() const noexcept { return ScaleValue(FBaseHeight); }
    bool Ready() const noexcept;
    void RedrawIfReady();
    void UpdateRectsAndRedraw();
    void UpdateAllAndRedraw();
    // The interaction state machine's one setter.
    void SetInteraction(QNControlState state, bool force = false, bool keepPrevious = true);

    // ---- the platform's hooks ----
    void WndProc(Platform::TMessage& message) override;
    void Paint() override;
    // Kit controls take part in a form's first frame before their windows exist; its rules are
    // stated where they are kept (Quen.Controls.Paint.cpp, the first frame).
    bool PaintsWithoutWindow() const noexcept override;
    void LayOutWithoutWindow() override;
    void PrepareToPaintWithoutWindow() override;
    // The graphic children are in the front buffer already (Redraw draws them after PaintBuffer).
    void PaintControls(Platform::TCanvas&, const RECT&) override {}
    void CreateWnd() override;
    void AdjustClientRect(RECT& rect) override;
    void ChangeScale(int multiplier, int divisor, bool dpiChanged) override;
    void MouseDown(Platform::TMouseButton button, Platform::TShiftState shift, int x, int y) override;
    void MouseUp(Platform::TMouseButton button, Platform::TShiftState shift, int x, int y) override;
    void DblClick() override;
    void Loaded() override;
    void BeforeDestruction() override;
    void Notification(Platform::TComponent* component, Platform::TOperation operation) override;

    RECT FFocusRect{};
    bool FHasEnteredTab = false;
    bool FDoubleClickInProgress = false;
    bool FBufferedComponent = true;
    // What lies behind the control, kept only while it is translucent (it is blended over it).
    std::unique_ptr<Platform::TBitmap> FBackground;

private:
    // The paint cycle, the one path every way into it takes: unless Force is among the steps,
    // nothing happens for a control that cannot draw now (not buffered, no parent, being read,
    // no window), and a control not on the screen is only marked stale; then the buffer is drawn
    // (RedrawBuffer), presented (Paint), presented and the window invalidated (Invalidate), the
    // children redrawn (UpdateChildren) and the controls above (UpdateAbove), in that order.
    void RunPaintCycle(QNRedrawFlags steps);
    // The RedrawBuffer step: the buffer drawn at the control's size, or kept empty while the
    // control shows only its background.
    void DrawBuffer();
    // Whether the control is of a class that declared it shows only its background, and does now.
    bool ShowsOnlyBackground() const;
    // Frees the pixels of this control and its kit children while they are hidden.
    void ReleaseBuffers();
    // Presents the front buffer on dc.
    void Present(HDC dc);
    // Draws the part source of what the control shows onto canvas at dest (the same size), at alpha.
    void DrawFront(const RECT& source, Platform::TCanvas& canvas, const RECT& dest, uint8_t alpha) const;
    // Draws the part source of the control's colour with what lies behind it onto canvas, moved
    // by (dx, dy).
    void ComposeBackground(const RECT& source, Platform::TCanvas& canvas, int dx, int dy) const;
    // Whether a visible kit sibling below this control in the parent's order overlaps it.
    bool OverLowerSibling() const;
    // Re-presents every kit descendant (their effective opacity follows this control's).
    void PresentDescendants();
    void RedrawSiblings(Platform::TControl& parent, const std::vector<QNWindowsControl*>& controls);
    void SideValuesChanged(QNSideValues* values);

    Platform::TPopupMenuBase* FPopupMenu = nullptr;   // not owned
    bool FAutoFocusLine = false;
    QNControlState FInteraction = QNControlState::None;
    QNControlState FPreviousInteraction = QNControlState::None;
    bool FCreated = false;
    float FOpacity = 100;
    std::unique_ptr<Platform::TFont> FTextFont;
    double FTextFontDesignHeight;
    double FScale = 1.0;                              // the control's scale against its design
    QNFocusFlags FFocusFlags;
    bool FHitTest = true;
    bool FTransparent = true;
    bool FStale = true;                               // a redraw passed it by, or it never drew
    bool FMovedOnly = false;                          // the bounds change in progress kept the size
    bool FGrowing = false;                            // inside GrowTo: the size is no new base
    double FBaseWidth = 0, FBaseHeight = 0;           // the size given from outside, at 96 dpi
    bool FPassThrough = false;                        // drawn, and shows only what lies behind it
    const std::type_info* FShowsOnlyBackgroundClass = nullptr;   // the class that declared it
    std::unique_ptr<QNSideValues> FInnerMargins, FMargins, FPadding;
    std::unique_ptr<QNControlSize> FSize;
    std::unique_ptr<QNControlPosition> FPosition;
    std::wstring FAccessibleName;
    mutable std::unique_ptr<QNControlAccessible> FAccessibility;   // made on first use
    double LastDraw = 0;                              // the time of the last redraw
    // One buffer: a control draws it completely before anything reads it (its children compose
    // after its own paint, and nothing presents in between), so a second one would only double
    // the memory of every control.
    std::unique_ptr<Platform::TBitmap> FBuffer;
};

// A kit control that holds other controls: no tab stop, opaque.
class QNContainerWindowsControl : public QNWindowsControl {
    PLATFORM_CLASS_INFO
public:
    explicit QNContainerWindowsControl(Platform::TComponent* owner);
    bool IsContainer() override { return true; }

protected:
    long AccessibleRole() const override { return ROLE_SYSTEM_PANE; }
};

} // namespace Quen::Controls
