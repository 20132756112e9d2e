/*
 * Builds zip archives and text tables as byte vectors in memory, so a test can give a reader exact
 * input without files on disk. BuildZip collects entries with their local headers in one buffer
 * and directory records in another, then joins both before the end record. Table and ParseTable
 * mirror each other over length-prefixed texts. Get32, Put16 and Put32 read or patch bytes at a
 * given position, and CentralDirectoryOffset finds where the directory of a finished archive
 * begins.
 */
#include "TestArchive.h"
#include <gtest/gtest.h>
#include <cstring>
#include <windows.h>
#include <zlib.h>
#include "Errors.h"

namespace TestSupport {

namespace {

void Add16(Bytes& b, uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
void Add32(Bytes& b, uint32_t v) { Add16(b, uint16_t(v)); Add16(b, uint16_t(v >> 16)); }
void AddBytes(Bytes& b, const void* p, size_t n)
{
    const auto* c = static_cast<const uint8_t*>(p);
    b.insert(b.end(), c, c + n);
}

Bytes Deflate(const Bytes& data)
{
    // Negative window bits give a raw deflate stream; zip entries carry no zlib header or trailer.
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the settings made by deflateInit2, so it comes after it. A buffer this
    // large lets one Z_FINISH call write everything, with no loop.
    Bytes out(deflateBound(&z, uLong(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

} // namespace

Bytes BuildZip(const std::vector<ZipEntryDesc>& entries, const std::string& comment)
{
    Bytes body, central;
    for (const auto& e : entries) {
        // Only method 8 packs. Another value still goes into both headers while the data stays as
        // given.
        const Bytes packed = e.Method == 8 ? Deflate(e.Data) : e.Data;
        const uint32_t crc = uint32_t(crc32(0, e.Data.data(), uInt(e.Data.size())));
        // Taken before the local header is appended, so it points at that header. After a first
        // entry with a one-byte name and three stored bytes, the next offset is 30 + 1 + 3 = 34.
        const uint32_t offset = uint32_t(body.size());
        Add32(body, 0x04034b50); Add16(body, 20); Add16(body, e.Flag); Add16(body, e.Method);
        Add16(body, 0); Add16(body, 0x21); Add32(body, crc); Add32(body, uint32_t(packed.size()));
        Add32(body, uint32_t(e.Data.size())); Add16(body, uint16_t(e.Name.size())); Add16(body, 0);
        AddBytes(body, e.Name.data(), e.Name.size());
        AddBytes(body, packed.data(), packed.size());
        Add32(central, 0x02014b50); Add16(central, 20); Add16(central, 20); Add16(central, e.Flag);
        Add16(central, e.Method); Add16(central, 0); Add16(central, 0x21); Add32(central, crc);
        Add32(central, uint32_t(packed.size())); Add32(central, uint32_t(e.Data.size()));
        Add16(central, uint16_t(e.Name.size())); Add16(central, 0); Add16(central, 0); Add16(central, 0);
        Add16(central, 0); Add32(central, 0); Add32(central, offset);
        AddBytes(central, e.Name.data(), e.Name.size());
    }
    Bytes out = body;
    AddBytes(out, central.data(), central.size());
    Add32(out, 0x06054b50); Add16(out, 0); Add16(out, 0); Add16(out, uint16_t(entries.size()));
    Add16(out, uint16_t(entries.size())); Add32(out, uint32_t(central.size())); Add32(out, uint32_t(body.size()));
    Add16(out, uint16_t(comment.size()));
    AddBytes(out, comment.data(), comment.size());
    return out;
}

Bytes Table(const std::vector<std::pair<std::wstring, std::wstring>>& records)
{
    Bytes out;
    for (const auto& [key, value] : records) {
        for (const std::wstring* text : {&key, &value}) {
            Add32(out, uint32_t(text->size()));
            // Sizes count UTF-16 units, two bytes each on Windows: "ab" becomes the number 2 and
            // four bytes.
            AddBytes(out, text->data(), text->size() * 2);
        }
    }
    return out;
}

std::vector<std::pair<std::wstring, std::wstring>> ParseTable(const Bytes& table)
{
    std::vector<std::pair<std::wstring, std::wstring>> out;
    size_t pos = 0;
    auto text = [&]() -> std::wstring {
        // A failure moves pos to the end, which stops the outer loop and keeps this subtraction
        // from wrapping.
        if (table.size() - pos < 4) { ADD_FAILURE() << "table cut short at " << pos; pos = table.size(); return {}; }
        const uint32_t n = Get32(table, pos);
        pos += 4;
        // Halving the remainder avoids an overflow that doubling n could cause. With five bytes
        // left, n = 2 fits and n = 3 fails.
        if ((table.size() - pos) / 2 < n) { ADD_FAILURE() << "text cut short at " << pos; pos = table.size(); return {}; }
        std::wstring s(n, L'\0');
        std::memcpy(s.data(), table.data() + pos, size_t(n) * 2);
        pos += size_t(n) * 2;
        return s;
    };
    while (pos < table.size()) {
        // Separate statements fix the order; as arguments of one call, the value could be read
        // first.
        std::wstring key = text();
        std::wstring value = text();
        out.emplace_back(std::move(key), std::move(value));
    }
    return out;
}

Bytes Utf8(const std::wstring& text)
{
    const std::string s = Platform::ToUtf8(text);
    return Bytes(s.begin(), s.end());
}

uint32_t Get32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void Put16(Bytes& b, size_t at, uint16_t v) { b[at] = uint8_t(v); b[at + 1] = uint8_t(v >> 8); }
void Put32(Bytes& b, size_t at, uint32_t v) { Put16(b, at, uint16_t(v)); Put16(b, at + 2, uint16_t(v >> 16)); }
// The end record is 22 bytes without a comment and holds the offset at byte 16.
size_t CentralDirectoryOffset(const Bytes& zip) { return Get32(zip, zip.size() - 22 + 16); }

std::unique_ptr<Varn::Languages::AppLocalizations::TLanguageManagerZipReader> ZipReader(const Bytes& zip)
{
    return std::make_unique<Varn::Languages::AppLocalizations::TLanguageManagerZipReader>(
        std::make_unique<Platform::TMemoryStream>(zip));
}

std::unique_ptr<Platform::TStream> TFixedReader::ReadPage(const std::wstring&, Varn::Languages::TLanguageISO639)
{
    // Counted before the Present check, so a page that is not handed out counts too.
    if (FCalls) ++*FCalls;
    if (!Present) return nullptr;
    return std::make_unique<Platform::TMemoryStream>(FData);
}

std::wstring ProgramPath()
{
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, n);
    // Adding 1 keeps the separator; with none found, npos + 1 wraps to 0 and leaves the bare file
    // name.
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"uninstaller.exe";
}

Platform::ModuleHandle LoadProgramAsData()
{
    return Platform::ModuleHandle(LoadLibraryExW(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

} // namespace TestSupport
