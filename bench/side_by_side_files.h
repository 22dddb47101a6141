// Files and palettes as a host of either build holds them, for the tables
// that go through the module's exports.
#pragma once

#include <cstdint>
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

// The module's reading operations. The DLL is loaded as a Windows host loads
// it (LoadLibraryA, then the operations by name), the shared library is
// linked; both are the product itself.
std::int32_t ReadHeader(RvFile file, ImageHeader* header, std::int32_t wantPalette);
std::int32_t ReadPixels(RvFile file, ImageBuffer* buffer, std::int32_t offset);

}  // namespace side_by_side
