// Between the shared counting (faulty_files.cpp) and each platform's
// interception of the system's file calls.
#pragma once

#include "faulty_files.h"

namespace faulty_files {

// True when this call on `file` gets the armed fault, which is stored in
// `*fault`; counts the call when it is of the armed kind on the armed file.
bool Hit(RvFile file, Call call, Fault* fault);

// Puts the interception in place (once); false where it cannot be.
bool Intercept();

}  // namespace faulty_files
