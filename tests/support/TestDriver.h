// Drives another process's windows from outside, as a user and a screen reader would: finds its
// top-level windows, walks their accessible (MSAA) trees, clicks, types, presses keys, closes
// and photographs them. GUI tests and the demo use it against the real program.
//
//   Driver::App app = Driver::App::Start(exe, L"--language en");
//   app.WaitWindow(L"Varn's Orbitune");
//   Driver::Element button = app.Find(L"Uninstall", ROLE_SYSTEM_PUSHBUTTON);
//   button.Click();
//   app.Keys({VK_SHIFT, VK_TAB});
//   app.Screenshot(L"wizard.png");
//
// Waiting: everything that waits polls a condition every 20 ms until it holds or its timeout
// passes (pumping the calling thread's messages meanwhile); nothing sleeps a fixed time. Find
// raises Driver::Error, with the accessible tree of the app's windows in its message, when
// nothing matches in time; FindNow and the Wait* calls answer without raising, so a test can
// also check that something does not appear. A search skips invisible objects and all below
// them (STATE_SYSTEM_INVISIBLE, or a window that is not visible), as a screen reader does.
//
// The tree: an Element is an accessible object (a window's OBJID_CLIENT object, or an object
// that a parent handed out) or a simple child element of one (a child ID). Children come from
// AccessibleChildren: child IDs, child objects, and child windows. A child that is a window's
// frame object (oleacc's OBJID_WINDOW object: ROLE_SYSTEM_WINDOW on Windows; under Wine 8 it
// answers nothing at all) is replaced by that window's own client object, and child windows
// that the parent's object does not list are added with their client objects, so a kit
// control (one window each, answering WM_GETOBJECT with its own object) shows up as itself.
// Wine 8's default objects of standard controls: an EDIT is ROLE_SYSTEM_TEXT with its text as
// the value and the label before it as the name; BUTTONs of every style (push, check box) and
// STATICs are ROLE_SYSTEM_CLIENT named by their text, with no checked state and no default
// action; focus shows as STATE_SYSTEM_FOCUSED.
//
// Input under Wine 8 + Xvfb without a window manager (measured by DriverTest):
// - Real input (the default) works without any fallback. SetForegroundWindow from the test
//   process makes the target's window the foreground window at once, and its focus control
//   gets the keys. SendInput key events arrive with the modifier state set (GetKeyState sees
//   Shift, so Shift+Tab works through IsDialogMessage), KEYEVENTF_UNICODE types any text, and
//   absolute SendInput mouse events move the pointer and click the window under it. Wine's
//   pointer position (GetCursorPos) can lag the events by some milliseconds, so a click's
//   button events carry the point themselves.
// - Posted input (Input::Posted) is the fallback for a window that cannot be brought forward:
//   mouse messages to the window under the point in its client coordinates, keys to the focus
//   window of the target's thread, text as WM_CHAR. Posted keys do not set the modifier state:
//   the target sees Shift up, and Shift+Tab moves the focus forward. Alt+F4 works posted too
//   (WM_SYSKEYDOWN with the context bit).
// Input::Real falls back to posting by itself when the window does not come forward, or (a
// click) when the pointer does not get to the point or the window there belongs to another
// process; each call returns the path it took.
// The driver's process is DPI aware (SetProcessDPIAware on first use): the coordinates it reads
// and the ones it clicks are physical pixels.
#pragma once
#include <windows.h>
#include <oleacc.h>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Errors.h"
#include "Graphics.h"
#include "Handles.h"

namespace Driver {

constexpr DWORD kTimeout = 10000;        // ms, the default for every wait

// What the driver cannot do: no window, no such object in time, a failed call.
class Error : public Platform::Exception { using Exception::Exception; };

// Polls condition every 20 ms until it holds (true) or timeoutMs pass (false), pumping the
// calling thread's messages in between.
bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs = kTimeout);

enum class Input { Real, Posted };

// How a name is compared; case matters.
enum class Text { Exact, Prefix, Contains };
bool Matches(const std::wstring& actual, const std::wstring& wanted, Text how);

// What to find: a name (empty: any), a role (0: any); with control, only an object of its own
// (a control), not a simple element of another object (a form's caption button, a list item).
struct By {
    std::wstring name;
    long role = 0;
    Text how = Text::Exact;
    bool control = false;

