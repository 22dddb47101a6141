// Where the portable profile service looks for a profile file.
#pragma once

#include <string>

namespace platform::portable {

// The home directory of the user the process runs as, from the password
// database; "." when there is none.
std::string HomeDirectory();

// A path with a '/' stands as it is; a bare file name lies in HomeDirectory(),
// as a bare name on Windows lies in the Windows directory.
std::string ResolveProfilePath(const char* path);

}  // namespace platform::portable
