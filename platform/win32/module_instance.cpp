/*
 * Hands the instance handle from DllMain to later callers.
 */
#include "../module_instance.h"

namespace platform {

namespace {
// Null until KeepModuleInstance runs.
void* instance = nullptr;
}

void KeepModuleInstance(void* moduleInstance) { instance = moduleInstance; }

void* ModuleInstance() { return instance; }

}  // namespace platform
