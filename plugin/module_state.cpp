#include "module_state.h"

void* moduleInstance = nullptr;
platform::CursorHandle savedCursor = 0;

WaitingCallback installedCallback = nullptr;
std::int32_t rangeStart = 0;
std::int32_t rangeEnd = 0;

std::int32_t resolutionX = 0;
std::int32_t resolutionY = 0;

z_stream zStream{};
