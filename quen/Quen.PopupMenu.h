// The kit's popup menu: a non-visual component holding a tree of entries. Popped up, it opens
// its own borderless, always-on-top window with a blurred backdrop and rounded corners, draws its
// entries in rows of 35 pixels (a check column, an icon column, the text, a shortcut or a submenu
// arrow), grows open with a short animation, follows the mouse, the wheel and the keyboard, opens
// submenus to the right and closes when an entry is executed, on Esc, on a click outside or when
// the focus leaves its windows. Screen readers read the window as a menu popup of menu items.
//
// The layout and the key rules are free functions over plain rows, so they are tested without
// windows; the component draws and hit-tests with what they return.
//
// Events follow the framework's convention (platform/Components.h): the sender comes first.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Controls.h"
#include "Quen.Colors.h"
#include "Quen.Controls.h"
#include "Quen.ThemeManager.h"
#include "Quen.Types.h"
#include "Streams.h"

namespace Quen::Animation::Component { class QNIntAnim; }
namespace Quen::BlurMaterial { class QNBlurMaterial; }

namespace Quen::PopupMenu {

using Quen::ThemeManager::QNAnimateSelection;

class QNPopupItem;
class QNPopupContainer;
class QNPopupComponent;
class QNPopupMenu;
class QNPopupWindow;
class QNPopupSurface;

using TOnBeforePopup = std::function<void(Platform::TObject* Sender, bool& CanPopup, POINT Point)>;
using TOnItemClick = std::function<void(Platform::TObject* Sender, QNPopupComponent* Item, int Index)>;

// ---- Layout, placement and keys (pure) -------------------------------------------------------------

// The sizes of a menu window: kept at 96 dpi (the defaults) and shown at the scale of the
// monitor the menu opens on, each derived from its 96-dpi value by rounding.
struct QNMenuMetrics {
    int EntryHeight = 35;
    int InnerMargin = 5;        // above the first and below the last row
    int EntryInset = 10;        // rows and the hover highlight start here
    int ColumnStart = 20;       // the check column's left edge
    int ColumnAdvance = 35;
    int ColumnWidth = 20;
    int TextGap = 20;
    int MinimumWidth = 215;
    int SeparatorHeight = 1;
    int ArrowStrip = 17;        // the scroll arrows' strips
    int HoverCorner = 15;
    int Corner = 19;            // the window's round corners
    int ArrowWidth = 16;        // the submenu arrow glyph
    int GlyphInset = 5;         // check marks and icons sit this far inside their row
    int HoverInset = 2;
    static QNMenuMetrics At(double Scale);
};
// The colour the window shows as transparent (its cut corners): RGB #8300FF.
constexpr Quen::Colors::TColor MenuKeyColor = 0xFF0083;

// What the layout needs to know of an entry.
struct QNMenuRow {
    bool Visible = true;
    bool Separator = false;
    bool Enabled = true;
    bool HasImage = false;
    bool Checkable = false;      // AutoCheck, RadioItem or Checked, and no sub-items
    bool HasSubItems = false;
    int TextWidth = 0;
    int ShortcutWidth = 0;       // 0: no shortcut
    int ArrowWidth = 0;          // the width of the submenu arrow glyph
};

struct QNMenuLayout {
    std::vector<RECT> Bounds;     // per entry; empty for an entry not shown
    std::vector<int> TextLeft;    // per entry: where the text starts
    bool CheckColumn = false, IconColumn = false;
    int Width = 0;                // the widest entry, at least the minimum widths
    int Height = 0;               // the rows shown and the margins
    int Shown = 0;                // rows (entries and separators) shown
    int Total = 0;                // rows the menu has (entries and drawn separators)
};

// Lays the rows out. A separator first, last or after another separator takes no room. With
// MaxRows >= 0 only the rows from ScrollOffset on, at most MaxRows of them, are shown.
QNMenuLayout LayoutMenu(const std::vector<QNMenuRow>& Rows, int ScrollOffset, int MaxRows, int MinimumWidth,
                        const QNMenuMetrics& M = {});

struct QNMenuPlacement {
    POINT Position{};
    bool Upward = false;     // the menu opens above its drop point
    bool Scroll = false;     // not every row fits: MaxRows of them are shown
    int MaxRows = 0;
};
// Where a menu of Width x FullHeight (every row shown) with RowCount rows opens at Drop inside
// the work area: below and to the right of the point; to the left of FlipX when it does not fit
// on the right, and above the point when it does not fit below (but fits above, or has more room
// there); then kept inside the work area. At least one row is always shown.
QNMenuPlacement PlaceMenu(POINT Drop, int FlipX, int Width, int FullHeight, int RowCount, const RECT& WorkArea,
                          const QNMenuMetrics& M = {});

// Whether the keys and the mouse may land on the entry.
bool Selectable(const QNMenuRow& Row) noexcept;
// The selectable entry Step (+1 or -1) entries away from From in that direction, skipping the
// others; From itself when there is none. From -1 with Step +1 gives the first, with -1 the last.
int StepSelectable(const std::vector<QNMenuRow>& Rows, int From, int Step);
int FirstSelectable(const std::vector<QNMenuRow>& Rows);
int LastSelectable(const std::vector<QNMenuRow>& Rows);
// A remembered hover index made valid: -1 stays; an index out of range or not selectable moves
// to the nearest selectable entry (the later one on a tie), or -1 when there is none.
int NearestSelectable(const std::vector<QNMenuRow>& Rows, int Index);

// Whether executing an entry closes the menu chain.
bool ClosesOnExecute(bool HasOnClick, bool AutoCheck, bool CloseOnExecute, bool CloseOnCheck,
                     bool CloseOnNoExecuteClick) noexcept;

// ---- The entries ---------------------------------------------------------------------------------

// The ordered entries of a container. They are owned by the list's owner (freed with it); the
// list holds them in order. Stored as one block of bytes: a signed 32-bit count, then per entry a
// 32-bit length and that many bytes of its description.
class QNPopupItems : public Platform::TBinaryPersistent {
    PLATFORM_CLASS_INFO
public:
    explicit QNPopupItems(QNPopupContainer* owner);
    ~QNPopupItems() override;

