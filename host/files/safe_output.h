// An output file that appears only when it is complete. The bytes go to a
// temporary file of a short name beside the target (same directory, so the
// rename cannot cross file systems); Commit puts them in place. A SafeOutput
// destroyed without Commit, or interrupted, removes the temporary file and
// leaves the target untouched.
//
// An existing target is replaced only when it is a regular file that may be
// written (a symbolic link is followed to it). It keeps being that file: when
// it has other hard links or an owner or group a new file of ours would not
// get, the bytes are written into it in place (with the interrupts held);
// otherwise the temporary file takes its permission bits and is renamed over
// it. The target "-" is standard output.
#pragma once

#include <string>
#include <vector>

#include "platform/host_platform.h"
#include "reviru32.h"

namespace host {

class SafeOutput {
public:
    SafeOutput() = default;
    SafeOutput(const SafeOutput&) = delete;
    SafeOutput& operator=(const SafeOutput&) = delete;
    ~SafeOutput();

    // Checks the target and creates the temporary file for it. On failure
    // says why in `error`, naming the target or the directory.
    bool Open(const std::string& target, std::string& error);

    // The temporary file's handle, open for writing at its start.
    RvFile file() const { return file_; }

    // Flushes and closes the temporary file and puts its bytes in place.
    bool Commit(std::string& error);

private:
    void Discard();
    bool PutInPlace(std::string& error);

    std::string target_;
    std::string temporary_;
    FileFacts facts_;
    RvFile file_{};
    int slot_ = -1;
    bool open_ = false;
};

// Why `target` may not be replaced, or empty when it may (missing, or a
// regular file that may be written). `facts` describes it.
std::string RefusalToReplace(const std::string& target, FileFacts& facts);

// Writes `bytes` to `path` through a SafeOutput.
bool WriteSafely(const std::string& path, const std::vector<std::uint8_t>& bytes,
                 std::string& error);

// The directory part of `path`, "." when it has none.
std::string DirectoryOf(const std::string& path);

// The name "-" for standard input or output.
inline bool IsStandardStream(const std::string& path) { return path == "-"; }

}  // namespace host
