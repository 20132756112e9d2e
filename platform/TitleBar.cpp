#include "TitleBar.h"
#include <cmath>
#include <windowsx.h>
#include "Dwm.h"
#include "Forms.h"
#include "GdiPlus.h"

namespace Platform {

namespace {

// Sizes at 96 dpi, as Windows 11 draws its captions.
constexpr int CaptionButtonWidth = 46;
constexpr int GlyphSize = 10;
constexpr int IconSize = 16;
constexpr int IconLeft = 8;
constexpr int TextGap = 8;
constexpr int TextLeftWithoutIcon = 12;
constexpr int CaptionFontHeight = 12;   // Segoe UI 9 pt
// Windows' close button turns red under the mouse whatever the caption's colours.
constexpr TColor CloseHoverBackground = 0x1C2BC4;   // RGB 196, 43, 28
constexpr TColor CloseHoverGlyph = clWhite;

int Red(COLORREF c) { return GetRValue(c); }
int Green(COLORREF c) { return GetGValue(c); }
int Blue(COLORREF c) { return GetBValue(c); }

// amount / 255 of the way from colour a to colour b (system colours resolved).
TColor Mix(TColor a, TColor b, int amount)
{
    const COLORREF x = ColorToRGB(a), y = ColorToRGB(b);
    // Works per channel in whole numbers, with amount from 0 to 255. From 255 to 0 with amount 26
    // it gives 255 + 26 * -255 / 255 = 229.
    auto mix = [amount](int p, int q) { return p + amount * (q - p) / 255; };
    return TColor(RGB(mix(Red(x), Red(y)), mix(Green(x), Green(y)), mix(Blue(x), Blue(y))));
}

Gdiplus::Color GdipColor(TColor color)
{
    const COLORREF c = ColorToRGB(color);
    return Gdiplus::Color(255, BYTE(Red(c)), BYTE(Green(c)), BYTE(Blue(c)));
}

// The colours a fresh title bar has: Windows' light caption (also what SystemColors shows).
void SystemCaptionColors(TColor (&colors)[TTitleBar::ColorCount])
{
    // System colours are resolved to plain RGB here, so a filled array does not follow a later
    // change of the system's colours. The painting methods call this again each time and do follow
    // it. The index order is the one SetColorAt and the property list use.
    const TColor back = TColor(ColorToRGB(clWindow));
    const TColor text = TColor(ColorToRGB(clWindowText));
    const TColor grey = TColor(ColorToRGB(clGrayText));
    colors[0] = back;                     // background
    colors[1] = text;                     // foreground
    colors[2] = back;                     // inactive background
    colors[3] = grey;                     // inactive foreground
    colors[4] = back;                     // button background
    colors[5] = text;                     // button foreground
    colors[6] = Mix(back, text, 26);      // button hover background: about 10 % darker
    colors[7] = text;
    colors[8] = Mix(back, text, 51);      // button pressed background: about 20 % darker
    colors[9] = text;
    colors[10] = back;                    // inactive button background
    colors[11] = grey;                    // inactive button foreground
}

HICON WindowIcon(HWND window)
{
    // Asks the window first, then its class for a small icon, then for the large one; null when
    // there is none. The handle is borrowed, so callers draw with it and do not destroy it.
    auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL2, 0));
    if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM));
    if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
    return icon;
}

// The caption button glyphs of Windows 11, drawn with lines of one pixel at 96 dpi.
void DrawGlyph(HDC dc, TCaptionButton button, bool restore, const RECT& r, int size, float pen, TColor color)
{
    Gdiplus::Graphics g(dc);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    Gdiplus::Pen p(GdipColor(color), pen);
    // Centres the glyph with whole-number division, so it starts on a whole pixel: a glyph of 10
    // in a button 46 wide starts 18 from its left.
    const float x = float(r.left + (r.right - r.left - size) / 2);
    const float y = float(r.top + (r.bottom - r.top - size) / 2);
    const float s = float(size);
    // GDI+ centres a stroke on its line. Moving lines in by half the pen keeps the stroke within
    // the glyph: with size 10 and pen 1 the rectangle runs from 0.5 to 9.5 and covers exactly 0 to
    // 10.
    const float half = pen / 2;
    switch (button) {
    case TCaptionButton::Close:
        g.DrawLine(&p, x, y, x + s, y + s);
        g.DrawLine(&p, x + s, y, x, y + s);
        break;
    case TCaptionButton::Minimize:
        g.DrawLine(&p, x, y + s / 2 + half, x + s, y + s / 2 + half);
        break;
    case TCaptionButton::Maximize:
        if (restore) {
            // The front window, and the corner of the one behind it.
            const float d = std::max(2.0f, s / 5);
            // At size 10, d is 2: the front window is a 7 by 7 rectangle starting at 0.5, 2.5, and
            // the two lines show the top and right side of the other one, shifted by 2 to the
            // right and up.
            g.DrawRectangle(&p, x + half, y + d + half, s - d - pen, s - d - pen);
            g.DrawLine(&p, x + d + half, y + half, x + s - half, y + half);
            g.DrawLine(&p, x + s - half, y + half, x + s - half, y + s - d - half);
        } else {
            g.DrawRectangle(&p, x + half, y + half, s - pen, s - pen);
        }
        break;
    case TCaptionButton::None:
        break;
    }
}

} // namespace

// ---- title bar ----

