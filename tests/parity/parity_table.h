// The same saves and reads on every build, each described by one line of
// readable values and digests of every byte that came out. The native build
// writes the lines into tests/data/parity-golden.tsv (write_parity_golden);
// every build must give that file's lines exactly: a value that one build
// computes differently (a floating-point expression on the x87 unit, say)
// shows as a changed line.
#pragma once

#include <string>
#include <vector>

namespace parity {

constexpr const char* kGoldenFile = "parity-golden.tsv";  // under the test data folder

// A saved host image: every quality and interlace setting at several
// resolutions, as the file's bytes, the pHYs values, the progress calls and
// the resolution read back from it.
std::vector<std::string> SaveLines();

// A handful of PngSuite files read: the header record, the palette, the whole
// pixel block (padding as the module left it) and the progress calls.
std::vector<std::string> ReadLines();

// The lines' identifying fields: everything before the first digest.
std::string KeyOf(const std::string& line);

}  // namespace parity
