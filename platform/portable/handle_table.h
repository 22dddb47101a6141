// A table of objects behind 32-bit handles, as the portable layer hands them
// out for palettes and memory blocks. Handle 0 is never used.
#pragma once

#include <cstdint>
#include <map>

namespace platform::portable {

template <typename Object>
class HandleTable {
public:
    explicit HandleTable(std::uint32_t tag) : next_(tag) {}

    std::uint32_t Add(Object object) {
        const std::uint32_t handle = next_++;
        objects_.emplace(handle, std::move(object));
        return handle;
    }

    Object* Find(std::uint32_t handle) {
        auto found = objects_.find(handle);
        return found == objects_.end() ? nullptr : &found->second;
    }

    bool Remove(std::uint32_t handle) { return objects_.erase(handle) == 1; }

private:
    std::uint32_t next_;
    std::map<std::uint32_t, Object> objects_;
};

}  // namespace platform::portable
