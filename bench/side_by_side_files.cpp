/*
 * Gives the benchmarks one way to open files and call the module on Windows and elsewhere. On
 * Windows the module's functions are looked up by name in the DLL on first use and kept; elsewhere
 * the calls go directly to the linked functions. A file handle belongs to its ReadOnlyFile and is
 * closed on reopening or destruction.
 */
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
    // Releases a file still held from an earlier Open, since the handle is about to be
    // overwritten.
    Close();
    handle_ = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    open_ = handle_ != INVALID_HANDLE_VALUE;
    return open_;
}

void ReadOnlyFile::Close() {
    if (open_) CloseHandle(handle_);
    // Clearing the flag makes a second Close, such as the destructor's, do nothing.
    open_ = false;
}

void DeletePalette(RvPalette palette) {
    if (palette != nullptr) DeleteObject(palette);
}

namespace {

template <typename Function>
Function Operation(const char* name) {
    static HMODULE module = LoadLibraryA("REVIRU32.DLL");
    return module == nullptr
               ? nullptr
               : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

std::int32_t ReadHeader(RvFile file, ImageHeader* header, std::int32_t wantPalette) {
    using Function = std::int32_t(RV_API*)(RvFile, ImageHeader*, std::int32_t);
    static const Function function = Operation<Function>("fioReadHeader");
    // A missing DLL or function gives 0, which callers testing for 1 take as a failed read.
    return function == nullptr ? 0 : function(file, header, wantPalette);
}

std::int32_t ReadPixels(RvFile file, ImageBuffer* buffer, std::int32_t offset) {
    using Function = std::int32_t(RV_API*)(RvFile, ImageBuffer*, std::int32_t);
    static const Function function = Operation<Function>("fioReadDIBImg");
    return function == nullptr ? 0 : function(file, buffer, offset);
}
#else
bool ReadOnlyFile::Open(const std::string& path) {
    Close();
    handle_ = ::open(path.c_str(), O_RDONLY);
    // Descriptor 0 is valid, so only negative values mean failure.
    open_ = handle_ >= 0;
    return open_;
}

void ReadOnlyFile::Close() {
    if (open_) ::close(static_cast<int>(handle_));
    open_ = false;
}

void DeletePalette(RvPalette palette) { rvDeletePalette(palette); }

std::int32_t ReadHeader(RvFile file, ImageHeader* header, std::int32_t wantPalette) {
    return fioReadHeader(file, header, wantPalette);
}

std::int32_t ReadPixels(RvFile file, ImageBuffer* buffer, std::int32_t offset) {
    return fioReadDIBImg(file, buffer, offset);
}
#endif

}  // namespace side_by_side
