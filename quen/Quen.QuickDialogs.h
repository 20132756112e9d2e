// Message dialogs in one call: a modal dialog over the application's active visible form.
#pragma once
#include <string>
#include "Quen.Dialogs.h"

namespace Quen::QuickDialogs {

using Quen::Dialogs::ActiveVisibleForm;
// A QNModalDialog with this title, text and buttons; returns the modal result (0 for none).
int MessageDialog(const std::wstring& Title, const std::wstring& Text, Quen::Dialogs::TDialogButtons Buttons);

} // namespace Quen::QuickDialogs
