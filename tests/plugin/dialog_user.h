// A scripted user of the save-options dialog, and a private copy of the built
// module for it to work on. On Windows the user finds the real dialog window
// and clicks its controls; on the portable build it is the host's presenter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reviru32.h"

namespace dialog_test {

// How the user leaves the dialog.
enum class Leave { OkButton, CancelButton, EnterKey, EscapeKey, CloseBox };

// The four check states the user can see.
struct Checks {
    bool normal, bestSize, bestSpeed, interlace;
    bool operator==(const Checks& other) const {
        return normal == other.normal && bestSize == other.bestSize &&
               bestSpeed == other.bestSpeed && interlace == other.interlace;
    }
};

struct UserScript {
    std::vector<int> clicks;  // control ids, clicked in this order
    Leave leave;
};

// What the user saw: the dialog's caption, the check states when it opened
// and after the last click.
struct Seen {
    std::string caption;
    Checks opened{};
    Checks beforeLeaving{};
};

// The built module, copied into a directory of its own so that its profile
// file is this test program's alone, and loaded from there.
struct ModuleCopy {
    std::string directory;    // ends with the directory separator
    void* library = nullptr;  // the loaded module (HMODULE or dlopen handle)
    // Found by export ordinal on Windows (11, 5, 42), by name elsewhere.
    decltype(&fioSetSaveOption) setSaveOption = nullptr;
    decltype(&fioSaveHeader) saveHeader = nullptr;
    decltype(&fioSaveDIBImg) saveDibImg = nullptr;
};

// Copies and loads the module once per test program; null after a failure,
// which it reports as a test failure.
const ModuleCopy* LoadModuleCopy();

// Unloads the copy and removes its directory, at the end of the program.
void ReleaseModuleCopy();

// Calls fioSetSaveOption while the scripted user works the dialog.
std::int32_t RunDialog(const ModuleCopy& module, const UserScript& script, Seen& seen);

// A new, empty file opened for reading and writing as the module's file
// handle, and its closing.
RvFile CreateEmptyFile(const std::string& path);
void CloseFile(RvFile file);

// Removes a file; no error when it is not there.
void RemoveFile(const std::string& path);

}  // namespace dialog_test
