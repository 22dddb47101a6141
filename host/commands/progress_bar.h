// A progress bar on standard error, driven by the module's WaitingCallback.
// It draws only when standard error is a terminal, so that logs and pipes
// get nothing but the messages.
#pragma once

#include <string>

#include "reviru32.h"

namespace host {

// Names the file being worked on; the next callback draws a fresh bar.
void BeginProgressBar(const std::string& label);

// Clears the bar's line, if one was drawn.
void EndProgressBar();

// The callback to install with fioSetWaitingCallback.
int32_t RV_API DrawProgress(int32_t start, int32_t end, int32_t current);

}  // namespace host