const TClassInfo& TTitleBar::StaticClassInfo()
{
    using C = TTitleBar;
    // The static below takes these values on the first call only, so the property defaults stay
    // those of that moment for the whole process.
    TColor defaults[ColorCount];
    SystemCaptionColors(defaults);
    static const TClassInfo info(L"TTitleBar", &TPersistent::StaticClassInfo(), {
        Props::Boolean<C>(L"Enabled", &C::Enabled, &C::SetEnabled, false),
        Props::Component<C, TTitleBarPanel>(L"Control", &C::Control, &C::SetControl),
        Props::Integer<C>(L"Height", &C::Height, &C::SetHeight, 31),
        Props::Boolean<C>(L"SystemHeight", &C::SystemHeight, &C::SetSystemHeight, true),
        Props::Boolean<C>(L"SystemButtons", &C::SystemButtons, &C::SetSystemButtons, true),
        Props::Boolean<C>(L"SystemColors", &C::SystemColors, &C::SetSystemColors, true),
        Props::Boolean<C>(L"ShowCaption", &C::ShowCaption, &C::SetShowCaption, true),
        Props::Boolean<C>(L"ShowIcon", &C::ShowIcon, &C::SetShowIcon, true),
        Props::Color<C>(L"BackgroundColor", &C::BackgroundColor, &C::SetBackgroundColor, defaults[0]),
        Props::Color<C>(L"ForegroundColor", &C::ForegroundColor, &C::SetForegroundColor, defaults[1]),
        Props::Color<C>(L"InactiveBackgroundColor", &C::InactiveBackgroundColor, &C::SetInactiveBackgroundColor, defaults[2]),
        Props::Color<C>(L"InactiveForegroundColor", &C::InactiveForegroundColor, &C::SetInactiveForegroundColor, defaults[3]),
        Props::Color<C>(L"ButtonBackgroundColor", &C::ButtonBackgroundColor, &C::SetButtonBackgroundColor, defaults[4]),
        Props::Color<C>(L"ButtonForegroundColor", &C::ButtonForegroundColor, &C::SetButtonForegroundColor, defaults[5]),
        Props::Color<C>(L"ButtonHoverBackgroundColor", &C::ButtonHoverBackgroundColor, &C::SetButtonHoverBackgroundColor, defaults[6]),
        Props::Color<C>(L"ButtonHoverForegroundColor", &C::ButtonHoverForegroundColor, &C::SetButtonHoverForegroundColor, defaults[7]),
        Props::Color<C>(L"ButtonPressedBackgroundColor", &C::ButtonPressedBackgroundColor, &C::SetButtonPressedBackgroundColor, defaults[8]),
        Props::Color<C>(L"ButtonPressedForegroundColor", &C::ButtonPressedForegroundColor, &C::SetButtonPressedForegroundColor, defaults[9]),
        Props::Color<C>(L"ButtonInactiveBackgroundColor", &C::ButtonInactiveBackgroundColor, &C::SetButtonInactiveBackgroundColor, defaults[10]),
        Props::Color<C>(L"ButtonInactiveForegroundColor", &C::ButtonInactiveForegroundColor, &C::SetButtonInactiveForegroundColor, defaults[11]),
    });
    return info;
}

TTitleBar::TTitleBar(TForm* form) : FForm(form)
{
    // The form's own colours start equal to the system's; they are used once SystemColors is off.
    SystemCaptionColors(FColors);
}

void TTitleBar::Assign(const TPersistent& source)
{
    if (!dynamic_cast<const TTitleBar*>(&source)) RaiseCannotAssign(source);
    AssignProperties(source);
}

int TTitleBar::Scale(int value) const
{
    // Sizes at 96 dpi shown at the form's scale, rounded.
    return int(std::lround(double(value) * FForm->PixelsPerInch() / 96.0));
}

// The height is kept as a fraction at 96 dpi and rounded only on the way out, so changes of the
// form's scale do not add up rounding errors.
int TTitleBar::Height() const noexcept
{
    return int(std::lround(FDesignHeight * FForm->PixelsPerInch() / 96.0));
}

bool TTitleBar::Sizeable() const
{
    const TFormBorderStyle b = FForm->BorderStyle();
    return b == TFormBorderStyle::Sizeable || b == TFormBorderStyle::SizeToolWin;
}

