// The wait cursor of the two long operations: shown when the object is made,
// the cursor it replaced made current again when it goes. Each operation
// keeps the cursor it found, so nothing module-wide is left to race on.
#pragma once

#include "../platform/cursor.h"

class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    platform::CursorHandle previous_;
};
