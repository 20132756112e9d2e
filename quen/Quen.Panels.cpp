#include "Quen.Panels.h"
#include <climits>
#include "Forms.h"
#include "Quen.Graphics.h"
#include "Reflection.h"

namespace Quen::Panels {

using Platform::TCanvas;
using Platform::TComponent;
using Platform::TMessage;
using Quen::ThemeManager::ThemeManager;
namespace Props = Platform::Props;

// ---- panel base ----

const Platform::TClassInfo& QNPanelBase::StaticClassInfo()
{
    static const Platform::TClassInfo info(L"QNPanelBase", &Platform::TPanel::StaticClassInfo(), {},
                                           [](TComponent* owner) { return new QNPanelBase(owner); });
    return info;
}

QNPanelBase::QNPanelBase(TComponent* owner) : TPanel(owner) {}

void QNPanelBase::UpdateTheme(bool UpdateChildren)
{
    if (IsDestroying()) return;
    Invalidate();
    if (!UpdateChildren || !IsContainer()) return;
    // The loop runs over a local list, so a child that adds or removes controls during its update
    // does not disturb the iteration. Children that do not implement IQNComponent are skipped;
    // nested panels repeat the walk for their own children.
    const std::vector<Platform::TControl*> children = ControlList();
    for (Platform::TControl* child : children)
        if (auto* kit = dynamic_cast<IQNComponent*>(child)) kit->UpdateTheme(UpdateChildren);
}

void QNPanelBase::WndProc(TMessage& m)
{
    TPanel::WndProc(m);
    // The form's notifications (and the kit's) go on to the children, as through kit controls.
    Platform::PassOnFormNotification(*this, m);
}

// ---- panel ----

const Platform::TClassInfo& QNPanel::StaticClassInfo()
{
    using C = QNPanel;
    static const Platform::TClassInfo info(L"QNPanel", &QNPanelBase::StaticClassInfo(), {
        Props::Object<C>(L"CustomColors", &C::CustomColors),
        Props::Enumeration<C>(L"BackgroundColor", &C::BackgroundColor, &C::SetBackgroundColor, {L"Background", L"Content"},
                              QNBackgroundColor::Background),
        Props::Boolean<C>(L"AccentLine", &C::AccentLine, &C::SetAccentLine, false),
        // Always written: the width is no default of the platform's panel.
        Props::Integer<C>(L"AccentLineWidth", &C::AccentLineWidth, &C::SetAccentLineWidth, INT_MIN),
        Props::Boolean<C>(L"ShowCaption", &C::ShowCaption, &C::SetShowCaption, false),
        Props::Boolean<C>(L"ParentColor", &C::ParentColor, &C::SetParentColor, true),
    }, [](TComponent* owner) { return new QNPanel(owner); });
    return info;
}

QNPanel::QNPanel(TComponent* owner) : QNPanelBase(owner)
{
    Font()->SetName(ThemeManager().FormFont);
    // Both colour sets must exist before UpdatePanelColors runs at the end, as it dereferences
    // them.
    FCustomColors = std::make_unique<QNCompleteColorSets>(this);
    FDrawColors = std::make_unique<QNCompleteColorSet>(*ThemeManager().SystemColorSet, ThemeManager().DarkTheme());
    SetBevelOuter(Platform::TBevel::None);
    UpdatePanelColors();
}

QNPanel::~QNPanel() = default;

void QNPanel::UpdatePanelColors()
{
    auto& tm = ThemeManager();
    // The set has to be loaded before the two colours below are taken from it, since Background()
    // reads FDrawColors too.
    if (FCustomColors->Enabled()) FDrawColors->LoadFrom(*FCustomColors, tm.DarkTheme());
    else FDrawColors->Assign(*tm.SystemColor);
    // A disabled panel keeps the theme's text colour.
    Font()->SetColor(FDrawColors->ForeGround());
    SetColor(Background());
}

TColor QNPanel::Background()
{
    return FBackground == QNBackgroundColor::Content ? FDrawColors->BackGroundInterior() : FDrawColors->BackGround();
}

void QNPanel::UpdateTheme(bool UpdateChildren)
{
    if (IsDestroying()) return;
    // Colours are refreshed before the base class passes the update on, so a child that asks for
    // this panel's colour meanwhile gets the new one.
    UpdatePanelColors();
    QNPanelBase::UpdateTheme(UpdateChildren);
}

RECT QNPanel::AccentLineRect() const noexcept
{
    // Leaves a margin of 10 at the left, top and bottom. A line width of 4 in a panel 100 high
    // gives {10, 10, 14, 90}.
    return RECT{10, 10, FLineWidth + 10, Height() - 10};
}

void QNPanel::DrawAccentLine()
{
    // Resize can call this before the window exists, and drawing outside Paint needs its handle.
    if (!FAccentLine || !HandleAllocated()) return;
    TCanvas& c = Canvas();
    c.Brush().SetColor(FDrawColors->Accent());
    c.Pen().SetStyle(Platform::TPenStyle::Clear);
    const RECT r = AccentLineRect();
    c.RoundRect(r, 8, 8);
    // Paint shares this canvas, so the pen does not stay cleared for later drawing.
    c.Pen().SetStyle(Platform::TPenStyle::Solid);
}

void QNPanel::Paint()
{
    TCanvas& c = Canvas();
    const RECT r = ClientRect();
    c.Brush().SetStyle(Platform::TBrushStyle::Solid);
    c.Brush().SetColor(Color());
    c.FillRect(r);
    // DrawEdge takes a non-const rectangle but changes it only with BF_ADJUST, which is not
    // passed. So the cast holds, and r still is the full client area for the caption below.
    if (BevelOuter() != Platform::TBevel::None)
        DrawEdge(c.Handle(), const_cast<RECT*>(&r), BevelOuter() == Platform::TBevel::Raised ? BDR_RAISEDOUTER : BDR_SUNKENOUTER,
                 BF_RECT);
    if (FShowCaption && !Caption().empty()) {
        c.Font().Assign(*Font());
        c.Brush().SetStyle(Platform::TBrushStyle::Clear);
        RECT t = r;
        UINT align = Alignment() == Platform::TAlignment::Center ? DT_CENTER
                     : Alignment() == Platform::TAlignment::RightJustify ? DT_RIGHT : DT_LEFT;
        // DT_VCENTER takes effect only together with DT_SINGLELINE.
        c.TextRect(t, Caption(), align | DT_VCENTER | DT_SINGLELINE);
    }
    DrawAccentLine();
}

void QNPanel::Resize()
{
    QNPanelBase::Resize();
    // Without full repaints the bar is drawn again at the new height straight away.
    if (FAccentLine) DrawAccentLine();
}

void QNPanel::SetBackgroundColor(QNBackgroundColor value)
{
    if (value == FBackground) return;
    FBackground = value;
    Invalidate();
    // While the form is being read, the choice is only stored and a repaint requested. Afterwards,
    // choosing a background also ends following the parent's colour.
    if (IsReading()) return;
    FParentColor = false;
    UpdatePanelColors();
}

void QNPanel::SetAccentLine(bool value)
{
    FAccentLine = value;
    if (IsReading() || !HandleAllocated()) return;
    // Paint refills the whole client area, which is what removes the line when it is switched off.
    Repaint();
    DrawAccentLine();
}

void QNPanel::SetAccentLineWidth(int value)
{
    FLineWidth = value;
    if (IsReading() || !HandleAllocated()) return;
    // A narrower line needs the full repaint, as drawing it alone would leave the rest of the
    // wider one standing.
    Repaint();
}

void QNPanel::SetShowCaption(bool value)
{
    if (value == FShowCaption) return;
    FShowCaption = value;
    Invalidate();
}

// ---- tooltips ----

const Platform::TClassInfo& QNCustomTooltip::StaticClassInfo()
{
    static const Platform::TClassInfo info(L"QNCustomTooltip", &Platform::THintWindow::StaticClassInfo(), {});
    return info;
}

QNCustomTooltip::QNCustomTooltip(TComponent* owner) : THintWindow(owner)
{
    Font()->SetName(L"Segoe UI");
    Font()->SetSize(8);
}

void QNCustomTooltip::CreateParams(Platform::TCreateParams& p)
{
    // The base class fills in the styles first; the bits are then taken out. The window border
    // goes because Paint draws its own.
    THintWindow::CreateParams(p);
    p.Style &= ~DWORD(WS_BORDER);
    if (!ShowShadow) p.ClassStyle &= ~UINT(CS_DROPSHADOW);
}

RECT QNCustomTooltip::CalcHintRect(int MaxWidth, const std::wstring& AHint)
{
    // Adds padding and border on both sides, and Paint takes the same amounts off again. With
    // padding 8 and border 1, text 100 wide gives a window 118 wide, and the text rectangle runs
    // from 9 to 109. Change the two together, or the text wraps or is cut differently from how it
    // was measured.
    RECT r = MeasureHintText(MaxWidth, AHint);
    r.right += (TooltipPaddingX + BorderThickness) * 2;
    r.bottom += (TooltipPaddingY + BorderThickness) * 2;
    return r;
}

void QNCustomTooltip::Paint()
{
    TCanvas& c = Canvas();
    RECT client;
    GetClientRect(Handle(), &client);
    // A client rectangle starts at 0, 0, so right and bottom are the width and height.
    const int w = client.right, h = client.bottom, b = BorderThickness;
    c.Brush().SetStyle(Platform::TBrushStyle::Solid);
    c.Brush().SetColor(BackColor);
    c.FillRect(RECT{0, 0, w, h});
    c.Brush().SetStyle(Platform::TBrushStyle::Clear);
    Quen::Graphics::DrawBorder(c, RECT{0, 0, w, h}, BorderColor, BorderThickness, 5);
    c.Font().Assign(*Font());
    c.Font().SetColor(Quen::Colors::GetTextColorFromBackground(BackColor));
    RECT text{TooltipPaddingX + b, TooltipPaddingY + b, w - TooltipPaddingX - b, h - TooltipPaddingY - b};
    // Drawn as measured: "&" is a character like any other here.
    c.TextRect(text, Caption(), DT_WORDBREAK | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

const Platform::TClassInfo& QNLightTooltip::StaticClassInfo()
{
    static const Platform::TClassInfo info(L"QNLightTooltip", &QNCustomTooltip::StaticClassInfo(), {});
    return info;
}

// Called here and not in the base constructor, because a derived ApplyColor cannot be reached
// while the base part is being built.
QNLightTooltip::QNLightTooltip(TComponent* owner) : QNCustomTooltip(owner) { ApplyColor(); }

void QNLightTooltip::ApplyColor()
{
    // Takes the light values whatever mode the theme manager is in; QNDarkTooltip does the same
    // with the dark ones.
    const QNCompleteColorSets& t = *ThemeManager().FSystemToolTip;
    BackColor = t.LightBackGround();
    BorderColor = t.LightBackGroundInterior();
}

const Platform::TClassInfo& QNDarkTooltip::StaticClassInfo()
{
    static const Platform::TClassInfo info(L"QNDarkTooltip", &QNCustomTooltip::StaticClassInfo(), {});
    return info;
}

QNDarkTooltip::QNDarkTooltip(TComponent* owner) : QNCustomTooltip(owner) { ApplyColor(); }

void QNDarkTooltip::ApplyColor()
{
    const QNCompleteColorSets& t = *ThemeManager().FSystemToolTip;
    BackColor = t.DarkBackGround();
    BorderColor = t.DarkBackGroundInterior();
}

// Only registers a factory. No tooltip is created here, so the colours are read when the factory
// later runs. The choice follows the argument, not the theme manager's mode.
void UseTooltipTheme(bool DarkTheme)
{
    if (DarkTheme)
        Platform::Hints().SetHintWindowClass([](TComponent* owner) -> Platform::THintWindow* { return new QNDarkTooltip(owner); });
    else
        Platform::Hints().SetHintWindowClass([](TComponent* owner) -> Platform::THintWindow* { return new QNLightTooltip(owner); });
}

} // namespace Quen::Panels
