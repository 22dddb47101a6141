// The fuzz support on POSIX systems: an anonymous in-memory file, and the
// portable layer's palettes.
#include <sys/mman.h>
#include <unistd.h>

#include "fuzz_support.h"

namespace fuzz {

MemoryFile::MemoryFile(const std::uint8_t* data, std::size_t size) {
    handle_ = -1;
    const int fd = ::memfd_create("reviru-fuzz", MFD_CLOEXEC);
    if (fd < 0) return;
    handle_ = fd;
    // write may take fewer bytes than asked, so the loop goes on from what has been accepted.
    std::size_t written = 0;
    while (written < size) {
        const ssize_t put = ::write(fd, data + written, size - written);
        // The descriptor stays in handle_ after a failed write, so the destructor still closes it;
        // open_ is assigned only once all bytes are in and the offset is back at 0.
        if (put <= 0) return;
        written += static_cast<std::size_t>(put);
    }
    open_ = ::lseek(fd, 0, SEEK_SET) == 0;
}

MemoryFile::~MemoryFile() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

Bytes MemoryFile::Contents() const {
    Bytes contents;
    std::uint8_t chunk[65536];
    for (off_t at = 0;;) {
        // pread takes its own offset, so reading the contents leaves the file position alone.
        const ssize_t got = ::pread(static_cast<int>(handle_), chunk, sizeof chunk, at);
        if (got <= 0) break;
        contents.insert(contents.end(), chunk, chunk + got);
        at += got;
    }
    return contents;
}

void PrepareModule() {}

void DeletePalette(RvPalette palette) { rvDeletePalette(palette); }

}  // namespace fuzz
