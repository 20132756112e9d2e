#include "KitClasses.h"
#include "Quen.CheckBox.h"
#include "Quen.Controls.h"
#include "Quen.Layouts.h"
#include "Quen.Progress.h"

namespace Quen {

void RegisterKitClasses()
{
    static const bool done = [] {
        Platform::RegisterPlatformClasses();
        for (const Platform::TClassInfo* info : {&Controls::QNImageList::StaticClassInfo(),
                                                 &Layouts::QNLayout::StaticClassInfo(),
                                                 &Progress::QNProgress::StaticClassInfo(),
                                                 &CheckBox::QNCheckBox::StaticClassInfo()})
            Platform::RegisterClass(*info);
        return true;
    }();
    (void)done;
}

} // namespace Quen
