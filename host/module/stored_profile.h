// The profile of the loaded module: where it lies and the save options it
// holds, found and read by the module's own profile code (platform/profile.h,
// compiled into the host), so that every form the module reads (byte-order
// marks, any line ends, the read-only medium, $HOME) reads the same here.
#pragma once

#include <string>

#include "module/module_api.h"

namespace host {

// The module's section and keys, as its string resources name them.
constexpr const char kProfileName[] = "RUZEDA.INI";
constexpr const char kProfileSection[] = "PNG";
constexpr const char kQualityKey[] = "QUALITY";
constexpr const char kInterlaceKey[] = "INTERLACE";

// The options a profile holds; -1 for a key that is missing.
struct StoredOptions {
    int quality = -1;
    int interlace = -1;
};

// Where the loaded module keeps its profile: beside itself, or, when it lies
// on a read-only medium (on Linux also a folder the user may not write), by
// the bare name in the system's default place for it.
std::string StoredProfilePath(const ModuleApi& api);

StoredOptions ReadStoredOptions(const std::string& profilePath);

// The place of a profile that goes by its bare `name`: the user's home on
// POSIX, the Windows folder on Windows (one file per system).
std::string BareProfilePath(const std::string& name);

}  // namespace host
