// An output file that appears only when it is complete. The bytes go to a
// temporary file of a short name beside the target (same directory, so the
// rename cannot cross file systems); Commit puts them in place. A SafeOutput
// destroyed without Commit, or interrupted, removes the temporary file and
// leaves the target untouched.
//
// An existing target is replaced only when it is a regular file that may be
// written (a symbolic link is followed to it), and by a rename only: at every
// instant it holds either its old bytes or the whole new output. The new
// file takes its permission bits, its access control list and extended
// attributes (Linux), and its owner and group when this process may give
// them. Where a rename would not keep the file what it is (other hard links,
// an owner, group or attribute this process cannot give), the target is
// refused, unless the user asked for --in-place: then the complete new
// output is copied into the file itself, under a lock, with its space
// reserved first; a copy that fails half-way keeps the temporary file, the
// only whole copy, and says where it is.
//
// The target "-" is standard output, written through a spool that has no
// name (nothing can leave it behind).
#pragma once

#include <string>
#include <vector>

#include "platform/host_platform.h"
#include "reviru32.h"

namespace host {

// How existing outputs may be treated, as the user chose.
struct OutputRules {
    bool inPlace = false;    // --in-place: write into a file that a rename would change
    bool noClobber = false;  // -n: never replace an existing file
};

class SafeOutput {
public:
    SafeOutput() = default;
    SafeOutput(const SafeOutput&) = delete;
    SafeOutput& operator=(const SafeOutput&) = delete;
    ~SafeOutput();

    // Checks the target and creates the temporary file for it. On failure
    // says why in `error`, naming the target or the directory.
    bool Open(const std::string& target, const OutputRules& rules, std::string& error);

    // The temporary file's handle, open for writing at its start.
    RvFile file() const { return file_; }

    // Flushes the temporary file and puts its bytes in place.
    bool Commit(std::string& error);

private:
    enum class Way { StandardOutput, Rename, InPlace };
    void Discard();
    bool CommitToStandardOutput(std::string& error);
    bool CommitByRename(std::string& error);
    bool CommitInPlace(std::string& error);

    std::string target_;
    std::string temporary_;
    FileFacts facts_;
    OutputRules rules_;
    Way way_ = Way::Rename;
    RvFile file_{};
    int slot_ = -1;
    bool open_ = false;
};

// Why `target` may not be replaced under `rules`, or empty when it may
// (missing, or a regular file that may be written). `facts` describes it.
std::string RefusalToReplace(const std::string& target, const OutputRules& rules,
                             FileFacts& facts);

// Writes `head` and then the `size` bytes at `body` to `path` through a
// SafeOutput, or straight to standard output.
bool WriteSafely(const std::string& path, const OutputRules& rules,
                 const std::vector<std::uint8_t>& head, const std::uint8_t* body, std::size_t size,
                 std::string& error);

// The directory part of `path`, "." when it has none.
std::string DirectoryOf(const std::string& path);

// The name "-" for standard input or output.
inline bool IsStandardStream(const std::string& path) { return path == "-"; }

}  // namespace host
