// The kit's owner-drawn lists. QNDrawList knows only a number of items, each with a rectangle, a
// visibility, a selection and a tag; subclasses place the items and draw them. The list tracks the
// hovered item, selects by mouse and keyboard (one item, or several with Ctrl and Shift), scrolls
// with the wheel (animated on the frame clock) and shows two scroll bars when the items overflow.
// QNCustomLinearDrawList places the items in rows (or columns) that wrap, with a justification;
// QNLinearStringsList shows the lines of a string list. Screen readers read the list as a list
// whose items are its simple elements (name, selected, focused, off-screen).
// The item layout and the keyboard's target are pure functions, tested as tables.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>
#include "Quen.Colors.h"
#include "Quen.Controls.h"
#include "Quen.ScrollBar.h"
#include "Quen.Types.h"
#include "StringList.h"

namespace Quen::Animation::Component { class QNIntAnim; }

namespace Quen::DrawList {

using Quen::Colors::TColor;
using Quen::ScrollBar::QNDrawListScrollBar;
using Quen::ScrollBar::QNScrollbar;
using Quen::Types::QNBackgroundColor;
using Quen::Types::QNContentJustify;
using Quen::Types::QNControlOnDrawRectIndex;
using Quen::Types::QNControlOnDrawRectIndexDrawDefault;
using Quen::Types::QNOrientation;
using Quen::Types::QNSpecialUsageKey;
using Quen::Types::QNSpecialUsageKeySet;

// An item drawn inside the client area by the last paint, with its display rectangle.
struct TRectSet {
    int Index = -1;
    RECT Rectangle{};
};

// ---- The linear layout (pure) -----------------------------------------------------------------

struct QNLinearLayoutSettings {
    RECT Client{};
    QNOrientation Orientation = QNOrientation::Vertical;
    int ItemWidth = 150, ItemHeight = 100;
    int SpacingRow = 8, SpacingColumn = 8;
    QNContentJustify JustifyContent = QNContentJustify::Start;
    bool FullLine = false;
};

struct QNLinearLayoutResult {
    bool Arranged = false;       // false when an item size is 0 or less: nothing was placed
    POINT ActualSize{};          // the item size used (Stretch widens it along the line)
    int LineItemCount = 1;       // items per line
    bool LineIsColumn = false;   // lines run vertically (Horizontal orientation)
};

// Places the visible items in lines from the client's top-left: rows filled left to right for
// Vertical, columns filled top to bottom for Horizontal, wrapping at the client's edge; FullLine
// makes each item as long as the line. Hidden items keep their rectangles and take no place.
// Sizes and spacings that leave no positive step give one item per line (never a division by 0).
QNLinearLayoutResult ArrangeLinearItems(const QNLinearLayoutSettings& settings, const std::vector<bool>& visible,
                                        std::vector<RECT>& rects);
// Items per page for Page Up and Page Down: the whole rows (and columns) that fit, at least one
// each; with FullLine the lines that fit.
int LinearPageSize(const QNLinearLayoutSettings& settings) noexcept;

// ---- Keyboard navigation (pure) ---------------------------------------------------------------

struct QNNavigationSettings {
    int PageSize = 1;
    int LineItemCount = 1;
    bool LineIsColumn = false;
};

// The keys that move the current item: the arrows, Page Up and Page Down, Home and End.
bool IsNavigationKey(QNSpecialUsageKey key) noexcept;
// Left and Right when the lines are columns, else Up and Down: they move by a whole line.
bool IsLineKey(QNSpecialUsageKey key, bool lineIsColumn) noexcept;
// Where a navigation key moves the current item: to the next visible item before (Page Up,
// Home, Left, Up) or after it, once for an arrow along the line, a line's worth for the line
// keys, a page's worth for the page keys, as far as it goes for Home and End; a step that would
// leave the items stays. Without a current item (-1) End goes to the last visible item and every
// other key to the first one. -1 when no item is visible.
int NavigationTarget(QNSpecialUsageKey key, int current, const std::vector<bool>& visible,
                     const QNNavigationSettings& settings);

// ---- The string list of QNLinearStringsList -----------------------------------------------------

// Lines that tell their owner of every change.
class QNStringList : public Platform::TPersistent {
    PLATFORM_CLASS_INFO
public:
    QNStringList() = default;

