/*
 * Converts between UTF-8 and UTF-16 by measuring first and then filling a string of that size, and
 * builds on this to turn a path into its absolute, prefixed form.
 */
#include "platform/wide_win32.h"

#include <windows.h>

namespace host {

std::wstring Widened(const std::string& utf8) {
    // The conversion call treats a zero size as an error, so empty text returns early.
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, &wide[0], length);
    return wide;
}

std::string Narrowed(const wchar_t* text, std::size_t length) {
    if (length == 0) return {};
    const int size = static_cast<int>(length);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, size, &utf8[0], bytes, nullptr, nullptr);
    return utf8;
}

namespace {

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// \\?\ and \\.\ paths are passed to the system as they are.
bool IsSystemForm(const std::wstring& path) {
    return StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\");
}

}  // namespace

std::wstring SystemPath(const std::string& path) {
    const std::wstring wide = Widened(path);
    if (wide.empty() || IsSystemForm(wide)) return wide;
    // With no buffer the call counts the terminator, on success below it does not: C:\a.png gives
    // size 9, then length 8.
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return wide;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), size, &full[0], nullptr);
    // The current folder can change between the two calls and the result outgrow the buffer; the
    // path then goes back unprefixed.
    if (length == 0 || length >= size) return wide;
    full.resize(length);
    // A name such as NUL has become \\.\NUL here, which a further prefix would break.
    if (IsSystemForm(full)) return full;
    // Dropping both backslashes turns \\server\share\a into \\?\UNC\server\share\a.
    if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

}  // namespace host
