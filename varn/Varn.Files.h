// File utilities of the helper library: expansion of "%NAME%" tokens and "shell:" folder names,
// the shell folders by kind, file-name cleaning, and the folder-tree delete with the check that
// keeps it away from system and user folders.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Varn::Files {

// Per-user shell folders, read from the current user's "User Shell Folders" / "Shell Folders".
enum class TUserFolderKind {
    Profile, Libraries, SavedGames, Contacts, SavedSearches, Links, Objects3D, AdministrativeTools,
    AppData, LocalAppDataLow, LocalAppData, Cache, CDBurning, Cookies, Desktop, Favorites, Fonts,
    History, Pictures, Music, Videos, NetHood, Documents, PrintHood, Programs, Recent, SendTo,
    StartMenu, Startup, Templates, Downloads
};
constexpr int UserFolderKindCount = 31;

// Folders shared by all users, read from the machine-wide keys.
enum class TCommonFolderKind {
    PublicDownloads, CommonAdministrativeTools, CommonAppData, CommonDesktop, CommonDocuments,
    CommonPrograms, CommonStartMenu, CommonStartup, CommonTemplates, CommonMusic, CommonPictures,
    CommonVideo, OEMLinks
};
constexpr int CommonFolderKindCount = 13;

// "shell:" folder names first, then environment tokens. The entry point for stored paths.
std::wstring ExpandPath(const std::wstring& path);
// Replaces "shell:" (lower case, exactly) followed by a value name of the machine-wide and then
// the per-user "Shell Folders" key by that folder.
std::wstring ExpandShellFolders(const std::wstring& path);
// Replaces %NAME% by the environment variable NAME; unknown or empty variables stay as written.
std::wstring ExpandEnvironmentTokens(const std::wstring& path);

// The folder of a kind, expanded; empty when the system does not name it. A value that is not a
// string raises the registry object's error.
std::wstring GetUserFolderPath(TUserFolderKind kind);
std::wstring GetCommonFolderPath(TCommonFolderKind kind);

// Where a shell link (.lnk) leads: its target path as stored, environment tokens expanded. isLink
// is false when the file cannot be read as a shell link; the target is empty for a link to
// something that is no file (a shell item). Nothing is resolved: a target that moved is not
// looked for, and a target on a share is not asked for.
std::wstring ShortcutTarget(const std::wstring& link, bool& isLink);

// Name with NUL, ", *, :, <, >, ?, \ and | replaced by "_" (the length stays the same).
std::wstring ToValidFileName(const std::wstring& name);

// Paths for Win32 calls and paths for people. Every call that touches the disk on a path that
// may pass MAX_PATH, or that names an entry Windows' usual path rules would change (a name that
// ends with a dot or a blank, a device name such as "con" or "nul.txt"), takes the long form;
// every line a person reads shows the plain form.
//
// The "\\?\" form of path: made full first ("/" becomes "\", "." and ".." parts are resolved,
// a relative path is taken from the working folder), a share as "\\?\UNC\server\share\...".
// A path already in that form is kept exactly as written. Empty when path is empty.
std::wstring ToLongPath(const std::wstring& path);
// The same path without the "\\?\" or "\\?\UNC\" prefix; other paths unchanged.
std::wstring ToPlainPath(const std::wstring& path);

// What a folder-tree delete left behind. Leftovers holds the first few entries that could not be
// deleted, LeftoverCount all of them; a folder that stays only because of its leftovers below
// is not counted again.
struct TDeleteResult {
    std::vector<std::wstring> Leftovers;
    size_t LeftoverCount = 0;
    unsigned long FirstError = 0;     // Win32 error of the first leftover
    size_t FilesDeleted = 0;
    size_t FoldersDeleted = 0;        // the folder itself included
    bool LastKept = false;            // entries of LastAtTop existed and were kept because something else was left over
    bool RootRemoved = false;         // the folder itself is gone at the end
    bool Succeeded() const { return LeftoverCount == 0; }
};
constexpr size_t MaxReportedLeftovers = 5;