    int Count() const noexcept { return FLines.Count(); }
    const std::wstring& operator[](int index) const { return FLines[index]; }
    void SetString(int index, const std::wstring& text);
    int Add(const std::wstring& text);
    void Insert(int index, const std::wstring& text);
    void Delete(int index);
    void Clear();
    // The lines joined by CR LF; setting it splits at CR LF, CR or LF.
    std::wstring Text() const { return FLines.Text(); }
    void SetText(const std::wstring& text);
    const Platform::TStringList& Lines() const noexcept { return FLines; }
    void SetLines(const Platform::TStringList& lines);
    void Assign(const Platform::TPersistent& source) override;

    Platform::TNotifyEvent OnChange;

private:
    void Changed();
    Platform::TStringList FLines;
};

// ---- QNDrawList --------------------------------------------------------------------------------

class QNDrawList : public Quen::Controls::QNWindowsControl {
    PLATFORM_CLASS_INFO
public:
    explicit QNDrawList(Platform::TComponent* owner);
    ~QNDrawList() override;

    // ---- stored properties ----
    Quen::Colors::QNColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    const Quen::Colors::QNCompleteColorSet& DrawColors() const noexcept { return *FDrawColors; }
    QNBackgroundColor BackgroundColor() const noexcept { return FBackground; }
    void SetBackgroundColor(QNBackgroundColor value);
    QNBackgroundColor BackgroundColorItems() const noexcept { return FBackgroundItems; }
    void SetBackgroundColorItems(QNBackgroundColor value);
    const std::wstring& NoItemsOutputText() const noexcept { return FNoItemsOutputText; }
    void SetNoItemsOutputText(const std::wstring& value);
    bool ShowScrollbars() const noexcept { return FShowScrollbars; }
    void SetShowScrollbars(bool value);
    bool NoOutOfBoundsDraw() const noexcept { return FNoOutOfBoundsDraw; }
    void SetNoOutOfBoundsDraw(bool value) noexcept { FNoOutOfBoundsDraw = value; }
    int ScrollExtendX() const noexcept { return FExtendX; }
    void SetScrollExtendX(int value);
    int ScrollExtendY() const noexcept { return FExtendY; }
    void SetScrollExtendY(int value);
    bool HandleScrolling() const noexcept { return FHandleScrolling; }
    void SetHandleScrolling(bool value) noexcept { FHandleScrolling = value; }
    bool ScrollAnimation() const noexcept { return FScrollAnimation; }
    void SetScrollAnimation(bool value) noexcept { FScrollAnimation = value; }
    bool DefaultDraw() const noexcept { return FDefaultDraw; }
    void SetDefaultDraw(bool value);
    bool MultiSelect() const noexcept { return FMultiSelect; }
    void SetMultiSelect(bool value) noexcept { FMultiSelect = value; }
    bool CanDeselect() const noexcept { return FCanDeselect; }
    void SetCanDeselect(bool value) noexcept { FCanDeselect = value; }
    QNSpecialUsageKeySet AllowUseKeys() const noexcept { return FAllowUseKeys; }
    void SetAllowUseKeys(QNSpecialUsageKeySet keys) noexcept { FAllowUseKeys = keys; }
    uint32_t AllowUseKeyBits() const noexcept { return FAllowUseKeys.Bits(); }
    void SetAllowUseKeyBits(uint32_t bits) noexcept { FAllowUseKeys = QNSpecialUsageKeySet::FromBits(bits); }

