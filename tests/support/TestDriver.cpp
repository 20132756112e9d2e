#include "TestDriver.h"

#include <tlhelp32.h>
#include <algorithm>
#include <cwchar>
#include <mutex>
#include <set>
#include "Strings.h"
#include "TestSupport.h"

using Platform::ComPtr;
using Platform::KernelHandle;

namespace Driver {

namespace {

// The longest pause between two checks in WaitFor; an arriving message ends the pause sooner, so a
// condition can run more often than every 20 ms.
constexpr DWORD kPollMs = 20;
// Search and Read stop at the same level: elements at depths 0 to 64 are visited, deeper ones are
// not.
constexpr int kMaxDepth = 64;          // a guard against objects whose children lead back up

// COM on every thread that drives (the proxies of another process's objects need it), and
// physical pixels: the coordinates the driver reads and the ones it clicks are the same.
void EnsureSetup()
{
    // Awareness belongs to the whole process, so it is set once, while COM below is set up per
    // thread.
    static std::once_flag dpi;
    std::call_once(dpi, [] { SetProcessDPIAware(); });
    // Constructed on a thread's first call and destroyed when that thread ends, so COM stays set
    // up between driver calls instead of for one call only.
    thread_local Platform::ComScope com;
}

// The VARIANTs AccessibleChildren fills, cleared however the reading of them ends.
class VariantList {
public:
    // AccessibleChildren may fill fewer entries than asked for; the rest stay VT_EMPTY, which the
    // destructor can clear without effect.
    explicit VariantList(size_t count) : FItems(count) { for (VARIANT& v : FItems) VariantInit(&v); }
    // A copy would clear the same VARIANTs a second time and release their objects twice.
    VariantList(const VariantList&) = delete;
    VariantList& operator=(const VariantList&) = delete;
    ~VariantList() { for (VARIANT& v : FItems) VariantClear(&v); }
    VARIANT* Data() noexcept { return FItems.data(); }
    VARIANT& operator[](size_t i) noexcept { return FItems[i]; }

private:
    std::vector<VARIANT> FItems;
};

// A VT_I4 VARIANT owns nothing, so the callers need no VariantClear for it.
VARIANT ChildVariant(long id) noexcept
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

DWORD ProcessOf(HWND window) noexcept
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

// For a window of another process GetWindowTextW reads the caption kept by the system and sends no
// message, so a hung target does not block this. Titles are cut at 511 characters.
std::wstring WindowTitle(HWND window)
{
    wchar_t buffer[512] = {};
    GetWindowTextW(window, buffer, 512);
    return buffer;
}

std::wstring WindowClass(HWND window)
{
    wchar_t buffer[256] = {};
    GetClassNameW(window, buffer, 256);
    return buffer;
}

std::wstring Hex(const void* handle)
{
    wchar_t buffer[32];
    swprintf(buffer, 32, L"0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
    return buffer;
}

std::wstring Describe(const By& by)
{
    std::wstring what = (by.control ? L"control, " : L"") + (by.role ? RoleText(by.role) : std::wstring(L"object"));
    if (by.name.empty()) return what;
    switch (by.how) {
    case Text::Exact: return what + L" named \"" + by.name + L"\"";
    case Text::Prefix: return what + L" whose name starts with \"" + by.name + L"\"";
    case Text::Contains: return what + L" whose name contains \"" + by.name + L"\"";
    }
    return what;
}

// Hidden by its own state bit, or, for an object that is not a simple child, by its window;
// IsWindowVisible is also false when a parent window is hidden. A simple child carries its
// parent's window, so only its state counts.
bool Hidden(const Element& element)
{
    if (element.State() & STATE_SYSTEM_INVISIBLE) return true;
    return element.ChildId() == CHILDID_SELF && element.Window() && !IsWindowVisible(element.Window());
}

bool MatchesBy(const Element& element, const By& by)
{
    // Each property is a call into the target: the name is asked for only when the role fits.
    if (by.control && element.ChildId() != CHILDID_SELF) return false;
    const long role = by.role ? element.Role() : 0;
    return role == by.role && by.Matches(role, by.name.empty() ? std::wstring() : element.Name());
}

// Depth-first with the parent before its children, and the first match wins. A hidden element ends
// the search of its whole subtree, even if something below it would match.
Element Search(const Element& element, const By& by, int depth)
{
    if (depth > kMaxDepth || Hidden(element)) return {};
    if (MatchesBy(element, by)) return element;
    for (const Element& child : element.Children())
        if (Element found = Search(child, by, depth + 1)) return found;
    return {};
}

// A negative limit reads down to kMaxDepth, 0 reads the element alone, and 1 adds its direct
// children. Hidden elements are read too, unlike in Search, so the tree in a failure message can
// show a control that the search passed over.
Node Read(const Element& element, int depth, int limit)
{
    Node node;
    node.name = element.Name();
    node.value = element.Value();
    node.description = element.Description();
    node.defaultAction = element.DefaultAction();
    node.shortcut = element.Shortcut();
    node.role = element.Role();
    node.state = element.State();
    node.location = element.Location();
    node.window = element.Window();
    node.childId = element.ChildId();
    if (depth < kMaxDepth && (limit < 0 || depth < limit))
        for (const Element& child : element.Children()) node.children.push_back(Read(child, depth + 1, limit));
    return node;
}

// Extended keys carry KEYEVENTF_EXTENDEDKEY (and bit 24 of a key message's lParam).
bool Extended(WORD key) noexcept
{
    // These keys share scan codes with others: the left arrow and the 4 on the numeric keypad both
    // have 0x4B, and only the extended flag tells them apart.
    switch (key) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END:
    case VK_PRIOR: case VK_NEXT: case VK_INSERT: case VK_DELETE: case VK_RMENU: case VK_RCONTROL:
    case VK_LWIN: case VK_RWIN: case VK_APPS: case VK_DIVIDE: case VK_NUMLOCK: case VK_SNAPSHOT:
        return true;
    default:
        return false;
    }
}

// The events go out in one call, so input from elsewhere cannot come between them. A short count
// raises an error instead of falling back to posted messages, because part of the sequence may
// have arrived already.
void Send(std::vector<INPUT>& inputs)
{
    if (inputs.empty()) return;
    UINT sent = SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
    if (sent != inputs.size())
        throw Error(L"SendInput sent " + std::to_wstring(sent) + L" of " + std::to_wstring(inputs.size()) +
                    L" events: " + Platform::SysErrorMessage(GetLastError()));
}

INPUT KeyInput(WORD key, bool up)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = key;
    // wVk decides the key, as KEYEVENTF_SCANCODE is not set; the scan code is what the target
    // finds in the message's lParam.
    in.ki.wScan = WORD(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = (Extended(key) ? KEYEVENTF_EXTENDEDKEY : 0) | (up ? KEYEVENTF_KEYUP : 0);
    return in;
}

// With KEYEVENTF_UNICODE, wScan holds a UTF-16 unit and wVk must stay 0, as the zeroed structure
// leaves it. The character does not depend on the keyboard layout.
INPUT CharInput(wchar_t ch, bool up)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wScan = ch;
    in.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
    return in;
}

HWND RootOf(HWND window)
{
    // GetAncestor gives null for a window that is gone; the window itself is then returned, so
    // callers get back a handle either way.
    HWND root = GetAncestor(window, GA_ROOT);
    return root ? root : window;
}

// Makes the window's top-level window the foreground window, as a user's click on it would.
bool BringForward(HWND window)
{
    HWND root = RootOf(window);
    if (GetForegroundWindow() == root) return true;
    // Windows may refuse this request, so the actual foreground window is what counts. If it does
    // not change within a second, the callers post messages instead.
    SetForegroundWindow(root);
    return WaitFor([&] { return GetForegroundWindow() == root; }, 1000);
}

// The window of the thread that owns window that keyboard input goes to.
HWND FocusOf(HWND window)
{
    // GetFocus sees only the calling thread's windows; this call also reads a thread of another
    // process. A thread without a focus window falls back to its active window, then to the window
    // given.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) {
        if (info.hwndFocus) return info.hwndFocus;
        if (info.hwndActive) return info.hwndActive;
    }
    return window;
}

