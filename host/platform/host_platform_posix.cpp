// The host's system layer on POSIX: files are descriptors; memory blocks and
// palettes are the portable module's own host services.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "module/portable_services.h"
#include "platform/host_platform.h"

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

namespace {

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Directory;
    if (S_ISFIFO(mode)) return FileKind::Fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::Device;
    if (S_ISSOCK(mode)) return FileKind::Socket;
    return FileKind::Other;
}

}  // namespace

bool InspectFile(const std::string& path, FileFacts& facts, std::string& error) {
    facts = FileFacts{};
    facts.resolved = path;
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) {
        if (errno == ENOENT) return true;
        error = Reason(errno);
        return false;
    }
    facts.symbolicLink = S_ISLNK(link.st_mode);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            error = Reason(errno);
            return false;
        }
        facts.kind = FileKind::DanglingLink;
        return true;
    }
    facts.kind = KindOf(status.st_mode);
    facts.device = static_cast<std::uint64_t>(status.st_dev);
    facts.inode = static_cast<std::uint64_t>(status.st_ino);
    facts.links = static_cast<std::uint32_t>(status.st_nlink);
    facts.mode = static_cast<std::uint32_t>(status.st_mode & 07777);
    // The write bits, not access(): even root must not replace a file that
    // its owner made read-only.
    facts.readOnly = (status.st_mode & 0222) == 0;
    facts.writable = ::access(path.c_str(), W_OK) == 0 || errno == EROFS;
    facts.ownedAsNew = status.st_uid == ::geteuid() && status.st_gid == ::getegid();
    if (facts.symbolicLink) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) == nullptr) {
            error = Reason(errno);
            return false;
        }
        facts.resolved = resolved;
    }
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool CreateTemporaryFile(const std::string& directory, std::string& path, RvFile& file,
                         std::string& error) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = directory + "/.reviru-" + std::to_string(ProcessId()) + "-" +
               std::to_string(++counter) + ".tmp";
        if (CreateNewFile(path, file, error)) return true;
        if (error != Reason(EEXIST)) return false;
    }
    return false;
}

bool MatchPermissions(RvFile file, const FileFacts& facts, std::string& error) {
    if (::fchmod(Descriptor(file), static_cast<mode_t>(facts.mode)) == 0) return true;
    error = Reason(errno);
    return false;
}

bool OverwriteInPlace(const std::string& path, const std::vector<std::uint8_t>& bytes,
                      std::string& error) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (descriptor < 0) {
        error = Reason(errno);
        return false;
    }
    const bool written = WriteAll(descriptor, bytes, error) && FlushFile(descriptor, error);
    ::close(descriptor);
    return written;
}

std::string TemporaryDirectory() {
    const char* directory = std::getenv("TMPDIR");
    return directory != nullptr && directory[0] != '\0' ? directory : "/tmp";
}

bool CreatePrivateDirectory(std::string& path, std::string& error) {
    std::string pattern = TemporaryDirectory() + "/reviru-XXXXXX";
    if (::mkdtemp(&pattern[0]) == nullptr) {
        error = Reason(errno);
        return false;
    }
    path = pattern;
    return true;
}

void RemovePathNow(const char* path, bool directory) {
    if (directory)
        ::rmdir(path);
    else
        ::unlink(path);
}

bool ReadStandardInput(std::vector<std::uint8_t>& bytes, std::string& error) {
    bytes.clear();
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = Reason(errno);
            return false;
        }
        if (got == 0) return true;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

bool WriteStandardOutput(const std::vector<std::uint8_t>& bytes, std::string& error) {
    std::fflush(stdout);
    return WriteAll(STDOUT_FILENO, bytes, error);
}

namespace {

void (*interruptCleanup)() = nullptr;
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

void OnSignal(int signal) {
    if (interruptCleanup != nullptr) interruptCleanup();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

sigset_t InterruptSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kInterrupts) sigaddset(&set, signal);
    return set;
}

}  // namespace

void OnInterrupt(void (*cleanup)()) {
    interruptCleanup = cleanup;
    for (int signal : kInterrupts) {
        // A signal ignored by whoever started us (nohup, a background job)
        // stays ignored.
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        for (int other : kInterrupts) sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
}

static_assert(sizeof(sigset_t) <= 256, "the saved signal mask must fit");

InterruptsHeld::InterruptsHeld() {
    const sigset_t set = InterruptSet();
    ::sigprocmask(SIG_BLOCK, &set, reinterpret_cast<sigset_t*>(saved_));
}

InterruptsHeld::~InterruptsHeld() {
    ::sigprocmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(saved_), nullptr);
}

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
