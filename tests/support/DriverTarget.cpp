// The program the test driver's own tests drive: a plain Win32 window with standard controls
// (which oleacc gives default accessible objects) and self-drawn ones that answer WM_GETOBJECT
// with their own IAccessible, as the kit's controls do: a push button (one object), a list
// whose items are simple child elements (child IDs), and a group whose object lists no
// children though a standard button sits in its window.
//
//   DriverTarget.exe [--exit <code>]    (--exit: ends with that code before showing a window)
//
// What happened last shows in the status label (a STATIC, so its accessible name): "pressed 1"
// (the count of presses), "check 1", "edit <text>", "uninstall", "select Banana", "enter",
// "escape", "help", "key <vk> shift <0|1>" (a key the custom button saw, with GetKeyState's view of
// Shift), "focus <control id>", "dialog", "dialog ok".
#include <windows.h>
#include <oleacc.h>
#include <shellapi.h>
#include <string>

namespace {

// The values run on from 100, and some of them reach the status line through "focus <control id>":
// 101 is the edit box, 105 the self-drawn button, 106 the list. A new name in the middle shifts
// those after it and changes the texts that tests compare.
enum : int {
    IdLabel = 100, IdEdit, IdPress, IdCheck, IdStatus, IdUninstall, IdList, IdDialog, IdDialogOk, IdPanel, IdHelp
};

HINSTANCE Instance;
HWND Main, Status, Dialog;
// The control inside Main that gets the focus back on activation. WM_CREATE starts it at the edit
// box, and each deactivation with the focus on a control replaces it.
HWND LastFocus;
int Presses = 0;

// Overwrites the previous line, so when one action leads to two reports the later one is what a
// test reads. That is why the order of SetFocus and the reporting calls matters below.
void Report(const std::wstring& line) { SetWindowTextW(Status, line.c_str()); }

// Gives at most 255 characters; a longer text is cut, since the buffer also holds the terminating
// null.
std::wstring TextOf(HWND window)
{
    wchar_t buffer[256] = {};
    GetWindowTextW(window, buffer, 256);
    return buffer;
}

// ---- a minimal IAccessible for one window; subclasses answer for themselves and their items ----

class Accessible : public IAccessible {
public:
    explicit Accessible(HWND window) : FWindow(window) {}
    virtual ~Accessible() = default;

