// The module's heap in the test build: it counts live blocks, so that a test
// can show nothing leaked, and it can be told to fail the Nth allocation.
#pragma once

#include <cstddef>

namespace test_heap {

// Number of blocks allocated and not yet released.
std::size_t LiveBlocks();

// Makes the allocation `n` calls from now fail (0: the very next one), and
// every later one too when `andAfter` is set. Reset() ends it.
void FailAllocation(int n, bool andAfter = false);
void Reset();

// Number of allocations since the last Reset().
int Allocations();

// The largest number of bytes asked for since ForgetLargestRequest().
std::size_t LargestRequest();
void ForgetLargestRequest();

// Fails allocations for as long as the object lives.
class FailingScope {
public:
    explicit FailingScope(int n, bool andAfter = false) { FailAllocation(n, andAfter); }
    ~FailingScope() { Reset(); }
};

}  // namespace test_heap
