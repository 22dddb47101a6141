// The portable profile when C++ allocations fail: every allocation of a read,
// a write into an existing profile and the creation of a new one is failed in
// turn, once and from then on. Nothing may escape: a read gives the fallback
// or the stored value, a write reports failure and leaves the file as it was,
// or succeeds in full, and no temporary file stays behind.
//
// This program replaces the global allocation functions, so it holds only
// these tests.
#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "support/failing_new.h"

namespace {

class ProfileAllocation : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/profile-alloc-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        path_ = folder_ + "/RUZEDA.INI";
    }
    void TearDown() override {
        failing_new::RefuseNone();
        for (const std::string& name : Names()) ::unlink((folder_ + "/" + name).c_str());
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
    void Write(const std::string& text) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::string Contents() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs `call` with the Nth allocation failing, for every N until a run
    // meets no failure, each after `prepare`; `check` judges each run. Gives
    // the number of runs that failed an allocation.
    template <typename Prepare, typename Call, typename Check>
    long Sweep(bool fromThenOn, const Prepare& prepare, const Call& call, const Check& check) {
        long failedRuns = 0;
        for (long n = 0;; ++n) {
            prepare();
            const long before = failing_new::Refusals();
            failing_new::RefuseAfter(n, fromThenOn);
            auto result = call();
            failing_new::RefuseNone();
            const bool failedOne = failing_new::Refusals() != before;
            check(result, n);
            if (::testing::Test::HasFatalFailure()) return failedRuns;
            if (!failedOne) return failedRuns;
            ++failedRuns;
        }
    }

    std::string folder_, path_;
};

const std::string kShared =
    "[GIF]\r\nQUALITY=7\r\n[PNG]\r\nINTERLACE=1\r\nQUALITY=2\r\n[JPEG]\r\nQ=75\r\n";

TEST_F(ProfileAllocation, ReadGivesTheFallbackOrTheValue) {
    Write(kShared);
    for (const bool fromThenOn : {false, true}) {
        const long runs = Sweep(
            fromThenOn, [] {},
            [&] { return platform::ReadProfileInt("PNG", "QUALITY", 77, path_.c_str()); },
            [&](std::int32_t value, long n) {
                EXPECT_TRUE(value == 77 || value == 2) << "allocation " << n << ": " << value;
            });
        EXPECT_GT(runs, 0);
    }
}

TEST_F(ProfileAllocation, UpdateFailsWholeOrSucceedsWhole) {
    const std::string after =
        "[GIF]\r\nQUALITY=7\r\n[PNG]\r\nINTERLACE=1\r\nQUALITY=1\r\n[JPEG]\r\nQ=75\r\n";
    for (const bool fromThenOn : {false, true}) {
        const long runs = Sweep(
            fromThenOn, [&] { Write(kShared); },
            [&] { return platform::WriteProfileValue("PNG", "QUALITY", "1", path_.c_str()); },
            [&](bool stored, long n) {
                EXPECT_EQ(Contents(), stored ? after : kShared) << "allocation " << n;
                EXPECT_EQ(Names().size(), 1u) << "allocation " << n;
            });
        EXPECT_GT(runs, 0);
    }
}

TEST_F(ProfileAllocation, CreationFailsWholeOrSucceedsWhole) {
    for (const bool fromThenOn : {false, true}) {
        const long runs = Sweep(
            fromThenOn, [&] { ::unlink(path_.c_str()); },
            [&] { return platform::WriteProfileValue("PNG", "QUALITY", "1", path_.c_str()); },
            [&](bool stored, long n) {
                if (stored) {
                    EXPECT_EQ(Contents(), "[PNG]\nQUALITY=1\n") << "allocation " << n;
                    EXPECT_EQ(Names().size(), 1u) << "allocation " << n;
                } else {
                    EXPECT_TRUE(Names().empty()) << "allocation " << n;
                }
            });
        EXPECT_GT(runs, 0);
    }
}

TEST_F(ProfileAllocation, LocatingTheProfileNeverThrows) {
    char path[260];
    for (const bool fromThenOn : {false, true}) {
        Sweep(
            fromThenOn, [] {}, [&] { return platform::ModuleFileName(path, sizeof path); },
            [&](std::uint32_t length, long n) {
                EXPECT_TRUE(length == 0 || path[0] == '/') << "allocation " << n;
            });
        Sweep(
            fromThenOn, [] {}, [&] { return platform::IsOnReadOnlyMedium(path_.c_str()); },
            [](bool, long) {});
    }
}

}  // namespace
