#include "Quen.Controls.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <windowsx.h>
#include "Application.h"
#include "Errors.h"
#include "Drawing.h"
#include "GdiPlus.h"
#include "Quen.Graphics.h"
#include "Streams.h"

using namespace Platform;

namespace Quen::Controls {

namespace {

bool Intersect(const RECT& a, const RECT& b, RECT& out) noexcept
{
    return IntersectRect(&out, &a, &b) != FALSE;
}

RECT Offset(RECT r, int dx, int dy) noexcept
{
    OffsetRect(&r, dx, dy);
    return r;
}

// Copies part of a bitmap onto a canvas at an opacity; the parts outside the source are left out.
void CopyPart(TCanvas& dest, const RECT& to, const TBitmap& source, const RECT& from, uint8_t alpha)
{
    if (source.Empty() || !dest.HandleAllocated()) return;
    Quen::Graphics::CopyRectOpacity(dest, to, const_cast<TBitmap&>(source).Canvas(), from, alpha);
}

void FillBitmap(TBitmap& bitmap, TColor color)
{
    if (bitmap.Empty()) return;
    TCanvas& c = bitmap.Canvas();
    c.Brush().SetStyle(TBrushStyle::Solid);
    c.Brush().SetColor(color);
    c.FillRect(RECT{0, 0, bitmap.Width(), bitmap.Height()});
}

uint8_t AlphaOf(float percent) noexcept
{
    return uint8_t(std::lround(std::clamp(percent / 100.0f, 0.0f, 1.0f) * 255.0f));
}

QNWindowsControl* AsKit(TControl* control) noexcept
{
    return dynamic_cast<QNWindowsControl*>(control);
}

} // namespace

// ---- Helper persistents -------------------------------------------------------------------------

const TClassInfo& QNPersistent::StaticClassInfo()
{
    static const TClassInfo info(L"QNPersistent", &TPersistent::StaticClassInfo(), {});
    return info;
}

const TClassInfo& QNAssignPersistent::StaticClassInfo()
{
    static const TClassInfo info(L"QNAssignPersistent", &QNPersistent::StaticClassInfo(), {});
    return info;
}

void QNAssignPersistent::Assign(const TPersistent& source)
{
    if (!source.ClassInfo().InheritsFrom(ClassInfo()) && !ClassInfo().InheritsFrom(source.ClassInfo()))
        RaiseCannotAssign(source);
    AssignProperties(source);
}

const TClassInfo& QNPointGeneric::StaticClassInfo()
{
    using C = QNPointGeneric;
    static const TClassInfo info(L"QNPointGeneric", &QNAssignPersistent::StaticClassInfo(), {
        Props::Integer<C>(L"X", &C::X, &C::SetX, 0),
        Props::Integer<C>(L"Y", &C::Y, &C::SetY, 0),
    });
    return info;
}

const TClassInfo& QNControlSize::StaticClassInfo()
{
    static const TClassInfo info(L"QNControlSize", &QNPointGeneric::StaticClassInfo(), {});
    return info;
}

const TClassInfo& QNControlPosition::StaticClassInfo()
{
    static const TClassInfo info(L"QNControlPosition", &QNPointGeneric::StaticClassInfo(), {});
    return info;
}

const TClassInfo& QNSideValues::StaticClassInfo()
{
    using C = QNSideValues;
    static const TClassInfo info(L"QNSideValues", &QNPersistent::StaticClassInfo(), {
        Props::Integer<C>(L"Top", &C::Top, &C::SetTop, 0),
        Props::Integer<C>(L"Left", &C::Left, &C::SetLeft, 0),
        Props::Integer<C>(L"Bottom", &C::Bottom, &C::SetBottom, 0),
        Props::Integer<C>(L"Right", &C::Right, &C::SetRight, 0),
        Props::Integer<C>(L"Around", &C::Around, &C::SetAround, 0),
        Props::Integer<C>(L"Horizontal", &C::Horizontal, &C::SetHorizontal, 0),
        Props::Integer<C>(L"Vertical", &C::Vertical, &C::SetVertical, 0),
    });
    return info;
}

void QNSideValues::SetValue(int side, int value)
{
    if (FValues[side] == value) return;
    FValues[side] = value;
    FDesign[side] = value / FScale;
    if (OnChange) OnChange(this);
}

RECT QNSideValues::RectangleInflate(RECT r) const noexcept
{
    r.left += AbsoluteLeft();
    r.top += AbsoluteTop();
    r.right -= AbsoluteRight();
    r.bottom -= AbsoluteBottom();
    return r;
}

RECT QNSideValues::RectangleExpand(RECT r) const noexcept
{
    r.left -= AbsoluteLeft();
    r.top -= AbsoluteTop();
    r.right += AbsoluteRight();
    r.bottom += AbsoluteBottom();
    return r;
}

void QNSideValues::ScaleChanged(double scaling)
{
    if (!(scaling > 0) || !std::isfinite(scaling)) return;
    FScale *= scaling;
    // From the design values: rounding each step would drift over a scale change and back.
    for (int i = 0; i < SideCount; ++i) FValues[i] = int(std::lround(FDesign[i] * FScale));
    if (OnChange) OnChange(this);
}

void QNSideValues::Assign(const TPersistent& source)
{
    auto* from = dynamic_cast<const QNSideValues*>(&source);
    if (!from) RaiseCannotAssign(source);
    for (int i = 0; i < SideCount; ++i) {
        FValues[i] = from->FValues[i];
        FDesign[i] = FValues[i] / FScale;
    }
    if (OnChange) OnChange(this);
}

const TClassInfo& QNRoundEllipseSettings::StaticClassInfo()
{
    using C = QNRoundEllipseSettings;
    static const TClassInfo info(L"QNRoundEllipseSettings", &QNPersistent::StaticClassInfo(), {
        Props::Integer<C>(L"RoundWidth", &C::RoundWidth, &C::SetRoundWidth, 0),
        Props::Integer<C>(L"RoundHeight", &C::RoundHeight, &C::SetRoundHeight, 0),
    });
    return info;
}

void QNRoundEllipseSettings::SetRoundWidth(int v)
{
    if (v == FWidth) return;
    FWidth = v;
    FDesignWidth = v / FScale;
    if (OnChange) OnChange(this);
}

void QNRoundEllipseSettings::SetRoundHeight(int v)
{
    if (v == FHeight) return;
    FHeight = v;
    FDesignHeight = v / FScale;
    if (OnChange) OnChange(this);
}

void QNRoundEllipseSettings::ScaleChanged(double scaling)
{
    if (!(scaling > 0) || !std::isfinite(scaling)) return;
    FScale *= scaling;
    FWidth = int(std::lround(FDesignWidth * FScale));
    FHeight = int(std::lround(FDesignHeight * FScale));
    if (OnChange) OnChange(this);
}

void QNRoundEllipseSettings::Assign(const TPersistent& source)
{
    auto* from = dynamic_cast<const QNRoundEllipseSettings*>(&source);
    if (!from) RaiseCannotAssign(source);
    FWidth = from->FWidth;
    FHeight = from->FHeight;
    FDesignWidth = FWidth / FScale;
    FDesignHeight = FHeight / FScale;
    if (OnChange) OnChange(this);
}

// ---- Pictures -------------------------------------------------------------------------------------

const TClassInfo& QNPictureList::StaticClassInfo()
{
    static const TClassInfo info(L"QNPictureList", &TPersistent::StaticClassInfo(), {});
    return info;
}

QNPictureList::~QNPictureList() = default;

TPicture* QNPictureList::Pictures(int index) const noexcept
{
    if (index < 0 || index >= Count()) return nullptr;
    return FPictures[size_t(index)].get();
}

void QNPictureList::SetPictures(int index, const TPicture& picture)
{
    if (TPicture* p = Pictures(index)) {
        p->Assign(picture);
        Changed();
    }
}

void QNPictureList::AddNew(const TPicture& picture)
{
    auto copy = std::make_unique<TPicture>();
    copy->Assign(picture);
    FPictures.push_back(std::move(copy));
    Changed();
}

void QNPictureList::AddNewFromFile(const std::wstring& fileName)
{
    TFileStream file(fileName, TFileMode::OpenRead);
    std::vector<uint8_t> bytes(size_t(file.Size()));
    if (!bytes.empty()) file.ReadBuffer(bytes.data(), bytes.size());
    auto picture = std::make_unique<TPicture>();   // freed if the bytes are no picture
    picture->LoadFromBuffer(bytes.data(), bytes.size());
    FPictures.push_back(std::move(picture));
    Changed();
}

void QNPictureList::Delete(int index)
{
    if (index < 0 || index >= Count()) return;
    FPictures.erase(FPictures.begin() + index);
    Changed();
}

void QNPictureList::Clear()
{
    while (!FPictures.empty()) FPictures.erase(FPictures.begin());
    Changed();
}

void QNPictureList::Assign(const TPersistent& source)
{
    auto* from = dynamic_cast<const QNPictureList*>(&source);
    if (!from) RaiseCannotAssign(source);
    if (from == this) return;
    std::vector<std::unique_ptr<TPicture>> copies;
    for (const auto& p : from->FPictures) {
        copies.push_back(std::make_unique<TPicture>());
        copies.back()->Assign(*p);
    }
    FPictures = std::move(copies);
    Changed();
}

void QNPictureList::ReadData(const std::vector<uint8_t>& bytes)
{
    // Untrusted bytes: every count and size is checked against what is left, and the whole block
    // is parsed before the list changes.
    auto fail = [] { throw EReadError(L"The picture list is damaged"); };
    size_t at = 0;
    auto take = [&](size_t n) {
        if (bytes.size() - at < n) fail();
        const uint8_t* p = bytes.data() + at;
        at += n;
        return p;
    };
    uint32_t count = 0;
    std::memcpy(&count, take(4), 4);
    if (count > (bytes.size() - at) / 8) fail();   // each picture needs at least its size
    std::vector<std::unique_ptr<TPicture>> pictures;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t size = 0;
        std::memcpy(&size, take(8), 8);
        if (size > bytes.size() - at) fail();
        auto picture = std::make_unique<TPicture>();
        if (size) picture->LoadFromBuffer(take(size_t(size)), size_t(size));
        pictures.push_back(std::move(picture));
    }
    if (at != bytes.size()) fail();
    FPictures = std::move(pictures);
    Changed();
}

