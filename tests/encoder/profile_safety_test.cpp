// The portable profile against what a file system can hold in its place:
// nothing but a regular file of a sane size that the user may write is read
// or written, nothing blocks, root leaves read-only files and folders alone,
// and two processes that create and update one profile lose no key.
#include <dirent.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/portable/profile_path.h"
#include "platform/profile.h"

namespace {

constexpr std::int32_t kFallback = 77;
constexpr std::size_t kMaxProfileBytes = std::size_t{1} << 20;

// A folder of its own per test, removed afterwards with all it holds.
class ProfileFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                              "/profile-safety-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        path_ = folder_ + "/RUZEDA.INI";
        // A FIFO read that blocks would hang the test: it ends it instead.
        ::alarm(60);
    }
    void TearDown() override {
        ::alarm(0);
        ::chmod(folder_.c_str(), 0700);
        for (const std::string& name : Names()) ::unlink((folder_ + "/" + name).c_str());
        ::rmdir((folder_ + "/RUZEDA.INI").c_str());
        ::rmdir(folder_.c_str());
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(folder_.c_str())) {
            while (const dirent* entry = ::readdir(dir))
                if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                    names.push_back(entry->d_name);
            ::closedir(dir);
        }
        return names;
    }
    void Write(const std::string& text, mode_t mode = 0644) {
        {
            std::ofstream out(path_, std::ios::binary | std::ios::trunc);
            out << text;
        }
        ::chmod(path_.c_str(), mode);
    }
    std::string Contents() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::int32_t Read(const char* key = "QUALITY") const {
        return platform::ReadProfileInt("PNG", key, kFallback, path_.c_str());
    }
    bool Set(const char* key, const char* value) const {
        return platform::WriteProfileValue("PNG", key, value, path_.c_str());
    }

    std::string folder_, path_;
};

// --- Things that are no profile ---

struct Occupant {
    const char* name;
    // Puts the thing at `path`; false when this system cannot make it here.
    std::function<bool(const std::string& path)> make;
    mode_t type;  // what lstat must still see afterwards
};

void PrintTo(const Occupant& o, std::ostream* out) { *out << o.name; }

const std::vector<Occupant>& Occupants() {
    static const std::vector<Occupant> occupants = {
        {"Fifo", [](const std::string& p) { return ::mkfifo(p.c_str(), 0666) == 0; }, S_IFIFO},
        {"Directory", [](const std::string& p) { return ::mkdir(p.c_str(), 0777) == 0; }, S_IFDIR},
        // A device node of our own, never the real one: the null device's
        // numbers, which reads as empty and takes any write.
        {"CharacterDevice",
         [](const std::string& p) {
             return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
         },
         S_IFCHR},
        {"LinkToEndlessDevice",
         [](const std::string& p) { return ::symlink("/dev/zero", p.c_str()) == 0; }, S_IFLNK},
        {"LinkToFifo",
         [](const std::string& p) {
             const std::string fifo = p + ".fifo";
             return ::mkfifo(fifo.c_str(), 0666) == 0 && ::symlink(fifo.c_str(), p.c_str()) == 0;
         },
         S_IFLNK},
        {"DanglingLink",
         [](const std::string& p) { return ::symlink((p + ".nowhere").c_str(), p.c_str()) == 0; },
         S_IFLNK},
        {"Socket",
         [](const std::string& p) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             if (s < 0 || p.size() >= sizeof address.sun_path) return false;
             p.copy(address.sun_path, p.size());
             const bool bound =
                 ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             ::close(s);
             return bound;
         },
         S_IFSOCK},
    };
    return occupants;
}

class ProfileOccupied : public ProfileFolder, public ::testing::WithParamInterface<Occupant> {};

