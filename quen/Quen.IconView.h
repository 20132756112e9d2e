// The kit's two small picture controls: QNIconView shows one icon of an icon choice (by default a
// glyph of the theme's icon font) in a square scaled into the control and aligned in it;
// QNStandardIcon draws a status symbol itself (a coloured disc with a check mark, a cross, a
// question mark, an information letter, an exclamation mark or a star). Neither takes the focus.
// Screen readers read both as graphics: the icon view by its accessible name or hint (a nameless
// one is decorative), the standard icon by its kind.
#pragma once
#include <memory>
#include <vector>
#include "Quen.Colors.h"
#include "Quen.Controls.h"
#include "Quen.Types.h"

namespace Quen::IconView {

using Quen::Colors::TColor;
using Quen::Types::QNStandardIconType;
using Quen::Types::TLayout;

class QNIconView : public Quen::Controls::QNWindowsControl {
    PLATFORM_CLASS_INFO
public:
    explicit QNIconView(Platform::TComponent* owner);
    ~QNIconView() override;

    Quen::Controls::QNIconSelect* Image() const noexcept { return FImage.get(); }
    // Takes over the given choice.
    void SetImage(const Quen::Controls::QNIconSelect& image);
    double Scale() const noexcept { return FScale; }
    // The part of the control's smaller side the icon takes; a scale that is not above 0 (or not
    // a number) is refused.
    void SetScale(double value);
    TLayout LayoutHorizontal() const noexcept { return FHorizLayout; }
    void SetLayoutHorizontal(TLayout value);
    TLayout LayoutVertical() const noexcept { return FVertLayout; }
    void SetLayoutVertical(TLayout value);
    bool UseAccentAsForeground() const noexcept { return FUseAccentAsForeground; }
    void SetUseAccentAsForeground(bool value);
    Quen::Colors::QNColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    const Quen::Colors::QNCompleteColorSet& DrawColors() const noexcept { return *FDrawColors; }

    // The client rectangle, and the square the icon is drawn in.
    const RECT& DrawRect() const noexcept { return FDrawRect; }
    const RECT& IconRect() const noexcept { return FIconRect; }

    TColor Background() override;

protected:
    void PaintBuffer() override;
    void UpdateRects() override;
    void UpdateColors() override;
    void ScaleChanged(double Scaling) override;
    long AccessibleRole() const override;

private:
    RECT FDrawRect{};
    RECT FIconRect{};
    std::unique_ptr<Quen::Colors::QNCompleteColorSet> FDrawColors;
    std::unique_ptr<Quen::Colors::QNColorSets> FCustomColors;
    bool FUseAccentAsForeground = false;
    double FScale = 1.0;
    std::unique_ptr<Quen::Controls::QNIconSelect> FImage;
    TLayout FVertLayout = TLayout::Center;
    TLayout FHorizLayout = TLayout::Center;
};

// The shapes of a standard icon inside its content rectangle (control coordinates).
struct QNStandardIconShapes {
    RECT Disc{};                  // the coloured disc
    int PenWidth = 0;             // of the check mark's and the cross's lines
    int FontSize = 0;             // points, of the letter symbols
    std::vector<POINT> Lines;     // the check mark: one polyline; the cross: two lines (4 points)
    std::vector<POINT> Star;      // the star's outline, traced across itself (fill with winding)
};

// The disc and symbol geometry of a standard icon of the kind in content (the content rectangle),
// with a pen of penWidth percent of the content width.
QNStandardIconShapes StandardIconShapes(QNStandardIconType kind, const RECT& content, int penWidth);
// Where a letter symbol of textWidth x textHeight stands: centred in content.
POINT StandardIconTextOrigin(const RECT& content, int textWidth, int textHeight);
// The disc colour of a kind (0x00BBGGRR); None has none (clNone).
TColor StandardIconColor(QNStandardIconType kind);

class QNStandardIcon : public Quen::Controls::QNWindowsControl {
    PLATFORM_CLASS_INFO
public:
    explicit QNStandardIcon(Platform::TComponent* owner);
    ~QNStandardIcon() override;

    QNStandardIconType SelectedIcon() const noexcept { return FIcon; }
    void SetSelectedIcon(QNStandardIconType value);
    int PenWidth() const noexcept { return FPenWidth; }
    void SetPenWidth(int value);
    // Keeps the icon square: a width change sets the height to it, a change of the height alone
    // sets the width.
    bool Proportional() const noexcept { return FProportional; }
    void SetProportional(bool value);
    bool UseAccentColor() const noexcept { return FUseAccentColor; }
    void SetUseAccentColor(bool value);
    Quen::Colors::QNColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    const Quen::Colors::QNColorSet& DrawColors() const noexcept { return *FDrawColors; }

    // The client rectangle and the content rectangle, where everything is drawn.
    const RECT& DrawRect() const noexcept { return FDrawRect; }
    const RECT& MainRect() const noexcept { return FMainRect; }

    void SetBounds(int left, int top, int width, int height) override;
    TColor Background() override;

protected:
    // Screen readers call it by its kind (Error, Warning, ...) unless it has a name of its own.
    std::unique_ptr<Quen::Controls::QNControlAccessible> CreateAccessibility() override;
    void PaintBuffer() override;
    void UpdateRects() override;
    void UpdateColors() override;
    // Hover and press change nothing of the icon.
    void InteractionStateChanged(Quen::Colors::QNControlState) override {}
    long AccessibleRole() const override;

private:
    RECT FDrawRect{};
    RECT FMainRect{};
    QNStandardIconType FIcon = QNStandardIconType::Checkmark;
    int FPenWidth = 10;
    std::unique_ptr<Quen::Colors::QNColorSet> FDrawColors;
    std::unique_ptr<Quen::Colors::QNColorSets> FCustomColors;
    bool FProportional = true;
    bool FUseAccentColor = false;
};

} // namespace Quen::IconView
