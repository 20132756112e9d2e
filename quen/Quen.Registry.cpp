/*
 * Reads, writes, copies, moves and deletes Windows registry keys and values addressed by location
 * strings. A QNRegistry operation runs inside Guarded, which clears the last error and turns an
 * exception into an error kind, an optional message and a neutral result. Within it,
 * ResolveLocation splits the hive from the path and OpenRegistry puts a new TRegistry on that
 * hive. Copies end in CopyKeyTree, which recurses over raw handles; RenameKey, CloneKey and
 * MoveKey create the destination before they reach it. The resolved hive, the registry object and
 * the last error are members that the next operation overwrites.
 */
#include "Quen.Registry.h"
#include <cstring>
#include <exception>
#include <vector>
#include "Errors.h"
#include "Handles.h"
#include "Strings.h"

namespace Quen::Registry {

using Platform::ERegistryException;
using Platform::RegKey;
using Platform::TRegistry;

namespace {

// Both view bits together serve as a mask: ANDed with an access value, it keeps just the choice of
// the 32-bit or 64-bit view, so a copy can open further keys in that same view.
constexpr REGSAM ViewFlags = KEY_WOW64_32KEY | KEY_WOW64_64KEY;

std::wstring TrimBackslashes(std::wstring path)
{
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    size_t lead = 0;
    while (lead < path.size() && path[lead] == L'\\') ++lead;
    return path.substr(lead);
}

// True when path names the key base itself or a key somewhere below it.
bool IsSameOrBelow(const std::wstring& path, const std::wstring& base)
{
    if (Platform::SameText(path, base)) return true;
    // The character after the base has to be a backslash, or siblings would match: with base
    // Software\App, the path Software\App\Sub lies below it and Software\App2 does not. The size
    // test comes first and keeps the index in range.
    return path.size() > base.size() && path[base.size()] == L'\\' &&
           Platform::SameText(std::wstring_view(path).substr(0, base.size()), base);
}

// A rename or clone acts on one key beside others: a plain, non-empty name. Anything else could
// make the copy land inside its own source and never end.
void CheckPlainName(const std::wstring& name)
{
    if (name.empty() || name.find(L'\\') != std::wstring::npos)
        throw ERegistryException(L"Invalid key name '" + name + L"'");
}

// OpenRegistry succeeds without opening a key when the path is empty, so the current key can be
// null here; names then count from the root key.
HKEY BaseOf(const TRegistry& registry)
{
    return registry.CurrentKey() ? registry.CurrentKey() : registry.RootKey();
}

// Copies the key source into the key destination, both names relative to the registry's current key.
void CopyBetween(TRegistry& registry, const std::wstring& source, const std::wstring& destination)
{
    // Both opens must use the view the registry object was opened with; without these bits they
    // could reach the keys of the other view.
    const REGSAM view = registry.Access() & ViewFlags;
    RegKey from, to;
    LSTATUS status = Platform::Registry().OpenKeyEx(BaseOf(registry), source.c_str(), 0, KEY_READ | view, from.Put());
    if (status != ERROR_SUCCESS) throw ERegistryException(L"Failed to open key '" + source + L"'");
    // This opens and does not create, so the destination must exist by now; RenameKey and CloneKey
    // create it before they call.
    status = Platform::Registry().OpenKeyEx(BaseOf(registry), destination.c_str(), 0, KEY_READ | KEY_WRITE | view,
                                            to.Put());
    if (status != ERROR_SUCCESS) throw ERegistryException(L"Failed to open key '" + destination + L"'");
    CopyKeyTree(from.Get(), to.Get(), view);
}

// Writes two digits per byte, high half first, with commas between: 0x3C gives 3 from the shift
// and C from the mask. Empty data gives an empty string.
std::wstring HexBytes(const std::vector<BYTE>& data)
{
    static const wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring text;
    for (size_t i = 0; i < data.size(); ++i) {
        if (i) text += L',';
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0xF];
    }
    return text;
}

std::wstring TextOf(const std::vector<BYTE>& data)
{
    // The byte count is halved to get characters, so an odd last byte is dropped: 7 bytes give 3
    // characters.
    std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
    // Registry strings may be stored with or without a terminator, so the text is cut at the first
    // null if there is one and kept whole otherwise.
    size_t nul = text.find(L'\0');
    if (nul != std::wstring::npos) text.resize(nul);
    return text;
}

void ShowPlainMessage(const std::wstring& message)
{
    // The caption is the program's name, as the application's own simple message boxes show it.
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring caption = Platform::ExtractFileName(path);
    // Searching from the right removes the extension alone: Tool.v2.exe becomes Tool.v2.
    size_t dot = caption.rfind(L'.');
    if (dot != std::wstring::npos) caption.resize(dot);
    // The calling thread's active window becomes the owner and is blocked while the box is open;
    // with no active window the box has no owner.
    MessageBoxW(GetActiveWindow(), message.c_str(), caption.c_str(), MB_OK);
}

} // namespace