    static By Name(std::wstring name, long role = 0) { return {std::move(name), role, Text::Exact}; }
    static By Prefix(std::wstring name, long role = 0) { return {std::move(name), role, Text::Prefix}; }
    static By Containing(std::wstring name, long role = 0) { return {std::move(name), role, Text::Contains}; }
    static By Role(long role) { return {{}, role, Text::Exact}; }
    // A control of that name: a page's Close button, and not the title bar's of the same name.
    static By Control(std::wstring name, long role = 0) { return {std::move(name), role, Text::Exact, true}; }

    bool Matches(long actualRole, const std::wstring& actualName) const
    {
        return (!role || actualRole == role) && (name.empty() || Driver::Matches(actualName, name, how));
    }
};

// One object of a tree as it was when read, with its subtree: printed in test failures.
struct Node {
    std::wstring name, value, description, defaultAction, shortcut;
    long role = 0;
    DWORD state = 0;
    RECT location{};          // screen coordinates
    HWND window = nullptr;
    long childId = CHILDID_SELF;
    std::vector<Node> children;

    // One line per object, indented by depth: role "name" [states] at (x,y wxh) and the rest.
    std::wstring Text(int depth = 0) const;
    // The first node in this subtree (itself included) that matches, or nullptr.
    const Node* Find(const By& by) const;
};

std::wstring RoleText(long role);       // "push button", as the system names roles
std::wstring StateText(DWORD state);    // "checked, focusable": every bit set, by its system name

// An object of another (or this) process's accessible tree. Copies hold the same object.
class Element {
public:
    Element() = default;                // nothing: Valid() is false, actions raise
    Element(const Element& other);
    Element& operator=(const Element& other);
    Element(Element&&) noexcept = default;
    Element& operator=(Element&&) noexcept = default;

    // The client object of a window (OBJID_CLIENT); raises when the window has none.
    static Element FromWindow(HWND window);

    bool Valid() const noexcept { return bool(FObject); }
    explicit operator bool() const noexcept { return Valid(); }

    // Properties, read afresh on every call; empty or 0 when the object does not answer.
    std::wstring Name() const;
    std::wstring Value() const;
    std::wstring Description() const;
    std::wstring DefaultAction() const;
    std::wstring Shortcut() const;
    long Role() const;
    DWORD State() const;
    bool Has(DWORD stateBits) const { return (State() & stateBits) == stateBits; }
    RECT Location() const;              // screen coordinates; empty when unknown
    POINT Centre() const;
    HWND Window() const noexcept { return FWindow; }   // the window the object belongs to
    long ChildId() const noexcept { return FChild; }   // CHILDID_SELF for an object itself

    std::vector<Element> Children() const;
    Node Snapshot(int depth = -1) const;   // depth -1: the whole subtree

    // The first object in this subtree (itself included) that matches, searched depth first;
    // invisible objects and everything below them are skipped.
    Element FindNow(const By& by) const;
    Element Find(const By& by, DWORD timeoutMs = kTimeout) const;   // raises Error with the tree
    Element Find(const std::wstring& name, long role = 0, DWORD timeoutMs = kTimeout) const
    {
        return Find(By::Name(name, role), timeoutMs);
    }

    bool WaitUntil(const std::function<bool(const Element&)>& condition, DWORD timeoutMs = kTimeout) const;
    bool WaitState(DWORD stateBits, bool set = true, DWORD timeoutMs = kTimeout) const;
    bool WaitName(const std::wstring& name, Text how = Text::Exact, DWORD timeoutMs = kTimeout) const;
    bool WaitValue(const std::wstring& value, Text how = Text::Exact, DWORD timeoutMs = kTimeout) const;

    // A left click at the centre of Location(); the path it took (see the top of this header).
    Input Click(Input input = Input::Real) const;
    void DoDefaultAction() const;          // accDoDefaultAction; raises when it fails
    void Focus() const;                    // accSelect(SELFLAG_TAKEFOCUS); raises when it fails

private:
    Element(Platform::ComPtr<IAccessible> object, long child, HWND window) noexcept;
    static Element ClientOf(HWND window);      // nothing when the window has no object
    VARIANT Self() const noexcept;
    std::wstring Property(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) const;
    void RequireValid(const char* what) const;

