// Files and palettes as a host of either build holds them, for the tables
// that go through the module's exports.
#pragma once

#include <string>

#include "reviru32.h"

namespace side_by_side {

// A file opened for reading as the module's handle; closed when the object
// goes or another file is opened.
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    bool Open(const std::string& path);
    RvFile Get() const { return handle_; }

private:
    void Close();
    RvFile handle_{};
    bool open_ = false;
};

void DeletePalette(RvPalette palette);

}  // namespace side_by_side
