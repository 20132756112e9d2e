#include "Quen.PopupMenu.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include "Errors.h"
#include "Forms.h"
#include "GdiPlus.h"
#include "Handles.h"
#include "Quen.Animation.Component.h"
#include "Quen.BlurMaterial.h"
#include "Quen.Graphics.h"
#include "Quen.ThemeManager.h"
#include "Screen.h"
#include "Streams.h"

using namespace Platform;
using Quen::Animation::Component::QNIntAnim;
using Quen::BlurMaterial::QNBlurMaterial;
using Quen::Colors::TColor;
using Quen::Types::QNAnimationKind;
using Quen::Types::QNBlurVersion;
using Quen::Types::QNGlassRefreshMode;
using Quen::Types::QNIconType;

namespace Quen::PopupMenu {

namespace {

// Posted to a menu window: look whether the focus is still inside the chain; close the chain.
constexpr UINT WM_MENU_CHECKFOCUS = WM_APP + 0x301;
constexpr UINT WM_MENU_CLOSECHAIN = WM_APP + 0x302;

constexpr TColor DisabledColor = 0x808080;

const wchar_t* const GlyphRadio = L"\xE915";
const wchar_t* const GlyphCheck = L"\xE73E";
const wchar_t* const GlyphSubmenu = L"\xE76C";
const wchar_t* const GlyphUp = L"\xE70E";
const wchar_t* const GlyphDown = L"\xE70D";

int EntryRowHeight(const QNMenuRow& row, const QNMenuMetrics& M) noexcept
{
    return row.Separator ? M.SeparatorHeight : M.EntryHeight;
}

} // namespace

// ---- Layout, placement and keys --------------------------------------------------------------------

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

// ---- The window and its surface ----------------------------------------------------------------

namespace {

std::vector<QNPopupWindow*>& OpenWindows()
{
    static std::vector<QNPopupWindow*> windows;
    return windows;
}

// The roots whose chains are open: a click anywhere else in the program closes them.
std::vector<QNPopupComponent*>& OpenRoots()
{
    static std::vector<QNPopupComponent*> roots;
    return roots;
}
HHOOK MouseHook = nullptr;

// Where the mouse was last seen over any menu window of the program.
POINT& LastMouse()
{
    static POINT last{INT_MIN, INT_MIN};
    return last;
}
LRESULT CALLBACK OutsideClickHook(int code, WPARAM wParam, LPARAM lParam);

} // namespace

// The menu's window: borderless, topmost, layered (opacity and the colour key of the corners),
// without a task-bar button. Keys and the wheel go to its menu; its only child is the surface.
class QNPopupWindow : public TForm {
public:
    explicit QNPopupWindow(QNPopupComponent* menu) : TForm(nullptr), FMenu(menu)
    {
        OpenWindows().push_back(this);
    }
    ~QNPopupWindow() override
    {
        auto& all = OpenWindows();
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }
    QNPopupComponent* FMenu;   // not owned; null once the menu let the window go
    int FInMessage = 0;

protected:
    void CreateParams(TCreateParams& params) override
    {
        TForm::CreateParams(params);
        params.ExStyle = (params.ExStyle & ~DWORD(WS_EX_APPWINDOW)) | WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    }

    void WndProc(TMessage& m) override
    {
        ++FInMessage;
        struct TDepth {
            int& Depth;
            ~TDepth() { --Depth; }
        } depth{FInMessage};
        if (FMenu) {
            switch (m.Msg) {
            case CN_KEYDOWN:
            case WM_KEYDOWN:
                if (FMenu->HandleMenuKey(WORD(m.WParam))) {
                    m.Result = 1;
                    return;
                }
                break;
            case WM_MOUSEWHEEL:
                FMenu->Wheel(GET_WHEEL_DELTA_WPARAM(m.WParam));
                m.Result = 0;
                return;
            case WM_MENU_CHECKFOCUS:
                FMenu->CheckFocus();
                return;
            case WM_MENU_CLOSECHAIN:
                FMenu->CloseMenu(false);
                return;
            case WM_MOUSEACTIVATE:
                m.Result = MA_ACTIVATE;
                return;
            case WM_CLOSE:
                // Alt+F4 or a close request from outside: the menu closes as by Esc.
                FMenu->CloseMenu(false);
                m.Result = 0;
                return;
            default:
                break;
            }
        }
        TForm::WndProc(m);
        if (!FMenu) return;
        if (m.Msg == WM_ACTIVATE) {
            if (LOWORD(m.WParam) == WA_INACTIVE) {
                FMenu->LostFocus();
            } else if (FMenu->ParentPopup() && !FMenu->ParentPopup()->IsMenuOpen()) {
                // A submenu left behind by its parent goes with it.
                FMenu->CloseMenu(false);
            } else if (HandleAllocated()) {
                ::SetFocus(Handle());
            }
        }
    }
};

// The blurred backdrop the menu draws on; it takes the menu's mouse and answers screen readers.
class QNPopupSurface : public QNBlurMaterial {
public:
    QNPopupSurface(TComponent* owner, QNPopupComponent* menu) : QNBlurMaterial(owner), FMenu(menu) {}
    QNPopupComponent* FMenu;   // not owned
    using QNWindowsControl::AccNotify;

