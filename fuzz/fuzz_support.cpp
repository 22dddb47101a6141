// The parts of the fuzz support that are the same on every platform.
#include <cstdio>

#include "fuzz_support.h"
#include "platform/cursor.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "plugin/save_settings.h"
#include "resources/resource_ids.h"

namespace fuzz {

std::uintptr_t CurrentCursor() {
    // The platform seam only swaps cursors; putting the same one back right
    // away reads the current one without changing it.
    const platform::CursorHandle current = platform::MakeCursorCurrent(0);
    platform::MakeCursorCurrent(current);
    return current;
}

void UseSaveOptions(int quality, int interlace) {
    // The same place and names the save reads them from. Written every time:
    // parallel fuzzing processes share the one profile beside the program.
    locateProfile();
    char section[kProfileTextSize];
    char key[kProfileTextSize];
    char value[16];
    platform::LoadModuleString(IDS_SECTION_PNG, section, sizeof section);
    platform::LoadModuleString(IDS_KEY_QUALITY, key, sizeof key);
    std::snprintf(value, sizeof value, "%d", quality);
    bool ok = platform::WriteProfileValue(section, key, value, profilePath);
    platform::LoadModuleString(IDS_KEY_INTERLACE, key, sizeof key);
    std::snprintf(value, sizeof value, "%d", interlace);
    ok = platform::WriteProfileValue(section, key, value, profilePath) && ok;
    FUZZ_CHECK(ok);
}

}  // namespace fuzz
