// The popup menu's pure rules: its sizes, the layout of its rows, where it opens and which
// entries the keys land on. No windows and no state: each answer follows from the arguments alone,
// so the tests check them as tables and the window only draws and hit-tests what they return.
#include <algorithm>
#include <cmath>
#include "Quen.PopupMenu.h"

namespace Quen::PopupMenu {

namespace {

int EntryRowHeight(const QNMenuRow& row, const QNMenuMetrics& M) noexcept
{
    return row.Separator ? M.SeparatorHeight : M.EntryHeight;
}

} // namespace

QNMenuMetrics QNMenuMetrics::At(double Scale)
{
    QNMenuMetrics m;
    if (!(Scale > 0)) return m;
    for (int* v : {&m.EntryHeight, &m.InnerMargin, &m.EntryInset, &m.ColumnStart, &m.ColumnAdvance, &m.ColumnWidth,
                   &m.TextGap, &m.MinimumWidth, &m.SeparatorHeight, &m.ArrowStrip, &m.HoverCorner, &m.Corner,
                   &m.ArrowWidth, &m.GlyphInset, &m.HoverInset})
        *v = std::max(int(std::lround(*v * Scale)), 1);
    return m;
}

QNMenuLayout LayoutMenu(const std::vector<QNMenuRow>& Rows, int ScrollOffset, int MaxRows, int MinimumWidth,
                        const QNMenuMetrics& M)
{
    QNMenuLayout layout;
    const size_t n = Rows.size();
    layout.Bounds.assign(n, RECT{});
    layout.TextLeft.assign(n, 0);
    for (const QNMenuRow& row : Rows) {
        if (!row.Visible || row.Separator) continue;
        if (row.HasImage) layout.IconColumn = true;
        if (row.Checkable && !row.HasSubItems) layout.CheckColumn = true;
    }
    // The rows drawn: a separator that opens the menu, follows another or ends it takes no room.
    std::vector<size_t> drawn;
    bool lastSeparator = true;
    for (size_t i = 0; i < n; ++i) {
        if (!Rows[i].Visible) continue;
        if (Rows[i].Separator) {
            if (lastSeparator) continue;
            lastSeparator = true;
        } else {
            lastSeparator = false;
        }
        drawn.push_back(i);
    }
    if (!drawn.empty() && Rows[drawn.back()].Separator) drawn.pop_back();
    layout.Total = int(drawn.size());

    int width = M.MinimumWidth;
    for (size_t i : drawn) {
        const QNMenuRow& row = Rows[i];
        if (row.Separator) continue;
        int x = M.ColumnStart;
        if (layout.CheckColumn) x += M.ColumnAdvance;
        // Every text starts in the same column, with or without an icon of its own.
        if (layout.IconColumn) x += M.ColumnAdvance;
        layout.TextLeft[i] = x;
        x += row.TextWidth + M.TextGap;
        if (row.ShortcutWidth > 0 && !row.HasSubItems) x += row.ShortcutWidth + M.TextGap;
        if (row.HasSubItems) x += row.ArrowWidth + M.TextGap;
        width = std::max(width, x);
    }
    layout.Width = std::max(width, MinimumWidth);

    const int first = std::clamp(ScrollOffset, 0, std::max(layout.Total - 1, 0));
    const int count = MaxRows < 0 ? layout.Total - first : std::min(MaxRows, layout.Total - first);
    int y = M.InnerMargin;
    for (int k = first; k < first + count; ++k) {
        const size_t i = drawn[size_t(k)];
        const int h = EntryRowHeight(Rows[i], M);
        layout.Bounds[i] = RECT{M.EntryInset, y, layout.Width - M.EntryInset, y + h};
        y += h;
    }
    layout.Shown = std::max(count, 0);
    layout.Height = y + M.InnerMargin;
    return layout;
}

QNMenuPlacement PlaceMenu(POINT Drop, int FlipX, int Width, int FullHeight, int RowCount, const RECT& WorkArea,
                          const QNMenuMetrics& M)
{
    QNMenuPlacement placement;
    int x = Drop.x;
    if (x + Width > WorkArea.right) x = FlipX - Width;
    x = std::max(std::min(x, int(WorkArea.right) - Width), int(WorkArea.left));

    const int below = WorkArea.bottom - Drop.y;
    const int above = Drop.y - WorkArea.top;
    int height = FullHeight;
    if (FullHeight <= below) {
        placement.Upward = false;
    } else if (FullHeight <= above) {
        placement.Upward = true;
    } else {
        placement.Upward = above > below;
        const int available = std::max(placement.Upward ? above : below, 0);
        placement.Scroll = true;
        placement.MaxRows = std::clamp((available - 2 * M.InnerMargin) / M.EntryHeight, 1,
                                       std::max(RowCount, 1));
        height = std::min(FullHeight, 2 * M.InnerMargin + placement.MaxRows * M.EntryHeight);
    }
    if (!placement.Scroll) placement.MaxRows = RowCount;
    int y = placement.Upward ? Drop.y - height : Drop.y;
    y = std::max(std::min(y, int(WorkArea.bottom) - height), int(WorkArea.top));
    placement.Position = POINT{x, y};
    return placement;
}

bool Selectable(const QNMenuRow& Row) noexcept
{
    return Row.Visible && !Row.Separator && Row.Enabled;
}

int StepSelectable(const std::vector<QNMenuRow>& Rows, int From, int Step)
{
    const int n = int(Rows.size());
    int i = From;
    if (i < -1 || i > n) i = Step > 0 ? -1 : n;
    if (i == -1 && Step < 0) i = n;
    for (int k = i + Step; k >= 0 && k < n; k += Step)
        if (Selectable(Rows[size_t(k)])) return k;
    return From;
}

int FirstSelectable(const std::vector<QNMenuRow>& Rows)
{
    for (size_t i = 0; i < Rows.size(); ++i)
        if (Selectable(Rows[i])) return int(i);
    return -1;
}

int LastSelectable(const std::vector<QNMenuRow>& Rows)
{
    for (size_t i = Rows.size(); i-- > 0;)
        if (Selectable(Rows[i])) return int(i);
    return -1;
}

int NearestSelectable(const std::vector<QNMenuRow>& Rows, int Index)
{
    if (Index == -1) return -1;
    const int n = int(Rows.size());
    if (Index >= 0 && Index < n && Selectable(Rows[size_t(Index)])) return Index;
    const int from = std::clamp(Index, 0, std::max(n - 1, 0));
    for (int d = 0; d <= n; ++d) {
        if (from + d < n && Selectable(Rows[size_t(from + d)])) return from + d;
        if (from - d >= 0 && Selectable(Rows[size_t(from - d)])) return from - d;
    }
    return -1;
}

bool ClosesOnExecute(bool HasOnClick, bool AutoCheck, bool CloseOnExecute, bool CloseOnCheck,
                     bool CloseOnNoExecuteClick) noexcept
{
    if (HasOnClick) return CloseOnExecute;
    if (AutoCheck) return CloseOnCheck;
    return CloseOnNoExecuteClick;
}

} // namespace Quen::PopupMenu