LPARAM KeyLParam(WORD key, bool up, bool alt)
{
    // Builds the lParam a real key message has: repeat count 1 in the low word, the scan code from
    // bit 16, Alt in bit 29, and on release bits 30 and 31. For the left arrow (scan code 0x4B)
    // this gives 0x014B0001 down and 0xC14B0001 up.
    LPARAM l = 1 | (LPARAM(MapVirtualKeyW(key, MAPVK_VK_TO_VSC) & 0xFF) << 16);
    if (Extended(key)) l |= LPARAM(1) << 24;
    if (alt) l |= LPARAM(1) << 29;
    if (up) l |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    return l;
}

// Posts a chord as messages: down in the order given, up in reverse. Alt+F4 becomes WM_SYSKEYDOWN
// for Alt and F4, WM_SYSKEYUP for F4 and WM_KEYUP for Alt. F10 uses the system messages even
// without Alt, as Windows does. Posting does not change the key state that GetKeyState reads in
// the target, unlike the events of Send.
void PostKeys(HWND window, std::initializer_list<WORD> chord)
{
    HWND target = FocusOf(window);
    const bool alt = std::find(chord.begin(), chord.end(), WORD(VK_MENU)) != chord.end();
    for (WORD key : chord)
        PostMessageW(target, alt || key == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN, key, KeyLParam(key, false, alt));
    for (auto it = std::rbegin(chord); it != std::rend(chord); ++it) {
        // The Alt key itself goes up last, as a plain key once no other key is held.
        const bool sys = alt && *it != VK_MENU;
        PostMessageW(target, sys || *it == VK_F10 ? WM_SYSKEYUP : WM_KEYUP, *it, KeyLParam(*it, true, sys));
    }
}

