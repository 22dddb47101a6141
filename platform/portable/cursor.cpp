// The cursor of the portable layer: a current-cursor value that hosts can
// read and set from any thread. A change is one exchange and a query one
// load, so a query never changes the cursor, and the cursor a pixel
// operation puts back is the one it found.
#include <atomic>

#include "../cursor.h"
#include "reviru32.h"

namespace platform {

namespace {
std::atomic<CursorHandle> currentCursor{rvCursorArrow};
}

CursorHandle LoadWaitCursor() { return rvCursorWait; }

CursorHandle MakeCursorCurrent(CursorHandle cursor) { return currentCursor.exchange(cursor); }

}  // namespace platform

extern "C" {

uint32_t rvCurrentCursor(void) { return static_cast<uint32_t>(platform::currentCursor.load()); }

void rvSetCurrentCursor(uint32_t cursor) { platform::MakeCursorCurrent(cursor); }

}  // extern "C"