// Lays out and repaints after a property change. With frame set, SWP_FRAMECHANGED makes Windows
// send WM_NCCALCSIZE, so the client area is settled before Realign uses it. PlaceControl comes
// after Realign so that its bounds are the last ones set. Nothing happens while the form is read,
// loaded or destroyed.
void TTitleBar::Changed(bool frame)
{
    if (FForm->IsReading() || FForm->IsLoading() || FForm->IsDestroying()) return;
    if (frame && FForm->HandleAllocated())
        SetWindowPos(FForm->Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    FForm->Realign();
    PlaceControl();
    Invalidate();
    if (FControl) FControl->Invalidate();
}

void TTitleBar::SetEnabled(bool on)
{
    if (on == FEnabled) return;
    if (FForm->IsReading() || FForm->IsLoading()) {
        FEnabled = on;
        return;
    }
    // The caption joins the client area (or leaves it); the client area keeps its size.
    const RECT client = FForm->ClientRect();
    FEnabled = on;
    // The buttons appear or vanish with the switch, so a hover or press from before no longer
    // means anything.
    FHot = FPressed = TCaptionButton::None;
    if (FForm->HandleAllocated() && FForm->GlassFrame()->Enabled()) FForm->GlassFrame()->Apply();
    Changed(true);
    // A maximised or minimised window keeps the place the system gave it.
    const bool placed = FForm->HandleAllocated() && (IsZoomed(FForm->Handle()) || IsIconic(FForm->Handle()));
    // The frame change above gave or took the caption's space; this resizes the window until the
    // client area has the size measured before the switch. A form without a border has no frame to
    // make up for.
    if (FForm->BorderStyle() != TFormBorderStyle::None && !placed)
        FForm->SetClientSize(client.right - client.left, client.bottom - client.top);
}

void TTitleBar::SetControl(TTitleBarPanel* panel)
{
    if (panel == FControl) return;
    // The panel is not owned. ControlDestroying clears the pointer when the panel goes away.
    FControl = panel;
    if (panel && !FForm->IsReading() && panel->Parent() != FForm && !panel->IsDestroying()) panel->SetParent(FForm);
    Changed(false);
}

void TTitleBar::ControlDestroying(TTitleBarPanel* panel) noexcept
{
    if (FControl == panel) FControl = nullptr;
}

void TTitleBar::SetHeight(int height)
{
    height = std::max(height, 0);
    // Compared in pixels at the current scale, so a value that would round to the same height
    // changes nothing.
    if (height == Height()) return;
    // Stored at 96 dpi: 31 pixels at 144 dpi become about 20.67, and Height turns that back into
    // 31.
    FDesignHeight = double(height) * 96.0 / FForm->PixelsPerInch();
    // With SystemHeight on, the value is only remembered; the bar takes it up when SystemHeight is
    // switched off.
    if (!FSystemHeight) Changed(false);
}

void TTitleBar::SetSystemHeight(bool on)
{
    if (on == FSystemHeight) return;
    FSystemHeight = on;
    Changed(false);
}

void TTitleBar::SetSystemButtons(bool on)
{
    if (on == FSystemButtons) return;
    FSystemButtons = on;
    // The glass frame's top margin depends on who draws the buttons, so it is set again before the
    // layout.
    if (FForm->HandleAllocated() && !FForm->IsReading()) FForm->GlassFrame()->Apply();
    Changed(false);
}

void TTitleBar::SetSystemColors(bool on)
{
    if (on == FSystemColors) return;
    FSystemColors = on;
    Changed(false);
}

void TTitleBar::SetShowCaption(bool on)
{
    if (on == FShowCaption) return;
    FShowCaption = on;
    Changed(false);
}

void TTitleBar::SetShowIcon(bool on)
{
    if (on == FShowIcon) return;
    FShowIcon = on;
    Changed(false);
}

// The index must lie between 0 and ColorCount - 1; it is not checked here. A colour changes no
// sizes, so this repaints without a new layout.
void TTitleBar::SetColorAt(int index, TColor color)
{
    if (FColors[index] == color) return;
    FColors[index] = color;
    if (FForm->IsReading() || FForm->IsLoading()) return;
    Invalidate();
    if (FControl) FControl->Invalidate();
}

// Gets the height from the system by growing an empty rectangle to a window frame: the top edge
// moves up by frame plus caption, so a top of -31 means 31 pixels. Before the window exists the
// style is put together from the border style.
int TTitleBar::SystemCaptionHeight() const
{
    DWORD style = WS_CAPTION, ex = 0;
    if (FForm->HandleAllocated()) {
        style = DWORD(GetWindowLongPtrW(FForm->Handle(), GWL_STYLE));
        ex = DWORD(GetWindowLongPtrW(FForm->Handle(), GWL_EXSTYLE));
    } else if (Sizeable()) {
        style |= WS_THICKFRAME;
    }
    // A window without the caption bit would give only the border, so the bit is always added for
    // the measurement.
    style |= WS_CAPTION;
    // The caption and the frame above it, as the system frame would have them.
    RECT r{0, 0, 0, 0};
    AdjustWindowRectEx(&r, style & ~DWORD(WS_MAXIMIZE | WS_MINIMIZE), FALSE, ex);
    return -r.top;
}

int TTitleBar::CurrentHeight() const
{
    // A disabled bar takes no space; Paint then draws nothing and PaintCaption is not reached from
    // it.
    if (!FEnabled) return 0;
    return FSystemHeight ? SystemCaptionHeight() : Height();
}

// Says how much of each side of the window the system frame keeps. AdjustWindowRectEx may turn the
// empty rectangle into {-8, -31, 8, 8}. Maximised, that gives 8 on all four sides; the top uses
// the bottom border because r.top includes the caption. Otherwise, with composition, it gives 8,
// 0, 8, 8, and the caption's space falls to the client area.
RECT TTitleBar::FrameInsets(DWORD style, DWORD exStyle, bool maximized) const
{
    RECT r{0, 0, 0, 0};
    AdjustWindowRectEx(&r, style & ~DWORD(WS_MAXIMIZE | WS_MINIMIZE), FALSE, exStyle);
    // A maximised window's frame lies off the screen: the client area stays inside it.
    if (maximized) return RECT{-r.left, r.bottom, r.right, r.bottom};
    // With composition the side and bottom borders stay the system's (its sizing edges and the
    // frame's shadow); the top one goes. Without it the system would draw a classic frame
    // there, so the client area takes the whole window and the title bar sizes it itself.
    if (!Dwm::CompositionEnabled()) return RECT{0, 0, 0, 0};
    return RECT{-r.left, 0, r.right, r.bottom};
}

bool TTitleBar::SystemButtonsShown() const
{
    // Without composition the window manager draws no buttons on the client area, so the bar falls
    // back to drawing its own.
    return FEnabled && FSystemButtons && Dwm::CompositionEnabled();
}

// Lists the buttons the bar draws itself, from left to right; ButtonRect derives positions from
// this order. The list is empty when the system draws the buttons, and so ButtonAt then finds
// none.
std::vector<TCaptionButton> TTitleBar::VisibleButtons() const
{
    std::vector<TCaptionButton> buttons;
    if (!FEnabled || SystemButtonsShown()) return buttons;
    const TFormBorderStyle b = FForm->BorderStyle();
    const TBorderIcons icons = FForm->BorderIcons();
    if (b == TFormBorderStyle::None || !(icons & biSystemMenu)) return buttons;
    const bool boxes = b == TFormBorderStyle::Single || b == TFormBorderStyle::Sizeable;
    // Windows shows both boxes when either is wanted, the other one grey.
    if (boxes && (icons & (biMinimize | biMaximize))) {
        buttons.push_back(TCaptionButton::Minimize);
        buttons.push_back(TCaptionButton::Maximize);
    }
    buttons.push_back(TCaptionButton::Close);
    return buttons;
}

// Tells whether a button reacts, not whether it shows: with only biMinimize set, Maximize is still
// drawn but disabled.
bool TTitleBar::ButtonEnabled(TCaptionButton button) const
{
    const TBorderIcons icons = FForm->BorderIcons();
    switch (button) {
    case TCaptionButton::Minimize: return (icons & biMinimize) != 0;
    case TCaptionButton::Maximize: return (icons & biMaximize) != 0;
    case TCaptionButton::Close: return (icons & biSystemMenu) != 0;
    default: return false;
    }
}

int TTitleBar::ButtonsWidth() const
{
    // Room for three buttons is kept whatever the border icons say, 138 pixels at 96 dpi.
    if (SystemButtonsShown()) return 3 * Scale(CaptionButtonWidth);   // what the system draws
    return int(VisibleButtons().size()) * Scale(CaptionButtonWidth);
}

RECT TTitleBar::ButtonRect(TCaptionButton button) const
{
    const std::vector<TCaptionButton> buttons = VisibleButtons();
    auto it = std::find(buttons.begin(), buttons.end(), button);
    // A button that is not shown gets an empty rectangle, which no point hits and whose
    // invalidation repaints nothing. SetHot relies on this when it passes None.
    if (it == buttons.end() || button == TCaptionButton::None) return RECT{0, 0, 0, 0};
    const RECT client = FForm->ClientRect();
    const int w = Scale(CaptionButtonWidth);
    // Counts from the right edge. In a client area 800 wide with three buttons of 46, Minimize has
    // fromRight 3, so its right side is 800 - 2 * 46 = 708 and it covers 662 to 708.
    const int fromRight = int(buttons.end() - it);   // the last one is at the right edge
    const int right = client.right - (fromRight - 1) * w;
    return RECT{right - w, 0, right, CurrentHeight()};
}

TCaptionButton TTitleBar::ButtonAt(POINT p) const
{
    for (TCaptionButton b : VisibleButtons()) {
        const RECT r = ButtonRect(b);
        if (PtInRect(&r, p)) return b;
    }
    return TCaptionButton::None;
}

// The order of the tests matters. A disabled button never lights up; a pressed one falls back to
// Hover while the mouse is off it; and as long as one button is pressed, the others do not react
// to the mouse.
TCaptionButtonState TTitleBar::ButtonState(TCaptionButton button) const
{
    if (!ButtonEnabled(button)) return TCaptionButtonState::Disabled;
    if (FPressed == button) return FHot == button ? TCaptionButtonState::Pressed : TCaptionButtonState::Hover;
    if (FPressed == TCaptionButton::None && FHot == button) return TCaptionButtonState::Hover;
    return FActive ? TCaptionButtonState::Normal : TCaptionButtonState::Inactive;
}

std::wstring TTitleBar::ButtonName(TCaptionButton button) const
{
    if (button == TCaptionButton::None) return {};
    if (button == TCaptionButton::Maximize && FForm->HandleAllocated() && IsZoomed(FForm->Handle())) return L"Restore";
    return FButtonNames[int(button) - 1];
}

void TTitleBar::SetButtonName(TCaptionButton button, const std::wstring& name)
{
    if (button != TCaptionButton::None) FButtonNames[int(button) - 1] = name;
}

void TTitleBar::Press(TCaptionButton button)
{
    if (button != TCaptionButton::None && ButtonEnabled(button) && FForm->HandleAllocated()) Execute(button);
}

// With SystemColors on, the colours are fetched anew at each call, so a repaint picks up changed
// system colours without any stored state.
TColor TTitleBar::CurrentBackground() const
{
    TColor system[ColorCount];
    SystemCaptionColors(system);
    const TColor* c = FSystemColors ? system : FColors;
    return FActive ? c[0] : c[2];
}

TColor TTitleBar::CurrentForeground() const
{
    TColor system[ColorCount];
    SystemCaptionColors(system);
    const TColor* c = FSystemColors ? system : FColors;
    return FActive ? c[1] : c[3];
}

// Picks a pair of colours for one button. The red applies only to Close; the panel passes None for
// its custom buttons and so gets the ordinary hover and pressed colours. On a white button
// background the pressed red channel is 196 + 26 * (255 - 196) / 255 = 202.
void TTitleBar::ButtonColors(TCaptionButton button, TCaptionButtonState state, TColor& background, TColor& glyph) const
{
    TColor system[ColorCount];
    SystemCaptionColors(system);
    const TColor* c = FSystemColors ? system : FColors;
    switch (state) {
    case TCaptionButtonState::Hover:
        background = button == TCaptionButton::Close ? CloseHoverBackground : c[6];
        glyph = button == TCaptionButton::Close ? CloseHoverGlyph : c[7];
        break;
    case TCaptionButtonState::Pressed:
        // Windows' pressed close button is its red at 90 % over the caption.
        background = button == TCaptionButton::Close ? Mix(CloseHoverBackground, c[4], 26) : c[8];
        glyph = button == TCaptionButton::Close ? CloseHoverGlyph : c[9];
        break;
    case TCaptionButtonState::Inactive:
        background = c[10];
        glyph = c[11];
        break;
    case TCaptionButtonState::Disabled:
        // Disabled buttons follow the window's activity in their background only; the glyph takes
        // the inactive colour either way.
        background = FActive ? c[4] : c[10];
        glyph = c[11];
        break;
    case TCaptionButtonState::Normal:
        background = c[4];
        glyph = c[5];
        break;
    }
}

// Turns a client point into a hit-test code. The sizing edges are tested before the buttons, so
// the topmost pixels of a button resize the window instead of pressing it. A maximised window has
// no sizing edges, and its buttons react up to the very top.
int TTitleBar::HitTest(POINT p) const
{
    const RECT client = FForm->ClientRect();
    if (!PtInRect(&client, p)) return HTNOWHERE;
    if (!FEnabled) return HTCLIENT;
    const bool zoomed = FForm->HandleAllocated() && IsZoomed(FForm->Handle());
    if (Sizeable() && !zoomed) {
        // The top edge sizes the window; without system borders (no composition) the other
        // edges do too.
        const bool allEdges = !Dwm::CompositionEnabled();
        const int edge = GetSystemMetrics(SM_CYSIZEFRAME) + (allEdges ? GetSystemMetrics(SM_CXPADDEDBORDER) : 0);
        // Corners reach twice as far along an edge as the edge is deep, which makes them easier to
        // grab. With an edge of 4, the point 5, 2 lies in the top strip and within 8 of the left
        // side, so it gives HTTOPLEFT.
        const int corner = 2 * edge;
        const bool top = p.y < edge, bottom = allEdges && p.y >= client.bottom - edge;
        const bool left = allEdges ? p.x < edge : (top && p.x < corner);
        const bool right = allEdges ? p.x >= client.right - edge : (top && p.x >= client.right - corner);
        const bool nearTop = allEdges && p.y < corner, nearBottom = allEdges && p.y >= client.bottom - corner;
        const bool nearLeft = p.x < corner, nearRight = p.x >= client.right - corner;
        if (top) return nearLeft ? HTTOPLEFT : nearRight ? HTTOPRIGHT : HTTOP;
        if (bottom) return nearLeft ? HTBOTTOMLEFT : nearRight ? HTBOTTOMRIGHT : HTBOTTOM;
        if (left) return nearTop ? HTTOPLEFT : nearBottom ? HTBOTTOMLEFT : HTLEFT;
        if (right) return nearTop ? HTTOPRIGHT : nearBottom ? HTBOTTOMRIGHT : HTRIGHT;
    }
    if (p.y >= CurrentHeight()) return HTCLIENT;
    // HTCLIENT makes Windows send ordinary mouse messages for the buttons, which HandleMessage
    // needs. HTCAPTION leaves dragging and double-clicking to the system.
    if (ButtonAt(p) != TCaptionButton::None) return HTCLIENT;   // tracked by the title bar
    return HTCAPTION;
}

// ---- drawing ----

void TTitleBar::Invalidate() const
{
    if (!FEnabled || !FForm->HandleAllocated()) return;
    const RECT client = FForm->ClientRect();
    const RECT strip{0, 0, client.right, CurrentHeight()};
    // The background is not erased first, because Paint fills the whole strip and erasing would
    // only flicker.
    InvalidateRect(FForm->Handle(), &strip, FALSE);
}

void TTitleBar::PaintCaption(TCanvas& canvas, const RECT& area) const
{
    const int h = area.bottom - area.top;
    int x = area.left + Scale(TextLeftWithoutIcon);
    if (FShowIcon && FForm->HandleAllocated()) {
        const int s = Scale(IconSize);
        if (HICON icon = WindowIcon(FForm->Handle())) {
            DrawIconEx(canvas.Handle(), area.left + Scale(IconLeft), area.top + (h - s) / 2, icon, s, s, 0, nullptr,
                       DI_NORMAL);
        }
        x = area.left + Scale(IconLeft) + s + Scale(TextGap);
    }
    if (FShowCaption && !FForm->Caption().empty()) {
        canvas.Font().SetName(L"Segoe UI");
        canvas.Font().SetHeight(ScaleFontHeight(-CaptionFontHeight, FForm->PixelsPerInch() / 96.0));
        canvas.Font().SetStyle(0);
        canvas.Font().SetColor(CurrentForeground());
        RECT r{x, area.top, area.right - Scale(TextGap), area.bottom};
        if (r.right > r.left)
            canvas.TextRect(r, FForm->Caption(), DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
}

void TTitleBar::Paint(TCanvas& canvas) const
{
    const int h = CurrentHeight();
    if (h <= 0) return;
    const RECT client = FForm->ClientRect();
    canvas.Brush().SetStyle(TBrushStyle::Solid);
    canvas.Brush().SetColor(CurrentBackground());
    canvas.FillRect(RECT{0, 0, client.right, h});
    // A visible panel paints the caption itself, so the bar leaves out the icon and text under it.
    if (!FControl || !FControl->Visible()) PaintCaption(canvas, RECT{0, 0, client.right - ButtonsWidth(), h});
    if (SystemButtonsShown()) {
        // The window manager draws its buttons on the glass there.
        canvas.Brush().SetColor(clBlack);
        // GDI writes black with an alpha of 0, which counts as transparent where the frame is
        // extended. Any other colour would cover the system's buttons.
        canvas.FillRect(RECT{client.right - ButtonsWidth(), 0, client.right, h});
        return;
    }
    const bool zoomed = FForm->HandleAllocated() && IsZoomed(FForm->Handle());
    // One pixel at 96 dpi and never thinner; at 144 dpi 1.5 rounds to 2.
    const float pen = float(std::max(1, Scale(1)));
    for (TCaptionButton b : VisibleButtons()) {
        const RECT r = ButtonRect(b);
        TColor back, glyph;
        ButtonColors(b, ButtonState(b), back, glyph);
        canvas.Brush().SetColor(back);
        canvas.FillRect(r);
        DrawGlyph(canvas.Handle(), b, zoomed, r, Scale(GlyphSize), pen, glyph);
    }
}

// ---- the form's messages ----

void TTitleBar::SetHot(TCaptionButton button)
{
    if (button == FHot) return;
    // Both rectangles are invalidated, so the old button loses its highlight in the same repaint
    // that gives it to the new one.
    const RECT before = ButtonRect(FHot), after = ButtonRect(button);
    FHot = button;
    if (FForm->HandleAllocated()) {
        InvalidateRect(FForm->Handle(), &before, FALSE);
        InvalidateRect(FForm->Handle(), &after, FALSE);
    }
}

// Sends the commands a system caption would send, so the form's handling of WM_SYSCOMMAND applies
// to these buttons too. Maximize becomes restore when the window is already maximised.
void TTitleBar::Execute(TCaptionButton button)
{
    HWND h = FForm->Handle();
    switch (button) {
    case TCaptionButton::Close: SendMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case TCaptionButton::Minimize: SendMessageW(h, WM_SYSCOMMAND, SC_MINIMIZE, 0); break;
    case TCaptionButton::Maximize: SendMessageW(h, WM_SYSCOMMAND, IsZoomed(h) ? SC_RESTORE : SC_MAXIMIZE, 0); break;
    case TCaptionButton::None: break;
    }
}

// True means the message is dealt with and m.Result is set; false leaves it to the form's usual
// handling, even where the bar has already updated its own state.
bool TTitleBar::HandleMessage(TMessage& m)
{
    if (m.Msg == WM_NCACTIVATE) {
        // Recorded even while the bar is disabled, so its colours are right as soon as it is
        // switched on.
        FActive = m.WParam != FALSE;
        if (!FEnabled || !FForm->HandleAllocated()) return false;
        Invalidate();
        if (FControl) FControl->Invalidate();
        // -1: the system repaints no caption of its own.
        m.Result = DefWindowProcW(FForm->Handle(), WM_NCACTIVATE, m.WParam, -1);
        return true;
    }
    if (!FEnabled || !FForm->HandleAllocated()) return false;
    HWND h = FForm->Handle();
    switch (m.Msg) {
    case WM_NCCALCSIZE: {
        const DWORD style = DWORD(GetWindowLongPtrW(h, GWL_STYLE));
        const DWORD ex = DWORD(GetWindowLongPtrW(h, GWL_EXSTYLE));
        // With WParam set, LParam points to a structure whose first rectangle counts, otherwise to
        // a single rectangle. It holds the window's bounds on entry and must hold the client area
        // on return.
        RECT& r = m.WParam ? reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam)->rgrc[0] : *reinterpret_cast<RECT*>(m.LParam);
        const RECT in = FrameInsets(style, ex, (style & WS_MAXIMIZE) != 0);
        r.left += in.left;
        r.top += in.top;
        r.right -= in.right;
        r.bottom -= in.bottom;
        m.Result = 0;
        return true;
    }
    case WM_DWMCOMPOSITIONCHANGED:
        // The frame the client area keeps depends on composition.
        SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        return false;
    case WM_NCHITTEST: {
        if (SystemButtonsShown()) {
            // The system's buttons lie inside the client area, so the window manager has to be
            // asked first; HitTest would call that place caption.
            LRESULT result = 0;
            if (DwmDefWindowProc(h, m.Msg, m.WParam, m.LParam, &result)) {
                m.Result = result;
                return true;
            }
        }
        // The macros keep the sign: on a monitor left of or above the main one the screen
        // coordinates are negative.
        POINT p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        ScreenToClient(h, &p);
        const int code = HitTest(p);
        if (code == HTNOWHERE) return false;   // the borders: the system's sizing edges
        m.Result = code;
        return true;
    }
    case WM_MOUSEMOVE: {
        POINT p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        const TCaptionButton at = ButtonAt(p);
        if (FPressed != TCaptionButton::None) {
            // While a button is held, only that one can be hot. Moving off it shows that letting
            // go will do nothing, and moving back arms it again.
            SetHot(at == FPressed ? FPressed : TCaptionButton::None);
            m.Result = 0;
            return true;
        }
        SetHot(at);
        if (at == TCaptionButton::None) return false;
        // A request for WM_MOUSELEAVE is used up once it fires, so it is made again on each move.
        // Without it the highlight would stay after the mouse has left the window.
        TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, h, 0};
        TrackMouseEvent(&t);
        m.Result = 0;
        return true;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        const TCaptionButton at = ButtonAt(p);
        if (at == TCaptionButton::None) return false;
        // A click on a disabled button does nothing but is still taken, so it does not reach the
        // form as a click on its client area.
        if (ButtonEnabled(at)) {
            FPressed = at;
            // SetHot returns early when nothing changes. Clearing FHot first forces the repaint
            // that shows the pressed colours.
            FHot = TCaptionButton::None;
            SetHot(at);
            SetCapture(h);
        }
        m.Result = 0;
        return true;
    }
    case WM_LBUTTONUP: {
        // A release over a button without a press before it is taken too, to match the press that
        // was not passed on.
        if (FPressed == TCaptionButton::None) {
            POINT p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
            if (ButtonAt(p) == TCaptionButton::None) return false;
            m.Result = 0;
            return true;
        }
        // Both values are saved and FPressed is cleared before ReleaseCapture, which sends
        // WM_CAPTURECHANGED at once. With FPressed still set, that case would treat the click as
        // cancelled.
        const TCaptionButton pressed = FPressed;
        const bool inside = FHot == pressed;
        FPressed = TCaptionButton::None;
        if (GetCapture() == h) ReleaseCapture();
        const RECT r = ButtonRect(pressed);
        InvalidateRect(h, &r, FALSE);
        m.Result = 0;
        // Last: closing may free the form.
        if (inside) Execute(pressed);
        return true;
    }
    case WM_CAPTURECHANGED:
        // Another window took the mouse, for example because a dialog opened. The press is dropped
        // without running its command.
        if (FPressed != TCaptionButton::None && reinterpret_cast<HWND>(m.LParam) != h) {
            const RECT r = ButtonRect(FPressed);
            FPressed = TCaptionButton::None;
            InvalidateRect(h, &r, FALSE);
            SetHot(TCaptionButton::None);
        }
        return false;
    case WM_MOUSELEAVE:
    case WM_NCMOUSEMOVE:
    case WM_NCMOUSELEAVE:
        // Moving from a button to the free caption brings non-client messages instead of
        // WM_MOUSEMOVE, so the highlight is removed here. A held button keeps its state, because
        // the capture still reports the mouse.
        if (FPressed == TCaptionButton::None) SetHot(TCaptionButton::None);
        return false;
    default:
        return false;
    }
}

void TTitleBar::PlaceControl()
{
    if (!FEnabled || !FControl || FControl->IsDestroying() || FForm->IsReading() || FForm->IsLoading() ||
        FControl->Parent() != FForm)
        return;
    const RECT client = FForm->ClientRect();
    // The panel ends where the caption buttons begin; a form narrower than the buttons gives a
    // width of 0.
    const int width = std::max(0, int(client.right) - ButtonsWidth());
    // With SystemHeight on, the panel keeps its own height; otherwise it follows the bar's.
    const int height = FSystemHeight ? FControl->Height() : Height();
    FControl->SetBounds(0, 0, width, height);
}

// ---- glass frame ----

const TClassInfo& TGlassFrame::StaticClassInfo()
{
    using C = TGlassFrame;
    static const TClassInfo info(L"TGlassFrame", &TPersistent::StaticClassInfo(), {
        Props::Boolean<C>(L"Enabled", &C::Enabled, &C::SetEnabled, false),
        Props::Boolean<C>(L"SheetOfGlass", &C::SheetOfGlass, &C::SetSheetOfGlass, false),
        Props::Integer<C>(L"Left", &C::Left, &C::SetLeft, 0),
        Props::Integer<C>(L"Top", &C::Top, &C::SetTop, 0),
        Props::Integer<C>(L"Right", &C::Right, &C::SetRight, 0),
        Props::Integer<C>(L"Bottom", &C::Bottom, &C::SetBottom, 0),
    });
    return info;
}

TGlassFrame::TGlassFrame(TForm* form) : FForm(form) {}

void TGlassFrame::Assign(const TPersistent& source)
{
    if (!dynamic_cast<const TGlassFrame*>(&source)) RaiseCannotAssign(source);
    AssignProperties(source);
}

void TGlassFrame::SetEnabled(bool on)
{
    if (on == FEnabled) return;
    FEnabled = on;
    // Applied for both directions: switching off has to take the extended frame away again. The
    // other setters apply only while the frame is enabled.
    Apply();
}

void TGlassFrame::SetSheetOfGlass(bool on)
{
    if (on == FSheetOfGlass) return;
    FSheetOfGlass = on;
    if (FEnabled) Apply();
}

// Stores one margin through the reference and applies the frame only when the value is new and the
// frame is in use.
void TGlassFrame::Change(int& field, int value)
{
    if (field == value) return;
    field = value;
    if (FEnabled) Apply();
}

bool TGlassFrame::FrameExtended() const
{
    // Enabled alone is not enough: with all margins at 0 and no sheet there is no glass to draw
    // on.
    return FEnabled && (FSheetOfGlass || FLeft || FTop || FRight || FBottom) && Dwm::CompositionEnabled();
}

bool TGlassFrame::IsOnGlass(const RECT& client, POINT p) const
{
    if (!FrameExtended()) return false;
    if (FSheetOfGlass) return true;
    // The margins are half-open: with FLeft at 10, x from 0 to 9 is on glass and 10 is not.
    return p.x < client.left + FLeft || p.x >= client.right - FRight || p.y < client.top + FTop ||
           p.y >= client.bottom - FBottom;
}

void TGlassFrame::Apply() const
{
    if (!FForm->HandleAllocated() || FForm->IsReading() || FForm->IsLoading()) return;
    // Zero margins are sent as well, since they are what removes an earlier extension.
    MARGINS margins{0, 0, 0, 0};
    if (FEnabled) {
        // Margins of -1 extend the frame over the whole window. MARGINS takes left, right, top,
        // bottom, which is not the order of the properties.
        if (FSheetOfGlass) margins = MARGINS{-1, -1, -1, -1};
        else margins = MARGINS{FLeft, FRight, FTop, FBottom};
    }
    // Caption buttons the window manager draws need the frame under them.
    const TTitleBar* bar = FForm->CustomTitleBar();
    // The larger top margin wins: a frame top of 10 under a caption of 31 gives 31, while 50 stays
    // 50.
    if (!FSheetOfGlass && bar->Enabled() && bar->SystemButtons())
        margins.cyTopHeight = std::max(margins.cyTopHeight, bar->CurrentHeight());
    Dwm::ExtendFrameIntoClientArea(FForm->Handle(), margins);
    FForm->Invalidate();
}

// ---- custom buttons ----

const TClassInfo& TTitleBarCustomButton::StaticClassInfo()
{
    using C = TTitleBarCustomButton;
    static const TClassInfo info(L"TTitleBarCustomButton", &TPersistent::StaticClassInfo(), {
        Props::String<C>(L"Caption", &C::Caption, &C::SetCaption),
        Props::String<C>(L"Hint", &C::Hint, &C::SetHint),
        Props::Integer<C>(L"Width", &C::Width, &C::SetWidth, 46),
        Props::Boolean<C>(L"Visible", &C::Visible, &C::SetVisible, true),
        Props::Boolean<C>(L"Enabled", &C::Enabled, &C::SetEnabled, true),
    });
    return info;
}

const TClassInfo& TTitleBarButtons::StaticClassInfo()
{
    static const TClassInfo info(L"TTitleBarButtons", &TPersistent::StaticClassInfo(), {});
    return info;
}

// The list owns the button; the returned pointer is good until Delete, Clear or Assign removes it.
// A change in a button is passed on as a change of the list, so the owner needs just one handler.
// That link holds the list's address, so the list must stay where it is.
TTitleBarCustomButton* TTitleBarButtons::Add()
{
    FItems.push_back(std::make_unique<TTitleBarCustomButton>());
    TTitleBarCustomButton* b = FItems.back().get();
    b->OnChange = [this](TObject*) { if (OnChange) OnChange(this); };
    if (OnChange) OnChange(this);
    return b;
}

void TTitleBarButtons::Delete(int index)
{
    if (index < 0 || index >= Count()) throw EArgumentError(L"Title bar button index out of range");
    FItems.erase(FItems.begin() + index);
    if (OnChange) OnChange(this);
}

void TTitleBarButtons::Clear()
{
    FItems.clear();
    if (OnChange) OnChange(this);
}

void TTitleBarButtons::Assign(const TPersistent& source)
{
    auto* other = dynamic_cast<const TTitleBarButtons*>(&source);
    // The code below uses the pointer, so this call must not return.
    if (!other) RaiseCannotAssign(source);
    // Without this test, assigning a list to itself would clear the very items it is about to
    // copy.
    if (other == this) return;
    FItems.clear();
    for (const auto& item : other->FItems) {
        TTitleBarCustomButton* b = Add();
        b->Assign(*item);
        // The handlers are not among the button's listed properties, so they are copied one by
        // one.
        b->OnClick = item->OnClick;
        b->OnPaint = item->OnPaint;
    }
    if (OnChange) OnChange(this);
}

// ---- panel ----

const TClassInfo& TTitleBarPanel::StaticClassInfo()
{
    using C = TTitleBarPanel;
    static const TClassInfo info(L"TTitleBarPanel", &TCustomControl::StaticClassInfo(), {
        Props::Object<C>(L"CustomButtons", &C::CustomButtons),
        Props::Event<C>(L"OnPaint", &C::OnPaint),
    }, [](TComponent* owner) { return new TTitleBarPanel(owner); });
    return info;
}

TTitleBarPanel::TTitleBarPanel(TComponent* owner)
    : TCustomControl(owner), FCustomButtons(std::make_unique<TTitleBarButtons>())
{
    SetBounds(0, 0, 250, 31);
    // Adding or removing a button shifts the indexes, so a remembered hot or pressed index could
    // mean another button. Both go back to -1, for none.
    FCustomButtons->OnChange = [this](TObject*) {
        FHot = FPressed = -1;
        Invalidate();
    };
}

TTitleBarPanel::~TTitleBarPanel() = default;

void TTitleBarPanel::BeforeDestruction()
{
    // Done before the base class runs, while Parent can still lead to the form whose title bar
    // points here.
    if (auto* form = dynamic_cast<TForm*>(Parent())) form->CustomTitleBar()->ControlDestroying(this);
    TCustomControl::BeforeDestruction();
}

// Null unless the parent form's title bar uses this very panel. The same panel elsewhere then
// paints in its own colours and handles the mouse as an ordinary control.
TTitleBar* TTitleBarPanel::TitleBar() const noexcept
{
    auto* form = dynamic_cast<TForm*>(Parent());
    if (!form || form->CustomTitleBar()->Control() != this) return nullptr;
    return form->CustomTitleBar();
}

int TTitleBarPanel::Scale(int value) const
{
    return int(std::lround(double(value) * PixelsPerInch() / 96.0));
}

// Starts at the right edge and subtracts the visible buttons that follow. In a panel 250 wide with
// two buttons of 46 at 96 dpi, the first covers 158 to 204 and the second 204 to 250. Hidden
// buttons take no space, and they and bad indexes give an empty rectangle.
RECT TTitleBarPanel::CustomButtonRect(int index) const
{
    if (index < 0 || index >= FCustomButtons->Count() || !FCustomButtons->Items(index)->Visible())
        return RECT{0, 0, 0, 0};
    // Right-aligned, in order: the last one at the panel's right edge.
    int right = Width();
    for (int i = FCustomButtons->Count() - 1; i > index; --i)
        if (FCustomButtons->Items(i)->Visible()) right -= Scale(FCustomButtons->Items(i)->Width());
    return RECT{right - Scale(FCustomButtons->Items(index)->Width()), 0, right, Height()};
}

int TTitleBarPanel::CustomButtonAt(POINT p) const
{
    for (int i = 0; i < FCustomButtons->Count(); ++i) {
        const RECT r = CustomButtonRect(i);
        if (PtInRect(&r, p)) return i;
    }
    return -1;
}

void TTitleBarPanel::SetHot(int index)
{
    // An index of -1 means no button; its empty rectangle makes the matching invalidation
    // harmless.
    if (index == FHot) return;
    const RECT before = CustomButtonRect(FHot), after = CustomButtonRect(index);
    FHot = index;
    if (HandleAllocated()) {
        InvalidateRect(Handle(), &before, FALSE);
        InvalidateRect(Handle(), &after, FALSE);
    }
}

void TTitleBarPanel::Paint()
{
    TTitleBar* bar = TitleBar();
    const RECT client{0, 0, Width(), Height()};
    TCanvas& canvas = Canvas();
    canvas.Brush().SetStyle(TBrushStyle::Solid);
    canvas.Brush().SetColor(bar ? bar->CurrentBackground() : Color());
    canvas.FillRect(client);
    // Ends up as the left side of the leftmost visible button, so a long caption is cut off before
    // the buttons.
    int captionRight = client.right;
    for (int i = 0; i < FCustomButtons->Count(); ++i) {
        const RECT r = CustomButtonRect(i);
        if (r.right > r.left) captionRight = std::min(captionRight, int(r.left));
    }
    if (bar) bar->PaintCaption(canvas, RECT{0, 0, captionRight, client.bottom});
    for (int i = 0; i < FCustomButtons->Count(); ++i) {
        TTitleBarCustomButton* b = FCustomButtons->Items(i);
        RECT r = CustomButtonRect(i);
        if (r.right <= r.left) continue;
        // Follows the same order as TTitleBar::ButtonState, so custom buttons and caption buttons
        // react alike.
        TCaptionButtonState state = !b->Enabled() ? TCaptionButtonState::Disabled
                                  : FPressed == i ? (FHot == i ? TCaptionButtonState::Pressed : TCaptionButtonState::Hover)
                                  : FHot == i && FPressed < 0 ? TCaptionButtonState::Hover
                                  : bar && !bar->Active() ? TCaptionButtonState::Inactive
                                  : TCaptionButtonState::Normal;
        // These are the colours of a panel outside a title bar; with one, ButtonColors overwrites
        // both.
        TColor back = Color(), glyph = Font()->Color();
        if (bar) bar->ButtonColors(TCaptionButton::None, state, back, glyph);
        canvas.Brush().SetColor(back);
        canvas.FillRect(r);
        // A paint handler replaces only the text; the background for the state is already filled
        // when it runs.
        if (b->OnPaint) {
            b->OnPaint(b, canvas, r, state);
        } else if (!b->Caption().empty()) {
            canvas.Font().Assign(*Font());
            canvas.Font().SetColor(glyph);
            canvas.TextRect(r, b->Caption(), DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
        }
    }
    // Runs last, so the handler can draw over caption and buttons.
    if (OnPaint) OnPaint(this);
}

void TTitleBarPanel::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_NCHITTEST: {
        // The free caption belongs to the form (dragging it moves the window).
        POINT p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        if (HandleAllocated()) ::ScreenToClient(Handle(), &p);
        // HTTRANSPARENT makes Windows ask the form's window beneath, whose own hit test then
        // answers HTCAPTION or a sizing edge.
        m.Result = CustomButtonAt(p) >= 0 || !TitleBar() ? HTCLIENT : HTTRANSPARENT;
        return;
    }
    case WM_MOUSEMOVE: {
        POINT p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        const int at = CustomButtonAt(p);
        // As in the title bar, a held button is hot only while the mouse is over it and the others
        // stay unlit.
        SetHot(FPressed >= 0 ? (at == FPressed ? at : -1) : at);
        if (at >= 0) {
            TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, Handle(), 0};
            TrackMouseEvent(&t);
        }
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        const int at = CustomButtonAt(p);
        if (at >= 0 && FCustomButtons->Items(at)->Enabled()) {
            FPressed = at;
            // Cleared so that SetHot sees a change and repaints the button as pressed.
            FHot = -1;
            SetHot(at);
            SetCapture(Handle());
            m.Result = 0;
            return;
        }
        break;
    }
    case WM_LBUTTONUP:
        if (FPressed >= 0) {
            const int pressed = FPressed;
            const bool inside = FHot == pressed;
            // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED would otherwise find a press
            // to cancel.
            FPressed = -1;
            if (GetCapture() == Handle()) ReleaseCapture();
            Invalidate();
            m.Result = 0;
            // Releasing the capture sends messages that may change the list, so the index is
            // checked again. The click handler comes last, and no member is touched after it.
            if (inside && pressed < FCustomButtons->Count()) {
                TTitleBarCustomButton* b = FCustomButtons->Items(pressed);
                if (b->OnClick) b->OnClick(b);
            }
            return;
        }
        break;
    case WM_CAPTURECHANGED:
        // The mouse went to another window: the press ends without a click.
        if (FPressed >= 0 && reinterpret_cast<HWND>(m.LParam) != Handle()) {
            FPressed = -1;
            Invalidate();
        }
        break;
    case WM_MOUSELEAVE:
        if (FPressed < 0) SetHot(-1);
        break;
    default:
        break;
    }
    // Messages that end in break still reach the base class; hit tests and handled presses and
    // releases return before this.
    TCustomControl::WndProc(m);
}

} // namespace Platform
