// The host's system layer on POSIX: files are descriptors; memory blocks and
// palettes are the portable module's own host services.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "module/portable_services.h"
#include "platform/host_platform.h"

namespace host {

namespace {

// The text is shown to the user but also compared: CreateTemporaryFile recognises a name collision
// by the EEXIST text, so no other error may share it.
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

bool OpenForReading(const std::string& path, RvFile& file, bool& seekable, std::string& error) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        error = Reason(errno);
        return false;
    }
    struct stat status {};
    // Opening a directory read-only succeeds on POSIX, so it has to be refused here. `status`
    // starts zeroed, so after a failed fstat the directory test is false and errno gives the
    // reason.
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? Reason(EISDIR) : Reason(errno);
        ::close(descriptor);
        return false;
    }
    // Pipes, terminals and devices count as not seekable; only a regular file does.
    seekable = S_ISREG(status.st_mode);
    file = descriptor;
    return true;
}

RvFile StandardInput() { return STDIN_FILENO; }
RvFile StandardOutput() { return STDOUT_FILENO; }

// One read, repeated only when a signal interrupts it. `got` may be less than `count` without the
// end being near; zero is the end of the input.
bool ReadSome(RvFile file, void* buffer, std::size_t count, std::size_t& got, std::string& error) {
    for (;;) {
        const ssize_t read = ::read(Descriptor(file), buffer, count);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) {
            error = Reason(errno);
            return false;
        }
        got = static_cast<std::size_t>(read);
        return true;
    }
}

bool SizeOfFile(RvFile file, std::uint64_t& size, std::string& error) {
    struct stat status {};
    if (::fstat(Descriptor(file), &status) != 0) {
        error = Reason(errno);
        return false;
    }
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

// Fails on a pipe or another stream that has no position.
bool Rewind(RvFile file, std::string& error) {
    if (::lseek(Descriptor(file), 0, SEEK_SET) == 0) return true;
    error = Reason(errno);
    return false;
}

bool CreateNewFile(const std::string& path, RvFile& file, std::string& error) {
    // O_EXCL makes the call fail when the name exists, even as a symbolic link, so an existing
    // file is never opened here. The umask trims the 0666.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        // With O_CREAT a missing file is no error, so ENOENT speaks of the folder on the way to
        // it.
        error = errno == ENOENT ? "no such directory" : Reason(errno);
        return false;
    }
    file = descriptor;
    return true;
}

bool CreateAnonymousFile(RvFile& file, std::string& error) {
    // Memory first: a full or missing temporary folder does not matter then.
    int descriptor = ::memfd_create("reviru", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    // Without memfd the file is a nameless one in the temporary folder. Either way no path leads
    // to it, and its space is released once the last descriptor and mapping are gone.
    if (descriptor < 0)
        descriptor = ::open(TemporaryDirectory().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        error = Reason(errno);
        return false;
    }
    file = descriptor;
    return true;
}

// Freezes length and content, and the last seal forbids changing the set of seals. Everything must
// therefore be written before this call. EINVAL is what a file without sealing support answers,
// such as the fallback of CreateAnonymousFile, and such a file is accepted unsealed.
bool SealFile(RvFile file, std::string& error) {
    const int seals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;
    if (::fcntl(Descriptor(file), F_ADD_SEALS, seals) == 0 || errno == EINVAL) return true;
    error = Reason(errno);
    return false;
}

// Drops the earlier view first, so after a failure the object is empty rather than still showing
// the old file. The mapping does not depend on the descriptor staying open.
bool FileView::Map(RvFile file, std::uint64_t size, std::string& error) {
    Unmap();
    // mmap refuses a length of zero; an empty file is a null pointer with size zero, and that is a
    // success.
    if (size == 0) return true;
    // Matters where size_t has 32 bits: a 5 GiB file would otherwise be cut to 1 GiB by the cast
    // below.
    if (size > SIZE_MAX) {
        error = Reason(ENOMEM);
        return false;
    }
    void* view =
        ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, Descriptor(file), 0);
    if (view == MAP_FAILED) {
        error = errno == ENOMEM ? "out of memory" : Reason(errno);
        return false;
    }
    data_ = static_cast<const std::uint8_t*>(view);
    size_ = static_cast<std::size_t>(size);
    return true;
}

void FileView::Unmap() {
    if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
}

