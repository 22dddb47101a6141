// A thousand loads and unloads of the built module, bare and with a decode
// and a save in each, leave the process's committed memory and its handles
// where they were: nothing of the module or of its run-time outlives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/png_writer.h"
#include "support/temp_file.h"
#include "unload_cycles.h"

namespace unload_cycles {
namespace {

namespace pw = png_writer;

constexpr int kWarmUpCycles = 20;
constexpr int kCycles = 1000;
// Far below a page or a handle a cycle, far above what the process's own
// heap and the system's caches move by: one leaked block or handle a cycle
// shows at once.
constexpr std::uint64_t kMemorySlack = 256 * 1024;
constexpr std::uint64_t kHandleSlack = 16;

struct Case {
    const char* name;
    bool decodeAndSave;
};

class UnloadCycles : public ::testing::TestWithParam<Case> {
protected:
    // One load, the work of the case, one unload; false when any of it failed.
    bool Cycle(const test_file::TempFile& png) {
        const Module module = Load();
        if (module.library == nullptr) return false;
        bool done = true;
        if (GetParam().decodeAndSave) done = DecodeAndSave(module, png);
        Unload(module);
        return done;
    }

    static bool DecodeAndSave(const Module& module, const test_file::TempFile& png) {
        if (module.readHeader == nullptr || module.readDib == nullptr ||
            module.saveHeader == nullptr || module.saveDib == nullptr)
            return false;
        ImageHeader header{};
        if (module.readHeader(png.Handle(), &header, 0) != 1) return false;
        std::vector<std::uint8_t> pixels(std::size_t{header.bytesPerLine} *
                                         static_cast<std::size_t>(header.height));
        ImageBuffer buffer{};
        buffer.storage = storagePointer;
        buffer.bits = pixels.data();
        test_file::TempFile out;
        return module.readDib(png.Handle(), &buffer, 0) == 1 &&
               module.saveHeader(0, &header, 0, 0) == 1 &&
               module.saveDib(out.Handle(), &buffer, 0) == 1 && !out.Contents().empty();
    }
};

TEST_P(UnloadCycles, LeaveMemoryAndHandlesAsTheyWere) {
    const test_file::TempFile png(pw::EncodeFile(pw::RandomImage(40, 30, 8, 2, 9), false, 9));
    int failed = 0;
    for (int cycle = 0; cycle < kWarmUpCycles; ++cycle) failed += !Cycle(png);
    ASSERT_EQ(failed, 0);
    const Footprint before = Measure();
    for (int cycle = 0; cycle < kCycles; ++cycle) failed += !Cycle(png);
    const Footprint after = Measure();
    EXPECT_EQ(failed, 0) << "of " << kCycles << " cycles";
    EXPECT_FALSE(StillLoaded());
    if (CountsMemory()) {
        EXPECT_LE(after.committedBytes, before.committedBytes + kMemorySlack)
            << "from " << before.committedBytes << " to " << after.committedBytes << " bytes";
    }
    EXPECT_LE(after.handles, before.handles + kHandleSlack)
        << "from " << before.handles << " to " << after.handles << " handles";
}

INSTANTIATE_TEST_SUITE_P(Cycles, UnloadCycles,
                         ::testing::Values(Case{"bare", false}, Case{"decodeAndSave", true}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace unload_cycles
