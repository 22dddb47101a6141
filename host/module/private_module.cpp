/*
 * Builds a throwaway copy of the module whose own profile carries the options of one run. Load
 * opens the given module just long enough to learn its file and stored options, then writes the
 * copy and a merged profile into a private folder and loads the copy. Keep records each path both
 * here and in the list of temporaries, and the destructor undoes it all, also after a Load that
 * failed halfway.
 */
#include "module/private_module.h"

#include <vector>

#include "files/temporaries.h"
#include "module/stored_profile.h"
#include "platform/host_platform.h"

namespace host {

namespace {

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A failed write leaves a partial file behind; the caller has kept its path beforehand, so the
// destructor removes it.
bool WriteNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                  std::string& error) {
    RvFile file{};
    if (!CreateNewFile(path, file, error)) return false;
    const bool written = WriteAll(file, bytes, error);
    CloseFile(file);
    return written;
}

}  // namespace

// ProfileText(80, -1) gives the section line and QUALITY=80; 0 is a value and is written.
std::string ProfileText(int quality, int interlace) {
    std::string text = std::string("[") + kProfileSection + "]\r\n";
    if (quality >= 0) text += kQualityKey + ("=" + std::to_string(quality)) + "\r\n";
    if (interlace >= 0) text += kInterlaceKey + ("=" + std::to_string(interlace)) + "\r\n";
    return text;
}

PrivateModule::~PrivateModule() {
    // Unloading comes first because Windows refuses to delete a DLL in use.
    if (api_ != nullptr) UnloadModule(*api_);
    // Backwards, so the files go before the folder at index 0, which must be empty to be removed.
    for (int i = kept_ - 1; i >= 0; --i) {
        RemovePathNow(paths_[i].c_str(), i == 0);
        ForgetTemporary(slots_[i]);
    }
}

// The arrays have room for the three paths of one Load, so call Load once per object. The constant
// true lets Keep stand in the && chain there.
bool PrivateModule::Keep(const std::string& path, bool directory) {
    paths_[kept_] = path;
    slots_[kept_] = RememberTemporary(path, directory);
    ++kept_;
    return true;
}

bool PrivateModule::Load(const std::string& modulePath, int quality, int interlace, ModuleApi& api,
                         std::string& error) {
    // The stored options and the module's own file, as the module sees them.
    ModuleApi original;
    if (!LoadModule(modulePath, original, error)) return false;
    const std::string moduleFile = LoadedModulePath(original);
    const StoredOptions stored = ReadStoredOptions(StoredProfilePath(original));
    UnloadModule(original);

    std::vector<std::uint8_t> module;
    std::string folder, reason;
    if (!ReadWholeFile(moduleFile, module, reason)) {
        error = "cannot read the module " + moduleFile + ": " + reason;
        return false;
    }
    {
        InterruptsHeld held;  // the folder is remembered as it is made
        if (!CreatePrivateDirectory(folder, reason)) {
            error = "cannot make a private folder in " + TemporaryDirectory() + ": " + reason;
            return false;
        }
        Keep(folder, true);
    }
    // Each file is remembered before it is made, so no hold is needed for
    // the writes.
    const std::string separator = folder.find('\\') != std::string::npos ? "\\" : "/";
    const std::string copy = folder + separator + BaseName(moduleFile);
    profile_ = folder + separator + "RUZEDA.INI";
    // With quality 90, interlace -1 and a stored interlace of 0, the profile gets 90 and 0.
    const std::string text = ProfileText(quality >= 0 ? quality : stored.quality,
                                         interlace >= 0 ? interlace : stored.interlace);
    const bool copied =
        Keep(copy, false) && WriteNewFile(copy, module, reason) && Keep(profile_, false) &&
        WriteNewFile(profile_, std::vector<std::uint8_t>(text.begin(), text.end()), reason);
    if (!copied) {
        error = "cannot prepare the module for this run in " + folder + ": " + reason;
        return false;
    }
    if (!LoadModule(copy, api, error)) return false;
    // Set only on success, so the destructor unloads nothing else; `api` must outlive this object.
    api_ = &api;
    return true;
}

}  // namespace host
