// The kit's file utilities: "shell:" folder names and %environment% tokens (the helper library's
// expansion under the kit's names), the kit's per-user folder kinds (read from "User Shell
// Folders" only, unlike the helper library's lookup), and the size of a file system entry.
#pragma once
#include <cstdint>
#include <string>

namespace Quen::Files {

enum class TKitUserFolderKind {
    Profile, AppData, LocalAppData, Documents, Pictures, Desktop, Music, Videos, NetHood, Recent,
    StartMenu, Startup, Downloads, Programs
};

// ExpandShellFolders, then ExpandEnvironmentTokens over the result.
std::wstring ExpandPath(const std::wstring& Path);
// Replaces "shell:" (lower case, exactly) followed by a value name of the machine-wide, then the
// per-user "Shell Folders" key by that value. Unknown names stay as they are.
std::wstring ExpandShellFolders(const std::wstring& Path);
// Replaces each %NAME% whose environment variable is set and not empty; anything else stays.
std::wstring ExpandEnvironmentTokens(const std::wstring& Path);
// The expanded folder of the kind, from the current user's "User Shell Folders"; empty when the
// value is missing ("not available").
std::wstring GetUserFolderPath(TKitUserFolderKind Kind);
// Size in bytes of the first file system entry matching Path (directories included); -1 if none.
int64_t GetFileSizeByPath(const std::wstring& Path);

} // namespace Quen::Files
