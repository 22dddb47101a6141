// Names are UTF-8 everywhere inside the host; the Windows API gets them in
// UTF-16, through the wide calls, and in the form that takes any length.
#pragma once

#include <cstddef>
#include <string>

namespace host {

std::wstring Widened(const std::string& utf8);
std::string Narrowed(const wchar_t* text, std::size_t length);
inline std::string Narrowed(const std::wstring& text) { return Narrowed(text.data(), text.size()); }

// The path as every file call takes it: made absolute against the current
// folder and given the \\?\ prefix (\\?\UNC\ for \\server\share), which
// lifts the limit of 260 characters. A device (\\.\NAME, NUL, CON) stays
// as the system names it; an empty path stays empty.
std::wstring SystemPath(const std::string& path);

}  // namespace host
