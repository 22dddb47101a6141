// File names in the program's messages.
#pragma once

#include <string>

namespace host {

// A file name as messages show it: as it is when it is printable UTF-8,
// otherwise quoted with the control characters and invalid bytes escaped
// ('a\nb', 'caf\xE9'), so that no name can upset the terminal or pass for
// two lines.
std::string Shown(const std::string& path);

}  // namespace host
