// The text of a profile (INI) file, read and edited as the Windows profile
// functions read it, so that a file edited by hand reads the same on both
// builds. No file access here: the caller brings the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::portable {

// How the file's bytes hold its text, told by its first bytes as Windows
// tells it: a UTF-8 byte-order mark, a UTF-16 one (either byte order), or
// neither (single-byte text).
enum class ProfileEncoding { Bytes, Utf8, Utf16Le, Utf16Be };

// A file's text in the one form the reader and the editor work on: the bytes
// after a UTF-8 mark as they are; UTF-16 units below 0x80 as one byte and every
// other unit as three bytes of 0x80 or more, so that no unit of the file can
// pass for a name, a digit, a blank or a line end, and the file comes back
// byte for byte.
struct ProfileText {
    ProfileEncoding encoding = ProfileEncoding::Bytes;
    std::string text;
    std::string oddByte;  // the last byte of a UTF-16 file of odd length
};

ProfileText DecodeProfile(std::string_view file);

// The file's bytes for `text`; false when the text holds what its encoding
// cannot carry (a UTF-16 file takes only ASCII in what the editor adds).
bool EncodeProfile(const ProfileText& text, std::string* file);

// The value of `key` in `section`, as the profile reader finds it: the first
// section of that name, the first key of that name in it, the value after
// '=' without the blanks around it and cut at a zero byte. False when the
// section or the key is missing or the key's line has no '='.
bool FindProfileValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view* value);

// `value` read as a number the way GetPrivateProfileIntA reads one:
// `fallback` when it is empty; otherwise one pair of quotes taken off, only its
// first 29 characters, control characters and blanks skipped, a sign, a
// "0x", "0o" or "0b" prefix for base 16, 8 or 2, then digits of that base up
// to the first other character, wrapped to 32 bits.
std::int32_t ProfileNumber(std::string_view value, std::int32_t fallback);

// `text` with `key` in `section` set to `value`: the key's line gets the new
// value after its '=', or a new "key=value" line follows the section's last
// entry, or a new section ends the text. Every other byte stays as it was;
// added lines end as the text's first line ends (LF in an empty text).
std::string WithProfileEntry(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view value);

}  // namespace platform::portable
