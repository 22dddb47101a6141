// An output file that appears only when it is complete. The bytes go to a
// temporary file beside the target (same directory, so the rename cannot cross
// file systems); Commit renames it over the target. A SafeOutput destroyed
// without Commit removes the temporary file and leaves the target untouched.
#pragma once

#include <string>

#include "reviru32.h"

namespace host {

class SafeOutput {
public:
    SafeOutput() = default;
    SafeOutput(const SafeOutput&) = delete;
    SafeOutput& operator=(const SafeOutput&) = delete;
    ~SafeOutput();

    // Creates the temporary file for `target`. On failure says why in
    // `error`, naming the directory that cannot be written.
    bool Open(const std::string& target, std::string& error);

    // The temporary file's handle, open for writing at its start.
    RvFile file() const { return file_; }

    // Flushes and closes the temporary file and renames it over the target.
    bool Commit(std::string& error);

private:
    void Discard();

    std::string target_;
    std::string temporary_;
    RvFile file_{};
    bool open_ = false;
};

// The directory part of `path`, "." when it has none.
std::string DirectoryOf(const std::string& path);

}  // namespace host
