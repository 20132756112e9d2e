/*
 * Supplies the class record of TMPersistent and chooses how to copy by the source's runtime type.
 */
#include "Varn.Components.h"

namespace Varn::Components {

const Platform::TClassInfo& TMPersistent::StaticClassInfo()
{
    static const Platform::TClassInfo info(L"TMPersistent", &Platform::TPersistent::StaticClassInfo(), {});
    return info;
}

void TMPersistent::Assign(const Platform::TPersistent& source)
{
    // Descendants pass this cast too, so both objects may differ in class.
    if (!dynamic_cast<const TMPersistent*>(&source)) {
        Platform::TPersistent::Assign(source);
        return;
    }
    AssignProperties(source);
}

} // namespace Varn::Components
