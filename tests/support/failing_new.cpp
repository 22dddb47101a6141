/*
 * Replaces the global operator new and delete with versions over malloc and free that can refuse
 * on demand. RefuseAfter arms a countdown, which every allocation passes through in ShouldRefuse;
 * a refusal becomes bad_alloc, or null in the nothrow forms.
 */
#include "failing_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Allocations to let through before refusing; negative: refuse none.
std::atomic<long> allocationsLeft{-1};
std::atomic<bool> refuseFromThenOn{false};
std::atomic<long> refusals{0};

// After RefuseAfter(2, false) the count goes 2, 1, 0, the third call is refused and sets it to -1,
// and the fourth passes. With true it stays at 0 and refusals go on.
bool ShouldRefuse() {
    const long left = allocationsLeft.load();
    if (left < 0) return false;
    if (left == 0) {
        if (!refuseFromThenOn) allocationsLeft = -1;
        ++refusals;
        return true;
    }
    allocationsLeft = left - 1;
    return false;
}

void* Allocate(std::size_t size) {
    if (ShouldRefuse()) throw std::bad_alloc();
    // malloc(0) may return null, which would pass for exhaustion; operator new owes a non-null
    // pointer even for size 0.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

}  // namespace

namespace failing_new {

void RefuseAfter(long allowed, bool fromThenOn) {
    // Set before the count, because storing the count is what arms the refusal.
    refuseFromThenOn = fromThenOn;
    allocationsLeft = allowed;
}

void RefuseNone() { allocationsLeft = -1; }

long Refusals() { return refusals.load(); }

}  // namespace failing_new

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // An exception leaving a noexcept function would end the program.
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
