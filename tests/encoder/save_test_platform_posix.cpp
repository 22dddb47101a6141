// POSIX: the program's path from /proc, and the write limit as RLIMIT_FSIZE in
// a child process, with SIGXFSZ ignored so that writes past it fail (EFBIG)
// rather than end the process.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

#include "save_test_platform.h"

namespace save_platform {

std::string ProgramDirectory() {
    char path[PATH_MAX];
    // readlink adds no terminating null, so the string is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    std::string program(path, static_cast<std::size_t>(length));
    // The separator stays: "/a/b/test" gives "/a/b/".
    return program.substr(0, program.rfind('/') + 1);
}

// The save runs in a forked child, so the limit and the ignored signal end with it; memory the
// save changes stays unchanged in the caller.
bool RunWithFileSizeLimit(std::uint64_t limit, const std::function<Outcome()>& save,
                          Outcome* outcome) {
    int channel[2];
    if (::pipe(channel) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::close(channel[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        ::setrlimit(RLIMIT_FSIZE, &size);
        const Outcome result = save();
        // The result goes first, then the progress: result 0 with progress 10, 50 is sent as 0,
        // 10, 50.
        std::vector<int> message{result.result};
        message.insert(message.end(), result.progress.begin(), result.progress.end());
        const ssize_t put = ::write(channel[1], message.data(), message.size() * sizeof(int));
        ::_exit(put > 0 ? 0 : 1);
    }
    ::close(channel[1]);
    std::vector<int> message;
    int value = 0;
    // Reads until end of file, which comes only once the parent's own write end is closed too.
    // Draining before waitpid keeps a child from blocking on a full pipe.
    while (::read(channel[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value))
        message.push_back(value);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // On failure the outcome stays untouched.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || message.empty()) return false;
    outcome->result = message[0];
    outcome->progress.assign(message.begin() + 1, message.end());
    return true;
}

}  // namespace save_platform