    // ---- items ----
    // The current (focused, last selected) item, -1 for none. Setting it selects that item
    // alone and scrolls it into view; values out of range and hidden items are ignored.
    int ItemIndex() const noexcept { return FItemIndex; }
    void SetItemIndex(int value);
    int ItemIndexHover() const noexcept { return FItemIndexHover; }
    void SetItemIndexHover(int value);
    // The pointer relative to the hovered item's top-left.
    POINT ItemHoverLocalPosition() const noexcept { return FItemHoverLocalPosition; }
    virtual int ItemCount() const { return int(FItemRects.size()); }
    // Clears the current and the hovered item (with their events); new items are visible,
    // unselected, tag 0.
    void SetItemCount(int value);
    bool KeyboardNavigation() const noexcept { return FKeyboardNavigation; }
    void SetKeyboardNavigation(bool value) noexcept { FKeyboardNavigation = value; }
    bool KeyboardUpDownSelectRow() const noexcept { return FKeyboardUpDownSelectRow; }
    void SetKeyboardUpDownSelectRow(bool value) noexcept { FKeyboardUpDownSelectRow = value; }
    // Items out of range read as unselected, hidden, empty, 0; writes to them are ignored.
    bool ItemSelected(int index) const noexcept;
    // A hidden item is never selected.
    void SetItemSelected(int index, bool value);
    bool ItemInBounds(int index) const { return GetInBounds(index); }
    RECT ItemRect(int index) const { return GetItemRect(index); }
    RECT ItemDisplayRect(int index) const { return GetItemDisplayRect(index); }
    bool ItemVisible(int index) const noexcept;
    void SetItemVisible(int index, bool value);
    int ItemTag(int index) const noexcept;
    void SetItemTag(int index, int value);
    // Items per page for Page Up and Page Down (values of 0 or less are ignored).
    int PageSize() const noexcept { return FPageSize; }
    void SetPageSize(int value);

    int SelectedItemCount() const noexcept;
    // Ascending.
    std::vector<int> GetSelectedItems() const;
    // Gives the items visibility (after making every item visible, when asked).
    void SetVisibility(const std::vector<int>& indices, bool visible, bool showAllFirst);
    virtual void ClearSelection();
    // Every item visible again.
    virtual void ClearHidden();
    // Every visible item selected; the last of them becomes current.
    virtual void SelectAll();
    // Both scroll positions back to 0.
    void ResetView();

    // Where the items show: the client rectangle without the scroll bars' room (kept whether
    // the bars show or not, when ShowScrollbars is on).
    RECT ItemsClientRect() const;
    const std::vector<TRectSet>& VisibleList() const noexcept { return FVisibleList; }
    QNDrawListScrollBar* VertScrollBar() const noexcept { return FVertScroll; }
    QNDrawListScrollBar* HorzScrollBar() const noexcept { return FHorzScroll; }
    Quen::Animation::Component::QNIntAnim* AnimationX() const noexcept { return FAnimX.get(); }
    Quen::Animation::Component::QNIntAnim* AnimationY() const noexcept { return FAnimY.get(); }
    int SelectLineItemCount() const noexcept { return FSelectLineItemCount; }
    bool SelectLineIsColumn() const noexcept { return FSelectLineIsColumn; }

    TColor Background() override;
    // Nothing once the list is going: its scroll bars are freed before its window, whose
    // last messages (the focus or the capture leaving) would otherwise paint with them.
    using Quen::Controls::QNWindowsControl::Redraw;
    void Redraw(Quen::Types::QNRedrawFlags Flags) override;