    long AccRole(int element) const override
    {
        if (element == 0 || !FMenu) return ROLE_SYSTEM_MENUPOPUP;
        const auto entries = FMenu->VisibleEntries();
        if (element < 1 || element > int(entries.size())) return 0;
        return entries[size_t(element - 1)]->IsSeparator() ? ROLE_SYSTEM_SEPARATOR : ROLE_SYSTEM_MENUITEM;
    }
    std::wstring AccName(int element) const override
    {
        if (!FMenu) return {};
        if (element == 0) return FMenu->Text().empty() ? std::wstring(L"Popup Menu") : FMenu->Text();
        const auto entries = FMenu->VisibleEntries();
        if (element < 1 || element > int(entries.size())) return {};
        const QNPopupItem* item = entries[size_t(element - 1)];
        return item->IsSeparator() ? std::wstring() : item->Text();
    }
    std::wstring AccKeyboardShortcut(int element) const override
    {
        if (!FMenu || element == 0) return {};
        const auto entries = FMenu->VisibleEntries();
        if (element < 1 || element > int(entries.size())) return {};
        return entries[size_t(element - 1)]->Shortcut();
    }
    long AccState(int element) const override
    {
        if (element == 0 || !FMenu) return QNBlurMaterial::AccState(0);
        const auto entries = FMenu->VisibleEntries();
        if (element < 1 || element > int(entries.size())) return STATE_SYSTEM_INVISIBLE;
        const QNPopupItem* item = entries[size_t(element - 1)];
        long state = 0;
        if (item->IsSeparator()) return state;
        state |= STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
        if (item->Checked()) state |= STATE_SYSTEM_CHECKED;
        if (!item->Enabled()) state |= STATE_SYSTEM_UNAVAILABLE;
        if (item->HasItems()) state |= STATE_SYSTEM_HASPOPUP;
        if (IsRectEmpty(&item->Bounds())) state |= STATE_SYSTEM_OFFSCREEN;
        if (FMenu->GetMenuItem(FMenu->HoverIndex()) == item) state |= STATE_SYSTEM_HOTTRACKED | STATE_SYSTEM_FOCUSED;
        return state;
    }
    std::wstring AccDefaultAction(int element) const override
    {
        if (!FMenu || element == 0) return {};
        const auto entries = FMenu->VisibleEntries();
        if (element < 1 || element > int(entries.size()) || entries[size_t(element - 1)]->IsSeparator()) return {};
        return entries[size_t(element - 1)]->HasItems() ? L"Open" : L"Execute";
    }
    bool AccDoDefaultAction(int element) override
    {
        if (!FMenu || element == 0) return false;
        const auto entries = FMenu->VisibleEntries();
        if (element < 1 || element > int(entries.size())) return false;
        QNPopupItem* item = entries[size_t(element - 1)];
        const int index = item->MenuIndex();
        if (item->IsSeparator() || !item->Enabled()) return false;
        if (item->HasItems()) FMenu->OpenSubmenu(index);
        else FMenu->ExecuteItem(index);
        return true;
    }
    int AccElementCount() const override { return FMenu ? int(FMenu->VisibleEntries().size()) : 0; }
    RECT AccElementBounds(int element) const override
    {
        if (!FMenu || element == 0) return QNBlurMaterial::AccElementBounds(element);
        const auto entries = FMenu->VisibleEntries();
        if (element < 1 || element > int(entries.size())) return RECT{};
        return entries[size_t(element - 1)]->Bounds();
    }
    int AccElementAt(POINT point) const override
    {
        if (!FMenu) return 0;
        const auto entries = FMenu->VisibleEntries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (PtInRect(&entries[i]->Bounds(), point)) return int(i) + 1;
        return 0;
    }
    int AccFocusedElement() const override
    {
        if (!FMenu) return 0;
        const QNPopupItem* hover = FMenu->GetMenuItem(FMenu->HoverIndex());
        const auto entries = FMenu->VisibleEntries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == hover) return int(i) + 1;
        return 0;
    }
    int AccChildCount() const override { return 0; }

protected:
    void MouseMove(TShiftState shift, int x, int y) override
    {
        QNBlurMaterial::MouseMove(shift, x, y);
        if (!FMenu || !HandleAllocated()) return;
        // Windows also reports a mouse that stands still while windows appear or move under it:
        // only a real move hovers (the keys keep their entry under a resting mouse).
        const POINT screen = ClientToScreen(POINT{x, y});
        if (screen.x == LastMouse().x && screen.y == LastMouse().y) return;
        LastMouse() = screen;
        FMenu->MouseMoveAt(x, y);
    }

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override
    {
        QNBlurMaterial::MouseDown(button, shift, x, y);
        if (!FMenu) return;
        FMenu->FItemPressed = true;
        Redraw(true);
    }
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override
    {
        QNBlurMaterial::MouseUp(button, shift, x, y);
        if (FMenu) FMenu->MouseUpAt();
    }
    void WndProc(TMessage& m) override
    {
        if (m.Msg == CM_MOUSEENTER && FMenu) FMenu->FItemPressed = false;
        QNBlurMaterial::WndProc(m);
    }
};

QNPopupComponent* MenuOfWindow(HWND window) noexcept
{
    for (QNPopupWindow* w : OpenWindows())
        if (w->FMenu && w->HandleAllocated() && w->Handle() == window) return w->FMenu;
    return nullptr;
}

namespace {

LRESULT CALLBACK OutsideClickHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code >= 0) {
        switch (wParam) {
        case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
        case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN: {
            const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
            HWND root = info->hwnd ? GetAncestor(info->hwnd, GA_ROOT) : nullptr;
            if (!MenuOfWindow(root)) {
                // Called by Windows: nothing may unwind through it, so the chains close on
                // their own windows' messages.
                for (QNPopupComponent* menu : OpenRoots())
                    if (TForm* w = menu->Window(); w && w->HandleAllocated())
                        PostMessageW(w->Handle(), WM_MENU_CLOSECHAIN, 0, 0);
            }
            break;
        }
        default:
            break;
        }
    }
    return CallNextHookEx(MouseHook, code, wParam, lParam);
}

void WatchOutsideClicks(QNPopupComponent* root)
{
    auto& roots = OpenRoots();
    if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
    if (!MouseHook) MouseHook = SetWindowsHookExW(WH_MOUSE, OutsideClickHook, nullptr, GetCurrentThreadId());
}

void StopWatching(QNPopupComponent* root) noexcept
{
    auto& roots = OpenRoots();
    roots.erase(std::remove(roots.begin(), roots.end(), root), roots.end());
    if (roots.empty() && MouseHook) {
        UnhookWindowsHookEx(MouseHook);
        MouseHook = nullptr;
    }
}

// The stored form of one entry and its sub-items.
class TByteWriter {
public:
    void U32(uint32_t v) { for (int i = 0; i < 4; ++i) Bytes.push_back(uint8_t(v >> (8 * i))); }
    void I64(int64_t v) { U32(uint32_t(uint64_t(v))); U32(uint32_t(uint64_t(v) >> 32)); }
    void Text(const std::wstring& s)
    {
        U32(uint32_t(s.size()));
        for (wchar_t c : s) { Bytes.push_back(uint8_t(c)); Bytes.push_back(uint8_t(c >> 8)); }
    }
    void Block(const std::vector<uint8_t>& b) { U32(uint32_t(b.size())); Bytes.insert(Bytes.end(), b.begin(), b.end()); }
    std::vector<uint8_t> Bytes;
};

class TByteReader {
public:
    TByteReader(const uint8_t* data, size_t size) : FData(data), FLeft(size) {}
    size_t Left() const noexcept { return FLeft; }
    uint32_t U32()
    {
        Need(4);
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(FData[i]) << (8 * i);
        Skip(4);
        return v;
    }
    int64_t I64()
    {
        const uint64_t low = U32();
        const uint64_t high = U32();
        return int64_t(low | (high << 32));
    }
    uint8_t Byte()
    {
        Need(1);
        const uint8_t v = FData[0];
        Skip(1);
        return v;
    }
    std::wstring Text()
    {
        const uint32_t count = U32();
        if (count > FLeft / 2) throw EReadError(L"Invalid menu items: a text is longer than the data");
        std::wstring s(count, L'\0');
        for (uint32_t i = 0; i < count; ++i) s[i] = wchar_t(FData[2 * i] | (FData[2 * i + 1] << 8));
        Skip(size_t(count) * 2);
        return s;
    }
    std::vector<uint8_t> Block()
    {
        const uint32_t size = U32();
        Need(size);
        std::vector<uint8_t> b(FData, FData + size);
        Skip(size);
        return b;
    }

private:
    void Need(size_t n) const
    {
        if (n > FLeft) throw EReadError(L"Invalid menu items: the data ends early");
    }
    void Skip(size_t n) noexcept { FData += n; FLeft -= n; }
    const uint8_t* FData;
    size_t FLeft;
};

