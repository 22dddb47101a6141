// Names at the Windows API: UTF-8 inside, UTF-16 outside, and every path in
// the form that takes any length, made absolute as the system would.
#include "platform/wide_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives the folder that the expected paths are built on at run time, so that the tests hold
// wherever they are started.
std::wstring CurrentFolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, folder);
    std::wstring text(folder, length);
    if (!text.empty() && text.back() == L'\\') text.pop_back();
    return text;
}

TEST(WideNames, ConvertBothWaysOutsideAnyCodePage) {
    const struct {
        const char* utf8;
        std::wstring utf16;
    } cases[] = {
        {"plain.png", L"plain.png"},
        {"\xE7\x85\xA7\xE7\x89\x87.png", L"\x7167\x7247.png"},  // CJK
        {"\xCE\xA9mega", L"\x03A9mega"},                        // Greek
        {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"},                  // beyond the first plane
        {"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::Widened(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(host::Narrowed(c.utf16), c.utf8) << c.utf8;
    }
}

TEST(WideNames, SystemPathsAreAbsoluteAndLong) {
    const std::wstring here = CurrentFolder();
    const struct {
        const char* path;
        std::wstring system;
    } cases[] = {
        {"a.png", L"\\\\?\\" + here + L"\\a.png"},
        {"dir/sub/../b.png", L"\\\\?\\" + here + L"\\dir\\b.png"},
        {"\\\\server\\share\\c.png", L"\\\\?\\UNC\\server\\share\\c.png"},
        {"\\\\?\\C:\\kept\\as\\given", L"\\\\?\\C:\\kept\\as\\given"},
        {"\\\\.\\pipe\\name", L"\\\\.\\pipe\\name"},
        {"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(host::SystemPath(c.path), c.system) << c.path;
}

TEST(WideNames, APathLongerThanTheOldLimitKeepsEveryPart) {
    std::string deep;
    // Ten names of 8 characters and twenty of 9, slashes included, make 260; the file name's 5
    // bring the relative part alone to 265.
    for (int i = 0; i < 30; ++i) deep += "folder" + std::to_string(i) + "/";
    deep += "\xE7\x85\xA7.png";
    const std::wstring system = host::SystemPath(deep);
    EXPECT_GT(system.size(), std::size_t{MAX_PATH});
    EXPECT_EQ(system.rfind(L"\\\\?\\" + CurrentFolder() + L"\\folder0\\folder1\\", 0), 0u);
    EXPECT_EQ(system.substr(system.size() - 15), L"\\folder29\\\x7167.png");
}

}  // namespace
