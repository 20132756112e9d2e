/*
 * Hands the kit's component classes to Platform::RegisterClass, after the platform's own
 * registration has run, and does so once however often it is called.
 */
#include "KitClasses.h"
#include "Quen.BlurMaterial.h"
#include "Quen.Button.h"
#include "Quen.CheckBox.h"
#include "Quen.Controls.h"
#include "Quen.DrawList.h"
#include "Quen.Forms.h"
#include "Quen.IconView.h"
#include "Quen.Layouts.h"
#include "Quen.Panels.h"
#include "Quen.PopupMenu.h"
#include "Quen.Progress.h"
#include "Quen.ScrollBar.h"
#include "Quen.TextBox.h"
#include "Varn.Visual.Image.h"

namespace Quen {

void RegisterKitClasses()
{
    // The initialiser of a local static runs on the first call, and other threads arriving
    // meanwhile wait for it. If it throws, the static stays uninitialised and the next call goes
    // through the whole list again.
    static const bool done = [] {
        Platform::RegisterPlatformClasses();
        // A new component class must be added to this list to be registered here.
        for (const Platform::TClassInfo* info :
             {&Controls::QNImageList::StaticClassInfo(),
              &Layouts::QNLayout::StaticClassInfo(),
              &Forms::QNTitleBarPanel::StaticClassInfo(),
              &TextBox::QNTextBox::StaticClassInfo(),
              &IconView::QNIconView::StaticClassInfo(),
              &IconView::QNStandardIcon::StaticClassInfo(),
              &Varn::Visual::Image::VImage::StaticClassInfo(),
              &Progress::QNProgress::StaticClassInfo(),
              &CheckBox::QNCheckBox::StaticClassInfo(),
              &ScrollBar::QNScrollbar::StaticClassInfo(),
              &ScrollBar::QNDrawListScrollBar::StaticClassInfo(),
              &DrawList::QNDrawList::StaticClassInfo(),
              &DrawList::QNCustomLinearDrawList::StaticClassInfo(),
              &DrawList::QNLinearStringsList::StaticClassInfo(),
              &Button::QNButton::StaticClassInfo(),
              &BlurMaterial::QNBlurMaterial::StaticClassInfo(),
              &PopupMenu::QNPopupItem::StaticClassInfo(),
              &PopupMenu::QNPopupMenu::StaticClassInfo(),
              &Panels::QNPanel::StaticClassInfo()})
            Platform::RegisterClass(*info);
        // The value itself carries nothing; it just gives the static something to hold.
        return true;
    }();
    (void)done;
}

} // namespace Quen
