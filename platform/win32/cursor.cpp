// The wait cursor on Windows.
#include <windows.h>

#include "../cursor.h"

namespace platform {

CursorHandle LoadWaitCursor() {
    return reinterpret_cast<CursorHandle>(LoadCursorA(nullptr, IDC_WAIT));
}

CursorHandle MakeCursorCurrent(CursorHandle cursor) {
    return reinterpret_cast<CursorHandle>(SetCursor(reinterpret_cast<HCURSOR>(cursor)));
}

}  // namespace platform
