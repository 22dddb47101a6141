// A bare profile name lies in the Windows folder, where the system's profile
// functions look for it.
#include <windows.h>

#include "module/stored_profile.h"

namespace host {

std::string BareProfilePath(const std::string& name) {
    wchar_t folder[MAX_PATH + 1] = {};
    const UINT units = GetWindowsDirectoryW(folder, MAX_PATH + 1);
    if (units == 0 || units > MAX_PATH) return name;
    char utf8[4 * MAX_PATH + 4] = {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, folder, static_cast<int>(units), utf8,
                                          static_cast<int>(sizeof utf8), nullptr, nullptr);
    if (bytes <= 0) return name;
    return std::string(utf8, static_cast<std::size_t>(bytes)) + "\\" + name;
}

}  // namespace host
