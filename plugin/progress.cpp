#include "progress.h"

#include "module_call.h"
#include "module_state.h"

void beginProgress(std::int32_t start, std::int32_t end) {
    rangeStart = start;
    rangeEnd = end;
    if (installedCallback != nullptr) installedCallback(start, end, start);
}

void stepProgress(std::int32_t current) {
    if (installedCallback != nullptr) installedCallback(rangeStart, rangeEnd, current);
}

void endProgress() {
    if (installedCallback == nullptr) return;
    installedCallback(rangeStart, rangeEnd, rangeEnd);
    installedCallback = nullptr;
}

extern "C" void RV_CDECL fioSetWaitingCallback(WaitingCallback callback) {
    // From inside the callback itself the operation in progress keeps the
    // callback it started with.
    const ModuleCall call;
    if (call.entered()) installedCallback = callback;
}