bool WriteAll(RvFile file, const std::uint8_t* bytes, std::size_t size, std::string& error) {
    std::size_t done = 0;
    while (done < size) {
        // A write may take only a part: if 6 of 10 bytes go out, the next turn offers the
        // remaining 4 from offset 6.
        const ssize_t put = ::write(Descriptor(file), bytes + done, size - done);
        if (put < 0 && errno == EINTR) continue;
        // A write that takes nothing without an error would loop forever, so it is reported as a
        // full disk.
        if (put <= 0) {
            error = put < 0 ? Reason(errno) : Reason(ENOSPC);
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool FlushFile(RvFile file, std::string& error) {
    // EINVAL means that the descriptor cannot be synchronised, as with a pipe, and there is
    // nothing to flush then.
    if (::fsync(Descriptor(file)) == 0 || errno == EINVAL) return true;
    error = Reason(errno);
    return false;
}

void CloseFile(RvFile file) { ::close(Descriptor(file)); }

bool ReplaceFile(const std::string& from, const std::string& to, bool replace, std::string& error) {
    // rename swaps the name in one step, so readers of `to` see the old file or the new one, never
    // a mixture. Both paths must be on the same file system.
    if (replace) {
        if (std::rename(from.c_str(), to.c_str()) == 0) return true;
        error = Reason(errno);
        return false;
    }
    // A second name that fails when the target exists, then the first one gone.
    if (::link(from.c_str(), to.c_str()) != 0) {
        error = Reason(errno);
        return false;
    }
    ::unlink(from.c_str());
    // The target is complete at this point, so a first name that could not be removed does not
    // turn the result into a failure.
    return true;
}

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

bool IsDirectory(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool MayCreateFilesIn(const std::string& directory, std::string& error) {
    // A new entry needs write and search permission on the folder. access() judges by the real
    // user and group, not the effective ones.
    if (::access(directory.c_str(), W_OK | X_OK) == 0) return true;
    error = Reason(errno);
    return false;
}

unsigned long ProcessId() { return static_cast<unsigned long>(::getpid()); }

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool StandardStreamsAreTerminal() {
    return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}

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

// Two looks at the path: lstat sees the link itself, stat what it leads to. A path that does not
// exist is a success with the default facts, so callers must look at `facts` and not only at the
// result.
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
        // lstat found the name, so ENOENT here means a link whose target is missing. The fields
        // below keep their defaults in that case.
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
    // Permission bits without the file type: 0100644 becomes 0644.
    facts.mode = static_cast<std::uint32_t>(status.st_mode & 07777);
    // The write bits, not access(): even root must not replace a file that
    // its owner made read-only.
    facts.readOnly = (status.st_mode & 0222) == 0;
    // errno is read only when access() has failed. A read-only file system is not counted as a
    // missing permission.
    facts.writable = ::access(path.c_str(), W_OK) == 0 || errno == EROFS;
    facts.owner = static_cast<std::uint32_t>(status.st_uid);
    facts.group = static_cast<std::uint32_t>(status.st_gid);
    facts.ownedAsNew = status.st_uid == ::geteuid() && status.st_gid == ::getegid();
    // For a link, `resolved` becomes the real path of its target, which is what
    // OpenSameRegularFile opens.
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

// Device and inode together identify a file, so hard links and symbolic links to it compare equal.
// If either path cannot be examined, the answer is no.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

namespace {

bool IdentifyStatus(int result, const struct stat& status, FileIdentity& identity) {
    // Only regular files get an identity: a terminal or /dev/null may well be input and output at
    // once.
    if (result != 0 || !S_ISREG(status.st_mode)) return false;
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    return true;
}

}  // namespace

bool IdentifyRegularFile(const std::string& path, FileIdentity& identity) {
    struct stat status {};
    // `status` goes by reference, so it is read only after stat has filled it. Passed by value it
    // could be copied before the call, as the order of arguments is not fixed.
    return IdentifyStatus(::stat(path.c_str(), &status), status, identity);
}

bool IdentifyStandardInput(FileIdentity& identity) {
    struct stat status {};
    return IdentifyStatus(::fstat(STDIN_FILENO, &status), status, identity);
}

bool IdentifyStandardOutput(FileIdentity& identity) {
    struct stat status {};
    return IdentifyStatus(::fstat(STDOUT_FILENO, &status), status, identity);
}

bool CreateTemporaryFile(const std::string& directory, std::string& path, RvFile& file,
                         std::string& error) {
    // Shared by all calls, so a number is not used twice in a run, and a collision can come only
    // from a file already there.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = directory + "/.reviru-" + std::to_string(ProcessId()) + "-" +
               std::to_string(++counter) + ".tmp";
        if (CreateNewFile(path, file, error)) return true;
        // Only a taken name is worth another try. After 100 of them `error` still holds the text
        // of the last collision.
        if (error != Reason(EEXIST)) return false;
    }
    return false;
}

bool SetFileSize(RvFile file, std::uint64_t size, std::string& error) {
    // Works in both directions: a longer file is cut, a shorter one grows with zero bytes.
    if (::ftruncate(Descriptor(file), static_cast<off_t>(size)) == 0) return true;
    error = Reason(errno);
    return false;
}

bool CreateNamelessFile(const std::string& directory, RvFile& file, std::string& error) {
    // It is linked in through /proc at the end: without /proc, a named file.
    if (::access("/proc/self/fd", X_OK) != 0) {
        error = Reason(errno);
        return false;
    }
    // O_EXCL must stay out of these flags: with O_TMPFILE it would forbid linking the file in
    // later, which PlaceNamelessFile depends on.
    const int descriptor = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        error = Reason(errno);
        return false;
    }
    file = descriptor;
    return true;
}

namespace {

// The nameless file linked at `path`, through its entry in /proc, which
// needs no privilege (unlike AT_EMPTY_PATH).
int LinkNameless(RvFile file, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(Descriptor(file));
    // The /proc entry is a symbolic link; without AT_SYMLINK_FOLLOW the call would try to link
    // that entry instead of the open file.
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
}

}  // namespace

// A link cannot take over an existing name. When replacing is allowed, the file first gets a
// temporary name and is then renamed over the target, so `to` is at no moment missing.
bool PlaceNamelessFile(RvFile file, const std::string& to, bool replace, std::string& error) {
    if (LinkNameless(file, to) == 0) return true;
    if (errno != EEXIST || !replace) {
        error = Reason(errno);
        return false;
    }
    static unsigned counter = 0;
    // The temporary name must be in the target's folder, as rename does not cross file systems.
    // "out/a.bmp" gives "out/"; for "a.bmp" rfind finds nothing, npos + 1 wraps to 0, and the
    // empty result becomes "./" below.
    const std::string directory = to.substr(0, to.rfind('/') + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = (directory.empty() ? "./" : directory) + ".reviru-" +
                                      std::to_string(ProcessId()) + "-n" +
                                      std::to_string(++counter) + ".tmp";
        if (LinkNameless(file, temporary) != 0) {
            if (errno == EEXIST) continue;
            error = Reason(errno);
            return false;
        }
        if (std::rename(temporary.c_str(), to.c_str()) == 0) return true;
        // Taken before the unlink, which may change errno.
        error = Reason(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    error = Reason(EEXIST);
    return false;
}

bool MatchPermissions(RvFile file, const FileFacts& facts, std::string& error) {
    // Unlike the mode given at creation, this one is not trimmed by the umask. A later change of
    // owner can clear the set-user-ID and set-group-ID bits again.
    if (::fchmod(Descriptor(file), static_cast<mode_t>(facts.mode)) == 0) return true;
    error = Reason(errno);
    return false;
}

// Predicts whether GiveOwner can succeed, without changing anything. Root may give a file to
// anyone; another user can only keep the file as its own and choose among the groups it belongs
// to.
bool MayGiveOwner(const FileFacts& facts) {
    if (facts.ownedAsNew || ::geteuid() == 0) return true;
    if (facts.owner != ::geteuid()) return false;
    if (facts.group == ::getegid()) return true;
    gid_t groups[256];
    const int count = ::getgroups(256, groups);
    // If getgroups fails, `count` is -1, the loop does not run and the answer is no.
    for (int i = 0; i < count; ++i)
        if (groups[i] == facts.group) return true;
    return false;
}

bool GiveOwner(RvFile file, const FileFacts& facts, std::string& error) {
    if (facts.ownedAsNew) return true;
    if (::fchown(Descriptor(file), static_cast<uid_t>(facts.owner),
                 static_cast<gid_t>(facts.group)) == 0)
        return true;
    error = Reason(errno);
    return false;
}

namespace {

// The target opened for an in-place write: without blocking (a FIFO put in
// its place must not hold the program), and only if the descriptor is the
// regular file that was inspected.
int OpenSameRegularFile(const FileFacts& facts, std::string& error) {
    const int descriptor =
        ::open(facts.resolved.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        // ENXIO: a FIFO without a reader, which no regular file is.
        error = errno == ENXIO ? "it was replaced by another file meanwhile" : Reason(errno);
        return -1;
    }
    struct stat status {};
    // The path may lead elsewhere since InspectFile ran, so the check is made on the open
    // descriptor, which can no longer change its file. The open does not truncate, so a refused
    // file keeps its content.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_dev) != facts.device ||
        static_cast<std::uint64_t>(status.st_ino) != facts.inode) {
        error = "it was replaced by another file meanwhile";
        ::close(descriptor);
        return -1;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    // O_NONBLOCK was needed only for the open; the writes that follow are meant to wait.
    if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    return descriptor;
}

// The blocks for `size` bytes, taken before the first byte changes.
bool ReserveSpace(int descriptor, std::uint64_t size, std::string& error) {
    // fallocate rejects a length of zero.
    if (size == 0) return true;
    // KEEP_SIZE reserves blocks beyond the end without changing the visible length, so a full disk
    // is found while the old content is still whole.
    if (::fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS) {
        error = Reason(errno);
        return false;
    }
    struct stat status {};
    struct statvfs space {};
    if (::fstat(descriptor, &status) != 0 || ::fstatvfs(descriptor, &space) != 0) {
        error = Reason(errno);
        return false;
    }
    const std::uint64_t held = static_cast<std::uint64_t>(status.st_size);
    const std::uint64_t free = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
    // An estimate for file systems that cannot reserve: only growth needs space. With 3000 bytes
    // held and 5000 wanted, 2000 must be free; a shrinking file needs none.
    if (size <= held || size - held <= free) return true;
    error = Reason(ENOSPC);
    return false;
}

}  // namespace

// When this fails, `touched` tells whether the old content may be damaged: it stays false through
// opening, locking and reserving, and CopyInto sets it just before its first write.
bool OverwriteInPlace(const FileFacts& facts, RvFile source, std::uint64_t size, bool& touched,
                      std::string& error) {
    touched = false;
    const int target = OpenSameRegularFile(facts, error);
    if (target < 0) return false;
    // A second writer of the same file waits for this one to finish.
    bool done = false;
    while (::flock(target, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        error = Reason(errno);
        ::close(target);
        return false;
    }
    // The order matters: space is reserved under the lock and before any byte is written. CopyInto
    // also cuts and flushes the file, so the lock covers that too.
    done = ReserveSpace(target, size, error) && CopyInto(target, source, size, touched, error);
    ::close(target);  // the lock goes with it
    return done;
}

std::string TemporaryDirectory() {
    const char* directory = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the paths built from it would start at the root.
    return directory != nullptr && directory[0] != '\0' ? directory : "/tmp";
}

namespace {

// The id in "reviru-ID-N", 0 when the name is not of that form.
unsigned long OwnerOfPrivateFolder(const char* name) {
    if (std::strncmp(name, "reviru-", 7) != 0) return 0;
    const char* digit = name + 7;
    unsigned long id = 0;
    // "reviru-123-4" gives 123; "reviru-123" and "reviru--4" give 0. An id too long for the type
    // stops the loop at a digit instead of the dash, so it gives 0 as well.
    for (; *digit >= '0' && *digit <= '9' && id < ULONG_MAX / 10; ++digit)
        id = id * 10 + static_cast<unsigned long>(*digit - '0');
    return digit > name + 7 && digit[0] == '-' && digit[1] != '\0' ? id : 0;
}

// Whether process `id` may still run: kill reaches it, or it belongs to
// another user.
bool ProcessMayBeAlive(unsigned long id) {
    // An id beyond INT_MAX does not fit pid_t and could turn negative, which kill takes for a
    // process group. It counts as alive, so its folder stays. Signal 0 only tests and delivers
    // nothing.
    return id > static_cast<unsigned long>(INT_MAX) || ::kill(static_cast<pid_t>(id), 0) == 0 ||
           errno != ESRCH;
}

// The files directly in the private folder `name` of `parent` (a module's
// copy and its profile), then the folder; anything else in it keeps it.
void RemoveFolderOfFiles(int parent, const char* name, int folder) {
    // closedir closes the descriptor that the stream was made from, so the stream gets a
    // duplicate. The caller's `folder` stays open for unlinkat and keeps the lock until the end.
    DIR* entries = ::fdopendir(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (entries == nullptr) return;
    while (const dirent* entry = ::readdir(entries))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ::unlinkat(folder, entry->d_name, 0);
    ::closedir(entries);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

// The private folders that killed runs of this user left: removed by the
// next run that makes one, once per run. A run holds a lock on its folder
// while it lives, so a folder whose id names no process here (a run in
// another process-id space that shares the folder) stays while it is held.
void RemoveStalePrivateFolders() {
    static bool swept = false;
    if (swept) return;
    // Set before the work, so a sweep that fails is not tried again.
    swept = true;
    const int parent = ::open(TemporaryDirectory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return;
    DIR* entries = ::fdopendir(::fcntl(parent, F_DUPFD_CLOEXEC, 0));
    while (const dirent* entry = entries != nullptr ? ::readdir(entries) : nullptr) {
        const unsigned long owner = OwnerOfPrivateFolder(entry->d_name);
        // Before this run made its own, a folder of its id is an earlier one's.
        if (owner == 0 || (owner != ProcessId() && ProcessMayBeAlive(owner))) continue;
        // O_NOFOLLOW and O_DIRECTORY skip a link or a plain file that merely bears such a name.
        const int folder =
            ::openat(parent, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0) continue;
        struct stat status {};
        // Only folders of this user are removed, and only if the exclusive lock is free at once:
        // the shared lock that a living run takes in CreatePrivateDirectory makes it fail.
        if (::fstat(folder, &status) == 0 && status.st_uid == ::geteuid() &&
            ::flock(folder, LOCK_EX | LOCK_NB) == 0)
            RemoveFolderOfFiles(parent, entry->d_name, folder);
        ::close(folder);
    }
    if (entries != nullptr) ::closedir(entries);
    ::close(parent);
}

}  // namespace

bool CreatePrivateDirectory(std::string& path, std::string& error) {
    // Must run before the first mkdir: the sweep treats a folder with this process's own id as a
    // leftover.
    RemoveStalePrivateFolders();
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = TemporaryDirectory() + "/reviru-" + std::to_string(ProcessId()) + "-" +
               std::to_string(++counter);
        if (::mkdir(path.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            error = Reason(errno);
            return false;
        }
        // Held until this process ends, however it ends: the descriptor is
        // never closed, and the folder's removal does not need it.
        const int held = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Shared, and enough to refuse the sweep's exclusive lock. The lock is an extra: the
        // folder is handed out even if it could not be opened or locked.
        if (held >= 0) ::flock(held, LOCK_SH);
        return true;
    }
    error = Reason(EEXIST);
    return false;
}

// Takes a plain C string and makes a single system call, without allocating, so it can be called
// from a signal handler. A failure goes unreported.
void RemovePathNow(const char* path, bool directory) {
    if (directory)
        ::rmdir(path);
    else
        ::unlink(path);
}

// Written with write() and a length counted by hand, as stdio must not be used in a signal
// handler. On an error the rest of the message is dropped.
void SayNow(const char* message) {
    std::size_t length = 0;
    while (message[length] != '\0') ++length;
    while (length > 0) {
        const ssize_t put = ::write(STDERR_FILENO, message, length);
        if (put <= 0) return;
        message += put;
        length -= static_cast<std::size_t>(put);
    }
}

namespace {

void (*interruptCleanup)() = nullptr;
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Runs the cleanup, then lets the signal end the process as if it had not been caught, so the
// parent sees the true cause. The signal is blocked while its handler runs; the raised one
// therefore takes effect when this function returns.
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
    // Stored before a handler is installed, so the first signal already finds it.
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
        // The other interrupts wait while one is handled, so the cleanup is not entered a second
        // time in its middle.
        for (int other : kInterrupts) sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
}

static_assert(sizeof(sigset_t) <= 256, "the saved signal mask must fit");

// Interrupts arriving during the object's life stay pending and are delivered when the old mask
// returns. Because the old mask is restored rather than the set unblocked, a nested object leaves
// the outer one's hold in place.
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
    // The order is kept, so a colour's position is its palette index; the fourth byte of the entry
    // is zero.
    for (const bmp::Rgb& c : colours) entries.push_back({c.red, c.green, c.blue, 0});
    return Services().createPalette(entries.data(), static_cast<uint32_t>(entries.size()));
}

std::vector<bmp::Rgb> PaletteColours(RvPalette palette) {
    if (palette == 0) return {};
    std::vector<RvPaletteEntry> entries(Services().getPaletteSize(palette));
    // The second call says how many entries it really filled, and the list is cut to that number.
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
