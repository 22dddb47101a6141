/*
 * Backs the module's heap calls with malloc and free while counting them and refusing those a test
 * has marked. HeapAllocate counts a request before asking Refuses, so a refused one shows in
 * Allocations but never in the live counts. The state is global and outlives a test, so an armed
 * failure stays until Reset.
 */
#include "faulty_heap.h"

#include <cstdlib>

#include "platform/memory.h"

namespace {

std::size_t liveBlocks = 0;
std::size_t liveLayerBlocks = 0;
int allocations[3] = {0, 0, 0};  // by user
std::size_t largestRequest = 0;
int failAt = -1;
bool failAfter = false;
unsigned failUsers = 0;
int armedCalls = 0;  // allocations of failUsers since FailAllocation

unsigned UserBit(platform::HeapUser user) { return 1u << static_cast<unsigned>(user); }

bool Refuses(platform::HeapUser user) {
    // Calls of other users do not advance the count: with n = 1 for kModule, a zlib call between
    // two module calls changes nothing, and the second module call fails.
    if (failAt < 0 || (failUsers & UserBit(user)) == 0) return false;
    const int call = armedCalls++;
    return call == failAt || (failAfter && call > failAt);
}

std::size_t& LiveCount(platform::HeapUser user) {
    return user == platform::HeapUser::PortableLayer ? liveLayerBlocks : liveBlocks;
}

}  // namespace

namespace test_heap {

std::size_t LiveBlocks() { return liveBlocks; }

std::size_t LiveLayerBlocks() { return liveLayerBlocks; }

void FailAllocation(int n, bool andAfter, unsigned users) {
    failAt = n;
    failAfter = andAfter;
    failUsers = users;
    armedCalls = 0;
}

void Reset() {
    failAt = -1;
    failAfter = false;
    failUsers = 0;
}

int Allocations(unsigned users) {
    int total = 0;
    for (unsigned user = 0; user < 3; ++user)
        if ((users & (1u << user)) != 0) total += allocations[user];
    return total;
}

std::size_t LargestRequest() { return largestRequest; }

void ForgetLargestRequest() { largestRequest = 0; }

}  // namespace test_heap

namespace platform {

void* HeapAllocate(std::size_t bytes, HeapUser user) {
    ++allocations[static_cast<unsigned>(user)];
    if (user == HeapUser::Module && bytes > largestRequest) largestRequest = bytes;
    if (Refuses(user)) return nullptr;
    // malloc(0) may return null, which the caller would take for a failure.
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block != nullptr) ++LiveCount(user);
    return block;
}

void HeapRelease(void* block, HeapUser user) {
    if (block == nullptr) return;
    // The user must be the one given at allocation, since the block holds no record of it.
    --LiveCount(user);
    std::free(block);
}

}  // namespace platform