std::vector<uint8_t> QNPictureList::WriteData() const
{
    std::vector<uint8_t> out(4);
    const uint32_t count = uint32_t(FPictures.size());
    std::memcpy(out.data(), &count, 4);
    for (const auto& p : FPictures) {
        const std::vector<uint8_t>& data = p->Data();
        const uint64_t size = p->Empty() ? 0 : data.size();
        const size_t at = out.size();
        out.resize(at + 8);
        std::memcpy(out.data() + at, &size, 8);
        if (size) out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

void QNPictureList::Changed()
{
    if (OnChange) OnChange(this);
}

// ---- Icon choice ----------------------------------------------------------------------------------

const TClassInfo& QNIconSelect::StaticClassInfo()
{
    using C = QNIconSelect;
    static const TClassInfo info(L"QNIconSelect", &QNPersistent::StaticClassInfo(), {
        Props::Boolean<C>(L"Enabled", &C::Enabled, &C::SetEnabled, true),
        Props::Enumeration<C>(L"IconType", &C::IconType, &C::SetIconType,
                              {L"None", L"Image", L"BitMap", L"ImageList", L"SegoeIcon"}, QNIconType::SegoeIcon),
        Props::Picture<C>(L"SelectPicture", &C::SelectPicture),
        Props::Picture<C>(L"SelectBitmap", &C::SelectBitmap),
        Props::String<C>(L"SelectSegoe", &C::SelectSegoe, &C::SetSelectSegoe),
        Props::Integer<C>(L"SelectImageIndex", &C::SelectImageIndex, &C::SetSelectImageIndex, -1),
        Props::Component<C, QNImageList>(L"SelectImageList", &C::SelectImageList, &C::SetSelectImageList),
    });
    return info;
}

QNIconSelect::QNIconSelect(TPersistent* owner)
    : QNPersistent(owner), FPicture(std::make_unique<TPicture>()), FBitmap(std::make_unique<TBitmap>())
{
    FPicture->OnChange = [this](TObject*) { if (FIconType == QNIconType::Image) Changed(); };
}

QNIconSelect::~QNIconSelect() = default;

void QNIconSelect::Changed()
{
    if (OnChange) OnChange(this);
}

void QNIconSelect::SetEnabled(bool value)
{
    if (value == Enabled()) return;
    if (value) {
        FIconType = FRememberedType == QNIconType::None ? QNIconType::SegoeIcon : FRememberedType;
    } else {
        FRememberedType = FIconType;
        FIconType = QNIconType::None;
    }
    Changed();
}

void QNIconSelect::SetIconType(QNIconType type)
{
    if (type == FIconType) return;
    FIconType = type;
    if (type != QNIconType::None) FRememberedType = type;
    Changed();
}

void QNIconSelect::SetSelectSegoe(const std::wstring& glyphs)
{
    if (glyphs == FSegoe) return;
    FSegoe = glyphs;
    if (FIconType == QNIconType::SegoeIcon) Changed();
}

void QNIconSelect::SetSelectImageIndex(int index)
{
    if (index == FImageIndex) return;
    FImageIndex = index;
    if (FIconType == QNIconType::ImageList) Changed();
}

void QNIconSelect::SetSelectImageList(QNImageList* list)
{
    if (list == FImageList) return;
    FImageList = list;
    if (FIconType == QNIconType::ImageList) Changed();
}

void QNIconSelect::SetTo(QNIconType type, bool enabled)
{
    SetIconType(type);
    SetEnabled(enabled);
}

void QNIconSelect::DrawIcon(TCanvas& canvas, const RECT& rect) const
{
    switch (FIconType) {
    case QNIconType::Image:
        if (!FPicture->Empty()) DrawImageWithSettings(canvas, rect, *FPicture, TDrawMode::CenterFit, false, 255);
        break;
    case QNIconType::BitMap:
        if (!FBitmap->Empty()) DrawImageWithSettings(canvas, rect, *FBitmap, TDrawMode::CenterFit, false, 255);
        break;
    case QNIconType::ImageList: {
        TPicture* picture = FImageList ? FImageList->Pictures()->Pictures(FImageIndex) : nullptr;
        if (!picture || picture->Empty()) break;
        try {
            DrawImageWithSettings(canvas, rect, *picture, TDrawMode::CenterFit, false, 255);
        } catch (const Exception&) {
            // A picture of the list that cannot be drawn is left out.
        }
        break;
    }
    case QNIconType::SegoeIcon:
        // The glyphs in the canvas's font colour: the control set it for its state.
        Quen::Graphics::DrawIconText(canvas, FSegoe, canvas.Font().Color(), rect);
        break;
    case QNIconType::None:
        break;
    }
}

void QNIconSelect::Assign(const TPersistent& source)
{
    auto* from = dynamic_cast<const QNIconSelect*>(&source);
    if (!from) RaiseCannotAssign(source);
    FIconType = from->FIconType;
    FRememberedType = from->FRememberedType;
    FPicture->Assign(*from->FPicture);
    FBitmap->Assign(*from->FBitmap);
    FSegoe = from->FSegoe;
    FImageIndex = from->FImageIndex;
    FImageList = from->FImageList;
    Changed();
}

// ---- Components -----------------------------------------------------------------------------------

const TClassInfo& QNComponent::StaticClassInfo()
{
    static const TClassInfo info(L"QNComponent", &TComponent::StaticClassInfo(), {});
    return info;
}

void UpdateOwnedComponents(TComponent& owner, bool UpdateChildren)
{
    for (int i = 0; i < owner.ComponentCount(); ++i) {
        TComponent* c = owner.Components(i);
        if (c->IsDestroying()) continue;
        // Controls are re-themed through their parents; only a control without a parent (or one
        // outside the owner's tree) is reached here.
        if (auto* control = dynamic_cast<TControl*>(c)) {
            auto* ownerControl = dynamic_cast<TControl*>(&owner);
            if (control->Parent() && (!ownerControl || ownerControl->ContainsControl(control))) continue;
            if (control->Parent()) {
                const TControl* top = control;
                while (top->Parent()) top = top->Parent();
                if (dynamic_cast<const IQNComponent*>(top)) continue;   // its top re-themes it
            }
        }
        if (auto* kit = dynamic_cast<IQNComponent*>(c)) kit->UpdateTheme(UpdateChildren);
    }
}

void QNComponent::UpdateTheme(bool UpdateChildren)
{
    UpdateColors();
    UpdateOwnedComponents(*this, UpdateChildren);
}

std::vector<TComponent*> QNComponent::GetChildComponents() const
{
    std::vector<TComponent*> out;
    for (int i = 0; i < ComponentCount(); ++i) out.push_back(Components(i));
    return out;
}

const TClassInfo& QNImageList::StaticClassInfo()
{
    using C = QNImageList;
    static const TClassInfo info(L"QNImageList", &QNComponent::StaticClassInfo(), {
        Props::Binary<C>(L"Pictures", &C::Pictures),
    }, [](TComponent* owner) { return new QNImageList(owner); });
    return info;
}

QNImageList::QNImageList(TComponent* owner) : QNComponent(owner), FPictures(std::make_unique<QNPictureList>(this)) {}

// ---- The base control -------------------------------------------------------------------------------

const TClassInfo& QNWindowsControl::StaticClassInfo()
{
    using C = QNWindowsControl;
    static const TClassInfo info(L"QNWindowsControl", &TCustomControl::StaticClassInfo(), {
        Props::Boolean<C>(L"Transparent", &C::Transparent, &C::SetTransparent, true),
        Props::Float<C>(L"Opacity", &C::Opacity, &C::SetOpacity, 100.0),
        [] {
            auto p = Props::Boolean<C>(L"Invisible", &C::Invisible, &C::SetInvisible, false);
            p.Stored = false;   // Opacity holds it
            return p;
        }(),
        Props::Component<C, TPopupMenuBase>(L"PopupMenu", &C::PopupMenu, &C::SetPopupMenu),
        Props::Object<C>(L"InnerMarginsFill", &C::InnerMarginsFill),
        Props::Object<C>(L"MarginsFill", &C::MarginsFill),
        Props::Object<C>(L"PaddingFill", &C::PaddingFill),
        Props::Object<C>(L"Size", &C::Size),
        Props::Object<C>(L"Position", &C::Position),
        Props::Object<C>(L"Font", &C::TextFont),
        Props::Boolean<C>(L"TabStop", &C::TabStop, &C::SetTabStop, true),
        Props::Boolean<C>(L"AlignWithMargins", &C::AlignWithMargins, &C::SetAlignWithMargins, true),
        Props::Boolean<C>(L"HitTest", &C::HitTest, &C::SetHitTest, true),
        Props::Boolean<C>(L"AutoFocusLine", &C::AutoFocusLine, &C::SetAutoFocusLine, false),
        Props::Set<C>(L"FocusFlags", &C::FocusFlagBits, &C::SetFocusFlagBits,
                      {L"CatchTab", L"CatchLeft", L"CatchUp", L"CatchRight", L"CatchDown"}, 0),
        Props::String<C>(L"AccessibleName", &C::AccessibleName, &C::SetAccessibleName),
        Props::Event<C>(L"OnPaint", &C::OnPaint),
        Props::Event<C>(L"OnPaintBuffer", &C::OnPaintBuffer),
    });
    return info;
}

QNWindowsControl::QNWindowsControl(TComponent* owner)
    : TCustomControl(owner),
      FBackground(std::make_unique<TBitmap>(0, 0)),
      FTextFont(std::make_unique<TFont>()),
      FInnerMargins(std::make_unique<QNSideValues>(this)),
      FMargins(std::make_unique<QNSideValues>(this)),
      FPadding(std::make_unique<QNSideValues>(this)),
      FSize(std::make_unique<QNControlSize>(this)),
      FPosition(std::make_unique<QNControlPosition>(this)),
      FBuffer(std::make_unique<TBitmap>(0, 0))
{
    SetAlignWithMargins(true);
    Margins()->SetBounds(0, 0, 0, 0);
    SetTabStop(true);
    FInnerMargins->OnChange = [this](TObject*) { SideValuesChanged(FInnerMargins.get()); };
    FMargins->OnChange = [this](TObject*) { SideValuesChanged(FMargins.get()); };
    FPadding->OnChange = [this](TObject*) { SideValuesChanged(FPadding.get()); };
    FTextFont->SetName(L"Segoe UI");
    FTextFont->SetHeight(Quen::ThemeManager::ThemeManager().FormFontHeight);
    FTextFontDesignHeight = FTextFont->Height();
    FTextFont->OnChange = [this](TObject*) {
        FTextFontDesignHeight = FTextFont->Height() / FScale;
        TextFontChanged();
    };
}

QNWindowsControl::~QNWindowsControl() = default;

void QNWindowsControl::BeforeDestruction()
{
    // Screen readers that still hold the control's object get errors from now on.
    FAccessible.Disconnect();
    if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
    // The transparent siblings above showed this control's pixels.
    std::vector<QNWindowsControl*> above;
    TControl* parent = Parent();
    if (parent && !parent->IsDestroying() && Visible()) above = GetControlsAbove(BoundsRect());
    TCustomControl::BeforeDestruction();
    if (parent && !parent->IsDestroying()) RedrawSiblings(*parent, above);
}

void QNWindowsControl::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    if (operation == TOperation::Remove && component == FPopupMenu) FPopupMenu = nullptr;
}

// ---- properties ----

void QNWindowsControl::SetTransparent(bool value)
{
    if (value == FTransparent) return;
    FTransparent = value;
    RedrawIfReady();
}

void QNWindowsControl::SetOpacity(float value)
{
    if (!(value >= 0 && value <= 100) || value == FOpacity) return;   // NaN fails both tests
    FOpacity = value;
    if (!Ready()) return;
    Redraw(true);
    PresentDescendants();
}

void QNWindowsControl::SetInvisible(bool value)
{
    SetOpacity(value ? 0.0f : 100.0f);
}

void QNWindowsControl::SetAutoFocusLine(bool value)
{
    if (value == FAutoFocusLine) return;
    FAutoFocusLine = value;
    if (!value) FHasEnteredTab = false;
    RedrawIfReady();
}

void QNWindowsControl::SetPopupMenu(TPopupMenuBase* menu)
{
    if (menu == FPopupMenu) return;
    if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = menu;
    if (menu) menu->FreeNotification(this);
}

void QNWindowsControl::SetAccessibleName(const std::wstring& name)
{
    if (name == FAccessibleName) return;
    FAccessibleName = name;
    AccNotify(EVENT_OBJECT_NAMECHANGE);
}

float QNWindowsControl::EffectiveOpacity() const noexcept
{
    float fraction = 1.0f;
    if (auto* parent = AsKit(Parent()))
        fraction = (parent->Transparent() ? parent->EffectiveOpacity() : parent->Opacity()) / 100.0f;
    return FOpacity * fraction;
}

// ---- geometry ----

RECT QNWindowsControl::ClientRect() const
{
    RECT r = FInnerMargins->RectangleInflate(RECT{0, 0, Width(), Height()});
    // Margins wider than the control leave an empty rectangle, never an inverted one.
    if (r.left > r.right) r.left = r.right;
    if (r.top > r.bottom) r.top = r.bottom;
    return r;
}

RECT QNWindowsControl::ContentRect() const
{
    RECT r = FPadding->RectangleInflate(ClientRect());
    if (r.left > r.right) r.left = r.right;
    if (r.top > r.bottom) r.top = r.bottom;
    return r;
}

void QNWindowsControl::AdjustClientRect(RECT& rect)
{
    rect = FPadding->RectangleInflate(rect);
    if (rect.left > rect.right) rect.left = rect.right;
    if (rect.top > rect.bottom) rect.top = rect.bottom;
}

void QNWindowsControl::SideValuesChanged(QNSideValues* values)
{
    if (values == FMargins.get()) {
        Margins()->SetBounds(values->AbsoluteLeft(), values->AbsoluteTop(), values->AbsoluteRight(),
                             values->AbsoluteBottom());
        return;
    }
    if (IsReading() || IsLoading()) return;
    Realign();
    if (values == FInnerMargins.get()) InnerMarginsChanged();
    else PaddingChanged();
}

void QNWindowsControl::InnerMarginsChanged()
{
    Resize();
    UpdateRects();
    RedrawIfReady();
}

void QNWindowsControl::PaddingChanged()
{
    InnerMarginsChanged();
}

void QNWindowsControl::Sized()
{
    if (!IsReading()) UpdateRects();
}

void QNWindowsControl::BoundsChanged()
{
    // An opaque control that only moved shows what it showed (nothing of it depends on where it
    // is), and so do its children, which are composed over its pixels: it is presented where it
    // is now and the transparent controls above are composed again. This is every frame of a
    // page that slides in.
    if (FMovedOnly && !FTransparent && AlphaOf(EffectiveOpacity()) == 255 && !FStale) {
        Redraw(QNRedrawFlags{QNRedrawFlag::Paint, QNRedrawFlag::UpdateAbove});
        return;
    }
    Redraw(true);
}

void QNWindowsControl::SetBounds(int left, int top, int width, int height)
{
    const RECT old = BoundsRect();
    const bool changed = left != old.left || top != old.top || std::max(width, 0) != old.right - old.left ||
                         std::max(height, 0) != old.bottom - old.top;
    std::vector<QNWindowsControl*> above;
    if (changed && !IsReading() && !IsLoading() && Ready()) above = GetControlsAbove(old);
    // A size set from outside (not by GrowTo, not the design's own scaled) is the new base.
    if (!FGrowing && !Scaling()) {
        if (std::max(width, 0) != old.right - old.left || FBaseWidth == 0) FBaseWidth = DesignValue(std::max(width, 0));
        if (std::max(height, 0) != old.bottom - old.top || FBaseHeight == 0) FBaseHeight = DesignValue(std::max(height, 0));
    }
    TCustomControl::SetBounds(left, top, width, height);
    if (!changed) return;
    if (Parent()) RedrawSiblings(*Parent(), above);
    FMovedOnly = Width() == old.right - old.left && Height() == old.bottom - old.top;
    BoundsChanged();
    FMovedOnly = false;
}

void QNWindowsControl::GrowTo(int wantedWidth, int wantedHeight)
{
    int width = Width(), height = Height();
    if (wantedWidth >= 0) width = std::max(BaseWidth(), std::min(wantedWidth, WidthRoomInParent()));
    if (wantedHeight >= 0) height = std::max(BaseHeight(), wantedHeight);
    if (width == Width() && height == Height()) return;
    FGrowing = true;
    struct Reset {
        bool& Flag;
        ~Reset() { Flag = false; }
    } reset{FGrowing};
    SetBounds(Left(), Top(), width, height);
}

void QNWindowsControl::CenterInParent()
{
    if (!Parent()) return;
    SetBounds((Parent()->Width() - Width()) / 2, (Parent()->Height() - Height()) / 2, Width(), Height());
}

void QNWindowsControl::Inflate(int ALeft, int ATop, int AWidth, int AHeight)
{
    SetBounds(Left() - ALeft, Top() - ATop, Width() + AWidth, Height() + AHeight);
}

// ---- tree ----

std::vector<QNWindowsControl*> QNWindowsControl::GetChildControls() const
{
    std::vector<QNWindowsControl*> out;
    for (TControl* c : ControlList())
        if (auto* k = AsKit(c)) out.push_back(k);
    return out;
}

std::vector<QNWindowsControl*> QNWindowsControl::GetChildControlsRecursively() const
{
    std::vector<QNWindowsControl*> out;
    for (QNWindowsControl* c : GetChildControls()) {
        out.push_back(c);
        auto deeper = c->GetChildControlsRecursively();
        out.insert(out.end(), deeper.begin(), deeper.end());
    }
    return out;
}

std::vector<QNWindowsControl*> QNWindowsControl::GetControlsAbove(const RECT& r) const
{
    std::vector<QNWindowsControl*> out;
    TControl* parent = Parent();
    if (!parent) return out;
    // The parent's children list is its z-order: what comes after this control lies above it.
    const auto& list = parent->ControlList();
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return out;
    for (++it; it != list.end(); ++it) {
        auto* k = AsKit(*it);
        RECT overlap;
        if (k && k->Visible() && Intersect(k->BoundsRect(), r, overlap)) out.push_back(k);
    }
    return out;
}

void QNWindowsControl::RedrawSiblings(TControl& parent, const std::vector<QNWindowsControl*>& controls)
{
    for (QNWindowsControl* c : controls) {
        // Each may have gone meanwhile: only those still under the parent are redrawn.
        const auto& list = parent.ControlList();
        if (std::find(list.begin(), list.end(), c) == list.end()) continue;
        if (c->Transparent() && c->Visible()) c->Redraw(false);
    }
}

void QNWindowsControl::AllocateHandles()
{
    HandleNeeded();
    for (QNWindowsControl* c : GetChildControls()) c->AllocateHandles();
}

// ---- the paint cycle ----

bool QNWindowsControl::Ready() const noexcept
{
    return !IsReading() && !IsLoading() && Parent() && HandleAllocated();
}

void QNWindowsControl::RedrawIfReady()
{
    if (Ready()) Redraw(true);
}

void QNWindowsControl::UpdateRectsAndRedraw()
{
    if (!Ready()) return;
    UpdateRects();
    Redraw(true);
}

void QNWindowsControl::UpdateAllAndRedraw()
{
    if (!Ready()) return;
    UpdateColors();
    UpdateRects();
    Redraw(true);
}

TCanvas& QNWindowsControl::GetBuffer()
{
    return FBuffer->Canvas();
}

void QNWindowsControl::Redraw(bool RedrawAbove)
{
    using F = QNRedrawFlag;
    QNRedrawFlags flags{F::RedrawBuffer, F::Paint, F::UpdateChildren};
    if (RedrawAbove) flags.Include(F::UpdateAbove);
    Redraw(flags);
}

void QNWindowsControl::Redraw(QNRedrawFlags Flags)
{
    using F = QNRedrawFlag;
    if (!Flags.Contains(F::Force)) {
        if (!FBufferedComponent || !Parent() || IsReading() || IsLoading() || !HandleAllocated()) return;
        // What is not on the screen keeps no pixels: it is drawn when it shows (see RedrawChildren).
        if (!Showing()) {
            FStale = true;
            return;
        }
    }
    if (Flags.Contains(F::RedrawBuffer)) {
        FStale = false;
        // Pixels that would only repeat what lies behind are not kept: nested layouts would
        // otherwise each hold a copy of the window's background. Not while a lower sibling lies
        // under the control (a page sliding in over the one it replaces): every child would then
        // draw that sibling again for its own background, on every frame.
        FPassThrough = ShowsOnlyBackground() && !OnPaintBuffer && AlphaOf(EffectiveOpacity()) == 255 &&
                       std::none_of(ControlList().begin(), ControlList().end(), [](TControl* c) {
                           return dynamic_cast<TGraphicControl*>(c) != nullptr;
                       }) &&
                       !OverLowerSibling();
        const int w = FPassThrough ? 0 : Width(), h = FPassThrough ? 0 : Height();
        if (FBuffer->Width() != w || FBuffer->Height() != h) FBuffer->SetSize(w, h);
        if (!FBuffer->Empty()) {
            FillBitmap(*FBuffer, Color());
            PaintBuffer();
            // Graphic children have no window: they are part of what this control shows.
            PaintGraphicControls(FBuffer->Canvas(), AbsoluteRect());
        }
        // A translucent control is blended over what lies behind it: that is kept apart only
        // while it is translucent.
        if (AlphaOf(EffectiveOpacity()) < 255) DrawBackground(*FBackground, false);
        else if (!FBackground->Empty()) FBackground->SetSize(0, 0);
    }
    if (Flags.Contains(F::Paint) && HandleAllocated()) PaintToCanvas();
    if (Flags.Contains(F::Invalidate)) Invalidate();
    if (Flags.Contains(F::UpdateChildren)) RedrawChildren();
    if (Flags.Contains(F::UpdateAbove)) RedrawControlsAbove();
    LastDraw = double(GetTickCount64());
}

bool QNWindowsControl::OverLowerSibling() const
{
    TControl* parent = Parent();
    if (!parent) return false;
    const RECT bounds = BoundsRect();
    for (TControl* sibling : parent->ControlList()) {
        if (sibling == this) break;
        auto* k = AsKit(sibling);
        RECT part;
        if (k && k->Visible() && Intersect(bounds, k->BoundsRect(), part)) return true;
    }
    return false;
}

void QNWindowsControl::RedrawChildren()
{
    // The transparent children show this control's pixels; the others only need drawing when a
    // redraw passed them by while they were not on the screen.
    for (QNWindowsControl* c : GetChildControls())
        if ((c->Transparent() || c->FStale) && c->Visible() && c->Width() > 0 && c->Height() > 0) c->Redraw(false);
}

void QNWindowsControl::ReleaseBuffers()
{
    FBuffer->SetSize(0, 0);
    FPassThrough = false;
    FBackground->SetSize(0, 0);
    FStale = true;
    for (QNWindowsControl* c : GetChildControls()) c->ReleaseBuffers();
}

void QNWindowsControl::RedrawControlsAbove()
{
    for (QNWindowsControl* c : GetControlsAbove(BoundsRect()))
        if (c->Transparent() && c->Width() > 0 && c->Height() > 0) c->Redraw(false);
}

void QNWindowsControl::PresentDescendants()
{
    for (QNWindowsControl* c : GetChildControls()) {
        if (!c->HandleAllocated() || !c->Visible()) continue;
        c->Redraw(QNRedrawFlags{QNRedrawFlag::RedrawBuffer, QNRedrawFlag::Paint});
        c->PresentDescendants();
    }
}

void QNWindowsControl::PaintBuffer()
{
    if (OnPaintBuffer) OnPaintBuffer(this);
}

void QNWindowsControl::PaintBackground()
{
    DrawBackground(*FBuffer, false);
}

void QNWindowsControl::DrawBackground(TBitmap& bitmap, bool opaqueOnly)
{
    if (IsReading()) return;
    const int w = Width(), h = Height();
    if (bitmap.Width() != w || bitmap.Height() != h) bitmap.SetSize(w, h);
    if (bitmap.Empty()) return;
    if (opaqueOnly) FillBitmap(bitmap, Color());
    else ComposeBackground(AbsoluteRect(), bitmap.Canvas(), 0, 0);
}

void QNWindowsControl::ComposeBackground(const RECT& source, TCanvas& canvas, int dx, int dy) const
{
    canvas.Brush().SetStyle(TBrushStyle::Solid);
    canvas.Brush().SetColor(Color());
    canvas.FillRect(Offset(source, dx, dy));
    TControl* parent = Parent();
    if (!FTransparent || !parent) return;
    // In the parent's coordinates; what is drawn goes to canvas moved by (x, y).
    const RECT area = Offset(source, Left(), Top());
    const int x = dx - Left(), y = dy - Top();
    if (auto* kitParent = AsKit(parent)) {
        // What the parent shows covers its whole area, in its own coordinates.
        RECT part;
        if (Intersect(area, kitParent->ClientRect(), part)) kitParent->DrawFront(part, canvas, Offset(part, x, y), 255);
    } else if (auto* themed = dynamic_cast<IQNControl*>(parent)) {
        canvas.Brush().SetColor(themed->Background());
        canvas.FillRect(Offset(source, dx, dy));
    }
    // Then the lower siblings this control overlaps, in the parent's z-order.
    for (TControl* sibling : parent->ControlList()) {
        if (sibling == this) break;
        auto* k = AsKit(sibling);
        RECT part;
        if (!k || !k->Visible() || !Intersect(area, k->BoundsRect(), part)) continue;
        k->DrawTo(Offset(part, -k->Left(), -k->Top()), canvas, Offset(part, x, y));
    }
}

void QNWindowsControl::DrawFront(const RECT& source, TCanvas& canvas, const RECT& dest, uint8_t alpha) const
{
    if (!FPassThrough) {
        CopyPart(canvas, dest, *FBuffer, source, alpha);
        return;
    }
    if (alpha == 255) {
        ComposeBackground(source, canvas, dest.left - source.left, dest.top - source.top);
        return;
    }
    TBitmap part(source.right - source.left, source.bottom - source.top);
    if (part.Empty()) return;
    ComposeBackground(source, part.Canvas(), -source.left, -source.top);
    CopyPart(canvas, dest, part, RECT{0, 0, part.Width(), part.Height()}, alpha);
}

const TBitmap& QNWindowsControl::FrontBuffer() const
{
    if (FPassThrough) {
        FBuffer->SetSize(Width(), Height());
        if (!FBuffer->Empty()) ComposeBackground(AbsoluteRect(), FBuffer->Canvas(), 0, 0);
    }
    return *FBuffer;
}

void QNWindowsControl::DrawTo(const RECT& source, TCanvas& canvas, const RECT& dest)
{
    DrawFront(source, canvas, dest, AlphaOf(EffectiveOpacity()));
    const RECT client = ClientRect();
    for (QNWindowsControl* child : GetChildControls()) {
        RECT part;
        if (!child->Visible() || !Intersect(child->BoundsRect(), source, part)) continue;
        if (!Intersect(part, client, part)) continue;
        const RECT from = Offset(part, -child->Left(), -child->Top());
        child->DrawTo(from, canvas, Offset(part, dest.left - source.left, dest.top - source.top));
    }
}

void QNWindowsControl::Present(HDC dc)
{
    if (!dc) return;
    TCanvas canvas(dc);
    const uint8_t alpha = AlphaOf(EffectiveOpacity());
    if (FPassThrough && alpha == 255) {
        // Composed a band of rows at a time: no picture of the whole control is kept or made, and
        // bands of 128 rows keep the blits to the window few (each one costs a trip under Wine).
        // Only what the DC may draw on is composed: a page sliding over the control exposes a
        // strip of it on each frame, not the whole. Painted by its form before it has a window,
        // it has nothing to compose: the form's DC holds what lies behind it already.
        if (!HandleAllocated()) return;
        RECT area = AbsoluteRect(), clip;
        const int kind = GetClipBox(dc, &clip);
        if (kind == NULLREGION || (kind != ERROR && !Intersect(AbsoluteRect(), clip, area))) return;
        const int w = area.right - area.left, rows = std::min(int(area.bottom - area.top), 128);
        TBitmap band(w, rows);
        for (int top = area.top; top < area.bottom && !band.Empty(); top += rows) {
            const RECT part{area.left, top, area.right, std::min(int(area.bottom), top + rows)};
            ComposeBackground(part, band.Canvas(), -area.left, -top);
            CopyPart(canvas, part, band, Offset(part, -area.left, -top), 255);
        }
    } else if (alpha == 255) {
        const TBitmap& front = FrontBuffer();
        CopyPart(canvas, AbsoluteRect(), front, AbsoluteRect(), 255);
    } else {
        // Blend over what lies behind, in a bitmap first: the window shows one finished picture.
        const TBitmap& front = FrontBuffer();
        TBitmap composed(Width(), Height());
        if (!composed.Empty()) {
            CopyPart(composed.Canvas(), AbsoluteRect(), *FBackground, AbsoluteRect(), 255);
            CopyPart(composed.Canvas(), AbsoluteRect(), front, AbsoluteRect(), alpha);
            CopyPart(canvas, AbsoluteRect(), composed, AbsoluteRect(), 255);
        }
    }
    if (FocusLineShown()) {
        UpdateFocusRect();
        // A rounded line along the inside of the client area (the focus rectangle gives back the
        // two pixels it keeps off the right and bottom edges), drawn through a layer to keep its
        // soft edges; its width and corners are pixels at 96 dpi.
        RECT r = FFocusRect;
        r.right += 2;
        r.bottom += 2;
        const TColor c = Quen::ThemeManager::ThemeManager().SystemColor->ForeGround();
        auto pen = Quen::Graphics::ToAlphaColor(c, 255).MakePen(float(2.0 * FScale));
        Quen::Graphics::DrawRoundRect(canvas, Quen::Graphics::QNRoundRect(r, int(std::lround(8 * FScale))), nullptr,
                                      pen.get(), true);
    }
}

void QNWindowsControl::PaintToCanvas()
{
    // A window not on the screen (the form before it first shows, a hidden page) gets its
    // pixels from the paint that showing it brings: a presentation now would be lost work.
    if (!HandleAllocated() || !IsWindowVisible(Handle())) return;
    // Outside a paint: a DC of the window for this one presentation.
    WindowDC dc(Handle());
    Present(dc.Get());
    if (OnPaint) OnPaint(this);
}

void QNWindowsControl::LayOutWithoutWindow()
{
    // The window's first WM_SIZE.
    Sized();
}

void QNWindowsControl::PrepareToPaintWithoutWindow()
{
    // What HandleCreated does once the window exists, the buffer drawn though nothing is shown yet.
    UpdateColors();
    UpdateRects();
    Redraw(QNRedrawFlags{QNRedrawFlag::RedrawBuffer, QNRedrawFlag::Force});
}

void QNWindowsControl::Paint()
{
    // Inside WM_PAINT the canvas draws on the paint DC.
    Present(Canvas().Handle());
    if (OnPaint) OnPaint(this);
}

void QNWindowsControl::Invalidate()
{
    if (!IsReading() && !IsLoading() && Visible() && HandleAllocated()) PaintToCanvas();
    TCustomControl::Invalidate();
}

void QNWindowsControl::InvalidateArea(const RECT&)
{
    RedrawIfReady();
}

bool QNWindowsControl::FocusLineShown() const noexcept
{
    return FAutoFocusLine && FHasEnteredTab && Focused();
}

void QNWindowsControl::UpdateFocusRect()
{
    RECT r = ClientRect();
    r.right -= 2;
    r.bottom -= 2;
    FFocusRect = r;
}

void QNWindowsControl::TextFontChanged()
{
    RedrawIfReady();
}

// ---- window ----

void QNWindowsControl::CreateWnd()
{
    TCustomControl::CreateWnd();
    if (FCreated) return;
    FCreated = true;
    HandleCreated();
}

void QNWindowsControl::HandleCreated()
{
    UpdateColors();
    UpdateRects();
    // The windows of a tree are made children first: a kit parent still being made draws its
    // children once it has drawn itself (they are stale until then), so each draws once.
    if (auto* parent = AsKit(Parent()); parent && !parent->FCreated) return;
    Redraw(true);
}

void QNWindowsControl::Loaded()
{
    TCustomControl::Loaded();
    if (HandleAllocated()) UpdateAllAndRedraw();
}

void QNWindowsControl::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_GETOBJECT:
        if (LRESULT r = FAccessible.HandleGetObject(m.WParam, m.LParam)) {
            m.Result = r;
            return;
        }
        break;
    case WM_NCHITTEST:
        if (!FHitTest) {
            m.Result = HTTRANSPARENT;
            return;
        }
        break;
    case WM_ERASEBKGND:
        m.Result = 1;
        return;
    case WM_MOVE:
        TCustomControl::WndProc(m);
        Moved();
        return;
    case WM_SIZE:
        TCustomControl::WndProc(m);
        Sized();
        return;
    case WM_CAPTURECHANGED:
        // A press ends with the capture it held (another window took it, or a dialog opened).
        TCustomControl::WndProc(m);
        if (FInteraction == QNControlState::Press) SetInteraction(MouseInClient() ? QNControlState::Hover : QNControlState::None);
        return;
    case WM_SETFOCUS:
        TCustomControl::WndProc(m);
        FocusChanged(true);
        AccNotify(EVENT_OBJECT_FOCUS, AccFocusedElement());
        return;
    case WM_KILLFOCUS:
        TCustomControl::WndProc(m);
        FocusChanged(false);
        return;
    case CM_VISIBLECHANGED: {
        const bool visible = m.WParam != 0;
        if (visible) {
            RedrawIfReady();
        } else {
            ReleaseBuffers();
        }
        if (!visible && Parent()) {
            // Its pixels were part of the transparent controls above: they show what is under it now.
            RedrawSiblings(*Parent(), GetControlsAbove(BoundsRect()));
        }
        AccNotify(visible ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE);
        return;
    }
    case CM_ENABLEDCHANGED:
        SetInteraction(QNControlState::None);
        if (FBufferedComponent) {
            UpdateTheme(false);
            RedrawIfReady();
        }
        AccNotify(EVENT_OBJECT_STATECHANGE);
        return;
    case CM_TEXTCHANGED:
        AccNotify(EVENT_OBJECT_NAMECHANGE);
        return;
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
        return;
    case CM_MOUSEENTER:
        SetInteraction(QNControlState::Hover);
        if (OnMouseEnter) OnMouseEnter(this);
        return;
    case CM_MOUSELEAVE:
        // A press keeps its state until the button goes up.
        if (FInteraction != QNControlState::Press) SetInteraction(QNControlState::None);
        if (OnMouseLeave) OnMouseLeave(this);
        return;
    case CN_KEYDOWN: {
        bool allow = true;
        HandleKeyDown(allow, WORD(m.WParam), KeyboardShift());
        if (allow) TCustomControl::WndProc(m);
        else m.Result = 1;
        return;
    }
    case CN_KEYUP: {
        bool allow = true;
        HandleKeyUp(allow, WORD(m.WParam), KeyboardShift());
        if (allow) TCustomControl::WndProc(m);
        else m.Result = 1;
        return;
    }
    default:
        break;
    }
    TCustomControl::WndProc(m);
    // The messages forms send to all their controls reach the kit children as well.
    if (m.Msg >= 0x600 && m.Msg <= 0x7F4)
        for (TControl* child : std::vector<TControl*>(ControlList())) child->Perform(m.Msg, m.WParam, m.LParam);
}

