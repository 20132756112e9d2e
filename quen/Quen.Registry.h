// The kit's registry wrapper: QNRegistry takes locations as the registry editor shows them, opens a
// fresh registry object with only the access each call needs and turns every registry error into one
// of three fixed messages. QNQuickReg gives one-call shortcuts; the free functions extend TRegistry.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <windows.h>
#include "Registry.h"
#include "StringList.h"

namespace Quen::Registry {

using Platform::TRegDataType;

enum class TRegistryMode { rmUnloaded, rmWindows32, rmWindows64, rmAutomatic };
enum class TRegistryError { reNone, reAccessDenied, reKeyNoExist, reReadError };

// The fixed text shown for a failure kind; empty for reNone.
std::wstring RegistryErrorText(TRegistryError kind);

// How a failure is shown: by default a plain modal message box with one OK button. Replaceable so
// that tests (and callers without a user interface) never block on a modal box.
using TRegistryMessageBox = std::function<void(const std::wstring& message)>;
TRegistryMessageBox& RegistryMessageBox();

// Date-time values are OLE Automation dates (days since 30 December 1899, the time of day as the
// fraction), stored as 8-byte doubles. These tags only choose the WriteValue overload.
struct TDate { double Value; };
struct TTime { double Value; };
struct TDateTime { double Value; };

class QNRegistry {
public:
    QNRegistry();
    QNRegistry(const QNRegistry&) = delete;
    QNRegistry& operator=(const QNRegistry&) = delete;
    ~QNRegistry();

    // The kind of the most recent operation's failure; reNone after an operation that succeeded.
    TRegistryError LastError() const noexcept { return FLastError; }
    // When false, failures are only recorded in LastError and no message is shown.
    bool ErrorMessage() const noexcept { return FErrorMessage; }
    void SetErrorMessage(bool value) noexcept { FErrorMessage = value; }
    TRegistryMode RegistryMode() const noexcept { return FRegistryMode; }
    HKEY DefaultHive() const noexcept { return FDefaultHive; }
    void SetDefaultHive(HKEY hive) noexcept { FDefaultHive = hive; }
    bool AutomaticHive() const noexcept { return FAutoHive; }
    void SetAutomaticHive(bool value) noexcept { FAutoHive = value; }
    // Writing the manual hive also turns automatic hive recognition off.
    HKEY ManualHive() const noexcept { return FDefaultHive; }
    void SetManualHive(HKEY hive) noexcept { FDefaultHive = hive; FAutoHive = false; }
    // The hive resolved from the most recent location.
    HKEY Hive() const noexcept { return FHive; }

    void SetNewRegistryMode(TRegistryMode AMode) noexcept { FRegistryMode = AMode; }
    void ResetRegistryMode() noexcept { FRegistryMode = TRegistryMode::rmWindows64; }
    bool WinModeLoaded() noexcept;

    // Key operations: they open the parent of the location and act on its last component.
    bool CreateKey(const std::wstring& KeyLocation);
    bool KeyExists(const std::wstring& KeyLocation);
    bool DeleteKey(const std::wstring& KeyLocation);
    // Copies the key into the first free sibling Name(2), Name(3) ...; returns that name alone.
    std::wstring CloneKey(const std::wstring& KeyLocation);
    // True when a key NewName exists afterwards (renaming onto an existing sibling changes nothing).
    bool RenameKey(const std::wstring& KeyLocation, const std::wstring& NewName);
    // NewLocation is a key path below the hive of KeyLocation, without a hive name. The destination
    // is merged into; the source is deleted (AlsoDelete) only after a complete copy.
    bool MoveKey(const std::wstring& KeyLocation, const std::wstring& NewLocation, bool AlsoDelete);
    bool CopyKey(const std::wstring& KeyLocation, const std::wstring& NewLocation);

    // Value operations: they act on the key of the location itself.
    Platform::TStringList GetKeyNames(const std::wstring& KeyLocation);
    Platform::TStringList GetValueNames(const std::wstring& KeyLocation);
    bool GetValueExists(const std::wstring& KeyLocation, const std::wstring& ValueName);
    bool DeleteValue(const std::wstring& KeyLocation, const std::wstring& ValueName);

    // A missing string value reads as empty without a failure; the typed reads fail on it.
    std::wstring GetStringValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    int32_t GetIntValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    bool GetBooleanValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    double GetFloatValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    int64_t GetCurrencyValue(const std::wstring& KeyLocation, const std::wstring& ValueName);  // x 10000
    double GetDateTimeValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    double GetDateValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    double GetTimeValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    TRegDataType GetValueType(const std::wstring& KeyLocation, const std::wstring& ValueName);
    // Strings as they are, DWORDs in decimal; other kinds (binary included) give an empty string.
    std::wstring GetValueAsString(const std::wstring& KeyLocation, const std::wstring& ValueName);
    // Every kind as text: strings and links as text, integers in decimal, the rest as hex bytes "0A,FF".
    std::wstring GetValueAsStringEx(const std::wstring& KeyLocation, const std::wstring& ValueName);

