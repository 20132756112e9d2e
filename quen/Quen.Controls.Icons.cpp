// What icon a control shows (QNIconSelect) and how it is drawn. Switching the icon off and on
// comes back to the kind that was chosen; a picture of an image list that cannot be drawn is
// left out rather than failing the control's paint.
#include "Quen.Controls.h"
#include "Drawing.h"
#include "Quen.Graphics.h"

using namespace Platform;

namespace Quen::Controls {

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

} // namespace Quen::Controls