// The deepest window of root's tree that contains the screen point.
HWND WindowAt(HWND root, POINT screen)
{
    HWND hit = WindowFromPoint(screen);
    // A hit in the same process is taken even outside root's tree, as with an open menu or
    // drop-down list. If another program covers the point, or nothing is there, the loop below
    // walks down from root instead.
    if (hit && ProcessOf(hit) == ProcessOf(root)) return hit;
    HWND window = root;
    for (;;) {
        POINT p = screen;
        ScreenToClient(window, &p);
        // Expects the point in the parent's client coordinates, hence the conversion in each
        // round. It returns the parent itself where no child lies and null outside the parent;
        // both end the walk.
        HWND child = RealChildWindowFromPoint(window, p);
        if (!child || child == window) return window;
        window = child;
    }
}

// Clicks without moving the pointer. The messages carry client coordinates of the window that
// receives them, which may be a child of the one passed in; the move comes first for controls that
// follow the pointer before a press.
void PostClick(HWND window, POINT screen)
{
    HWND target = WindowAt(RootOf(window), screen);
    POINT p = screen;
    ScreenToClient(target, &p);
    const LPARAM at = MAKELPARAM(p.x, p.y);
    PostMessageW(target, WM_MOUSEMOVE, 0, at);
    PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(target, WM_LBUTTONUP, 0, at);
}

bool SamePoint(POINT a, POINT b) noexcept { return a.x == b.x && a.y == b.y; }

// A mouse event at a screen point in SendInput's absolute coordinates over the virtual screen.
INPUT MouseInput(POINT screen, DWORD flags)
{
    // The virtual screen's origin is negative when a monitor stands left of or above the primary
    // one, so it is subtracted before scaling.
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    // At least 2, so that the divisor width - 1 below cannot be 0.
    const int width = std::max(GetSystemMetrics(SM_CXVIRTUALSCREEN), 2);
    const int height = std::max(GetSystemMetrics(SM_CYVIRTUALSCREEN), 2);
    INPUT in{};
    in.type = INPUT_MOUSE;
    // Maps the first pixel to 0 and the last to 65535, rounding to the nearest. On a screen 1920
    // wide starting at 0, x = 960 becomes 960 * 65535 / 1919, that is 32785.
    in.mi.dx = MulDiv(screen.x - left, 65535, width - 1);
    in.mi.dy = MulDiv(screen.y - top, 65535, height - 1);
    in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    return in;
}

// Moves the pointer there with real input; true once the pointer is there. Under Wine the
// position that GetCursorPos reads can lag behind a few events.
bool MovePointer(POINT screen)
{
    std::vector<INPUT> inputs{MouseInput(screen, 0)};
    Send(inputs);
    auto there = [&] { POINT now{}; return GetCursorPos(&now) && SamePoint(now, screen); };
    if (WaitFor(there, 200)) return true;
    // The wait asks for the exact pixel, which scaled coordinates can miss by rounding;
    // SetCursorPos takes the pixel itself.
    SetCursorPos(screen.x, screen.y);
    return WaitFor(there, 200);
}

// True when the screen holds the window's client area: shown, and inside the screen. Other
// windows over it are in the picture, as a user sees it.
bool ShownOnScreen(HWND window, const RECT& area)
{
    // A minimised window still counts as visible for IsWindowVisible, so its top-level window is
    // checked for that separately.
    if (!IsWindowVisible(window) || IsIconic(RootOf(window))) return false;
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return area.left >= left && area.top >= top && area.right <= left + GetSystemMetrics(SM_CXVIRTUALSCREEN) &&
           area.bottom <= top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
}

// True when nothing was drawn into the 32-bit bitmap: every byte, alpha too, is still 0.
bool Untouched(Platform::TBitmap& bitmap)
{
    // Needs a pf32bit bitmap, since each row is read as Width() * 4 bytes. The first byte that is
    // not 0 ends the scan.
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        if (std::any_of(row, row + size_t(bitmap.Width()) * 4, [](uint8_t b) { return b != 0; })) return false;
    }
    return true;
}

} // namespace

