// A table of objects behind 32-bit handles, as the portable layer hands them
// out for palettes and memory blocks. Handle 0 is never used: it stands for an
// object that could not be made. The host calls the layer from any thread,
// the module's calls included, so each operation holds the table's mutex; an
// object found stays where it is until its own handle is removed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <utility>

#include "layer_allocator.h"

namespace platform::portable {

template <typename Object>
class HandleTable {
public:
    explicit HandleTable(std::uint32_t tag) : next_(tag) {}

    // The new object's handle; 0 when the table has no memory for it (the
    // object is then dropped).
    std::uint32_t Add(Object object) noexcept {
        const std::lock_guard<std::mutex> hold(mutex_);
        try {
            objects_.emplace(next_, std::move(object));
        } catch (const std::bad_alloc&) {
            return 0;
        }
        return next_++;
    }

    Object* Find(std::uint32_t handle) noexcept {
        const std::lock_guard<std::mutex> hold(mutex_);
        auto found = objects_.find(handle);
        return found == objects_.end() ? nullptr : &found->second;
    }

    // Calls `use` with the object (null when there is none) while the mutex is
    // held, for changes to the object that two threads may make at once.
    template <typename Use>
    auto With(std::uint32_t handle, Use use) noexcept {
        const std::lock_guard<std::mutex> hold(mutex_);
        auto found = objects_.find(handle);
        return use(found == objects_.end() ? nullptr : &found->second);
    }

    bool Remove(std::uint32_t handle) noexcept {
        const std::lock_guard<std::mutex> hold(mutex_);
        return objects_.erase(handle) == 1;
    }

private:
    using Entry = std::pair<const std::uint32_t, Object>;

    std::mutex mutex_;
    std::uint32_t next_;
    std::map<std::uint32_t, Object, std::less<std::uint32_t>, LayerAllocator<Entry>> objects_;
};

}  // namespace platform::portable
