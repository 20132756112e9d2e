#include "Varn.Languages.AppLocalizations.Objects.h"
#include <string>
#include "Controls.h"
#include "Reflection.h"

namespace Varn::Languages::AppLocalizations::Objects {

namespace {
void TranslateProperties(Platform::TComponent& component, TLanguageManagerClass& manager)
{
    using Platform::TPropKind;
    for (const Platform::TPropInfo* p : component.ClassInfo().Properties()) {
        if (p->Kind != TPropKind::String || !p->Stored || !p->Writable() || !p->Get) continue;
        Platform::TValue value = p->Get(component);
        auto* text = std::get_if<std::wstring>(&value);
        if (!text) continue;
        if (manager.ParseStrInplace(*text)) p->Set(component, *text);
    }
}
} // namespace

void TranslateComponent(Platform::TComponent* Component, TLanguageManagerClass* Manager, int Flags)
{
    if (!Component || !Manager) return;
    TranslateProperties(*Component, *Manager);
    if (!(Flags & TranslateRecursive)) return;
    // Indices and a fresh count on every turn: a setter may add or free components or children
    // (a control that rebuilds its parts when its text changes), and the walk must not run past
    // the end of a list that changed under it.
    for (int i = 0; i < Component->ComponentCount(); ++i)
        TranslateComponent(Component->Components(i), Manager, Flags);
    if (auto* control = dynamic_cast<Platform::TControl*>(Component))
        for (int i = 0; i < control->ControlCount(); ++i)
            TranslateComponent(control->Controls(i), Manager, Flags);
}

} // namespace Varn::Languages::AppLocalizations::Objects
