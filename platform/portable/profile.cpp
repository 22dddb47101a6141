// The profile file on POSIX systems: the Windows profile format (see
// profile_format.cpp), read and written by the module itself.
//
// Where it lies: beside the module's own file, as on Windows. When the module
// lies on a read-only file system (our counterpart of the CD-ROM drive) or in
// a folder the user may not write, the profile goes by its bare name, and a
// bare name means the user's home directory ($HOME when it names an existing
// directory, as every program of the user takes it; the password database
// otherwise), the counterpart of the Windows directory: a place of the user's
// own that does not change with the current directory of whichever program
// loaded the module.
//
// Whatever the file system holds in the profile's place is met safely:
// - only a regular file is a profile; a FIFO, a device, a directory, a socket
//   or a dangling link reads as none and is never written. Files are opened
//   without blocking (a FIFO without a writer would hold every save) and
//   checked on the open descriptor;
// - no real profile is larger than kMaxProfileBytes: a larger file reads as
//   none and is left alone, so that no file can make the module read without
//   end;
// - a file or folder is written only when its mode grants writing and the
//   system agrees for the effective user (MayWrite);
// - a missing profile is created race-free: a temporary file is written in
//   full and linked into place only if no file appeared meanwhile; if one
//   did, the write starts again and merges into it;
// - an existing profile is updated under an exclusive lock on its folder,
//   so that two processes never lose each other's keys: the new text is
//   written to a temporary file beside it, which replaces it by a rename, so
//   that no reader ever sees half a file and a failed write never leaves
//   half of the sibling modules' settings behind. Every other byte of the
//   file stays as it was.
//
// The profile service stands in for the operating system's, so it keeps its
// text in standard strings rather than on the module's heap, just as the
// Windows functions use memory of their own. Nothing it throws leaves it:
// a failed allocation fails the read (never a read of some other profile or
// of the defaults) and the write, and the descriptors and temporary files it
// holds are given back on the way out. Where the module's own file lies is
// found without any allocation.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "../profile.h"
#include "profile_format.h"
#include "profile_path.h"