// Runs the condition on the calling thread, at least once even with a timeout of 0. Window
// procedures of this thread can run between two checks, so a condition must cope with what they
// change. MWMO_INPUTAVAILABLE makes the pause end for messages that were already waiting in the
// queue, too.
bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs)
{
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (condition()) return true;
        const ULONGLONG spent = GetTickCount64() - start;
        // One last look, for a change that came after the check above. The pauses are cut to the
        // time left: with 50 ms and no messages they are about 20, 20 and 10 ms.
        if (spent >= timeoutMs) return condition();
        // Waits with the thread's messages pumped: its own windows (a test's, COM's) keep working.
        MsgWaitForMultipleObjectsEx(0, nullptr, DWORD(std::min<ULONGLONG>(kPollMs, timeoutMs - spent)), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// The comparison is case-sensitive. An empty wanted text fits any text as Prefix or Contains, but
// only an empty one as Exact. A text shorter than the prefix does not match.
bool Matches(const std::wstring& actual, const std::wstring& wanted, Text how)
{
    switch (how) {
    case Text::Exact: return actual == wanted;
    case Text::Prefix: return actual.compare(0, wanted.size(), wanted) == 0;
    case Text::Contains: return actual.find(wanted) != std::wstring::npos;
    }
    return false;
}

// The system words the role in the user's language, so this text suits messages and not
// comparisons. Role 0, which Element::Role gives on failure, comes out as "role 0".
std::wstring RoleText(long role)
{
    wchar_t buffer[128] = {};
    if (role > 0 && GetRoleTextW(DWORD(role), buffer, 128) > 0) return buffer;
    return L"role " + std::to_wstring(role);
}

std::wstring StateText(DWORD state)
{
    std::wstring text;
    // GetStateTextW names one bit per call. The state 0x100004 becomes "focused, focusable"; a bit
    // without a name is written in hex.
    for (int bit = 0; bit < 32; ++bit) {
        const DWORD flag = DWORD(1) << bit;
        if (!(state & flag)) continue;
        wchar_t buffer[128] = {};
        if (GetStateTextW(flag, buffer, 128) == 0) swprintf(buffer, 128, L"0x%lx", static_cast<unsigned long>(flag));
        if (!text.empty()) text += L", ";
        text += buffer;
    }
    return text;
}

// ---- Node ----

std::wstring Node::Text(int depth) const
{
    // One line per node, indented by two blanks per level, with empty properties left out: push
    // button "Remove" [focusable] at (10,20 80x24) action "Press".
    std::wstring line(size_t(depth) * 2, L' ');
    line += RoleText(role) + L" \"" + name + L"\"";
    if (childId != CHILDID_SELF) line += L" #" + std::to_wstring(childId);
    if (!value.empty()) line += L" value \"" + value + L"\"";
    if (state) line += L" [" + StateText(state) + L"]";
    line += L" at (" + std::to_wstring(location.left) + L"," + std::to_wstring(location.top) + L" " +
            std::to_wstring(location.right - location.left) + L"x" + std::to_wstring(location.bottom - location.top) + L")";
    if (!defaultAction.empty()) line += L" action \"" + defaultAction + L"\"";
    if (!shortcut.empty()) line += L" key \"" + shortcut + L"\"";
    if (!description.empty()) line += L" description \"" + description + L"\"";
    // The class is asked for now, not when the snapshot was taken; it is empty if the window has
    // gone since.
    if (window && childId == CHILDID_SELF) line += L" window " + Hex(window) + L" " + WindowClass(window);
    line += L"\n";
    for (const Node& child : children) line += child.Text(depth + 1);
    return line;
}

// Searches the copied values in the same order as Search, but makes no calls into the target and
// does not skip hidden nodes. The pointer returned points into this tree, so the Node must outlive
// it.
const Node* Node::Find(const By& by) const
{
    if (by.Matches(role, name)) return this;
    for (const Node& child : children)
        if (const Node* found = child.Find(by)) return found;
    return nullptr;
}

// ---- Element ----

Element::Element(ComPtr<IAccessible> object, long child, HWND window) noexcept
    : FObject(std::move(object)), FChild(child), FWindow(window) {}

// The copy refers to the same live object. FWindowRoot has to come along: without it Children() of
// the copy would leave out child windows that the original adds.
Element::Element(const Element& other)
    : FObject(other.FObject.As<IAccessible>()), FChild(other.FChild), FWindow(other.FWindow),
      FWindowRoot(other.FWindowRoot) {}

Element& Element::operator=(const Element& other)
{
    if (this != &other) {
        FObject = other.FObject.As<IAccessible>();
        FChild = other.FChild;
        FWindow = other.FWindow;
        FWindowRoot = other.FWindowRoot;
    }
    return *this;
}

// Gives an empty Element when the window has no accessible object. FWindowRoot is set only here,
// and it lets Children() add windows that the object itself does not list.
Element Element::ClientOf(HWND window)
{
    EnsureSetup();
    ComPtr<IAccessible> object;
    if (FAILED(AccessibleObjectFromWindow(window, DWORD(OBJID_CLIENT), __uuidof(IAccessible), object.PutVoid())) || !object)
        return {};
    Element element(std::move(object), CHILDID_SELF, window);
    element.FWindowRoot = true;
    return element;
}

// The same as ClientOf, but raises an error in place of an empty Element; App's search and tree
// catch it for windows that close meanwhile.
Element Element::FromWindow(HWND window)
{
    Element element = ClientOf(window);
    if (!element) throw Error(L"Window " + Hex(window) + L" (" + WindowClass(window) + L") has no accessible object");
    return element;
}

// Goes with each IAccessible call on this element: a simple child has no object of its own, so its
// parent's object answers for it by this ID.
VARIANT Element::Self() const noexcept { return ChildVariant(FChild); }

void Element::RequireValid(const char* what) const
{
    if (!Valid()) throw Error(L"No element to " + Platform::FromUtf8(what));
}

// Reads a text property through a pointer to its getter. A failed call, a null text and an empty
// text all come back empty, so callers cannot tell them apart.
std::wstring Element::Property(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) const
{
    if (!Valid()) return {};
    Platform::BString text;
    if (FAILED((FObject.Get()->*get)(Self(), text.Put())) || !text) return {};
    // Takes the stored length of the BSTR, so a text with a null character inside is kept whole.
    return std::wstring(text.Get(), SysStringLen(text.Get()));
}

std::wstring Element::Name() const { return Property(&IAccessible::get_accName); }
std::wstring Element::Value() const { return Property(&IAccessible::get_accValue); }
std::wstring Element::Description() const { return Property(&IAccessible::get_accDescription); }
std::wstring Element::DefaultAction() const { return Property(&IAccessible::get_accDefaultAction); }
std::wstring Element::Shortcut() const { return Property(&IAccessible::get_accKeyboardShortcut); }

long Element::Role() const
{
    if (!Valid()) return 0;
    VARIANT role;
    VariantInit(&role);
    if (FAILED(FObject->get_accRole(Self(), &role))) return 0;
    // A server may give its role as a string instead of a number; that reads as 0, and
    // VariantClear frees the string.
    const long value = role.vt == VT_I4 ? role.lVal : 0;
    VariantClear(&role);
    return value;
}

// A failed call reads as 0, the same as no state bits set; WaitState with set false therefore
// counts it as the bits being clear.
DWORD Element::State() const
{
    if (!Valid()) return 0;
    VARIANT state;
    VariantInit(&state);
    if (FAILED(FObject->get_accState(Self(), &state))) return 0;
    const DWORD value = state.vt == VT_I4 ? DWORD(state.lVal) : 0;
    VariantClear(&state);
    return value;
}

RECT Element::Location() const
{
    if (!Valid()) return {};
    long x = 0, y = 0, w = 0, h = 0;
    if (FAILED(FObject->accLocation(&x, &y, &w, &h, Self()))) return {};
    // accLocation gives a position and a size: 10, 20, 80, 24 becomes the rectangle
    // (10,20)-(90,44), whose Centre() is (50,32).
    return RECT{x, y, x + w, y + h};
}

POINT Element::Centre() const
{
    const RECT r = Location();
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::vector<Element> Element::Children() const
{
    std::vector<Element> children;
    // A simple child, known only by its ID, has no children of its own.
    if (!Valid() || FChild != CHILDID_SELF) return children;
    std::set<HWND> windows;       // child windows that the object's own children stand for
    long count = 0;
    if (SUCCEEDED(FObject->get_accChildCount(&count)) && count > 0) {
        VariantList items(static_cast<size_t>(count));
        LONG got = 0;
        if (FAILED(AccessibleChildren(FObject.Get(), 0, count, items.Data(), &got))) got = 0;
        // Fewer items than the announced count can come back, for example when the target changes
        // between the two calls; only the filled ones are read.
        for (LONG i = 0; i < got && i < count; ++i) {
            const VARIANT& item = items[size_t(i)];
            if (item.vt == VT_I4) {
                // A simple child shares this element's object and window and differs only in its
                // ID.
                children.push_back(Element(FObject.As<IAccessible>(), item.lVal, FWindow));
                continue;
            }
            ComPtr<IAccessible> object;
            if (item.vt != VT_DISPATCH || !item.pdispVal ||
                FAILED(item.pdispVal->QueryInterface(__uuidof(IAccessible), object.PutVoid())))
                continue;
            HWND window = nullptr;
            // When no window is found, the child counts as part of this one and is not noted as a
            // separate window.
            if (FAILED(WindowFromAccessibleObject(object.Get(), &window)) || !window) window = FWindow;
            Element child(std::move(object), CHILDID_SELF, window);
            if (window != FWindow) {
                // Noted before the child may be replaced, so the window loop further down does not
                // add the same window again.
                windows.insert(window);
                // A child window's frame object (oleacc's OBJID_WINDOW object, which under Wine
                // answers nothing): the window's client object is the control.
                const long role = child.Role();
                // If the window has no client object either, the frame object stays in the list.
                if (role == ROLE_SYSTEM_WINDOW || role == 0)
                    if (Element client = ClientOf(window)) child = std::move(client);
            }
            children.push_back(std::move(child));
        }
    }
    // The client object of a window stands for the whole window: child windows that its object
    // does not list still belong to it.
    if (FWindowRoot)
        for (HWND window = GetWindow(FWindow, GW_CHILD); window; window = GetWindow(window, GW_HWNDNEXT))
            if (!windows.count(window))
                if (Element client = ClientOf(window)) children.push_back(std::move(client));
    // Listed children come first, then the added windows in Z order. Search takes the first match,
    // so this order decides between equal controls.
    return children;
}

Node Element::Snapshot(int depth) const
{
    RequireValid("read");
    return Read(*this, 0, depth);
}

// An invalid element gives an empty result and no error, whereas Find raises one.
Element Element::FindNow(const By& by) const
{
    return Valid() ? Search(*this, by, 0) : Element();
}

Element Element::Find(const By& by, DWORD timeoutMs) const
{
    RequireValid("search");
    Element found;
    // Each poll searches the live tree again, so a control created during the wait is found. On a
    // timeout the message holds the tree as it is at that moment.
    if (WaitFor([&] { return bool(found = FindNow(by)); }, timeoutMs)) return found;
    throw Error(L"No " + Describe(by) + L" appeared within " + std::to_wstring(timeoutMs) + L" ms in:\n" +
                Snapshot().Text());
}

// An invalid element returns false at once, without waiting for the timeout.
bool Element::WaitUntil(const std::function<bool(const Element&)>& condition, DWORD timeoutMs) const
{
    return Valid() && WaitFor([&] { return condition(*this); }, timeoutMs);
}

bool Element::WaitState(DWORD stateBits, bool set, DWORD timeoutMs) const
{
    // With set false, none of stateBits may remain set.
    return WaitUntil([&](const Element& e) { return set ? e.Has(stateBits) : (e.State() & stateBits) == 0; }, timeoutMs);
}

bool Element::WaitName(const std::wstring& name, Text how, DWORD timeoutMs) const
{
    return WaitUntil([&](const Element& e) { return Matches(e.Name(), name, how); }, timeoutMs);
}

bool Element::WaitValue(const std::wstring& value, Text how, DWORD timeoutMs) const
{
    return WaitUntil([&](const Element& e) { return Matches(e.Value(), value, how); }, timeoutMs);
}

Input Element::Click(Input input) const
{
    RequireValid("click");
    const RECT r = Location();
    // A failed Location() is all zeros, and its centre would be the point (0,0) of the screen; the
    // check keeps a click from landing there.
    if (r.right <= r.left || r.bottom <= r.top)
        throw Error(L"Cannot click " + RoleText(Role()) + L" \"" + Name() + L"\": it has no location");
    return ClickAt(FWindow, Centre(), input);
}

void Element::DoDefaultAction() const
{
    RequireValid("act on");
    // The target's own object carries this out, with no pointer movement and without bringing the
    // window forward.
    HRESULT hr = FObject->accDoDefaultAction(Self());
    if (FAILED(hr))
        throw Error(L"The default action of " + RoleText(Role()) + L" \"" + Name() + L"\" failed: " +
                    Platform::SysErrorMessage(DWORD(hr)));
}

void Element::Focus() const
{
    RequireValid("focus");
    HRESULT hr = FObject->accSelect(SELFLAG_TAKEFOCUS, Self());
    if (FAILED(hr))
        throw Error(L"Cannot focus " + RoleText(Role()) + L" \"" + Name() + L"\": " + Platform::SysErrorMessage(DWORD(hr)));
}

// ---- pictures ----

std::unique_ptr<Platform::TBitmap> Capture(HWND window)
{
    EnsureSetup();
    RECT client{};
    if (!IsWindow(window) || !GetClientRect(window, &client)) throw Error(L"No window to capture");
    // A client rectangle starts at (0,0), so its right and bottom edges are the size.
    const int width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0) throw Error(L"The window " + Hex(window) + L" has an empty client area");
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const RECT area{origin.x, origin.y, origin.x + width, origin.y + height};

    auto bitmap = std::make_unique<Platform::TBitmap>(width, height, Platform::TPixelFormat::pf32bit);
    HDC dc = bitmap->Canvas().Handle();
    // The screen is tried first; PrintWindow, which asks the window to draw itself, serves for one
    // that is hidden, minimised or partly off the screen, or when the copy fails.
    if (ShownOnScreen(window, area)) {
        Platform::WindowDC screen(nullptr);
        if (screen.Get() && BitBlt(dc, 0, 0, width, height, screen.Get(), area.left, area.top, SRCCOPY)) {
            // GDI may hold drawing calls back in a batch; they must be finished before the
            // bitmap's bytes are read directly.
            GdiFlush();
            return bitmap;
        }
    }
    const bool printed = PrintWindow(window, dc, PW_CLIENTONLY);
    GdiFlush();
    // PrintWindow can report success with nothing drawn, so the pixels are checked as well.
    if (!printed || Untouched(*bitmap))
        throw Error(L"Cannot capture the window " + Hex(window) + L": it is not on the screen, and it drew nothing "
                    L"when asked (Wine's PrintWindow draws no window of another process)");
    return bitmap;
}

void Screenshot(HWND window, const std::wstring& path)
{
    auto bitmap = Capture(window);
    if (!TestSupport::SavePng(*bitmap, path)) throw Error(L"Cannot save the picture " + path);
}

// ---- input ----

Input Keys(HWND window, std::initializer_list<WORD> chord, Input input)
{
    EnsureSetup();
    // Real input goes to whatever window is in front, so it is sent only once this one is there.
    if (input == Input::Real && BringForward(window)) {
        std::vector<INPUT> inputs;
        for (WORD key : chord) inputs.push_back(KeyInput(key, false));
        // Released in reverse order, as a hand would do: Ctrl+A is Ctrl down, A down, A up, Ctrl
        // up.
        for (auto it = std::rbegin(chord); it != std::rend(chord); ++it) inputs.push_back(KeyInput(*it, true));
        Send(inputs);
        return Input::Real;
    }
    PostKeys(window, chord);
    return Input::Posted;
}

Input Type(HWND window, const std::wstring& text, Input input)
{
    EnsureSetup();
    if (input == Input::Real && BringForward(window)) {
        std::vector<INPUT> inputs;
        // Goes by UTF-16 units: a character outside the BMP, such as an emoji, is sent as its two
        // surrogates one after the other.
        for (wchar_t ch : text) {
            inputs.push_back(CharInput(ch, false));
            inputs.push_back(CharInput(ch, true));
        }
        Send(inputs);
        return Input::Real;
    }
    HWND target = FocusOf(window);
    // The 1 is the repeat count in the lParam; no key messages come with the character.
    for (wchar_t ch : text) PostMessageW(target, WM_CHAR, ch, 1);
    return Input::Posted;
}

Input ClickAt(HWND window, POINT screen, Input input)
{
    EnsureSetup();
    if (input == Input::Real && BringForward(window) && MovePointer(screen)) {
        HWND hit = WindowFromPoint(screen);
        // Another program's window may lie over the point even after BringForward, for instance a
        // topmost one. A real click would hit that window, so the click is posted instead.
        if (hit && ProcessOf(hit) == ProcessOf(window)) {
            // The buttons carry the point too: they land there even if a late pointer event
            // of the X server moved Wine's idea of the pointer in between.
            std::vector<INPUT> inputs{MouseInput(screen, MOUSEEVENTF_LEFTDOWN), MouseInput(screen, MOUSEEVENTF_LEFTUP)};
            Send(inputs);
            return Input::Real;
        }
    }
    PostClick(window, screen);
    return Input::Posted;
}

// ---- App ----

App::App(KernelHandle process, DWORD pid, bool owned) noexcept
    : FProcess(std::move(process)), FPid(pid), FOwned(owned) {}

// The source loses its PID, window and ownership, so its destructor does not end the process that
// now belongs to this App.
App::App(App&& other) noexcept
    : FProcess(std::move(other.FProcess)), FPid(std::exchange(other.FPid, 0)),
      FOwned(std::exchange(other.FOwned, false)), FWindow(std::exchange(other.FWindow, nullptr)), FInput(other.FInput) {}

App& App::operator=(App&& other) noexcept
{
    if (this != &other) {
        // The process owned so far is ended before its handle is replaced; after that nothing here
        // could end it.
        if (FOwned) Kill();
        FProcess = std::move(other.FProcess);
        FPid = std::exchange(other.FPid, 0);
        FOwned = std::exchange(other.FOwned, false);
        FWindow = std::exchange(other.FWindow, nullptr);
        FInput = other.FInput;
    }
    return *this;
}

App::~App()
{
    // A process from Start ends with its App; one from Attach keeps running.
    if (FOwned) Kill();
}

App App::Start(const std::wstring& exe, const std::wstring& args, const std::wstring& workDir)
{
    EnsureSetup();
    std::wstring commandLine = L"\"" + exe + L"\"";
    // The arguments are added as they are, so the caller quotes those that contain blanks.
    if (!args.empty()) commandLine += L" " + args;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workDir.empty() ? nullptr : workDir.c_str(), &startup, &info))
        throw Error(L"Cannot start " + commandLine + L": " + Platform::SysErrorMessage(GetLastError()));
    // Held only so that it gets closed; closing the handle does not affect the thread.
    KernelHandle thread(info.hThread);
    return App(KernelHandle(info.hProcess), info.dwProcessId, true);
}

