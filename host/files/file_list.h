// A list of file names, one a line, for batches longer than a command line
// takes (--files-from). The text is UTF-8, with or without its mark, or
// UTF-16 little-endian with its mark (what Windows editors and PowerShell's
// redirection write); lines end in LF or CR LF; empty lines are skipped.
// Nothing else is trimmed: a name may begin or end with a space.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

std::vector<std::string> ParseFileList(const std::vector<std::uint8_t>& bytes);

// Reads the list from the file `source`, or from standard input for "-".
bool ReadFileList(const std::string& source, std::vector<std::string>& names, std::string& error);

}  // namespace host