    Platform::TNotifyEvent OnItemClick, OnItemDoubleClick, OnItemHover, OnItemSelect, OnAfterDrawItems;
    QNControlOnDrawRectIndexDrawDefault OnBeforeDrawItem;
    QNControlOnDrawRectIndex OnDrawItem;

protected:
    // Screen readers read the items as list items (QNDrawListAccessible).
    friend class QNDrawListAccessible;
    std::unique_ptr<Quen::Controls::QNControlAccessible> CreateAccessibility() override;
    virtual TColor GetItemBackgroundColor(int index);
    virtual void DrawItem(int index, RECT rect, Platform::TCanvas& canvas);
    virtual void DrawNoItemsText();
    virtual void ItemsVisibilityChanged() {}
    virtual bool GetInBounds(int index) const;
    virtual RECT GetItemDisplayRect(int index) const;
    virtual RECT GetItemRect(int index) const;
    virtual void AfterDrawItems();
    // What a screen reader calls an item; nothing in the plain list.
    virtual std::wstring ItemAccessibleName(int) const { return {}; }
    // One step of a wheel animation: the bar takes the value and the list repaints at once,
    // without letting other messages in (they could start the animation again inside its own
    // step, or free the list under it).
    virtual void ScrollAnimationStep(QNScrollbar& bar, int value);

    void PaintBuffer() override;
    void UpdateRects() override;
    void UpdateColors() override;
    void HandleKeyDown(bool& allow, WORD key, Platform::TShiftState shift) override;
    void InteractionStateChanged(Quen::Colors::QNControlState state) override;
    void FocusChanged(bool entered) override;
    void UpdateFocusRect() override;
    void WndProc(Platform::TMessage& message) override;
    void MouseDown(Platform::TMouseButton button, Platform::TShiftState shift, int x, int y) override;
    void MouseMove(Platform::TShiftState shift, int x, int y) override;
    void Click() override;
    void DblClick() override;
    void BeforeDestruction() override;
    long AccessibleRole() const override { return ROLE_SYSTEM_LIST; }
    long AccessibleStateExtra() const override;

    // A wheel turn by delta (WHEEL_DELTA a notch); false when the list does not scroll with it.
    bool MouseWheelScroll(int delta, Platform::TShiftState shift);
    // For the layouts of subclasses.
    std::vector<RECT>& ItemRectangles() noexcept { return FItemRects; }
    const std::vector<bool>& ItemVisibility() const noexcept { return FItemVisible; }
    void SetSelectLine(int itemCount, bool isColumn) noexcept;

private:
    // The selected item alone, current and in view.
    void SelectSingle(int index);
    // The current item moved without touching the selection.
    void MoveCurrent(int index);
    void ScrollIntoView();
    void PlaceScrollBars();
    void UpdateHover(int x, int y);
    void MoveByKey(QNSpecialUsageKey key, Platform::TShiftState shift);
    void ToggleCurrent();
    void HideItem(int index);
    void ApplyPaintColor();
    // What screen readers are told after the current item or the selection changed.
    void NotifyCurrent() const;
    void NotifySelection() const;
    void SelectEvent();
    void ScrollBarValueChanged();

    RECT DrawRect{};
    std::unique_ptr<Quen::Colors::QNCompleteColorSet> FDrawColors;
    std::unique_ptr<Quen::Colors::QNColorSets> FCustomColors;
    bool FNoOutOfBoundsDraw = true;
    std::vector<TRectSet> FVisibleList;
    QNBackgroundColor FBackground = QNBackgroundColor::Background;
    QNBackgroundColor FBackgroundItems = QNBackgroundColor::Content;
    int FItemIndex = -1;
    int FItemIndexHover = -1;
    bool FMultiSelect = false, FCanDeselect = false, FDefaultDraw = true;
    std::wstring FNoItemsOutputText;
    QNDrawListScrollBar* FVertScroll = nullptr;   // owned (a component of the list) and a child
    QNDrawListScrollBar* FHorzScroll = nullptr;   // owned (a component of the list) and a child
    bool FShowScrollbars = true, FHandleScrolling = true, FScrollAnimation = true;
    int FPageSize = 1;
    int FExtendX = 100, FExtendY = 100;
    Platform::TOwnedPtr<Quen::Animation::Component::QNIntAnim> FAnimX, FAnimY;
    std::vector<RECT> FItemRects;
    std::vector<bool> FItemVisible, FItemSelected;
    std::vector<int> FItemTag;
    POINT FItemHoverLocalPosition{};
    uint8_t FOpacityHover = 35, FOpacitySelected = 75;
    bool FKeyboardNavigation = true, FKeyboardUpDownSelectRow = true;
    QNSpecialUsageKeySet FAllowUseKeys;
    int FSelectLineItemCount = 1;
    bool FSelectLineIsColumn = false;
    bool FKeyboardCue = false;     // the keys moved the current item since the last click
    int FRedrawLock = 0;           // the scroll bars' changes wait for one redraw at the end
};

// ---- QNCustomLinearDrawList --------------------------------------------------------------------

class QNCustomLinearDrawList : public QNDrawList {
    PLATFORM_CLASS_INFO
public:
    explicit QNCustomLinearDrawList(Platform::TComponent* owner);