std::wstring RegistryErrorText(TRegistryError kind)
{
    switch (kind) {
    case TRegistryError::reAccessDenied: return L"Windows Registry Error: Access Denied";
    case TRegistryError::reKeyNoExist: return L"Windows Registry Error: The specified key does not exist";
    case TRegistryError::reReadError: return L"Windows Registry Error: Cannot read from the Windows Registry";
    default: return {};
    }
}

// Returns a reference to one process-wide handler, set up on the first call, so assigning to the
// result replaces it for every QNRegistry object. An empty function is allowed: Fail tests for it
// and then shows nothing.
TRegistryMessageBox& RegistryMessageBox()
{
    static TRegistryMessageBox box = ShowPlainMessage;
    return box;
}

// ---- QNRegistry ------------------------------------------------------------------------------

QNRegistry::QNRegistry() = default;
QNRegistry::~QNRegistry() = default;

// Settles an unloaded mode to the 64-bit view and leaves a mode already chosen alone. The
// operations below do not call it, so until a caller does, or sets a mode, AccessFor adds no view
// bit.
bool QNRegistry::WinModeLoaded() noexcept
{
    if (FRegistryMode == TRegistryMode::rmUnloaded) ResetRegistryMode();
    return true;
}

// The unloaded and automatic modes both take the default branch, which leaves the choice of view
// to Windows and the bitness of the process.
REGSAM QNRegistry::AccessFor(REGSAM access) const noexcept
{
    switch (FRegistryMode) {
    case TRegistryMode::rmWindows32: return access | KEY_WOW64_32KEY;
    case TRegistryMode::rmWindows64: return access | KEY_WOW64_64KEY;
    default: return access;
    }
}