// ---- interaction ----

void QNWindowsControl::SetInteraction(QNControlState state, bool force, bool keepPrevious)
{
    if (!force && state == FInteraction) return;
    if (keepPrevious) FPreviousInteraction = FInteraction;
    const bool pressChange = (state == QNControlState::Press) != (FInteraction == QNControlState::Press);
    FInteraction = state;
    InteractionStateChanged(state);
    if (pressChange) AccNotify(EVENT_OBJECT_STATECHANGE);
}

void QNWindowsControl::InteractionStateChanged(QNControlState)
{
    RedrawIfReady();
}

void QNWindowsControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == TMouseButton::Left && FInteraction == QNControlState::Hover) SetInteraction(QNControlState::Press);
    if (FInteraction == QNControlState::Press && TabStop() && CanFocus() && !Focused()) SetFocus();
    // A click is no keyboard arrival: the focus line goes.
    if (FHasEnteredTab) {
        FHasEnteredTab = false;
        if (FAutoFocusLine) RedrawIfReady();
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void QNWindowsControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    FDoubleClickInProgress = false;
    if (button == TMouseButton::Left) {
        // Released outside: the pointer is no longer over the control (the capture it held may
        // have ended just before).
        const bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
        if (!inside) SetInteraction(QNControlState::None);
        else if (FInteraction == QNControlState::Press) SetInteraction(QNControlState::Hover);
    }
    TCustomControl::MouseUp(button, shift, x, y);
    if (button == TMouseButton::Right) OpenPopupMenu(x, y);
}

