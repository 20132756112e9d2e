// Registers the framework's own component classes with the class registry, so that stored
// descriptions can name them.
#include "Forms.h"
#include "Reflection.h"
#include "StdControls.h"
#include "Timers.h"

namespace Platform {

void RegisterPlatformClasses()
{
    static const bool done = [] {
        for (const TClassInfo* info : {&TComponent::StaticClassInfo(), &TControl::StaticClassInfo(),
                                       &TCustomControl::StaticClassInfo(), &TForm::StaticClassInfo(),
                                       &TTimer::StaticClassInfo(), &TPanel::StaticClassInfo(),
                                       &TLabel::StaticClassInfo(), &TButton::StaticClassInfo(),
                                       &TImage::StaticClassInfo(), &TTitleBarPanel::StaticClassInfo()})
            RegisterClass(*info);
        return true;
    }();
    (void)done;
}

} // namespace Platform
