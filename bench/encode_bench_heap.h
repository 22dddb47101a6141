// The counting heap of the encoding benchmark (encode_bench_heap.cpp).
#pragma once

#include <cstddef>

namespace encode_bench {

// The peak of the module's heap since the last ForgetHeapPeak, in bytes.
void ForgetHeapPeak();
std::size_t HeapPeak();
std::size_t HeapInUse();

}  // namespace encode_bench
