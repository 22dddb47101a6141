/*
 * Turns the raw bytes of a name list into UTF-8 strings in two steps: the text is brought to UTF-8
 * as its first bytes tell, then cut at line feeds. Both steps work in memory and report no error:
 * broken UTF-16 is patched, and other bytes are taken over unchecked.
 */
#include "files/file_list.h"

namespace host {

namespace {

// Callers pass no surrogate and nothing above 0x10FFFF, so four bytes are enough. U+20AC takes the
// third branch and gives E2 82 AC.
void AppendUtf8(std::uint32_t code, std::string& text) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | code >> 6);
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | code >> 12);
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | code >> 18);
        text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-16LE after its mark, as UTF-8; a lone surrogate becomes U+FFFD, and
// an odd last byte is dropped.
std::string FromUtf16(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    const auto unit = [&](std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8);
    };
    for (std::size_t at = 2; at + 1 < bytes.size(); at += 2) {
        std::uint32_t code = unit(at);
        if (code >= 0xD800 && code <= 0xDBFF && at + 3 < bytes.size() && unit(at + 2) >= 0xDC00 &&
            unit(at + 2) <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step skips the
            // low half, which would otherwise come up again as a lone surrogate.
            code = 0x10000 + ((code - 0xD800) << 10) + (unit(at + 2) - 0xDC00);
            at += 2;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        AppendUtf8(code, text);
    }
    return text;
}

}  // namespace

std::vector<std::string> ParseFileList(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        text = FromUtf16(bytes);
    } else {
        const bool marked =
            bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
        text.assign(bytes.begin() + (marked ? 3 : 0), bytes.end());
    }
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) names.push_back(line);
        // Without a final line feed, `end` is the text's size, so this ends the loop.
        at = end + 1;
    }
    return names;
}

}  // namespace host
