/*
 * Implements byte streams over memory, module resources and files. The base class builds its exact
 * reads, sizes and remaining counts on the virtual Read, Write and Seek, so a new stream type
 * needs only those three. The memory streams share one pointer, size and position; TMemoryStream
 * owns a vector behind that pointer and must call Sync after each change to it. File streams keep
 * their position in the Windows file handle instead.
 */
#include "Streams.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include "Errors.h"

namespace Platform {

int64_t TStream::Size()
{
    // The end is found by seeking there, so the position is saved first and put back afterwards. A
    // stream that knows its size overrides this.
    const int64_t position = Position();
    const int64_t size = Seek(0, TSeekOrigin::End);
    Seek(position, TSeekOrigin::Beginning);
    return size;
}

int64_t TStream::Remaining()
{
    const int64_t rest = Size() - Position();
    return rest > 0 ? rest : 0;
}

void TStream::ReadBuffer(void* buffer, size_t count)
{
    if (count == 0) return;
    // Checked first so a damaged length never leaves a half-read record behind.
    if (uint64_t(Remaining()) < count) throw EReadError(L"Stream read error");
    // Read may still deliver less than Remaining promised, for example when a file shrinks in
    // between.
    if (Read(buffer, count) != count) throw EReadError(L"Stream read error");
}

void TStream::WriteBuffer(const void* buffer, size_t count)
{
    if (count == 0) return;
    // Unlike ReadBuffer this cannot check beforehand: after a short write the bytes already
    // written stay in the stream.
    if (Write(buffer, count) != count) throw EWriteError(L"Stream write error");
}

std::vector<uint8_t> TStream::ReadToEnd()
{
    std::vector<uint8_t> out(static_cast<size_t>(Remaining()));
    ReadBuffer(out.data(), out.size());
    return out;
}

// ---------------------------------------------------------------------------------------------

size_t TCustomMemoryStream::Read(void* buffer, size_t count)
{
    // Seek allows a position past the end, and the subtraction below would wrap around there.
    if (FPosition >= FSize) return 0;
    const size_t n = std::min(count, FSize - FPosition);
    std::memcpy(buffer, FMemory + FPosition, n);
    FPosition += n;
    return n;
}

size_t TCustomMemoryStream::Write(const void*, size_t)
{
    throw EWriteError(L"Can't write to a read-only stream");
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = 0;
    switch (origin) {
    case TSeekOrigin::Beginning: base = 0; break;
    case TSeekOrigin::Current: base = int64_t(FPosition); break;
    case TSeekOrigin::End: base = int64_t(FSize); break;
    }
    // Both tests come before the sum is used. The base is not negative, so adding a negative
    // offset cannot overflow; for a positive one the room left is compared instead of adding.
    if ((offset < 0 && base + offset < 0) ||
        (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset))
        throw EArgumentError(L"Invalid stream position");
    const int64_t target = base + offset;
    // Matters where size_t is 32 bits wide: a position of 4 GiB or more would be cut off by the
    // cast.
    if (uint64_t(target) > std::numeric_limits<size_t>::max())
        throw EArgumentError(L"Invalid stream position");
    FPosition = size_t(target);
    return target;
}

TMemoryStream::TMemoryStream(std::vector<uint8_t> data) : FData(std::move(data)) { Sync(); }

size_t TMemoryStream::Write(const void* buffer, size_t count)
{
    if (count == 0) return 0;
    // Writing past the end fills the gap with zeros: with 4 bytes and position 10, writing 2 bytes
    // gives a size of 12 and zeros at 4 to 9.
    if (FPosition + count > FData.size()) FData.resize(FPosition + count);
    std::memcpy(FData.data() + FPosition, buffer, count);
    FPosition += count;
    // The resize may have moved the vector's storage, so the pointer and size used by Read are
    // taken anew.
    Sync();
    return count;
}

void TMemoryStream::SetSize(size_t size)
{
    FData.resize(size);
    // Shrinking pulls the position back to the new end; growing leaves it where it is.
    if (FPosition > size) FPosition = size;
    Sync();
}

void TMemoryStream::Clear()
{
    FData.clear();
    FData.shrink_to_fit();
    FPosition = 0;
    Sync();
}

TResourceStream::TResourceStream(HMODULE instance, const std::wstring& name, const wchar_t* type)
{
    // FindResourceW compares string names without regard to case, as the resource compiler
    // stores them in capitals.
    HRSRC info = FindResourceW(instance, name.c_str(), type);
    HGLOBAL data = info ? LoadResource(instance, info) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    if (!bytes) throw EResNotFound(L"Resource " + name + L" not found");
    // The bytes are used in place in the loaded module, without a copy, and need no release.
    SetPointer(static_cast<const uint8_t*>(bytes), SizeofResource(instance, info));
}

// ---------------------------------------------------------------------------------------------

TFileStream::TFileStream(const std::wstring& path, TFileMode mode) : FFileName(path)
{
    // Reading lets others read the file too; both writing modes open it exclusively. Create
    // empties an existing file.
    DWORD access = GENERIC_READ, share = FILE_SHARE_READ, disposition = OPEN_EXISTING;
    if (mode == TFileMode::OpenReadWrite) access |= GENERIC_WRITE, share = 0;
    if (mode == TFileMode::Create) access |= GENERIC_WRITE, share = 0, disposition = CREATE_ALWAYS;
    FHandle.Reset(CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!FHandle) RaiseLastOSError(GetLastError(), path);
}

size_t TFileStream::Read(void* buffer, size_t count)
{
    size_t total = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (total < count) {
        // ReadFile counts in a DWORD, so a large request goes in pieces of at most 1 GiB.
        const DWORD chunk = DWORD(std::min<size_t>(count - total, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(FHandle.Get(), out + total, chunk, &got, nullptr)) RaiseLastOSError(GetLastError(), FFileName);
        // Success with no bytes means the end of the file; the caller gets the shorter total.
        if (got == 0) break;
        total += got;
    }
    return total;
}

size_t TFileStream::Write(const void* buffer, size_t count)
{
    size_t total = 0;
    auto* in = static_cast<const uint8_t*>(buffer);
    while (total < count) {
        const DWORD chunk = DWORD(std::min<size_t>(count - total, 1u << 30));
        DWORD put = 0;
        if (!WriteFile(FHandle.Get(), in + total, chunk, &put, nullptr)) RaiseLastOSError(GetLastError(), FFileName);
        if (put == 0) break;
        total += put;
    }
    return total;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const DWORD method = origin == TSeekOrigin::Beginning ? FILE_BEGIN
                         : origin == TSeekOrigin::Current ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER distance, result;
    distance.QuadPart = offset;
    // Windows refuses a position before the start of the file, which gives the same exception as
    // in the memory streams.
    if (!SetFilePointerEx(FHandle.Get(), distance, &result, method))
        throw EArgumentError(L"Invalid stream position");
    return result.QuadPart;
}

int64_t TFileStream::Size()
{
    LARGE_INTEGER size;
    // Asks the handle directly, so unlike the base version it leaves the file position alone.
    if (!GetFileSizeEx(FHandle.Get(), &size)) RaiseLastOSError(GetLastError(), FFileName);
    return size.QuadPart;
}

} // namespace Platform
