#include "Quen.DrawList.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <windowsx.h>
#include "Quen.Animation.Component.h"
#include "Quen.Graphics.h"
#include "Quen.ThemeManager.h"

using namespace Platform;
using Quen::Animation::Component::QNIntAnim;
using Quen::Colors::QNControlState;
using Quen::Graphics::RectHeight;
using Quen::Graphics::RectWidth;
using Quen::Types::QNTextFlag;
using Quen::Types::QNTextFlags;

namespace Quen::DrawList {

namespace {

using Key = QNSpecialUsageKey;

// Every key the list may use, the Unknown ones aside.
constexpr uint32_t AllUsageKeys = 0xFFFEu;

// Edges are half-open, so rectangles that merely touch do not overlap: an item ending at y 0 is
// outside a view that starts at y 0.
bool Overlaps(const RECT& a, const RECT& b) noexcept
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The next visible item after (dir 1) or before (dir -1) from; from itself when there is none.
int StepVisible(int from, int dir, const std::vector<bool>& visible) noexcept
{
    // The start value may lie just outside the list: -1 with dir 1 finds the first visible item,
    // and the item count with dir -1 finds the last.
    for (int i = from + dir; i >= 0 && i < int(visible.size()); i += dir)
        if (visible[size_t(i)]) return i;
    return from;
}

} // namespace

// ---- The linear layout ----------------------------------------------------------------------------

QNLinearLayoutResult ArrangeLinearItems(const QNLinearLayoutSettings& s, const std::vector<bool>& visible,
                                        std::vector<RECT>& rects)
{
    // An early return leaves Arranged unset by this function, which tells the caller to keep its
    // previous line data; the rectangles are then untouched too.
    QNLinearLayoutResult out;
    out.ActualSize = POINT{s.ItemWidth, s.ItemHeight};
    // Horizontal orientation fills a column downwards and then moves right, so the lines are
    // columns. Vertical orientation fills rows and moves down.
    out.LineIsColumn = s.Orientation == QNOrientation::Horizontal;
    if (s.ItemWidth <= 0 || s.ItemHeight <= 0) return out;
    // Grows only, so every visible flag has a rectangle to write to. Hidden items keep whatever
    // rectangle they had, which is why readers must check visibility first.
    if (rects.size() < visible.size()) rects.resize(visible.size(), RECT{});

    const RECT& c = s.Client;
    const bool rows = !out.LineIsColumn;
    const int available = rows ? RectWidth(c) : RectHeight(c);
    int size = rows ? s.ItemWidth : s.ItemHeight;
    int gap = rows ? s.SpacingColumn : s.SpacingRow;
    if (s.FullLine) {
        size = available;
        gap = 0;
    }
    // No positive step along the line (a full line no wider than the scroll bar, spacings that
    // eat the item): one item per line.
    const int step = size + gap;
    // The last item needs no gap behind it, hence the gap added to the available length. With 350
    // available, items of 150 and a gap of 8 this gives 358 / 158 = 2 items per line.
    const int n = step > 0 ? std::max(1, (available + gap) / step) : 1;
    const int used = std::max(0, step * n - gap);
    // What the items and the gaps between them leave over: 350 - 308 = 42 in the same example. It
    // turns negative when a single item is longer than the line; Center then lets it overhang at
    // both ends.
    const int rest = available - used;

    // offset is the space before the first item of a line, extra is added to the normal gap, and
    // stretch is added to each item's length.
    int offset = 0, extra = 0, stretch = 0;
    switch (s.JustifyContent) {
    case QNContentJustify::Start: break;
    case QNContentJustify::Center: offset = rest / 2; break;
    case QNContentJustify::SpaceBetween:
        // A single item has no gap to widen and would divide by zero, so it stays at the start of
        // the line.
        if (n > 1) extra = rest / (n - 1);
        break;
    case QNContentJustify::SpaceAround:
        if (n > 1) {
            // With 3 items and 50 left over, the margins are 50 / 5 = 10 each and the two gaps
            // share the remaining 30, 15 each on top of the normal spacing.
            offset = rest / (2 * n - 1);
            extra = (rest - 2 * offset) / (n - 1);
        }
        break;
    case QNContentJustify::SpaceEvenly:
        // One share before the first item, one per gap and one after the last: 50 left over with 3
        // items gives 50 / 4 = 12, and the rounding remainder of 2 ends up after the last item.
        offset = rest / (n + 1);
        extra = offset;
        break;
    case QNContentJustify::Ending: offset = rest; break;
    case QNContentJustify::Stretch:
        // Stretching 2 items over 42 spare pixels adds 21 to each, so 150 becomes 171 and 171 + 8
        // + 171 fills 350 exactly. A negative rest shrinks the single item to the line instead.
        stretch = rest / n;
        if (rows) out.ActualSize.x += stretch;
        else out.ActualSize.y += stretch;
        break;
    }
    out.LineItemCount = n;
    out.Arranged = true;

    const int length = size + stretch;
    int x = c.left + (rows ? offset : 0);
    int y = c.top + (rows ? 0 : offset);
    for (size_t i = 0; i < visible.size(); ++i) {
        // Hidden items take no place, so the items after them close up.
        if (!visible[i]) continue;
        if (rows) {
            rects[i] = RECT{x, y, x + length, y + s.ItemHeight};
            x += length + gap + extra;
            // The break is decided by position, not by counting to n. With two stretched items of
            // 171 the second ends at 350 and stays; a third would start at 358, so it opens the
            // next line back at the offset.
            if (x + length > c.right) {
                x = c.left + offset;
                y += s.ItemHeight + s.SpacingRow;
            }
        } else {
            rects[i] = RECT{x, y, x + s.ItemWidth, y + length};
            y += length + gap + extra;
            if (y + length > c.bottom) {
                y = c.top + offset;
                x += s.ItemWidth + s.SpacingColumn;
            }
        }
    }
    return out;
}

int LinearPageSize(const QNLinearLayoutSettings& s) noexcept
{
    // Page Up and Page Down move by this many items. With a 350 by 250 client, items of 150 by 40
    // and spacings of 8, there are 258 / 48 = 5 rows and 358 / 158 = 2 columns, hence 10 items.
    // Rows cut off at the edge are not counted, but the result is at least 1.
    const int rowStep = s.ItemHeight + s.SpacingRow;
    const int columnStep = s.ItemWidth + s.SpacingColumn;
    const int rows = rowStep > 0 ? std::max(1, (RectHeight(s.Client) + s.SpacingRow) / rowStep) : 1;
    const int columns = columnStep > 0 ? std::max(1, (RectWidth(s.Client) + s.SpacingColumn) / columnStep) : 1;
    // A full-line item fills the line's whole length, so only the number of lines counts: 5 rather
    // than 10 in the example above for vertical orientation.
    if (s.FullLine) return s.Orientation == QNOrientation::Horizontal ? columns : rows;
    return rows * columns;
}

// ---- Keyboard navigation ----------------------------------------------------------------------------

bool IsNavigationKey(QNSpecialUsageKey key) noexcept
{
    switch (key) {
    case Key::PageUp: case Key::PageDown: case Key::ToHome: case Key::ToEnd:
    case Key::Left: case Key::Up: case Key::Right: case Key::Down:
        return true;
    default:
        return false;
    }
}

bool IsLineKey(QNSpecialUsageKey key, bool lineIsColumn) noexcept
{
    // The keys that cross from line to line: Left and Right when lines are columns, Up and Down
    // when they are rows. The other two arrows go to the neighbouring item.
    return lineIsColumn ? key == Key::Left || key == Key::Right : key == Key::Up || key == Key::Down;
}

int NavigationTarget(QNSpecialUsageKey key, int current, const std::vector<bool>& visible,
                     const QNNavigationSettings& settings)
{
    if (!IsNavigationKey(key)) return current;
    const int count = int(visible.size());
    // An index that no longer fits the list is treated as no current item.
    if (current < -1 || current >= count) current = -1;
    if (current == -1) {
        // Nothing current yet: the keys start at the first visible item (End at the last).
        const int first = StepVisible(-1, 1, visible);
        if (first == -1) return -1;
        return key == Key::ToEnd ? StepVisible(count, -1, visible) : first;
    }
    // Each navigation key becomes a direction and a number of steps over visible items. Home and
    // End use the item count, which is enough to reach either end from anywhere.
    const int dir = key == Key::PageUp || key == Key::ToHome || key == Key::Left || key == Key::Up ? -1 : 1;
    int repeats = 1;
    if (key == Key::PageUp || key == Key::PageDown) repeats = std::max(1, settings.PageSize);
    else if (key == Key::ToHome || key == Key::ToEnd) repeats = count;
    else if (IsLineKey(key, settings.LineIsColumn)) repeats = std::max(1, settings.LineItemCount);
    int target = current;
    // Only visible items count as steps. In rows of 3, Down from item 4 lands on 7, or on 8 when
    // item 5 is hidden. Running out of items stops at the last one reached, so Down from 7 in a
    // list of 9 gives 8.
    for (int r = 0; r < repeats; ++r) {
        const int next = StepVisible(target, dir, visible);
        if (next == target) break;
        target = next;
    }
    return target;
}

// ---- QNStringList ---------------------------------------------------------------------------------

const TClassInfo& QNStringList::StaticClassInfo()
{
    using C = QNStringList;
    // The function-local static is built on the first call and shared afterwards. Naming the base
    // class info links this class into the property system's inheritance chain.
    static const TClassInfo info(L"QNStringList", &TPersistent::StaticClassInfo(), {
        Props::String<C>(L"Text", &C::Text, &C::SetText),
    });
    return info;
}

void QNStringList::Changed()
{
    // Runs after the lines have changed, so a handler that reads the list sees its new content.
    if (OnChange) OnChange(this);
}

void QNStringList::SetString(int index, const std::wstring& text)
{
    // Writing the text that is already there raises no change, which spares the owner a pointless
    // redraw.
    if (index < 0 || index >= Count() || FLines[index] == text) return;
    FLines[index] = text;
    Changed();
}

int QNStringList::Add(const std::wstring& text)
{
    // The index is kept before the notification, because a handler could alter the list again.
    const int index = FLines.Add(text);
    Changed();
    return index;
}

void QNStringList::Insert(int index, const std::wstring& text)
{
    // An index out of range is moved to the nearest end instead of being refused: -5 inserts at
    // the front, and anything past the count appends.
    FLines.Insert(std::clamp(index, 0, Count()), text);
    Changed();
}

void QNStringList::Delete(int index)
{
    if (index < 0 || index >= Count()) return;
    FLines.Delete(index);
    Changed();
}

void QNStringList::Clear()
{
    if (FLines.Empty()) return;
    FLines.Clear();
    Changed();
}

void QNStringList::SetText(const std::wstring& text)
{
    // Unlike SetString, this notifies without comparing, so setting an identical text still
    // reaches the handler.
    FLines.SetText(text);
    Changed();
}

void QNStringList::SetLines(const TStringList& lines)
{
    FLines = lines;
    Changed();
}

void QNStringList::Assign(const TPersistent& source)
{
    auto* from = dynamic_cast<const QNStringList*>(&source);
    // This call must not return for a source of another type, because the next line dereferences
    // the cast result.
    if (!from) RaiseCannotAssign(source);
    if (from != this) SetLines(from->FLines);
}

// ---- QNDrawList -------------------------------------------------------------------------------------

const TClassInfo& QNDrawList::StaticClassInfo()
{
    using C = QNDrawList;
    // The trailing values are the properties' declared defaults and have to agree with what the
    // constructor sets up; the width of 350 and height of 250, for instance, are repeated in its
    // SetBounds call.
    static const TClassInfo info(L"QNDrawList", &Quen::Controls::QNWindowsControl::StaticClassInfo(), {
        Props::Object<C>(L"CustomColors", &C::CustomColors),
        Props::Enumeration<C>(L"BackgroundColor", &C::BackgroundColor, &C::SetBackgroundColor,
                              {L"Background", L"Content"}, QNBackgroundColor::Background),
        Props::Enumeration<C>(L"BackgroundColorItems", &C::BackgroundColorItems, &C::SetBackgroundColorItems,
                              {L"Background", L"Content"}, QNBackgroundColor::Content),
        Props::String<C>(L"NoItemsOutputText", &C::NoItemsOutputText, &C::SetNoItemsOutputText),
        Props::Boolean<C>(L"ShowScrollbars", &C::ShowScrollbars, &C::SetShowScrollbars, true),
        [] {
            auto p = Props::Boolean<C>(L"NoOutOfBoundsDraw", &C::NoOutOfBoundsDraw, &C::SetNoOutOfBoundsDraw, true);
            p.Default = std::monostate{};   // always written
            return p;
        }(),
        Props::Integer<C>(L"ScrollExtendX", &C::ScrollExtendX, &C::SetScrollExtendX, 100),
        Props::Integer<C>(L"ScrollExtendY", &C::ScrollExtendY, &C::SetScrollExtendY, 100),
        Props::Boolean<C>(L"HandleScrolling", &C::HandleScrolling, &C::SetHandleScrolling, true),
        Props::Boolean<C>(L"ScrollAnimation", &C::ScrollAnimation, &C::SetScrollAnimation, true),
        Props::Boolean<C>(L"DefaultDraw", &C::DefaultDraw, &C::SetDefaultDraw, true),
        Props::Boolean<C>(L"MultiSelect", &C::MultiSelect, &C::SetMultiSelect, false),
        Props::Boolean<C>(L"CanDeselect", &C::CanDeselect, &C::SetCanDeselect, false),
        Props::Set<C>(L"AllowUseKeys", &C::AllowUseKeyBits, &C::SetAllowUseKeyBits,
                      {L"Unknown", L"Left", L"Up", L"Right", L"Down", L"PageUp", L"PageDown", L"Tab", L"Ctrl",
                       L"Shift", L"Alt", L"Enter", L"Esc", L"ToHome", L"ToEnd", L"Insert"},
                      AllUsageKeys),
        Props::Boolean<C>(L"AutoFocusLine", &C::AutoFocusLine, &C::SetAutoFocusLine, true),
        Props::Integer<C>(L"Width", &C::Width, &C::SetWidth, 350),
        Props::Integer<C>(L"Height", &C::Height, &C::SetHeight, 250),
        Props::Event<C>(L"OnItemClick", &C::OnItemClick),
        Props::Event<C>(L"OnItemDoubleClick", &C::OnItemDoubleClick),
        Props::Event<C>(L"OnItemHover", &C::OnItemHover),
        Props::Event<C>(L"OnItemSelect", &C::OnItemSelect),
    }, [](TComponent* owner) { return new QNDrawList(owner); });
    return info;
}

QNDrawList::QNDrawList(TComponent* owner)
    : QNWindowsControl(owner),
      FDrawColors(std::make_unique<Quen::Colors::QNCompleteColorSet>(this)),
      FCustomColors(std::make_unique<Quen::Colors::QNColorSets>(this, true)),
      FAnimX(new QNIntAnim(nullptr)),
      FAnimY(new QNIntAnim(nullptr)),
      FAllowUseKeys(QNSpecialUsageKeySet::FromBits(AllUsageKeys))
{
    // Keyboard users see where the focus is.
    SetAutoFocusLine(true);
    // Both bars are created with this control as owner, and their handlers capture it. Wiring the
    // handlers here makes both axes behave alike: a user drag stops the glides, and a value change
    // asks for a redraw.
    auto makeBar = [this](QNOrientation orientation, int tag) {
        auto* bar = new QNDrawListScrollBar(this);
        bar->SetOrientation(orientation);
        bar->SetTag(tag);
        // The user took the bar: the wheel's glide gives way.
        bar->OnChange = [this](TObject*) {
            FAnimX->Stop();
            FAnimY->Stop();
        };
        bar->OnChangeValue = [this](TObject*) { ScrollBarValueChanged(); };
        // A maximum of 0 means there is nothing to scroll, and PlaceScrollBars keeps such a bar
        // hidden until UpdateRects finds overflowing items.
        bar->SetMax(0);
        bar->SetParent(this);
        return bar;
    };
    FHorzScroll = makeBar(QNOrientation::Horizontal, 1);
    FVertScroll = makeBar(QNOrientation::Vertical, 0);
    for (QNIntAnim* anim : {FAnimX.get(), FAnimY.get()}) {
        anim->SetKind(Quen::Types::QNAnimationKind::ReverseExpo);
        anim->SetDuration(0.5f);
        anim->SetLatencyAdjustments(true);
        anim->SetLatencyCanSkipSteps(true);
    }
    // The step handlers use the bar pointers, so they are attached after both bars exist. Each
    // animation drives one bar, which lets the two axes glide independently.
    FAnimX->OnStep = [this](TObject*, int, int) { ScrollAnimationStep(*FHorzScroll, FAnimX->CurrentValue()); };
    FAnimY->OnStep = [this](TObject*, int, int) { ScrollAnimationStep(*FVertScroll, FAnimY->CurrentValue()); };
    SetBounds(Left(), Top(), 350, 250);
    PlaceScrollBars();
}

QNDrawList::~QNDrawList() = default;

void QNDrawList::BeforeDestruction()
{
    // Both glides end before the base class starts its teardown, so that no step reaches a control
    // that is being taken apart.
    FAnimX->Stop();
    FAnimY->Stop();
    QNWindowsControl::BeforeDestruction();
}

// ---- properties ----

void QNDrawList::SetBackgroundColor(QNBackgroundColor value)
{
    if (value == FBackground) return;
    FBackground = value;
    // The control's own colour has to follow, because Background() hands out Color() and not the
    // setting. The item background needs no such step, since it is looked up again at each item
    // draw.
    ApplyPaintColor();
    RedrawIfReady();
}

void QNDrawList::SetBackgroundColorItems(QNBackgroundColor value)
{
    if (value == FBackgroundItems) return;
    FBackgroundItems = value;
    RedrawIfReady();
}

void QNDrawList::SetNoItemsOutputText(const std::wstring& value)
{
    if (value == FNoItemsOutputText) return;
    FNoItemsOutputText = value;
    // The text is painted only when no item is visible, so in other cases a change needs no
    // redraw. An empty list also passes the test, since none_of is true for an empty range.
    if (std::none_of(FItemVisible.begin(), FItemVisible.end(), [](bool v) { return v; })) RedrawIfReady();
}

void QNDrawList::SetShowScrollbars(bool value)
{
    if (value == FShowScrollbars) return;
    FShowScrollbars = value;
    UpdateRectsAndRedraw();
}

void QNDrawList::SetScrollExtendX(int value)
{
    if (value == FExtendX) return;
    FExtendX = value;
    // The extension only widens the scroll range; the items keep their rectangles.
    if (Ready()) UpdateRects();
}

void QNDrawList::SetScrollExtendY(int value)
{
    if (value == FExtendY) return;
    FExtendY = value;
    if (Ready()) UpdateRects();
}

void QNDrawList::SetDefaultDraw(bool value)
{
    if (value == FDefaultDraw) return;
    FDefaultDraw = value;
    RedrawIfReady();
}

void QNDrawList::SetPageSize(int value)
{
    // Zero and negative sizes are ignored and the previous page size stays.
    if (value > 0) FPageSize = value;
}

void QNDrawList::SetSelectLine(int itemCount, bool isColumn) noexcept
{
    // At least 1, so a line key moves by at least one item.
    FSelectLineItemCount = std::max(itemCount, 1);
    FSelectLineIsColumn = isColumn;
}

TColor QNDrawList::Background()
{
    return Color();
}

void QNDrawList::Redraw(Quen::Types::QNRedrawFlags Flags)
{
    // Late setters or handlers may still ask for a redraw during destruction; those requests end
    // here.
    if (IsDestroying()) return;
    QNWindowsControl::Redraw(Flags);
}

// ---- items ----

bool QNDrawList::ItemSelected(int index) const noexcept
{
    return index >= 0 && index < int(FItemSelected.size()) && FItemSelected[size_t(index)];
}

bool QNDrawList::ItemVisible(int index) const noexcept
{
    return index >= 0 && index < int(FItemVisible.size()) && FItemVisible[size_t(index)];
}

int QNDrawList::ItemTag(int index) const noexcept
{
    // An index out of range reads as 0, which a caller cannot tell apart from a tag that was set
    // to 0.
    return index >= 0 && index < int(FItemTag.size()) ? FItemTag[size_t(index)] : 0;
}

void QNDrawList::SetItemTag(int index, int value)
{
    if (index >= 0 && index < int(FItemTag.size())) FItemTag[size_t(index)] = value;
}

void QNDrawList::SetItemSelected(int index, bool value)
{
    if (index < 0 || index >= int(FItemSelected.size()) || FItemSelected[size_t(index)] == value) return;
    // A hidden item can be deselected but not selected. Selecting through here leaves the current
    // item where it is.
    if (value && !FItemVisible[size_t(index)]) return;
    FItemSelected[size_t(index)] = value;
    RedrawIfReady();
    NotifySelection();
}

void QNDrawList::SetItemIndex(int value)
{
    // -1 is accepted and means no current item. These checks matter because SelectSingle indexes
    // the selection without checking the range itself.
    if (value == FItemIndex || value < -1 || value >= int(FItemRects.size())) return;
    if (value >= 0 && !FItemVisible[size_t(value)]) return;
    SelectSingle(value);
}

void QNDrawList::SelectSingle(int index)
{
    // Expects -1 or a valid index. Every other selection is dropped, and -1 leaves nothing
    // selected. No OnItemSelect is raised here; callers that want it call SelectEvent afterwards.
    std::fill(FItemSelected.begin(), FItemSelected.end(), false);
    if (index >= 0) FItemSelected[size_t(index)] = true;
    FItemIndex = index;
    ScrollIntoView();
    RedrawIfReady();
    NotifyCurrent();
    NotifySelection();
}

void QNDrawList::MoveCurrent(int index)
{
    // Moves the current item without touching the selection flags. The multiple selection paths
    // depend on this: they set the flags themselves and then call it.
    FItemIndex = index;
    ScrollIntoView();
    RedrawIfReady();
    NotifyCurrent();
}

void QNDrawList::SetItemIndexHover(int value)
{
    if (value == FItemIndexHover || value < -1 || value >= int(FItemRects.size())) return;
    // Sets the hover without raising OnItemHover, which comes from UpdateHover when the pointer
    // enters an item.
    FItemIndexHover = value;
    RedrawIfReady();
}

void QNDrawList::SetItemCount(int value)
{
    if (value < 0 || value == int(FItemRects.size())) return;
    const bool hadCurrent = FItemIndex != -1;
    const bool hadHover = FItemIndexHover != -1;
    // Current and hover are cleared before the vectors change size, so neither can point past the
    // end while the list shrinks.
    FItemIndex = -1;
    FItemIndexHover = -1;
    if (hadCurrent) std::fill(FItemSelected.begin(), FItemSelected.end(), false);
    const size_t n = size_t(value);
    // All four vectors change length together. Tags of the remaining items survive the resize,
    // while visibility is assigned afresh, so items hidden earlier show again.
    FItemRects.resize(n, RECT{});
    FItemSelected.resize(n, false);
    FItemTag.resize(n, 0);
    FItemVisible.assign(n, true);
    // What the last paint saw names items that may be gone now: nothing is hovered until the
    // next paint has shown the new ones.
    FVisibleList.clear();
    UpdateRectsAndRedraw();
    AccNotify(EVENT_OBJECT_REORDER);
    // The events last: their handlers see the list complete.
    if (hadCurrent) {
        NotifySelection();
        SelectEvent();
    }
    if (hadHover && OnItemHover) OnItemHover(this);
}

void QNDrawList::HideItem(int index)
{
    // Expects a checked index whose visibility flag is already off. A hidden item may be neither
    // selected, hovered nor current.
    FItemSelected[size_t(index)] = false;
    if (FItemIndexHover == index) {
        FItemIndexHover = -1;
        RedrawIfReady();
    }
    // This goes through SelectSingle(-1), so hiding the current item clears the rest of a multiple
    // selection as well.
    if (FItemIndex == index) SetItemIndex(-1);
}

void QNDrawList::SetItemVisible(int index, bool value)
{
    if (index < 0 || index >= int(FItemVisible.size()) || FItemVisible[size_t(index)] == value) return;
    FItemVisible[size_t(index)] = value;
    if (!value) HideItem(index);
    ItemsVisibilityChanged();
}

void QNDrawList::SetVisibility(const std::vector<int>& indices, bool visible, bool showAllFirst)
{
    if (showAllFirst) std::fill(FItemVisible.begin(), FItemVisible.end(), true);
    // Indices out of range are skipped, and the layout hook runs once after the loop, so hiding a
    // hundred items needs a single new arrangement.
    for (int index : indices) {
        if (index < 0 || index >= int(FItemVisible.size())) continue;
        FItemVisible[size_t(index)] = visible;
        if (!visible) HideItem(index);
    }
    ItemsVisibilityChanged();
}

void QNDrawList::ClearHidden()
{
    std::fill(FItemVisible.begin(), FItemVisible.end(), true);
    ItemsVisibilityChanged();
}

int QNDrawList::SelectedItemCount() const noexcept
{
    return int(std::count(FItemSelected.begin(), FItemSelected.end(), true));
}

std::vector<int> QNDrawList::GetSelectedItems() const
{
    std::vector<int> out;
    for (size_t i = 0; i < FItemSelected.size(); ++i)
        if (FItemSelected[i]) out.push_back(int(i));
    return out;
}

void QNDrawList::ClearSelection()
{
    FItemIndex = -1;
    std::fill(FItemSelected.begin(), FItemSelected.end(), false);
    RedrawIfReady();
    NotifySelection();
}

void QNDrawList::SelectAll()
{
    int last = -1;
    for (size_t i = 0; i < FItemSelected.size(); ++i) {
        // Copies the visibility flags, so hidden items end up deselected even if they were
        // selected before. The view does not scroll, although the current item moves to the last
        // visible one.
        FItemSelected[i] = FItemVisible[i];
        if (FItemVisible[i]) last = int(i);
    }
    // The last selected item, never a hidden one.
    FItemIndex = last;
    RedrawIfReady();
    NotifyCurrent();
    NotifySelection();
}

void QNDrawList::ResetView()
{
    // The glides stop first; a running one would pull the bars away from 0 again at its next step.
    FAnimX->Stop();
    FAnimY->Stop();
    FHorzScroll->SetValue(0);
    FVertScroll->SetValue(0);
}

// ---- geometry ----

RECT QNDrawList::ItemsClientRect() const
{
    RECT r = ClientRect();
    // Room for the bars is reserved whenever they are allowed, not just while they show. The
    // layout therefore does not depend on the scroll range, which is itself computed from the
    // layout, and items do not shift when a bar appears.
    if (FShowScrollbars) {
        r.right -= FVertScroll->Width();
        r.bottom -= FHorzScroll->Height();
    }
    // A control smaller than its bars gives an empty area rather than one with negative size.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

RECT QNDrawList::GetItemRect(int index) const
{
    if (index < 0 || index >= int(FItemRects.size())) return RECT{};
    // In content coordinates, as if both bars stood at 0. GetItemDisplayRect turns this into the
    // position on screen.
    return FItemRects[size_t(index)];
}

RECT QNDrawList::GetItemDisplayRect(int index) const
{
    RECT r = GetItemRect(index);
    // Scrolling right or down moves items left or up, hence the minus signs. An item placed at top
    // 300 with the vertical bar at 120 is shown at 180.
    OffsetRect(&r, -int(FHorzScroll->Value()), -int(FVertScroll->Value()));
    return r;
}

bool QNDrawList::GetInBounds(int index) const
{
    return Overlaps(GetItemDisplayRect(index), ItemsClientRect());
}

void QNDrawList::ScrollIntoView()
{
    if (FItemIndex < 0 || FItemIndex >= int(FItemRects.size())) return;
    // A glide still running would carry the view away from the item again.
    FAnimX->Stop();
    FAnimY->Stop();
    const RECT placed = GetItemRect(FItemIndex);
    if (IsRectEmpty(&placed)) return;   // not laid out yet
    const RECT d = GetItemDisplayRect(FItemIndex);
    const RECT c = ItemsClientRect();
    // The way in along one axis: its start when it lies before the view or does not fit into
    // it (an item larger than the view shows its start, rather than the view swinging between
    // its two ends), else its end when that lies beyond.
    auto way = [](LONG start, LONG end, LONG viewStart, LONG viewEnd) -> int64_t {
        // With a view of 0 to 233, an item shown at 220 to 260 needs 27 more pixels of scrolling,
        // and one at -10 to 30 needs -10. One that lies fully inside gives 0.
        if (start < viewStart || end - start > viewEnd - viewStart) return start - viewStart;
        if (end > viewEnd) return end - viewEnd;
        return 0;
    };
    // One redraw by the caller, not one per bar.
    ++FRedrawLock;
    FVertScroll->SetValue(FVertScroll->Value() + way(d.top, d.bottom, c.top, c.bottom));
    FHorzScroll->SetValue(FHorzScroll->Value() + way(d.left, d.right, c.left, c.right));
    --FRedrawLock;
}

void QNDrawList::ScrollBarValueChanged()
{
    if (FRedrawLock == 0) RedrawIfReady();
}

void QNDrawList::PlaceScrollBars()
{
    // While properties are still being read, sizes and ranges may be incomplete, so the bars are
    // not placed yet.
    if (IsReading()) return;
    const int w = Width(), h = Height();
    const int barWidth = FVertScroll->Width(), barHeight = FHorzScroll->Height();
    FVertScroll->SetBounds(w - barWidth, 0, barWidth, h);
    const bool vertical = FShowScrollbars && FVertScroll->Max() > 0;
    FVertScroll->SetVisible(vertical);
    // The horizontal bar gives up the corner only when the vertical one really shows, so the two
    // do not overlap.
    FHorzScroll->SetBounds(0, h - barHeight, w - (vertical ? barWidth : 0), barHeight);
    FHorzScroll->SetVisible(FShowScrollbars && FHorzScroll->Max() > 0);
}

void QNDrawList::UpdateRects()
{
    DrawRect = ItemsClientRect();
    int right = 0, bottom = 0;
    // The far edges of the visible items give the extent of the content. This relies on the
    // rectangles being up to date, so a derived class arranges its items before calling this
    // version.
    for (size_t i = 0; i < FItemRects.size(); ++i) {
        if (!FItemVisible[i]) continue;
        right = std::max(right, int(FItemRects[i].right));
        bottom = std::max(bottom, int(FItemRects[i].bottom));
    }
    // Against the whole client area, the bars' room included.
    const RECT client = ClientRect();
    const int w = RectWidth(client), h = RectHeight(client);
    ++FRedrawLock;
    if (right - w > 0 || FHorzScroll->Value() > 0) FHorzScroll->SetMax(std::max(right - w, 0) + FExtendX);
    // Items reaching down to 400 in a control 250 high overflow by 150, and with the extension of
    // 100 the maximum becomes 250.
    if (bottom - h > 0 || FVertScroll->Value() > 0) FVertScroll->SetMax(std::max(bottom - h, 0) + FExtendY);
    --FRedrawLock;
    PlaceScrollBars();
}

void QNDrawList::UpdateFocusRect()
{
    RECT r = ItemsClientRect();
    r.right -= 2;
    r.bottom -= 2;
    FFocusRect = r;
}

// ---- colours and painting ----

void QNDrawList::UpdateColors()
{
    auto& manager = Quen::ThemeManager::ThemeManager();
    // The colour set has to be loaded before ApplyPaintColor reads from it. The enabled state goes
    // in as well, so the colours can depend on it.
    FDrawColors->LoadThemeOrCustom(*manager.SystemColorSet, *FCustomColors, manager.DarkTheme(), Enabled());
    ApplyPaintColor();
}

void QNDrawList::ApplyPaintColor()
{
    SetColor(FBackground == QNBackgroundColor::Content ? FDrawColors->BackGroundInterior() : FDrawColors->BackGround());
}

TColor QNDrawList::GetItemBackgroundColor(int index)
{
    using Quen::Colors::ColorBlend;
    using Quen::Colors::ResolveColor;
    // Theme colours are resolved before they are blended. Selection is tested before hover, so a
    // selected item under the pointer keeps its selected look.
    const TColor base = ResolveColor(FBackgroundItems == QNBackgroundColor::Background ? FDrawColors->BackGround()
                                                                                        : FDrawColors->BackGroundInterior());
    const TColor accent = ResolveColor(FDrawColors->Accent());
    if (ItemSelected(index)) {
        // High contrast shows the selection in the user's own highlight colour.
        return Quen::Colors::HighContrast() ? accent : ColorBlend(base, accent, FOpacitySelected);
    }
    if (index == FItemIndexHover) return ColorBlend(base, accent, FOpacityHover);
    return base;
}

void QNDrawList::DrawItem(int index, RECT rect, TCanvas& canvas)
{
    // Starts from the property and is read again after OnBeforeDrawItem, so that a handler can
    // switch off the background fill for a single item. OnDrawItem runs in both cases, on top of
    // whatever was painted.
    bool drawDefault = FDefaultDraw;
    if (OnBeforeDrawItem) OnBeforeDrawItem(this, index, rect, canvas, drawDefault);
    if (drawDefault) {
        canvas.Brush().SetStyle(TBrushStyle::Solid);
        canvas.Brush().SetColor(GetItemBackgroundColor(index));
        canvas.FillRect(rect);
    }
    if (OnDrawItem) OnDrawItem(this, index, rect, canvas);
}

void QNDrawList::DrawNoItemsText()
{
    TCanvas& canvas = GetBuffer();
    canvas.Font().Assign(*TextFont());
    canvas.Font().SetColor(FDrawColors->ForeGround());
    canvas.Brush().SetStyle(TBrushStyle::Clear);
    Quen::Graphics::DrawTextRect(canvas, DrawRect, FNoItemsOutputText,
                                 QNTextFlags{QNTextFlag::WordWrap, QNTextFlag::VerticalCenter, QNTextFlag::Center});
}

void QNDrawList::AfterDrawItems()
{
    if (OnAfterDrawItems) OnAfterDrawItems(this);
}

void QNDrawList::PaintBuffer()
{
    PaintBackground();
    TCanvas& canvas = GetBuffer();
    // Rebuilt at each paint in index order, holding display rectangles. UpdateHover relies on
    // these entries, so its hit test matches what was last painted.
    FVisibleList.clear();
    bool shown = false;
    for (int i = 0; i < int(FItemRects.size()); ++i) {
        if (!FItemVisible[size_t(i)]) continue;
        const RECT display = GetItemDisplayRect(i);
        const bool inBounds = GetInBounds(i);
        if (inBounds) FVisibleList.push_back(TRectSet{i, display});
        // Counts items that are visible in the list sense, even when scrolled out of view. The
        // replacement text therefore appears only when there is nothing to scroll to either.
        shown = true;
        // With FNoOutOfBoundsDraw off, the draw handlers also run for items outside the view;
        // those still do not enter the hit-test list.
        if (inBounds || !FNoOutOfBoundsDraw) DrawItem(i, display, canvas);
    }
    if (!shown && !FNoItemsOutputText.empty()) DrawNoItemsText();
    // In a multiple selection the current item need not be selected: after the keys moved it,
    // a frame shows where it is.
    if (FKeyboardCue && FMultiSelect && Focused() && ItemVisible(FItemIndex))
        Quen::Graphics::DrawBorder(canvas, GetItemDisplayRect(FItemIndex), FDrawColors->ForeGround(), 2, 0);
    AfterDrawItems();
    QNWindowsControl::PaintBuffer();
}

// ---- mouse ----

void QNDrawList::UpdateHover(int x, int y)
{
    const POINT p{x, y};
    int found = -1;
    for (const TRectSet& entry : FVisibleList) {
        // The entries are from the last paint: an item may have gone or been hidden since.
        if (!ItemVisible(entry.Index) || !PtInRect(&entry.Rectangle, p)) continue;
        found = entry.Index;
        // Updated on each hit, also when the pointer stays within the same item, so the local
        // position follows the pointer although no new hover event is raised.
        FItemHoverLocalPosition = POINT{x - entry.Rectangle.left, y - entry.Rectangle.top};
        break;
    }
    if (found == FItemIndexHover) return;
    FItemIndexHover = found;
    RedrawIfReady();
    // Only entering an item raises the event. Moving onto empty space clears the hover silently.
    if (found != -1 && OnItemHover) OnItemHover(this);
}

void QNDrawList::MouseMove(TShiftState shift, int x, int y)
{
    UpdateHover(x, y);
    QNWindowsControl::MouseMove(shift, x, y);
}

void QNDrawList::InteractionStateChanged(QNControlState state)
{
    // The pointer has left the control. The index is cleared before the base class reacts, so any
    // painting it triggers no longer shows a hovered item.
    if (state == QNControlState::None) FItemIndexHover = -1;
    QNWindowsControl::InteractionStateChanged(state);
}

void QNDrawList::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    QNWindowsControl::MouseDown(button, shift, x, y);
    // The items may have moved under a resting pointer (the wheel, the keys): the click means
    // what is under it now.
    UpdateHover(x, y);
    FKeyboardCue = false;
    const int hover = FItemIndexHover, previous = FItemIndex;
    // A click on empty space does nothing unless deselecting is allowed; then it runs on as a
    // plain click with index -1 and clears the selection.
    if (hover == -1 && !FCanDeselect) return;
    const bool left = button == TMouseButton::Left;
    if (left && (shift & ssCtrl) && FMultiSelect && hover != -1) {
        // One item in or out; the rest of the selection stays.
        FItemSelected[size_t(hover)] = !FItemSelected[size_t(hover)];
        MoveCurrent(hover);
        NotifySelection();
        SelectEvent();
        return;
    }
    if (left && (shift & ssShift) && FMultiSelect && hover != -1 && previous != -1) {
        // With item 2 current, Shift and a click on 5 select the visible items from 2 to 5 in
        // addition to what was selected. The current item moves to 5, so the next Shift click
        // extends from there.
        const int lo = std::min(previous, hover), hi = std::max(previous, hover);
        if (lo == hi) return;
        for (int i = lo; i <= hi; ++i)
            if (FItemVisible[size_t(i)]) FItemSelected[size_t(i)] = true;
        MoveCurrent(hover);
        NotifySelection();
        SelectEvent();
        return;
    }
    // Another button over a selected item keeps a multiple selection for its context menu.
    if (!left && hover != -1 && FItemSelected[size_t(hover)]) return;
    // A plain click leaves the clicked item selected alone, also when it was current already.
    const bool alone = hover == -1 ? SelectedItemCount() == 0
                                   : FItemSelected[size_t(hover)] && SelectedItemCount() == 1;
    // Nothing would change, so neither a redraw nor a selection event follows.
    if (hover == previous && alone) return;
    SelectSingle(hover);
    SelectEvent();
}

void QNDrawList::Click()
{
    if (FItemIndex != -1 && OnItemClick) OnItemClick(this);
    QNWindowsControl::Click();
}

void QNDrawList::DblClick()
{
    QNWindowsControl::DblClick();
    // Requiring the hovered item to be the current one keeps a double click on empty space from
    // reporting an item that merely stayed current.
    if (FItemIndex != -1 && FItemIndex == FItemIndexHover && OnItemDoubleClick) OnItemDoubleClick(this);
}

// ---- wheel ----

bool QNDrawList::MouseWheelScroll(int delta, TShiftState shift)
{
    // Returning false passes the message on to the base class in WndProc; Ctrl with the wheel is
    // left to it in this way.
    if (!FHandleScrolling || (shift & ssCtrl)) return false;
    // Shift asks for horizontal scrolling, and a list with no vertical range scrolls sideways
    // without it.
    const bool horizontal = (shift & ssShift) || FVertScroll->Max() == 0;
    QNScrollbar& bar = horizontal ? static_cast<QNScrollbar&>(*FHorzScroll) : *FVertScroll;
    QNIntAnim& anim = horizontal ? *FAnimX : *FAnimY;
    // A notch's step; a message may carry several notches, or a part of one from a fine wheel.
    const int notch = Quen::ThemeManager::GetWheelScrollAmount(delta, RectHeight(ItemsClientRect()), 0);
    // The notch amount supplies the direction, so only the size of delta enters. With a notch of
    // 48 pixels, a delta of 240 gives 96 and a fine wheel's 30 gives 12. The 64-bit product keeps
    // large values from overflowing.
    const int64_t step = int64_t(notch) * std::abs(delta) / WHEEL_DELTA;
    // A movement that rounds to less than a pixel still counts as handled, so the message does not
    // travel on.
    if (step == 0) return true;
    if (!FScrollAnimation) {
        bar.SetValue(bar.Value() + step);
        return true;
    }
    // Notches in quick succession add up in the glide that runs.
    const int64_t from = bar.Value();
    // The target has to be worked out before Stop, since it depends on whether a glide is running.
    // With the bar at 30 on its way to 96, another step of 96 aims at 192, limited to the bar's
    // range.
    const int64_t to = std::clamp((anim.Running() ? int64_t(anim.EndValue()) : from) + step, bar.Min(), bar.Max());
    anim.Stop();
    // The bar already stands at the target, as at either end of its range, so no animation is
    // started.
    if (from == to) return true;
    anim.SetStartValue(int(from));
    anim.SetEndValue(int(to));
    anim.Start();
    return true;
}

void QNDrawList::ScrollAnimationStep(QNScrollbar& bar, int value)
{
    // A step can arrive while the control is going away or has no parent; it then does nothing.
    if (IsDestroying() || !Parent()) return;
    bar.SetValue(value);
    // Paints what is pending now; dispatching messages here would let a wheel notch or a close
    // in the middle of the step.
    if (HandleAllocated()) UpdateWindow(Handle());
}

void QNDrawList::WndProc(TMessage& m)
{
    if (m.Msg == WM_MOUSEWHEEL) {
        const WORD keys = GET_KEYSTATE_WPARAM(m.WParam);
        TShiftState shift = 0;
        // The wheel message carries its modifier keys in its own parameter, so they are translated
        // from there into the shift state the other handlers use.
        if (keys & MK_SHIFT) shift |= ssShift;
        if (keys & MK_CONTROL) shift |= ssCtrl;
        if (MouseWheelScroll(GET_WHEEL_DELTA_WPARAM(m.WParam), shift)) {
            m.Result = 0;
            return;
        }
    }
    QNWindowsControl::WndProc(m);
}

// ---- keyboard ----

void QNDrawList::HandleKeyDown(bool& allow, WORD key, TShiftState shift)
{
    QNWindowsControl::HandleKeyDown(allow, key, shift);
    // The base class goes first and may claim the key by clearing allow.
    if (!allow || !FKeyboardNavigation) return;
    const QNSpecialUsageKey usage = Quen::Types::GetSpecialUsageKey(key);
    // Keys that map to Unknown are not subject to the allowed set. A listed key that is not
    // allowed returns with allow untouched, so it remains available to others.
    if (usage != Key::Unknown && !FAllowUseKeys.Contains(usage)) return;
    if (usage == Key::Esc) {
        // Clearing allow marks the key as used. Esc is used up even when deselecting is not
        // permitted.
        allow = false;
        if (FCanDeselect) ClearSelection();
        return;
    }
    if (IsNavigationKey(usage)) {
        allow = false;
        MoveByKey(usage, shift);
        return;
    }
    if (key == 'A' && (shift & ssCtrl) && FMultiSelect) {
        allow = false;
        SelectAll();
        return;
    }
    if (key == VK_SPACE) {
        allow = false;
        ToggleCurrent();
    }
}

void QNDrawList::MoveByKey(QNSpecialUsageKey key, TShiftState shift)
{
    const int current = FItemIndex;
    const int target =
        NavigationTarget(key, current, FItemVisible, QNNavigationSettings{FPageSize, FSelectLineItemCount, FSelectLineIsColumn});
    FKeyboardCue = true;
    if (target == current || target < 0 || target >= int(FItemRects.size())) {
        // The current item stays, but in a multiple selection the keyboard frame may have to
        // appear now that the cue flag is set.
        if (FMultiSelect) RedrawIfReady();
        return;
    }
    if (!(shift & ssShift) || !FMultiSelect) {
        // Ctrl moves the focus through a multiple selection without changing it (Space then
        // adds or removes the item).
        if ((shift & ssCtrl) && FMultiSelect) MoveCurrent(target);
        else SelectSingle(target);
        return;
    }
    // Nothing was current, so there is no range to extend and the selection begins at the target.
    if (current == -1) {
        FItemSelected[size_t(target)] = true;
    } else if (IsLineKey(key, FSelectLineIsColumn) && FKeyboardUpDownSelectRow) {
        // The items passed over take the opposite of the target's state: moving on selects
        // them, moving back over a selection deselects it again. Hidden ones stay unselected.
        const bool state = !FItemSelected[size_t(target)];
        const int dir = target > current ? 1 : -1;
        for (int i = current; i != target; i += dir)
            if (FItemVisible[size_t(i)]) FItemSelected[size_t(i)] = state;
        // The target ends selected either way.
        FItemSelected[size_t(target)] = true;
    } else if (FItemSelected[size_t(target)]) {
        // Stepping back onto a selected item shrinks the selection by the one just left; the other
        // branch extends it by the target. Items passed over in between keep their state here.
        FItemSelected[size_t(current)] = false;
    } else {
        FItemSelected[size_t(target)] = true;
    }
    MoveCurrent(target);
    NotifySelection();
}

void QNDrawList::ToggleCurrent()
{
    if (!ItemVisible(FItemIndex)) return;
    FKeyboardCue = true;
    if (FMultiSelect) {
        FItemSelected[size_t(FItemIndex)] = !FItemSelected[size_t(FItemIndex)];
        RedrawIfReady();
        NotifySelection();
        SelectEvent();
    } else if (!FItemSelected[size_t(FItemIndex)] || SelectedItemCount() != 1) {
        SelectSingle(FItemIndex);
        SelectEvent();
    }
}

void QNDrawList::FocusChanged(bool entered)
{
    QNWindowsControl::FocusChanged(entered);
    // The frame around the current item depends on the focus, so it has to appear or vanish with
    // it.
    if (FMultiSelect) RedrawIfReady();
}

// ---- what a screen reader reads ----

void QNDrawList::NotifyCurrent() const
{
    // Accessible children are numbered from 1, because 0 stands for the control itself: item 0 is
    // child 1. The focus event is sent only while the list really has the focus.
    if (FItemIndex >= 0 && Focused()) AccNotify(EVENT_OBJECT_FOCUS, FItemIndex + 1);
}

void QNDrawList::NotifySelection() const
{
    const int count = SelectedItemCount();
    // Exactly one selected item is reported by its own number. For none or several, the general
    // event tells the reader to query the selection again.
    if (count == 1) {
        const auto it = std::find(FItemSelected.begin(), FItemSelected.end(), true);
        AccNotify(EVENT_OBJECT_SELECTION, int(it - FItemSelected.begin()) + 1);
    } else {
        AccNotify(EVENT_OBJECT_SELECTIONWITHIN);
    }
}

void QNDrawList::SelectEvent()
{
    if (OnItemSelect) OnItemSelect(this);
}

long QNDrawList::AccessibleStateExtra() const
{
    return FMultiSelect ? STATE_SYSTEM_MULTISELECTABLE | STATE_SYSTEM_EXTSELECTABLE : 0;
}

// The list's object for screen readers: the items are its elements 1..ItemCount, list items that
// can be selected, with the list's focus and selection.
class QNDrawListAccessible : public Quen::Controls::QNControlAccessible {
public:
    explicit QNDrawListAccessible(QNDrawList& list) noexcept : QNControlAccessible(list), FList(list) {}
    long AccRole(int element) const override;
    std::wstring AccName(int element) const override;
    long AccState(int element) const override;
    int AccElementCount() const override { return FList.ItemCount(); }
    RECT AccElementBounds(int element) const override;
    int AccElementAt(POINT point) const override;
    int AccFocusedElement() const override;
    bool AccSelect(int element, long flags) override;

private:
    QNDrawList& FList;
};

std::unique_ptr<Quen::Controls::QNControlAccessible> QNDrawList::CreateAccessibility()
{
    return std::make_unique<QNDrawListAccessible>(*this);
}

long QNDrawListAccessible::AccRole(int element) const
{
    return element == 0 ? QNControlAccessible::AccRole(0) : ROLE_SYSTEM_LISTITEM;
}

std::wstring QNDrawListAccessible::AccName(int element) const
{
    return element == 0 ? QNControlAccessible::AccName(0) : FList.ItemAccessibleName(element - 1);
}

long QNDrawListAccessible::AccState(int element) const
{
    const long list = QNControlAccessible::AccState(0);
    if (element == 0) return list;
    const int index = element - 1;
    long state = STATE_SYSTEM_SELECTABLE | (list & (STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_UNAVAILABLE));
    if ((list & STATE_SYSTEM_INVISIBLE) || !FList.ItemVisible(index)) state |= STATE_SYSTEM_INVISIBLE;
    else if (!FList.GetInBounds(index)) state |= STATE_SYSTEM_OFFSCREEN;
    if (FList.ItemSelected(index)) state |= STATE_SYSTEM_SELECTED;
    if (index == FList.FItemIndex && FList.Focused()) state |= STATE_SYSTEM_FOCUSED;
    if (index == FList.FItemIndexHover) state |= STATE_SYSTEM_HOTTRACKED;
    return state;
}

RECT QNDrawListAccessible::AccElementBounds(int element) const
{
    if (element == 0) return QNControlAccessible::AccElementBounds(0);
    return FList.GetItemDisplayRect(element - 1);
}

int QNDrawListAccessible::AccElementAt(POINT point) const
{
    const RECT client = FList.ItemsClientRect();
    if (!PtInRect(&client, point)) return 0;
    for (int i = 0; i < int(FList.FItemRects.size()); ++i) {
        if (!FList.FItemVisible[size_t(i)]) continue;
        const RECT r = FList.GetItemDisplayRect(i);
        if (PtInRect(&r, point)) return i + 1;
    }
    return 0;
}

int QNDrawListAccessible::AccFocusedElement() const
{
    return FList.ItemVisible(FList.FItemIndex) ? FList.FItemIndex + 1 : 0;
}

bool QNDrawListAccessible::AccSelect(int element, long flags)
{
    const int index = element - 1;
    if (!FList.ItemVisible(index) || !FList.Enabled()) return false;
    bool changed = false;
    if (flags & SELFLAG_TAKESELECTION) {
        FList.SelectSingle(index);
        changed = true;
    } else {
        if ((flags & SELFLAG_ADDSELECTION) && FList.FMultiSelect && !FList.FItemSelected[size_t(index)]) {
            FList.FItemSelected[size_t(index)] = true;
            changed = true;
        }
        if ((flags & SELFLAG_REMOVESELECTION) && (FList.FMultiSelect || FList.FCanDeselect) && FList.FItemSelected[size_t(index)]) {
            FList.FItemSelected[size_t(index)] = false;
            if (!FList.FMultiSelect && FList.FItemIndex == index) FList.FItemIndex = -1;
            changed = true;
        }
    }
    if (flags & SELFLAG_TAKEFOCUS) {
        if (FList.CanFocus() && !FList.Focused()) FList.SetFocus();
        if (FList.FItemIndex != index) FList.MoveCurrent(index);
    }
    if (changed) {
        FList.RedrawIfReady();
        FList.NotifySelection();
        FList.SelectEvent();
    }
    return true;
}

// ---- QNCustomLinearDrawList ---------------------------------------------------------------------------

const TClassInfo& QNCustomLinearDrawList::StaticClassInfo()
{
    // No properties are published at this level; QNLinearStringsList publishes the layout
    // properties itself.
    static const TClassInfo info(L"QNCustomLinearDrawList", &QNDrawList::StaticClassInfo(), {},
                                 [](TComponent* owner) { return new QNCustomLinearDrawList(owner); });
    return info;
}

QNCustomLinearDrawList::QNCustomLinearDrawList(TComponent* owner) : QNDrawList(owner)
{
    VertScrollBar()->SetSmallChange(FItemHeight.Value);
}

void QNCustomLinearDrawList::SetScaled(TScaled& size, int value)
{
    size.Value = value;
    // Value is the size in use, Design the same size at scale 1. Setting 60 at a scale of 1.5
    // stores a design size of 40, which a later scale of 2 turns into 80.
    size.Design = value / FScale;
}

void QNCustomLinearDrawList::SetOrientation(QNOrientation value)
{
    if (value == FOrientation) return;
    FOrientation = value;
    UpdateRectsAndRedraw();
}

void QNCustomLinearDrawList::SetJustifyContent(QNContentJustify value)
{
    if (value == FJustifyContent) return;
    FJustifyContent = value;
    UpdateRectsAndRedraw();
}

void QNCustomLinearDrawList::SetItemWidth(int value)
{
    if (value == FItemWidth.Value) return;
    SetScaled(FItemWidth, value);
    UpdateRectsAndRedraw();
}

void QNCustomLinearDrawList::SetItemHeight(int value)
{
    // A height of 0 or less is refused here, since the layout cannot place such items and would
    // leave the old rectangles standing.
    if (value <= 0 || value == FItemHeight.Value) return;
    SetScaled(FItemHeight, value);
    VertScrollBar()->SetSmallChange(value);
    UpdateRectsAndRedraw();
}

void QNCustomLinearDrawList::SetSpacingRow(int value)
{
    if (value == FSpacingRow.Value) return;
    SetScaled(FSpacingRow, value);
    UpdateRectsAndRedraw();
}

void QNCustomLinearDrawList::SetSpacingColumn(int value)
{
    if (value == FSpacingColumn.Value) return;
    SetScaled(FSpacingColumn, value);
    UpdateRectsAndRedraw();
}

void QNCustomLinearDrawList::SetWrap(bool value)
{
    if (value == FWrap) return;
    FWrap = value;
    UpdateRectsAndRedraw();
}

void QNCustomLinearDrawList::SetFullLine(bool value)
{
    if (value == FFullLine) return;
    FFullLine = value;
    UpdateRectsAndRedraw();
}

void QNCustomLinearDrawList::SetPageSizeAutoCalc(bool value)
{
    if (value == FPageSizeAutoCalc) return;
    FPageSizeAutoCalc = value;
    // Recalculates the page size when the option is switched on. Switching it off keeps the last
    // calculated size until SetPageSize changes it.
    if (!IsReading()) UpdateRects();
}

QNLinearLayoutSettings QNCustomLinearDrawList::LayoutSettings() const
{
    QNLinearLayoutSettings s;
    s.Client = ItemsClientRect();
    s.Orientation = FOrientation;
    s.ItemWidth = FItemWidth.Value;
    s.ItemHeight = FItemHeight.Value;
    s.SpacingRow = FSpacingRow.Value;
    s.SpacingColumn = FSpacingColumn.Value;
    s.JustifyContent = FJustifyContent;
    s.FullLine = FFullLine;
    return s;
}

void QNCustomLinearDrawList::UpdateRects()
{
    const QNLinearLayoutSettings settings = LayoutSettings();
    FActualSize = POINT{FItemWidth.Value, FItemHeight.Value};
    // Writes straight into the base class's rectangles, so the base UpdateRects at the end
    // measures the new arrangement. Reversing the two would derive the scroll ranges from the old
    // one.
    const QNLinearLayoutResult layout = ArrangeLinearItems(settings, ItemVisibility(), ItemRectangles());
    if (layout.Arranged) {
        FActualSize = layout.ActualSize;
        // Tells the keyboard code how many items a line holds, so the line keys jump by that many.
        // When nothing could be arranged, the previous values stay.
        SetSelectLine(layout.LineItemCount, layout.LineIsColumn);
    }
    // One small step of a bar equals one item and its spacing: 48 for a height of 40 and a row
    // spacing of 8.
    HorzScrollBar()->SetSmallChange(FItemWidth.Value + FSpacingColumn.Value);
    VertScrollBar()->SetSmallChange(FItemHeight.Value + FSpacingRow.Value);
    if (FPageSizeAutoCalc) SetPageSize(LinearPageSize(settings));
    QNDrawList::UpdateRects();
}

void QNCustomLinearDrawList::ItemsVisibilityChanged()
{
    // Hidden items leave no hole, so any change of visibility moves the items that follow.
    UpdateRectsAndRedraw();
}

void QNCustomLinearDrawList::ScaleChanged(double Scaling)
{
    // The factor accumulates by multiplication and later serves as a divisor in SetScaled. Zero,
    // negative or non-finite factors are therefore left out, though the base class still receives
    // them.
    if (Scaling > 0 && std::isfinite(Scaling)) {
        FScale *= Scaling;
        // From the 96-dpi values: scaling up and back gives the same sizes again.
        for (TScaled* size : {&FItemWidth, &FItemHeight, &FSpacingRow, &FSpacingColumn})
            size->Value = int(std::lround(size->Design * FScale));
    }
    QNDrawList::ScaleChanged(Scaling);
}

// ---- QNLinearStringsList ------------------------------------------------------------------------------

const TClassInfo& QNLinearStringsList::StaticClassInfo()
{
    using C = QNLinearStringsList;
    static const TClassInfo info(L"QNLinearStringsList", &QNCustomLinearDrawList::StaticClassInfo(), {
        Props::Object<C>(L"Items", &C::Items),
        Props::Object<C>(L"ItemMargins", &C::ItemMargins),
        Props::Integer<C>(L"PageSize", &C::PageSize, &C::SetPageSize, 1),
        Props::Boolean<C>(L"PageSizeAutoCalc", &C::PageSizeAutoCalc, &C::SetPageSizeAutoCalc, true),
        Props::Enumeration<C>(L"Orientation", &C::Orientation, &C::SetOrientation, {L"Horizontal", L"Vertical"},
                              QNOrientation::Vertical),
        Props::Enumeration<C>(L"JustifyContent", &C::JustifyContent, &C::SetJustifyContent,
                              {L"Start", L"Center", L"SpaceBetween", L"SpaceAround", L"SpaceEvenly", L"Ending",
                               L"Stretch"},
                              QNContentJustify::Start),
        Props::Integer<C>(L"ItemWidth", &C::ItemWidth, &C::SetItemWidth, 150),
        Props::Integer<C>(L"ItemHeight", &C::ItemHeight, &C::SetItemHeight, 40),
        Props::Boolean<C>(L"FullLine", &C::FullLine, &C::SetFullLine, true),
        Props::Boolean<C>(L"Wrap", &C::Wrap, &C::SetWrap, true),
        Props::Integer<C>(L"SpacingRow", &C::SpacingRow, &C::SetSpacingRow, 8),
        Props::Integer<C>(L"SpacingColumn", &C::SpacingColumn, &C::SetSpacingColumn, 8),
        Props::Event<C>(L"OnDrawItem", &C::OnDrawItem),
        Props::Event<C>(L"OnBeforeDrawItem", &C::OnBeforeDrawItem),
    }, [](TComponent* owner) { return new QNLinearStringsList(owner); });
    return info;
}

QNLinearStringsList::QNLinearStringsList(TComponent* owner)
    : QNCustomLinearDrawList(owner),
      FStrings(std::make_unique<QNStringList>()),
      FItemMargins(std::make_unique<Quen::Controls::QNSideValues>(this))
{
    FStrings->OnChange = [this](TObject*) {
        const int before = ItemCount();
        // The item count follows the lines, so adding or deleting one resets current item, hover
        // and visibility through SetItemCount. With an unchanged count that call returns early,
        // which is why the case below needs its own redraw.
        SetItemCount(FStrings->Count());
        // The same number of other lines: the count stays, the texts still have to show.
        if (ItemCount() == before) {
            RedrawIfReady();
            AccNotify(EVENT_OBJECT_REORDER);
        }
    };
    SetFullLine(true);
    SetItemHeight(40);
    // Margins only shift the text within an item, so a repaint is enough and no new layout is
    // needed.
    FItemMargins->OnChange = [this](TObject*) { RedrawIfReady(); };
    SetItemCount(FStrings->Count());
}

QNLinearStringsList::~QNLinearStringsList() = default;

void QNLinearStringsList::DrawItem(int index, RECT rect, TCanvas& canvas)
{
    // The base version paints the background and runs the draw handlers first, so the text ends up
    // on top of both, even when default drawing is off.
    QNCustomLinearDrawList::DrawItem(index, rect, canvas);
    // An item count set beyond the lines shows empty items.
    if (index < 0 || index >= FStrings->Count()) return;
    canvas.Font().Assign(*TextFont());
    // In high contrast a selected item is filled with the plain accent colour, so its text
    // switches to the system's highlight text colour to stay readable on it.
    const bool highlighted = Quen::Colors::HighContrast() && ItemSelected(index);
    canvas.Font().SetColor(highlighted ? Quen::Colors::ResolveColor(clHighlightText) : DrawColors().ForeGround());
    canvas.Brush().SetStyle(TBrushStyle::Clear);
    Quen::Graphics::DrawTextRect(canvas, FItemMargins->RectangleInflate(rect), (*FStrings)[index],
                                 QNTextFlags{QNTextFlag::Left, QNTextFlag::VerticalCenter});
}

std::wstring QNLinearStringsList::ItemAccessibleName(int index) const
{
    // A screen reader hears the line's own text. An item beyond the lines has an empty name,
    // matching the empty item that DrawItem leaves.
    return index >= 0 && index < FStrings->Count() ? (*FStrings)[index] : std::wstring();
}

void QNLinearStringsList::ScaleChanged(double Scaling)
{
    // The margins are scaled before the base classes, so a repaint caused by the new item sizes
    // already uses the matching margins.
    FItemMargins->ScaleChanged(Scaling);
    QNCustomLinearDrawList::ScaleChanged(Scaling);
}

} // namespace Quen::DrawList
