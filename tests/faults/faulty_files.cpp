// Which call gets the fault: the counting both platforms share.
#include "faulty_files.h"

#include "faulty_files_detail.h"

namespace faulty_files {

namespace {

bool armed = false;
RvFile armedFile{};
Call armedCall = Call::Write;
Fault armedFault = Fault::Once;
int failAt = 0;
int calls = 0;

}  // namespace

bool Hit(RvFile file, Call call, Fault* fault) {
    if (!armed || file != armedFile || call != armedCall) return false;
    // The index starts at 0 and moves on for each matching call, faulted or not. With failAt 2 the
    // third call is hit; Once, Short and Zero touch that call alone, FromThenOn the later ones
    // too.
    const int index = calls++;
    *fault = armedFault;
    return index == failAt || (armedFault == Fault::FromThenOn && index > failAt);
}

bool Arm(RvFile file, Call call, int n, Fault fault) {
    if (!Intercept()) return false;
    armed = true;
    armedFile = file;
    armedCall = call;
    armedFault = fault;
    failAt = n;
    calls = 0;
    return true;
}

// The count stays, so Calls() can still be read afterwards.
void Disarm() { armed = false; }

int Calls() { return calls; }

}  // namespace faulty_files
