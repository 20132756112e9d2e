// The popup menu's window and its surface, and the watch over clicks outside the open menus.
// Windows calls into here (window messages, the mouse hook): nothing may unwind out of it, and a
// window or surface whose menu let it go (FMenu null) never reaches the menu again.
#include <algorithm>
#include <climits>
#include <vector>
#include "Application.h"
#include "Handles.h"
#include "Quen.PopupMenu.Internal.h"

using namespace Platform;
using Quen::BlurMaterial::QNBlurMaterial;

namespace Quen::PopupMenu {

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
// Set while some root is watched.
HookHandle& MouseHook()
{
    static HookHandle hook;
    return hook;
}

LRESULT CALLBACK OutsideClickHook(int code, WPARAM wParam, LPARAM lParam);

} // namespace

POINT& LastMouse()
{
    static POINT last{INT_MIN, INT_MIN};
    return last;
}

// ---- QNPopupWindow -----------------------------------------------------------------------------

QNPopupWindow::QNPopupWindow(QNPopupComponent* menu) : TForm(nullptr), FMenu(menu)
{
    OpenWindows().push_back(this);
}

QNPopupWindow::~QNPopupWindow()
{
    auto& all = OpenWindows();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void QNPopupWindow::CreateParams(TCreateParams& params)
{
    TForm::CreateParams(params);
    params.ExStyle = (params.ExStyle & ~DWORD(WS_EX_APPWINDOW)) | WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
}

void QNPopupWindow::WndProc(TMessage& m)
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

// ---- QNPopupSurface ----------------------------------------------------------------------------

std::unique_ptr<Quen::Controls::QNControlAccessible> QNPopupSurface::CreateAccessibility()
{
    return std::make_unique<QNPopupSurfaceAccessible>(*this);
}

// ---- QNPopupSurfaceAccessible ------------------------------------------------------------------

long QNPopupSurfaceAccessible::AccRole(int element) const
{
    if (element == 0 || !FSurface.FMenu) return ROLE_SYSTEM_MENUPOPUP;
    const auto entries = FSurface.FMenu->VisibleEntries();
    if (element < 1 || element > int(entries.size())) return 0;
    return entries[size_t(element - 1)]->IsSeparator() ? ROLE_SYSTEM_SEPARATOR : ROLE_SYSTEM_MENUITEM;
}

std::wstring QNPopupSurfaceAccessible::AccName(int element) const
{
    if (!FSurface.FMenu) return {};
    if (element == 0) return FSurface.FMenu->Text().empty() ? std::wstring(L"Popup Menu") : FSurface.FMenu->Text();
    const auto entries = FSurface.FMenu->VisibleEntries();
    if (element < 1 || element > int(entries.size())) return {};
    const QNPopupItem* item = entries[size_t(element - 1)];
    return item->IsSeparator() ? std::wstring() : item->Text();
}

std::wstring QNPopupSurfaceAccessible::AccKeyboardShortcut(int element) const
{
    if (!FSurface.FMenu || element == 0) return {};
    const auto entries = FSurface.FMenu->VisibleEntries();
    if (element < 1 || element > int(entries.size())) return {};
    return entries[size_t(element - 1)]->Shortcut();
}

long QNPopupSurfaceAccessible::AccState(int element) const
{
    if (element == 0 || !FSurface.FMenu) return QNControlAccessible::AccState(0);
    const auto entries = FSurface.FMenu->VisibleEntries();
    if (element < 1 || element > int(entries.size())) return STATE_SYSTEM_INVISIBLE;
    const QNPopupItem* item = entries[size_t(element - 1)];
    long state = 0;
    if (item->IsSeparator()) return state;
    state |= STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
    if (item->Checked()) state |= STATE_SYSTEM_CHECKED;
    if (!item->Enabled()) state |= STATE_SYSTEM_UNAVAILABLE;
    if (item->HasItems()) state |= STATE_SYSTEM_HASPOPUP;
    if (IsRectEmpty(&item->Bounds())) state |= STATE_SYSTEM_OFFSCREEN;
    if (FSurface.FMenu->GetMenuItem(FSurface.FMenu->HoverIndex()) == item) state |= STATE_SYSTEM_HOTTRACKED | STATE_SYSTEM_FOCUSED;
    return state;
}

std::wstring QNPopupSurfaceAccessible::AccDefaultAction(int element) const
{
    if (!FSurface.FMenu || element == 0) return {};
    const auto entries = FSurface.FMenu->VisibleEntries();
    if (element < 1 || element > int(entries.size()) || entries[size_t(element - 1)]->IsSeparator()) return {};
    return entries[size_t(element - 1)]->HasItems() ? L"Open" : L"Execute";
}

bool QNPopupSurfaceAccessible::AccDoDefaultAction(int element)
{
    if (!FSurface.FMenu || element == 0) return false;
    const auto entries = FSurface.FMenu->VisibleEntries();
    if (element < 1 || element > int(entries.size())) return false;
    QNPopupItem* item = entries[size_t(element - 1)];
    const int index = item->MenuIndex();
    if (item->IsSeparator() || !item->Enabled()) return false;
    if (item->HasItems()) FSurface.FMenu->OpenSubmenu(index);
    else FSurface.FMenu->ExecuteItem(index);
    return true;
}

int QNPopupSurfaceAccessible::AccElementCount() const
{
    return FSurface.FMenu ? int(FSurface.FMenu->VisibleEntries().size()) : 0;
}

RECT QNPopupSurfaceAccessible::AccElementBounds(int element) const
{
    if (!FSurface.FMenu || element == 0) return QNControlAccessible::AccElementBounds(element);
    const auto entries = FSurface.FMenu->VisibleEntries();
    if (element < 1 || element > int(entries.size())) return RECT{};
    return entries[size_t(element - 1)]->Bounds();
}

int QNPopupSurfaceAccessible::AccElementAt(POINT point) const
{
    if (!FSurface.FMenu) return 0;
    const auto entries = FSurface.FMenu->VisibleEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (PtInRect(&entries[i]->Bounds(), point)) return int(i) + 1;
    return 0;
}

int QNPopupSurfaceAccessible::AccFocusedElement() const
{
    if (!FSurface.FMenu) return 0;
    const QNPopupItem* hover = FSurface.FMenu->GetMenuItem(FSurface.FMenu->HoverIndex());
    const auto entries = FSurface.FMenu->VisibleEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == hover) return int(i) + 1;
    return 0;
}

