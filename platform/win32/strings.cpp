// String resources on Windows: the DLL's own string table.
#include <windows.h>

#include "../module_instance.h"
#include "../strings.h"

namespace platform {

int LoadModuleString(unsigned id, char* buffer, int size) {
    return LoadStringA(static_cast<HINSTANCE>(platform::ModuleInstance()), id, buffer, size);
}

}  // namespace platform
