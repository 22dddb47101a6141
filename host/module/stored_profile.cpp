/*
 * Finds the profile that belongs to a loaded module and reads its two save options.
 * StoredProfilePath picks the place from the module's own path, and ReadStoredOptions takes that
 * path and looks up each key separately, so one missing key leaves the other intact.
 */
#include "module/stored_profile.h"

#include "platform/profile.h"

namespace host {

namespace {

// The key's value, or -1 when it is missing: a stored -1 reads the same with
// either default.
int StoredValue(const std::string& profilePath, const char* key) {
    const char* path = profilePath.c_str();
    const std::int32_t value = platform::ReadProfileInt(kProfileSection, key, -1, path);
    if (value != -1 || platform::ReadProfileInt(kProfileSection, key, -2, path) == -1)
        return static_cast<int>(value);
    return -1;
}

}  // namespace

std::string StoredProfilePath(const ModuleApi& api) {
    const std::string module = LoadedModulePath(api);
    if (platform::IsOnReadOnlyMedium(module.c_str())) return BareProfilePath(kProfileName);
    const std::size_t separator = module.rfind(platform::kDirectorySeparator);
    // /opt/m/libreviru32.so gives /opt/m/RUZEDA.INI: the separator at 6 is kept by the + 1. A path
    // without one gives the bare name.
    return module.substr(0, separator == std::string::npos ? 0 : separator + 1) + kProfileName;
}

StoredOptions ReadStoredOptions(const std::string& profilePath) {
    StoredOptions stored;
    stored.quality = StoredValue(profilePath, kQualityKey);
    stored.interlace = StoredValue(profilePath, kInterlaceKey);
    return stored;
}

}  // namespace host
