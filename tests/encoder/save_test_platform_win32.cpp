// Windows: the program's path from the system, no write limit, and the
// module's instance handle: a test program has no DllMain call, and the
// module's string resources are linked into the program itself.
#include <windows.h>

#include "platform/module_instance.h"
#include "save_test_platform.h"

namespace {

const bool instanceSet = [] {
    platform::KeepModuleInstance(GetModuleHandleA(nullptr));
    return true;
}();

}  // namespace

namespace save_platform {

std::string ProgramDirectory() {
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string program(path, length);
    return program.substr(0, program.rfind('\\') + 1);
}

bool RunWithFileSizeLimit(std::uint64_t, const std::function<Outcome()>&, Outcome*) {
    return false;
}

}  // namespace save_platform
