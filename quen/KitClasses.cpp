#include "KitClasses.h"
#include "Quen.Controls.h"
#include "Quen.DrawList.h"
#include "Quen.Layouts.h"
#include "Quen.ScrollBar.h"

namespace Quen {

void RegisterKitClasses()
{
    static const bool done = [] {
        Platform::RegisterPlatformClasses();
        for (const Platform::TClassInfo* info :
             {&Controls::QNImageList::StaticClassInfo(), &Layouts::QNLayout::StaticClassInfo(),
              &ScrollBar::QNScrollbar::StaticClassInfo(), &ScrollBar::QNDrawListScrollBar::StaticClassInfo(),
              &DrawList::QNDrawList::StaticClassInfo(), &DrawList::QNCustomLinearDrawList::StaticClassInfo(),
              &DrawList::QNLinearStringsList::StaticClassInfo()})
            Platform::RegisterClass(*info);
        return true;
    }();
    (void)done;
}

} // namespace Quen
