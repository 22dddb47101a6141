// Windows: the module calls the system's file functions directly, and nothing
// here stands in front of them, so the file fault sweeps skip.
#include "faulty_files.h"

namespace faulty_files {

bool Arm(RvFile, Call, int, Fault) { return false; }

void Disarm() {}

int Calls() { return 0; }

}  // namespace faulty_files
