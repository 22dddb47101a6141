/*
 * Keeps the replaced cursor in savedCursor, outside the object, until the destructor runs.
 */
#include "wait_cursor.h"

#include "../platform/cursor.h"
#include "module_state.h"

WaitCursor::WaitCursor() { savedCursor = platform::MakeCursorCurrent(platform::LoadWaitCursor()); }

WaitCursor::~WaitCursor() { platform::MakeCursorCurrent(savedCursor); }
