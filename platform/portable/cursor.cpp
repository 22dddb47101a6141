// The cursor of the portable layer: a current-cursor value that hosts can read.
#include "../cursor.h"
#include "reviru32.h"

namespace platform {

namespace {
CursorHandle currentCursor = rvCursorArrow;
}

CursorHandle LoadWaitCursor() { return rvCursorWait; }

CursorHandle MakeCursorCurrent(CursorHandle cursor) {
    const CursorHandle previous = currentCursor;
    currentCursor = cursor;
    return previous;
}

}  // namespace platform

extern "C" {

uint32_t rvCurrentCursor(void) {
    const platform::CursorHandle current = platform::MakeCursorCurrent(0);
    platform::MakeCursorCurrent(current);
    return static_cast<uint32_t>(current);
}

void rvSetCurrentCursor(uint32_t cursor) { platform::MakeCursorCurrent(cursor); }

}  // extern "C"
