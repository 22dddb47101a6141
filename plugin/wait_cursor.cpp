/*
 * Swaps the cursor for the length of a scope.
 */
#include "wait_cursor.h"

// The swap itself returns the cursor to restore.
WaitCursor::WaitCursor() : previous_(platform::MakeCursorCurrent(platform::LoadWaitCursor())) {}

WaitCursor::~WaitCursor() { platform::MakeCursorCurrent(previous_); }
