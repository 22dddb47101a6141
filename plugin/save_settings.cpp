#include "save_settings.h"

#include <cstring>

#include "../platform/profile.h"
#include "../platform/strings.h"
#include "../resources/resource_ids.h"

std::int32_t qualitySetting = 0;
std::int32_t interlaceSetting = 0;

char profilePath[kProfilePathSize] = {};
char sectionName[kProfileTextSize] = {};
char keyName[kProfileTextSize] = {};

namespace {

// The bare name: the platform's profile service looks for it in its default
// place.
bool UseBareName() {
    platform::LoadModuleString(IDS_PROFILE_NAME, profilePath, kProfilePathSize);
    return true;
}

}  // namespace

bool locateProfile() {
    bool outOfMemory = false;
    const std::uint32_t length =
        platform::ModuleFileName(profilePath, kProfilePathSize, &outOfMemory);
    // The module's folder is there but could not be named: any other place
    // would be some other profile.
    if (outOfMemory) return false;
    if (length == 0 || platform::IsOnReadOnlyMedium(profilePath)) return UseBareName();
    // The buffer holds any path the system names, so neither a cut path nor
    // a directory without room for the name is met; should one be, the
    // profile goes by its bare name rather than run past the buffer.
    if (length >= static_cast<std::uint32_t>(kProfilePathSize)) return UseBareName();

    char* separator = std::strrchr(profilePath, platform::kDirectorySeparator);
    const std::size_t directoryLength =
        separator == nullptr ? 0 : static_cast<std::size_t>(separator + 1 - profilePath);
    char fileName[kProfileTextSize];
    const int nameLength = platform::LoadModuleString(IDS_PROFILE_NAME, fileName, kProfileTextSize);
    if (directoryLength + static_cast<std::size_t>(nameLength) >= kProfilePathSize)
        return UseBareName();
    std::memcpy(profilePath + directoryLength, fileName, static_cast<std::size_t>(nameLength) + 1);
    return true;
}

bool loadSaveOptions() {
    platform::LoadModuleString(IDS_SECTION_PNG, sectionName, kProfileTextSize);
    if (!locateProfile()) return false;
    platform::LoadModuleString(IDS_KEY_INTERLACE, keyName, kProfileTextSize);
    std::int32_t interlace = 0;
    if (!platform::ReadProfileSetting(sectionName, keyName, 0, profilePath, &interlace))
        return false;
    platform::LoadModuleString(IDS_KEY_QUALITY, keyName, kProfileTextSize);
    std::int32_t quality = 0;
    if (!platform::ReadProfileSetting(sectionName, keyName, 0, profilePath, &quality)) return false;
    interlaceSetting = interlace;
    qualitySetting = quality;
    return true;
}
