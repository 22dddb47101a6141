// Temporary files on Windows: the module's handle is a HANDLE from CreateFileA.
#include <windows.h>

#include <cstdio>
#include <stdexcept>

#include "temp_file.h"

namespace test_file {

namespace {

DWORD DesiredAccess(Access access) {
    switch (access) {
        case Access::ReadOnly: return GENERIC_READ;
        case Access::WriteOnly: return GENERIC_WRITE;
        case Access::ReadWrite: break;
    }
    return GENERIC_READ | GENERIC_WRITE;
}

std::string NewTempPath() {
    char dir[MAX_PATH + 1];
    char path[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof dir, dir);
    // A result above MAX_PATH means the buffer was too small. The 0 makes GetTempFileNameA choose
    // an unused name and create an empty file there.
    if (length == 0 || length > MAX_PATH || GetTempFileNameA(dir, "rvt", 0, path) == 0)
        throw std::runtime_error("cannot name a temporary file");
    return path;
}

}  // namespace

TempFile::TempFile(const Bytes& contents, Access access) : path_(NewTempPath()) {
    // The file already exists from NewTempPath, so CREATE_ALWAYS truncates it rather than failing.
    HANDLE fill = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (fill == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create a temporary file");
    DWORD put = 0;
    // Empty contents skip WriteFile; put stays 0 and matches the size below.
    const BOOL ok = contents.empty() ||
                    WriteFile(fill, contents.data(), static_cast<DWORD>(contents.size()), &put,
                              nullptr);
    CloseHandle(fill);
    if (!ok || put != contents.size()) throw std::runtime_error("cannot fill the temporary file");
    // The new handle starts at position 0 with the requested access. Sharing lets Contents open
    // the file a second time while this handle is still open.
    handle_ = CreateFileA(path_.c_str(), DesiredAccess(access), FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open the temporary file");
}

TempFile::~TempFile() {
    // Close comes first: the handle was opened without FILE_SHARE_DELETE, so DeleteFileA would
    // fail while it is open.
    CloseHandle(handle_);
    DeleteFileA(path_.c_str());
}

}  // namespace test_file
