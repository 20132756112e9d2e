// The registry object: a root key, an access mask and at most one open current key.
// Relative key names resolve against the current key when one is open, else against the root;
// a name that starts with "\" always resolves against the root.
// Typed values follow one storage convention: integers and Booleans as REG_DWORD, strings as
// REG_SZ, doubles (also dates and times, as OLE Automation dates) and currency (amount x 10000,
// signed 64-bit) as 8-byte REG_BINARY values. Reads of a value of another kind raise
// ERegistryException, and so do failing writes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>
#include "Handles.h"
#include "StringList.h"

namespace Platform {

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary, rdIntegerBE, rdLink,
                          rdMultiString, rdInt64 };

struct TRegDataInfo {
    TRegDataType RegData = TRegDataType::rdUnknown;
    DWORD DataSize = 0;
};

// The registry calls the object makes, replaceable by tests: Wine grants every access and never
// refuses a delete, so the refused paths can only be exercised through this table.
struct RegistryApi {
    LSTATUS(WINAPI* OpenKeyEx)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY) = RegOpenKeyExW;
    LSTATUS(WINAPI* CreateKeyEx)(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM,
                                 LPSECURITY_ATTRIBUTES, PHKEY, LPDWORD) = RegCreateKeyExW;
    LSTATUS(WINAPI* DeleteKeyEx)(HKEY, LPCWSTR, REGSAM, DWORD) = RegDeleteKeyExW;
};
RegistryApi& Registry();  // the table in use

class TRegistry {
public:
    explicit TRegistry(REGSAM access = KEY_ALL_ACCESS);
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;
    ~TRegistry();

    HKEY RootKey() const noexcept { return FRootKey; }
    void SetRootKey(HKEY root);              // closes the current key
    REGSAM Access() const noexcept { return FAccess; }
    void SetAccess(REGSAM access) noexcept { FAccess = access; }
    HKEY CurrentKey() const noexcept { return FCurrentKey.Get(); }
    const std::wstring& CurrentPath() const noexcept { return FCurrentPath; }

    // Opens key as the current key; with canCreate it is created when missing. False when it fails.
    bool OpenKey(const std::wstring& key, bool canCreate);
    bool OpenKeyReadOnly(const std::wstring& key);   // with KEY_READ (plus the view flags of Access)
    void CloseKey() noexcept;

    bool CreateKey(const std::wstring& key);
    // Deletes key with all its subkeys (deepest first, last index first). False when it fails.
    bool DeleteKey(const std::wstring& key);
    bool KeyExists(const std::wstring& key);
    bool HasSubKeys();
    TStringList GetKeyNames();
    TStringList GetValueNames();

    bool ValueExists(const std::wstring& name);
    bool DeleteValue(const std::wstring& name);
    bool GetDataInfo(const std::wstring& name, TRegDataInfo& info);
    TRegDataType GetDataType(const std::wstring& name);
    int GetDataSize(const std::wstring& name);   // -1 when the value is missing

    std::wstring ReadString(const std::wstring& name);   // empty for a missing value
    int32_t ReadInteger(const std::wstring& name);
    bool ReadBool(const std::wstring& name);
    double ReadFloat(const std::wstring& name);
    int64_t ReadCurrency(const std::wstring& name);      // amount x 10000
    double ReadDateTime(const std::wstring& name) { return ReadFloat(name); }
    // Raw bytes and kind of a value; raises when it cannot be read.
    std::vector<BYTE> ReadRaw(const std::wstring& name, DWORD& type);

    void WriteString(const std::wstring& name, const std::wstring& value);
    void WriteExpandString(const std::wstring& name, const std::wstring& value);
    void WriteInteger(const std::wstring& name, int32_t value);
    void WriteBool(const std::wstring& name, bool value) { WriteInteger(name, value ? 1 : 0); }
    void WriteFloat(const std::wstring& name, double value);
    void WriteCurrency(const std::wstring& name, int64_t value);
    void WriteDateTime(const std::wstring& name, double value) { WriteFloat(name, value); }
    void WriteRaw(const std::wstring& name, DWORD type, const void* data, DWORD size);

    static TRegDataType DataTypeOf(DWORD type) noexcept;
    static DWORD RegTypeOf(TRegDataType type) noexcept;

private:
    // The key a name resolves against, and the name relative to it without trailing backslashes.
    HKEY BaseFor(const std::wstring& key, std::wstring& relative) const;
    HKEY Target() const noexcept { return FCurrentKey ? FCurrentKey.Get() : FRootKey; }
    [[noreturn]] void RaiseReadError(const std::wstring& name) const;
    [[noreturn]] void RaiseWriteError(const std::wstring& name) const;
    void Put(const std::wstring& name, DWORD type, const void* data, DWORD size);
    double ReadBinary8(const std::wstring& name);

    HKEY FRootKey = HKEY_CURRENT_USER;
    REGSAM FAccess;
    RegKey FCurrentKey;
    std::wstring FCurrentPath;
};

// Deletes subkey of parent with everything below it, subkeys first, last index first.
LSTATUS DeleteKeyTree(HKEY parent, const std::wstring& subkey, REGSAM view);

} // namespace Platform
