#include "Quen.Dialogs.h"

namespace Quen::Dialogs {

std::array<std::wstring, DialogButtonCount> DialogButtonCaptions = {
    L"Yes", L"No", L"Ok", L"Cancel", L"Abort", L"Retry", L"Ignore", L"All", L"No to All", L"Yes to All",
    L"Help", L"Close"};

const std::array<const wchar_t*, DialogButtonCount> DialogButtonKeys = {
    L"button_yes", L"button_no", L"button_ok", L"button_cancel", L"button_abort", L"button_retry",
    L"button_ignore", L"button_all", L"button_no_to_all", L"button_yes_to_all", L"button_help",
    L"button_close"};

int ModalResultOf(TDialogButton button) noexcept
{
    static constexpr int results[DialogButtonCount] = {6, 7, 1, 2, 3, 4, 5, 12, 13, 14, 9, 8};
    return results[int(button)];
}

} // namespace Quen::Dialogs