    Platform::ComPtr<IAccessible> FObject;
    long FChild = CHILDID_SELF;
    HWND FWindow = nullptr;
    bool FWindowRoot = false;      // the client object of FWindow itself: its child windows are children
};

// The capture of a window's client area: the screen where the window shows (BitBlt of the
// screen DC: windows over it are in the picture), else, for a window hidden or not inside the
// screen, what the window draws when asked (PrintWindow). Under Wine PrintWindow draws only
// windows of the calling process; for another one's, Capture raises Error.
std::unique_ptr<Platform::TBitmap> Capture(HWND window);
// Capture and TestSupport::SavePng; raises Error when the picture cannot be written.
void Screenshot(HWND window, const std::wstring& path);

// Input to a window of any process; each returns the path it took. Keys presses the keys of
// the chord in order and releases them in reverse ({VK_SHIFT, VK_TAB}, {VK_MENU, VK_F4});
// Type types the text's characters as they are (any letter case, any script).
Input Keys(HWND window, std::initializer_list<WORD> chord, Input input = Input::Real);
Input Type(HWND window, const std::wstring& text, Input input = Input::Real);
Input ClickAt(HWND window, POINT screen, Input input = Input::Real);

// A running program and its top-level windows. Started by Start, it is ended (if still
// running) when the App goes; attached by Attach, it is left running.
class App {
public:
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    App(App&& other) noexcept;
    App& operator=(App&& other) noexcept;
    ~App();

    // Starts exe with args (command-line text after the quoted exe) in workDir (empty: ours).
    static App Start(const std::wstring& exe, const std::wstring& args = {}, const std::wstring& workDir = {});
    static App Attach(DWORD pid);
    // The newest running process whose exe file name is exeName (any case), once one runs.
    static App Attach(const std::wstring& exeName, DWORD timeoutMs = kTimeout);

    DWORD Pid() const noexcept { return FPid; }
    bool Running() const;
    // Waits until the process ended; its exit code, or nothing in time.
    std::optional<DWORD> WaitExit(DWORD timeoutMs = kTimeout);
    void Kill();                           // TerminateProcess and wait for the end

    std::vector<HWND> Windows() const;     // visible top-level windows, topmost first
    // The first visible top-level window whose title matches (empty title: any), once one shows;
    // it becomes Window(). Raises Error when none shows in time.
    HWND WaitWindow(const std::wstring& title = {}, DWORD timeoutMs = kTimeout, Text how = Text::Exact);
    // The window input goes to: the app's active window, else the last waited one.
    HWND Window() const;

    // Searches every visible top-level window of the app (dialogs too), topmost first.
    Element FindNow(const By& by) const;
    Element Find(const By& by, DWORD timeoutMs = kTimeout) const;
    Element Find(const std::wstring& name, long role = 0, DWORD timeoutMs = kTimeout) const
    {
        return Find(By::Name(name, role), timeoutMs);
    }
    // Every visible top-level window's tree, for failure messages.
    std::wstring Tree() const;

    Input Keys(std::initializer_list<WORD> chord) const { return Driver::Keys(Window(), chord, FInput); }
    Input Keys(WORD key) const { return Keys({key}); }
    // Presses Tab until element has the keyboard focus, at most presses times, each press once the
    // one before has moved the focus (a busy program takes a press later, and a press given
    // meanwhile would take the focus past the element); false when it never gets it.
    bool TabTo(const Element& element, int presses = 40) const;
    Input Type(const std::wstring& text) const { return Driver::Type(Window(), text, FInput); }
    void Close() const;                    // posts WM_CLOSE to Window()
    void Screenshot(const std::wstring& path) const { Driver::Screenshot(Window(), path); }

    void SetInput(Input input) noexcept { FInput = input; }
    Input GetInput() const noexcept { return FInput; }

private:
    App(Platform::KernelHandle process, DWORD pid, bool owned) noexcept;

    Platform::KernelHandle FProcess;
    DWORD FPid = 0;
    bool FOwned = false;
    HWND FWindow = nullptr;
    Input FInput = Input::Real;
};

} // namespace Driver
