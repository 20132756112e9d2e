/*
 * Implements four controls that paint themselves on a canvas and publish their properties through
 * a static class info. A setter compares first, stores the value and then asks for a repaint or a
 * realignment, so setting an equal value costs nothing; the button's modal result is simply
 * stored. Each Paint fills its whole client area before drawing on it and reloads the canvas font,
 * brush or pen it uses, relying on nothing left from the previous paint. The button also keeps
 * hover and press flags, which its message and mouse handlers change and its Paint turns into a
 * face colour.
 */
#include "StdControls.h"
#include <algorithm>
#include "Forms.h"
#include "Graphics.h"

namespace Platform {

namespace {
// The names stand in the order of the TAlignment enumerators; a change to one needs the same
// change to the other.
const std::vector<std::wstring> AlignmentNames = {L"LeftJustify", L"RightJustify", L"Center"};

// The control's area in its own coordinates: the origin is 0,0 wherever the control sits in its
// parent.
RECT Client(TControl& c)
{
    return RECT{0, 0, c.Width(), c.Height()};
}

UINT TextFlags(TAlignment a)
{
    return a == TAlignment::Center ? DT_CENTER : a == TAlignment::RightJustify ? DT_RIGHT : DT_LEFT;
}
} // namespace

// ---- panel ----

const TClassInfo& TPanel::StaticClassInfo()
{
    using C = TPanel;
    // Built once, at the first call, and linked to the parent class's info. The values Raised,
    // Center and 0 equal the initial values of the fields in the class, so change them together.
    // The closing lambda creates a panel for a given owner.
    static const TClassInfo info(L"TPanel", &TCustomControl::StaticClassInfo(), {
        Props::String<C>(L"Caption", &C::Caption, &C::SetCaption),
        Props::Enumeration<C>(L"BevelOuter", &C::BevelOuter, &C::SetBevelOuter, {L"None", L"Lowered", L"Raised"},
                              TBevel::Raised),
        Props::Enumeration<C>(L"Alignment", &C::Alignment, &C::SetAlignment, AlignmentNames, TAlignment::Center),
        Props::Integer<C>(L"Padding", &C::Padding, &C::SetPadding, 0),
    }, [](TComponent* owner) { return new TPanel(owner); });
    return info;
}

TPanel::TPanel(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 185, 41);
}

void TPanel::SetBevelOuter(TBevel bevel)
{
    if (bevel == FBevel) return;
    FBevel = bevel;
    Invalidate();
}

void TPanel::SetAlignment(TAlignment alignment)
{
    if (alignment == FAlignment) return;
    FAlignment = alignment;
    Invalidate();
}

void TPanel::SetPadding(int padding)
{
    // Clamped before the comparison, so -5 on a panel without padding counts as no change.
    padding = std::max(padding, 0);
    if (padding == FPadding) return;
    FPadding = padding;
    // Padding moves the aligned children and plays no part in Paint, so this realigns instead of
    // only repainting.
    Realign();
}

void TPanel::AdjustClientRect(RECT& r)
{
    // The bevel takes one pixel on each side. With padding 4 and a bevel the inset is 5, so a 185
    // by 41 panel leaves its children 5,5 to 180,36.
    int inset = FPadding + (FBevel == TBevel::None ? 0 : 1);
    InflateRect(&r, -inset, -inset);
}