    void Add(QNPopupItem* Item);
    QNPopupItem* AddNew();
    void Delete(int Index, bool AndFree);
    void Clear(bool AndFree);
    void Clear() { Clear(true); }
    int Count() const noexcept { return int(FItems.size()); }
    // Nullptr for an index out of range.
    QNPopupItem* GetItem(int Index) const noexcept;
    int IndexOf(const std::wstring& Text) const noexcept;
    int IndexOfItem(const QNPopupContainer* Item) const noexcept;
    // An entry going away by other means leaves the list.
    void Forget(QNPopupContainer* Item) noexcept;

    void ReadData(const std::vector<uint8_t>& bytes) override;
    std::vector<uint8_t> WriteData() const override;
    bool EmptyData() const override { return FItems.empty(); }
    void Assign(const Platform::TPersistent& source) override;

private:
    QNPopupContainer* FOwner;            // not owned
    std::vector<QNPopupItem*> FItems;    // owned by FOwner as components
};

// An entry: text ("-" makes a separator), state flags, an icon, a shortcut text and sub-items.
// It can also pop up on its own (its sub-items), which makes every entry a menu to controls.
class QNPopupContainer : public Platform::TPopupMenuBase, public Quen::ThemeManager::IQNComponent {
    PLATFORM_CLASS_INFO
public:
    explicit QNPopupContainer(Platform::TComponent* owner);
    ~QNPopupContainer() override;

    const std::wstring& Text() const noexcept { return FText; }
    void SetText(const std::wstring& value);
    const std::wstring& Hint() const noexcept { return FHint; }
    void SetHint(const std::wstring& value) { FHint = value; }
    bool AutoCheck() const noexcept { return FAutoCheck; }
    void SetAutoCheck(bool value);
    bool Checked() const noexcept { return FChecked; }
    // Checking a radio entry unchecks the radio entries next to it.
    void SetChecked(bool value);
    bool Enabled() const noexcept { return FEnabled; }
    void SetEnabled(bool value);
    bool IsDefault() const noexcept { return FDefault; }
    void SetIsDefault(bool value);
    bool RadioItem() const noexcept { return FRadioItem; }
    void SetRadioItem(bool value);
    bool Visible() const noexcept { return FVisible; }
    void SetVisible(bool value);
    Quen::Controls::QNIconSelect* Image() const noexcept { return FImage.get(); }
    QNPopupItems* Items() const noexcept { return FItems.get(); }
    const std::wstring& Shortcut() const noexcept { return FShortCut; }
    void SetShortcut(const std::wstring& value);
    bool IsSeparator() const noexcept { return FText == L"-"; }
    void SetIsSeparator(bool value);
    // Position in the owning container's entries; -1 when the owner is no container.
    int MenuIndex() const noexcept;
    bool HasItems() const noexcept { return FItems->Count() > 0; }
    const RECT& Bounds() const noexcept { return FBounds; }

