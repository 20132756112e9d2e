// The helper library's persistent base for settings objects that belong to a control: it keeps
// its owner and copies itself from another such object property by property, by name.
#pragma once
#include "Reflection.h"

namespace Varn::Components {

class TMPersistent : public Platform::TPersistent {
    PLATFORM_CLASS_INFO
public:
    explicit TMPersistent(Platform::TPersistent* owner = nullptr) noexcept : FOwner(owner) {}
    Platform::TPersistent* Owner() const noexcept { return FOwner; }

    // From another TMPersistent: every stored property of the source that this object's class
    // also stores is written through this object's setter. Any other source cannot be assigned.
    void Assign(const Platform::TPersistent& source) override;

private:
    Platform::TPersistent* FOwner;   // not owned
};

} // namespace Varn::Components
