// POSIX: this program's own write, read and lseek stand in front of the C
// library's (the module's code is linked into the program), and pass every
// call on to the kernel, but for the one they are told to fail.
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "faulty_files_detail.h"

namespace {

using faulty_files::Call;
using faulty_files::Fault;

// Moves `count` bytes, or what the fault leaves of them; -1 with errno set on
// a failure.
template <typename Move>
ssize_t Transfer(int descriptor, std::size_t count, Call call, Move move) {
    Fault fault;
    if (!faulty_files::Hit(descriptor, call, &fault)) return move(count);
    switch (fault) {
        case Fault::Short:
            return move(count > 1 ? count / 2 : count);
        case Fault::Zero:
            return 0;
        default:
            errno = EIO;
            return -1;
    }
}

}  // namespace

extern "C" ssize_t write(int descriptor, const void* bytes, std::size_t count) {
    return Transfer(descriptor, count, Call::Write, [&](std::size_t moved) {
        return static_cast<ssize_t>(::syscall(SYS_write, descriptor, bytes, moved));
    });
}

extern "C" ssize_t read(int descriptor, void* bytes, std::size_t count) {
    return Transfer(descriptor, count, Call::Read, [&](std::size_t moved) {
        return static_cast<ssize_t>(::syscall(SYS_read, descriptor, bytes, moved));
    });
}

extern "C" off_t lseek(int descriptor, off_t offset, int whence) {
    Fault fault;
    if (faulty_files::Hit(descriptor, Call::Seek, &fault)) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<off_t>(::syscall(SYS_lseek, descriptor, offset, whence));
}

namespace faulty_files {

bool Intercept() { return true; }  // in place from the start

}  // namespace faulty_files
