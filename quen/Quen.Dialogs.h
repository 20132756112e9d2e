// The kit's message dialogs: standard button kinds, their process-wide captions and the
// modal results they give back.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace Quen::Dialogs {

enum class TDialogButton { Yes, No, OK, Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll, Help, Close };
inline constexpr int DialogButtonCount = 12;

// A set of button kinds, one bit per kind.
using TDialogButtons = uint32_t;
constexpr TDialogButtons operator|(TDialogButton a, TDialogButton b) noexcept
{
    return (1u << int(a)) | (1u << int(b));
}
constexpr TDialogButtons ButtonSet(TDialogButton b) noexcept { return 1u << int(b); }
constexpr bool HasButton(TDialogButtons set, TDialogButton b) noexcept { return (set >> int(b)) & 1u; }

// Captions indexed by button kind, filled from the "DIALOGS" page at start.
extern std::array<std::wstring, DialogButtonCount> DialogButtonCaptions;
// Keys of the "DIALOGS" page for each kind, in the order of the kinds.
extern const std::array<const wchar_t*, DialogButtonCount> DialogButtonKeys;

// Modal result of a button kind (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No,
// 8 Close, 9 Help, 12 All, 13 No to all, 14 Yes to all).
int ModalResultOf(TDialogButton button) noexcept;

} // namespace Quen::Dialogs
