// Owners for every kind of Win32 handle the program holds. Each wrapper is move-only: a copy
// would free the handle twice. Get() lends the handle; Release() gives up ownership.
#pragma once
#include <utility>
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

namespace Platform {

// The traits give the value that means "nothing held" and the call that frees a handle. Wrappers
// with different traits are different types even when T is the same, so a FindHandle cannot be
// moved into a FileHandle and closed with the wrong call.
template <typename T, typename Traits>
class UniqueHandle {
public:
    UniqueHandle() noexcept = default;
    explicit UniqueHandle(T handle) noexcept : FHandle(handle) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    // Release() leaves the source holding the invalid value, so its destructor closes nothing.
    UniqueHandle(UniqueHandle&& other) noexcept : FHandle(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        // The argument is evaluated first: the source is already empty when the old handle here is
        // closed.
        if (this != &other) Reset(other.Release());
        return *this;
    }
    ~UniqueHandle() { Reset(); }

    T Get() const noexcept { return FHandle; }
    // Only the traits' own invalid value counts as empty. A null stored in a FileHandle would be
    // valid here and be passed to CloseHandle.
    bool Valid() const noexcept { return FHandle != Traits::Invalid(); }
    explicit operator bool() const noexcept { return Valid(); }
    T Release() noexcept { return std::exchange(FHandle, Traits::Invalid()); }
    // Closes what is held, then takes the new handle. Do not pass the handle already held: it
    // would be closed and then kept.
    void Reset(T handle = Traits::Invalid()) noexcept
    {
        if (Valid()) Traits::Close(FHandle);
        FHandle = handle;
    }
    // For out-parameters of API calls: frees what is held and lends the slot.
    T* Put() noexcept { Reset(); return &FHandle; }

private:
    T FHandle = Traits::Invalid();
};

struct KernelHandleTraits {            // processes, threads, events: invalid is null
    static HANDLE Invalid() noexcept { return nullptr; }
    static void Close(HANDLE h) noexcept { CloseHandle(h); }
};
struct FileHandleTraits {              // CreateFile, CreateToolhelp32Snapshot: invalid is -1
    static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept { CloseHandle(h); }
};
// Search handles from FindFirstFile must be closed with FindClose; CloseHandle is the wrong call
// for them.
struct FindHandleTraits {
    static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept { FindClose(h); }
};
struct RegKeyTraits {
    static HKEY Invalid() noexcept { return nullptr; }
    static void Close(HKEY h) noexcept { RegCloseKey(h); }
};
// FreeLibrary drops one reference, so hold only modules obtained with LoadLibrary. GetModuleHandle
// adds no reference, and wrapping its result would drop one that belongs to someone else.
struct ModuleTraits {
    static HMODULE Invalid() noexcept { return nullptr; }
    static void Close(HMODULE h) noexcept { FreeLibrary(h); }
};
// DeleteObject fails for a pen, brush, font or bitmap still selected into a DC, so select the old
// object back before the owner goes.
template <typename G>
struct GdiObjectTraits {
    static G Invalid() noexcept { return nullptr; }
    static void Close(G h) noexcept { DeleteObject(h); }
};
// For DCs that were created; one lent by GetDC goes back through ReleaseDC, as WindowDC does.
struct MemoryDCTraits {                // CreateCompatibleDC
    static HDC Invalid() noexcept { return nullptr; }
    static void Close(HDC h) noexcept { DeleteDC(h); }
};
// Not for shared icons such as those LoadIcon returns, which must not be destroyed.
struct IconTraits {
    static HICON Invalid() noexcept { return nullptr; }
    static void Close(HICON h) noexcept { DestroyIcon(h); }
};
// DestroyWindow works only on the thread that created the window, so the owner must be reset or
// destroyed there.
struct WindowTraits {
    static HWND Invalid() noexcept { return nullptr; }
    static void Close(HWND h) noexcept { DestroyWindow(h); }
};
struct HookTraits {                    // SetWindowsHookEx
    static HHOOK Invalid() noexcept { return nullptr; }
    static void Close(HHOOK h) noexcept { UnhookWindowsHookEx(h); }
};

struct LocalMemoryTraits {             // memory a Win32 call allocated with LocalAlloc for the caller
    static HLOCAL Invalid() noexcept { return nullptr; }
    static void Close(HLOCAL h) noexcept { LocalFree(h); }
};

struct TaskMemoryTraits {              // memory a COM or shell call allocated with CoTaskMemAlloc for the caller
    static void* Invalid() noexcept { return nullptr; }
    static void Close(void* p) noexcept { CoTaskMemFree(p); }
};

struct BStringTraits {                 // a BSTR a COM call allocated for the caller
    static BSTR Invalid() noexcept { return nullptr; }
    static void Close(BSTR s) noexcept { SysFreeString(s); }
};

using KernelHandle = UniqueHandle<HANDLE, KernelHandleTraits>;
using FileHandle = UniqueHandle<HANDLE, FileHandleTraits>;
using FindHandle = UniqueHandle<HANDLE, FindHandleTraits>;
using RegKey = UniqueHandle<HKEY, RegKeyTraits>;
using ModuleHandle = UniqueHandle<HMODULE, ModuleTraits>;
using GdiObject = UniqueHandle<HGDIOBJ, GdiObjectTraits<HGDIOBJ>>;
using FontHandle = UniqueHandle<HFONT, GdiObjectTraits<HFONT>>;
using BitmapHandle = UniqueHandle<HBITMAP, GdiObjectTraits<HBITMAP>>;
using BrushHandle = UniqueHandle<HBRUSH, GdiObjectTraits<HBRUSH>>;
using PenHandle = UniqueHandle<HPEN, GdiObjectTraits<HPEN>>;
using RegionHandle = UniqueHandle<HRGN, GdiObjectTraits<HRGN>>;
using MemoryDC = UniqueHandle<HDC, MemoryDCTraits>;
using IconHandle = UniqueHandle<HICON, IconTraits>;
using WindowHandle = UniqueHandle<HWND, WindowTraits>;
using HookHandle = UniqueHandle<HHOOK, HookTraits>;
using BString = UniqueHandle<BSTR, BStringTraits>;
using LocalMemory = UniqueHandle<HLOCAL, LocalMemoryTraits>;
using TaskMemory = UniqueHandle<void*, TaskMemoryTraits>;

// A DC lent by GetDC / GetWindowDC, given back with ReleaseDC.
class WindowDC {
public:
    // A null window gives the DC of the whole screen.
    explicit WindowDC(HWND window) noexcept : FWindow(window), FDC(GetDC(window)) {}
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    // ReleaseDC must run on the thread that called GetDC, so keep the guard on one thread.
    ~WindowDC() { if (FDC) ReleaseDC(FWindow, FDC); }
    HDC Get() const noexcept { return FDC; }

private:
    HWND FWindow;
    HDC FDC;
};

// The DC of a WM_PAINT: BeginPaint in the constructor, EndPaint in the destructor.
class PaintDC {
public:
    // Make this only while handling WM_PAINT. BeginPaint validates the update region; without it
    // Windows would go on sending WM_PAINT.
    explicit PaintDC(HWND window) noexcept : FWindow(window) { FDC = BeginPaint(window, &FPaint); }
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;
    ~PaintDC() { EndPaint(FWindow, &FPaint); }
    HDC Get() const noexcept { return FDC; }
    // The part that needs painting, in client coordinates.
    const RECT& Area() const noexcept { return FPaint.rcPaint; }

private:
    HWND FWindow;
    PAINTSTRUCT FPaint{};
    HDC FDC;
};

// SaveDC / RestoreDC around drawing that changes a DC's state.
class SavedDC {
public:
    explicit SavedDC(HDC dc) noexcept : FDC(dc), FState(SaveDC(dc)) {}
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;
    // SaveDC returns 0 on failure, and then nothing is restored. Restoring by level also drops
    // later saves: with FState 1 and a nested save left at level 2, both are popped.
    ~SavedDC() { if (FState) RestoreDC(FDC, FState); }

private:
    HDC FDC;
    int FState;
};

// After SetClipboardData succeeds, call Release() on the owner; otherwise it frees memory that now
// belongs to the system.
struct GlobalMemoryTraits {            // GlobalAlloc; ownership passes to the clipboard on success
    static HGLOBAL Invalid() noexcept { return nullptr; }
    static void Close(HGLOBAL h) noexcept { GlobalFree(h); }
};
using GlobalMemory = UniqueHandle<HGLOBAL, GlobalMemoryTraits>;

// GlobalLock for the lifetime of the guard.
class GlobalLockGuard {
public:
    explicit GlobalLockGuard(HGLOBAL memory) noexcept : FMemory(memory), FData(GlobalLock(memory)) {}
    GlobalLockGuard(const GlobalLockGuard&) = delete;
    GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;
    // The lock must end before the memory is freed, so declare the guard after the GlobalMemory it
    // locks: locals are destroyed in reverse order.
    ~GlobalLockGuard() { if (FData) GlobalUnlock(FMemory); }
    void* Get() const noexcept { return FData; }

private:
    HGLOBAL FMemory;
    void* FData;
};

struct FontResourceTraits {            // AddFontMemResourceEx
    static HANDLE Invalid() noexcept { return nullptr; }
    static void Close(HANDLE h) noexcept { RemoveFontMemResourceEx(h); }
};
using FontResource = UniqueHandle<HANDLE, FontResourceTraits>;

// Selects an object into a DC for the lifetime of the guard and restores the previous one.
class SelectGuard {
public:
    // Meant for pens, brushes, fonts and bitmaps. For a region SelectObject returns a complexity
    // code instead of the previous object, which could not be selected back.
    SelectGuard(HDC dc, HGDIOBJ object) noexcept : FDC(dc), FOld(SelectObject(dc, object)) {}
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;
    // Declare the guard after the owner of the selected object, so that the object is out of the
    // DC before it is deleted. A failed selection gives null and nothing is undone.
    ~SelectGuard() { if (FOld) SelectObject(FDC, FOld); }

private:
    HDC FDC;
    HGDIOBJ FOld;
};

// A counted COM interface pointer.
template <typename I>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    // The reference moves with the pointer, so no AddRef or Release is needed.
    ComPtr(ComPtr&& other) noexcept : FPtr(std::exchange(other.FPtr, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        // Without the self check, Reset() would release the reference and the pointer would end up
        // null.
        if (this != &other) { Reset(); FPtr = std::exchange(other.FPtr, nullptr); }
        return *this;
    }
    ~ComPtr() { Reset(); }
    I* Get() const noexcept { return FPtr; }
    I* operator->() const noexcept { return FPtr; }
    explicit operator bool() const noexcept { return FPtr != nullptr; }
    // For calls that return an interface already counted for the caller. The old reference is
    // released first, since the call overwrites the slot.
    I** Put() noexcept { Reset(); return &FPtr; }
    void** PutVoid() noexcept { return reinterpret_cast<void**>(Put()); }
    void Reset() noexcept { if (FPtr) { FPtr->Release(); FPtr = nullptr; } }
    // Asks the object for another interface. The result holds its own reference, independent of
    // this pointer; it is empty when this pointer is null or the interface is not supported, so
    // test it before use.
    template <typename J>
    ComPtr<J> As() const noexcept
    {
        ComPtr<J> out;
        if (FPtr) FPtr->QueryInterface(__uuidof(J), out.PutVoid());
        return out;
    }

private:
    I* FPtr = nullptr;
};

// CoInitializeEx for the lifetime of the guard, undone only when it succeeded.
class ComScope {
public:
    // S_FALSE, meaning COM was already initialised on this thread, counts as success and needs its
    // own CoUninitialize. A thread already in another model gives a failure code, which must not
    // be balanced.
    explicit ComScope(DWORD model = COINIT_APARTMENTTHREADED) noexcept
        : FOk(SUCCEEDED(CoInitializeEx(nullptr, model))) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    // Must run on the thread that made the guard. Declare interface pointers after it so that they
    // are released while COM is still up.
    ~ComScope() { if (FOk) CoUninitialize(); }

private:
    bool FOk;
};

} // namespace Platform
