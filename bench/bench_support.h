// What the benchmarks need around the module: where the corpus lies, files as
// the module's handles, and the save options in the profile file.
#pragma once

#include <cstdint>
#include <string>

#include "reviru32.h"

namespace bench {

// The directory of the corpus images, as the command line or the environment
// gave it (see bench_main.cpp).
const std::string& CorpusDirectory();
void SetCorpusDirectory(const std::string& directory);

// The full path of corpus image `name`; empty when the file is not there.
std::string CorpusImage(const std::string& name);

// A file opened for reading as the module's handle; closed when the object dies.
class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    bool IsOpen() const { return handle_ >= 0; }
    RvFile Handle() const { return handle_; }
    std::uint64_t Size() const;

private:
    RvFile handle_ = -1;
};

// An empty file in memory for the saves; Rewind() empties it again.
class OutputFile {
public:
    OutputFile();
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    bool IsOpen() const { return handle_ >= 0; }
    RvFile Handle() const { return handle_; }
    void Rewind();
    std::uint64_t Size() const;

private:
    RvFile handle_ = -1;
};

// Writes `quality` (0 Normal, 1 Best Size, 2 Best Speed) and `interlace` into
// the profile beside the module, where every save reads them. False when the
// profile could not be written.
bool UseSaveOptions(int quality, int interlace);

}  // namespace bench