    QNOrientation Orientation() const noexcept { return FOrientation; }
    void SetOrientation(QNOrientation value);
    QNContentJustify JustifyContent() const noexcept { return FJustifyContent; }
    void SetJustifyContent(QNContentJustify value);
    // Kept at 96 dpi, shown at the list's scale.
    int ItemWidth() const noexcept { return FItemWidth.Value; }
    void SetItemWidth(int value);
    int ItemHeight() const noexcept { return FItemHeight.Value; }
    // Values of 0 or less are ignored; it is also the vertical scroll bar's step.
    void SetItemHeight(int value);
    int SpacingRow() const noexcept { return FSpacingRow.Value; }
    void SetSpacingRow(int value);
    int SpacingColumn() const noexcept { return FSpacingColumn.Value; }
    void SetSpacingColumn(int value);
    // Stored; the items always wrap.
    bool Wrap() const noexcept { return FWrap; }
    void SetWrap(bool value);
    bool FullLine() const noexcept { return FFullLine; }
    void SetFullLine(bool value);
    bool PageSizeAutoCalc() const noexcept { return FPageSizeAutoCalc; }
    void SetPageSizeAutoCalc(bool value);
    POINT ActualSize() const noexcept { return FActualSize; }

    QNLinearLayoutSettings LayoutSettings() const;

protected:
    void UpdateRects() override;
    void ItemsVisibilityChanged() override;
    void ScaleChanged(double Scaling) override;

private:
    // A size kept at 96 dpi: the value shown and its design value.
    struct TScaled {
        int Value = 0;
        double Design = 0;
    };
    void SetScaled(TScaled& size, int value);

    QNOrientation FOrientation = QNOrientation::Vertical;
    TScaled FItemWidth{150, 150}, FItemHeight{100, 100};
    bool FWrap = true;
    TScaled FSpacingRow{8, 8}, FSpacingColumn{8, 8};
    QNContentJustify FJustifyContent = QNContentJustify::Start;
    bool FFullLine = false;
    POINT FActualSize{150, 100};
    bool FPageSizeAutoCalc = true;
    double FScale = 1.0;
};

// ---- QNLinearStringsList -----------------------------------------------------------------------

class QNLinearStringsList : public QNCustomLinearDrawList {
    PLATFORM_CLASS_INFO
public:
    explicit QNLinearStringsList(Platform::TComponent* owner);
    ~QNLinearStringsList() override;

    // The lines; any change sets the item count to their number.
    QNStringList* Items() const noexcept { return FStrings.get(); }
    // Copies the lines.
    void SetItems(const Platform::TStringList& lines) { FStrings->SetLines(lines); }
    Quen::Controls::QNSideValues* ItemMargins() const noexcept { return FItemMargins.get(); }

protected:
    void DrawItem(int index, RECT rect, Platform::TCanvas& canvas) override;
    std::wstring ItemAccessibleName(int index) const override;
    void ScaleChanged(double Scaling) override;

private:
    std::unique_ptr<QNStringList> FStrings;
    std::unique_ptr<Quen::Controls::QNSideValues> FItemMargins;
};

} // namespace Quen::DrawList
