// The process-wide language manager and the lookups the whole program uses. LangStr works
// before any manager exists (the fatal-error path may run that early): it then gives the template.
#pragma once
#include <memory>
#include <string>
#include "Varn.Languages.AppLocalizations.h"

namespace Platform {
class TComponent;
}

namespace Varn::Languages::AppLocalizations::Global {

// Null until InitLanguageManager; released by FreeLanguageManager and at program end.
extern std::unique_ptr<TLanguageManagerClass> LanguageManager;

// Releases the current manager, then creates one for Language with FallbackLanguage as its
// fallback (a plain manager when the two are equal or the fallback is ISO_xx).
void InitLanguageManager(TLanguageISO639 Language, TLanguageISO639 FallbackLanguage);
// As above, then gives the new manager the reader (ownership taken).
void InitLanguageManager(TLanguageISO639 Language, TLanguageISO639 FallbackLanguage,
                         std::unique_ptr<TLanguageManagerReader> Reader);
void FreeLanguageManager() noexcept;

// The text of Key on Page, or the template [[Page@Key]] when there is none (or no manager yet).
std::wstring LangStr(const std::wstring& Key, const std::wstring& Page);

// Objects::TranslateComponent with the process-wide manager; does nothing while there is none.
void TranslateComponent(Platform::TComponent* Component, int Flags);

} // namespace Varn::Languages::AppLocalizations::Global
