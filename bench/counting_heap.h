// The module's heap in the benchmarks linked from the module's objects: the
// C run-time heap, with the bytes in use counted so that a benchmark can
// report the peak of one operation (counting_heap.cpp).
#pragma once

#include <cstddef>

namespace counting_heap {

// Whether zlib's blocks (its own state, about 268 KB for deflate) are counted
// from now on; they are unless told otherwise. A block is given back with the
// count it was taken with, so this may change at any time.
void CountZlibBlocks(bool counted);

// The peak of the heap since the last ForgetPeak, and the bytes in use now.
void ForgetPeak();
std::size_t Peak();
std::size_t InUse();

}  // namespace counting_heap
