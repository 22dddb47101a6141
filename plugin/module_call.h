// The module lock held for the span of one export.
#pragma once

#include "../platform/module_lock.h"

// Every export that touches module-wide state begins with one of these and
// returns its failure value at once when entered() is false: the call came
// from inside a call of the module's to the host, on the thread that holds
// the lock. Calls from other threads wait in the constructor until the
// running one ends.
class ModuleCall {
public:
    ModuleCall() : entered_(platform::EnterModuleLock()) {}
    ~ModuleCall() {
        if (entered_) platform::LeaveModuleLock();
    }
    ModuleCall(const ModuleCall&) = delete;
    ModuleCall& operator=(const ModuleCall&) = delete;

    bool entered() const { return entered_; }

private:
    bool entered_;
};
