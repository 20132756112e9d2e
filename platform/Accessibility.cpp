#include "Accessibility.h"
#include <atomic>
#include <memory>
#include "Application.h"
#include "Threads.h"

namespace Platform {

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be visible in this file alone.
const IID AccessibleInterfaceId = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// The default gives the whole client area for whatever element is asked, so a source with simple
// elements overrides it to tell them apart.
RECT IAccessibleSource::AccElementBounds(int) const
{
    // Zeroed first, so a failing GetClientRect leaves an empty rectangle instead of random
    // numbers.
    RECT r{};
    GetClientRect(AccWindow(), &r);
    return r;
}

namespace {

// The length is passed along, so text with embedded null characters is copied whole. The result
// belongs to the COM caller, who frees it; it is null when memory runs out.
BSTR ToBstr(const std::wstring& text)
{
    return SysAllocStringLen(text.data(), UINT(text.size()));
}

// A child id of a VARIANT: VT_I4 (or VT_EMPTY for the object itself); -1 when it is no child id.
long ChildId(const VARIANT& v) noexcept
{
    if (v.vt == VT_EMPTY) return CHILDID_SELF;
    if (v.vt == VT_I4) return v.lVal;
    if (v.vt == VT_I2) return v.iVal;
    // No valid id is negative: Element answers -1 for it and ChildSource computes a negative
    // index, so an unusable VARIANT ends as an unknown child without a check of its own.
    return -1;
}

} // namespace

// The IAccessible of one source. Its calls come from other processes through COM on the UI
// thread; each one stops exceptions and answers an error once the source is gone.
class TAccessibleObject final : public IAccessible {
public:
    // The count starts at 1, and that reference belongs to the TAccessible that creates the
    // object.
    explicit TAccessibleObject(IAccessibleSource* source) noexcept : FSource(source) {}
    // Clearing FSource makes Guard refuse later calls; clearing the flag stops default actions
    // that are queued but have not run yet. Both are needed, because a queued action no longer
    // passes through Guard.
    void Disconnect() noexcept { FSource = nullptr; *FAlive = false; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out) return E_POINTER;
        // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all
        // three identifiers.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == AccessibleInterfaceId) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++FRefs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local variable because FRefs no longer exists after the
        // delete.
        ULONG n = --FRefs;
        if (n == 0) delete this;
        return n;
    }

