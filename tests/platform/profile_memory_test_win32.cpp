// The Windows profile at a path of MAX_PATH characters or more, which the
// module reaches through buffers from its heap: with each of those
// allocations refused in turn, a read says it failed rather than give the
// default as if the key were missing, and a write fails; with none refused
// the stored value comes back.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/profile.h"
#include "support/faulty_heap.h"

namespace {

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A folder tree deeper than MAX_PATH under the temporary folder, removed
// with the profile in it at the end.
class LongFolder {
public:
    LongFolder() {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        std::string path =
            std::string(temp) + "reviru-long-" + std::to_string(GetCurrentProcessId());
        for (int level = 0; level < 6; ++level) {
            CreateDirectoryW(Wide("\\\\?\\" + path).c_str(), nullptr);
            folders_.push_back(path);
            path += "\\" + std::string(48, static_cast<char>('a' + level));
        }
        CreateDirectoryW(Wide("\\\\?\\" + path).c_str(), nullptr);
        folders_.push_back(path);
        profile_ = path + "\\RUZEDA.INI";
    }
    ~LongFolder() {
        DeleteFileW(Wide("\\\\?\\" + profile_).c_str());
        for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder)
            RemoveDirectoryW(Wide("\\\\?\\" + *folder).c_str());
    }
    const std::string& Profile() const { return profile_; }

private:
    std::vector<std::string> folders_;
    std::string profile_;
};

TEST(LongProfilePath, RefusedMemoryFailsTheReadInsteadOfGivingTheDefault) {
    const LongFolder folder;
    const char* path = folder.Profile().c_str();
    ASSERT_GE(folder.Profile().size(), std::size_t{MAX_PATH});
    ASSERT_TRUE(platform::WriteProfileValue("PNG", "QUALITY", "1", path));

    int refused = 0;
    for (int n = 0;; ++n) {
        const int before = test_heap::Allocations();
        std::int32_t value = -7;
        bool read = false;
        {
            const test_heap::FailingScope failing(n);
            read = platform::ReadProfileSetting("PNG", "QUALITY", 0, path, &value);
        }
        if (test_heap::Allocations() - before <= n) {  // the n-th allocation never came
            EXPECT_TRUE(read);
            EXPECT_EQ(value, 1);
            break;
        }
        ++refused;
        EXPECT_FALSE(read) << "allocation " << n;
        const test_heap::FailingScope failing(n);
        EXPECT_FALSE(platform::WriteProfileValue("PNG", "QUALITY", "2", path))
            << "allocation " << n;
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(platform::ReadProfileInt("PNG", "QUALITY", 0, path), 1);
}

}  // namespace
