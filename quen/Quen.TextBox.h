// The kit's static text: one string, optionally word-wrapped or cut off with an ellipsis, aligned
// in both directions, in the theme's text or accent colour; it can size itself to its text. It
// takes no keyboard input and does not react to the mouse. Screen readers read it as static text
// named by its text (which is also its window text).
#pragma once
#include <memory>
#include <string>
#include "Quen.Colors.h"
#include "Quen.Controls.h"
#include "Quen.Types.h"

namespace Quen::TextBox {

using Quen::Colors::TColor;
using Quen::Types::QNTextFlags;
using Quen::Types::TLayout;

class QNCustomTextBox : public Quen::Controls::QNWindowsControl {
    PLATFORM_CLASS_INFO
public:
    explicit QNCustomTextBox(Platform::TComponent* owner);
    ~QNCustomTextBox() override;

    const std::wstring& Text() const noexcept { return FText; }
    void SetText(const std::wstring& value);
    bool UseAccentAsForeground() const noexcept { return FUseAccentAsForeground; }
    void SetUseAccentAsForeground(bool value);
    TLayout LayoutHorizontal() const noexcept { return FHorzLayout; }
    void SetLayoutHorizontal(TLayout value);
    TLayout LayoutVertical() const noexcept { return FVertLayout; }
    void SetLayoutVertical(TLayout value);
    bool AutoSize() const noexcept { return FAutoSize; }
    void SetAutoSize(bool value);
    bool WordWrap() const noexcept { return FWordWrap; }
    void SetWordWrap(bool value);
    bool ShowAccelChar() const noexcept { return FShowAccelChar; }
    void SetShowAccelChar(bool value);
    bool Elipsis() const noexcept { return FElipsis; }
    void SetElipsis(bool value);
    // On: a text on one line (no word wrap) wider than the box's given width widens the box as
    // far as its parent leaves room (WidthRoomInParent); the given width comes back once the
    // text is shorter again. For a box that does not size itself; off by default.
    bool AutoWidth() const noexcept { return FAutoWidth; }
    void SetAutoWidth(bool value);
    // Pixels between the client rectangle and the text, on every side (kept at 96 dpi).
    int InnerMargin() const noexcept { return FInnerMargin; }
    void SetInnerMargin(int value);
    Quen::Colors::QNColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    const Quen::Colors::QNCompleteColorSet& DrawColors() const noexcept { return *FDrawColors; }
    // Where the text is laid out: the client rectangle.
    const RECT& TextRect() const noexcept { return FTextRect; }
    // The flags the text is drawn with.
    QNTextFlags TextFlags() const noexcept;

    // Sizes the control to its text, at any time: the text's size (with word wrap: the height of
    // its lines in the current width, which is kept) plus InnerMargin on every side, the inner
    // margins and the padding. The aligned direction is kept (a client-aligned box keeps its
    // size), and a centred or end-aligned box keeps its centre or its right or bottom edge.
    // True when the bounds changed.
    bool UpdateAutoSize();

    TColor Background() override;

protected:
    void PaintBuffer() override;
    void UpdateRects() override;
    void UpdateColors() override;
    void Sized() override;
    void InnerMarginsChanged() override;
    void PaddingChanged() override;
    void TextFontChanged() override;
    void ScaleChanged(double Scaling) override;
    // Hover and press change nothing of a text.
    void InteractionStateChanged(Quen::Colors::QNControlState) override {}
    long AccessibleRole() const override;

private:
    // A property that moves the text changed: the size follows the text (when asked and ready),
    // then the text is laid out and drawn again.
    void TextLayoutChanged(bool resize);
    // What lies around the text: what the inner margins and the padding take from each side
    // (their full values, also when the control is smaller than they are), and the text's own
    // inset on both sides.
    SIZE FrameAroundText() const;

    RECT FTextRect{};
    std::unique_ptr<Quen::Colors::QNColorSets> FCustomColors;
    std::unique_ptr<Quen::Colors::QNCompleteColorSet> FDrawColors;
    bool FUseAccentAsForeground = false;
    std::wstring FText;
    TLayout FVertLayout = TLayout::Center;
    TLayout FHorzLayout = TLayout::Beginning;
    int FInnerMargin = 0;
    double FDesignInnerMargin = 0;   // at 96 dpi
    double FScale = 1.0;             // the control's scale against its design
    bool FAutoSize = true;
    bool FWordWrap = false;
    bool FShowAccelChar = false;
    bool FElipsis = false;
    bool FAutoWidth = false;
    bool FSizing = false;   // inside UpdateAutoSize: its own size change does not size again
};

class QNTextBox : public QNCustomTextBox {
    PLATFORM_CLASS_INFO
public:
    explicit QNTextBox(Platform::TComponent* owner) : QNCustomTextBox(owner) {}
};

} // namespace Quen::TextBox
