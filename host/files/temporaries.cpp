#include "files/temporaries.h"

#include <csignal>
#include <cstring>

#include "platform/host_platform.h"

namespace host {

namespace {

// Fixed storage: the handler may neither allocate nor take a lock.
struct Slot {
    volatile std::sig_atomic_t used = 0;
    bool directory = false;
    char path[4096] = {};
};
Slot slots[8];

// In the reverse order of creation: a folder's files go before the folder.
void RemoveAll() {
    for (int i = static_cast<int>(sizeof slots / sizeof slots[0]) - 1; i >= 0; --i)
        if (slots[i].used) {
            RemovePathNow(slots[i].path, slots[i].directory);
            slots[i].used = 0;
        }
}

}  // namespace

void RemoveTemporariesOnInterrupt() { OnInterrupt(RemoveAll); }

int RememberTemporary(const std::string& path, bool directory) {
    if (path.size() >= sizeof slots[0].path) return -1;
    for (int i = 0; i < static_cast<int>(sizeof slots / sizeof slots[0]); ++i) {
        if (slots[i].used) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].directory = directory;
        slots[i].used = 1;
        return i;
    }
    return -1;
}

void ForgetTemporary(int slot) {
    if (slot >= 0) slots[slot].used = 0;
}

}  // namespace host