namespace platform {

const char kDirectorySeparator = '/';

namespace {

using portable::ProfileText;

// No profile of the module family comes near this; a larger file is no profile.
constexpr std::size_t kMaxProfileBytes = std::size_t{1} << 20;

// How long a write waits for another process's update in the same folder
// (which takes milliseconds), trying every kLockPause, before it gives up.
constexpr long kLockPatienceNanoseconds = 10L * 1000000000L;
constexpr long kLockPauseNanoseconds = 100000;

// How often a write starts again because another process created or
// replaced the file under it.
constexpr int kWriteAttempts = 100;

// --- Where files lie ---

// Copies `length` bytes of `path` into `buffer` of `size` bytes, cut to fit
// and zero-terminated; returns `length` (size or more when it was cut).
std::uint32_t CopyPath(const char* path, std::size_t length, char* buffer, std::uint32_t size) {
    const std::size_t copied = length < size ? length : size - 1;
    std::memcpy(buffer, path, copied);
    buffer[copied] = '\0';
    return static_cast<std::uint32_t>(length < size ? length : size);
}

// The file the module's code was loaded from: the shared library, or the
// program itself when the module's code is linked into it (its map has an
// empty name). Uses no memory of the heap, so that a lack of it cannot send
// the profile elsewhere.
std::uint32_t ModulePath(char* buffer, std::uint32_t size) {
    Dl_info info{};
    link_map* map = nullptr;
    if (::dladdr1(reinterpret_cast<void*>(&ModuleFileName), &info, reinterpret_cast<void**>(&map),
                  RTLD_DL_LINKMAP) == 0)
        return 0;
    char resolved[PATH_MAX];
    if (map == nullptr || map->l_name == nullptr || map->l_name[0] == '\0') {
        const ssize_t length = ::readlink("/proc/self/exe", resolved, sizeof resolved - 1);
        if (length <= 0) return 0;
        return CopyPath(resolved, static_cast<std::size_t>(length), buffer, size);
    }
    const char* path = ::realpath(map->l_name, resolved) != nullptr ? resolved : map->l_name;
    return CopyPath(path, std::strlen(path), buffer, size);
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// --- Descriptors and files ---

class Descriptor {
public:
    explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return descriptor_; }
    bool IsOpen() const { return descriptor_ >= 0; }
    void Reset(int descriptor) {
        Close();
        descriptor_ = descriptor;
    }
    // Closes now; false when the close reports a failure (a write that did
    // not reach the file).
    bool Close() {
        if (descriptor_ < 0) return true;
        const int closed = ::close(descriptor_);
        descriptor_ = -1;
        return closed == 0;
    }

private:
    int descriptor_;
};

// A temporary file that is removed unless it was taken into place.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile() {
        Close();
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates a new file beside `target` with `mode` (the umask applies).
    bool Create(const std::string& target, mode_t mode) {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string path = target + ".~" + std::to_string(::getpid()) + "-" +
                               std::to_string(counter.fetch_add(1));
            descriptor_ =
                ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
            if (descriptor_ >= 0) {
                path_ = std::move(path);
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }
    int Get() const { return descriptor_; }
    const std::string& Path() const { return path_; }
    bool Close() {
        if (descriptor_ < 0) return true;
        const int closed = ::close(descriptor_);
        descriptor_ = -1;
        return closed == 0;
    }
    // The file has taken its place: it stays.
    void Keep() { path_.clear(); }

private:
    std::string path_;
    int descriptor_ = -1;
};

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the effective user may write `path`, whose status is `status`
// (and, with `extra`, also search it). The system answers for the effective
// ids (faccessat, not access(), which asks for the real ones of a set-user-ID
// program), and knows read-only mounts and access lists; but it lets root
// write anything, so the mode must also grant writing to someone: a file or
// folder without any write bit is marked read-only and is left alone for
// every user, root included, as Windows leaves a read-only file alone.
bool MayWrite(const char* path, const struct stat& status, int extra = 0) {
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    return ::faccessat(AT_FDCWD, path, W_OK | extra, AT_EACCESS) == 0;
}

bool WriteAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(descriptor, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

enum class FileState { Missing, Regular, Unusable };

// What lies at `path`: nothing, a regular file, or something else (which
// includes what cannot be looked at).
FileState StateOf(const std::string& path, struct stat* status) {
    for (int look = 0; look < 2; ++look) {
        if (::stat(path.c_str(), status) == 0)
            return S_ISREG(status->st_mode) ? FileState::Regular : FileState::Unusable;
        if (errno != ENOENT) return FileState::Unusable;
        // Nothing to follow: either nothing is there, or a symbolic link that
        // points nowhere, which is something (a file created in its place
        // would not be where the link points). Anything else appeared since
        // the first look, by another writer: look again.
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0)
            return errno == ENOENT ? FileState::Missing : FileState::Unusable;
        if (S_ISLNK(link.st_mode)) return FileState::Unusable;
    }
    return FileState::Unusable;
}

// Opens a regular file for reading without blocking; the descriptor is
// checked, since the path may name something else by now.
bool OpenRegular(const std::string& path, Descriptor* file, struct stat* status) {
    file->Reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    return file->IsOpen() && ::fstat(file->Get(), status) == 0 && S_ISREG(status->st_mode);
}

// The whole file from its start; false when it cannot be read or is larger
// than a profile can be.
bool ReadBounded(int descriptor, std::string* contents) {
    contents->clear();
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (contents->size() + static_cast<std::size_t>(got) > kMaxProfileBytes) return false;
        contents->append(buffer, static_cast<std::size_t>(got));
    }
}

// The profile's text; false when there is none (missing, unusable, too
// large, unreadable).
bool ReadProfile(const std::string& path, ProfileText* text) {
    struct stat status {};
    if (StateOf(path, &status) != FileState::Regular) return false;
    Descriptor file;
    std::string contents;
    if (!OpenRegular(path, &file, &status) || !ReadBounded(file.Get(), &contents)) return false;
    *text = portable::DecodeProfile(contents);
    return true;
}

// --- Writing ---

enum class Outcome { Stored, Failed, Again };

// What a write puts in place of `before` (empty for a new file); false when
// the file's encoding cannot carry the new entry.
bool Edited(const ProfileText& before, const char* section, const char* key, const char* value,
            std::string* file) {
    ProfileText after = before;
    after.text = portable::WithProfileEntry(before.text, section, key, value);
    return portable::EncodeProfile(after, file);
}

// Hard links are how a new file appears only where none is; a file system
// without them gets the file created in place, which is just as exclusive
// but may be seen half written.
bool LinksUnsupported(int error) { return error == EPERM || error == ENOTSUP || error == ENOSYS; }

Outcome CreateExclusively(const std::string& path, std::string_view contents) {
    const Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.IsOpen()) return errno == EEXIST ? Outcome::Again : Outcome::Failed;
    if (WriteAll(file.Get(), contents)) return Outcome::Stored;
    ::unlink(path.c_str());
    return Outcome::Failed;
}