    void WriteStringValue(const std::wstring& KeyLocation, const std::wstring& ItemName, const std::wstring& Value);
    void WriteIntValue(const std::wstring& KeyLocation, const std::wstring& ItemName, int32_t Value);
    void WriteBooleanValue(const std::wstring& KeyLocation, const std::wstring& ItemName, bool Value);
    void WriteFloatValue(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value);
    void WriteCurrency(const std::wstring& KeyLocation, const std::wstring& ItemName, int64_t Value);
    void WriteDateTimeValue(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value);
    void WriteDate(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value);
    void WriteTime(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value);

    void WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, bool Value)
    {
        WriteBooleanValue(KeyLocation, ItemName, Value);
    }
    void WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, int32_t Value)
    {
        WriteIntValue(KeyLocation, ItemName, Value);
    }
    void WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, const std::wstring& Value)
    {
        WriteStringValue(KeyLocation, ItemName, Value);
    }
    // A text literal is a string, not a pointer that would convert to bool.
    void WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, const wchar_t* Value)
    {
        WriteStringValue(KeyLocation, ItemName, Value);
    }
    void WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value)
    {
        WriteFloatValue(KeyLocation, ItemName, Value);
    }
    void WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, TTime Value)
    {
        WriteTime(KeyLocation, ItemName, Value.Value);
    }
    void WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, TDate Value)
    {
        WriteDate(KeyLocation, ItemName, Value.Value);
    }
    void WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, TDateTime Value)
    {
        WriteDateTimeValue(KeyLocation, ItemName, Value.Value);
    }

private:
    struct KeyParts { std::wstring Parent, Name; };

    REGSAM AccessFor(REGSAM access) const noexcept;
    std::wstring ResolveLocation(std::wstring location);
    // Replaces the registry object by a fresh one on FHive; true when path (if any) could be opened.
    bool OpenRegistry(const std::wstring& path, REGSAM access);
    // Resolves a key location and opens its parent; false when a non-empty parent cannot be opened.
    bool OpenParent(const std::wstring& location, REGSAM access, KeyParts& parts);
    bool OpenLocation(const std::wstring& location, REGSAM access);
    void Fail(TRegistryError kind);
    template <typename R, typename F> R Guarded(TRegistryError kind, R neutral, F&& body);
    template <typename F> void GuardedWrite(const std::wstring& location, F&& body);
    template <typename R, typename F> R TypedRead(const std::wstring& location, F&& body);

    TRegistryError FLastError = TRegistryError::reNone;
    bool FErrorMessage = true;
    std::unique_ptr<Platform::TRegistry> FRegistry;  // owned: the object of the most recent operation
    TRegistryMode FRegistryMode = TRegistryMode::rmUnloaded;
    HKEY FHive = HKEY_CURRENT_USER;
    HKEY FDefaultHive = HKEY_CURRENT_USER;
    bool FAutoHive = true;
};

// One-call shortcuts: each makes a QNRegistry with the defaults, runs the operation and drops it.
class QNQuickReg {
public:
    QNQuickReg() = delete;
    static bool CreateKey(const std::wstring& KeyLocation);
    static bool KeyExists(const std::wstring& KeyLocation);
    static bool DeleteKey(const std::wstring& KeyLocation);
    static bool RenameKey(const std::wstring& KeyLocation, const std::wstring& NewName);
    static std::wstring GetStringValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    static bool GetValueExists(const std::wstring& KeyLocation, const std::wstring& ValueName);
    static bool DeleteValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
};

// ---- Additions to the platform registry object --------------------------------------------------
// Names are relative to the object's current key (its root key when none is open). Registry errors
// raise ERegistryException.

// The DWORD value Name of the current key as an unsigned number.
uint32_t ReadUInt32(Platform::TRegistry& registry, const std::wstring& Name);
// Creates NewName beside OldName, copies all values and subkeys into it and deletes OldName, when
// OldName exists and NewName does not. True when NewName exists afterwards.
bool RenameKey(Platform::TRegistry& registry, const std::wstring& OldName, const std::wstring& NewName);
// Creates the first free sibling Name(2), Name(3) ... and copies Name into it; returns the new name.
std::wstring CloneKey(Platform::TRegistry& registry, const std::wstring& Name);
// Copies every value (same bytes, same type) and every subkey, depth first, from source into
// destination; existing values of the same name are overwritten.
void CopyKeyTree(HKEY source, HKEY destination, REGSAM view);

} // namespace Quen::Registry
