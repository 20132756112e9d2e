/*
 * Builds a modal dialog on the stack, ties it to the active visible form and hands back what
 * Execute returns.
 */
#include "Quen.QuickDialogs.h"

namespace Quen::QuickDialogs {

int MessageDialog(const std::wstring& Title, const std::wstring& Text, Quen::Dialogs::TDialogButtons Buttons)
{
    Quen::Dialogs::QNModalDialog dialog;
    dialog.SetParent(ActiveVisibleForm());
    dialog.SetTitle(Title);
    dialog.SetText(Text);
    dialog.SetButtons(Buttons);
    return dialog.Execute();
}

} // namespace Quen::QuickDialogs