Outcome Create(const std::string& path, const char* section, const char* key, const char* value) {
    // Root could create files in any folder; one marked read-only gets none.
    if (!portable::MayWriteFolder(DirectoryOf(path))) return Outcome::Failed;
    std::string contents;
    if (!Edited(ProfileText{}, section, key, value, &contents)) return Outcome::Failed;
    TemporaryFile temporary;
    if (!temporary.Create(path, 0666)) return Outcome::Failed;
    if (!WriteAll(temporary.Get(), contents) || ::fsync(temporary.Get()) != 0 || !temporary.Close())
        return Outcome::Failed;
    if (::link(temporary.Path().c_str(), path.c_str()) == 0) return Outcome::Stored;
    if (errno == EEXIST) return Outcome::Again;  // merge into the file that appeared
    if (LinksUnsupported(errno)) return CreateExclusively(path, contents);
    return Outcome::Failed;
}

long NanosecondsNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000L + now.tv_nsec;
}

// Holds the folder's lock, which every writer of a profile in it takes
// before it reads the file and keeps until the new file is in place. The
// folder, not the file: the file is replaced by every write, and a lock on
// the replaced file would guard nothing. The lock is tried, not waited for,
// so that a process that keeps it for ever cannot hold the save with it.
// A folder we may not open, or a file system without such locks, is written
// without one: the rename still keeps every reader's view whole.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : folder_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    // False only when another process kept the lock past our patience.
    bool Acquire() {
        if (!folder_.IsOpen()) return true;
        const timespec pause{0, kLockPauseNanoseconds};
        const long deadline = NanosecondsNow() + kLockPatienceNanoseconds;
        do {
            if (::flock(folder_.Get(), LOCK_EX | LOCK_NB) == 0) return true;
            if (errno != EWOULDBLOCK && errno != EINTR) return true;
            ::nanosleep(&pause, nullptr);
        } while (NanosecondsNow() < deadline);
        return false;
    }

private:
    Descriptor folder_;  // closing it lets the lock go
};