// Told of every entry the walk cannot delete: its plain path and the Win32 error. It runs on the
// thread that walks, and an error it raises ends the walk.
using TLeftoverHandler = std::function<void(const std::wstring& path, unsigned long error)>;

// The error of a leftover that was not the entry its folder's listing had named when the walk
// opened it: replaced since, by a link for example, or reached through one. It is left as it
// is, and what it leads to is not touched. (ERROR_FILE_INVALID: "externally altered".)
constexpr unsigned long EntryReplacedError = 1006;

// How a tree delete treats a few entries specially.
struct TDeleteOptions {
    // File names (no folder; compared without regard to letter case) of entries directly inside
    // the root folder that are deleted after everything else below the root, and only when
    // nothing else was left over; otherwise they are kept (not counted as leftovers). The
    // application's own files go last, so that a removal stopped at any moment leaves a folder
    // that a retry still recognises as the application's. A link of such a name goes last too,
    // as a link; a folder of such a name is walked like any other.
    std::vector<std::wstring> LastAtTop;
    // Full paths of files that are left in place (not deleted, not counted as leftovers); the
    // folders holding them stay too, without counting as leftovers. Compared in their full long
    // form without regard to case, so "C:/App/x.ini", "c:\app\X.INI" and "\\?\C:\App\x.ini" name
    // one file. A path that names a folder spares nothing.
    std::vector<std::wstring> Spared;
    // Entries whose delete fails with a sharing violation or access denied (a virus scanner,
    // the search indexer or a thumbnailer holding a file for a moment) are tried again over
    // about this long before they count as left over. 0: tried once.
    unsigned long RetryMilliseconds = 1000;
};

// Entries that wait for another try are kept in a list of at most this many entries and this
// many characters of path; an entry that fails while the list is full counts as left over at once.
constexpr size_t MaxPendingEntries = 256;
constexpr size_t MaxPendingCharacters = 64 * 1024;

// Deletes folder with everything below it, depth first. Read-only, hidden and system entries are
// made deletable. Links (junctions, symbolic links, mount points) are never entered: the link
// itself is removed and its target is left alone (under Wine also Unix links to files, which
// Windows calls take for the file). Each folder is read through a handle on itself and each of
// its entries is opened relative to that handle and deleted through its own: an entry that is
// not what the folder's listing named when the walk comes to it (a folder replaced by a link
// meanwhile) is left as it is and reported with EntryReplacedError. Entries that cannot be
// deleted do not stop the walk; they are reported in the result and, when given, to onLeftover.
// Raises Platform::EInOutError only when the path is not valid or the folder does not exist.
// Paths past MAX_PATH and names such as "con" or "name." are deleted too; the memory the walk
// needs grows with the depth of the tree only (a handle and a listing buffer of 8 KB for each
// level), never with its size.
//
// Entries held for a moment are set aside while the walk goes on, and tried again in rounds
// after it, with waits that grow from 10 to 250 ms, until options.RetryMilliseconds have passed;
// the folders they kept are removed once they are gone. Then the entries of LastAtTop go (with
// the same rounds), and last the folder itself (also retried while it is held).
TDeleteResult DeleteFolderTree(const std::wstring& folder, const TDeleteOptions& options,
                               const TLeftoverHandler& onLeftover = {});
// With the default options: held entries tried again over a second, nothing last, nothing spared.
TDeleteResult DeleteFolderTree(const std::wstring& folder, const TLeftoverHandler& onLeftover = {});

// True when folder exists and holds nothing but folders (no file, no link, no mount point or
// other reparse point anywhere below it), or nothing at all. A folder that is itself a link does
// not count as one. Reads, changes nothing; memory grows with depth only. False when it cannot
// be read completely, and for a path that is not valid.
bool HoldsOnlyEmptyFolders(const std::wstring& folder);

