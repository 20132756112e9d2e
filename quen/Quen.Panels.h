// Two small kit pieces on top of platform window classes: QNPanel, a themed panel (the theme's
// background and text colours, its kit children re-themed with it, an optional accent bar at its
// left edge), on which the message dialogs put their buttons; and the kit's tooltip windows,
// QNLightTooltip and QNDarkTooltip, which the platform's hint machinery creates, sizes and shows
// when the pointer rests over a control with hint text. The kit form makes one of the two the
// application's tooltip class on every theme update (UseTooltipTheme).
#pragma once
#include <memory>
#include "Hints.h"
#include "Quen.Colors.h"
#include "Quen.ThemeManager.h"
#include "Quen.Types.h"
#include "StdControls.h"

namespace Quen::Panels {

using Quen::Colors::QNCompleteColorSet;
using Quen::Colors::QNCompleteColorSets;
using Quen::Colors::TColor;
using Quen::ThemeManager::IQNComponent;
using Quen::ThemeManager::IQNControl;
using Quen::Types::QNBackgroundColor;

// The platform panel as a kit container: it answers the kit's interfaces and passes the kit's
// notifications (WM_FORM_NOTIFY_FIRST..LAST) on to its children, as kit controls do.
class QNPanelBase : public Platform::TPanel, public IQNControl, public IQNComponent {
    PLATFORM_CLASS_INFO
public:
    explicit QNPanelBase(Platform::TComponent* owner);

    void Redraw() override { Invalidate(); }
    bool IsContainer() override { return true; }
    // Invalidates; with UpdateChildren (and as a container) every kit child control follows.
    // Owned non-visual components are not visited.
    void UpdateTheme(bool UpdateChildren) override;
    TColor Background() override { return Color(); }

protected:
    void WndProc(Platform::TMessage& message) override;
};

class QNPanel : public QNPanelBase {
    PLATFORM_CLASS_INFO
public:
    explicit QNPanel(Platform::TComponent* owner);
    ~QNPanel() override;

    void UpdateTheme(bool UpdateChildren) override;
    // The theme's window colour, or its raised content colour with BackgroundColor Content.
    TColor Background() override;
    // The accent bar: 10 pixels inside the left, top and bottom edges, AccentLineWidth wide.
    virtual void DrawAccentLine();

    QNCompleteColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    const QNCompleteColorSet& DrawColors() const noexcept { return *FDrawColors; }
    QNBackgroundColor BackgroundColor() const noexcept { return FBackground; }
    void SetBackgroundColor(QNBackgroundColor value);
    bool AccentLine() const noexcept { return FAccentLine; }
    void SetAccentLine(bool value);
    int AccentLineWidth() const noexcept { return FLineWidth; }
    void SetAccentLineWidth(int value);
    bool ShowCaption() const noexcept { return FShowCaption; }
    void SetShowCaption(bool value);
    bool ParentColor() const noexcept { return FParentColor; }
    void SetParentColor(bool value) { FParentColor = value; }
    // The accent bar's rectangle for a panel of this height (drawn only while AccentLine is on).
    RECT AccentLineRect() const noexcept;

protected:
    void Paint() override;
    void Resize() override;

private:
    void UpdatePanelColors();

    std::unique_ptr<QNCompleteColorSets> FCustomColors;
    std::unique_ptr<QNCompleteColorSet> FDrawColors;
    QNBackgroundColor FBackground = QNBackgroundColor::Background;
    bool FAccentLine = false;
    int FLineWidth = 8;
    bool FShowCaption = false;
    bool FParentColor = true;
};

// ---- tooltips ---------------------------------------------------------------------------------
// Room between the border and the text.
inline constexpr int TooltipPaddingX = 7;
inline constexpr int TooltipPaddingY = 5;

// A flat window in BackColor with a thin rounded border in BorderColor and word-wrapped text in
// the colour that reads on the background; no window border, a drop shadow unless ShowShadow is
// off. "&" is drawn as it is, as it is measured.
class QNCustomTooltip : public Platform::THintWindow {
    PLATFORM_CLASS_INFO
public:
    explicit QNCustomTooltip(Platform::TComponent* owner);

    // The text's wrapped extent within MaxWidth, plus the paddings and the border on each side.
    RECT CalcHintRect(int MaxWidth, const std::wstring& AHint) override;

    bool ShowShadow = true;
    uint8_t BorderThickness = 2;
    TColor BorderColor = 0;
    TColor BackColor = 0;

protected:
    void CreateParams(Platform::TCreateParams& params) override;
    void Paint() override;
    void NCPaint() override {}
};

class QNLightTooltip : public QNCustomTooltip {
    PLATFORM_CLASS_INFO
public:
    explicit QNLightTooltip(Platform::TComponent* owner);
    // The light pair of the theme manager's tooltip colours.
    void ApplyColor();
};

class QNDarkTooltip : public QNCustomTooltip {
    PLATFORM_CLASS_INFO
public:
    explicit QNDarkTooltip(Platform::TComponent* owner);
    // The dark pair of the theme manager's tooltip colours.
    void ApplyColor();
};

// Makes the dark or the light tooltip the application's hint window class.
void UseTooltipTheme(bool DarkTheme);

} // namespace Quen::Panels