void QNWindowsControl::DblClick()
{
    FDoubleClickInProgress = true;
    TCustomControl::DblClick();
}

void QNWindowsControl::OpenPopupMenu(int X, int Y)
{
    if (!FPopupMenu || !HandleAllocated()) return;
    POINT p = ClientToScreen(POINT{X, Y});
    FPopupMenu->Popup(p.x, p.y);
}

void QNWindowsControl::HandleKeyDown(bool& allow, WORD key, TShiftState)
{
    using F = QNFocusFlag;
    if ((key == VK_TAB && FFocusFlags.Contains(F::CatchTab)) || (key == VK_LEFT && FFocusFlags.Contains(F::CatchLeft)) ||
        (key == VK_UP && FFocusFlags.Contains(F::CatchUp)) || (key == VK_RIGHT && FFocusFlags.Contains(F::CatchRight)) ||
        (key == VK_DOWN && FFocusFlags.Contains(F::CatchDown)))
        allow = false;
}

void QNWindowsControl::HandleKeyUp(bool&, WORD, TShiftState) {}

void QNWindowsControl::FocusChanged(bool entered)
{
    if (FAutoFocusLine) {
        // Focus that arrives while no mouse button is down came from the keyboard.
        FHasEnteredTab = entered && GetKeyState(VK_LBUTTON) >= 0 && GetKeyState(VK_RBUTTON) >= 0;
        Invalidate();
    }
}