// What a folder tree holds, read without changing anything: its files (links counted as entries,
// never followed), its folders (the folder itself included), the bytes of its files, and the
// files another program holds open so that they could not be deleted now (the first few named).
struct TTreeCount {
    size_t Files = 0;
    size_t Folders = 0;
    unsigned long long Bytes = 0;
    std::vector<std::wstring> Held;
    size_t HeldCount = 0;
    bool Complete = false;   // every folder could be read
};
// The counts of folder (none when it is no folder or a link); the memory it needs grows with the
// depth of the tree only.
TTreeCount CountFolderTree(const std::wstring& folder);
// Removes the link at path itself (a junction, a symbolic link, a mount point, a Unix link under
// Wine), also when what it led to is gone; never anything it leads to. False, with the Win32
// error, when there is no link there or it cannot be removed.
bool RemoveLink(const std::wstring& path, unsigned long& error);

// Test seams of the walk, run on the walking thread; an error one raises ends the walk. Read
// once when a walk starts; unset, each costs the walk one test per entry or folder.
struct TDeleteHooks {
    // Before each entry below the root is deleted or entered (plain path of the entry): a folder
    // is seen when it is entered and again before it is removed, an entry that is tried again
    // before every try. Tests use it to stop a removal half way.
    std::function<void(const std::wstring& entry)> BeforeEntry;
    // After the first part of a folder's listing has been read (the whole of a folder of up to a
    // few dozen entries), before any entry of it is opened (plain path of the folder, the root
    // included). Tests use it to change the tree between the two, as another program could.
    std::function<void(const std::wstring& folder)> AfterListing;
};
TDeleteHooks& DeleteHooks();

// Full path with backslashes, "." and ".." resolved, no trailing backslash (a root keeps its own),
// short names made long where the path exists. Empty when the path is not a drive path
// ("X:\..."). Paths are compared in this form wherever the program asks whether two name one place.
std::wstring NormaliseFolderPath(const std::wstring& path);
// True when path is folder or lies below it, both normalised; false when either is no drive path.
bool IsSameOrInside(const std::wstring& path, const std::wstring& folder);
// Where an existing entry leads with every link in its path followed, normalised; empty when
// nothing is there; nothing when something is there but its place cannot be named.
std::optional<std::wstring> ResolvePath(const std::wstring& path);
// True when the entry itself (not a folder above it) is a link: a junction, a symbolic link, a
// mount point, or under Wine a Unix link.
bool IsLink(const std::wstring& path);

// Why a folder must not be deleted as a whole.
enum class TFolderProtection {
    None,                  // an ordinary folder: may be deleted
    Relative,              // no drive, or a drive without its root ("folder", "\folder", "C:folder")
    NetworkPath,           // a share ("\\server\share", "//server/share")
    NotAPlainPath,         // a device or "\\?\" form, wildcards, or characters no folder name holds
    UnexpandedToken,       // still holds a "%" token
    NotLocalDrive,         // a network, optical, RAM or unknown drive
    DriveRoot,             // the root of a drive
    SystemFolder,          // the Windows, Program Files or profiles folder, a profile, a known shell folder
    ParentOfSystemFolder,  // holds one of those
    InsideSystemFolder,    // at or below the Windows folder or a Common Files folder
    Unresolvable           // exists, but where it leads through its links cannot be named
};
// Normalises path and checks it, and where the folder exists also the place it leads to through
// links anywhere in it. When matched is given and the folder is, holds or lies in a protected
// folder, it receives that folder.
TFolderProtection CheckFolderProtection(const std::wstring& path, std::wstring* matched = nullptr);
inline bool IsProtectedFolder(const std::wstring& path)
{
    return CheckFolderProtection(path) != TFolderProtection::None;
}
// The protections that come from how the path is written, not from where it leads.
inline bool IsPathFormProblem(TFolderProtection protection)
{
    return protection == TFolderProtection::Relative || protection == TFolderProtection::NetworkPath ||
           protection == TFolderProtection::NotAPlainPath || protection == TFolderProtection::UnexpandedToken;
}

} // namespace Varn::Files
