// The profile file on Windows: the system's own profile services.
#include <windows.h>

#include "../../plugin/module_state.h"
#include "../profile.h"

namespace platform {

const char kDirectorySeparator = '\\';

std::uint32_t ModuleFileName(char* buffer, std::uint32_t size) {
    if (buffer == nullptr || size == 0) return 0;
    const DWORD length =
        GetModuleFileNameA(static_cast<HMODULE>(moduleInstance), buffer, static_cast<DWORD>(size));
    // Older systems leave a cut path unterminated; a failure leaves no path.
    buffer[size - 1] = '\0';
    if (length == 0) buffer[0] = '\0';
    return length;
}

bool IsOnReadOnlyMedium(const char* path) {
    // The drive's root, such as E:\ for a module on drive E; a network path
    // gives no drive root and so no CD-ROM.
    char root[32] = {};
    for (int i = 0; i < 3 && path[i] != '\0'; ++i) root[i] = path[i];
    return GetDriveTypeA(root) == DRIVE_CDROM;
}

std::int32_t ReadProfileInt(const char* section, const char* key, std::int32_t defaultValue,
                            const char* path) {
    return static_cast<std::int32_t>(GetPrivateProfileIntA(section, key, defaultValue, path));
}

bool WriteProfileValue(const char* section, const char* key, const char* value, const char* path) {
    // A null key or value would delete a section or a key.
    if (section == nullptr || key == nullptr || value == nullptr || path == nullptr) return false;
    return WritePrivateProfileStringA(section, key, value, path) != FALSE;
}

}  // namespace platform
