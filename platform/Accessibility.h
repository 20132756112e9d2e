// What screen readers read and operate of a window that draws its own content. One generic MSAA
// object per window answers WM_GETOBJECT(OBJID_CLIENT) over a small source interface that the
// window's control implements: role, name, value, state and default action of the control itself
// (element 0) and of its simple elements (list or menu items, elements 1..n), where they are, and
// which child controls it has. Everything else of IAccessible (child enumeration, navigation, hit
// testing, focus, marshalling, the lifetime across processes) lives here, once for every control.
#pragma once
#include <memory>
#include <string>
#include <windows.h>
#include <oleacc.h>

namespace Platform {

class TAccessibleObject;

// What a control tells about itself. Element 0 is the control; 1..AccElementCount() are its
// simple elements. Rectangles are in the control's client coordinates.
class IAccessibleSource {
public:
    virtual HWND AccWindow() const = 0;
    virtual long AccRole(int element) const = 0;
    virtual std::wstring AccName(int element) const = 0;
    virtual long AccState(int element) const = 0;
    virtual std::wstring AccValue(int) const { return {}; }
    virtual std::wstring AccDescription(int) const { return {}; }
    virtual std::wstring AccDefaultAction(int) const { return {}; }
    // Runs the default action; called on the UI thread after the request returned, so an action
    // that opens a modal window never holds the screen reader's call.
    virtual bool AccDoDefaultAction(int) { return false; }
    virtual std::wstring AccKeyboardShortcut(int) const { return {}; }
    virtual int AccElementCount() const { return 0; }
    virtual RECT AccElementBounds(int element) const;
    // The element under a point of the client area, 0 for the control itself.
    virtual int AccElementAt(POINT) const { return 0; }
    // The element that has the keyboard focus inside the control (when the control has it), else 0.
    virtual int AccFocusedElement() const { return 0; }
    virtual bool AccSelect(int, long /*SELFLAG_...*/) { return false; }
    // Child controls, in reading order: those that have accessible sources of their own answer
    // through them (AccChild); a child that is a plain window has none (AccChild gives null)
    // and the system's object of that window answers for it (AccChildWindow).
    virtual int AccChildCount() const { return 0; }
    virtual IAccessibleSource* AccChild(int) const { return nullptr; }
    virtual HWND AccChildWindow(int) const { return nullptr; }
    // Whether the simple elements come after the child controls in the reading order (their
    // child ids then follow the children's); before them otherwise.
    virtual bool AccElementsAfterChildren() const { return false; }
    // The source's MSAA object, kept by the source for its whole life.
    virtual class TAccessible& Accessible() = 0;

protected:
    ~IAccessibleSource() = default;
};

// The MSAA object of one source, owned by the source. Clients (other processes) may keep the
// object after the control is gone: it is then disconnected and answers every call with an error.
class TAccessible {
public:
    explicit TAccessible(IAccessibleSource& source) noexcept;
    TAccessible(const TAccessible&) = delete;
    TAccessible& operator=(const TAccessible&) = delete;
    ~TAccessible();

    // The object, created on first use (the reference stays with this holder).
    IAccessible* Object();
    // The answer to WM_GETOBJECT: the object for OBJID_CLIENT, 0 (the system's default) otherwise.
    LRESULT HandleGetObject(WPARAM wParam, LPARAM lParam);
    // Raises a WinEvent for the control (element 0) or one of its elements, if anyone listens.
    void Notify(DWORD event, int element = 0) const noexcept;
    // The same for the client object of a window, whether or not its object was made yet.
    static void NotifyWindow(HWND window, DWORD event, int element = 0) noexcept;
    // Before the window goes: no client reaches the source any more.
    void Disconnect() noexcept;

private:
    IAccessibleSource* FSource;
    TAccessibleObject* FObject = nullptr;   // counted; one reference is ours
};

// The interface identifier, defined here: MinGW's import library can make &IID_IAccessible an
// import thunk instead of the GUID when oleacc is linked before uuid.
extern const IID AccessibleInterfaceId;

} // namespace Platform
