// A temporary file opened as the module's file handle (a descriptor on POSIX,
// a HANDLE on Windows), so that tests can hand the module files made in
// memory and look at what it wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reviru32.h"

namespace test_file {

using Bytes = std::vector<std::uint8_t>;

enum class Access {
    ReadWrite,
    ReadOnly,   // every write through the handle fails
    WriteOnly,  // every read through the handle fails
};

// The file holds `contents` and is open at position 0 until the object dies;
// then it is closed and removed.
class TempFile {
public:
    explicit TempFile(const Bytes& contents = {}, Access access = Access::ReadWrite);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    RvFile Handle() const { return handle_; }
    // The whole file as it stands now, read through a second handle.
    Bytes Contents() const;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    RvFile handle_;
};

// The bytes of a file on disk; empty when it cannot be read.
Bytes ReadWholeFile(const std::string& path);

}  // namespace test_file