// ---- theme and scale ----

void QNWindowsControl::UpdateTheme(bool UpdateChildren)
{
    UpdateColors();
    UpdateRects();
    Redraw(false);
    if (!UpdateChildren) return;
    for (TControl* child : std::vector<TControl*>(ControlList()))
        if (auto* kit = dynamic_cast<IQNComponent*>(child)) kit->UpdateTheme(true);
    UpdateOwnedComponents(*this, true);
}

TColor QNWindowsControl::GetParentBackgroundColor(TColor def)
{
    if (auto* themed = dynamic_cast<IQNControl*>(Parent())) return themed->Background();
    return def;
}

void QNWindowsControl::ChangeScale(int multiplier, int divisor, bool dpiChanged)
{
    TCustomControl::ChangeScale(multiplier, divisor, dpiChanged);
    ScaleChanged(double(multiplier) / double(divisor));
    if (dpiChanged) {
        UpdateRects();
        RedrawIfReady();
    }
}

void QNWindowsControl::ScaleChanged(double Scaling)
{
    if (!(Scaling > 0) || !std::isfinite(Scaling)) return;
    FScale *= Scaling;
    const double design = FTextFontDesignHeight;
    FTextFont->SetHeight(Platform::ScaleFontHeight(design, FScale));
    FTextFontDesignHeight = design;
    FInnerMargins->ScaleChanged(Scaling);
    FMargins->ScaleChanged(Scaling);
    FPadding->ScaleChanged(Scaling);
    UpdateRects();
}