    QNPopupItem* GetMenuItem(int Index) const noexcept { return FItems->GetItem(Index); }
    int GetMenuItemCount() const noexcept { return FItems->Count(); }
    // The entry's description (its properties and sub-items), and back.
    void SaveToStream(Platform::TStream& Stream) const;
    void LoadFromStream(Platform::TStream& Stream);

    void UpdateTheme(bool UpdateChildren) override;
    void Popup(int, int) override {}
    int MinimumWidth() const override { return 0; }
    void SetMinimumWidth(int) override {}

    Platform::TNotifyEvent OnClick, OnHover, OnCheck;

protected:
    // Something drawn changed: the open window redraws.
    virtual void Changed();
    void BeforeDestruction() override;
    friend class QNPopupComponent;
    friend class QNPopupItems;
    RECT FBounds{};

private:
    // A setter's work: an unchanged value does nothing, a new one is stored and shown.
    template <typename T>
    void Store(T& field, const T& value);
    std::wstring FText;
    std::wstring FHint;
    bool FAutoCheck = false;
    bool FChecked = false;
    bool FEnabled = true;
    bool FDefault = false;
    bool FRadioItem = false;
    bool FVisible = true;
    std::unique_ptr<Quen::Controls::QNIconSelect> FImage;
    std::unique_ptr<QNPopupItems> FItems;
    std::wstring FShortCut;
};

// An entry with a window of its own: it shows its sub-items when it pops up.
class QNPopupComponent : public QNPopupContainer {
    PLATFORM_CLASS_INFO
public:
    explicit QNPopupComponent(Platform::TComponent* owner);
    ~QNPopupComponent() override;

    QNAnimateSelection AnimationType() const noexcept { return FAnimType; }
    void SetAnimationType(QNAnimateSelection value) noexcept { FAnimType = value; }
    int MinimumWidth() const override { return FMinimumWidth; }
    void SetMinimumWidth(int width) override { FMinimumWidth = std::max(width, 0); }
    bool FlatMenu() const noexcept { return FFlatMenu; }
    void SetFlatMenu(bool value);
    bool EnableRadius() const noexcept { return FEnableRadius; }
    void SetEnableRadius(bool value) noexcept { FEnableRadius = value; }
    bool EnableBorder() const noexcept { return FEnableBorder; }
    void SetEnableBorder(bool value) noexcept { FEnableBorder = value; }
    Quen::Colors::QNColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    const Quen::Colors::QNColorSet& DrawColors() const noexcept { return *FDrawColors; }

    // Closes this window (and its open submenus); with FreeMem the window is freed on a later
    // turn of the message loop, so this is safe inside the window's own messages.
    void CloseMenu(bool FreeMem);
    // Closes this window when asked, then its parent menus up to the root.
    void CloseWindowsBackwards(bool CloseSelf, bool FreeMem);
    // Closes this window when asked, then the chain of open submenus below it.
    void CloseWindowsForward(bool CloseSelf, bool FreeMem);
    void UpdateTheme(bool UpdateChildren) override;

    bool IsMenuOpen() const noexcept;
    // The entry whose submenu is open, -1 if none.
    int OpenSubmenuIndex() const noexcept;
    int HoverIndex() const noexcept { return FHoverOver; }
    int ScrollOffset() const noexcept { return FScrollOffset; }
    bool ScrollVisible() const noexcept { return FScrollVisible; }
    int MaxVisibleItems() const noexcept { return FMaxVisibleItems; }
    int NormalWidth() const noexcept { return FNormalWidth; }
    int NormalHeight() const noexcept { return FNormalHeight; }
    // The popup window (nullptr before the first popup or once freed).
    Platform::TForm* Window() const noexcept;
    QNPopupComponent* ParentPopup() const noexcept { return FParentPopup; }
    QNPopupMenu* ParentMenu() const noexcept { return FParentMenu; }

