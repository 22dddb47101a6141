// The temporary files and folders of this run, removed on every way out: by
// their owners on success and failure, and by the interrupt handler when the
// user presses Ctrl-C or the process is told to end.
#pragma once

#include <string>

namespace host {

// Installs the interrupt handler; once, before the first temporary exists.
void RemoveTemporariesOnInterrupt();

// Remembers `path` for the interrupt handler; returns its slot (-1 when the
// table is full or the path too long, which leaves it to its owner alone).
int RememberTemporary(const std::string& path, bool directory);

// The file in `slot` has become the only whole copy of something: an
// interrupt keeps it and prints `message` instead of removing it.
void KeepTemporaryOnInterrupt(int slot, const std::string& message);

// The owner has removed, renamed or kept the path: the handler leaves it alone.
void ForgetTemporary(int slot);

}  // namespace host
