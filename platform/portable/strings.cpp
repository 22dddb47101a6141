// String resources of the portable build: the module's string table.
#include <cstring>

#include "../../resources/string_table.h"
#include "../strings.h"

namespace platform {

int LoadModuleString(unsigned id, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    // Emptied before the search, so an unknown id leaves an empty string behind the 0 returned.
    buffer[0] = '\0';
    for (unsigned i = 0; i < kStringTableSize; ++i) {
        if (kStringTable[i].id != id) continue;
        const int length = static_cast<int>(std::strlen(kStringTable[i].text));
        // Keeps one byte for the zero: a text of 7 bytes with `size` 5 gives 4 copied, and 4 is
        // returned, not 7.
        const int copied = length < size ? length : size - 1;
        std::memcpy(buffer, kStringTable[i].text, static_cast<std::size_t>(copied));
        buffer[copied] = '\0';
        return copied;
    }
    return 0;
}

}  // namespace platform