void TPanel::Paint()
{
    TCanvas& c = Canvas();
    RECT r = Client(*this);
    c.Brush().SetStyle(TBrushStyle::Solid);
    c.Brush().SetColor(Color());
    c.FillRect(r);
    if (FBevel != TBevel::None) {
        HDC dc = c.Handle();
        DrawEdge(dc, &r, FBevel == TBevel::Raised ? BDR_RAISEDOUTER : BDR_SUNKENOUTER, BF_RECT);
    }
    if (!Caption().empty()) {
        c.Font().Assign(*Font());
        RECT t = r;
        InflateRect(&t, -4, -2);
        // DT_VCENTER takes effect only together with DT_SINGLELINE, and DT_NOPREFIX shows an
        // ampersand as it is instead of underlining the next letter.
        c.TextRect(t, Caption(), TextFlags(FAlignment) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

// ---- label ----

const TClassInfo& TLabel::StaticClassInfo()
{
    using C = TLabel;
    static const TClassInfo info(L"TLabel", &TCustomControl::StaticClassInfo(), {
        Props::String<C>(L"Caption", &C::Caption, &C::SetCaption),
        Props::Enumeration<C>(L"Alignment", &C::Alignment, &C::SetAlignment, AlignmentNames, TAlignment::LeftJustify),
        Props::Boolean<C>(L"WordWrap", &C::WordWrap, &C::SetWordWrap, false),
        Props::Boolean<C>(L"ParentColor", &C::ParentColor, &C::SetParentColor, true),
    }, [](TComponent* owner) { return new TLabel(owner); });
    return info;
}

TLabel::TLabel(TComponent* owner) : TCustomControl(owner)
{
    FCaptureMouse = false;
    SetBounds(0, 0, 65, 17);
}

void TLabel::SetAlignment(TAlignment alignment)
{
    if (alignment == FAlignment) return;
    FAlignment = alignment;
    Invalidate();
}

void TLabel::SetWordWrap(bool on)
{
    if (on == FWordWrap) return;
    FWordWrap = on;
    Invalidate();
}

void TLabel::SetParentColor(bool on)
{
    if (on == FParentColor) return;
    FParentColor = on;
    Invalidate();
}

void TLabel::Paint()
{
    TCanvas& c = Canvas();
    RECT r = Client(*this);
    c.Brush().SetStyle(TBrushStyle::Solid);
    // A label without a parent falls back to its own colour even when FParentColor is set.
    c.Brush().SetColor(FParentColor && Parent() ? Parent()->Color() : Color());
    c.FillRect(r);
    c.Font().Assign(*Font());
    // Wrapped text starts at the top, because DrawText centres vertically only for a single line.
    UINT flags = TextFlags(FAlignment) | DT_NOPREFIX | (FWordWrap ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER);
    c.TextRect(r, Caption(), flags);
}

// ---- button ----

const TClassInfo& TButton::StaticClassInfo()
{
    using C = TButton;
    static const TClassInfo info(L"TButton", &TCustomControl::StaticClassInfo(), {
        Props::String<C>(L"Caption", &C::Caption, &C::SetCaption),
        Props::Boolean<C>(L"TabStop", &C::TabStop, &C::SetTabStop, true),
        Props::Integer<C>(L"ModalResult", &C::ModalResult, &C::SetModalResult, 0),
    }, [](TComponent* owner) { return new TButton(owner); });
    return info;
}

TButton::TButton(TComponent* owner) : TCustomControl(owner)
{
    SetTabStop(true);
    SetBounds(0, 0, 75, 25);
}

// Two cases are answered here and return at once: the question about special keys and the repeat
// of a held key. The others only update state or ask for a repaint, then go on to the base class.
void TButton::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case CM_WANTSPECIALKEY:
        // Enter on the focused button is its own, not the form's default button's.
        m.Result = m.WParam == VK_RETURN;
        return;
    case WM_KEYDOWN:
        // A held key clicked at its first press only.
        if ((m.WParam == VK_RETURN || m.WParam == VK_SPACE) && (m.LParam & (LPARAM(1) << 30))) {
            // Bit 30 of the key message's LParam tells that the key was already down. Such a
            // repeat ends here, so holding Enter does not click again and again.
            m.Result = 0;
            return;
        }
        break;
    case CM_MOUSEENTER: FHover = true; Invalidate(); break;
    case CM_MOUSELEAVE: FHover = false; Invalidate(); break;
    // A button disabled while hovered or pressed would otherwise still carry that state when
    // enabled again.
    case CM_ENABLEDCHANGED: FHover = FDown = false; break;
    // Paint draws the border in another colour and width when focused, so gaining or losing the
    // focus needs a repaint.
    case WM_SETFOCUS: case WM_KILLFOCUS: Invalidate(); break;
    default: break;
    }
    TCustomControl::WndProc(m);
}

void TButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == TMouseButton::Left) {
        FDown = true;
        if (CanFocus() && !Focused()) SetFocus();
        Invalidate();
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // A release without a press recorded by MouseDown changes nothing here. This method ends the
    // pressed look and makes no click itself.
    if (button == TMouseButton::Left && FDown) {
        FDown = false;
        Invalidate();
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

void TButton::KeyDown(WORD& key, TShiftState shift)
{
    // The base class gets the key first and by reference; if it changes the key to 0, no click
    // follows. A key used for a click is then zeroed to tell the caller that it was consumed.
    TCustomControl::KeyDown(key, shift);
    if (key == VK_RETURN || key == VK_SPACE) {
        key = 0;
        Click();
    }
}

void TButton::Click()
{
    // 0 means that the button sets no result. The form's result is stored before the base class's
    // Click runs, so code run from there finds it already set.
    if (FModalResult != 0)
        if (TForm* form = ParentForm()) form->SetModalResult(FModalResult);
    TCustomControl::Click();
}

void TButton::Paint()
{
    TCanvas& c = Canvas();
    RECT r = Client(*this);
    // A TColor may name a system colour; the channel arithmetic below needs real RGB values.
    COLORREF face = ColorToRGB(Color());
    // Pressed wins over hovered. A channel of 240 becomes 192 when pressed; when hovered, 245
    // would become 265 and is capped at 255.
    if (FDown) face = RGB(GetRValue(face) * 8 / 10, GetGValue(face) * 8 / 10, GetBValue(face) * 8 / 10);
    else if (FHover) face = RGB(std::min(255, GetRValue(face) + 20), std::min(255, GetGValue(face) + 20),
                                std::min(255, GetBValue(face) + 20));
    c.Brush().SetStyle(TBrushStyle::Solid);
    c.Brush().SetColor(TColor(face));
    c.Pen().SetColor(Focused() ? clHighlight : clGray);
    c.Pen().SetWidth(Focused() ? 2 : 1);
    c.Rectangle(r);
    c.Font().Assign(*Font());
    // Has to follow Assign, which would overwrite the grey.
    if (!Enabled()) c.Font().SetColor(clGrayText);
    c.TextRect(r, Caption(), DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// ---- image ----

const TClassInfo& TImage::StaticClassInfo()
{
    using C = TImage;
    static const TClassInfo info(L"TImage", &TCustomControl::StaticClassInfo(), {
        Props::Picture<C>(L"Picture", &C::Picture),
        Props::Enumeration<C>(L"Mode", &C::Mode, &C::SetMode, {L"Normal", L"Stretch", L"Center", L"Fit"},
                              TImageMode::Fit),
    }, [](TComponent* owner) { return new TImage(owner); });
    return info;
}

TImage::TImage(TComponent* owner) : TCustomControl(owner), FPicture(std::make_unique<TPicture>())
{
    FCaptureMouse = false;
    // The control owns the picture, so the captured pointer stays valid for as long as the picture
    // can report a change.
    FPicture->OnChange = [this](TObject*) { Invalidate(); };
    SetBounds(0, 0, 105, 105);
}

// Defined here because the header only forward declares TPicture, and unique_ptr needs the
// complete type to delete it.
TImage::~TImage() = default;

void TImage::SetMode(TImageMode mode)
{
    if (mode == FMode) return;
    FMode = mode;
    Invalidate();
}

void TImage::Paint()
{
    TCanvas& c = Canvas();
    RECT r = Client(*this);
    c.Brush().SetStyle(TBrushStyle::Solid);
    c.Brush().SetColor(Parent() ? Parent()->Color() : Color());
    c.FillRect(r);
    // Leaves just the background, and returns ahead of the divisions by the picture's size in Fit.
    if (FPicture->Empty()) return;
    int pw = FPicture->Width(), ph = FPicture->Height();
    int w = r.right, h = r.bottom;
    RECT d{0, 0, pw, ph};
    switch (FMode) {
    case TImageMode::Normal: break;
    case TImageMode::Stretch: d = r; break;
    // A picture larger than the control gets a negative offset and loses equal parts on both
    // sides: width 140 in 100 starts at -20.
    case TImageMode::Center: OffsetRect(&d, (w - pw) / 2, (h - ph) / 2); break;
    case TImageMode::Fit: {
        // The smaller ratio makes both sides fit. A 200 by 100 picture in a 100 by 100 control
        // gives 0.5, so 100 by 50, drawn from 0,25 to 100,75.
        double scale = std::min(double(w) / pw, double(h) / ph);
        int dw = int(pw * scale), dh = int(ph * scale);
        d = RECT{(w - dw) / 2, (h - dh) / 2, (w - dw) / 2 + dw, (h - dh) / 2 + dh};
        break;
    }
    }
    c.StretchDraw(d, *FPicture);
}

} // namespace Platform
