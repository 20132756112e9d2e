/*
 * Tests the streams and the zip reader built on them. The stream tests cover positions, short
 * reads and error types for memory, resource and file streams. The zip tests build archives in
 * memory, open them through a memory stream, and then list, find and extract entries or damage
 * single bytes. Most damage tests compute offsets from the fixed zip header sizes, so they depend
 * on the names and the order in SampleEntries.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include "Errors.h"
#include "Streams.h"
#include "TestArchive.h"
#include "Zip.h"

using namespace Platform;
using namespace TestSupport;

namespace {

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One entry of each kind: empty, well compressible, stored, and with a name outside ASCII.
// Changing the first two names moves the offsets used in DamagedFieldsRaiseClearErrors.
std::vector<ZipEntryDesc> SampleEntries()
{
    return {
        {"en.locbin", {}, 8},
        {"en/mainui.locbin", Text(std::string(3000, 'a') + "tail"), 8},
        {"stored.bin", Text("stored bytes"), 0},
        {"Ä.txt", Text("umlaut"), 8},
    };
}

// Opens bytes as an archive; the stream lives with the test.
struct OpenZip {
    // Stream is declared before Zip, so it is built first and destroyed last, and the archive
    // never outlives the stream it was opened on.
    explicit OpenZip(const Bytes& b) : Stream(b) { Zip.Open(Stream); }
    TMemoryStream Stream;
    TZipFile Zip;
};

} // namespace

TEST(Streams, MemoryStreamReadWriteSeek)
{
    TMemoryStream s;
    s.WriteBuffer("abcdef", 6);
    EXPECT_EQ(s.Size(), 6);
    EXPECT_EQ(s.Position(), 6);
    s.SetPosition(2);
    char buf[4] = {};
    EXPECT_EQ(s.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "cdef");
    // At the end Read returns 0 and raises nothing, unlike ReadBuffer.
    EXPECT_EQ(s.Read(buf, 4), 0u);
    s.Seek(-3, TSeekOrigin::End);
    EXPECT_EQ(s.Position(), 3);
    EXPECT_THROW(s.Seek(-1, TSeekOrigin::Beginning), EArgumentError);
    // The size is 6, so writing at 10 fills bytes 6 to 9 with zeros and makes the size 11.
    s.Seek(10, TSeekOrigin::Beginning);   // past the end: a write fills the gap
    s.WriteBuffer("z", 1);
    EXPECT_EQ(s.Size(), 11);
    EXPECT_EQ(s.Data()[8], 0);
}

TEST(Streams, ReadBufferFailsWholeWhenTooFewBytesRemain)
{
    TMemoryStream s(Bytes{1, 2, 3});
    s.SetPosition(1);
    uint8_t buf[4];
    // Two bytes remain after position 1. Asking for three raises and leaves the position alone, so
    // the two can still be read afterwards.
    EXPECT_THROW(s.ReadBuffer(buf, 3), EReadError);
    EXPECT_EQ(s.Position(), 1);
    s.ReadBuffer(buf, 2);
    EXPECT_EQ(buf[1], 3);
}

TEST(Streams, ResourceStreamFindsNamesWithoutRegardToCaseAndIsReadOnly)
{
    TResourceStream s(GetModuleHandleW(nullptr), L"notazip");
    EXPECT_EQ(s.ReadToEnd().size(), size_t(s.Size()));
    EXPECT_GT(s.Size(), 10);
    // A resource stream refuses writes with its own error type.
    EXPECT_THROW(s.WriteBuffer("x", 1), EWriteError);
    EXPECT_THROW(TResourceStream(GetModuleHandleW(nullptr), L"NoSuchResource"), EResNotFound);
}

TEST(Streams, FileStreamRoundTrip)
{
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    // The process id keeps test runs that overlap from using the same file.
    const std::wstring path = std::wstring(dir) + L"loc_stream_" + std::to_wstring(GetCurrentProcessId()) + L".bin";
    {
        // The inner block closes the file before it is opened again for reading.
        TFileStream f(path, TFileMode::Create);
        f.WriteBuffer("hello file", 10);
    }
    {
        TFileStream f(path, TFileMode::OpenRead);
        EXPECT_EQ(f.Size(), 10);
        f.SetPosition(6);
        const Bytes rest = f.ReadToEnd();
        EXPECT_EQ(std::string(rest.begin(), rest.end()), "file");
        uint8_t b;
        EXPECT_THROW(f.ReadBuffer(&b, 1), EReadError);
    }
    DeleteFileW(path.c_str());
    try {
        TFileStream f(path, TFileMode::OpenRead);
        FAIL() << "opened a deleted file";
    } catch (const EInOutError& e) {
        // The exception carries the Windows error code, and its message names the file.
        EXPECT_EQ(e.Code(), DWORD(ERROR_FILE_NOT_FOUND));
        EXPECT_NE(e.Message().find(path), std::wstring::npos);
    }
}

TEST(Zip, ListsFindsAndExtractsStoredAndDeflated)
{
    const auto entries = SampleEntries();
    // The comment moves the end record away from the last 22 bytes, so Open has to search for it.
    OpenZip z(BuildZip(entries, "a comment at the end"));
    ASSERT_EQ(z.Zip.FileCount(), entries.size());
    EXPECT_EQ(z.Zip.FileNames(), (std::vector<std::wstring>{L"en.locbin", L"en/mainui.locbin", L"stored.bin", L"Ä.txt"}));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(z.Zip.Read(i), entries[i].Data) << entries[i].Name;
        EXPECT_EQ(z.Zip.FileInfo(i).CompressionMethod, entries[i].Method);
    }
    EXPECT_EQ(z.Zip.IndexOf(L"EN/MainUI.LOCBIN"), 1);
    EXPECT_EQ(z.Zip.IndexOf(L"ä.txt"), -1);         // only A-Z fold
    // The whole name must match; "en" is only the beginning of two entries.
    EXPECT_EQ(z.Zip.IndexOf(L"en"), -1);
    EXPECT_EQ(z.Zip.Read(L"STORED.BIN"), Text("stored bytes"));
    EXPECT_THROW(z.Zip.Read(L"missing"), EZipException);
}

TEST(Zip, NamesWithoutTheUtf8FlagAreCodePage437)
{
    // The last 0 leaves the UTF-8 flag unset. In code page 437 the bytes 0x84 and 0x81 are "ä" and
    // "ü".
    OpenZip z(BuildZip({{"\x84\x81.txt", Text("x"), 0, 0}}));
    EXPECT_EQ(z.Zip.FileInfo(0).FileName, L"äü.txt");
}

TEST(Zip, EveryTruncationIsRejected)
{
    const Bytes full = BuildZip(SampleEntries());
    // Runs from the empty input to one byte short of the full archive. A failed Open must also
    // leave the object closed.
    for (size_t n = 0; n < full.size(); ++n) {
        TMemoryStream s(Bytes(full.begin(), full.begin() + ptrdiff_t(n)));
        TZipFile zip;
        EXPECT_THROW(zip.Open(s), EZipException) << "length " << n;
        EXPECT_FALSE(zip.IsOpen());
    }
}

// Damage to one field of a valid archive: Open or Read must raise EZipException.
TEST(Zip, DamagedFieldsRaiseClearErrors)
{
    const Bytes good = BuildZip(SampleEntries());
    const size_t cd = CentralDirectoryOffset(good);
    // A central entry has 46 fixed bytes before its name, and the first name, "en.locbin", has 9
    // characters. The field at 42 then gives the offset of the local header.
    const size_t second = cd + 46 + 9;          // central entry of en/mainui.locbin
    const size_t local1 = Get32(good, second + 42);
    struct Case { const char* What; size_t At; uint32_t Value; int Width; bool AtOpen; const wchar_t* Says; };
    // The end record is the last 22 bytes, as there is no comment: size - 6 is its field at 16,
    // the directory offset, and size - 14 its two 16-bit entry counts, both set to 200. The local
    // data starts after 30 fixed bytes and the 16 characters of "en/mainui.locbin"; the last case
    // overwrites four bytes from the fourth on.
    const Case cases[] = {
        {"end record: directory offset", good.size() - 6, 0xFFFFFF00u, 32, true, L"damaged"},
        {"end record: directory size", good.size() - 10, 0x7FFFFFFFu, 32, true, L"damaged"},
        {"end record: entry counts", good.size() - 14, 200u | 200u << 16, 32, true, L"damaged"},
        {"end record: disk number", good.size() - 18, 1, 16, true, L"disks"},
        {"central: signature", second, 0x12345678u, 32, true, L"damaged"},
        {"central: name length", second + 28, 0xFFFF, 16, true, L"cut short"},
        {"central: extra length", second + 30, 0xFFF0, 16, true, L"cut short"},
        {"central: local offset", second + 42, 0xFFFFFFF0u, 32, false, L"local header"},
        {"central: compressed size", second + 20, 0x7FFFFFF0u, 32, false, L"beyond"},
        {"central: uncompressed size", second + 24, 0xFFFFFFF0u, 32, false, L"uncompressed size"},
        {"central: uncompressed size too small", second + 24, 100, 32, false, L"compressed data"},
        {"central: crc", second + 16, 0xDEADBEEFu, 32, false, L"checksum"},
        {"central: method", second + 10, 12, 16, false, L"method 12"},
        {"central: encrypted", second + 8, 0x0801, 16, false, L"encrypted"},
        {"local: signature", local1, 0, 32, false, L"local header"},
        {"local: extra length", local1 + 28, 0xFFFF, 16, false, L"beyond"},
        {"local: data", local1 + 30 + 16 + 3, 0x5A5A5A5Au, 32, false, L"damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Bytes bad = good;
        if (c.Width == 16) Put16(bad, c.At, uint16_t(c.Value)); else Put32(bad, c.At, c.Value);
        TMemoryStream s(bad);
        TZipFile zip;
        try {
            zip.Open(s);
            // Rows with AtOpen must already fail in Open. The others may pass it and then have to
            // fail when entry 1, the damaged one, is read.
            ASSERT_FALSE(c.AtOpen) << "opened";
            zip.Read(1);
            ADD_FAILURE() << "read the damaged entry";
        } catch (const EZipException& e) {
            // The error type alone is not enough: the message must name the cause, so one check
            // failing in place of another is noticed.
            EXPECT_NE(e.Message().find(c.Says), std::wstring::npos) << e.what();
        }
    }
}

TEST(Zip, EntryInflatingBeyondItsClaimIsRejected)
{
    Bytes zip = BuildZip({{"a", Text(std::string(500, 'x')), 8}});
    const size_t cd = CentralDirectoryOffset(zip);
    // The field at 24 of the central entry is the uncompressed size. Inflating yields 500 bytes
    // against a claim of 499, which must raise and not return a shortened text.
    Put32(zip, cd + 24, 499);    // claims one byte less than it holds
    OpenZip z(zip);
    EXPECT_THROW(z.Zip.Read(0), EZipException);
}

TEST(Zip, NotAnArchive)
{
    // Nothing at all, less than an end record, enough bytes but no signature, and exactly the 22
    // bytes of an end record filled with zeros.
    for (const Bytes& b : {Bytes{}, Text("PK"), Text(std::string(100, 'z')), Bytes(22, 0)}) {
        TMemoryStream s(b);
        TZipFile zip;
        EXPECT_THROW(zip.Open(s), EZipException) << b.size();
    }
}
