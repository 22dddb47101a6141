/*
 * Reads files back by path through a separate stream, so checking the contents leaves a TempFile
 * handle's position alone.
 */
#include "temp_file.h"

#include <fstream>
#include <iterator>

namespace test_file {

Bytes ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes TempFile::Contents() const { return ReadWholeFile(path_); }

}  // namespace test_file
