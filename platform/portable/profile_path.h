// Where the portable profile service looks for a profile file.
#pragma once

#include <string>

namespace platform::portable {

// The home directory of the user: $HOME when it is an absolute path to an
// existing directory, else the password database's entry for the process's
// user; "." when there is none.
std::string HomeDirectory();

// A path with a '/' stands as it is; a bare file name lies in HomeDirectory(),
// as a bare name on Windows lies in the Windows directory.
std::string ResolveProfilePath(const char* path);

// Whether the profile may be kept in `folder`: the effective user may
// create files in it by the system's word, and its mode grants writing to
// someone, so that root too leaves a folder marked read-only alone.
bool MayWriteFolder(const char* folder);
bool MayWriteFolder(const std::string& folder);

}  // namespace platform::portable
