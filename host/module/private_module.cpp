/*
 * Gives one run its own copy of the module with its own profile beside it, so that options can be
 * set for the run while the stored profile is only read. Load opens the original module just long
 * enough to learn its file and stored options, then writes the copy and the merged profile into a
 * private folder and loads the copy. The paths made on the way are recorded in order, and the
 * destructor unloads the copy and removes them in reverse.
 */
#include "module/private_module.h"

#include <cctype>
#include <vector>

#include "files/temporaries.h"
#include "platform/host_platform.h"

namespace host {

namespace {

// Carriage returns count as blanks, so lines ending in CR LF parse like those ending in LF alone.
// Text of blanks only gives an empty string.
std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Reads leading digits after an optional minus and ignores what follows: "75x" gives 75 and "x"
// gives 0. Only empty text gives `otherwise`.
int IntegerOr(const std::string& text, int otherwise) {
    if (text.empty()) return otherwise;
    std::size_t at = text[0] == '-' ? 1 : 0;
    long value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0; ++at)
        value = value * 10 + (text[at] - '0');
    return text[0] == '-' ? static_cast<int>(-value) : static_cast<int>(value);
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                  std::string& error) {
    RvFile file{};
    if (!CreateNewFile(path, file, error)) return false;
    // The file is closed whether or not the write succeeded; a partly written one stays on disk
    // for the destructor to remove, since Load has already recorded its path.
    const bool written = WriteAll(file, bytes, error);
    CloseFile(file);
    return written;
}

}  // namespace

StoredOptions ReadStoredOptions(const std::string& profilePath) {
    StoredOptions stored;
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(profilePath, bytes, error)) return stored;
    stored.readable = true;
    const std::string text(bytes.begin(), bytes.end());
    bool inSection = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // A last line without a newline ends at the end of the text; `at` then passes the size and
        // the loop stops.
        if (end == std::string::npos) end = text.size();
        const std::string line = Trimmed(text.substr(at, end - at));
        at = end + 1;
        if (!line.empty() && line[0] == '[') {
            // Every section header sets this afresh, so keys count only between [PNG], in either
            // case, and the next header.
            inSection = Upper(line) == "[PNG]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inSection || equals == std::string::npos) continue;
        const std::string key = Upper(Trimmed(line.substr(0, equals)));
        const std::string value = Trimmed(line.substr(equals + 1));
        // The first of a key twice is the one that counts, as for the module.
        if (key == "QUALITY" && stored.quality < 0) stored.quality = IntegerOr(value, 0);
        if (key == "INTERLACE" && stored.interlace < 0) stored.interlace = IntegerOr(value, 0);
    }
    return stored;
}

// A negative value means not set and leaves its line out: 80 and -1 give the section line and
// QUALITY=80 alone.
std::string ProfileText(int quality, int interlace) {
    std::string text = "[PNG]\r\n";
    if (quality >= 0) text += "QUALITY=" + std::to_string(quality) + "\r\n";
    if (interlace >= 0) text += "INTERLACE=" + std::to_string(interlace) + "\r\n";
    return text;
}

PrivateModule::~PrivateModule() {
    // The copy is unloaded before its file is removed, because Windows does not delete a library
    // that is in use.
    if (api_ != nullptr) UnloadModule(*api_);
    // Backwards, so the folder at index 0 is empty when its turn comes. Each path is forgotten
    // only after its removal, which keeps it known to the interrupt handler until then.
    for (int i = kept_ - 1; i >= 0; --i) {
        RemovePathNow(paths_[i].c_str(), i == 0);
        ForgetTemporary(slots_[i]);
    }
}

// Returns true even when the handler's table had no room, so it can stand in a chain of
// conditions; the destructor still removes the path. The folder must be the first one kept, as
// index 0 is what marks it as a directory.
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
    // Both paths are asked for while the original is still loaded, since they are found through
    // its handle.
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
    // An option given for this run wins, zero included; a negative one falls back to the stored
    // value.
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
    // Set only after a successful load, so the destructor never unloads a module that failed to
    // load. The caller's `api` must outlive this object, which keeps its address.
    api_ = &api;
    return true;
}

}  // namespace host
