/*
 * Holds the one manager that LangStr and TranslateComponent look texts up in. InitLanguageManager
 * picks the plain or the fallback kind, replacing an earlier one. The manager needs a reader
 * before the first lookup, because one without a reader throws on a page it has not cached.
 */
#include "Varn.Languages.AppLocalizations.Global.h"
#include "Varn.Languages.AppLocalizations.Objects.h"

namespace Varn::Languages::AppLocalizations::Global {

// Constant-initialised, so it is valid (null) even for code that runs during static start-up.
std::unique_ptr<TLanguageManagerClass> LanguageManager;

void InitLanguageManager(TLanguageISO639 Language, TLanguageISO639 FallbackLanguage)
{
    // Released first, so if creating the new manager throws, the pointer stays null and LangStr
    // gives templates.
    FreeLanguageManager();
    if (FallbackLanguage != Language && FallbackLanguage != TLanguageISO639::ISO_xx)
        LanguageManager = std::make_unique<TLanguageManagerWithFallback>(Language, FallbackLanguage);
    else
        LanguageManager = std::make_unique<TLanguageManager>(Language);
}

void InitLanguageManager(TLanguageISO639 Language, TLanguageISO639 FallbackLanguage,
                         std::unique_ptr<TLanguageManagerReader> Reader)
{
    InitLanguageManager(Language, FallbackLanguage);
    LanguageManager->SetReader(std::move(Reader));
}

void FreeLanguageManager() noexcept { LanguageManager.reset(); }

std::wstring LangStr(const std::wstring& Key, const std::wstring& Page)
{
    if (!LanguageManager) return MakeTemplate(Page, Key);
    return LanguageManager->S(Key, Page);
}

void TranslateComponent(Platform::TComponent* Component, int Flags)
{
    if (!LanguageManager) return;
    Objects::TranslateComponent(Component, LanguageManager.get(), Flags);
}

} // namespace Varn::Languages::AppLocalizations::Global
