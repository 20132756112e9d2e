// What the popup menu's source files share and nothing outside them sees: the menu window, its
// surface and the watch over clicks outside the open menus. A window or surface whose menu let
// it go has a null FMenu and must never reach the menu again.
#pragma once
#include <string>
#include "Forms.h"
#include "Quen.BlurMaterial.h"
#include "Quen.PopupMenu.h"

namespace Quen::PopupMenu {

// Posted to a menu window: look whether the focus is still inside the chain; close the chain.
constexpr UINT WM_MENU_CHECKFOCUS = WM_APP + 0x301;
constexpr UINT WM_MENU_CLOSECHAIN = WM_APP + 0x302;

// The menu's window: borderless, topmost, layered (opacity and the colour key of the corners),
// without a task-bar button. Keys and the wheel go to its menu; its only child is the surface.
class QNPopupWindow : public Platform::TForm {
public:
    explicit QNPopupWindow(QNPopupComponent* menu);
    ~QNPopupWindow() override;
    QNPopupComponent* FMenu;   // not owned; null once the menu let the window go
    // How deep the window is inside its own messages or its entries' handlers: a window freed
    // while this is above 0 goes on the next turn of the message loop instead.
    int FInMessage = 0;

protected:
    void CreateParams(Platform::TCreateParams& params) override;
    void WndProc(Platform::TMessage& m) override;
};

// The blurred backdrop the menu draws on; it takes the menu's mouse and answers screen readers.
class QNPopupSurface : public Quen::BlurMaterial::QNBlurMaterial {
public:
    QNPopupSurface(Platform::TComponent* owner, QNPopupComponent* menu)
        : Quen::BlurMaterial::QNBlurMaterial(owner), FMenu(menu) {}
    QNPopupComponent* FMenu;   // not owned
    using QNWindowsControl::AccNotify;

protected:
    // Screen readers read it as a menu whose entries are its elements (QNPopupSurfaceAccessible).
    std::unique_ptr<Quen::Controls::QNControlAccessible> CreateAccessibility() override;
    void MouseMove(Platform::TShiftState shift, int x, int y) override;
    void MouseDown(Platform::TMouseButton button, Platform::TShiftState shift, int x, int y) override;
    void MouseUp(Platform::TMouseButton button, Platform::TShiftState shift, int x, int y) override;
    void WndProc(Platform::TMessage& m) override;
};

// What a screen reader reads of a menu window: a menu popup whose visible entries are its
// elements 1..n (menu items and separators, with their shortcuts, checks, submenus and the
// entry under the pointer or the keys), and no child objects.
class QNPopupSurfaceAccessible : public Quen::Controls::QNControlAccessible {
public:
    explicit QNPopupSurfaceAccessible(QNPopupSurface& surface) noexcept : QNControlAccessible(surface), FSurface(surface) {}
    long AccRole(int element) const override;
    std::wstring AccName(int element) const override;
    std::wstring AccKeyboardShortcut(int element) const override;
    long AccState(int element) const override;
    std::wstring AccDefaultAction(int element) const override;
    bool AccDoDefaultAction(int element) override;
    int AccElementCount() const override;
    RECT AccElementBounds(int element) const override;
    int AccElementAt(POINT point) const override;
    int AccFocusedElement() const override;
    int AccChildCount() const override;

private:
    QNPopupSurface& FSurface;
};

// Where the mouse was last seen over any menu window of the program.
POINT& LastMouse();
// A root whose chain opens is watched: a click anywhere else in the program closes its chain.
void WatchOutsideClicks(QNPopupComponent* root);
void StopWatching(QNPopupComponent* root) noexcept;

} // namespace Quen::PopupMenu
