/*
 * Reads zip archives from the back. Open finds the end record near the end of the stream, follows
 * it to the central directory and turns the records there into FEntries. Read then takes the
 * sizes, method, checksum and local header offset from such an entry, finds its data, and copies
 * or inflates it. FCentralStart, set by Open, is the upper bound Read holds local headers and data
 * to. ReadAt does the stream access for both, and a failed format check ends in EZipException.
 */
#include "Zip.h"
#include <algorithm>
#include <zlib.h>
#include "Errors.h"
#include "Strings.h"

namespace Platform {

namespace {

constexpr uint32_t LocalSignature = 0x04034b50;
constexpr uint32_t CentralSignature = 0x02014b50;
constexpr uint32_t EndSignature = 0x06054b50;
constexpr size_t LocalHeaderSize = 30;
constexpr size_t CentralHeaderSize = 46;
constexpr size_t EndRecordSize = 22;
// Deflate cannot expand data by more than about 1032 to 1; anything claiming more is damaged.
constexpr uint64_t MaxDeflateRatio = 1032;

// The detail finishes the sentence begun here, so callers pass a clause with its own full stop.
// Being noreturn, it lets the code after a failed check rely on the checked condition.
[[noreturn]] void Damaged(const std::wstring& detail)
{
    throw EZipException(L"The zip archive is damaged: " + detail);
}

// Little-endian fields out of a buffer whose bounds the caller has checked.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// The bytes are widened before the shift, because a top byte of 0x80 or more shifted by 24 would
// not fit a signed int. Bytes 50 4B 03 04 give 0x04034B50, the local signature.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

std::wstring DecodeName(const uint8_t* p, size_t n, bool utf8)
{
    // MultiByteToWideChar reports a length of zero as an error, so an empty name is answered
    // before the call.
    if (n == 0) return {};
    const UINT codePage = utf8 ? CP_UTF8 : 437;
    const char* text = reinterpret_cast<const char*>(p);
    // The first call measures and the second, below, converts. With an explicit length no
    // terminator is counted, so count is exactly the length of the string.
    int count = MultiByteToWideChar(codePage, 0, text, int(n), nullptr, 0);
    if (count <= 0) {
        // A code page the system lacks: keep the bytes as Latin-1 rather than lose the name.
        std::wstring out;
        for (size_t i = 0; i < n; ++i) out += wchar_t(p[i]);
        return out;
    }
    std::wstring out(size_t(count), L'\0');
    MultiByteToWideChar(codePage, 0, text, int(n), out.data(), count);
    return out;
}

} // namespace

// Reads exactly count bytes or throws; what names the piece in the error text. The offset is
// compared first, so that FStreamSize - offset cannot wrap around, and the vector is allocated
// only for a range that fits the stream.
std::vector<uint8_t> TZipFile::ReadAt(uint64_t offset, uint64_t count, const wchar_t* what)
{
    if (offset > FStreamSize || count > FStreamSize - offset)
        Damaged(std::wstring(what) + L" lies beyond the end of the archive.");
    std::vector<uint8_t> out(static_cast<size_t>(count));
    FStream->SetPosition(int64_t(offset));
    if (count && FStream->Read(out.data(), out.size()) != out.size())
        Damaged(std::wstring(what) + L" could not be read.");
    return out;
}

void TZipFile::Open(TStream& stream)
{
    // Entries of an archive opened before are dropped first, even if the new stream turns out to
    // be unreadable.
    Close();
    FStream = &stream;
    try {
        const int64_t size = stream.Size();
        // A negative size counts as an empty stream and fails the length check below.
        FStreamSize = size > 0 ? uint64_t(size) : 0;
        if (FStreamSize < EndRecordSize) Damaged(L"it is too short to hold a central directory.");

        // The end record sits in the last 22 bytes plus at most 65535 bytes of comment. Search
        // backwards for a signature whose comment length reaches exactly to the end.
        const uint64_t tailSize = std::min<uint64_t>(FStreamSize, EndRecordSize + 0xFFFF);
        const std::vector<uint8_t> tail = ReadAt(FStreamSize - tailSize, tailSize, L"The end record");
        size_t at = tail.size();
        bool found = false;
        // Starts at the last place where a whole end record fits and counts down. The test before
        // the decrement lets the unsigned index reach 0 without wrapping: a tail of 22 bytes
        // starts with i = 1 and examines just position 0.
        for (size_t i = tail.size() - EndRecordSize + 1; i-- > 0;) {
            if (U32(&tail[i]) == EndSignature && i + EndRecordSize + U16(&tail[i + 20]) == tail.size()) {
                at = i;
                found = true;
                break;
            }
        }
        if (!found) Damaged(L"the end of its central directory was not found.");
        const uint8_t* end = &tail[at];
        // Turns the position in the tail into one in the stream. For 100000 bytes with no comment
        // the tail holds 65557 bytes from offset 34443, the record is at 65535 in it, and
        // endOffset is 99978.
        const uint64_t endOffset = FStreamSize - tailSize + at;
        const uint16_t disk = U16(end + 4), centralDisk = U16(end + 6);
        const uint16_t entriesHere = U16(end + 8), entriesTotal = U16(end + 10);
        const uint32_t centralSize = U32(end + 12), centralOffset = U32(end + 16);
        if (disk != 0 || centralDisk != 0 || entriesHere != entriesTotal)
            throw EZipException(L"Zip archives that span several disks are not supported.");
        // The first comparison keeps endOffset - centralOffset from wrapping in the second.
        if (centralOffset > endOffset || centralSize > endOffset - centralOffset)
            Damaged(L"its central directory lies outside the archive.");
        FCentralStart = centralOffset;

        const std::vector<uint8_t> central = ReadAt(centralOffset, centralSize, L"The central directory");
        size_t pos = 0;
        FEntries.reserve(entriesTotal);
        for (uint32_t n = 0; n < entriesTotal; ++n) {
            // pos grows only by lengths already checked against the buffer, so the subtraction
            // cannot wrap. The size test must come before the signature is read.
            if (central.size() - pos < CentralHeaderSize || U32(&central[pos]) != CentralSignature)
                Damaged(L"central directory entry " + std::to_wstring(n + 1) + L" is missing or cut short.");
            const uint8_t* h = &central[pos];
            const size_t nameLength = U16(h + 28), extraLength = U16(h + 30), commentLength = U16(h + 32);
            const size_t variable = nameLength + extraLength + commentLength;
            if (central.size() - pos - CentralHeaderSize < variable)
                Damaged(L"central directory entry " + std::to_wstring(n + 1) + L" is cut short.");
            TZipHeader e;
            e.VersionMadeBy = U16(h + 4);
            e.VersionNeeded = U16(h + 6);
            e.Flag = U16(h + 8);
            e.CompressionMethod = U16(h + 10);
            e.ModifiedTime = U16(h + 12);
            e.ModifiedDate = U16(h + 14);
            e.CRC32 = U32(h + 16);
            e.CompressedSize = U32(h + 20);
            e.UncompressedSize = U32(h + 24);
            e.LocalHeaderOffset = U32(h + 42);
            e.FileName = DecodeName(h + CentralHeaderSize, nameLength, (e.Flag & 0x0800) != 0);
            FEntries.push_back(std::move(e));
            pos += CentralHeaderSize + variable;
        }
    } catch (...) {
        // Drops the entries read so far along with the stream, so a failed Open leaves no partial
        // list behind.
        Close();
        throw;
    }
}

void TZipFile::Close() noexcept
{
    FStream = nullptr;
    FStreamSize = 0;
    FCentralStart = 0;
    FEntries.clear();
}

// The reference points into FEntries and is valid until the next Open or Close.
const TZipHeader& TZipFile::FileInfo(size_t index) const
{
    if (index >= FEntries.size()) throw EZipException(L"Zip entry index out of range.");
    return FEntries[index];
}

std::vector<std::wstring> TZipFile::FileNames() const
{
    std::vector<std::wstring> names;
    names.reserve(FEntries.size());
    for (const auto& e : FEntries) names.push_back(e.FileName);
    return names;
}

// A linear search in directory order, which is why the first of several equal names wins.
int TZipFile::IndexOf(std::wstring_view name) const noexcept
{
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (SameAsciiText(FEntries[i].FileName, name)) return int(i);
    return -1;
}

std::vector<uint8_t> TZipFile::Read(std::wstring_view name)
{
    const int index = IndexOf(name);
    if (index < 0) throw EZipException(L"The zip archive has no entry \"" + std::wstring(name) + L"\".");
    return Read(size_t(index));
}

std::vector<uint8_t> TZipFile::Read(size_t index)
{
    if (!FStream) throw EZipException(L"The zip archive is not open.");
    const TZipHeader& e = FileInfo(index);
    const std::wstring which = L"entry \"" + e.FileName + L"\"";
    if (e.Flag & 0x0001) throw EZipException(L"The zip " + which + L" is encrypted, which is not supported.");
    if (e.CompressionMethod != 0 && e.CompressionMethod != 8)
        throw EZipException(L"The zip " + which + L" uses compression method " +
                            std::to_wstring(e.CompressionMethod) + L", which is not supported.");

    // Sizes come from the central directory: a local header written with a data descriptor
    // (flag bit 3) holds zeros there.
    if (e.LocalHeaderOffset >= FCentralStart || FCentralStart - e.LocalHeaderOffset < LocalHeaderSize)
        Damaged(L"the local header of " + which + L" lies outside the archive.");
    const std::vector<uint8_t> local = ReadAt(e.LocalHeaderOffset, LocalHeaderSize, L"A local header");
    if (U32(local.data()) != LocalSignature) Damaged(L"the local header of " + which + L" is missing.");
    // The name and extra lengths are taken from the local header, since they may differ from those
    // in the central directory. A header at 0 with an 8-byte name and no extra field puts the data
    // at 38.
    const uint64_t dataStart = uint64_t(e.LocalHeaderOffset) + LocalHeaderSize + U16(&local[26]) + U16(&local[28]);
    if (dataStart > FCentralStart || e.CompressedSize > FCentralStart - dataStart)
        Damaged(L"the data of " + which + L" lies beyond its end.");

    // Worked out in 64 bits, as the product can exceed 32. A deflated entry of 100 bytes may claim
    // up to 100 * 1032 + 64 = 103264 bytes. The test against it comes before the output is
    // allocated.
    const uint64_t limit = e.CompressionMethod == 0 ? e.CompressedSize
                                                    : uint64_t(e.CompressedSize) * MaxDeflateRatio + 64;
    if (e.UncompressedSize > limit || e.UncompressedSize > MaxUncompressedSize)
        Damaged(which + L" claims an uncompressed size of " + std::to_wstring(e.UncompressedSize) +
                L" bytes, more than its data can hold.");
    std::vector<uint8_t> packed = ReadAt(dataStart, e.CompressedSize, L"Entry data");

    std::vector<uint8_t> out;
    if (e.CompressionMethod == 0) {
        if (e.CompressedSize != e.UncompressedSize) Damaged(L"the sizes of stored " + which + L" differ.");
        out = std::move(packed);
    } else {
        // Sized before zlib is started: nothing between inflateInit2 and inflateEnd throws, so the
        // decompressor's memory is released on every path.
        out.resize(e.UncompressedSize);
        z_stream z{};
        // Negative window bits select raw deflate data, as zip entries carry no zlib header or
        // trailer.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw EZipException(L"The decompressor could not be started.");
        z.next_in = const_cast<Bytef*>(packed.data());
        z.avail_in = uInt(packed.size());
        // One spare byte of output tells an entry that inflates to more than it claims.
        uint8_t spare = 0;
        z.next_out = out.empty() ? &spare : out.data();
        z.avail_out = out.empty() ? 1 : uInt(out.size());
        int rc = inflate(&z, Z_FINISH);
        // The output is full but the end of the data has not been seen. One more byte of room lets
        // inflate reach the end marker, or shows the excess: an entry that claims 10 bytes and
        // holds 11 ends with total_out at 11 and is refused below.
        if (rc == Z_BUF_ERROR && z.avail_out == 0 && !out.empty()) {
            z.next_out = &spare;
            z.avail_out = 1;
            rc = inflate(&z, Z_FINISH);
        }
        const uLong produced = z.total_out;
        inflateEnd(&z);
        // Both tests are needed: data may end properly but too soon, or fill the claimed size
        // without ending.
        if (rc != Z_STREAM_END || produced != e.UncompressedSize)
            Damaged(L"the compressed data of " + which + L" is invalid.");
    }
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data(), uInt(out.size()));
    if (crc != e.CRC32) Damaged(L"the checksum of " + which + L" does not match its data.");
    return out;
}

} // namespace Platform