// ---- what a screen reader reads ----

HWND QNWindowsControl::AccWindow() const
{
    return HandleAllocated() ? const_cast<QNWindowsControl*>(this)->Handle() : nullptr;
}

std::vector<TGraphicControl*> QNWindowsControl::AccGraphics() const
{
    std::vector<TGraphicControl*> out;
    for (TControl* c : ControlList())
        if (auto* graphic = dynamic_cast<TGraphicControl*>(c); graphic && !graphic->AccessibleText().empty())
            out.push_back(graphic);
    return out;
}

TGraphicControl* QNWindowsControl::AccGraphic(int element) const
{
    const auto graphics = AccGraphics();
    return element >= 1 && element <= int(graphics.size()) ? graphics[size_t(element - 1)] : nullptr;
}

int QNWindowsControl::AccElementCount() const
{
    return int(AccGraphics().size());
}

RECT QNWindowsControl::AccElementBounds(int element) const
{
    const TGraphicControl* graphic = AccGraphic(element);
    return graphic ? graphic->BoundsRect() : AbsoluteRect();
}

int QNWindowsControl::AccElementAt(POINT point) const
{
    const auto graphics = AccGraphics();
    for (int i = int(graphics.size()); i >= 1; --i) {   // the top one first
        const RECT r = graphics[size_t(i - 1)]->BoundsRect();
        if (graphics[size_t(i - 1)]->Visible() && PtInRect(&r, point)) return i;
    }
    return 0;
}

