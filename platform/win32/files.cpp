// Files on Windows: the host's HANDLE serves both the _l* family and the
// SetFilePointer/ReadFile/WriteFile family. A read that comes back short
// before the end of the file (a pipe) is continued, as on POSIX.
#include <windows.h>

#include "../files.h"

namespace platform {

namespace {
HFILE AsHfile(FileHandle file) { return static_cast<HFILE>(reinterpret_cast<INT_PTR>(file)); }
}  // namespace

bool LegacySeek(FileHandle file, std::int32_t offset) {
    if (offset < 0) return false;
    return _llseek(AsHfile(file), offset, FILE_BEGIN) != HFILE_ERROR;
}

std::int32_t LegacyRead(FileHandle file, void* buffer, std::uint32_t count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::uint32_t total = 0;
    while (total < count) {
        const UINT done = _lread(AsHfile(file), bytes + total, count - total);
        if (done == static_cast<UINT>(HFILE_ERROR))
            return total == 0 ? -1 : static_cast<std::int32_t>(total);
        if (done == 0) break;  // the end of the file
        total += done;
    }
    return static_cast<std::int32_t>(total);
}

std::int32_t LegacyWrite(FileHandle file, const void* buffer, std::uint32_t count) {
    const UINT done = _lwrite(AsHfile(file), static_cast<LPCCH>(buffer), count);
    return done == static_cast<UINT>(HFILE_ERROR) ? -1 : static_cast<std::int32_t>(done);
}

bool FileSize(FileHandle file, std::int64_t* size) {
    LARGE_INTEGER bytes{};
    if (GetFileSizeEx(file, &bytes) == FALSE) return false;
    *size = bytes.QuadPart;
    return true;
}

bool SetFilePosition(FileHandle file, std::int32_t distance, SeekFrom from) {
    const DWORD method = from == SeekFrom::Start ? FILE_BEGIN : FILE_CURRENT;
    if (from == SeekFrom::Start && distance < 0) return false;
    return SetFilePointer(file, distance, nullptr, method) != INVALID_SET_FILE_POINTER;
}

bool ReadFromFile(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* done) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    *done = 0;
    while (*done < count) {
        DWORD got = 0;
        if (ReadFile(file, bytes + *done, count - *done, &got, nullptr) == FALSE) return false;
        if (got == 0) break;  // the end of the file
        *done += got;
    }
    return true;
}

bool WriteToFile(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t* done) {
    DWORD put = 0;
    const BOOL ok = WriteFile(file, buffer, count, &put, nullptr);
    *done = put;
    return ok != FALSE;
}

}  // namespace platform
