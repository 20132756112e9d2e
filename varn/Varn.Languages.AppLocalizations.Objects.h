// Translation of components in place: every template of the form [[page@key]] held by a string
// property of a component (and, on request, of everything it owns and every child control) is
// replaced by the text a language manager gives for it.
#pragma once
#include "Components.h"
#include "Varn.Languages.AppLocalizations.h"

namespace Varn::Languages::AppLocalizations::Objects {

// Bit 0 of the flags: walk on into owned components and child controls.
constexpr int TranslateRecursive = 1;

// For each declared property of Component's class that is stored, string-typed and writable,
// a value that ParseStrInplace resolves is written back through the property's setter. Strings
// inside sub-objects (Font, Margins, ...) are not visited: they are settings, not texts. With
// bit 0 of Flags set the same is done for every owned component and, for a control, every child
// control, with the same Manager and Flags. A null Component or Manager does nothing. Lookup
// errors of the manager (no reader, a damaged table) reach the caller.
void TranslateComponent(Platform::TComponent* Component, TLanguageManagerClass* Manager, int Flags);

} // namespace Varn::Languages::AppLocalizations::Objects