long QNWindowsControl::AccRole(int element) const
{
    if (element > 0) {
        const TGraphicControl* graphic = AccGraphic(element);
        return graphic ? graphic->AccessibleRole() : ROLE_SYSTEM_GRAPHIC;
    }
    return AccessibleRole();
}

std::wstring QNWindowsControl::AccName(int element) const
{
    if (element > 0) {
        const TGraphicControl* graphic = AccGraphic(element);
        return graphic ? graphic->AccessibleText() : std::wstring();
    }
    if (!FAccessibleName.empty()) return FAccessibleName;
    if (!Caption().empty()) return Caption();
    return Hint();
}

std::wstring QNWindowsControl::AccDescription(int element) const
{
    // The hint, where it is not already the name.
    if (element > 0 || (FAccessibleName.empty() && Caption().empty())) return {};
    return Hint();
}

long QNWindowsControl::AccState(int element) const
{
    if (element > 0) {
        const TGraphicControl* graphic = AccGraphic(element);
        if (!graphic) return STATE_SYSTEM_UNAVAILABLE;
        long state = STATE_SYSTEM_READONLY;
        if (!graphic->Enabled()) state |= STATE_SYSTEM_UNAVAILABLE;
        if (!graphic->Showing() || AccState(0) & STATE_SYSTEM_INVISIBLE) state |= STATE_SYSTEM_INVISIBLE;
        return state;
    }
    long state = AccessibleStateExtra();
    if (!Enabled()) state |= STATE_SYSTEM_UNAVAILABLE;
    if (!Showing() || FOpacity == 0 || !HandleAllocated() || !IsWindowVisible(AccWindow())) state |= STATE_SYSTEM_INVISIBLE;
    if (TabStop() && Enabled()) state |= STATE_SYSTEM_FOCUSABLE;
    if (Focused()) state |= STATE_SYSTEM_FOCUSED;
    if (FInteraction != QNControlState::None && FHitTest) state |= STATE_SYSTEM_HOTTRACKED;
    return state;
}

