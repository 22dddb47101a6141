#include "side_by_side_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace side_by_side {

ReadOnlyFile::~ReadOnlyFile() { Close(); }

#ifdef _WIN32
bool ReadOnlyFile::Open(const std::string& path) {
    Close();
    handle_ = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    open_ = handle_ != INVALID_HANDLE_VALUE;
    return open_;
}

void ReadOnlyFile::Close() {
    if (open_) CloseHandle(handle_);
    open_ = false;
}

void DeletePalette(RvPalette palette) {
    if (palette != nullptr) DeleteObject(palette);
}
#else
bool ReadOnlyFile::Open(const std::string& path) {
    Close();
    handle_ = ::open(path.c_str(), O_RDONLY);
    open_ = handle_ >= 0;
    return open_;
}

void ReadOnlyFile::Close() {
    if (open_) ::close(static_cast<int>(handle_));
    open_ = false;
}

void DeletePalette(RvPalette palette) { rvDeletePalette(palette); }
#endif

}  // namespace side_by_side
