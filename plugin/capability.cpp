// The capability record and the two option queries.
#include <cstring>

#include "reviru32.h"

namespace {

// Byte for byte what the host expects; the numeric fields are the host's to
// interpret.
const CapabilityRecord kCapability = {
    {'P', 'N', 'G', '\0'},
    0,
    1,
    1,
    0,
    1,
    {'?', 'r', 'e', 'v', 'i', 'r', 'u', '3', '2', '.', 'd', 'l', 'l', '\0'},
    2,
    922};

}  // namespace

extern "C" {

int32_t RV_API fioGetCap(void* record) {
    if (record != nullptr) std::memcpy(record, &kCapability, sizeof kCapability);
    return 1;
}

int32_t RV_API fioNeedReadOption(void) { return 0; }

int32_t RV_API fioNeedSaveOption(void) { return 1; }

}  // extern "C"
