#include "Quen.TextBox.h"
#include <cmath>
#include "Quen.Graphics.h"
#include "Quen.ThemeManager.h"

using namespace Platform;

namespace Quen::TextBox {

using Quen::Types::QNTextFlag;

namespace {
} // namespace

const TClassInfo& QNCustomTextBox::StaticClassInfo()
{
    using C = QNCustomTextBox;
    static const TClassInfo info(L"QNCustomTextBox", &Quen::Controls::QNWindowsControl::StaticClassInfo(), {
        Props::String<C>(L"Text", &C::Text, &C::SetText, L"Hello World"),
        Props::Boolean<C>(L"UseAccentAsForeground", &C::UseAccentAsForeground, &C::SetUseAccentAsForeground, false),
        Props::Enumeration<C>(L"LayoutHorizontal", &C::LayoutHorizontal, &C::SetLayoutHorizontal, TLayoutNames,
                              TLayout::Beginning),
        Props::Enumeration<C>(L"LayoutVertical", &C::LayoutVertical, &C::SetLayoutVertical, TLayoutNames,
                              TLayout::Center),
        Props::Always(Props::Boolean<C>(L"AutoSize", &C::AutoSize, &C::SetAutoSize, true)),
        Props::Boolean<C>(L"WordWrap", &C::WordWrap, &C::SetWordWrap, false),
        Props::Boolean<C>(L"ShowAccelChar", &C::ShowAccelChar, &C::SetShowAccelChar, false),
        Props::Always(Props::Boolean<C>(L"Elipsis", &C::Elipsis, &C::SetElipsis, false)),
        Props::Boolean<C>(L"AutoWidth", &C::AutoWidth, &C::SetAutoWidth, false),
        Props::Always(Props::Integer<C>(L"InnerMargin", &C::InnerMargin, &C::SetInnerMargin, 0)),
        Props::Object<C>(L"CustomColors", &C::CustomColors),
        Props::Boolean<C>(L"TabStop", &C::TabStop, &C::SetTabStop, false),
        Props::Integer<C>(L"Width", &C::Width, &C::SetWidth, 180),
        Props::Integer<C>(L"Height", &C::Height, &C::SetHeight, 30),
    });
    return info;
}

QNCustomTextBox::QNCustomTextBox(TComponent* owner)
    : QNWindowsControl(owner),
      FCustomColors(std::make_unique<Quen::Colors::QNColorSets>(this, false)),
      FDrawColors(std::make_unique<Quen::Colors::QNCompleteColorSet>(this)),
      FText(L"Hello World")
{
    SetTabStop(false);
    SetAutoFocusLine(true);
    FBufferedComponent = true;
    SetCaption(FText);
    SetBounds(Left(), Top(), 180, 30);
}

QNCustomTextBox::~QNCustomTextBox() = default;

QNTextFlags QNCustomTextBox::TextFlags() const noexcept
{
    QNTextFlags flags;
    if (FWordWrap) flags.Include(QNTextFlag::WordWrap).Include(QNTextFlag::NoClip);
    if (FElipsis) flags.Include(QNTextFlag::TrimCutoff);
    if (FShowAccelChar) flags.Include(QNTextFlag::ShowAccelChar);
    static const QNTextFlag horizontal[] = {QNTextFlag::Left, QNTextFlag::Center, QNTextFlag::Right};
    static const QNTextFlag vertical[] = {QNTextFlag::Top, QNTextFlag::VerticalCenter, QNTextFlag::Bottom};
    flags.Include(horizontal[int(FHorzLayout)]);
    flags.Include(vertical[int(FVertLayout)]);
    return flags;
}

bool QNCustomTextBox::UpdateAutoSize()
{
    // Its own size change (Sized) and a client-aligned box do not size.
    if (FSizing || Align() == TAlign::Client) return false;
    FSizing = true;
    struct Reset {
        bool& Flag;
        ~Reset() { Flag = false; }
    } reset{FSizing};

    int left = Left(), top = Top();
    TBitmap measure;   // a memory DC: the size does not wait for a window
    TCanvas& canvas = measure.Canvas();
    canvas.Font().Assign(*TextFont());
    const SIZE frame = FrameAroundText();
    const int frameWidth = frame.cx, frameHeight = frame.cy;
    int w, h;
    if (FWordWrap) {
        // The lines as they are drawn in the current width, which stays: a width measured inside
        // the margins and given back with them would grow or shrink the box on every pass.
        const RECT lines = Quen::Graphics::MeasureTextRect(canvas, ClientRect(), FText, TextFlags(), FInnerMargin);
        w = Width();
        h = (lines.bottom - lines.top) + frameHeight;
    } else {
        const SIZE text = canvas.TextExtent(FText);
        w = text.cx + frameWidth;
        h = text.cy + frameHeight;
    }
    switch (Align()) {
    case TAlign::Top: case TAlign::Bottom: w = Width(); break;
    case TAlign::Left: case TAlign::Right: h = Height(); break;
    default: break;
    }
    // A centred box keeps its centre, an end-aligned one its right or bottom edge.
    if (FHorzLayout == TLayout::Center) left -= (w - Width()) / 2;
    else if (FHorzLayout == TLayout::Ending) left -= w - Width();
    if (FVertLayout == TLayout::Center) top -= (h - Height()) / 2;
    else if (FVertLayout == TLayout::Ending) top -= h - Height();
    if (w == Width() && h == Height()) return false;
    SetBounds(left, top, w, h);
    return true;
}

SIZE QNCustomTextBox::FrameAroundText() const
{
    const auto* inner = InnerMarginsFill();
    const auto* padding = PaddingFill();
    return SIZE{inner->AbsoluteLeft() + inner->AbsoluteRight() + padding->AbsoluteLeft() + padding->AbsoluteRight() +
                    2 * FInnerMargin,
                inner->AbsoluteTop() + inner->AbsoluteBottom() + padding->AbsoluteTop() + padding->AbsoluteBottom() +
                    2 * FInnerMargin};
}

void QNCustomTextBox::TextLayoutChanged(bool resize)
{
    // A change of size lays the text out and draws it itself; otherwise that is done here.
    if (resize && FAutoSize && Ready() && UpdateAutoSize()) return;
    UpdateRectsAndRedraw();
}

void QNCustomTextBox::SetText(const std::wstring& value)
{
    if (value == FText) return;
    FText = value;
    SetCaption(value);   // the window text, for screen readers and simple tools
    TextLayoutChanged(true);
}

void QNCustomTextBox::SetUseAccentAsForeground(bool value)
{
    if (value == FUseAccentAsForeground) return;
    FUseAccentAsForeground = value;
    RedrawIfReady();
}

void QNCustomTextBox::SetLayoutHorizontal(TLayout value)
{
    if (value == FHorzLayout) return;
    FHorzLayout = value;
    TextLayoutChanged(false);
}

void QNCustomTextBox::SetLayoutVertical(TLayout value)
{
    if (value == FVertLayout) return;
    FVertLayout = value;
    TextLayoutChanged(false);
}

void QNCustomTextBox::SetAutoSize(bool value)
{
    if (value == FAutoSize) return;
    FAutoSize = value;
    TextLayoutChanged(value);
}

void QNCustomTextBox::SetWordWrap(bool value)
{
    if (value == FWordWrap) return;
    FWordWrap = value;
    TextLayoutChanged(true);
}

void QNCustomTextBox::SetShowAccelChar(bool value)
{
    if (value == FShowAccelChar) return;
    FShowAccelChar = value;
    TextLayoutChanged(false);
}

void QNCustomTextBox::SetElipsis(bool value)
{
    if (value == FElipsis) return;
    FElipsis = value;
    TextLayoutChanged(false);
}

void QNCustomTextBox::SetAutoWidth(bool value)
{
    if (value == FAutoWidth) return;
    FAutoWidth = value;
    if (!value && !IsReading() && !IsLoading()) GrowTo(0, -1);   // back to the width it was given
    UpdateRectsAndRedraw();
}

void QNCustomTextBox::SetInnerMargin(int value)
{
    if (value == FInnerMargin) return;
    FInnerMargin = value;
    FDesignInnerMargin = value / FScale;
    TextLayoutChanged(true);   // the inset is part of the size
}

void QNCustomTextBox::ScaleChanged(double Scaling)
{
    if (Scaling > 0 && std::isfinite(Scaling)) {
        // From the design value: rounding each step would drift over a scale change and back.
        FScale *= Scaling;
        FInnerMargin = int(std::lround(FDesignInnerMargin * FScale));
    }
    QNWindowsControl::ScaleChanged(Scaling);   // the font, and with it the size
}

TColor QNCustomTextBox::Background()
{
    return FDrawColors->BackGround();
}

void QNCustomTextBox::UpdateColors()
{
    auto& manager = Quen::ThemeManager::ThemeManager();
    FDrawColors->LoadFrom(*manager.SystemColorSet, manager.DarkTheme());
    if (FCustomColors->Enabled())
        static_cast<Quen::Colors::QNColorSet&>(*FDrawColors).LoadFrom(*FCustomColors, manager.DarkTheme());
    // The colour the buffer is filled with before the text box paints.
    SetColor(FDrawColors->BackGround());
}

void QNCustomTextBox::UpdateRects()
{
    if (FAutoWidth && !FWordWrap && !FAutoSize && !IsReading() && !IsLoading() && Parent()) {
        // The size change lays the text out again at the new width.
        TBitmap measure;
        measure.Canvas().Font().Assign(*TextFont());
        GrowTo(measure.Canvas().TextWidth(FText) + FrameAroundText().cx, -1);
    }
    FTextRect = ClientRect();
}

void QNCustomTextBox::PaintBuffer()
{
    PaintBackground();
    TCanvas& canvas = GetBuffer();
    canvas.Font().Assign(*TextFont());
    canvas.Font().SetColor(FUseAccentAsForeground ? FDrawColors->Accent() : FDrawColors->ForeGround());
    canvas.Brush().SetStyle(TBrushStyle::Clear);
    Quen::Graphics::DrawTextRect(canvas, FTextRect, FText, TextFlags(), FInnerMargin);
    QNWindowsControl::PaintBuffer();
}

void QNCustomTextBox::Sized()
{
    QNWindowsControl::Sized();
    if (FAutoSize && !IsReading() && Parent()) UpdateAutoSize();
}

void QNCustomTextBox::InnerMarginsChanged()
{
    QNWindowsControl::InnerMarginsChanged();
    if (FAutoSize) UpdateAutoSize();
}

void QNCustomTextBox::PaddingChanged()
{
    QNWindowsControl::InnerMarginsChanged();
    if (FAutoSize) UpdateAutoSize();
}

void QNCustomTextBox::TextFontChanged()
{
    if (FAutoSize && !IsReading() && UpdateAutoSize() && Ready()) return;
    UpdateRectsAndRedraw();
}

long QNCustomTextBox::AccessibleRole() const
{
    return ROLE_SYSTEM_STATICTEXT;
}

const TClassInfo& QNTextBox::StaticClassInfo()
{
    static const TClassInfo info(L"QNTextBox", &QNCustomTextBox::StaticClassInfo(), {},
                                 [](TComponent* owner) { return new QNTextBox(owner); });
    return info;
}

} // namespace Quen::TextBox
