// A reader of zip archives (stored and deflated entries, no encryption, no multi-disk, no zip64)
// over a TStream. Every length and offset read from the archive is checked against the stream
// before use; a damaged archive raises EZipException and is never read out of bounds.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "Streams.h"

namespace Platform {

// One entry as the central directory describes it.
struct TZipHeader {
    std::wstring FileName;          // decoded: UTF-8 when Flag bit 11 is set, else code page 437
    uint16_t VersionMadeBy = 0;
    uint16_t VersionNeeded = 0;
    uint16_t Flag = 0;
    uint16_t CompressionMethod = 0; // 0 stored, 8 deflate
    uint16_t ModifiedTime = 0;      // MS-DOS time and date
    uint16_t ModifiedDate = 0;
    uint32_t CRC32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    uint32_t LocalHeaderOffset = 0;
};

class TZipFile {
public:
    // No entry may claim more than this, whatever its compressed size.
    static constexpr uint32_t MaxUncompressedSize = 256u << 20;

    TZipFile() = default;
    TZipFile(const TZipFile&) = delete;
    TZipFile& operator=(const TZipFile&) = delete;

    // Reads the central directory. The stream is not owned and must outlive the archive's use;
    // on failure the archive stays closed.
    void Open(TStream& stream);
    void Close() noexcept;
    bool IsOpen() const noexcept { return FStream != nullptr; }

    size_t FileCount() const noexcept { return FEntries.size(); }
    const TZipHeader& FileInfo(size_t index) const;
    std::vector<std::wstring> FileNames() const;
    // Index of the first entry with this name, letters A-Z matched without regard to case; -1 if none.
    int IndexOf(std::wstring_view name) const noexcept;

    // The uncompressed bytes of an entry, checked against its CRC-32.
    std::vector<uint8_t> Read(size_t index);
    std::vector<uint8_t> Read(std::wstring_view name);

private:
    std::vector<uint8_t> ReadAt(uint64_t offset, uint64_t count, const wchar_t* what);
    TStream* FStream = nullptr;     // not owned
    uint64_t FStreamSize = 0;
    uint64_t FCentralStart = 0;     // entry data lies before the central directory
    std::vector<TZipHeader> FEntries;
};

} // namespace Platform