std::vector<uint8_t> EntryBytes(const QNPopupItem& item)
{
    TByteWriter w;
    w.Text(item.Name());
    w.Text(item.Text());
    w.Text(item.Hint());
    w.Text(item.Shortcut());
    w.I64(int64_t(item.Tag()));
    uint32_t flags = 0;
    const bool bits[] = {item.AutoCheck(), item.Checked(), item.Enabled(), item.IsDefault(), item.RadioItem(),
                         item.Visible()};
    for (int i = 0; i < 6; ++i)
        if (bits[i]) flags |= 1u << i;
    w.U32(flags);
    w.U32(uint32_t(item.Image()->IconType()));
    w.Text(item.Image()->SelectSegoe());
    w.Block(item.Items()->WriteData());
    return w.Bytes;
}

} // namespace

// ---- QNPopupItems ------------------------------------------------------------------------------

const TClassInfo& QNPopupItems::StaticClassInfo()
{
    static const TClassInfo info(L"QNPopupItems", &TPersistent::StaticClassInfo(), {});
    return info;
}

QNPopupItems::QNPopupItems(QNPopupContainer* owner) : FOwner(owner) {}
QNPopupItems::~QNPopupItems() = default;

void QNPopupItems::Add(QNPopupItem* Item)
{
    if (!Item || IndexOfItem(Item) >= 0) return;
    if (Item->Owner() != FOwner) {
        if (Item->Owner()) Item->Owner()->RemoveComponent(Item);
        FOwner->InsertComponent(Item);
    }
    FItems.push_back(Item);
    FOwner->Changed();
}

QNPopupItem* QNPopupItems::AddNew()
{
    auto* item = new QNPopupItem(FOwner);
    FItems.push_back(item);
    FOwner->Changed();
    return item;
}

void QNPopupItems::Delete(int Index, bool AndFree)
{
    if (Index < 0 || Index >= Count()) return;
    QNPopupItem* item = FItems[size_t(Index)];
    FItems.erase(FItems.begin() + Index);
    if (AndFree) item->Free();
    FOwner->Changed();
}

void QNPopupItems::Clear(bool AndFree)
{
    for (int i = Count() - 1; i >= 0; --i) Delete(i, AndFree);
}

QNPopupItem* QNPopupItems::GetItem(int Index) const noexcept
{
    return Index >= 0 && Index < Count() ? FItems[size_t(Index)] : nullptr;
}

int QNPopupItems::IndexOf(const std::wstring& Text) const noexcept
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Text() == Text) return int(i);
    return -1;
}

int QNPopupItems::IndexOfItem(const QNPopupContainer* Item) const noexcept
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == Item) return int(i);
    return -1;
}

void QNPopupItems::Forget(QNPopupContainer* Item) noexcept
{
    FItems.erase(std::remove(FItems.begin(), FItems.end(), Item), FItems.end());
}

std::vector<uint8_t> QNPopupItems::WriteData() const
{
    TByteWriter w;
    w.U32(uint32_t(FItems.size()));
    for (const QNPopupItem* item : FItems) w.Block(EntryBytes(*item));
    return w.Bytes;
}

void QNPopupItems::ReadData(const std::vector<uint8_t>& bytes)
{
    TByteReader r(bytes.data(), bytes.size());
    const int32_t count = int32_t(r.U32());
    // Each entry takes at least its 4-byte length: a count beyond that is not believed.
    if (count < 0 || size_t(count) > r.Left() / 4) throw EReadError(L"Invalid menu items: bad item count");
    std::vector<TOwnedPtr<QNPopupItem>> made;
    for (int32_t i = 0; i < count; ++i) {
        const std::vector<uint8_t> block = r.Block();
        TByteReader e(block.data(), block.size());
        TOwnedPtr<QNPopupItem> item(new QNPopupItem(nullptr));
        const std::wstring name = e.Text();
        item->SetText(e.Text());
        item->SetHint(e.Text());
        item->SetShortcut(e.Text());
        item->SetTag(intptr_t(e.I64()));
        const uint32_t flags = e.U32();
        item->SetAutoCheck(flags & 1);
        item->SetRadioItem(flags & 16);
        item->SetChecked(flags & 2);
        item->SetEnabled(flags & 4);
        item->SetIsDefault(flags & 8);
        item->SetVisible(flags & 32);
        const uint32_t icon = e.U32();
        if (icon > uint32_t(QNIconType::SegoeIcon)) throw EReadError(L"Invalid menu items: bad icon type");
        const std::wstring glyphs = e.Text();
        item->Image()->SetSelectSegoe(glyphs);
        item->Image()->SetIconType(QNIconType(icon));
        item->Items()->ReadData(e.Block());
        if (!name.empty() && IsValidIdent(name)) item->SetName(name);
        made.push_back(std::move(item));
    }
    if (r.Left() != 0) throw EReadError(L"Invalid menu items: bytes after the last item");
    Clear(true);
    for (auto& item : made) Add(item.release());
}

void QNPopupItems::Assign(const TPersistent& source)
{
    if (auto* other = dynamic_cast<const QNPopupItems*>(&source)) {
        ReadData(other->WriteData());
        return;
    }
    TBinaryPersistent::Assign(source);
}

// ---- QNPopupContainer --------------------------------------------------------------------------

const TClassInfo& QNPopupContainer::StaticClassInfo()
{
    using C = QNPopupContainer;
    static const TClassInfo info(
        L"QNPopupContainer", &TPopupMenuBase::StaticClassInfo(),
        {
            Props::String<C>(L"Text", &C::Text, &C::SetText),
            Props::String<C>(L"Hint", &C::Hint, &C::SetHint),
            Props::Boolean<C>(L"AutoCheck", &C::AutoCheck, &C::SetAutoCheck, false),
            Props::Boolean<C>(L"Checked", &C::Checked, &C::SetChecked, false),
            Props::Boolean<C>(L"Enabled", &C::Enabled, &C::SetEnabled, true),
            Props::Boolean<C>(L"IsDefault", &C::IsDefault, &C::SetIsDefault, false),
            Props::Boolean<C>(L"RadioItem", &C::RadioItem, &C::SetRadioItem, false),
            Props::Boolean<C>(L"Visible", &C::Visible, &C::SetVisible, true),
            Props::Object<C>(L"Image", &C::Image),
            Props::Binary<C>(L"Items", &C::Items),
            Props::String<C>(L"Shortcut", &C::Shortcut, &C::SetShortcut),
            Props::Event<C>(L"OnClick", &C::OnClick),
            Props::Event<C>(L"OnHover", &C::OnHover),
            Props::Event<C>(L"OnCheck", &C::OnCheck),
        });
    return info;
}

QNPopupContainer::QNPopupContainer(TComponent* owner)
    : TPopupMenuBase(owner),
      FImage(std::make_unique<Quen::Controls::QNIconSelect>(this)),
      FItems(std::make_unique<QNPopupItems>(this))
{
    FText = Name();
    // An entry shows no icon until it is given one.
    FImage->SetEnabled(false);
    FImage->OnChange = [this](TObject*) { Changed(); };
}

QNPopupContainer::~QNPopupContainer() = default;

void QNPopupContainer::BeforeDestruction()
{
    TPopupMenuBase::BeforeDestruction();
    if (auto* owner = dynamic_cast<QNPopupContainer*>(Owner())) owner->Items()->Forget(this);
}

void QNPopupContainer::Changed()
{
    if (auto* owner = dynamic_cast<QNPopupContainer*>(Owner())) owner->Changed();
}

void QNPopupContainer::SetText(const std::wstring& value)
{
    Store(FText, value);
}

void QNPopupContainer::SetAutoCheck(bool value)
{
    Store(FAutoCheck, value);
}

