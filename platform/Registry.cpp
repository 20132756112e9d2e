/*
 * Wraps the Win32 registry calls in an object that remembers one open key and the path leading to
 * it. Key operations first pass their name through BaseFor, which picks the base handle and a
 * relative name, while value operations act on Target(). Opening, creating and deleting keys go
 * through the Registry() table; queries, enumeration and value access call Win32 directly. Typed
 * reads build on ReadRaw and check kind and size before converting, and typed writes all end in
 * Put. Key operations report failure by their result, whereas ReadRaw and Put throw.
 */
#include "Registry.h"
#include <cstring>
#include "Errors.h"

namespace Platform {

RegistryApi& Registry()
{
    // One table for the whole process, handed out by reference, so replacing an entry affects
    // every TRegistry object from its next call on.
    static RegistryApi api;
    return api;
}

namespace {
// Mask for the 32-bit and 64-bit view bits of FAccess. Calls that choose their own rights keep
// these bits, so they look in the same view as OpenKey.
constexpr REGSAM ViewFlags = KEY_WOW64_32KEY | KEY_WOW64_64KEY;
}

TRegistry::TRegistry(REGSAM access) : FAccess(access) {}

TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(HKEY root)
{
    // The open key belongs to the old root. Leaving it open would keep Target() on it and make
    // relative names ignore the new root.
    CloseKey();
    FRootKey = root;
}

void TRegistry::CloseKey() noexcept
{
    // Handle and path are cleared together, because OpenKey builds the next path from both.
    FCurrentKey.Reset();
    FCurrentPath.clear();
}

namespace {
std::wstring TrimTrailing(std::wstring path)
{
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}
} // namespace

// The leading backslash selects the root and is cut off with the trailing ones: "\Software\Acme\"
// gives the root and "Software\Acme". A lone "\" or an empty key gives an empty relative name,
// which means the base itself; CreateKey and DeleteKey refuse that.
HKEY TRegistry::BaseFor(const std::wstring& key, std::wstring& relative) const
{
    if (!key.empty() && key.front() == L'\\') {
        relative = TrimTrailing(key.substr(1));
        return FRootKey;
    }
    relative = TrimTrailing(key);
    return Target();
}

bool TRegistry::OpenKey(const std::wstring& key, bool canCreate)
{
    std::wstring relative;
    HKEY base = BaseFor(key, relative);
    bool absolute = !key.empty() && key.front() == L'\\';
    // The new handle stays in a local until the open succeeds. The base may be the current key's
    // own handle, so that must stay open during the call, and a failure leaves the current key and
    // path as they were.
    RegKey opened;
    LSTATUS status;
    // An empty relative name refers to the base, which already exists, so it is opened even when
    // canCreate is set.
    if (canCreate && !relative.empty())
        status = Registry().CreateKeyEx(base, relative.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, FAccess,
                                        nullptr, opened.Put(), nullptr);
    else
        status = Registry().OpenKeyEx(base, relative.c_str(), 0, FAccess, opened.Put());
    if (status != ERROR_SUCCESS) return false;
    // With "Software" open, the key "Acme" gives "Software\Acme", while "\Acme" gives "Acme". An
    // empty current path adds no separator.
    std::wstring path = (absolute || !FCurrentKey) ? relative
                        : (FCurrentPath.empty() ? relative : FCurrentPath + L"\\" + relative);
    FCurrentKey = std::move(opened);
    FCurrentPath = path;
    return true;
}

// OpenKey takes its rights from FAccess, so the mask is swapped before the call. It is restored
// only on failure; after a success the object keeps the read-only mask for later opens and
// creates.
bool TRegistry::OpenKeyReadOnly(const std::wstring& key)
{
    REGSAM saved = FAccess;
    FAccess = KEY_READ | (saved & ViewFlags);
    bool ok = OpenKey(key, false);
    if (!ok) FAccess = saved;
    return ok;
}

bool TRegistry::CreateKey(const std::wstring& key)
{
    std::wstring relative;
    HKEY base = BaseFor(key, relative);
    if (relative.empty()) return false;
    // The handle is needed only for the call and closes on return, so the current key does not
    // change. A key that already exists also counts as success.
    RegKey created;
    LSTATUS status = Registry().CreateKeyEx(base, relative.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                            FAccess, nullptr, created.Put(), nullptr);
    return status == ERROR_SUCCESS;
}

// Recurses because the registry refuses to delete a key that still has subkeys. A failure in one
// child does not stop its siblings from being deleted.
LSTATUS DeleteKeyTree(HKEY parent, const std::wstring& subkey, REGSAM view)
{
    RegKey key;
    LSTATUS status = Registry().OpenKeyEx(parent, subkey.c_str(), 0, KEY_READ | DELETE | view, key.Put());
    if (status != ERROR_SUCCESS) return status;
    DWORD count = 0, maxLen = 0;
    if (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &count, &maxLen, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        // maxLen excludes the terminating null, hence the extra character. RegEnumKeyExW
        // overwrites len with the length found, so it is set to the full buffer size on each pass.
        std::wstring name(maxLen + 1, L'\0');
        // Last index first, so deleting does not shift the indices still to visit.
        for (DWORD i = count; i-- > 0;) {
            DWORD len = DWORD(name.size());
            if (RegEnumKeyExW(key.Get(), i, name.data(), &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                continue;
            LSTATUS child = DeleteKeyTree(key.Get(), std::wstring(name.data(), len), view);
            // Remembers the last child failure, so the caller learns of it unless deleting this
            // key fails too, in which case that error is returned instead.
            if (child != ERROR_SUCCESS) status = child;
        }
    }
    // Windows removes a deleted key only once its last handle is closed, so this one is released
    // before the delete.
    key.Reset();
    LSTATUS self = Registry().DeleteKeyEx(parent, subkey.c_str(), view, 0);
    return self != ERROR_SUCCESS ? self : status;
}

bool TRegistry::DeleteKey(const std::wstring& key)
{
    std::wstring relative;
    HKEY base = BaseFor(key, relative);
    if (relative.empty()) return false;
    // Only the view bits are passed on; DeleteKeyTree adds the rights it needs itself.
    return DeleteKeyTree(base, relative, FAccess & ViewFlags) == ERROR_SUCCESS;
}

bool TRegistry::KeyExists(const std::wstring& key)
{
    std::wstring relative;
    HKEY base = BaseFor(key, relative);
    RegKey probe;
    // Existence needs no more than read access; fall back to any access for keys that deny reading.
    LSTATUS status = Registry().OpenKeyEx(base, relative.c_str(), 0, KEY_READ | (FAccess & ViewFlags), probe.Put());
    if (status == ERROR_ACCESS_DENIED)
        status = Registry().OpenKeyEx(base, relative.c_str(), 0, STANDARD_RIGHTS_READ | (FAccess & ViewFlags),
                                      probe.Put());
    // A refusal on both attempts still counts as existing, since access was denied rather than the
    // key not found.
    return status == ERROR_SUCCESS || status == ERROR_ACCESS_DENIED;
}

bool TRegistry::HasSubKeys()
{
    DWORD count = 0;
    return RegQueryInfoKeyW(Target(), nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr) == ERROR_SUCCESS && count > 0;
}

TStringList TRegistry::GetKeyNames()
{
    TStringList names;
    DWORD count = 0, maxLen = 0;
    if (RegQueryInfoKeyW(Target(), nullptr, nullptr, nullptr, &count, &maxLen, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return names;
    std::wstring name(maxLen + 1, L'\0');
    for (DWORD i = 0; i < count; ++i) {
        // In and out parameter: buffer size going in, name length coming out, so it is reset for
        // each key. An entry that cannot be read is left out of the list.
        DWORD len = DWORD(name.size());
        if (RegEnumKeyExW(Target(), i, name.data(), &len, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
            names.Add(std::wstring(name.data(), len));
    }
    return names;
}

TStringList TRegistry::GetValueNames()
{
    TStringList names;
    DWORD count = 0, maxLen = 0;
    if (RegQueryInfoKeyW(Target(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxLen,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return names;
    std::wstring name(maxLen + 1, L'\0');
    for (DWORD i = 0; i < count; ++i) {
        DWORD len = DWORD(name.size());
        if (RegEnumValueW(Target(), i, name.data(), &len, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
            names.Add(std::wstring(name.data(), len));
    }
    return names;
}

bool TRegistry::ValueExists(const std::wstring& name)
{
    return RegQueryValueExW(Target(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool TRegistry::DeleteValue(const std::wstring& name)
{
    return RegDeleteValueW(Target(), name.c_str()) == ERROR_SUCCESS;
}

// Types not listed, REG_NONE among them, become rdUnknown. RegTypeOf turns that into REG_NONE, so
// the original number of such a type does not survive a round trip.
TRegDataType TRegistry::DataTypeOf(DWORD type) noexcept
{
    switch (type) {
    case REG_SZ: return TRegDataType::rdString;
    case REG_EXPAND_SZ: return TRegDataType::rdExpandString;
    case REG_DWORD: return TRegDataType::rdInteger;
    case REG_BINARY: return TRegDataType::rdBinary;
    case REG_DWORD_BIG_ENDIAN: return TRegDataType::rdIntegerBE;
    case REG_LINK: return TRegDataType::rdLink;
    case REG_MULTI_SZ: return TRegDataType::rdMultiString;
    case REG_QWORD: return TRegDataType::rdInt64;
    default: return TRegDataType::rdUnknown;
    }
}

DWORD TRegistry::RegTypeOf(TRegDataType type) noexcept
{
    switch (type) {
    case TRegDataType::rdString: return REG_SZ;
    case TRegDataType::rdExpandString: return REG_EXPAND_SZ;
    case TRegDataType::rdInteger: return REG_DWORD;
    case TRegDataType::rdBinary: return REG_BINARY;
    case TRegDataType::rdIntegerBE: return REG_DWORD_BIG_ENDIAN;
    case TRegDataType::rdLink: return REG_LINK;
    case TRegDataType::rdMultiString: return REG_MULTI_SZ;
    case TRegDataType::rdInt64: return REG_QWORD;
    default: return REG_NONE;
    }
}

bool TRegistry::GetDataInfo(const std::wstring& name, TRegDataInfo& info)
{
    DWORD type = 0, size = 0;
    info = {};
    // Without a data buffer the call reports only type and size. As info was reset first, a
    // missing value leaves rdUnknown and 0 behind.
    if (RegQueryValueExW(Target(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    info.RegData = DataTypeOf(type);
    info.DataSize = size;
    return true;
}

TRegDataType TRegistry::GetDataType(const std::wstring& name)
{
    TRegDataInfo info;
    // rdUnknown can mean either a missing value or one of an unlisted type; GetDataInfo tells the
    // two apart.
    return GetDataInfo(name, info) ? info.RegData : TRegDataType::rdUnknown;
}

int TRegistry::GetDataSize(const std::wstring& name)
{
    TRegDataInfo info;
    return GetDataInfo(name, info) ? int(info.DataSize) : -1;
}

void TRegistry::RaiseReadError(const std::wstring& name) const
{
    throw ERegistryException(L"Invalid data type for '" + name + L"'");
}

void TRegistry::RaiseWriteError(const std::wstring& name) const
{
    throw ERegistryException(L"Failed to set data for '" + name + L"'");
}

std::vector<BYTE> TRegistry::ReadRaw(const std::wstring& name, DWORD& type)
{
    DWORD size = 0;
    type = REG_NONE;
    if (RegQueryValueExW(Target(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        throw ERegistryException(L"Failed to get data for '" + name + L"'");
    std::vector<BYTE> data(size);
    // The value may grow between the size query and the read. ERROR_MORE_DATA then puts the needed
    // size in got, and the read is repeated with a larger buffer.
    for (;;) {
        DWORD got = DWORD(data.size());
        LSTATUS status = RegQueryValueExW(Target(), name.c_str(), nullptr, &type, data.data(), &got);
        if (status == ERROR_MORE_DATA) { data.resize(got); continue; }
        if (status != ERROR_SUCCESS) throw ERegistryException(L"Failed to get data for '" + name + L"'");
        data.resize(got);
        return data;
    }
}

std::wstring TRegistry::ReadString(const std::wstring& name)
{
    TRegDataInfo info;
    // A missing value ends here, before ReadRaw could throw for it.
    if (!GetDataInfo(name, info)) return {};
    if (info.RegData != TRegDataType::rdString && info.RegData != TRegDataType::rdExpandString &&
        info.RegData != TRegDataType::rdUnknown)
        RaiseReadError(name);
    DWORD type = 0;
    std::vector<BYTE> data = ReadRaw(name, type);
    // Stored text need not end in a null, so the length comes from the byte count and the text is
    // then cut at the first null. An odd last byte is dropped, and variables such as %PATH% stay
    // unexpanded.
    std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
    size_t nul = text.find(L'\0');
    if (nul != std::wstring::npos) text.resize(nul);
    return text;
}

int32_t TRegistry::ReadInteger(const std::wstring& name)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    // A missing value is reported with the same error as one of the wrong type.
    try { data = ReadRaw(name, type); } catch (const ERegistryException&) { RaiseReadError(name); }
    if ((type != REG_DWORD && type != REG_DWORD_BIG_ENDIAN) || data.size() != 4) RaiseReadError(name);
    uint32_t v;
    std::memcpy(&v, data.data(), 4);
    // Reverses the byte order: the bytes 00 00 01 02 load as 0x02010000 and become 0x00000102,
    // which is 258.
    if (type == REG_DWORD_BIG_ENDIAN) v = (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
    return int32_t(v);
}

bool TRegistry::ReadBool(const std::wstring& name) { return ReadInteger(name) != 0; }

double TRegistry::ReadBinary8(const std::wstring& name)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    try { data = ReadRaw(name, type); } catch (const ERegistryException&) { RaiseReadError(name); }
    if (type != REG_BINARY || data.size() != 8) RaiseReadError(name);
    double v;
    std::memcpy(&v, data.data(), 8);
    return v;
}

double TRegistry::ReadFloat(const std::wstring& name) { return ReadBinary8(name); }

int64_t TRegistry::ReadCurrency(const std::wstring& name)
{
    double raw = ReadBinary8(name);
    int64_t v;
    // Takes the eight bytes as an integer instead of converting the number: a stored 125000 stands
    // for 12.5.
    std::memcpy(&v, &raw, 8);
    return v;
}

void TRegistry::Put(const std::wstring& name, DWORD type, const void* data, DWORD size)
{
    if (RegSetValueExW(Target(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size) != ERROR_SUCCESS)
        RaiseWriteError(name);
}

void TRegistry::WriteString(const std::wstring& name, const std::wstring& value)
{
    // The size is in bytes and includes the terminating null: "abc" takes (3 + 1) * 2 = 8 bytes.
    Put(name, REG_SZ, value.c_str(), DWORD((value.size() + 1) * sizeof(wchar_t)));
}

void TRegistry::WriteExpandString(const std::wstring& name, const std::wstring& value)
{
    Put(name, REG_EXPAND_SZ, value.c_str(), DWORD((value.size() + 1) * sizeof(wchar_t)));
}

void TRegistry::WriteInteger(const std::wstring& name, int32_t value) { Put(name, REG_DWORD, &value, 4); }
void TRegistry::WriteFloat(const std::wstring& name, double value) { Put(name, REG_BINARY, &value, 8); }
void TRegistry::WriteCurrency(const std::wstring& name, int64_t value) { Put(name, REG_BINARY, &value, 8); }

void TRegistry::WriteRaw(const std::wstring& name, DWORD type, const void* data, DWORD size)
{
    Put(name, type, data, size);
}

} // namespace Platform
