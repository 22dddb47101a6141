#include "files/temporaries.h"

#include <csignal>
#include <cstring>

#include "platform/host_platform.h"

namespace host {

namespace {

// Fixed storage: the handler may neither allocate nor take a lock. The table
// is changed only with the interrupt held, so the handler never sees half an
// entry.
struct Slot {
    volatile std::sig_atomic_t used = 0;
    bool directory = false;
    bool keep = false;
    char path[4096] = {};
    char message[8192] = {};
};
Slot slots[8];

constexpr int kSlots = static_cast<int>(sizeof slots / sizeof slots[0]);

// In the reverse order of creation: a folder's files go before the folder.
void RemoveAll() {
    for (int i = kSlots - 1; i >= 0; --i) {
        if (!slots[i].used) continue;
        if (slots[i].keep)
            SayNow(slots[i].message);
        else
            RemovePathNow(slots[i].path, slots[i].directory);
        slots[i].used = 0;
    }
}

}  // namespace

void RemoveTemporariesOnInterrupt() { OnInterrupt(RemoveAll); }

int RememberTemporary(const std::string& path, bool directory) {
    if (path.size() >= sizeof slots[0].path) return -1;
    InterruptsHeld held;
    for (int i = 0; i < kSlots; ++i) {
        if (slots[i].used) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].directory = directory;
        slots[i].keep = false;
        slots[i].used = 1;
        return i;
    }
    return -1;
}

void KeepTemporaryOnInterrupt(int slot, const std::string& message) {
    if (slot < 0) return;
    const std::string line = message.substr(0, sizeof slots[0].message - 2) + "\n";
    InterruptsHeld held;
    std::memcpy(slots[slot].message, line.c_str(), line.size() + 1);
    slots[slot].keep = true;
}

void ForgetTemporary(int slot) {
    if (slot < 0) return;
    InterruptsHeld held;
    slots[slot].used = 0;
}

}  // namespace host