App App::Attach(DWORD pid)
{
    EnsureSetup();
    // Running() needs SYNCHRONIZE, the exit code needs the query right, and Kill() needs
    // PROCESS_TERMINATE.
    KernelHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, pid));
    if (!process) throw Error(L"No process " + std::to_wstring(pid) + L": " + Platform::SysErrorMessage(GetLastError()));
    return App(std::move(process), pid, false);
}

App App::Attach(const std::wstring& exeName, DWORD timeoutMs)
{
    DWORD newest = 0;
    auto find = [&] {
        // A failed snapshot counts as not found yet, and WaitFor tries again.
        Platform::FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        if (!snapshot) return false;
        ULONGLONG newestStart = 0;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL ok = Process32FirstW(snapshot.Get(), &entry); ok; ok = Process32NextW(snapshot.Get(), &entry)) {
            // szExeFile is a file name without its folder, so exeName must be one too.
            if (!Platform::SameText(entry.szExeFile, exeName)) continue;
            KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
            FILETIME created{}, ended{}, kernel{}, user{};
            // Processes that may not be queried, or that ended since the snapshot, are passed
            // over.
            if (!process || !GetProcessTimes(process.Get(), &created, &ended, &kernel, &user)) continue;
            const ULONGLONG start = (ULONGLONG(created.dwHighDateTime) << 32) | created.dwLowDateTime;
            // The latest creation time wins, so a copy left from an earlier test loses to the one
            // just started; with equal times the later entry is taken.
            if (!newest || start >= newestStart) { newest = entry.th32ProcessID; newestStart = start; }
        }
        return newest != 0;
    };
    if (!WaitFor(find, timeoutMs))
        throw Error(L"No process " + exeName + L" ran within " + std::to_wstring(timeoutMs) + L" ms");
    return Attach(newest);
}

