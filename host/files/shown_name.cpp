/*
 * Decides whether a file name can go into a message unchanged, and builds the quoted form when it
 * cannot. Shown first scans the name with PrintableSequence and returns it as it is if nothing
 * needs escaping; otherwise a second scan copies the printable sequences and escapes the other
 * bytes one at a time. No state is kept between calls.
 */
#include "files/shown_name.h"

#include <cstdint>

namespace host {

namespace {

// The length of the well-formed UTF-8 sequence of a printable character at
// `at`, or 0.
std::size_t PrintableSequence(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead >= 0x20 && lead < 0x7F) return 1;
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3Fu);
    }
    // The least code for each length, indexed by the length itself: E0 80 80 decodes to 0, below
    // 0x800, and is refused as overlong. Surrogates and codes above 0x10FFFF are refused too.
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    if (code < 0xA0) return 0;  // the C1 controls
    return length;
}

}  // namespace

std::string Shown(const std::string& path) {
    bool plain = true;
    for (std::size_t at = 0; at < path.size() && plain;) {
        const std::size_t length = PrintableSequence(path, at);
        plain = length != 0;
        at += length;
    }
    if (plain) return path;
    static const char kHex[] = "0123456789ABCDEF";
    std::string shown = "'";
    for (std::size_t at = 0; at < path.size();) {
        const std::size_t length = PrintableSequence(path, at);
        if (length != 0) {
            // Escaped so that a quote or backslash of the name cannot be taken for one added here.
            if (path[at] == '\'' || path[at] == '\\') shown += '\\';
            shown.append(path, at, length);
            at += length;
            continue;
        }
        // Takes a single byte, so a cut-off E2 82 at the end comes out as \xE2\x82.
        const auto byte = static_cast<std::uint8_t>(path[at++]);
        switch (byte) {
            case '\n':
                shown += "\\n";
                break;
            case '\t':
                shown += "\\t";
                break;
            case '\r':
                shown += "\\r";
                break;
            default:
                shown += "\\x";
                shown += kHex[byte >> 4];
                shown += kHex[byte & 15];
        }
    }
    return shown + "'";
}

}  // namespace host
