// The runtime's byte streams: an abstract TStream with position and size, an in-memory stream,
// a read-only stream over a module's RT_RCDATA resource, and a stream over a file. Pictures,
// archives and string tables are all read through these.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <windows.h>
#include "Handles.h"

namespace Platform {

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    // Reads or writes up to count bytes at the position and advances it; returns the bytes moved.
    virtual size_t Read(void* buffer, size_t count) = 0;
    virtual size_t Write(const void* buffer, size_t count) = 0;
    // Moves the position; returns the new position. A position beyond the end is allowed (a later
    // write extends the stream), a negative one raises EArgumentError.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size();

    int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::Beginning); }
    // Bytes between the position and the end (0 when the position is past the end).
    int64_t Remaining();

    // Exactly count bytes or EReadError / EWriteError; on a short read nothing is consumed.
    void ReadBuffer(void* buffer, size_t count);
    void WriteBuffer(const void* buffer, size_t count);
    // Everything from the position to the end.
    std::vector<uint8_t> ReadToEnd();
};

// A view of bytes in memory that the stream does not own; the base of the memory-backed streams.
class TCustomMemoryStream : public TStream {
public:
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;   // raises EWriteError: read-only
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return int64_t(FSize); }
    const uint8_t* Memory() const noexcept { return FMemory; }

protected:
    void SetPointer(const uint8_t* memory, size_t size) noexcept { FMemory = memory; FSize = size; }
    const uint8_t* FMemory = nullptr;
    size_t FSize = 0;
    size_t FPosition = 0;
};

// A growable stream that owns its bytes.
class TMemoryStream : public TCustomMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> data);
    size_t Write(const void* buffer, size_t count) override;
    void SetSize(size_t size);
    void Clear();
    const std::vector<uint8_t>& Data() const noexcept { return FData; }

private:
    void Sync() noexcept { SetPointer(FData.data(), FData.size()); }
    std::vector<uint8_t> FData;
};

// The bytes of a resource of a module, read-only. The module must stay loaded while the stream
// lives. Names are matched as Windows matches them, without regard to case. A missing resource
// raises EResNotFound.
class TResourceStream : public TCustomMemoryStream {
public:
    TResourceStream(HMODULE instance, const std::wstring& name, const wchar_t* type = MAKEINTRESOURCEW(10));
};

enum class TFileMode { OpenRead, OpenReadWrite, Create };

// A stream over a file opened with CreateFileW; failures raise EInOutError with the path.
class TFileStream : public TStream {
public:
    TFileStream(const std::wstring& path, TFileMode mode);
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    const std::wstring& FileName() const noexcept { return FFileName; }

private:
    std::wstring FFileName;
    FileHandle FHandle;
};

} // namespace Platform