bool App::Running() const
{
    // Tests the handle and not the exit code, because 259 (STILL_ACTIVE) can also be a real exit
    // code.
    return FProcess && WaitForSingleObject(FProcess.Get(), 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> App::WaitExit(DWORD timeoutMs)
{
    // No value means either that there is no process or that it still runs after the timeout; the
    // exit code is read only once the process has ended.
    if (!FProcess || !WaitFor([&] { return !Running(); }, timeoutMs)) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(FProcess.Get(), &code);
    return code;
}

void App::Kill()
{
    if (!Running()) return;
    TerminateProcess(FProcess.Get(), 1);
    // TerminateProcess returns before the process is gone; the wait, 5 seconds at most, lets its
    // files and windows be released first.
    WaitForSingleObject(FProcess.Get(), 5000);
}

std::vector<HWND> App::Windows() const
{
    // The callback captures nothing, so the PID and the result list travel through its LPARAM.
    struct Search { DWORD pid; std::vector<HWND> found; } search{FPid, {}};
    EnumWindows([](HWND window, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        if (IsWindowVisible(window) && ProcessOf(window) == s.pid) s.found.push_back(window);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND App::WaitWindow(const std::wstring& title, DWORD timeoutMs, Text how)
{
    HWND found = nullptr;
    auto shown = [&] {
        for (HWND window : Windows())
            if (title.empty() || Matches(WindowTitle(window), title, how)) { found = window; return true; }
        // Also ends the wait when the process has ended, since no window can come any more; found
        // then stays null, and the exit code goes into the message.
        return !Running();
    };
    WaitFor(shown, timeoutMs);
    if (!found) {
        std::wstring what = title.empty() ? L"No window" : L"No window \"" + title + L"\"";
        if (!Running()) {
            DWORD code = 0;
            if (FProcess) GetExitCodeProcess(FProcess.Get(), &code);
            throw Error(what + L" showed: the process ended with code " + std::to_wstring(code));
        }
        std::wstring titles;
        for (HWND window : Windows()) titles += L"\n  \"" + WindowTitle(window) + L"\" " + WindowClass(window);
        throw Error(what + L" showed within " + std::to_wstring(timeoutMs) + L" ms; the process shows:" +
                    (titles.empty() ? L" nothing" : titles));
    }
    // Remembered for Window(), which starts from it in later calls.
    FWindow = found;
    return found;
}

// Gives the window to work with now: the active window of the known window's thread, such as a
// dialog opened over the main window, if it is visible and belongs to this process, and otherwise
// the known window.
HWND App::Window() const
{
    std::vector<HWND> windows = Windows();
    // The remembered window may have been destroyed; the first visible one then takes its place.
    HWND known = FWindow && IsWindow(FWindow) ? FWindow : windows.empty() ? nullptr : windows.front();
    if (!known) throw Error(L"The process " + std::to_wstring(FPid) + L" shows no window");
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(known, nullptr), &info) && info.hwndActive &&
        IsWindowVisible(info.hwndActive) && ProcessOf(info.hwndActive) == FPid)
        return info.hwndActive;
    return known;
}

Element App::FindNow(const By& by) const
{
    for (HWND window : Windows()) {
        // A window can close between the listing and the search; its error is dropped and the next
        // window is tried.
        try {
            if (Element found = Element::FromWindow(window).FindNow(by)) return found;
        } catch (const Error&) {
        }
    }
    return {};
}

Element App::Find(const By& by, DWORD timeoutMs) const
{
    Element found;
    if (WaitFor([&] { return bool(found = FindNow(by)); }, timeoutMs)) return found;
    throw Error(L"No " + Describe(by) + L" appeared within " + std::to_wstring(timeoutMs) + L" ms in:\n" + Tree());
}

bool App::TabTo(const Element& element, int presses) const
{
    for (int press = 0; press < presses; ++press) {
        if (element.Has(STATE_SYSTEM_FOCUSED)) return true;
        const HWND before = FocusOf(Window());
        Keys(VK_TAB);
        WaitFor([&] { return FocusOf(Window()) != before || element.Has(STATE_SYSTEM_FOCUSED); });
    }
    return element.WaitState(STATE_SYSTEM_FOCUSED, true, 1000);
}

std::wstring App::Tree() const
{
    std::wstring text;
    for (HWND window : Windows()) {
        text += L"window " + Hex(window) + L" \"" + WindowTitle(window) + L"\" " + WindowClass(window) + L"\n";
        // A window that cannot be read puts its error text into the tree, so the other windows
        // still appear in the message of Find.
        try {
            text += Element::FromWindow(window).Snapshot().Text(1);
        } catch (const Error& e) {
            text += L"  " + e.Message() + L"\n";
        }
    }
    return text.empty() ? L"(no window)\n" : text;
}

void App::Close() const
{
    // Goes to the active window, so an open dialog gets the message before the main window does.
    // It is posted, so the call returns before the target reacts; WaitExit tells whether the
    // process ended.
    PostMessageW(Window(), WM_CLOSE, 0, 0);
}

} // namespace Driver
