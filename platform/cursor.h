// The mouse cursor that the two long operations change while they run.
#pragma once

#include <cstdint>

namespace platform {

using CursorHandle = std::uintptr_t;

// The system's wait cursor.
CursorHandle LoadWaitCursor();

// Makes `cursor` current and returns the cursor that was current before.
CursorHandle MakeCursorCurrent(CursorHandle cursor);

}  // namespace platform