// Sets FHive and returns the path below it. For Computer\HKEY_LOCAL_MACHINE\Software, the prefix
// goes first, then the hive name is matched and cut, which leaves Software with a closing
// backslash.
std::wstring QNRegistry::ResolveLocation(std::wstring location)
{
    // The closing backslash lets a bare hive name be found and cut in the same way as one followed
    // by a path.
    if (location.empty() || location.back() != L'\\') location += L'\\';
    if (location.compare(0, 9, L"Computer\\") == 0) location.erase(0, location.find(L'\\') + 1);
    // Starts again from the default for each location, so a hive recognized in an earlier call
    // does not carry over to one that names none.
    FHive = FDefaultHive;
    if (!FAutoHive) return location;
    static const struct { const wchar_t* Name; HKEY Hive; } hives[] = {
        {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},   {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {L"HKEY_USERS", HKEY_USERS},
        {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    };
    // Nothing is found only when the location was Computer alone and is now empty; the head is
    // then empty too and matches no hive.
    const size_t slash = location.find(L'\\');
    const std::wstring head = location.substr(0, slash);
    for (const auto& h : hives) {
        if (head == h.Name) {  // exactly as written: no short forms, no other case
            FHive = h.Hive;
            location.erase(0, slash + 1);
            break;
        }
    }
    return location;
}

// Reads FHive, so ResolveLocation must have run for the same location first.
bool QNRegistry::OpenRegistry(const std::wstring& path, REGSAM access)
{
    FRegistry.reset();
    FRegistry = std::make_unique<TRegistry>(AccessFor(access));
    FRegistry->SetRootKey(FHive);
    const std::wstring key = TrimBackslashes(path);
    // An empty path means the hive itself: no key is opened, the call succeeds and names are
    // relative to the root key.
    return key.empty() || FRegistry->OpenKey(key, false);
}

bool QNRegistry::OpenParent(const std::wstring& location, REGSAM access, KeyParts& parts)
{
    std::wstring path = ResolveLocation(location);
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    // Splits at the last backslash: Software\Vendor\App gives the parent Software\Vendor and the
    // name App. A path without one has an empty parent, and a location that is only a hive also
    // has an empty name, which callers must expect.
    const size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos) {
        parts = {L"", path};
    } else {
        parts = {path.substr(0, slash), path.substr(slash + 1)};
    }
    return OpenRegistry(parts.Parent, access);
}

bool QNRegistry::OpenLocation(const std::wstring& location, REGSAM access)
{
    // The argument is evaluated before the call, so FHive is already set when OpenRegistry uses
    // it.
    return OpenRegistry(ResolveLocation(location), access);
}

// The kind is stored before any message is shown, so LastError is right even with messages off or
// while the handler runs.
void QNRegistry::Fail(TRegistryError kind)
{
    FLastError = kind;
    if (FErrorMessage && RegistryMessageBox()) RegistryMessageBox()(RegistryErrorText(kind));
}

// Runs body and returns its result, or reports kind and returns neutral if a standard exception
// escapes. A body that merely returns false leaves LastError at reNone and shows no message, so
// callers can tell "not there" from "failed" that way.
template <typename R, typename F>
R QNRegistry::Guarded(TRegistryError kind, R neutral, F&& body)
{
    FLastError = TRegistryError::reNone;
    try {
        return body();
    } catch (const std::exception&) {
        Fail(kind);
        return neutral;
    }
}

template <typename F>
void QNRegistry::GuardedWrite(const std::wstring& location, F&& body)
{
    // The boolean only satisfies Guarded and is dropped. Writers return nothing, so LastError is
    // how a caller learns that a write failed.
    Guarded(TRegistryError::reAccessDenied, false, [&] {
        if (!OpenLocation(location, KEY_WRITE)) throw ERegistryException(L"Failed to open key '" + location + L"'");
        body(*FRegistry);
        return true;
    });
}

// On failure the result is R{}, that is 0 or false, which may equally be a stored value; only
// LastError tells the two apart. Unlike GetStringValue, a key that cannot be opened counts as a
// failure here.
template <typename R, typename F>
R QNRegistry::TypedRead(const std::wstring& location, F&& body)
{
    return Guarded(TRegistryError::reReadError, R{}, [&]() -> R {
        if (!OpenLocation(location, KEY_READ)) throw ERegistryException(L"Failed to open key '" + location + L"'");
        return body(*FRegistry);
    });
}

bool QNRegistry::CreateKey(const std::wstring& KeyLocation)
{
    return Guarded(TRegistryError::reAccessDenied, false, [&] {
        KeyParts parts;
        // A parent that cannot be opened gives a plain false with no failure recorded, while a
        // refused create below throws and is reported.
        if (!OpenParent(KeyLocation, KEY_WRITE, parts)) return false;
        // The platform object answers false where the kit reports a refused create as a failure.
        if (!FRegistry->CreateKey(parts.Name)) throw ERegistryException(L"Failed to create key '" + parts.Name + L"'");
        return true;
    });
}

bool QNRegistry::KeyExists(const std::wstring& KeyLocation)
{
    return Guarded(TRegistryError::reReadError, false, [&] {
        KeyParts parts;
        return OpenParent(KeyLocation, KEY_READ, parts) && FRegistry->KeyExists(parts.Name);
    });
}

bool QNRegistry::DeleteKey(const std::wstring& KeyLocation)
{
    return Guarded(TRegistryError::reAccessDenied, false, [&] {
        KeyParts parts;
        // The name is empty when the location is only a hive; that case returns false before any
        // delete is tried.
        return OpenParent(KeyLocation, KEY_WRITE, parts) && !parts.Name.empty() && FRegistry->DeleteKey(parts.Name);
    });
}

std::wstring QNRegistry::CloneKey(const std::wstring& KeyLocation)
{
    return Guarded(TRegistryError::reAccessDenied, std::wstring(), [&] {
        KeyParts parts;
        if (!OpenParent(KeyLocation, KEY_ALL_ACCESS, parts)) return std::wstring();
        // The qualifier selects the free function; a bare CloneKey would find the member of the
        // same name.
        return Registry::CloneKey(*FRegistry, parts.Name);
    });
}

bool QNRegistry::RenameKey(const std::wstring& KeyLocation, const std::wstring& NewName)
{
    // Any exception during a rename is reported as a missing key, whatever its cause, including an
    // invalid new name.
    return Guarded(TRegistryError::reKeyNoExist, false, [&] {
        KeyParts parts;
        if (!OpenParent(KeyLocation, KEY_ALL_ACCESS, parts)) return false;
        return Registry::RenameKey(*FRegistry, parts.Name, NewName);
    });
}

// Works with full paths from FHive, so the destination may have a different parent but stays in
// the hive of KeyLocation.
bool QNRegistry::MoveKey(const std::wstring& KeyLocation, const std::wstring& NewLocation, bool AlsoDelete)
{
    return Guarded(TRegistryError::reAccessDenied, false, [&] {
        KeyParts parts;
        // Besides checking that the parent opens, this call sets FHive and yields the parts from
        // which the source path is rebuilt without stray backslashes.
        if (!OpenParent(KeyLocation, KEY_ALL_ACCESS, parts)) return false;
        if (parts.Name.empty()) throw ERegistryException(L"A hive cannot be moved");
        const std::wstring source = parts.Parent.empty() ? parts.Name : parts.Parent + L"\\" + parts.Name;
        const std::wstring destination = TrimBackslashes(NewLocation);
        // A destination inside the source would be copied into itself without end.
        if (destination.empty() || IsSameOrBelow(destination, source))
            throw ERegistryException(L"Cannot copy key '" + source + L"' into itself");
        // One access value serves both keys, and its view bits go on to the copy and the delete,
        // so all the steps act on the same view.
        const REGSAM access = AccessFor(KEY_ALL_ACCESS);
        const REGSAM view = access & ViewFlags;
        RegKey from, to;
        if (Platform::Registry().OpenKeyEx(FHive, source.c_str(), 0, access, from.Put()) != ERROR_SUCCESS)
            return false;  // nothing to copy
        if (Platform::Registry().CreateKeyEx(FHive, destination.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                             nullptr, to.Put(), nullptr) != ERROR_SUCCESS)
            throw ERegistryException(L"Failed to create key '" + destination + L"'");
        CopyKeyTree(from.Get(), to.Get(), view);
        // Windows removes a deleted key only once its last handle is closed, so both handles are
        // released before the tree is deleted.
        from.Reset();
        to.Reset();
        // A move whose source stays behind has not moved: that is a failure, not a success.
        if (AlsoDelete && Platform::DeleteKeyTree(FHive, source, view) != ERROR_SUCCESS)
            throw ERegistryException(L"Failed to delete key '" + source + L"'");
        return true;
    });
}

bool QNRegistry::CopyKey(const std::wstring& KeyLocation, const std::wstring& NewLocation)
{
    return MoveKey(KeyLocation, NewLocation, false);
}

Platform::TStringList QNRegistry::GetKeyNames(const std::wstring& KeyLocation)
{
    // The list lives outside the lambda because Guarded carries only the boolean. It stays empty
    // both when the key cannot be opened, which is no failure, and when reading throws, which sets
    // reReadError.
    Platform::TStringList names;
    Guarded(TRegistryError::reReadError, false, [&] {
        if (OpenLocation(KeyLocation, KEY_READ)) names = FRegistry->GetKeyNames();
        return true;
    });
    return names;
}

Platform::TStringList QNRegistry::GetValueNames(const std::wstring& KeyLocation)
{
    Platform::TStringList names;
    Guarded(TRegistryError::reReadError, false, [&] {
        if (OpenLocation(KeyLocation, KEY_READ)) names = FRegistry->GetValueNames();
        return true;
    });
    return names;
}

bool QNRegistry::GetValueExists(const std::wstring& KeyLocation, const std::wstring& ValueName)
{
    return Guarded(TRegistryError::reReadError, false,
                   [&] { return OpenLocation(KeyLocation, KEY_READ) && FRegistry->ValueExists(ValueName); });
}

bool QNRegistry::DeleteValue(const std::wstring& KeyLocation, const std::wstring& ValueName)
{
    return Guarded(TRegistryError::reAccessDenied, false,
                   [&] { return OpenLocation(KeyLocation, KEY_WRITE) && FRegistry->DeleteValue(ValueName); });
}

std::wstring QNRegistry::GetStringValue(const std::wstring& KeyLocation, const std::wstring& ValueName)
{
    return Guarded(TRegistryError::reReadError, std::wstring(), [&] {
        // A key that cannot be opened reads as an empty string without a failure.
        if (!OpenLocation(KeyLocation, KEY_READ)) return std::wstring();
        return FRegistry->ReadString(ValueName);
    });
}

int32_t QNRegistry::GetIntValue(const std::wstring& KeyLocation, const std::wstring& ValueName)
{
    return TypedRead<int32_t>(KeyLocation, [&](TRegistry& r) { return r.ReadInteger(ValueName); });
}

bool QNRegistry::GetBooleanValue(const std::wstring& KeyLocation, const std::wstring& ValueName)
{
    return TypedRead<bool>(KeyLocation, [&](TRegistry& r) { return r.ReadBool(ValueName); });
}

double QNRegistry::GetFloatValue(const std::wstring& KeyLocation, const std::wstring& ValueName)
{
    return TypedRead<double>(KeyLocation, [&](TRegistry& r) { return r.ReadFloat(ValueName); });
}

// The number is the amount times 10000 and is not scaled here: 12.5 comes back as 125000.
int64_t QNRegistry::GetCurrencyValue(const std::wstring& KeyLocation, const std::wstring& ValueName)
{
    return TypedRead<int64_t>(KeyLocation, [&](TRegistry& r) { return r.ReadCurrency(ValueName); });
}

double QNRegistry::GetDateTimeValue(const std::wstring& KeyLocation, const std::wstring& ValueName)
{
    return TypedRead<double>(KeyLocation, [&](TRegistry& r) { return r.ReadDateTime(ValueName); });
}

// Returns the whole stored number: 45000.75 keeps its time fraction, so a caller that wants the
// day alone must cut it.
double QNRegistry::GetDateValue(const std::wstring& KeyLocation, const std::wstring& ValueName)
{
    return GetDateTimeValue(KeyLocation, ValueName);
}

double QNRegistry::GetTimeValue(const std::wstring& KeyLocation, const std::wstring& ValueName)
{
    return GetDateTimeValue(KeyLocation, ValueName);
}

TRegDataType QNRegistry::GetValueType(const std::wstring& KeyLocation, const std::wstring& ValueName)
{
    return Guarded(TRegistryError::reReadError, TRegDataType::rdUnknown, [&] {
        // A key that cannot be opened and a read that throws both give rdUnknown; only the second
        // sets LastError.
        if (!OpenLocation(KeyLocation, KEY_READ)) return TRegDataType::rdUnknown;
        return FRegistry->GetDataType(ValueName);
    });
}

std::wstring QNRegistry::GetValueAsString(const std::wstring& KeyLocation, const std::wstring& ValueName)
{
    return Guarded(TRegistryError::reReadError, std::wstring(), [&] {
        if (!OpenLocation(KeyLocation, KEY_READ)) return std::wstring();
        switch (FRegistry->GetDataType(ValueName)) {
        case TRegDataType::rdUnknown:  // also a missing value: an empty string, no failure
        case TRegDataType::rdString:
        case TRegDataType::rdExpandString: return FRegistry->ReadString(ValueName);
        case TRegDataType::rdInteger: return std::to_wstring(FRegistry->ReadInteger(ValueName));
        default: return std::wstring();  // binary and the other kinds have no plain text form here
        }
    });
}

// Works on the raw bytes and picks the text form from the stored type. An integer whose size does
// not fit its type leaves the switch and ends as hex: a DWORD of three bytes 01 02 03 gives
// "01,02,03".
std::wstring QNRegistry::GetValueAsStringEx(const std::wstring& KeyLocation, const std::wstring& ValueName)
{
    return Guarded(TRegistryError::reReadError, std::wstring(), [&] {
        if (!OpenLocation(KeyLocation, KEY_READ) || !FRegistry->ValueExists(ValueName)) return std::wstring();
        DWORD type = REG_NONE;
        const std::vector<BYTE> data = FRegistry->ReadRaw(ValueName, type);
        if (data.empty()) return std::wstring();
        switch (TRegistry::DataTypeOf(type)) {
        case TRegDataType::rdString:
        case TRegDataType::rdExpandString:
        // Variables in an expandable string stay as written, since TextOf only turns the bytes
        // into characters.
        case TRegDataType::rdLink: return TextOf(data);
        case TRegDataType::rdInteger:
            if (data.size() == 4) {
                int32_t v;
                // Copying the bytes avoids an unaligned read. The value is signed, so FF FF FF FF
                // gives "-1".
                std::memcpy(&v, data.data(), 4);
                return std::to_wstring(v);
            }
            break;
        case TRegDataType::rdIntegerBE:
            // The first byte is the highest: 00 00 01 02 gives 258. Each byte is widened to
            // unsigned before the shift, so a first byte of 80 or more does not overflow a signed
            // int.
            if (data.size() == 4)
                return std::to_wstring(int32_t(uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 |
                                               uint32_t(data[2]) << 8 | uint32_t(data[3])));
            break;
        case TRegDataType::rdInt64:
            if (data.size() == 8) {
                int64_t v;
                std::memcpy(&v, data.data(), 8);
                return std::to_wstring(v);
            }
            break;
        default: break;
        }
        return HexBytes(data);  // binary, multi-string, unknown kinds and integers of an odd size
    });
}

void QNRegistry::WriteStringValue(const std::wstring& KeyLocation, const std::wstring& ItemName,
                                  const std::wstring& Value)
{
    GuardedWrite(KeyLocation, [&](TRegistry& r) { r.WriteString(ItemName, Value); });
}

void QNRegistry::WriteIntValue(const std::wstring& KeyLocation, const std::wstring& ItemName, int32_t Value)
{
    GuardedWrite(KeyLocation, [&](TRegistry& r) { r.WriteInteger(ItemName, Value); });
}

void QNRegistry::WriteBooleanValue(const std::wstring& KeyLocation, const std::wstring& ItemName, bool Value)
{
    GuardedWrite(KeyLocation, [&](TRegistry& r) { r.WriteBool(ItemName, Value); });
}

void QNRegistry::WriteFloatValue(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value)
{
    GuardedWrite(KeyLocation, [&](TRegistry& r) { r.WriteFloat(ItemName, Value); });
}

// Value must already be the amount times 10000; it is passed on unscaled.
void QNRegistry::WriteCurrency(const std::wstring& KeyLocation, const std::wstring& ItemName, int64_t Value)
{
    GuardedWrite(KeyLocation, [&](TRegistry& r) { r.WriteCurrency(ItemName, Value); });
}

void QNRegistry::WriteDateTimeValue(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value)
{
    GuardedWrite(KeyLocation, [&](TRegistry& r) { r.WriteDateTime(ItemName, Value); });
}

// The time fraction is not removed: 45000.75 is written in full, just as by WriteDateTimeValue.
void QNRegistry::WriteDate(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value)
{
    WriteDateTimeValue(KeyLocation, ItemName, Value);
}

void QNRegistry::WriteTime(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value)
{
    WriteDateTimeValue(KeyLocation, ItemName, Value);
}

// ---- QNQuickReg ------------------------------------------------------------------------------

bool QNQuickReg::CreateKey(const std::wstring& KeyLocation) { return QNRegistry().CreateKey(KeyLocation); }
// The temporary object ends with the statement and takes its LastError along, so a caller sees
// only the result. Messages are on by default, so a failure still reaches the message handler.
bool QNQuickReg::KeyExists(const std::wstring& KeyLocation) { return QNRegistry().KeyExists(KeyLocation); }
bool QNQuickReg::DeleteKey(const std::wstring& KeyLocation) { return QNRegistry().DeleteKey(KeyLocation); }

bool QNQuickReg::RenameKey(const std::wstring& KeyLocation, const std::wstring& NewName)
{
    return QNRegistry().RenameKey(KeyLocation, NewName);
}

std::wstring QNQuickReg::GetStringValue(const std::wstring& KeyLocation, const std::wstring& ValueName)
{
    return QNRegistry().GetStringValue(KeyLocation, ValueName);
}

bool QNQuickReg::GetValueExists(const std::wstring& KeyLocation, const std::wstring& ValueName)
{
    return QNRegistry().GetValueExists(KeyLocation, ValueName);
}

bool QNQuickReg::DeleteValue(const std::wstring& KeyLocation, const std::wstring& ValueName)
{
    return QNRegistry().DeleteValue(KeyLocation, ValueName);
}

// ---- Additions to the platform registry object ------------------------------------------------

uint32_t ReadUInt32(TRegistry& registry, const std::wstring& Name)
{
    // The cast wraps modulo 2^32, so a DWORD that reads as -1 comes back as 4294967295.
    return uint32_t(registry.ReadInteger(Name));
}

bool RenameKey(TRegistry& registry, const std::wstring& OldName, const std::wstring& NewName)
{
    CheckPlainName(OldName);
    CheckPlainName(NewName);
    // If either test fails nothing is touched, and the last line decides the result: true if
    // NewName was already there, false if both keys are missing.
    if (registry.KeyExists(OldName) && !registry.KeyExists(NewName)) {
        if (!registry.CreateKey(NewName)) throw ERegistryException(L"Failed to create key '" + NewName + L"'");
        try {
            CopyBetween(registry, OldName, NewName);
        } catch (...) {
            // A half-filled copy would pass for a finished rename on the next attempt.
            registry.DeleteKey(NewName);
            throw;
        }
        // The old key goes last, after a complete copy, so a failure here leaves the data under
        // both names and loses none of it.
        if (!registry.DeleteKey(OldName)) throw ERegistryException(L"Failed to delete key '" + OldName + L"'");
    }
    return registry.KeyExists(NewName);
}

std::wstring CloneKey(TRegistry& registry, const std::wstring& Name)
{
    CheckPlainName(Name);
    std::wstring copy;
    for (int n = 2;; ++n) {
        // Numbers are tried upward from 2: with App(2) present, App becomes App(3). A name that
        // already has a number gets another, so App(2) becomes App(2)(2).
        copy = Name + L"(" + std::to_wstring(n) + L")";
        if (!registry.KeyExists(copy)) break;
    }
    if (!registry.CreateKey(copy)) throw ERegistryException(L"Failed to create key '" + copy + L"'");
    // If Name does not exist, the new key stays empty and its name is still returned.
    if (registry.KeyExists(Name)) {
        try {
            CopyBetween(registry, Name, copy);
        } catch (...) {
            // Removes the partly filled copy, then passes the original exception on, so a failed
            // clone does not use up a number.
            registry.DeleteKey(copy);
            throw;
        }
    }
    return copy;
}

// Needs a source open for reading and a destination open for writing. Calls itself for each subkey
// and throws at the first key or value it cannot copy, leaving what was already written; cleaning
// up is the caller's task. The destination must not lie inside the source, or the recursion would
// not end; CheckPlainName and the path test in MoveKey see to that.
void CopyKeyTree(HKEY source, HKEY destination, REGSAM view)
{
    DWORD subkeys = 0, maxSubkey = 0, values = 0, maxValueName = 0;
    if (RegQueryInfoKeyW(source, nullptr, nullptr, nullptr, &subkeys, &maxSubkey, nullptr, &values, &maxValueName,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        throw ERegistryException(L"Failed to read the key to copy");

    // The reported maximum leaves out the terminating null, so one character is added: a longest
    // name of 5 needs a buffer of 6.
    std::wstring name(size_t(maxValueName) + 1, L'\0');
    for (DWORD i = 0; i < values; ++i) {
        // The length is input and output: it must hold the full buffer size again on each pass,
        // because the call replaces it with the length of the name found.
        DWORD len = DWORD(name.size()), type = REG_NONE, size = 0;
        if (RegEnumValueW(source, i, name.data(), &len, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            continue;  // a value whose size cannot be read is skipped
        // The unnamed default value has length 0 and is copied like the others under an empty
        // name.
        const std::wstring valueName(name.data(), len);
        std::vector<BYTE> data(size);
        LSTATUS status;
        for (;;) {
            DWORD got = DWORD(data.size());
            status = RegQueryValueExW(source, valueName.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(),
                                      &got);
            // The value grew after its size was taken; got now holds the size needed, so the
            // buffer is enlarged and the read repeated.
            if (status == ERROR_MORE_DATA) { data.resize(got); continue; }
            // Cuts the buffer to the bytes really read, so a value that shrank meanwhile is not
            // written with leftover bytes at its end.
            if (status == ERROR_SUCCESS) data.resize(got);
            break;
        }
        if (status != ERROR_SUCCESS) throw ERegistryException(L"Failed to get data for '" + valueName + L"'");
        // The value's own type is kept, also for types the typed reads do not know.
        if (RegSetValueExW(destination, valueName.c_str(), 0, type, data.empty() ? nullptr : data.data(),
                           DWORD(data.size())) != ERROR_SUCCESS)
            throw ERegistryException(L"Failed to set data for '" + valueName + L"'");
    }

    // The names first: the destination may lie beside the source and grow while it is copied.
    std::vector<std::wstring> children;
    std::wstring child(size_t(maxSubkey) + 1, L'\0');
    // The loop stops at the count taken at the start, so subkeys added later do not prolong it.
    for (DWORD i = 0; i < subkeys; ++i) {
        DWORD len = DWORD(child.size());
        if (RegEnumKeyExW(source, i, child.data(), &len, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
            children.emplace_back(child.data(), len);
    }
    for (const std::wstring& sub : children) {
        RegKey from, to;
        if (Platform::Registry().OpenKeyEx(source, sub.c_str(), 0, KEY_READ | view, from.Put()) != ERROR_SUCCESS)
            throw ERegistryException(L"Failed to open key '" + sub + L"'");
        // Creating a key that already exists just opens it, which is how a copy merges into an
        // existing destination.
        if (Platform::Registry().CreateKeyEx(destination, sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_READ | KEY_WRITE | view, nullptr, to.Put(), nullptr) != ERROR_SUCCESS)
            throw ERegistryException(L"Failed to create key '" + sub + L"'");
        // The view goes down with each level, so the whole tree is read and written in the one the
        // caller chose.
        CopyKeyTree(from.Get(), to.Get(), view);
    }
}

} // namespace Quen::Registry