template <typename T>
void QNPopupContainer::Store(T& field, const T& value)
{
    if (value == field) return;
    field = value;
    Changed();
}

void QNPopupContainer::SetChecked(bool value)
{
    if (value == FChecked) return;
    FChecked = value;
    if (value && FRadioItem) {
        if (auto* owner = dynamic_cast<QNPopupContainer*>(Owner())) {
            QNPopupItems& list = *owner->Items();
            const int at = list.IndexOfItem(this);
            if (at >= 0) {
                for (int i = at - 1; i >= 0 && list.GetItem(i)->RadioItem(); --i) list.GetItem(i)->SetChecked(false);
                for (int i = at + 1; i < list.Count() && list.GetItem(i)->RadioItem(); ++i)
                    list.GetItem(i)->SetChecked(false);
            }
        }
    }
    Changed();
}

void QNPopupContainer::SetEnabled(bool value)
{
    Store(FEnabled, value);
}

void QNPopupContainer::SetIsDefault(bool value)
{
    Store(FDefault, value);
}

void QNPopupContainer::SetRadioItem(bool value)
{
    Store(FRadioItem, value);
}

void QNPopupContainer::SetVisible(bool value)
{
    Store(FVisible, value);
}

void QNPopupContainer::SetShortcut(const std::wstring& value)
{
    Store(FShortCut, value);
}

void QNPopupContainer::SetIsSeparator(bool value)
{
    if (value) SetText(L"-");
}

int QNPopupContainer::MenuIndex() const noexcept
{
    auto* owner = dynamic_cast<QNPopupContainer*>(Owner());
    return owner ? owner->Items()->IndexOfItem(this) : -1;
}

void QNPopupContainer::SaveToStream(TStream& Stream) const
{
    TByteWriter w;
    w.Text(FText);
    w.Block(FItems->WriteData());
    Stream.WriteBuffer(w.Bytes.data(), w.Bytes.size());
}

void QNPopupContainer::LoadFromStream(TStream& Stream)
{
    const std::vector<uint8_t> bytes = Stream.ReadToEnd();
    TByteReader r(bytes.data(), bytes.size());
    const std::wstring text = r.Text();
    const std::vector<uint8_t> items = r.Block();
    FItems->ReadData(items);
    SetText(text);
}

void QNPopupContainer::UpdateTheme(bool UpdateChildren)
{
    if (!UpdateChildren) return;
    for (int i = 0; i < FItems->Count(); ++i) FItems->GetItem(i)->UpdateTheme(true);
}

// ---- QNPopupComponent --------------------------------------------------------------------------

const TClassInfo& QNPopupComponent::StaticClassInfo()
{
    static const TClassInfo info(L"QNPopupComponent", &QNPopupContainer::StaticClassInfo(), {});
    return info;
}

QNPopupComponent::QNPopupComponent(TComponent* owner)
    : QNPopupContainer(owner),
      FAnim(std::make_unique<QNIntAnim>(nullptr)),
      FCustomColors(std::make_unique<Quen::Colors::QNColorSets>(this, false)),
      FDrawColors(std::make_unique<Quen::Colors::QNColorSet>(this))
{
    FAnim->SetKind(QNAnimationKind::ReverseExpo);
    FAnim->SetDuration(0.15f);
    FAnim->SetLatencyAdjustments(true);
    FAnim->SetLatencyCanSkipSteps(true);
    FAnim->SetStartValue(0);
    FAnim->SetEndValue(255);
    FAnim->OnStep = [this](TObject*, int, int) { AnimationStep(FAnim->CurrentValue()); };
    if (auto* menu = dynamic_cast<QNPopupComponent*>(owner)) {
        FAnimType = menu->FAnimType;
        FCustomColors->Assign(*menu->FCustomColors);
    }
}

QNPopupComponent::~QNPopupComponent() = default;

void QNPopupComponent::BeforeDestruction()
{
    // The animation stops first: a step must not reach a window that is going.
    if (FAnim) {
        FAnim->Stop();
        FAnim->OnStep = nullptr;
    }
    if (FForm) {
        if (FForm->Visible()) CloseWindowsForward(true, false);
        QNPopupWindow* form = FForm;
        FForm = nullptr;
        form->FMenu = nullptr;
        if (FGlassBlur) FGlassBlur->FMenu = nullptr;
        FGlassBlur = nullptr;
        // Inside one of its own messages the window goes on the next turn of the loop.
        if (form->FInMessage > 0) {
            form->Hide();
            form->Release();
        } else {
            form->Free();
        }
    }
    StopWatching(this);
    if (FAnim) FAnim->Free();
    FAnim.release();
    QNPopupContainer::BeforeDestruction();
}

void QNPopupComponent::SetFlatMenu(bool value)
{
    FFlatMenu = value;
    if (FGlassBlur) FGlassBlur->SetVersion(value ? QNBlurVersion::None : QNBlurVersion::Screenshot);
}

TForm* QNPopupComponent::Window() const noexcept
{
    return FForm;
}

bool QNPopupComponent::IsMenuOpen() const noexcept
{
    return FForm && FForm->HandleAllocated() && IsWindowVisible(FForm->Handle());
}

int QNPopupComponent::OpenSubmenuIndex() const noexcept
{
    for (int i = 0; i < GetMenuItemCount(); ++i)
        if (GetMenuItem(i)->IsMenuOpen()) return i;
    return -1;
}

QNPopupComponent* QNPopupComponent::Root() noexcept
{
    return FParentMenu ? static_cast<QNPopupComponent*>(FParentMenu) : this;
}

bool QNPopupComponent::ChainHasWindow(HWND window) noexcept
{
    if (!window) return false;
    for (QNPopupComponent* c = this; c;) {
        if (c->FForm && c->FForm->HandleAllocated() && c->FForm->Handle() == window) return true;
        const int open = c->OpenSubmenuIndex();
        c = open >= 0 ? c->GetMenuItem(open) : nullptr;
    }
    return false;
}

void QNPopupComponent::Changed()
{
    QNPopupContainer::Changed();
    if (IsMenuOpen() && !FPopupInitializing) {
        UpdateVisibleItems();
        FForm->SetBounds(FForm->Left(), FForm->Top(), FNormalWidth, FNormalHeight);
        if (FGlassBlur) FGlassBlur->Redraw(true);
    }
}

std::vector<QNPopupItem*> QNPopupComponent::VisibleEntries() const
{
    std::vector<QNPopupItem*> entries;
    for (int i = 0; i < GetMenuItemCount(); ++i)
        if (GetMenuItem(i)->Visible()) entries.push_back(GetMenuItem(i));
    return entries;
}

void QNPopupComponent::UpdateTheme(bool UpdateChildren)
{
    // Copying a colour table tells its owner (this) to re-theme: that call has nothing to add.
    if (FUpdatingTheme) return;
    FUpdatingTheme = true;
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{FUpdatingTheme};
    auto& manager = Quen::ThemeManager::ThemeManager();
    if (auto* owner = dynamic_cast<QNPopupComponent*>(Owner())) {
        FAnimType = owner->FAnimType;
        FDrawColors->Assign(*owner->FDrawColors);
        FCustomColors->Assign(*owner->FCustomColors);
    } else if (FCustomColors->Enabled()) {
        FDrawColors->LoadFrom(*FCustomColors, manager.DarkTheme());
    } else {
        manager.LoadColorSet(*FDrawColors);
    }
    if (FGlassBlur && !IsReading()) {
        FGlassBlur->SetCustomColors(*FCustomColors);
        FGlassBlur->UpdateTheme(false);
    }
    if (IsMenuOpen() && UpdateChildren) QNPopupContainer::UpdateTheme(true);
}

