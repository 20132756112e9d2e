// The process-wide text lookup. (English only until the localization package lands.)
#pragma once
#include <string>

namespace Varn::Languages::AppLocalizations::Global {
std::wstring LangStr(const std::wstring& key, const std::wstring& page);
}
