// POSIX: this program's own write, read and lseek stand in front of the C
// library's (the module's code is linked into the program), and pass every
// call on to the kernel, but for the one they are told to fail.
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "faulty_files.h"

namespace {

bool armed = false;
int armedDescriptor = -1;
faulty_files::Call armedCall = faulty_files::Call::Write;
faulty_files::Fault armedFault = faulty_files::Fault::Once;
int failAt = 0;
int calls = 0;

// The fault this call gets, if any.
bool Hit(int descriptor, faulty_files::Call call, faulty_files::Fault* fault) {
    if (!armed || descriptor != armedDescriptor || call != armedCall) return false;
    const int index = calls++;
    *fault = armedFault;
    return index == failAt || (armedFault == faulty_files::Fault::FromThenOn && index > failAt);
}

// Moves `count` bytes, or what the fault leaves of them; -1 with errno set on a failure.
template <typename Move>
ssize_t Transfer(int descriptor, std::size_t count, faulty_files::Call call, Move move) {
    faulty_files::Fault fault;
    if (!Hit(descriptor, call, &fault)) return move(count);
    switch (fault) {
        case faulty_files::Fault::Short:
            return move(count > 1 ? count / 2 : count);
        case faulty_files::Fault::Zero:
            return 0;
        default:
            errno = EIO;
            return -1;
    }
}

}  // namespace

extern "C" ssize_t write(int descriptor, const void* bytes, std::size_t count) {
    return Transfer(descriptor, count, faulty_files::Call::Write, [&](std::size_t moved) {
        return static_cast<ssize_t>(::syscall(SYS_write, descriptor, bytes, moved));
    });
}

extern "C" ssize_t read(int descriptor, void* bytes, std::size_t count) {
    return Transfer(descriptor, count, faulty_files::Call::Read, [&](std::size_t moved) {
        return static_cast<ssize_t>(::syscall(SYS_read, descriptor, bytes, moved));
    });
}

extern "C" off_t lseek(int descriptor, off_t offset, int whence) {
    faulty_files::Fault fault;
    if (Hit(descriptor, faulty_files::Call::Seek, &fault)) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<off_t>(::syscall(SYS_lseek, descriptor, offset, whence));
}

namespace faulty_files {

bool Arm(RvFile file, Call call, int n, Fault fault) {
    armed = true;
    armedDescriptor = static_cast<int>(file);
    armedCall = call;
    armedFault = fault;
    failAt = n;
    calls = 0;
    return true;
}

void Disarm() { armed = false; }

int Calls() { return calls; }

}  // namespace faulty_files
