// The one lock of the module: every export that touches module-wide state
// holds it for the whole call, so that calls from two threads run one after
// the other instead of sharing the inflater, the progress range or the save
// header halfway through.
#pragma once

namespace platform {

// Makes the lock ready. The DLL's entry calls it when the module is loaded;
// EnterModuleLock calls it too, for programs that link the module's code
// without that entry. Calling it again does nothing.
void SetUpModuleLock();

// Releases what the lock holds, when the module is unloaded.
void TearDownModuleLock();

// Takes the lock, waiting while another thread holds it, and returns true.
// Returns false at once, taking nothing, when the calling thread holds it
// already: a call made from inside the module's own call to the host (the
// progress callback, the dialog presenter) must not deadlock or run over the
// operation in progress.
bool EnterModuleLock();

// Gives back a lock that EnterModuleLock took.
void LeaveModuleLock();

}  // namespace platform
