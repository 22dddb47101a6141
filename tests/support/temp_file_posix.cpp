// Temporary files on POSIX: the module's handle is a file descriptor.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "temp_file.h"

namespace test_file {

namespace {

int OpenFlags(Access access) {
    switch (access) {
        case Access::ReadOnly: return O_RDONLY;
        case Access::WriteOnly: return O_WRONLY;
        case Access::ReadWrite: break;
    }
    return O_RDWR;
}

}  // namespace

TempFile::TempFile(const Bytes& contents, Access access) {
    const char* dir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkstemp replaces the X's in place, so it needs a writable
    // buffer, which then holds the real name.
    std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") +
                          "/reviru-test-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("cannot create a temporary file");
    path_ = pattern;
    std::size_t written = 0;
    // write may take fewer bytes than asked, so each pass resumes at the first unwritten byte: 10
    // bytes taken as 6 and 4 move written from 0 to 6 to 10.
    while (written < contents.size()) {
        const ssize_t put = ::write(fd, contents.data() + written, contents.size() - written);
        if (put <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot fill the temporary file");
        }
        written += static_cast<std::size_t>(put);
    }
    ::close(fd);
    // The mkstemp descriptor is read-write; opening by path again applies the requested access and
    // starts at position 0.
    const int opened = ::open(path_.c_str(), OpenFlags(access));
    if (opened < 0) throw std::runtime_error("cannot open the temporary file");
    handle_ = opened;
}

TempFile::~TempFile() {
    ::close(static_cast<int>(handle_));
    std::remove(path_.c_str());
}

}  // namespace test_file