TEST_P(ProfileOccupied, ReadsAsNoneAndIsNeverWritten) {
    if (!GetParam().make(path_)) GTEST_SKIP() << "this system cannot make a " << GetParam().name;
    const std::vector<std::string> before = Names();
    EXPECT_EQ(Read(), kFallback);
    EXPECT_FALSE(Set("QUALITY", "2"));
    struct stat status {};
    ASSERT_EQ(::lstat(path_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & S_IFMT, GetParam().type);
    EXPECT_EQ(Names(), before);  // no temporary file left, nothing created
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProfileOccupied, ::testing::ValuesIn(Occupants()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ProfileFolder, FileLargerThanAnyProfileIsNoneAndLeftAlone) {
    const std::string head = "[PNG]\r\nQUALITY=2\r\n";
    Write(head + std::string(kMaxProfileBytes - head.size(), ' '));
    EXPECT_EQ(Read(), 2);  // the largest profile still reads
    Write(head + std::string(kMaxProfileBytes - head.size() + 1, ' '));
    EXPECT_EQ(Read(), kFallback);
    EXPECT_FALSE(Set("QUALITY", "1"));
    EXPECT_EQ(Contents().size(), kMaxProfileBytes + 1);
}

// --- Permissions, for root too ---

struct ModeCase {
    const char* name;
    mode_t mode;
    bool written;
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class ProfileModes : public ProfileFolder, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ProfileModes, OnlyAFileWithWriteBitsIsWritten) {
    const std::string before = "[GIF]\r\nA=1\r\n[PNG]\r\nQUALITY=2\r\n";
    Write(before, GetParam().mode);
    struct stat old {};
    ASSERT_EQ(::stat(path_.c_str(), &old), 0);
    EXPECT_EQ(Set("QUALITY", "1"), GetParam().written);
    EXPECT_EQ(Contents(), GetParam().written ? "[GIF]\r\nA=1\r\n[PNG]\r\nQUALITY=1\r\n" : before);
    struct stat now {};
    ASSERT_EQ(::stat(path_.c_str(), &now), 0);
    EXPECT_EQ(now.st_mode, old.st_mode);  // a replaced file keeps its permissions
    EXPECT_EQ(now.st_uid, old.st_uid);
    EXPECT_EQ(Names().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Modes, ProfileModes,
                         ::testing::Values(ModeCase{"ReadOnlyForAll", 0444, false},
                                           ModeCase{"ReadOnlyForOwner", 0400, false},
                                           ModeCase{"NoBitsAtAll", 0000, false},
                                           ModeCase{"OwnerWrites", 0644, true},
                                           ModeCase{"GroupWrites", 0660, true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ProfileFolder, RootKeepsTheOwnerOfAReplacedFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file away";
    Write("[PNG]\nQUALITY=2\n", 0666);
    ASSERT_EQ(::chown(path_.c_str(), 4321, 4321), 0);
    ASSERT_TRUE(Set("QUALITY", "1"));
    struct stat status {};
    ASSERT_EQ(::stat(path_.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 4321u);
    EXPECT_EQ(Read(), 1);
}

TEST_F(ProfileFolder, ReadOnlyFolderGetsNoNewProfile) {
    ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);
    EXPECT_FALSE(Set("QUALITY", "1"));
    EXPECT_TRUE(Names().empty());
    // The module's folder then counts as a read-only medium: the profile
    // goes by its bare name, to the user's home.
    EXPECT_TRUE(platform::IsOnReadOnlyMedium(path_.c_str()));
    ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
    EXPECT_FALSE(platform::IsOnReadOnlyMedium(path_.c_str()));
    EXPECT_TRUE(Set("QUALITY", "1"));
    EXPECT_EQ(Read(), 1);
}

TEST_F(ProfileFolder, LinkedProfileIsWrittenThrough) {
    const std::string target = folder_ + "/shared.ini";
    {
        std::ofstream out(target, std::ios::binary);
        out << "[GIF]\nA=1\n";
    }
    ASSERT_EQ(::symlink("shared.ini", path_.c_str()), 0);
    ASSERT_TRUE(Set("QUALITY", "2"));
    struct stat status {};
    ASSERT_EQ(::lstat(path_.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(Contents(), "[GIF]\nA=1\n[PNG]\nQUALITY=2\n");
    EXPECT_EQ(Names().size(), 2u);
}

// As an ordinary user, whom the system's own checks bind: a profile the user
// may write in a folder the user may not is written in place; one the user
// may not write is left alone although the folder would take its
// replacement. Run by root, which becomes an unprivileged user in a child.
TEST_F(ProfileFolder, OrdinaryUserFollowsTheSystemsPermissions) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    constexpr uid_t kUser = 65534;  // the customary unprivileged user
    const std::string open = folder_ + "/open";
    const std::string openProfile = open + "/RUZEDA.INI";
    ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);  // the user may read it, not write it
    Write("[PNG]\nQUALITY=2\n", 0644);
    ASSERT_EQ(::chown(path_.c_str(), kUser, kUser), 0);
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    {
        std::ofstream out(openProfile, std::ios::binary);
        out << "[PNG]\nQUALITY=2\n";
    }
    ASSERT_EQ(::chmod(openProfile.c_str(), 0644), 0);  // root's file

    const pid_t child = ::fork();
    if (child == 0) {
        const bool ok =
            ::setgid(kUser) == 0 && ::setuid(kUser) == 0 &&
            platform::WriteProfileValue("PNG", "QUALITY", "1", path_.c_str()) &&
            platform::ReadProfileInt("PNG", "QUALITY", kFallback, path_.c_str()) == 1 &&
            platform::IsOnReadOnlyMedium(path_.c_str()) &&
            !platform::WriteProfileValue("PNG", "QUALITY", "1", openProfile.c_str()) &&
            !platform::IsOnReadOnlyMedium(openProfile.c_str());
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Contents(), "[PNG]\nQUALITY=1\n");
    struct stat written {};
    ASSERT_EQ(::stat(path_.c_str(), &written), 0);
    EXPECT_EQ(written.st_uid, kUser);  // the same file, written in place
    std::ifstream in(openProfile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[PNG]\nQUALITY=2\n");
    ::unlink(openProfile.c_str());
    ::rmdir(open.c_str());
}

// --- Two processes at once ---

// Runs `work(i)` in two child processes at the same moment; true when both
// ended well.
bool InTwoProcesses(const std::function<bool(int child)>& work) {
    int start[2];
    if (::pipe(start) != 0) return false;
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        children[i] = ::fork();
        if (children[i] == 0) {
            ::close(start[1]);
            char go;
            const bool started = ::read(start[0], &go, 1) == 1;
            ::_exit(started && work(i) ? 0 : 1);
        }
    }
    ::close(start[0]);
    const char go[2] = {'g', 'g'};
    const bool released = ::write(start[1], go, 2) == 2;
    ::close(start[1]);
    bool ok = released;
    for (const pid_t child : children) {
        int status = 0;
        ok = child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
             WEXITSTATUS(status) == 0 && ok;
    }
    return ok;
}

std::string KeyOf(int child, int i) {
    return std::string(child == 0 ? "A" : "B") + std::to_string(i);
}

TEST_F(ProfileFolder, TwoProcessesCreatingTheProfileKeepBothKeys) {
    for (int round = 0; round < 200; ++round) {
        ::unlink(path_.c_str());
        ASSERT_TRUE(InTwoProcesses([&](int child) {
            return platform::WriteProfileValue("PNG", KeyOf(child, 0).c_str(), "1", path_.c_str());
        }));
        ASSERT_EQ(Read("A0"), 1) << "round " << round << ":\n" << Contents();
        ASSERT_EQ(Read("B0"), 1) << "round " << round << ":\n" << Contents();
    }
    EXPECT_EQ(Names().size(), 1u);
}

TEST_F(ProfileFolder, TwoProcessesUpdatingTheProfileKeepEveryKey) {
    constexpr int kKeys = 300;
    Write("[GIF]\r\nQUALITY=7\r\n");
    ASSERT_TRUE(InTwoProcesses([&](int child) {
        for (int i = 0; i < kKeys; ++i) {
            const std::string value = std::to_string(i + 1);
            if (!platform::WriteProfileValue("PNG", KeyOf(child, i).c_str(), value.c_str(),
                                             path_.c_str()))
                return false;
        }
        return true;
    }));
    for (int child = 0; child < 2; ++child)
        for (int i = 0; i < kKeys; ++i)
            ASSERT_EQ(Read(KeyOf(child, i).c_str()), i + 1) << KeyOf(child, i);
    EXPECT_EQ(platform::ReadProfileInt("GIF", "QUALITY", kFallback, path_.c_str()), 7);
    EXPECT_EQ(Names().size(), 1u);
}

}  // namespace
