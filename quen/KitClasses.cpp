#include "KitClasses.h"
#include "Quen.Button.h"
#include "Quen.Controls.h"
#include "Quen.Forms.h"
#include "Quen.Layouts.h"

namespace Quen {

void RegisterKitClasses()
{
    static const bool done = [] {
        Platform::RegisterPlatformClasses();
        for (const Platform::TClassInfo* info : {&Controls::QNImageList::StaticClassInfo(),
                                                 &Layouts::QNLayout::StaticClassInfo(),
                                                 &Forms::QNTitleBarPanel::StaticClassInfo(),
                                                 &Button::QNButton::StaticClassInfo()})
            Platform::RegisterClass(*info);
        return true;
    }();
    (void)done;
}

} // namespace Quen