// Writes `contents` over the locked file in place: for a folder that takes
// no new files but holds a profile the user may write.
bool OverwriteInPlace(const std::string& path, const struct stat& locked,
                      std::string_view contents) {
    const Descriptor file(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    return file.IsOpen() && ::fstat(file.Get(), &status) == 0 && SameFile(status, locked) &&
           ::ftruncate(file.Get(), 0) == 0 && WriteAll(file.Get(), contents) &&
           ::fsync(file.Get()) == 0;
}

// Gives root's new file the owner of the file it replaces, which would
// otherwise pass to root. False where the file system has no owners to give
// (and keeps its one owner anyway): the write goes on.
bool KeepOwner(int descriptor, const struct stat& old) {
    return ::geteuid() != 0 || ::fchown(descriptor, old.st_uid, old.st_gid) == 0;
}

// Replaces the locked file at `path` with `contents` by way of a temporary
// file beside it with the old file's permissions and, where we may, owner.
bool Replace(const std::string& path, const struct stat& locked, std::string_view contents) {
    TemporaryFile temporary;
    if (!temporary.Create(path, 0600)) return OverwriteInPlace(path, locked, contents);
    KeepOwner(temporary.Get(), locked);
    if (::fchmod(temporary.Get(), locked.st_mode & 07777) != 0 ||
        !WriteAll(temporary.Get(), contents) || ::fsync(temporary.Get()) != 0 ||
        !temporary.Close() || ::rename(temporary.Path().c_str(), path.c_str()) != 0)
        return false;
    temporary.Keep();
    return true;
}

Outcome Update(const std::string& path, const char* section, const char* key, const char* value) {
    // The file itself, not a symbolic link to it: the rename must replace
    // the file and keep the link.
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return errno == ENOENT ? Outcome::Again : Outcome::Failed;
    const std::string target = resolved;
    FolderLock lock(DirectoryOf(target));
    if (!lock.Acquire()) return Outcome::Failed;
    Descriptor file;
    struct stat status {};
    if (!OpenRegular(target, &file, &status)) return Outcome::Failed;
    if (!MayWrite(target.c_str(), status)) return Outcome::Failed;
    std::string before, after;
    if (!ReadBounded(file.Get(), &before)) return Outcome::Failed;
    if (!Edited(portable::DecodeProfile(before), section, key, value, &after))
        return Outcome::Failed;
    if (after == before) return Outcome::Stored;
    return Replace(target, status, after) ? Outcome::Stored : Outcome::Failed;
}

bool StoreValue(const std::string& path, const char* section, const char* key, const char* value) {
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        struct stat status {};
        const FileState state = StateOf(path, &status);
        if (state == FileState::Unusable) return false;
        const Outcome outcome = state == FileState::Missing ? Create(path, section, key, value)
                                                            : Update(path, section, key, value);
        if (outcome != Outcome::Again) return outcome == Outcome::Stored;
    }
    return false;
}

}  // namespace

namespace portable {

std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    struct stat status {};
    if (home != nullptr && home[0] == '/' && ::stat(home, &status) == 0 && S_ISDIR(status.st_mode))
        return home;
    const passwd* entry = ::getpwuid(::getuid());
    if (entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
    return ".";
}

std::string ResolveProfilePath(const char* path) {
    if (std::strchr(path, '/') != nullptr) return path;
    return HomeDirectory() + "/" + path;
}

bool MayWriteFolder(const char* folder) {
    struct stat status {};
    return ::stat(folder, &status) == 0 && S_ISDIR(status.st_mode) &&
           MayWrite(folder, status, X_OK);
}

bool MayWriteFolder(const std::string& folder) { return MayWriteFolder(folder.c_str()); }

}  // namespace portable

std::uint32_t ModuleFileName(char* buffer, std::uint32_t size, bool* outOfMemory) {
    if (outOfMemory != nullptr) *outOfMemory = false;
    if (buffer == nullptr || size == 0) return 0;
    buffer[0] = '\0';
    return ModulePath(buffer, size);
}

bool IsOnReadOnlyMedium(const char* path) {
    struct statvfs status {};
    if (::statvfs(path, &status) == 0 && (status.f_flag & ST_RDONLY) != 0) return true;
    // The folder's name in place, as DirectoryOf gives it: a folder too long
    // for the system's calls is one the profile cannot be kept in either.
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) return !portable::MayWriteFolder(".");
    if (slash == path) return !portable::MayWriteFolder("/");
    char folder[PATH_MAX];
    const auto length = static_cast<std::size_t>(slash - path);
    if (length >= sizeof folder) return true;
    std::memcpy(folder, path, length);
    folder[length] = '\0';
    return !portable::MayWriteFolder(folder);
}

bool ReadProfileSetting(const char* section, const char* key, std::int32_t defaultValue,
                        const char* path, std::int32_t* value) {
    if (section == nullptr || key == nullptr || path == nullptr || value == nullptr) {
        if (value != nullptr) *value = defaultValue;
        return true;
    }
    try {
        ProfileText text;
        std::string_view stored;
        if (!ReadProfile(portable::ResolveProfilePath(path), &text) ||
            !portable::FindProfileValue(text.text, section, key, &stored)) {
            *value = defaultValue;
        } else {
            *value = portable::ProfileNumber(stored, defaultValue);
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool WriteProfileValue(const char* section, const char* key, const char* value, const char* path) {
    if (section == nullptr || key == nullptr || value == nullptr || path == nullptr) return false;
    try {
        return StoreValue(portable::ResolveProfilePath(path), section, key, value);
    } catch (...) {
        return false;
    }
}

}  // namespace platform
