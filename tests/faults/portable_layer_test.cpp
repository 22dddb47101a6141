// The portable layer's palettes and memory blocks when the memory runs out:
// every allocation they make can fail, and each failure gives handle 0, keeps
// nothing and throws nothing, as a failed allocation of the module does.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/memory.h"
#include "platform/palette.h"
#include "reviru32.h"
#include "support/faulty_heap.h"

namespace {

// A pair of make and drop for one kind of object, so that a single loop can test palettes and
// memory blocks alike.
struct LayerCall {
    const char* name;
    std::function<std::uint32_t()> make;  // a handle, 0 on failure
    std::function<void(std::uint32_t)> drop;
};

std::vector<LayerCall> Calls() {
    static const RvPaletteEntry kEntries[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    return {
        {"HostPalette", [] { return rvCreatePalette(kEntries, 3); },
         [](std::uint32_t p) { rvDeletePalette(p); }},
        {"ModulePalette",
         [] {
             // The palette's size depends on its entry count, so it is built in a byte buffer of
             // the computed size. The buffer is gone when make returns; only the handle goes out.
             std::vector<std::uint8_t> storage(platform::LogPaletteBytes(3));
             auto* palette = reinterpret_cast<platform::LogPalette*>(storage.data());
             palette->version = platform::kPaletteVersion;
             palette->entryCount = 3;
             for (int i = 0; i < 3; ++i) palette->entries[i] = {1, 2, 3, 0};
             return platform::CreateLogicalPalette(palette);
         },
         [](std::uint32_t p) { rvDeletePalette(p); }},
        {"MemoryBlock", [] { return platform::AllocateMovable(100); },
         [](std::uint32_t m) { platform::FreeMemory(m); }},
    };
}

TEST(PortableLayerMemory, EveryAllocationCanFailAndGivesHandleZero) {
    for (const LayerCall& call : Calls()) {
        SCOPED_TRACE(call.name);
        const std::size_t live = test_heap::LiveLayerBlocks();
        // A first run without faults counts the allocations, and the loop below then fails them
        // one at a time. The count spans drop too, so drop must not allocate: an extra n would let
        // make succeed and break the check for handle 0.
        const int before = test_heap::Allocations(test_heap::kPortableLayer);
        call.drop(call.make());
        const int count = test_heap::Allocations(test_heap::kPortableLayer) - before;
        // With a count of 0 the loop would not run and the test would pass without showing
        // anything.
        ASSERT_GT(count, 0);
        ASSERT_EQ(test_heap::LiveLayerBlocks(), live);
        for (int n = 0; n < count; ++n) {
            SCOPED_TRACE(n);
            // Starts at a value other than 0, so that the 0 checked below must have come from
            // make.
            std::uint32_t handle = 1;
            {
                test_heap::FailingScope failing(n, false, test_heap::kPortableLayer);
                EXPECT_NO_THROW(handle = call.make());
            }
            EXPECT_EQ(handle, 0u);
            EXPECT_EQ(test_heap::LiveLayerBlocks(), live);
        }
    }
}

}  // namespace