    // Opens the window of the sub-items at a screen point.
    void Popup(int X, int Y) override;
    // What the keys do (the window's key handler calls it); true when the key was used.
    bool HandleMenuKey(WORD Key);
    void ExecuteItem(int Index);
    void OpenSubmenu(int Index);

protected:
    void BeforeDestruction() override;
    void Changed() override;

private:
    friend class QNPopupWindow;
    friend class QNPopupSurface;
    friend class QNPopupSurfaceAccessible;
    friend class QNPopupMenu;
    // The layout rows of the entries as the window's canvas measures them.
    std::vector<QNMenuRow> MeasureRows();
    void ShowPopupWindow(POINT Point, int FlipX);
    void CreatePopupWindow();
    // Measures, places and sizes the window for the current state (and the animation step).
    void UpdateVisibleItems();
    void ApplyLayout(const QNMenuLayout& layout);
    void StartOpenAnimation();
    void AnimationStep(int Value);
    void SetWindowOpacity(int Value);
    // The window font's height at the menu's scale.
    int FontHeight() const;
    void PaintMenu();
    void SetHover(int Index, bool fromKeyboard);
    void EnsureHoverShown();
    void MouseMoveAt(int X, int Y);
    void MouseUpAt();
    void Wheel(int Delta);
    void WindowClosed();
    // Takes the window from the menu: neither it nor its surface reaches the menu again.
    Platform::TOwnedPtr<QNPopupWindow> LetWindowGo() noexcept;
    void LostFocus();
    void CheckFocus();
    // The root of the chain, or this.
    QNPopupComponent* Root() noexcept;
    bool ChainHasWindow(HWND window) noexcept;
    int EntryAt(POINT client) const noexcept;
    // Accessibility: the visible entries are the elements 1..n.
    std::vector<QNPopupItem*> VisibleEntries() const;

    Platform::TOwnedPtr<Quen::Animation::Component::QNIntAnim> FAnim;
    QNAnimateSelection FAnimType = QNAnimateSelection::Linear;
    bool FAnimGoesUpwards = false;
    int FMinimumWidth = 0;
    bool FCanCloseWhenLoseFocus = false;
    bool FPopupInitializing = false;
    QNPopupComponent* FParentPopup = nullptr;   // not owned
    QNPopupMenu* FParentMenu = nullptr;         // not owned; the root points to itself
    int FNormalHeight = 0, FNormalWidth = 0;
    POINT FDropPoint{};
    int FFlipX = 0;
    Platform::TOwnedPtr<QNPopupWindow> FForm;
    QNPopupSurface* FGlassBlur = nullptr;       // owned by FForm
    std::unique_ptr<Quen::Colors::QNColorSets> FCustomColors;
    std::unique_ptr<Quen::Colors::QNColorSet> FDrawColors;
    int FHoverOver = 0;
    int FScrollOffset = 0;
    bool FScrollVisible = false;
    int FMaxVisibleItems = 10;
    bool FItemPressed = false;
    bool FFlatMenu = false, FEnableRadius = true, FEnableBorder = true;
    QNMenuPlacement FPlacement;
    QNMenuLayout FLayout;
    int FFullHeight = 0;
    QNMenuMetrics FMetrics;
    double FScale = 1.0;
    bool FUpdatingTheme = false;
    bool FKeepBackdrop = false;
};

class QNPopupItem : public QNPopupComponent {
    PLATFORM_CLASS_INFO
public:
    explicit QNPopupItem(Platform::TComponent* owner);
};

// The root menu: what controls open.
class QNPopupMenu : public QNPopupComponent {
    PLATFORM_CLASS_INFO
public:
    explicit QNPopupMenu(Platform::TComponent* owner);

    // Opens the menu at a screen point: OnBeforePopup may refuse; OnPopup follows the opening.
    void Popup(int X, int Y) override;
    void PopupAtCursor();
    void PopupAtPoint(POINT Point);

    bool CloseOnCheck() const noexcept { return FCloseOnCheck; }
    void SetCloseOnCheck(bool value) noexcept { FCloseOnCheck = value; }
    bool CloseOnExecute() const noexcept { return FCloseOnExecute; }
    void SetCloseOnExecute(bool value) noexcept { FCloseOnExecute = value; }
    bool CloseOnNoExecuteClick() const noexcept { return FCloseOnNoExecuteClick; }
    void SetCloseOnNoExecuteClick(bool value) noexcept { FCloseOnNoExecuteClick = value; }
    int AnimationTypeOrdinal() const noexcept { return int(AnimationType()); }

    Platform::TNotifyEvent OnPopup;
    TOnBeforePopup OnBeforePopup;
    TOnItemClick OnItemClick;

private:
    bool FCloseOnCheck = false;
    bool FCloseOnExecute = true;
    bool FCloseOnNoExecuteClick = true;
};

// The menu of the chain that a window belongs to (tests, the theme manager), or nullptr.
QNPopupComponent* MenuOfWindow(HWND window) noexcept;

} // namespace Quen::PopupMenu
