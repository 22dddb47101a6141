// The profile (INI) file that the module family shares, and where the module's
// own file lies. On Windows these are the system's profile services; the
// portable layer reads and writes the same format itself.
//
// Section and key names match without regard to case. A write changes its one
// key and keeps every other section, key, comment and line of the file as it
// was: sibling modules keep their settings in the same file.
//
// Paths and texts are UTF-8 on Windows (the wide system functions take them
// in UTF-16, so that any folder name works under any ANSI code page), and
// the file system's bytes elsewhere.
#pragma once

#include <cstdint>

#include "reviru32.h"  // on Windows: windows.h, whose macros the alias below must see first

namespace platform {

// The character that ends a directory in the paths below.
extern const char kDirectorySeparator;

// The full path of the module's own file, zero-terminated in `buffer` of `size`
// bytes and cut after the last whole character that fits; returns its length
// (size or more when it was cut), 0 on failure. `outOfMemory`, when given,
// tells a failure for lack of memory (the path is there, but could not be
// fetched) from one where the system cannot tell the path.
std::uint32_t ModuleFileName(char* buffer, std::uint32_t size, bool* outOfMemory = nullptr);

// True when `path` lies where the profile cannot be kept beside it: a CD-ROM
// drive on Windows (the drive type of its first three characters); elsewhere
// a read-only file system, or a folder the user may not write (by the
// system's word for the effective user, and by its mode for root too), so
// that each user keeps a profile of their own. The profile then goes by its
// bare name.
bool IsOnReadOnlyMedium(const char* path);

// The value of `key` in `section` of the profile at `path` as an integer
// (GetPrivateProfileIntA's reading: decimal, or hexadecimal, octal or binary
// after "0x", "0o" or "0b"), or `defaultValue` when the file, the section or
// the key is missing or the value is empty. A bare file name (no directory)
// means the platform's default place: the Windows directory on Windows, the
// user's home directory elsewhere. On Windows a path of MAX_PATH characters
// or more, which the system's profile functions do not take, is reached
// through the short (8.3) form of its folder; where the volume gives none,
// the file cannot be reached: reads give the default and writes fail.
//
// ReadProfileSetting puts that value into `*value` and returns true; it
// returns false when the profile could not be read for lack of memory, so
// that a caller that must act on the stored value only can tell that from a
// missing key (`*value` is then not to be used). ReadProfileInt gives the
// default then as well.
bool ReadProfileSetting(const char* section, const char* key, std::int32_t defaultValue,
                        const char* path, std::int32_t* value);

inline std::int32_t ReadProfileInt(const char* section, const char* key, std::int32_t defaultValue,
                                   const char* path) {
    std::int32_t value = defaultValue;
    return ReadProfileSetting(section, key, defaultValue, path, &value) ? value : defaultValue;
}

// Sets `key` in `section` of the profile at `path` to `value`, creating the
// file, the section or the key as needed. True only when the file holds the
// value afterwards; false when it could not be written (a read-only file or
// folder, something other than a regular file in its place, no memory).
// WritePrivateProfileStringA semantics for a value; a null key or value writes
// nothing and gives false (deleting keys and sections is no use of the module).
bool WriteProfileValue(const char* section, const char* key, const char* value, const char* path);

}  // namespace platform