std::wstring QNWindowsControl::AccDefaultAction(int element) const
{
    if (element > 0) return {};
    return AccessibleDefaultAction();
}

bool QNWindowsControl::AccDoDefaultAction(int element)
{
    if (element > 0 || !Enabled() || !Showing() || AccessibleDefaultAction().empty()) return false;
    AccessibleDoDefaultAction();
    return true;
}

int QNWindowsControl::AccChildCount() const
{
    return int(GetChildControls().size());
}

IAccessibleSource* QNWindowsControl::AccChild(int index) const
{
    auto children = GetChildControls();
    if (index < 0 || index >= int(children.size())) return nullptr;
    return children[size_t(index)];
}

// ---- container ----

const TClassInfo& QNContainerWindowsControl::StaticClassInfo()
{
    using C = QNContainerWindowsControl;
    static const TClassInfo info(L"QNContainerWindowsControl", &QNWindowsControl::StaticClassInfo(), {
        Props::Boolean<C>(L"TabStop", &C::TabStop, &C::SetTabStop, false),
        Props::Boolean<C>(L"Transparent", &C::Transparent, &C::SetTransparent, false),
    });
    return info;
}

QNContainerWindowsControl::QNContainerWindowsControl(TComponent* owner) : QNWindowsControl(owner)
{
    SetTabStop(false);
    SetTransparent(false);
}

} // namespace Quen::Controls