void QNPopupComponent::Popup(int X, int Y)
{
    ShowPopupWindow(POINT{X, Y}, X);
}

void QNPopupComponent::CreatePopupWindow()
{
    auto& manager = Quen::ThemeManager::ThemeManager();
    TOwnedPtr<QNPopupWindow> form(new QNPopupWindow(this));
    form->AfterConstruction();
    form->SetBorderStyle(TFormBorderStyle::None);
    form->SetPosition(TPosition::Designed);
    form->SetCaption(L"Popup Menu");
    form->SetAlphaBlend(true);
    form->SetAlphaBlendValue(0);
    form->SetTransparentColorValue(MenuKeyColor);
    form->SetTransparentColor(true);
    form->Font()->SetName(manager.FormFont);
    form->Font()->SetHeight(manager.FormFontHeight);
    form->SetBounds(FDropPoint.x, FDropPoint.y, FMetrics.MinimumWidth, 2 * FMetrics.InnerMargin);
    auto* surface = new QNPopupSurface(form.get(), this);
    surface->SetAlign(TAlign::Client);
    surface->SetTabStop(false);
    surface->SetRefreshMode(QNGlassRefreshMode::Manual);
    const QNPopupComponent* root = Root();
    surface->SetVersion(root->FFlatMenu ? QNBlurVersion::None : QNBlurVersion::Screenshot);
    surface->SetCustomColors(*root->FCustomColors);
    surface->OnPaintBuffer = [this](TObject*) { PaintMenu(); };
    surface->SetParent(form.get());
    FGlassBlur = surface;
    FForm = form.release();
    FForm->HandleNeeded();
}

std::vector<QNMenuRow> QNPopupComponent::MeasureRows()
{
    std::vector<QNMenuRow> rows;
    rows.reserve(size_t(GetMenuItemCount()));
    auto& manager = Quen::ThemeManager::ThemeManager();
    MemoryDC dc(CreateCompatibleDC(nullptr));
    TCanvas canvas(dc.Get());
    canvas.Font().SetName(manager.FormFont);
    const int height = FontHeight();
    for (int i = 0; i < GetMenuItemCount(); ++i) {
        const QNPopupItem* item = GetMenuItem(i);
        QNMenuRow row;
        row.Visible = item->Visible();
        row.Separator = item->IsSeparator();
        row.Enabled = item->Enabled();
        row.HasImage = item->Image()->Enabled();
        row.HasSubItems = item->HasItems();
        row.Checkable = !row.HasSubItems && (item->AutoCheck() || item->RadioItem() || item->Checked());
        if (!row.Separator && row.Visible) {
            canvas.Font().SetHeight(height);
            canvas.Font().SetStyle(item->IsDefault() ? TFontStyles(fsBold) : TFontStyles(0));
            row.TextWidth = canvas.TextWidth(item->Text());
            if (!item->Shortcut().empty()) {
                canvas.Font().SetStyle(0);
                canvas.Font().SetHeight(int(std::lround(height * 2.5 / 3)));
                row.ShortcutWidth = canvas.TextWidth(item->Shortcut());
            }
            row.ArrowWidth = FMetrics.ArrowWidth;
        }
        rows.push_back(row);
    }
    return rows;
}

void QNPopupComponent::ApplyLayout(const QNMenuLayout& layout)
{
    FLayout = layout;
    for (int i = 0; i < GetMenuItemCount(); ++i)
        GetMenuItem(i)->FBounds = size_t(i) < layout.Bounds.size() ? layout.Bounds[size_t(i)] : RECT{};
    FNormalWidth = layout.Width;
    FNormalHeight = layout.Height;
}

void QNPopupComponent::UpdateVisibleItems()
{
    // Measured afresh at every opening: the entries may have changed since the last one.
    const std::vector<QNMenuRow> rows = MeasureRows();
    const QNMenuLayout full = LayoutMenu(rows, 0, -1, FMinimumWidth, FMetrics);
    FFullHeight = full.Height;
    const RECT work = Screen().MonitorFromPoint(FDropPoint).WorkareaRect;
    FPlacement = PlaceMenu(FDropPoint, FFlipX, full.Width, full.Height, full.Total, work, FMetrics);
    FScrollVisible = FPlacement.Scroll;
    FMaxVisibleItems = FScrollVisible ? FPlacement.MaxRows : full.Total;
    FScrollOffset = std::clamp(FScrollOffset, 0, std::max(full.Total - FMaxVisibleItems, 0));
    ApplyLayout(FScrollVisible ? LayoutMenu(rows, FScrollOffset, FMaxVisibleItems, FMinimumWidth, FMetrics) : full);
    // Opening upward, the bottom edge stays at the drop point.
    if (FPlacement.Upward)
        FPlacement.Position.y = std::max(int(work.top), std::min(int(FDropPoint.y), int(work.bottom)) - FNormalHeight);
}

int QNPopupComponent::FontHeight() const
{
    const int design = Quen::ThemeManager::ThemeManager().FormFontHeight;
    return Platform::ScaleFontHeight(design, FScale);
}

