#include "Quen.Layouts.h"
#include "Quen.ThemeManager.h"

using namespace Platform;

namespace Quen::Layouts {

const TClassInfo& QNCustomLayout::StaticClassInfo()
{
    using C = QNCustomLayout;
    static const TClassInfo info(L"QNCustomLayout", &Quen::Controls::QNContainerWindowsControl::StaticClassInfo(), {
        Props::Enumeration<C>(L"BackgroundColor", &C::BackgroundColor, &C::SetBackgroundColor,
                              {L"Background", L"Content"}, QNBackgroundColor::Background),
        Props::Boolean<C>(L"KeepSolid", &C::KeepSolid, &C::SetKeepSolid, false),
        Props::Object<C>(L"CustomColors", &C::CustomColors),
        Props::Integer<C>(L"Width", &C::Width, &C::SetWidth, 250),
        Props::Integer<C>(L"Height", &C::Height, &C::SetHeight, 200),
    });
    return info;
}

QNCustomLayout::QNCustomLayout(TComponent* owner)
    : QNContainerWindowsControl(owner),
      FDrawColors(std::make_unique<Quen::Colors::QNCompleteColorSet>(this)),
      FCustomColors(std::make_unique<Quen::Colors::QNColorSets>(this, false))
{
    // The layout paints its background and nothing more (PaintBuffer).
    DeclareShowsOnlyBackground<QNCustomLayout>();
    SetBounds(Left(), Top(), 250, 200);
}

QNCustomLayout::~QNCustomLayout() = default;

void QNCustomLayout::SetBackgroundColor(QNBackgroundColor value)
{
    if (value == FBackground) return;
    FBackground = value;
    // Both colours are already in FDrawColors, so nothing is reloaded.
    ApplyPaintColor();
    RedrawIfReady();
}

void QNCustomLayout::SetKeepSolid(bool value)
{
    if (value == FKeepSolid) return;
    FKeepSolid = value;
    RedrawIfReady();
}

TColor QNCustomLayout::Background()
{
    return FDrawColors->BackGround();
}

void QNCustomLayout::UpdateColors()
{
    auto& manager = Quen::ThemeManager::ThemeManager();
    // Has to run before ApplyPaintColor, which reads the loaded set.
    FDrawColors->LoadThemeOrCustom(*manager.SystemColorSet, *FCustomColors, manager.DarkTheme(), Enabled());
    ApplyPaintColor();
}

void QNCustomLayout::ApplyPaintColor()
{
    // The control colour is what the background is filled with before the layout paints.
    SetColor(FBackground == QNBackgroundColor::Content ? FDrawColors->BackGroundInterior() : FDrawColors->BackGround());
}

void QNCustomLayout::UpdateRects()
{
    DrawRect = ClientRect();
}

void QNCustomLayout::DrawBackground(TBitmap& bitmap, bool opaqueOnly)
{
    // A solid layout shows its own colour only, never the parent's pixels.
    QNContainerWindowsControl::DrawBackground(bitmap, opaqueOnly || FKeepSolid);
}

void QNCustomLayout::PaintBuffer()
{
    PaintBackground();
    // Fills over whatever PaintBackground left. The base class paints afterwards, so its output is
    // not covered by the fill.
    if (FKeepSolid) {
        TCanvas& c = GetBuffer();
        c.Brush().SetStyle(TBrushStyle::Solid);
        c.Brush().SetColor(Color());
        c.FillRect(AbsoluteRect());
    }
    QNContainerWindowsControl::PaintBuffer();
}

const TClassInfo& QNLayout::StaticClassInfo()
{
    // Unlike the base class, this one passes a factory, so a QNLayout can be created from its
    // class info.
    static const TClassInfo info(L"QNLayout", &QNCustomLayout::StaticClassInfo(), {},
                                 [](TComponent* owner) { return new QNLayout(owner); });
    return info;
}

} // namespace Quen::Layouts
