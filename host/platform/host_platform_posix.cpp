// The host's system layer on POSIX: files are descriptors; memory blocks and
// palettes are the portable module's own host services.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host_platform.h"
#include "module/portable_services.h"

namespace host {

namespace {

std::string Reason(int error) {
    switch (error) {
        case ENOENT:
            return "no such file";
        case ENOTDIR:
            return "no such directory";
        case EACCES:
        case EPERM:
            return "permission denied";
        case EISDIR:
            return "is a directory";
        case EEXIST:
            return "already exists";
        case ENOSPC:
            return "no space left on the disk";
        case EROFS:
            return "read-only file system";
        default:
            return std::strerror(error);
    }
}

int Descriptor(RvFile file) { return static_cast<int>(file); }

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    RvFile file = -1;
    if (!OpenForReading(path, file, error)) return false;
    bytes.clear();
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(Descriptor(file), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = Reason(errno);
            CloseFile(file);
            return false;
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    CloseFile(file);
    return true;
}

bool OpenForReading(const std::string& path, RvFile& file, std::string& error) {
    if (IsDirectory(path)) {
        error = Reason(EISDIR);
        return false;
    }
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        error = Reason(errno);
        return false;
    }
    file = descriptor;
    return true;
}

bool CreateNewFile(const std::string& path, RvFile& file, std::string& error) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        error = errno == ENOENT ? "no such directory" : Reason(errno);
        return false;
    }
    file = descriptor;
    return true;
}

bool WriteAll(RvFile file, const std::vector<std::uint8_t>& bytes, std::string& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(Descriptor(file), bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            error = put < 0 ? Reason(errno) : Reason(ENOSPC);
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool FlushFile(RvFile file, std::string& error) {
    if (::fsync(Descriptor(file)) == 0 || errno == EINVAL) return true;
    error = Reason(errno);
    return false;
}

void CloseFile(RvFile file) { ::close(Descriptor(file)); }

bool ReplaceFile(const std::string& from, const std::string& to, std::string& error) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    error = Reason(errno);
    return false;
}

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

bool IsDirectory(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

unsigned long ProcessId() { return static_cast<unsigned long>(::getpid()); }

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

RvMemory AllocateBlock(std::uint32_t bytes) { return Services().allocMemory(bytes); }
void* LockBlock(RvMemory block) { return Services().lockMemory(block); }
void UnlockBlock(RvMemory block) { Services().unlockMemory(block); }
void FreeBlock(RvMemory block) { Services().freeMemory(block); }

RvPalette CreatePalette(const std::vector<bmp::Rgb>& colours) {
    std::vector<RvPaletteEntry> entries;
    for (const bmp::Rgb& c : colours) entries.push_back({c.red, c.green, c.blue, 0});
    return Services().createPalette(entries.data(), static_cast<uint32_t>(entries.size()));
}

std::vector<bmp::Rgb> PaletteColours(RvPalette palette) {
    if (palette == 0) return {};
    std::vector<RvPaletteEntry> entries(Services().getPaletteSize(palette));
    entries.resize(Services().getPaletteEntries(palette, 0, static_cast<uint32_t>(entries.size()),
                                                entries.data()));
    std::vector<bmp::Rgb> colours;
    for (const RvPaletteEntry& e : entries) colours.push_back({e.red, e.green, e.blue});
    return colours;
}

void DeletePalette(RvPalette palette) {
    if (palette != 0) Services().deletePalette(palette);
}

}  // namespace host