void QNPopupComponent::ShowPopupWindow(POINT Point, int FlipX)
{
    // Sized for the monitor it opens on.
    FScale = Screen().MonitorFromPoint(Point).PixelsPerInch / 96.0;
    FMetrics = QNMenuMetrics::At(FScale);
    FDropPoint = Point;
    FFlipX = FlipX;
    FScrollOffset = 0;
    if (!FForm) CreatePopupWindow();
    const QNBlurVersion version = Root()->FFlatMenu ? QNBlurVersion::None : QNBlurVersion::Screenshot;
    if (FGlassBlur->Version() != version) FGlassBlur->SetVersion(version);
    FHoverOver = NearestSelectable(MeasureRows(), FHoverOver);
    UpdateVisibleItems();
    EnsureHoverShown();
    // The backdrop is taken while the window is still hidden, so it never shows the menu itself.
    // A menu opened again while it was open keeps its backdrop: the window it just hid may still
    // be on the screen for a frame.
    if (!FKeepBackdrop) FGlassBlur->SyncroniseImage();
    FKeepBackdrop = false;

    // A mouse resting where the window appears hovers nothing until it moves.
    if (!FParentPopup) GetCursorPos(&LastMouse());
    FCanCloseWhenLoseFocus = true;
    FPopupInitializing = true;
    SetWindowOpacity(0);
    FForm->SetBounds(FPlacement.Position.x, FPlacement.Position.y, FNormalWidth, FNormalHeight);
    FForm->Show();
    SetWindowPos(FForm->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(FForm->Handle());
    ::SetFocus(FForm->Handle());
    FPopupInitializing = false;
    if (!FParentPopup) WatchOutsideClicks(this);
    FGlassBlur->AccNotify(EVENT_SYSTEM_MENUPOPUPSTART);
    StartOpenAnimation();
}

void QNPopupComponent::SetWindowOpacity(int Value)
{
    if (!FForm) return;
    // Fully opaque, the window keeps only its colour key: a constant alpha on top of it makes
    // some systems (Wine without a compositor) show the keyed corners black.
    if (Value >= 255) {
        FForm->SetAlphaBlendValue(255);
        FForm->SetAlphaBlend(false);
        return;
    }
    FForm->SetAlphaBlend(true);
    FForm->SetAlphaBlendValue(Value);
}

void QNPopupComponent::StartOpenAnimation()
{
    FAnim->Stop();
    const int w = FNormalWidth, h = FNormalHeight;
    const int left = FPlacement.Position.x, top = FPlacement.Position.y;
    FAnimGoesUpwards = FPlacement.Upward;
    switch (FAnimType) {
    case QNAnimateSelection::Instant:
        FForm->SetBounds(left, top, w, h);
        SetWindowOpacity(255);
        FGlassBlur->Redraw(true);
        return;
    case QNAnimateSelection::Opacity:
        FForm->SetBounds(left, top, w, h);
        FAnim->SetStartValue(0);
        FAnim->SetEndValue(255);
        break;
    case QNAnimateSelection::Linear:
    case QNAnimateSelection::Square:
        FAnim->SetStartValue(std::max(h / 8, 1));
        FAnim->SetEndValue(h);
        AnimationStep(std::max(h / 8, 1));
        break;
    }
    FGlassBlur->Redraw(true);
    FAnim->Start();
}

void QNPopupComponent::AnimationStep(int Value)
{
    if (!FForm) return;
    const int w = FNormalWidth, h = std::max(FNormalHeight, 1);
    const int left = FPlacement.Position.x, top = FPlacement.Position.y;
    switch (FAnimType) {
    case QNAnimateSelection::Instant:
        SetWindowOpacity(255);
        return;
    case QNAnimateSelection::Opacity:
        SetWindowOpacity(std::clamp(Value, 0, 255));
        return;
    case QNAnimateSelection::Linear:
    case QNAnimateSelection::Square: {
        const int height = std::clamp(Value, 1, h);
        const int width = FAnimType == QNAnimateSelection::Square
                              ? int(double(height) / h * (w - 50)) + 50
                              : w;
        const int y = FAnimGoesUpwards ? top + h - height : top;
        FForm->SetBounds(left, y, std::min(width, w), height);
        SetWindowOpacity(255);
        break;
    }
    }
}

void QNPopupComponent::PaintMenu()
{
    if (!FGlassBlur) return;
    auto& manager = Quen::ThemeManager::ThemeManager();
    const bool dark = manager.DarkTheme();
    TCanvas& canvas = FGlassBlur->GetBuffer();
    const int width = FGlassBlur->Width(), height = FGlassBlur->Height();
    const TColor fore = FDrawColors->ForeGround();
    const bool pressed = FItemPressed;
    const uint8_t hoverAlpha = (dark != pressed) ? 40 : 20;
    const auto hoverBrush = Quen::Graphics::ToAlphaColor(fore, hoverAlpha).MakeBrush();
    const int fontHeight = FontHeight();

    for (int i = 0; i < GetMenuItemCount(); ++i) {
        QNPopupItem* item = GetMenuItem(i);
        const RECT b = item->FBounds;
        if (IsRectEmpty(&b)) continue;
        if (item->IsSeparator()) {
            Quen::Graphics::FillRectAlpha(canvas, RECT{FMetrics.EntryInset, b.top, width - FMetrics.EntryInset, b.bottom},
                                          fore, 100);
            continue;
        }
        const int y = b.top;
        const TColor color = item->Enabled() ? fore : DisabledColor;
        if (i == FHoverOver) {
            Quen::Graphics::DrawRoundRect(
                canvas,
                Quen::Graphics::QNRoundRect(RECT{FMetrics.EntryInset, y + FMetrics.HoverInset,
                                                 width - FMetrics.EntryInset,
                                                 y + FMetrics.EntryHeight - FMetrics.HoverInset},
                                            FMetrics.HoverCorner),
                hoverBrush.get(), nullptr);
        }
        int x = FMetrics.ColumnStart;
        if (!item->HasItems() && (item->AutoCheck() || item->Checked() || item->RadioItem()) && item->Checked())
            Quen::Graphics::DrawIconText(canvas, item->RadioItem() ? GlyphRadio : GlyphCheck, color,
                                         RECT{x, y + FMetrics.GlyphInset, x + FMetrics.ColumnWidth, y + FMetrics.EntryHeight - FMetrics.GlyphInset});
        if (FLayout.CheckColumn) x += FMetrics.ColumnAdvance;
        if (item->Image()->Enabled()) {
            canvas.Font().SetColor(color);
            item->Image()->DrawIcon(canvas, RECT{x, y + FMetrics.GlyphInset, x + FMetrics.ColumnWidth, y + FMetrics.EntryHeight - FMetrics.GlyphInset});
        }
        x = FLayout.TextLeft.size() > size_t(i) ? FLayout.TextLeft[size_t(i)] : x;

        canvas.Font().SetName(manager.FormFont);
        canvas.Font().SetHeight(fontHeight);
        canvas.Font().SetStyle(item->IsDefault() ? TFontStyles(fsBold) : TFontStyles(0));
        canvas.Font().SetColor(color);
        RECT text{x, y, width - FMetrics.TextGap, y + FMetrics.EntryHeight};
        canvas.TextRect(text, item->Text(), DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
        const int right = width - FMetrics.TextGap;
        if (!item->Shortcut().empty() && !item->HasItems()) {
            canvas.Font().SetStyle(0);
            canvas.Font().SetHeight(int(std::lround(fontHeight * 2.5 / 3)));
            RECT s{x, y, right, y + FMetrics.EntryHeight};
            canvas.TextRect(s, item->Shortcut(), DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
        }
        if (item->HasItems())
            Quen::Graphics::DrawIconText(canvas, GlyphSubmenu, color,
                                         RECT{right - FMetrics.ArrowWidth, y + 2 * FMetrics.GlyphInset, right,
                                              y + FMetrics.EntryHeight - 2 * FMetrics.GlyphInset});
    }

    if (FScrollVisible) {
        if (FScrollOffset > 0) Quen::Graphics::DrawIconText(canvas, GlyphUp, fore, RECT{0, 2, width, FMetrics.ArrowStrip - 2});
        if (FScrollOffset + FMaxVisibleItems < FLayout.Total)
            Quen::Graphics::DrawIconText(canvas, GlyphDown, fore,
                                         RECT{0, height - FMetrics.ArrowStrip + 2, width, height - 2});
    }

    // The corners outside the rounded outline take the key colour, which the window shows as
    // transparent; the window's region cuts them too where layered windows are not composed.
    const RECT client{0, 0, width, height};
    if (FEnableRadius) {
        const int corner = FMetrics.Corner;
        RegionHandle outside(CreateRectRgn(0, 0, width, height));
        RegionHandle inside(CreateRoundRectRgn(0, 0, width + 1, height + 1, corner, corner));
        CombineRgn(outside.Get(), outside.Get(), inside.Get(), RGN_DIFF);
        BrushHandle key(CreateSolidBrush(MenuKeyColor));
        FillRgn(canvas.Handle(), outside.Get(), key.Get());
        if (FEnableBorder) {
            BrushHandle accent(CreateSolidBrush(FDrawColors->Accent()));
            RegionHandle edge(CreateRoundRectRgn(0, 0, width + 1, height + 1, corner, corner));
            FrameRgn(canvas.Handle(), edge.Get(), accent.Get(), 1, 1);
        }
        if (FForm && FForm->HandleAllocated()) {
            HRGN shape = CreateRoundRectRgn(0, 0, width + 1, height + 1, corner, corner);
            if (shape && !SetWindowRgn(FForm->Handle(), shape, FALSE)) DeleteObject(shape);
        }
    } else {
        if (FForm && FForm->HandleAllocated()) SetWindowRgn(FForm->Handle(), nullptr, FALSE);
        if (FEnableBorder) {
            BrushHandle accent(CreateSolidBrush(FDrawColors->Accent()));
            FrameRect(canvas.Handle(), &client, accent.Get());
        }
    }
}

int QNPopupComponent::EntryAt(POINT client) const noexcept
{
    for (int i = 0; i < GetMenuItemCount(); ++i) {
        const QNPopupItem* item = GetMenuItem(i);
        if (item->Visible() && item->Enabled() && !item->IsSeparator() && PtInRect(&item->FBounds, client)) return i;
    }
    return -1;
}

void QNPopupComponent::EnsureHoverShown()
{
    if (!FScrollVisible || FHoverOver < 0) return;
    // The row of the hover entry among the rows drawn.
    const std::vector<QNMenuRow> rows = MeasureRows();
    const QNMenuLayout full = LayoutMenu(rows, 0, -1, FMinimumWidth, FMetrics);
    int row = 0;
    for (int i = 0; i < FHoverOver && size_t(i) < full.Bounds.size(); ++i)
        if (!IsRectEmpty(&full.Bounds[size_t(i)])) ++row;
    int offset = FScrollOffset;
    if (row < offset) offset = row;
    if (row >= offset + FMaxVisibleItems) offset = row - FMaxVisibleItems + 1;
    if (offset == FScrollOffset) return;
    FScrollOffset = offset;
    ApplyLayout(LayoutMenu(rows, FScrollOffset, FMaxVisibleItems, FMinimumWidth, FMetrics));
}

void QNPopupComponent::SetHover(int Index, bool fromKeyboard)
{
    if (Index == FHoverOver) return;
    FHoverOver = Index;
    if (fromKeyboard) {
        const int open = OpenSubmenuIndex();
        if (open >= 0 && open != Index) GetMenuItem(open)->CloseMenu(false);
        const int offset = FScrollOffset;
        EnsureHoverShown();
        if (offset != FScrollOffset && FForm) FForm->SetBounds(FForm->Left(), FForm->Top(), FNormalWidth, FNormalHeight);
    }
    if (FGlassBlur) {
        FGlassBlur->Redraw(true);
        const auto entries = VisibleEntries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == GetMenuItem(Index)) FGlassBlur->AccNotify(EVENT_OBJECT_FOCUS, int(i) + 1);
    }
}

void QNPopupComponent::MouseMoveAt(int X, int Y)
{
    const int index = EntryAt(POINT{X, Y});
    if (index == FHoverOver) {
        // The entry highlighted at the opening: reaching it with the mouse opens its submenu.
        QNPopupItem* item = GetMenuItem(index);
        if (item && item->HasItems() && !item->IsMenuOpen()) OpenSubmenu(index);
        return;
    }
    if (index >= 0) {
        QNPopupItem* item = GetMenuItem(index);
        const int open = OpenSubmenuIndex();
        if (open >= 0 && open != index) {
            FCanCloseWhenLoseFocus = false;
            FPopupInitializing = true;
            GetMenuItem(open)->CloseMenu(false);
            if (FForm) SetForegroundWindow(FForm->Handle());
            FPopupInitializing = false;
            FCanCloseWhenLoseFocus = true;
        }
        SetHover(index, false);
        if (item->OnHover) item->OnHover(item);
        if (item->HasItems() && !item->IsMenuOpen()) OpenSubmenu(index);
    } else {
        SetHover(-1, false);
    }
}

void QNPopupComponent::MouseUpAt()
{
    FItemPressed = false;
    if (FGlassBlur) FGlassBlur->Redraw(true);
    const QNPopupItem* item = GetMenuItem(FHoverOver);
    if (!item || !item->Enabled() || !item->Visible() || item->IsSeparator()) return;
    if (item->HasItems()) {
        if (!item->IsMenuOpen()) OpenSubmenu(FHoverOver);
        return;
    }
    ExecuteItem(FHoverOver);
}

void QNPopupComponent::Wheel(int Delta)
{
    if (!FScrollVisible) return;
    int offset = FScrollOffset;
    if (Delta > 0) {
        if (offset > 0) --offset;
    } else if (offset + FMaxVisibleItems < FLayout.Total) {
        ++offset;
    }
    if (offset == FScrollOffset) return;
    FScrollOffset = offset;
    ApplyLayout(LayoutMenu(MeasureRows(), FScrollOffset, FMaxVisibleItems, FMinimumWidth, FMetrics));
    if (FForm) FForm->SetBounds(FForm->Left(), FForm->Top(), FNormalWidth, FNormalHeight);
    if (FGlassBlur) FGlassBlur->Redraw(true);
}

bool QNPopupComponent::HandleMenuKey(WORD Key)
{
    const std::vector<QNMenuRow> rows = MeasureRows();
    const auto valid = [&](int i) { return i >= 0 && size_t(i) < rows.size() && Selectable(rows[size_t(i)]); };
    switch (Key) {
    case VK_RETURN:
    case VK_SPACE:
        if (valid(FHoverOver)) {
            if (GetMenuItem(FHoverOver)->HasItems()) OpenSubmenu(FHoverOver);
            else ExecuteItem(FHoverOver);
        }
        return true;
    case VK_ESCAPE:
        CloseMenu(false);
        if (FParentPopup && FParentPopup->FForm) SetForegroundWindow(FParentPopup->FForm->Handle());
        return true;
    case VK_LEFT:
        if (FParentPopup) {
            CloseMenu(false);
            if (FParentPopup->FForm) SetForegroundWindow(FParentPopup->FForm->Handle());
        }
        return true;
    case VK_RIGHT:
        if (valid(FHoverOver) && GetMenuItem(FHoverOver)->HasItems()) {
            QNPopupItem* item = GetMenuItem(FHoverOver);
            item->FHoverOver = FirstSelectable(item->MeasureRows());
            OpenSubmenu(FHoverOver);
        }
        return true;
    case VK_UP:
    case VK_DOWN: {
        const int next = StepSelectable(rows, valid(FHoverOver) ? FHoverOver : -1, Key == VK_DOWN ? 1 : -1);
        if (valid(next)) SetHover(next, true);
        return true;
    }
    case VK_HOME:
        if (valid(FirstSelectable(rows))) SetHover(FirstSelectable(rows), true);
        return true;
    case VK_END:
        if (valid(LastSelectable(rows))) SetHover(LastSelectable(rows), true);
        return true;
    default:
        return false;
    }
}

void QNPopupComponent::ExecuteItem(int Index)
{
    QNPopupItem* item = GetMenuItem(Index);
    if (!item || item->HasItems() || item->IsSeparator() || !item->Enabled() || !item->Visible()) return;
    if (item->AutoCheck()) {
        if (item->RadioItem()) {
            if (!item->Checked()) item->SetChecked(true);
        } else {
            item->SetChecked(!item->Checked());
        }
        if (item->OnCheck) item->OnCheck(item);
    }
    auto* root = dynamic_cast<QNPopupMenu*>(Root());
    const bool close = root ? ClosesOnExecute(bool(item->OnClick), item->AutoCheck(), root->CloseOnExecute(),
                                              root->CloseOnCheck(), root->CloseOnNoExecuteClick())
                            : true;
    if (close) CloseWindowsBackwards(true, false);
    else if (FGlassBlur) FGlassBlur->Redraw(true);
    // The handlers may change the menu (rebuild its entries): they are copied first.
    const TOnItemClick itemClick = root ? root->OnItemClick : TOnItemClick();
    const TNotifyEvent click = item->OnClick;
    if (itemClick) itemClick(root, item, Index);
    if (click) click(item);
}

void QNPopupComponent::OpenSubmenu(int Index)
{
    QNPopupItem* item = GetMenuItem(Index);
    if (!item || !FForm) return;
    item->SetEnableRadius(FEnableRadius);
    item->SetEnableBorder(FEnableBorder);
    if (!item->HasItems() || item->IsMenuOpen()) return;
    item->FParentPopup = this;
    item->FParentMenu = FParentMenu ? FParentMenu : dynamic_cast<QNPopupMenu*>(this);
    item->UpdateTheme(false);
    item->FAnimType = FAnimType;
    const RECT window = FForm->BoundsRect();
    const POINT at{window.right - 10, window.top + item->FBounds.top};
    FCanCloseWhenLoseFocus = false;
    item->ShowPopupWindow(at, window.left + 10);
    FCanCloseWhenLoseFocus = true;
}

void QNPopupComponent::WindowClosed()
{
    FAnim->Stop();
    FItemPressed = false;
    if (FGlassBlur) FGlassBlur->AccNotify(EVENT_SYSTEM_MENUPOPUPEND);
    if (!FParentPopup) StopWatching(this);
}

void QNPopupComponent::CloseMenu(bool FreeMem)
{
    CloseWindowsForward(true, FreeMem);
}

void QNPopupComponent::CloseWindowsForward(bool CloseSelf, bool FreeMem)
{
    const int open = OpenSubmenuIndex();
    if (open >= 0) GetMenuItem(open)->CloseWindowsForward(true, FreeMem);
    if (!CloseSelf || !FForm) return;
    FCanCloseWhenLoseFocus = false;
    const bool wasOpen = IsMenuOpen();
    FForm->Hide();
    if (wasOpen) WindowClosed();
    if (FreeMem) {
        // Closed first, freed on the next turn of the loop: the close may come from one of the
        // window's own messages.
        QNPopupWindow* form = FForm;
        FForm = nullptr;
        form->FMenu = nullptr;
        if (FGlassBlur) FGlassBlur->FMenu = nullptr;
        FGlassBlur = nullptr;
        form->Release();
    }
}

void QNPopupComponent::CloseWindowsBackwards(bool CloseSelf, bool FreeMem)
{
    if (CloseSelf) CloseMenu(FreeMem);
    if (FParentPopup) FParentPopup->CloseWindowsBackwards(true, FreeMem);
}

void QNPopupComponent::LostFocus()
{
    if (!FCanCloseWhenLoseFocus || FPopupInitializing) return;
    QNPopupComponent* root = Root();
    // Decided once the activation has settled (a submenu being activated is no loss).
    if (root->FForm && root->FForm->HandleAllocated()) PostMessageW(root->FForm->Handle(), WM_MENU_CHECKFOCUS, 0, 0);
}

void QNPopupComponent::CheckFocus()
{
    if (!IsMenuOpen() || FPopupInitializing || !FCanCloseWhenLoseFocus) return;
    if (ChainHasWindow(GetActiveWindow()) || ChainHasWindow(GetForegroundWindow())) return;
    CloseMenu(false);
}

// ---- QNPopupItem and QNPopupMenu ------------------------------------------------------------------

const TClassInfo& QNPopupItem::StaticClassInfo()
{
    static const TClassInfo info(L"QNPopupItem", &QNPopupComponent::StaticClassInfo(), {},
                                 [](TComponent* owner) { return new QNPopupItem(owner); });
    return info;
}

QNPopupItem::QNPopupItem(TComponent* owner) : QNPopupComponent(owner) {}

const TClassInfo& QNPopupMenu::StaticClassInfo()
{
    using C = QNPopupMenu;
    static const TClassInfo info(
        L"QNPopupMenu", &QNPopupComponent::StaticClassInfo(),
        {
            Props::Object<C>(L"CustomColors", &C::CustomColors),
            Props::Boolean<C>(L"FlatMenu", &C::FlatMenu, &C::SetFlatMenu, false),
            Props::Enumeration<C>(L"AnimationType", &C::AnimationType, &C::SetAnimationType,
                                  {L"Instant", L"Opacity", L"Linear", L"Square"}, QNAnimateSelection::Linear),
            Props::Integer<C>(L"MinimumWidth", &C::MinimumWidth, &C::SetMinimumWidth, 0),
            Props::Boolean<C>(L"EnableBorder", &C::EnableBorder, &C::SetEnableBorder, true),
            Props::Boolean<C>(L"EnableRadius", &C::EnableRadius, &C::SetEnableRadius, true),
            Props::Boolean<C>(L"CloseOnCheck", &C::CloseOnCheck, &C::SetCloseOnCheck, false),
            Props::Boolean<C>(L"CloseOnExecute", &C::CloseOnExecute, &C::SetCloseOnExecute, true),
            Props::Boolean<C>(L"CloseOnNoExecuteClick", &C::CloseOnNoExecuteClick, &C::SetCloseOnNoExecuteClick,
                              true),
            Props::Event<C>(L"OnPopup", &C::OnPopup),
            Props::Event<C>(L"OnBeforePopup", &C::OnBeforePopup),
            Props::Event<C>(L"OnItemClick", &C::OnItemClick),
        },
        [](TComponent* owner) { return new QNPopupMenu(owner); });
    return info;
}

QNPopupMenu::QNPopupMenu(TComponent* owner) : QNPopupComponent(owner)
{
    SetAnimationType(QNAnimateSelection::Linear);
    FParentMenu = this;
    UpdateTheme(false);
}

void QNPopupMenu::Popup(int X, int Y)
{
    PopupAtPoint(POINT{X, Y});
}

void QNPopupMenu::PopupAtCursor()
{
    POINT p{};
    GetCursorPos(&p);
    PopupAtPoint(p);
}

void QNPopupMenu::PopupAtPoint(POINT Point)
{
    bool canPopup = true;
    if (OnBeforePopup) OnBeforePopup(this, canPopup, Point);
    if (!canPopup) return;
    if (IsMenuOpen()) {
        CloseMenu(false);
        FKeepBackdrop = true;
    }
    ShowPopupWindow(Point, Point.x);
    if (OnPopup) OnPopup(this);
}

} // namespace Quen::PopupMenu
