#include "Hints.h"
#include <algorithm>
#include <windowsx.h>
#include "Application.h"

namespace Platform {

// ---- the window ----

const TClassInfo& THintWindow::StaticClassInfo()
{
    static const TClassInfo info(L"THintWindow", &TCustomControl::StaticClassInfo(), {});
    return info;
}

// Starts invisible because measuring needs a window handle before there is anything to show. The
// system colours are read here once, as plain RGB values.
THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner)
{
    SetVisible(false);
    SetColor(TColor(GetSysColor(COLOR_INFOBK)));
    Font()->SetColor(TColor(GetSysColor(COLOR_INFOTEXT)));
}

void THintWindow::CreateParams(TCreateParams& p)
{
    TCustomControl::CreateParams(p);
    // Replaces the styles the base class chose: a popup without a parent is not clipped to a form
    // and can reach past its edge.
    p.Style = WS_POPUP | WS_BORDER;
    p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    p.WndParent = nullptr;
    p.ClassStyle = CS_SAVEBITS | CS_DROPSHADOW;
}

void THintWindow::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_NCHITTEST:
        // The pointer goes through to what lies below: the hint never gets the mouse.
        m.Result = HTTRANSPARENT;
        return;
    case WM_MOUSEACTIVATE:
        m.Result = MA_NOACTIVATE;
        return;
    case WM_NCPAINT:
        NCPaint();
        m.Result = 0;
        return;
    default:
        TCustomControl::WndProc(m);
    }
}

void THintWindow::NCPaint()
{
    // A wParam of 1 asks for the whole frame to be drawn, not just an update region.
    if (HandleAllocated()) DefWindowProcW(Handle(), WM_NCPAINT, 1, 0);
}

