// File calls that fail on purpose: the Nth write, read or seek on one file
// handle fails once, fails from then on, delivers only part of its bytes, or
// delivers none. The module's file layer sits on the system calls, so the
// fault is made below it, where a real disk, pipe or network share fails.
#pragma once

#include "reviru32.h"

namespace faulty_files {

enum class Call { Write, Read, Seek };

enum class Fault {
    Once,        // the Nth call fails with an error
    FromThenOn,  // the Nth call and every later one fail
    Short,       // the Nth call moves half its bytes (a retry may move the rest)
    Zero,        // the Nth call moves no byte and reports no error
};

// Counts the calls of kind `call` on `file` from now (0 is the next one) and
// gives the Nth the fault. False where the platform offers no way to do it
// (the caller skips).
bool Arm(RvFile file, Call call, int n, Fault fault);
void Disarm();

// Calls of the armed kind on the armed file since Arm.
int Calls();

}  // namespace faulty_files
