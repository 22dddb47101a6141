// What the save tests need of the system they run on: where the test program
// lies (the profile lies beside the module, and the module's code is linked
// into the program), and a save whose file writes stop after N bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace save_platform {

// The directory of the running program, with its final separator.
std::string ProgramDirectory();

struct Outcome {
    int result = -1;
    std::vector<int> progress;
};

// Runs `save` where every write that would take the file past `limit` bytes
// delivers only what fits and then fails, and gives what it returned. False
// where the system offers no such limit (the caller skips).
bool RunWithFileSizeLimit(std::uint64_t limit, const std::function<Outcome()>& save,
                          Outcome* outcome);

}  // namespace save_platform
