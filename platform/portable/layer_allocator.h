// The allocator of the portable layer's containers: their memory comes from
// the module's heap, like every other buffer of the module, so that it runs
// out where the module's does and a test can make it fail. A refusal throws
// std::bad_alloc, as containers require; the layer catches it at each of its
// entry points and gives the result of a failed allocation instead.
#pragma once

#include <cstddef>
#include <new>

#include "../memory.h"

namespace platform::portable {

template <typename T>
class LayerAllocator {
public:
    using value_type = T;

    LayerAllocator() = default;
    template <typename U>
    LayerAllocator(const LayerAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        void* block = HeapAllocate(count * sizeof(T), HeapUser::PortableLayer);
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }

    void deallocate(T* block, std::size_t) noexcept { HeapRelease(block, HeapUser::PortableLayer); }

    template <typename U>
    bool operator==(const LayerAllocator<U>&) const noexcept {
        return true;
    }
    template <typename U>
    bool operator!=(const LayerAllocator<U>&) const noexcept {
        return false;
    }
};

}  // namespace platform::portable
