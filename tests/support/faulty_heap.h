// The module's heap in the test build: it counts live blocks, so that a test
// can show nothing leaked, and it can be told to fail the Nth allocation.
//
// It serves three users (platform::HeapUser): the module's own buffers, zlib
// (through the module's allocation hooks) and the portable layer's tables of
// palettes and memory blocks. A failure can be aimed at any mix of them.
#pragma once

#include <cstddef>

namespace test_heap {

// The users an allocation failure counts and hits.
enum Users : unsigned {
    kModule = 1,
    kZlib = 2,
    kPortableLayer = 4,  // nothing on Windows, where the system keeps palettes and blocks
    kEveryUser = kModule | kZlib | kPortableLayer,
};

// Blocks of the module and of zlib allocated and not yet released: every call
// into the module gives back all it took.
std::size_t LiveBlocks();

// Blocks of the portable layer not yet released: they live as long as the
// palettes and memory blocks the host holds.
std::size_t LiveLayerBlocks();

// Makes the allocation `n` calls from now fail (0: the very next one), and
// every later one too when `andAfter` is set. Only allocations of `users`
// count and fail. Reset() ends it.
void FailAllocation(int n, bool andAfter = false, unsigned users = kModule);
void Reset();

// Number of allocations of `users` so far.
int Allocations(unsigned users = kModule);

// The largest number of bytes the module asked for since ForgetLargestRequest().
std::size_t LargestRequest();
void ForgetLargestRequest();

// Fails allocations for as long as the object lives.
class FailingScope {
public:
    explicit FailingScope(int n, bool andAfter = false, unsigned users = kModule) {
        FailAllocation(n, andAfter, users);
    }
    ~FailingScope() { Reset(); }
};

}  // namespace test_heap
