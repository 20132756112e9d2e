#include "Varn.Languages.AppLocalizations.Global.h"
#include <map>

namespace Varn::Languages::AppLocalizations::Global {

std::wstring LangStr(const std::wstring& key, const std::wstring& page)
{
    static const std::map<std::wstring, std::wstring> dialogs = {
        {L"areyousure", L"Are you sure?"}, {L"error", L"Error"},
        {L"noversioninstalled_text", L"There is no version of this software installed."},
        {L"button_yes", L"Yes"}, {L"button_no", L"No"}, {L"button_ok", L"Ok"}, {L"button_cancel", L"Cancel"},
        {L"button_abort", L"Abort"}, {L"button_retry", L"Retry"}, {L"button_ignore", L"Ignore"},
        {L"button_all", L"All"}, {L"button_no_to_all", L"No to All"}, {L"button_yes_to_all", L"Yes to All"},
        {L"button_help", L"Help"}, {L"button_close", L"Close"}};
    if (page == L"DIALOGS") {
        auto it = dialogs.find(key);
        if (it != dialogs.end()) return it->second;
    }
    return L"[[" + page + L"@" + key + L"]]";
}

}
