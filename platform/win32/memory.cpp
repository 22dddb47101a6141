// Movable global memory on Windows.
#include <windows.h>

#include "../memory.h"

namespace platform {

namespace {

// The image buffer kept between decodes. Its blocks come from VirtualAlloc,
// whose fresh pages the system commits and zeroes on first touch; a block
// kept is reused without either. Windows gives large pages only to a process
// with the privilege to lock memory, which a host does not hold for its
// format modules, so keeping the block is the one way to spare the commit.
// Calls come under the module lock. The static object's destructor runs when
// the DLL unloads and releases what is kept.
class HeldImageBuffer {
public:
    HeldImageBuffer() = default;
    HeldImageBuffer(const HeldImageBuffer&) = delete;
    HeldImageBuffer& operator=(const HeldImageBuffer&) = delete;
    ~HeldImageBuffer() { Drop(); }

    void* Take(std::size_t bytes) {
        if (kept_ != nullptr && keptBytes_ >= bytes) {
            lent_ = kept_;
            lentBytes_ = keptBytes_;
            kept_ = nullptr;
            return lent_;
        }
        Drop();
        return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }

    void Return(void* buffer, std::size_t bytes) {
        if (buffer == nullptr) return;
        // A block lent from what was kept holds all of its first size.
        const std::size_t held = buffer == lent_ ? lentBytes_ : bytes;
        lent_ = nullptr;
        if (kept_ != nullptr || held > kHeldImageBufferBytes) {
            VirtualFree(buffer, 0, MEM_RELEASE);
            return;
        }
        kept_ = buffer;
        keptBytes_ = held;
    }

private:
    void Drop() {
        if (kept_ != nullptr) VirtualFree(kept_, 0, MEM_RELEASE);
        kept_ = nullptr;
        keptBytes_ = 0;
    }

    void* kept_ = nullptr;
    std::size_t keptBytes_ = 0;
    void* lent_ = nullptr;
    std::size_t lentBytes_ = 0;
};

HeldImageBuffer heldImageBuffer;

}  // namespace

void* TakeImageBuffer(std::size_t bytes) { return heldImageBuffer.Take(bytes); }

void ReturnImageBuffer(void* buffer, std::size_t bytes) { heldImageBuffer.Return(buffer, bytes); }

MemoryHandle AllocateMovable(std::uint32_t bytes) { return GlobalAlloc(GMEM_MOVEABLE, bytes); }

void* LockMemory(MemoryHandle memory) { return GlobalLock(memory); }

void UnlockMemory(MemoryHandle memory) { GlobalUnlock(memory); }

void FreeMemory(MemoryHandle memory) { GlobalFree(memory); }

// The system may round an allocation up, so this can exceed the bytes passed to AllocateMovable;
// it is 0 when GlobalSize fails.
std::uint32_t MemorySize(MemoryHandle memory) {
    return static_cast<std::uint32_t>(GlobalSize(memory));
}

}  // namespace platform
