// Progress reporting to the host's WaitingCallback.
//
// Within one operation the host sees a first call whose current equals start,
// any number of steps, and a last call whose current equals end, all with the
// same range; the last call also uninstalls the callback, so the host installs
// it again before the next operation it wants to hear about. The callback's
// result never changes what the module does.
#pragma once

#include <cstdint>

// Records the range (always) and reports (start, end, start).
void beginProgress(std::int32_t start, std::int32_t end);

// Reports (rangeStart, rangeEnd, current).
void stepProgress(std::int32_t current);

// Reports (rangeStart, rangeEnd, rangeEnd) and uninstalls the callback.
void endProgress();
