// The save options as the module stores them, and a module of this run only.
//
// The module keeps its save options in a profile (RUZEDA.INI, section PNG,
// keys QUALITY and INTERLACE) and reads them at every save. A choice for one
// run must not reach that file, which other runs and users share: such a run
// loads a private copy of the module from a private temporary folder whose
// own profile holds the choice. The folder goes with the object, and with
// the process when it is interrupted.
#pragma once

#include <string>

#include "module/module_api.h"

namespace host {

// The profile text that holds these options (a -1 leaves its key out).
std::string ProfileText(int quality, int interlace);

class PrivateModule {
public:
    PrivateModule() = default;
    PrivateModule(const PrivateModule&) = delete;
    PrivateModule& operator=(const PrivateModule&) = delete;
    ~PrivateModule();

    // Copies the module at `modulePath` into a new private folder with a
    // profile of the stored options, `quality` and `interlace` (-1: as
    // stored) put in place of theirs, and loads the copy into `api`.
    bool Load(const std::string& modulePath, int quality, int interlace, ModuleApi& api,
              std::string& error);

    // The private profile, for telling the user.
    const std::string& profile() const { return profile_; }

private:
    bool Keep(const std::string& path, bool directory);

    ModuleApi* api_ = nullptr;
    std::string profile_;
    std::string paths_[3];  // folder, module copy, profile
    int slots_[3] = {-1, -1, -1};
    int kept_ = 0;
};

}  // namespace host
