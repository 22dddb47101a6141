// The module's string resources.
#pragma once

namespace platform {

// Copies string resource `id` into `buffer` of `size` characters, cut to fit
// and zero-terminated; returns its length, 0 when there is no such string.
int LoadModuleString(unsigned id, char* buffer, int size);

}  // namespace platform
