// Lists of inputs as editors and shells write them: marks, line ends and
// UTF-16 all give the same names, and nothing but the line end is taken off.
#include "files/file_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// UTF-16LE with its mark, from UTF-16 code units.
std::vector<std::uint8_t> Utf16(const std::vector<std::uint16_t>& units) {
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    for (std::uint16_t unit : units) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

struct ListCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> names;
};

TEST(FileList, ReadsTheNamesOfEveryForm) {
    const std::string photo = "\xE7\x85\xA7\xE7\x89\x87.png";  // CJK
    const std::string emoji = "\xF0\x9F\x98\x80.png";          // beyond the BMP
    const ListCase cases[] = {
        {"LF", Bytes("a.png\nb.png\n"), {"a.png", "b.png"}},
        {"CR LF", Bytes("a.png\r\nb.png\r\n"), {"a.png", "b.png"}},
        {"no last line end", Bytes("a.png\nb.png"), {"a.png", "b.png"}},
        {"empty lines", Bytes("\n\na.png\r\n\r\n\nb.png\n\n"), {"a.png", "b.png"}},
        {"spaces are part of names", Bytes(" a.png \n"), {" a.png "}},
        {"UTF-8 with its mark", Bytes("\xEF\xBB\xBF" + photo + "\n"), {photo}},
        {"UTF-8 without", Bytes(photo + "\n" + emoji), {photo, emoji}},
        {"UTF-16LE",
         Utf16(
             {0x7167, 0x7247, '.', 'p', 'n', 'g', '\r', '\n', 0xD83D, 0xDE00, '.', 'p', 'n', 'g'}),
         {photo, emoji}},
        {"a lone surrogate", Utf16({'a', 0xD800, '\n'}), {"a\xEF\xBF\xBD"}},
        {"an odd last byte",
         [] {
             std::vector<std::uint8_t> b = Utf16({'a'});
             b.push_back('x');
             return b;
         }(),
         {"a"}},
        {"empty", {}, {}},
        {"only a mark", Bytes("\xEF\xBB\xBF"), {}},
    };
    for (const ListCase& c : cases) EXPECT_EQ(host::ParseFileList(c.bytes), c.names) << c.what;
}

}  // namespace