RECT THintWindow::MeasureHintText(int MaxWidth, const std::wstring& AHint)
{
    // Measured on the window's own surface: it is made (hidden) when it does not exist yet.
    HandleNeeded();
    TCanvas& c = Canvas();
    c.Font().Assign(*Font());
    RECT r{0, 0, MaxWidth, 0};
    // DT_CALCRECT draws nothing: it sets the height for the wrapped lines and narrows the width to
    // the text. DT_NOPREFIX keeps "&" as a character.
    c.TextRect(r, AHint, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return r;
}

RECT THintWindow::CalcHintRect(int MaxWidth, const std::wstring& AHint)
{
    RECT r = MeasureHintText(MaxWidth, AHint);
    // Room for border and margins. Text of 100 x 15 gives a window of 106 x 19; a 1-pixel border
    // leaves 104 x 17 inside, and the InflateRect in Paint brings that back to 100 x 15. Change
    // these numbers together.
    r.right += 6;
    r.bottom += 4;
    return r;
}

void THintWindow::Paint()
{
    TCanvas& c = Canvas();
    RECT r;
    GetClientRect(Handle(), &r);
    c.Brush().SetStyle(TBrushStyle::Solid);
    c.Brush().SetColor(Color());
    c.FillRect(r);
    // The same font as in MeasureHintText, so the lines wrap as measured.
    c.Font().Assign(*Font());
    c.Brush().SetStyle(TBrushStyle::Clear);
    InflateRect(&r, -2, -1);
    c.TextRect(r, Caption(), DT_WORDBREAK | DT_NOPREFIX);
}

// The text and position are set before the window becomes visible, so it does not appear at its
// old place. Invalidate covers a window that was already showing another text.
void THintWindow::ActivateHint(const RECT& rect, const std::wstring& AHint)
{
    SetCaption(AHint);
    HandleNeeded();
    SetBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    SetWindowPos(Handle(), HWND_TOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOACTIVATE);
    SetVisible(true);
    Invalidate();
}

void THintWindow::HideHint()
{
    SetVisible(false);
}

// ---- the machinery ----

namespace {
constexpr UINT_PTR ShowTimer = 1, CheckTimer = 2, HideTimer = 3;
constexpr int CheckInterval = 100;

// The control whose hint shows at a screen point over window, and that hint: the first one up
// the parent chain that has a hint there.
struct THintAt {
    TControl* Control = nullptr;
    std::wstring Hint;
};
THintAt HintAtPoint(HWND window, POINT screen)
{
    for (TControl* c = FindControl(window); c; c = c->Parent()) {
        if (c->IsDestroying() || !c->HandleAllocated()) continue;
        POINT client = screen;
        ScreenToClient(c->Handle(), &client);
        std::wstring hint = c->HintAt(client);
        if (!hint.empty()) return THintAt{c, std::move(hint)};
    }
    return {};
}

THintAt HintUnderPointer()
{
    POINT p;
    if (!GetCursorPos(&p)) return {};
    return HintAtPoint(WindowFromPoint(p), p);
}
} // namespace

struct THints::State {
    HWND Control = nullptr;            // the control the pointer rests over; not owned
    std::wstring Hint;                 // the hint it has there (a form: one per caption button)
    bool Done = false;                 // its hint was shown or dismissed: not again until it leaves
    TOwnedPtr<THintWindow> Window;
    bool WindowStale = false;          // the class changed since the window was made
    std::unique_ptr<TUtilityWindow> Timers;
};

THints::THints() : F(std::make_unique<State>()) {}
THints::~THints() = default;

void THints::SetHintWindowClass(THintWindowClass make)
{
    FMake = std::move(make);
    // The old window stays until ShowNow next needs one and replaces it.
    F->WindowStale = true;
}

THintWindow* THints::Shown() const noexcept
{
    THintWindow* w = F->Window.get();
    return w && w->HandleAllocated() && IsWindowVisible(w->Handle()) ? w : nullptr;
}

// Leaves Control and Done alone; the callers set them according to why the hint ended.
void THints::Cancel()
{
    if (F->Timers) {
        KillTimer(F->Timers->Handle(), ShowTimer);
        KillTimer(F->Timers->Handle(), CheckTimer);
        KillTimer(F->Timers->Handle(), HideTimer);
    }
    if (THintWindow* w = Shown()) w->HideHint();
}

void THints::Observe(const MSG& msg)
{
    switch (msg.message) {
    case WM_MOUSEMOVE: {
        POINT screen{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        ClientToScreen(msg.hwnd, &screen);
        const THintAt at = HintAtPoint(msg.hwnd, screen);
        HWND h = at.Control ? at.Control->Handle() : nullptr;
        if (h == F->Control && at.Hint == F->Hint) return;
        Cancel();
        F->Control = h;
        F->Hint = at.Hint;
        F->Done = false;
        if (!h) return;
        if (!F->Timers) {
            F->Timers = std::make_unique<TUtilityWindow>([this](UINT m, WPARAM w, LPARAM, LRESULT& r) {
                if (m != WM_TIMER) return false;
                r = 0;
                GuardedCall([&] {
                    if (w == ShowTimer) {
                        KillTimer(F->Timers->Handle(), ShowTimer);
                        if (StillUnderPointer() && !F->Done) ShowNow();
                    } else if (w == CheckTimer) {
                        if (!F->Control || !IsWindow(F->Control) || !StillUnderPointer()) {
                            Cancel();
                            F->Control = nullptr;
                            F->Hint.clear();
                        }
                    } else if (w == HideTimer) {
                        Cancel();
                        F->Done = true;
                    }
                });
                return true;
            });
        }
        SetTimer(F->Timers->Handle(), ShowTimer, UINT(std::max(FSettings.HintPause, 1)), nullptr);
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_MOUSEWHEEL:
        if (!F->Control) return;
        Cancel();
        F->Done = true;
        return;
    default:
        return;
    }
}

bool THints::StillUnderPointer() const
{
    const THintAt at = HintUnderPointer();
    return at.Control && at.Control->Handle() == F->Control && at.Hint == F->Hint;
}

void THints::ShowNow()
{
    const THintAt at = HintUnderPointer();
    if (!at.Control) return;
    F->Control = at.Control->Handle();
    F->Hint = at.Hint;
    const std::wstring text = at.Hint;
    if (F->WindowStale || !F->Window) {
        F->Window.reset();
        F->Window.reset(FMake ? FMake(nullptr) : new THintWindow(nullptr));
        F->WindowStale = false;
    }
    THintWindow& w = *F->Window;
    w.HandleNeeded();
    RECT r = w.CalcHintRect(FSettings.HintMaxWidth, text);
    POINT p{};
    GetCursorPos(&p);
    const int width = r.right - r.left, height = r.bottom - r.top;
    int x = p.x, y = p.y + GetSystemMetrics(SM_CYCURSOR) * 2 / 3;
    MONITORINFO mi{sizeof(mi), {}, {}, 0};
    if (GetMonitorInfoW(MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST), &mi)) {
        const RECT& a = mi.rcWork;
        x = std::max(int(a.left), std::min(x, int(a.right) - width));
        if (y + height > a.bottom) y = p.y - height - 2;
        y = std::max(int(a.top), y);
    }
    w.ActivateHint(RECT{x, y, x + width, y + height}, text);
    if (F->Timers) {
        SetTimer(F->Timers->Handle(), CheckTimer, CheckInterval, nullptr);
        SetTimer(F->Timers->Handle(), HideTimer, UINT(std::max(FSettings.HintHidePause, 1)), nullptr);
    }
}

THints& Hints()
{
    // Made on the first call and destroyed at program exit.
    static THints hints;
    return hints;
}

} // namespace Platform
