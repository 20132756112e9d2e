// The kit's plain container: a control that holds others and paints the theme's window colour or
// its raised "content" colour behind them.
#pragma once
#include <memory>
#include "Quen.Colors.h"
#include "Quen.Controls.h"
#include "Quen.Types.h"

namespace Quen::Layouts {

using Quen::Colors::TColor;

using Quen::Types::QNBackgroundColor;

class QNCustomLayout : public Quen::Controls::QNContainerWindowsControl {
    PLATFORM_CLASS_INFO
public:
    explicit QNCustomLayout(Platform::TComponent* owner);
    ~QNCustomLayout() override;

    QNBackgroundColor BackgroundColor() const noexcept { return FBackground; }
    void SetBackgroundColor(QNBackgroundColor value);
    bool KeepSolid() const noexcept { return FKeepSolid; }
    void SetKeepSolid(bool value);
    Quen::Colors::QNColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    const Quen::Colors::QNCompleteColorSet& DrawColors() const noexcept { return *FDrawColors; }

    bool IsContainer() override { return true; }
    // The window colour, also where the layout paints the content colour.
    TColor Background() override;

protected:
    void PaintBuffer() override;
    void UpdateRects() override;
    void UpdateColors() override;
    // Hover and press change nothing of a layout.
    void InteractionStateChanged(Quen::Colors::QNControlState) override {}
    void DrawBackground(Platform::TBitmap& bitmap, bool opaqueOnly) override;
    // Kept solid, the layout fills its colour over what lies behind it.
    bool ShowsOnlyBackgroundNow() const override { return !FKeepSolid; }

private:
    void ApplyPaintColor();
    RECT DrawRect{};
    std::unique_ptr<Quen::Colors::QNCompleteColorSet> FDrawColors;
    std::unique_ptr<Quen::Colors::QNColorSets> FCustomColors;
    bool FKeepSolid = false;
    QNBackgroundColor FBackground = QNBackgroundColor::Background;
};

class QNLayout : public QNCustomLayout {
    PLATFORM_CLASS_INFO
public:
    explicit QNLayout(Platform::TComponent* owner) : QNCustomLayout(owner) { DeclareShowsOnlyBackground<QNLayout>(); }
};

} // namespace Quen::Layouts
