// What the encoding benchmark needs of the system it runs on: files as the
// module's handles, a palette as the host makes one, and the listing of the
// corpus folder. One implementation for POSIX, one for Windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reviru32.h"

namespace encode_bench {

using Bytes = std::vector<std::uint8_t>;

// A file opened for reading; an invalid handle when it cannot be opened.
RvFile OpenForReading(const std::string& path);
void CloseFile(RvFile file);
bool IsValid(RvFile file);

// An empty scratch file for the saves, removed when it is closed.
RvFile CreateScratchFile();
// Empties the file and puts its position at the start.
void Rewind(RvFile file);
// Everything the file holds.
Bytes Contents(RvFile file);

// A host palette of the given red, green, blue triples.
RvPalette MakePalette(const Bytes& rgb);
void DeletePalette(RvPalette palette);

// The names of the *.png files in `directory`, sorted; empty when there are none.
std::vector<std::string> PngFilesIn(const std::string& directory);

}  // namespace encode_bench
