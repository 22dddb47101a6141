// Files on POSIX: the host's handle is a file descriptor. Both families of
// calls map onto lseek/read/write; a read or write that the system returns
// short (a pipe, a signal) is continued until the count or the end of the file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "../files.h"

namespace platform {

namespace {

int Descriptor(FileHandle file) { return static_cast<int>(file); }

// Bytes read until `count` or the end of the file; -1 on failure.
long ReadFully(FileHandle file, void* buffer, std::uint32_t count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::uint32_t total = 0;
    while (total < count) {
        const ssize_t got = ::read(Descriptor(file), bytes + total, count - total);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        total += static_cast<std::uint32_t>(got);
    }
    return static_cast<long>(total);
}

// Bytes written until `count`; -1 when the first write fails, else the bytes
// that went out before a failing one.
long WriteFully(FileHandle file, const void* buffer, std::uint32_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::uint32_t total = 0;
    while (total < count) {
        const ssize_t put = ::write(Descriptor(file), bytes + total, count - total);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return total == 0 ? -1 : static_cast<long>(total);
        total += static_cast<std::uint32_t>(put);
    }
    return static_cast<long>(total);
}

}  // namespace

bool LegacySeek(FileHandle file, std::int32_t offset) {
    if (offset < 0) return false;
    return ::lseek(Descriptor(file), offset, SEEK_SET) >= 0;
}

std::int32_t LegacyRead(FileHandle file, void* buffer, std::uint32_t count) {
    return static_cast<std::int32_t>(ReadFully(file, buffer, count));
}

std::int32_t LegacyWrite(FileHandle file, const void* buffer, std::uint32_t count) {
    return static_cast<std::int32_t>(WriteFully(file, buffer, count));
}

bool FileSize(FileHandle file, std::int64_t* size) {
    struct stat status {};
    if (::fstat(Descriptor(file), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    *size = status.st_size;
    return true;
}

bool SetFilePosition(FileHandle file, std::int32_t distance, SeekFrom from) {
    const int whence = from == SeekFrom::Start ? SEEK_SET : SEEK_CUR;
    if (from == SeekFrom::Start && distance < 0) return false;
    return ::lseek(Descriptor(file), distance, whence) >= 0;
}

bool ReadFromFile(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* done) {
    const long got = ReadFully(file, buffer, count);
    *done = got < 0 ? 0 : static_cast<std::uint32_t>(got);
    return got >= 0;
}

bool WriteToFile(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t* done) {
    const long put = WriteFully(file, buffer, count);
    *done = put < 0 ? 0 : static_cast<std::uint32_t>(put);
    return put == static_cast<long>(count);
}

}  // namespace platform