int QNPopupSurfaceAccessible::AccChildCount() const
{
    return 0;
}

void QNPopupSurface::MouseMove(TShiftState shift, int x, int y)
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

void QNPopupSurface::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    QNBlurMaterial::MouseDown(button, shift, x, y);
    if (!FMenu) return;
    FMenu->FItemPressed = true;
    Redraw(true);
}

void QNPopupSurface::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    QNBlurMaterial::MouseUp(button, shift, x, y);
    if (FMenu) FMenu->MouseUpAt();
}

void QNPopupSurface::WndProc(TMessage& m)
{
    if (m.Msg == CM_MOUSEENTER && FMenu) FMenu->FItemPressed = false;
    QNBlurMaterial::WndProc(m);
}

QNPopupComponent* MenuOfWindow(HWND window) noexcept
{
    for (QNPopupWindow* w : OpenWindows())
        if (w->FMenu && w->HandleAllocated() && w->Handle() == window) return w->FMenu;
    return nullptr;
}

// ---- Clicks outside ----------------------------------------------------------------------------

namespace {

// Called by Windows: nothing may unwind through it, so the chains close on their own windows'
// messages, and an error is reported and stops here.
LRESULT CALLBACK OutsideClickHook(int code, WPARAM wParam, LPARAM lParam)
{
    try {
        if (code >= 0) {
            switch (wParam) {
            case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
            case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN: {
                const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
                HWND root = info->hwnd ? GetAncestor(info->hwnd, GA_ROOT) : nullptr;
                if (!MenuOfWindow(root)) {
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
    } catch (...) {
        Application().HandleException(std::current_exception());
    }
    return CallNextHookEx(MouseHook().Get(), code, wParam, lParam);
}

} // namespace

void WatchOutsideClicks(QNPopupComponent* root)
{
    auto& roots = OpenRoots();
    if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
    if (!MouseHook()) MouseHook().Reset(SetWindowsHookExW(WH_MOUSE, OutsideClickHook, nullptr, GetCurrentThreadId()));
}

void StopWatching(QNPopupComponent* root) noexcept
{
    auto& roots = OpenRoots();
    roots.erase(std::remove(roots.begin(), roots.end(), root), roots.end());
    if (roots.empty()) MouseHook().Reset();
}

} // namespace Quen::PopupMenu