    // IDispatch: clients use the vtable; there is no type information to offer.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override
    {
        return Guard([&] {
            if (!parent) return E_POINTER;
            *parent = nullptr;
            // The client object's parent is the window object of the same window, as with every
            // standard window.
            return CreateStdAccessibleObject(FSource->AccWindow(), OBJID_WINDOW, IID_IDispatch,
                                             reinterpret_cast<void**>(parent));
        });
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override
    {
        return Guard([&] {
            if (!count) return E_POINTER;
            *count = FSource->AccElementCount() + FSource->AccChildCount();
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override
    {
        return Guard([&] {
            if (!out) return E_POINTER;
            *out = nullptr;
            long id = ChildId(child);
            if (ElementOfId(id) > 0) return S_FALSE;   // a simple element: no object of its own
            if (IAccessible* object = ChildObject(id)) {
                *out = object;
                return S_OK;
            }
            return E_INVALIDARG;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        return Text(child, name, [](IAccessibleSource& s, int e) { return s.AccName(e); });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        return Text(child, value, [](IAccessibleSource& s, int e) { return s.AccValue(e); });
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override
    {
        return Text(child, text, [](IAccessibleSource& s, int e) { return s.AccDescription(e); });
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        return Guard([&] {
            if (!role) return E_POINTER;
            VariantInit(role);
            int e = Element(child);
            if (e < 0) return Forward(child, [&](IAccessible* a) { return a->get_accRole(Self(), role); });
            role->vt = VT_I4;
            role->lVal = FSource->AccRole(e);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        return Guard([&] {
            if (!state) return E_POINTER;
            VariantInit(state);
            int e = Element(child);
            if (e < 0) return Forward(child, [&](IAccessible* a) { return a->get_accState(Self(), state); });
            state->vt = VT_I4;
            state->lVal = FSource->AccState(e);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override
    {
        if (help) *help = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override
    {
        if (file) *file = nullptr;
        if (topic) *topic = 0;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override
    {
        return Text(child, keys, [](IAccessibleSource& s, int e) { return s.AccKeyboardShortcut(e); });
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override
    {
        return Guard([&] {
            if (!focus) return E_POINTER;
            VariantInit(focus);
            HWND window = FSource->AccWindow();
            HWND focused = GetFocus();
            if (focused == window) {
                focus->vt = VT_I4;
                const int element = FSource->AccFocusedElement();
                focus->lVal = element > 0 ? IdOfElement(element) : CHILDID_SELF;
                return S_OK;
            }
            // The focus is in a child control: its object answers.
            for (int i = 0; i < FSource->AccChildCount(); ++i) {
                HWND w = ChildWindow(IdOfChild(i));
                if (!w || !focused || !IsChild(window, focused)) continue;
                if (w == focused || IsChild(w, focused)) {
                    IAccessible* object = ChildObject(IdOfChild(i));
                    if (!object) return S_FALSE;
                    focus->vt = VT_DISPATCH;
                    focus->pdispVal = object;
                    return S_OK;
                }
            }
            return S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override
    {
        if (selection) VariantInit(selection);
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return Text(child, action, [](IAccessibleSource& s, int e) { return s.AccDefaultAction(e); });
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override
    {
        return Guard([&] {
            int e = Element(child);
            if (e < 0) return Forward(child, [&](IAccessible* a) { return a->accSelect(flags, Self()); });
            if (e == 0 && (flags & SELFLAG_TAKEFOCUS)) {
                SetFocus(FSource->AccWindow());
                return S_OK;
            }
            return FSource->AccSelect(e, flags) ? S_OK : S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override
    {
        return Guard([&] {
            if (!left || !top || !width || !height) return E_POINTER;
            int e = Element(child);
            if (e < 0)
                return Forward(child, [&](IAccessible* a) { return a->accLocation(left, top, width, height, Self()); });
            RECT r = FSource->AccElementBounds(e);
            MapWindowPoints(FSource->AccWindow(), nullptr, reinterpret_cast<POINT*>(&r), 2);
            *left = r.left;
            *top = r.top;
            *width = r.right - r.left;
            *height = r.bottom - r.top;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override
    {
        return Guard([&] {
            if (!end) return E_POINTER;
            VariantInit(end);
            const long id = ChildId(start);
            const long count = FSource->AccElementCount() + FSource->AccChildCount();
            long target = 0;
            switch (direction) {
            case NAVDIR_FIRSTCHILD:
                if (id != CHILDID_SELF) return E_INVALIDARG;
                target = count > 0 ? 1 : 0;
                break;
            case NAVDIR_LASTCHILD:
                if (id != CHILDID_SELF) return E_INVALIDARG;
                target = count;
                break;
            case NAVDIR_NEXT: case NAVDIR_DOWN: case NAVDIR_RIGHT:
                if (id == CHILDID_SELF) return S_FALSE;   // siblings of the control: its parent knows them
                target = id < count ? id + 1 : 0;
                break;
            case NAVDIR_PREVIOUS: case NAVDIR_UP: case NAVDIR_LEFT:
                if (id == CHILDID_SELF) return S_FALSE;
                target = id > 1 ? id - 1 : 0;
                break;
            default:
                return E_INVALIDARG;
            }
            if (target <= 0) return S_FALSE;
            return Child(target, end);
        });
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override
    {
        return Guard([&] {
            if (!hit) return E_POINTER;
            VariantInit(hit);
            HWND window = FSource->AccWindow();
            POINT p{x, y};
            ScreenToClient(window, &p);
            RECT client;
            GetClientRect(window, &client);
            if (!PtInRect(&client, p)) return S_FALSE;
            // A child control under the point answers for itself.
            for (int i = FSource->AccChildCount() - 1; i >= 0; --i) {
                HWND w = ChildWindow(IdOfChild(i));
                RECT r;
                if (!w || !IsWindowVisible(w) || !GetWindowRect(w, &r)) continue;
                if (PtInRect(&r, POINT{x, y})) return Child(IdOfChild(i), hit);
            }
            hit->vt = VT_I4;
            const int element = FSource->AccElementAt(p);
            hit->lVal = element > 0 ? IdOfElement(element) : CHILDID_SELF;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        return Guard([&] {
            int e = Element(child);
            if (e < 0) return Forward(child, [&](IAccessible* a) { return a->accDoDefaultAction(Self()); });
            if (FSource->AccDefaultAction(e).empty()) return DISP_E_MEMBERNOTFOUND;
            // Run after this call returned: the action may open a modal window.
            std::shared_ptr<std::atomic<bool>> alive = FAlive;
            IAccessibleSource* source = FSource;
            TThread::Queue([alive, source, e] {
                if (*alive) source->AccDoDefaultAction(e);
            });
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    // Wraps the calls that use FSource: body runs only while it is set, and an exception becomes
    // E_FAIL because none may cross the COM boundary.
    template <typename F>
    HRESULT Guard(F&& body) noexcept
    {
        if (!FSource) return RPC_E_DISCONNECTED;
        try {
            return body();
        } catch (...) {
            return E_FAIL;
        }
    }

    // The child ids: the simple elements 1..n, then the child controls; or the child controls
    // first when the source asks for its elements after them.
    long IdOfElement(int element) const
    {
        return FSource->AccElementsAfterChildren() ? FSource->AccChildCount() + element : element;
    }
    long IdOfChild(int index) const
    {
        return (FSource->AccElementsAfterChildren() ? 0 : FSource->AccElementCount()) + 1 + index;
    }
    // The simple element of a child id (1..n), or 0.
    int ElementOfId(long id) const
    {
        const long element = FSource->AccElementsAfterChildren() ? id - FSource->AccChildCount() : id;
        return element >= 1 && element <= FSource->AccElementCount() && id >= 1 ? int(element) : 0;
    }

    // 0 for the control, 1..n for a simple element, -1 for a child control (or an unknown id).
    int Element(const VARIANT& child) const
    {
        long id = ChildId(child);
        if (id == CHILDID_SELF) return 0;
        if (const int e = ElementOfId(id)) return e;
        return -1;
    }

    // The child control of a child id: the index among the source's children, or -1.
    int ChildIndex(long id) const
    {
        if (id < 1 || ElementOfId(id) > 0) return -1;
        const long index = id - IdOfChild(0);
        if (index < 0 || index >= FSource->AccChildCount()) return -1;
        return int(index);
    }

    IAccessibleSource* ChildSource(long id) const
    {
        const int index = ChildIndex(id);
        return index < 0 ? nullptr : FSource->AccChild(index);
    }

    // The window of a child control: its source's, or the plain window's.
    HWND ChildWindow(long id) const
    {
        const int index = ChildIndex(id);
        if (index < 0) return nullptr;
        if (IAccessibleSource* c = FSource->AccChild(index)) return c->AccWindow();
        return FSource->AccChildWindow(index);
    }

    // The object of a child control, with a reference for the caller: its source's, or the
    // system's object of a plain window; null when there is none.
    IAccessible* ChildObject(long id) const
    {
        const int index = ChildIndex(id);
        if (index < 0) return nullptr;
        if (IAccessibleSource* c = FSource->AccChild(index)) {
            IAccessible* object = c->Accessible().Object();
            object->AddRef();
            return object;
        }
        HWND window = FSource->AccChildWindow(index);
        IAccessible* object = nullptr;
        if (!window || FAILED(AccessibleObjectFromWindow(window, DWORD(OBJID_WINDOW), AccessibleInterfaceId,
                                                         reinterpret_cast<void**>(&object))))
            return nullptr;
        return object;
    }

    // A child id as a VARIANT: a simple element by its id, a child control by its object.
    HRESULT Child(long id, VARIANT* out)
    {
        if (ElementOfId(id) > 0) {
            out->vt = VT_I4;
            out->lVal = id;
            return S_OK;
        }
        IAccessible* object = ChildObject(id);
        if (!object) return S_FALSE;
        out->vt = VT_DISPATCH;
        out->pdispVal = object;
        return S_OK;
    }

    // A question about a child control asked of its parent, by child id: its own object answers.
    template <typename F>
    HRESULT Forward(const VARIANT& child, F&& ask)
    {
        IAccessible* object = ChildObject(ChildId(child));
        if (!object) return E_INVALIDARG;
        const HRESULT result = ask(object);
        object->Release();
        return result;
    }

    template <typename F>
    HRESULT Text(const VARIANT& child, BSTR* out, F&& text)
    {
        return Guard([&] {
            if (!out) return E_POINTER;
            *out = nullptr;
            int e = Element(child);
            if (e < 0) {
                IAccessibleSource* c = ChildSource(ChildId(child));
                if (!c) return ChildWindow(ChildId(child)) ? S_FALSE : E_INVALIDARG;
                std::wstring value = text(*c, 0);
                if (value.empty()) return S_FALSE;
                *out = ToBstr(value);
                return S_OK;
            }
            std::wstring value = text(*FSource, e);
            if (value.empty()) return S_FALSE;
            *out = ToBstr(value);
            return *out ? S_OK : E_OUTOFMEMORY;
        });
    }

    // VT_I4 with CHILDID_SELF is the form in which a COM object is asked about itself; it needs no
    // VariantClear.
    static VARIANT Self() noexcept
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = CHILDID_SELF;
        return v;
    }

    // Not owned; null once Disconnect has run.
    IAccessibleSource* FSource;
    // Shared with queued default actions, so it lives as long as the last of them even if this
    // object is gone.
    std::shared_ptr<std::atomic<bool>> FAlive = std::make_shared<std::atomic<bool>>(true);
    std::atomic<ULONG> FRefs{1};
};

TAccessible::TAccessible(IAccessibleSource& source) noexcept : FSource(&source) {}

// Covers an owner that did not disconnect earlier; after an earlier Disconnect this does nothing.
TAccessible::~TAccessible()
{
    Disconnect();
}

// Returns the pointer without adding a reference; whoever passes it on to a client calls AddRef
// first.
IAccessible* TAccessible::Object()
{
    if (!FObject) FObject = new TAccessibleObject(FSource);
    return FObject;
}

// Both ids are compared as 32-bit values, because OBJID_CLIENT is negative and may arrive in a
// 64-bit lParam with or without sign extension.
LRESULT TAccessible::HandleGetObject(WPARAM wParam, LPARAM lParam)
{
    if (static_cast<LONG>(lParam) != static_cast<LONG>(OBJID_CLIENT) || !FSource) return 0;
    return LresultFromObject(AccessibleInterfaceId, wParam, Object());
}

void TAccessible::Notify(DWORD event, int element) const noexcept
{
    if (FSource) NotifyWindow(FSource->AccWindow(), event, element);
}

void TAccessible::NotifyWindow(HWND window, DWORD event, int element) noexcept
{
    if (window) NotifyWinEvent(event, window, OBJID_CLIENT, element);
}

// The source is detached first, so a call that still gets through is refused by Guard. Our
// reference goes last; the object deletes itself then, or when a remaining holder releases it.
// Setting FObject to null makes a second call harmless.
void TAccessible::Disconnect() noexcept
{
    if (!FObject) return;
    FObject->Disconnect();
    // Stubs that other processes hold are cut off; their next call fails cleanly.
    CoDisconnectObject(FObject, 0);
    FObject->Release();
    FObject = nullptr;
}

} // namespace Platform