    // FWindow is cleared first, so a call on a reference somebody still holds fails instead of
    // using a dead window. The caller must hold its own reference here, because cutting off the
    // remote clients can release theirs.
    void Disconnect() { FWindow = nullptr; CoDisconnectObject(this, 0); }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out) return E_POINTER;
        // One pointer serves all three IDs, since IAccessible derives from IDispatch and that from
        // IUnknown.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&FRefs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG refs = InterlockedDecrement(&FRefs);
        // The window's own reference is part of the count, so this happens after WM_DESTROY has
        // released it and the last client has let go.
        if (refs == 0) delete this;
        return refs;
    }

    // IDispatch: the typelib marshaller calls IAccessible's methods directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { *count = 0; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override
    {
        if (!FWindow) return CO_E_OBJNOTCONNECTED;
        // ObjectMessage answers for OBJID_CLIENT alone, so the window object asked for here is the
        // standard one from oleacc, which leads on to the parent windows.
        return AccessibleObjectFromWindow(FWindow, DWORD(OBJID_WINDOW), IID_IDispatch, reinterpret_cast<void**>(parent));
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override
    {
        // After Disconnect the methods without a child argument give this error; those that check
        // a child fail through Known with E_INVALIDARG.
        if (!FWindow) return CO_E_OBJNOTCONNECTED;
        *count = Items();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override
    {
        *out = nullptr;
        // For the list, IDs 1 to 3 give S_FALSE with a null object, which tells the client to keep
        // asking this object with the child ID. 0 and 4 give E_INVALIDARG.
        return Known(child) && child.lVal != CHILDID_SELF ? S_FALSE : E_INVALIDARG;   // items are simple elements
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override
    {
        // The check must come before Name: ListObject uses the child ID as an array index without
        // looking at it again.
        return Known(child) ? String(Name(child.lVal), out) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override
    {
        return Known(child) ? String(Value(child.lVal), out) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override
    {
        return Known(child) ? String(child.lVal == CHILDID_SELF ? Description() : L"", out) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override
    {
        if (!Known(child)) return E_INVALIDARG;
        out->vt = VT_I4;
        out->lVal = Role(child.lVal);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override
    {
        if (!Known(child)) return E_INVALIDARG;
        out->vt = VT_I4;
        out->lVal = long(State(child.lVal));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* out) override { *out = nullptr; return S_FALSE; }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override
    {
        *file = nullptr;
        *topic = 0;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override
    {
        return Known(child) ? String(child.lVal == CHILDID_SELF ? Shortcut() : L"", out) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override
    {
        if (!FWindow) return CO_E_OBJNOTCONNECTED;
        out->vt = VT_EMPTY;
        // GetFocus sees the focus of the calling thread. It works here because COM delivers calls
        // to this single-threaded apartment on the thread that owns the windows.
        if (GetFocus() == FWindow) {
            out->vt = VT_I4;
            out->lVal = FocusedItem();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override { out->vt = VT_EMPTY; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override
    {
        return Known(child) ? String(Action(child.lVal), out) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override
    {
        if (!Known(child)) return E_INVALIDARG;
        // The focus moves before the selection, so for a list item with both flags "focus 106" is
        // written first and "select Banana" stays in the status.
        if (flags & SELFLAG_TAKEFOCUS) SetFocus(FWindow);
        return Select(child.lVal, flags) ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* x, long* y, long* w, long* h, VARIANT child) override
    {
        if (!Known(child)) return E_INVALIDARG;
        RECT r = Bounds(child.lVal);
        // Bounds gives client coordinates. Passing the rectangle as two points turns both corners
        // into screen coordinates, which is what accLocation has to report.
        MapWindowPoints(FWindow, nullptr, reinterpret_cast<POINT*>(&r), 2);
        *x = r.left;
        *y = r.top;
        *w = r.right - r.left;
        *h = r.bottom - r.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long, VARIANT, VARIANT* out) override { out->vt = VT_EMPTY; return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* out) override
    {
        if (!FWindow) return CO_E_OBJNOTCONNECTED;
        POINT p{x, y};
        ScreenToClient(FWindow, &p);
        RECT client;
        GetClientRect(FWindow, &client);
        out->vt = VT_EMPTY;
        // The right and bottom edges count as outside. A miss leaves the result VT_EMPTY, and
        // ItemAt can rely on a point within the client area.
        if (!PtInRect(&client, p)) return S_FALSE;
        out->vt = VT_I4;
        out->lVal = ItemAt(p);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        if (!Known(child)) return E_INVALIDARG;
        if (!IsWindowEnabled(FWindow)) return E_FAIL;   // a disabled control does nothing
        // Act runs to its end before the call returns, so the status label already shows the
        // outcome when the client goes on.
        Act(child.lVal);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

protected:
    // The number of simple elements, and with it the highest child ID that Known lets through.
    // With 0 the object answers for CHILDID_SELF alone.
    virtual long Items() const { return 0; }
    virtual std::wstring Name(long child) const = 0;
    virtual std::wstring Value(long) const { return {}; }
    virtual std::wstring Description() const { return {}; }
    virtual std::wstring Shortcut() const { return {}; }
    virtual std::wstring Action(long) const { return {}; }
    virtual long Role(long child) const = 0;
    // Describes the window whatever the child is; ListObject derives the state of its items from
    // this.
    virtual DWORD State(long child) const
    {
        DWORD state = STATE_SYSTEM_FOCUSABLE;
        if (GetFocus() == FWindow) state |= STATE_SYSTEM_FOCUSED;
        if (!IsWindowEnabled(FWindow)) state |= STATE_SYSTEM_UNAVAILABLE;
        // IsWindowVisible also looks at the parent windows, so a control in a hidden parent counts
        // as invisible.
        if (!IsWindowVisible(FWindow)) state |= STATE_SYSTEM_INVISIBLE;
        (void)child;
        return state;
    }
    virtual RECT Bounds(long) const { RECT r; GetClientRect(FWindow, &r); return r; }
    virtual long ItemAt(POINT) const { return CHILDID_SELF; }
    virtual long FocusedItem() const { return CHILDID_SELF; }
    virtual bool Select(long, long) { return true; }
    virtual void Act(long) {}

    HWND FWindow;

private:
    // The gate for child arguments: it fails once the window is gone, for a variant that is not
    // VT_I4, and outside 0..Items(). The list accepts 0 to 3, the button and the panel just 0.
    bool Known(const VARIANT& child) const
    {
        return FWindow && child.vt == VT_I4 && child.lVal >= 0 && child.lVal <= Items();
    }
    // Turns a text into the COM answer: an empty one becomes a null BSTR with S_FALSE, meaning
    // there is no such property. Otherwise the caller receives a new BSTR and has to free it.
    static HRESULT String(const std::wstring& text, BSTR* out)
    {
        *out = nullptr;
        if (text.empty()) return S_FALSE;
        *out = SysAllocStringLen(text.data(), UINT(text.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    // Starts at 1 for the window that creates the object; WM_DESTROY gives that reference back.
    LONG FRefs = 1;
};

// The window's object lives as long as the window; WM_GETOBJECT hands it out. True when the
// message was one of those, with its result.
Accessible* ObjectOf(HWND window) { return reinterpret_cast<Accessible*>(GetWindowLongPtrW(window, 0)); }

// Window procedures call this first and return result when it gives true, so their own switch does
// not see WM_CREATE or WM_DESTROY. The window class must have sizeof(LONG_PTR) extra bytes, as the
// pointer is kept at offset 0.
template <typename Object>
bool ObjectMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // For WM_CREATE a result of 0 lets the creation go on; -1 would stop it.
    result = 0;
    switch (message) {
    case WM_CREATE:
        // The pointer is converted to Accessible* before it is stored, because ObjectOf casts the
        // raw value back to exactly that type.
        SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(static_cast<Accessible*>(new Object(window))));
        return true;
    case WM_DESTROY:
        if (Accessible* object = ObjectOf(window)) {
            // The slot is emptied before the disconnect, so a WM_GETOBJECT that comes in meanwhile
            // finds no object to hand out.
            SetWindowLongPtrW(window, 0, 0);
            object->Disconnect();     // proxies in other processes fail from now on
            object->Release();
        }
        return true;
    case WM_GETOBJECT:
        // The ID is compared as a 32-bit signed value because OBJID_CLIENT is negative and lParam
        // is wider in a 64-bit process. Requests for other objects return false and go on to
        // DefWindowProcW.
        if (static_cast<long>(lParam) != OBJID_CLIENT || !ObjectOf(window)) return false;
        // LresultFromObject takes the references it needs itself, so the window keeps its own and
        // nothing is released here.
        result = LresultFromObject(__uuidof(IAccessible), wParam, ObjectOf(window));
        return true;
    }
    return false;
}

// The frame around each self-drawn control's painting. BeginPaint and EndPaint must stay paired,
// since they mark the area as painted; without them Windows would keep sending WM_PAINT. The draw
// argument is a plain function pointer, so the lambdas passed in cannot capture anything.
void Paint(HWND window, void (*draw)(HWND, HDC, const RECT&))
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    HFONT old = HFONT(SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT)));
    SetBkMode(dc, TRANSPARENT);
    draw(window, dc, client);
    // The old font goes back before EndPaint releases the device context. The stock font is not
    // ours to delete.
    SelectObject(dc, old);
    EndPaint(window, &ps);
}

// ---- the self-drawn push button "Uninstall" ----

void PressUninstall(HWND) { Report(L"uninstall"); }

class ButtonObject : public Accessible {
public:
    using Accessible::Accessible;

protected:
    std::wstring Name(long) const override { return TextOf(FWindow); }
    std::wstring Description() const override { return L"Removes the program"; }
    std::wstring Shortcut() const override { return L"Alt+U"; }
    std::wstring Action(long) const override { return L"Press"; }
    long Role(long) const override { return ROLE_SYSTEM_PUSHBUTTON; }
    // The same function as for the mouse and the space key, so a test sees "uninstall" whichever
    // way it pressed.
    void Act(long) override { PressUninstall(FWindow); }
};

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (LRESULT result; ObjectMessage<ButtonObject>(window, message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_GETDLGCODE:
        // IsDialogMessageW asks this before it handles a key. No keys are claimed, so Tab still
        // moves on and does not show up as a "key" report.
        return DLGC_BUTTON;
    case WM_LBUTTONDOWN:
        // WM_SETFOCUS runs inside this call and reports "focus 105"; the release of the mouse
        // button then replaces it with "uninstall".
        SetFocus(window);
        return 0;
    case WM_LBUTTONUP:
        PressUninstall(window);
        return 0;
    case WM_KEYDOWN:
        // The high bit of GetKeyState means the key is down. Shift and then A give "key 16 shift
        // 1" and "key 65 shift 1", so the Shift key reports itself too.
        Report(L"key " + std::to_wstring(wParam) + L" shift " + ((GetKeyState(VK_SHIFT) & 0x8000) ? L"1" : L"0"));
        return 0;
    case WM_KEYUP:
        // Space acts on release, as a standard button does: the press shows "key 32 shift 0" and
        // the release replaces it with "uninstall".
        if (wParam == VK_SPACE) PressUninstall(window);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
        // Colours and focus rectangle depend on the enabled state and the focus, so a change of
        // either needs a repaint.
        InvalidateRect(window, nullptr, TRUE);
        if (message == WM_SETFOCUS) Report(L"focus " + std::to_wstring(GetDlgCtrlID(window)));
        return 0;
    case WM_PAINT:
        Paint(window, [](HWND w, HDC dc, const RECT& r) {
            const bool enabled = IsWindowEnabled(w);
            HBRUSH fill = CreateSolidBrush(enabled ? RGB(0, 95, 184) : RGB(200, 200, 200));
            // The class has no background brush, so this fill has to cover the whole client area.
            FillRect(dc, &r, fill);
            DeleteObject(fill);
            SetTextColor(dc, enabled ? RGB(255, 255, 255) : RGB(120, 120, 120));
            RECT text = r;
            std::wstring caption = TextOf(w);
            DrawTextW(dc, caption.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            if (GetFocus() == w) {
                RECT focus{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
                DrawFocusRect(dc, &focus);
            }
        });
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// ---- the self-drawn list "Fruits", its items child IDs 1..3 ----

const wchar_t* const Fruits[] = {L"Apple", L"Banana", L"Cherry"};
// Must match the array Fruits: it bounds the index there, the valid child IDs and the height of
// the list window.
constexpr long FruitCount = 3;
// Painting, Bounds, ItemAt, the mouse click and the window's height share this value, so the
// rectangles reported to clients match the rows on the screen.
constexpr int RowHeight = 24;
// A child ID, so it counts from 1. SelectFruit is the one place that changes it and keeps it
// within 1..FruitCount, which lets others index Fruits with Selected - 1.
long Selected = 1;

// Mouse, keys and accessibility calls all end here, and they rely on the range check: Up on the
// first row asks for 0 and Down on the last for 4, and both leave selection and status as they
// were. Selecting the current item again does report again.
void SelectFruit(HWND window, long item)
{
    if (item < 1 || item > FruitCount) return;
    Selected = item;
    InvalidateRect(window, nullptr, TRUE);
    Report(std::wstring(L"select ") + Fruits[item - 1]);
}

class ListObject : public Accessible {
public:
    using Accessible::Accessible;

protected:
    long Items() const override { return FruitCount; }
    std::wstring Name(long child) const override { return child == CHILDID_SELF ? L"Fruits" : Fruits[child - 1]; }
    // The list's value is the name of the selected fruit. Items give an empty text, which String
    // turns into S_FALSE.
    std::wstring Value(long child) const override { return child == CHILDID_SELF ? Fruits[Selected - 1] : L""; }
    std::wstring Action(long child) const override { return child == CHILDID_SELF ? L"" : L"Select"; }
    long Role(long child) const override { return child == CHILDID_SELF ? ROLE_SYSTEM_LIST : ROLE_SYSTEM_LISTITEM; }
    DWORD State(long child) const override
    {
        DWORD state = Accessible::State(CHILDID_SELF);
        if (child == CHILDID_SELF) return state;
        // An item takes over just what holds for the whole window. The focus bit is left out,
        // because it belongs to the selected item alone: with Banana selected in a focused list,
        // item 2 is selected and focused while items 1 and 3 are neither.
        const DWORD inherited = state & (STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_INVISIBLE);
        DWORD item = inherited | STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
        if (child == Selected) item |= STATE_SYSTEM_SELECTED | ((state & STATE_SYSTEM_FOCUSED) ? STATE_SYSTEM_FOCUSED : 0);
        return item;
    }
    RECT Bounds(long child) const override
    {
        RECT r;
        GetClientRect(FWindow, &r);
        if (child == CHILDID_SELF) return r;
        // Item 2 spans 24 to 48 from the top of the client area; accLocation converts that to the
        // screen.
        return RECT{r.left, int(child - 1) * RowHeight, r.right, int(child) * RowHeight};
    }
    long ItemAt(POINT p) const override
    {
        // A y of 30 gives 30 / 24 + 1 = 2, Banana. Below the last row the result would be 4 or
        // more, and the list itself is the answer.
        long item = p.y / RowHeight + 1;
        return item >= 1 && item <= FruitCount ? item : CHILDID_SELF;
    }
    // Within a focused list the focus sits on the selected row; get_accFocus asks for it after
    // checking that the window has the focus.
    long FocusedItem() const override { return Selected; }
    bool Select(long child, long flags) override
    {
        // A request that just takes the focus leaves the selection alone, as accSelect has already
        // moved the focus. The list itself cannot be selected.
        if (child != CHILDID_SELF && (flags & (SELFLAG_TAKESELECTION | SELFLAG_ADDSELECTION))) SelectFruit(FWindow, child);
        return true;
    }
    void Act(long child) override { SelectFruit(FWindow, child); }
};

LRESULT CALLBACK ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (LRESULT result; ObjectMessage<ListObject>(window, message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_GETDLGCODE:
        // Without this IsDialogMessageW would use the arrow keys to move to another control, and
        // Up and Down would not arrive below.
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
        // The focus comes first so that its report is overwritten by the selection's.
        SetFocus(window);
        // lParam's high word is the y position, signed. A click at y = 50 gives 50 / 24 + 1 = 3,
        // Cherry.
        SelectFruit(window, short(HIWORD(lParam)) / RowHeight + 1);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_DOWN) SelectFruit(window, Selected + 1);
        if (wParam == VK_UP) SelectFruit(window, Selected - 1);
        return 0;
    case WM_SETFOCUS:
        Report(L"focus " + std::to_wstring(GetDlgCtrlID(window)));
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_PAINT:
        Paint(window, [](HWND w, HDC dc, const RECT& r) {
            FillRect(dc, &r, HBRUSH(GetStockObject(WHITE_BRUSH)));
            for (long i = 1; i <= FruitCount; ++i) {
                RECT row{r.left, int(i - 1) * RowHeight, r.right, int(i) * RowHeight};
                if (i == Selected) {
                    HBRUSH fill = CreateSolidBrush(RGB(204, 228, 247));
                    // The highlight goes under the text, so it must be drawn before it.
                    FillRect(dc, &row, fill);
                    DeleteObject(fill);
                }
                RECT text{row.left + 6, row.top, row.right, row.bottom};
                DrawTextW(dc, Fruits[i - 1], -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
                if (i == Selected && GetFocus() == w) DrawFocusRect(dc, &row);
            }
        });
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// ---- the group "Options", a container window holding the standard button "Help" ----

class PanelObject : public Accessible {
public:
    using Accessible::Accessible;

protected:
    std::wstring Name(long) const override { return L"Options"; }
    long Role(long) const override { return ROLE_SYSTEM_GROUPING; }
    // The base class marks its window as focusable; a group does not take the focus itself, so
    // that bit is removed.
    DWORD State(long child) const override { return Accessible::State(child) & ~DWORD(STATE_SYSTEM_FOCUSABLE); }
};

// Declared ahead because PanelProc, which stands before the definitions, creates its button with
// them.
HWND Child(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, int x, int y, int w, int h);
void ApplyFont(HWND window);

LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (LRESULT result; ObjectMessage<PanelObject>(window, message, wParam, lParam, result)) {
        // ObjectMessage has already handled WM_CREATE and returned true, so the button must be
        // created in this branch; a case in the switch below would not be reached.
        if (message == WM_CREATE)
            ApplyFont(Child(window, L"BUTTON", L"Help", WS_TABSTOP | BS_PUSHBUTTON, IdHelp, 10, 30, 100, 28));
        return result;
    }
    switch (message) {
    case WM_COMMAND:
        // A standard button notifies its direct parent. The click on Help therefore arrives here
        // and not in MainProc.
        if (LOWORD(wParam) == IdHelp && HIWORD(wParam) == BN_CLICKED) Report(L"help");
        return 0;
    case WM_PAINT:
        Paint(window, [](HWND w, HDC dc, const RECT& r) {
            FrameRect(dc, &r, HBRUSH(GetStockObject(GRAY_BRUSH)));
            RECT title{r.left + 8, r.top + 4, r.right, r.top + 24};
            std::wstring caption = TextOf(w);
            DrawTextW(dc, caption.c_str(), -1, &title, DT_LEFT | DT_SINGLELINE);
        });
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// ---- the windows ----

HWND Child(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, int x, int y, int w, int h)
{
    // For a child window the menu parameter carries the control ID. WS_VISIBLE is built in, so a
    // control that must stay hidden cannot be made with this function.
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(INT_PTR(id)), Instance, nullptr);
}

// For the standard controls. The self-drawn ones ignore WM_SETFONT and select the same stock font
// in Paint.
void ApplyFont(HWND window)
{
    SendMessageW(window, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
}

LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        ApplyFont(Child(window, L"STATIC", L"A second window", 0, IdLabel, 10, 10, 200, 20));
        ApplyFont(Child(window, L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IdDialogOk, 10, 40, 80, 28));
        return 0;
    case WM_COMMAND:
        // IsDialogMessageW sends IDOK for Enter and IDCANCEL for Escape, so both keys close the
        // window like the button does, with the same report.
        if (LOWORD(wParam) == IdDialogOk || LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            Report(L"dialog ok");
            DestroyWindow(window);
        }
        return 0;
    case WM_DESTROY:
        // Clearing the handle lets OpenDialog create a new window later and sends the message loop
        // back to Main.
        Dialog = nullptr;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void OpenDialog()
{
    // While the window is open another request does nothing, and the status stays unchanged.
    if (Dialog) return;
    // Main is the owner, so this window stays above it and is destroyed with it. Main is not
    // disabled: both windows can be used at the same time.
    Dialog = CreateWindowExW(0, L"DriverTargetDialog", L"Driver dialog", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE,
                             560, 60, 240, 120, Main, nullptr, Instance, nullptr);
    Report(L"dialog");
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        // Tab order follows the order of creation. The label must also stand directly before the
        // edit box, as oleacc takes an edit box's name from the label in front of it.
        ApplyFont(Child(window, L"STATIC", L"Name:", 0, IdLabel, 10, 14, 60, 20));
        HWND edit = Child(window, L"EDIT", L"", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, IdEdit, 80, 10, 220, 24);
        ApplyFont(edit);
        ApplyFont(Child(window, L"BUTTON", L"Press me", WS_TABSTOP | BS_PUSHBUTTON, IdPress, 10, 50, 120, 30));
        ApplyFont(Child(window, L"BUTTON", L"Allow removal", WS_TABSTOP | BS_AUTOCHECKBOX, IdCheck, 150, 50, 150, 30));
        HWND uninstall = Child(window, L"DriverTargetButton", L"Uninstall", WS_TABSTOP, IdUninstall, 10, 95, 120, 32);
        EnableWindow(uninstall, FALSE);     // until removal is allowed
        // The height is 3 * 24 = 72 without a border, so the rows fill the client area exactly.
        Child(window, L"DriverTargetList", L"Fruits", WS_TABSTOP, IdList, 150, 95, 150, RowHeight * FruitCount);
        ApplyFont(Child(window, L"BUTTON", L"More...", WS_TABSTOP | BS_PUSHBUTTON, IdDialog, 10, 140, 120, 30));
        HWND panel = Child(window, L"DriverTargetPanel", L"Options", 0, IdPanel, 320, 10, 140, 80);
        // Lets the dialog navigation go into the panel; without this style Tab would not reach the
        // Help button inside it. Child passes no extended styles, so it is added afterwards.
        SetWindowLongPtrW(panel, GWL_EXSTYLE, GetWindowLongPtrW(panel, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
        Status = Child(window, L"STATIC", L"Ready", 0, IdStatus, 10, 200, 300, 20);
        ApplyFont(Status);
        // Never shown: a screen reader does not see it, nor does a search.
        ApplyFont(CreateWindowExW(0, L"STATIC", L"Hidden label", WS_CHILD, 10, 230, 300, 20, window, nullptr, Instance, nullptr));
        LastFocus = edit;
        return 0;
    }
    case WM_ACTIVATE:
        // Focus comes back to the control that had it, as in a dialog.
        if (LOWORD(wParam) == WA_INACTIVE) {
            // IsChild also accepts deeper descendants, such as Help inside the panel. If no
            // control of this window has the focus, the earlier choice stays.
            if (HWND focus = GetFocus(); focus && IsChild(window, focus)) LastFocus = focus;
        } else if (LastFocus) {
            // Returning without DefWindowProcW matters here, because that would put the focus on
            // the main window itself.
            SetFocus(LastFocus);
        }
        return 0;
    case WM_COMMAND:
        // The low word is the control ID, the high word the notification. IDs from 100 up stay
        // clear of IDOK (1) and IDCANCEL (2).
        switch (LOWORD(wParam)) {
        case IdPress:
            // The count makes a second press visible: "pressed 1" becomes "pressed 2", where a
            // fixed text would not change.
            if (HIWORD(wParam) == BN_CLICKED) Report(L"pressed " + std::to_wstring(++Presses));
            break;
        case IdCheck:
            if (HIWORD(wParam) == BN_CLICKED) {
                // An automatic check box switches its state before it notifies, so this reads the
                // new state.
                const bool checked = SendMessageW(HWND(lParam), BM_GETCHECK, 0, 0) == BST_CHECKED;
                EnableWindow(GetDlgItem(window, IdUninstall), checked);
                Report(checked ? L"check 1" : L"check 0");
            }
            break;
        case IdEdit:
            // EN_CHANGE comes after the text has changed, so typing "ab" reports "edit a" and then
            // "edit ab".
            if (HIWORD(wParam) == EN_CHANGE) Report(L"edit " + TextOf(HWND(lParam)));
            // The standard edit box tells its parent about the focus by notification, while the
            // self-drawn button and list report it from their own WM_SETFOCUS. The other controls
            // give no focus report.
            if (HIWORD(wParam) == EN_SETFOCUS) Report(L"focus " + std::to_wstring(IdEdit));
            break;
        case IdDialog:
            if (HIWORD(wParam) == BN_CLICKED) OpenDialog();
            break;
        case IDOK:
            // Enter and Escape get here through IsDialogMessageW in the message loop, which turns
            // them into these two commands.
            Report(L"enter");
            break;
        case IDCANCEL:
            Report(L"escape");
            break;
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The extra bytes start out as zero, so ObjectOf gives null until WM_CREATE has stored the object.
// A null background means that the window's own painting must fill its area.
void Register(const wchar_t* name, WNDPROC proc, int extra, HBRUSH background)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = extra;
    wc.hInstance = Instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    Instance = instance;
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // Negative means that no exit was asked for, so a negative code on the command line starts the
    // program normally.
    int exitCode = -1;
    // The bound keeps argv[i + 1] valid: "--exit" as the last argument is ignored. If it is given
    // twice, the later code wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::wstring(argv[i]) == L"--exit") exitCode = _wtoi(argv[i + 1]);
    // The argument list is one block, so a single call frees the strings too; the code has already
    // been converted to a number.
    LocalFree(argv);
    if (exitCode >= 0) return exitCode;

    // Has to come before the first window is created. Sizes and positions are then not scaled as
    // they are for a program unaware of DPI.
    SetProcessDPIAware();
    // A single-threaded apartment: calls from other processes come in through the message loop
    // below, on the thread that owns the windows, so the objects use their windows and the globals
    // without locks.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    Register(L"DriverTargetWindow", MainProc, 0, face);
    Register(L"DriverTargetDialog", DialogProc, 0, face);
    // The three self-drawn classes need room for the object pointer that ObjectMessage stores; the
    // two plain windows above do not.
    Register(L"DriverTargetButton", ButtonProc, sizeof(LONG_PTR), nullptr);
    Register(L"DriverTargetList", ListProc, sizeof(LONG_PTR), nullptr);
    Register(L"DriverTargetPanel", PanelProc, sizeof(LONG_PTR), face);

    Main = CreateWindowExW(0, L"DriverTargetWindow", L"Driver target", WS_OVERLAPPEDWINDOW, 40, 40, 480, 300,
                           nullptr, nullptr, instance, nullptr);
    ShowWindow(Main, SW_SHOW);
    UpdateWindow(Main);
    // WM_CREATE has set LastFocus to the edit box by now, so the program starts with "focus 101"
    // in the status in place of "Ready".
    SetFocus(LastFocus);

    MSG msg;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Keys must be handled for the window they belong to: Tab stays among the controls of the
        // second window while that has the focus, and Escape there closes it instead of reporting
        // "escape" in Main.
        HWND dialog = Dialog && (msg.hwnd == Dialog || IsChild(Dialog, msg.hwnd)) ? Dialog : Main;
        // When this returns true the message has been dealt with, and dispatching it again would
        // handle it twice.
        if (IsDialogMessageW(dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    CoUninitialize();
    // After WM_QUIT this is the 0 that MainProc passed to PostQuitMessage.
    return int(msg.wParam);
}
