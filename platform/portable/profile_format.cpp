// The profile format as the Windows profile functions read it, found out by
// running them (under Wine) over hand-edited files:
// - a line ends at CR, LF or CR LF, so a file saved with CR alone still has
//   lines; blank lines count for nothing;
// - blanks are space, tab, the other ASCII white-space controls and Ctrl-Z,
//   the old end-of-file mark; non-ASCII spaces are text;
// - "[name]" opens a section: the name lies between the '[' and the line's
//   last ']', without blanks around it; a '[' line without ']' opens none;
// - every other line is an entry of the current section, a name with or
//   without "=value"; there is no comment syntax (a ";QUALITY" line is a key
//   of that name, which no one asks for);
// - names match without regard to ASCII case, and end at a zero byte;
// - only the first section of a name is searched, and the first key in it.
#include "profile_format.h"

#include <cstddef>
#include <vector>

namespace platform::portable {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// The reader copies a value into room for 30 characters (29 and the end)
// before it reads the number.
constexpr std::size_t kNumberRoom = 29;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1A';
}

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// --- Encodings ---

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string_view MarkOf(ProfileEncoding encoding) {
    switch (encoding) {
        case ProfileEncoding::Utf8:
            return kUtf8Mark;
        case ProfileEncoding::Utf16Le:
            return kUtf16LeMark;
        case ProfileEncoding::Utf16Be:
            return kUtf16BeMark;
        case ProfileEncoding::Bytes:
            break;
    }
    return {};
}

void AppendUnit(std::uint16_t unit, std::string* text) {
    if (unit < 0x80) {
        text->push_back(static_cast<char>(unit));
        return;
    }
    text->push_back(static_cast<char>(0xE0 | (unit >> 12)));
    text->push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
    text->push_back(static_cast<char>(0x80 | (unit & 0x3F)));
}

void DecodeUtf16(std::string_view units, bool littleEndian, ProfileText* result) {
    result->text.reserve(units.size());
    std::size_t i = 0;
    for (; i + 1 < units.size(); i += 2) {
        const auto first = static_cast<unsigned char>(units[i]);
        const auto second = static_cast<unsigned char>(units[i + 1]);
        AppendUnit(
            static_cast<std::uint16_t>(littleEndian ? first | second << 8 : first << 8 | second),
            &result->text);
    }
    result->oddByte = std::string(units.substr(i));
}

// The inverse of DecodeUtf16; false for a byte of 0x80 or more that did not
// come from it (text the editor added).
bool EncodeUtf16(std::string_view text, bool littleEndian, std::string* file) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::uint16_t unit = lead;
        if (lead >= 0x80) {
            if (lead < 0xE0 || lead > 0xEF || text.size() - i < 3) return false;
            const auto middle = static_cast<unsigned char>(text[i + 1]);
            const auto last = static_cast<unsigned char>(text[i + 2]);
            if ((middle & 0xC0) != 0x80 || (last & 0xC0) != 0x80) return false;
            unit = static_cast<std::uint16_t>((lead & 0x0F) << 12 | (middle & 0x3F) << 6 |
                                              (last & 0x3F));
            i += 3;
        } else {
            ++i;
        }
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        file->push_back(littleEndian ? low : high);
        file->push_back(littleEndian ? high : low);
    }
    return true;
}

// --- Lines ---

// One line: its text without the line end, and the line end (CR LF, CR, LF,
// or nothing for the last line).
struct Line {
    std::string_view text;
    std::string_view end;
};

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    while (!text.empty()) {
        const std::size_t stop = text.find_first_of("\r\n");
        if (stop == std::string_view::npos) {
            lines.push_back({text, {}});
            break;
        }
        const std::size_t endLength = text.compare(stop, 2, "\r\n") == 0 ? 2 : 1;
        lines.push_back({text.substr(0, stop), text.substr(stop, endLength)});
        text.remove_prefix(stop + endLength);
    }
    return lines;
}

// The name of a "[name]" line; false for any other line.
bool SectionOf(std::string_view line, std::string_view* name) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return false;
    const std::size_t close = line.rfind(']');
    if (close == 0 || close == std::string_view::npos) return false;
    *name = UpToZero(Trim(line.substr(1, close - 1)));
    return true;
}

// An entry line: its name, and its value when it has a '='. False for a
// blank line. Only called for lines that are no section.
struct Entry {
    std::string_view name;
    std::string_view value;
    bool hasValue = false;
};

bool EntryOf(std::string_view line, Entry* entry) {
    line = Trim(line);
    if (line.empty()) return false;
    const std::size_t equals = line.find('=');
    entry->hasValue = equals != std::string_view::npos;
    entry->name = UpToZero(entry->hasValue ? TrimRight(line.substr(0, equals)) : line);
    entry->value =
        entry->hasValue ? UpToZero(TrimLeft(line.substr(equals + 1))) : std::string_view{};
    return true;
}

// Where a section and a key lie among the lines.
struct Place {
    std::size_t section = SIZE_MAX;   // its "[name]" line
    std::size_t lastLine = SIZE_MAX;  // where a new key goes after
    std::size_t key = SIZE_MAX;       // the key's line
    Entry entry;                      // the key's line read
};

// Lines that a person would take for comments: a new key goes after the
// section's last entry, not after the notes that head the next section.
bool LooksLikeComment(const Entry& entry) {
    return !entry.name.empty() && (entry.name.front() == ';' || entry.name.front() == '#');
}

Place Find(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    Place place;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (SectionOf(lines[i].text, &name)) {
            if (place.section != SIZE_MAX) break;  // only the first section of the name counts
            if (SameName(name, section)) place.section = place.lastLine = i;
            continue;
        }
        Entry entry;
        if (place.section == SIZE_MAX || !EntryOf(lines[i].text, &entry)) continue;
        if (!LooksLikeComment(entry)) place.lastLine = i;
        if (place.key == SIZE_MAX && SameName(entry.name, key)) {
            place.key = i;
            place.entry = entry;
        }
    }
    return place;
}

std::string_view LineEndOf(const std::vector<Line>& lines) {
    for (const Line& line : lines)
        if (!line.end.empty()) return line.end;
    return "\n";
}

std::string_view AsCopiedByReader(std::string_view value) {
    // One pair of quotes comes off. The reader takes the closing quote off
    // what it copied whenever the value after the opening quote fits its room
    // and one more, so a quoted value of exactly 29 characters loses its
    // last character too.
    if (value.size() > 1 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        const std::string_view rest = value.substr(1);
        std::string_view copied = rest.substr(0, kNumberRoom);
        if (rest.size() <= kNumberRoom + 1) copied.remove_suffix(1);
        return copied;
    }
    return value.substr(0, kNumberRoom);
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return -1;
}

unsigned BaseOf(std::string_view prefix) {
    if (prefix.size() < 2 || prefix[0] != '0') return 10;
    switch (prefix[1]) {
        case 'x':
            return 16;
        case 'o':
            return 8;
        case 'b':
            return 2;
        default:
            return 10;
    }
}

}  // namespace

ProfileText DecodeProfile(std::string_view file) {
    ProfileText result;
    if (StartsWith(file, kUtf8Mark)) {
        result.encoding = ProfileEncoding::Utf8;
        result.text = std::string(file.substr(kUtf8Mark.size()));
    } else if (StartsWith(file, kUtf16LeMark)) {
        result.encoding = ProfileEncoding::Utf16Le;
        DecodeUtf16(file.substr(kUtf16LeMark.size()), true, &result);
    } else if (StartsWith(file, kUtf16BeMark)) {
        result.encoding = ProfileEncoding::Utf16Be;
        DecodeUtf16(file.substr(kUtf16BeMark.size()), false, &result);
    } else {
        result.text = std::string(file);
    }
    return result;
}

bool EncodeProfile(const ProfileText& text, std::string* file) {
    file->assign(MarkOf(text.encoding));
    if (text.encoding == ProfileEncoding::Utf16Le || text.encoding == ProfileEncoding::Utf16Be) {
        if (!EncodeUtf16(text.text, text.encoding == ProfileEncoding::Utf16Le, file)) return false;
        file->append(text.oddByte);
        return true;
    }
    file->append(text.text);
    return true;
}

bool FindProfileValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view* value) {
    const Place place = Find(SplitLines(text), section, key);
    if (place.key == SIZE_MAX || !place.entry.hasValue) return false;
    *value = place.entry.value;
    return true;
}

std::int32_t ProfileNumber(std::string_view value, std::int32_t fallback) {
    value = AsCopiedByReader(UpToZero(value));
    if (value.empty()) return fallback;
    std::size_t i = 0;
    while (i < value.size() && static_cast<unsigned char>(value[i]) <= ' ') ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
    const unsigned base = BaseOf(value.substr(i));
    if (base != 10) i += 2;
    std::uint32_t number = 0;
    for (; i < value.size(); ++i) {
        const int digit = DigitValue(value[i]);
        if (digit < 0 || static_cast<unsigned>(digit) >= base) break;
        number = number * base + static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(negative ? 0u - number : number);
}

std::string WithProfileEntry(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view value) {
    const std::vector<Line> lines = SplitLines(text);
    const std::string_view end = LineEndOf(lines);
    const Place place = Find(lines, section, key);

    std::string result;
    result.reserve(text.size() + section.size() + key.size() + value.size() + 8);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (i == place.key) {
            // Only the value changes: the key keeps its spelling and spacing.
            const std::size_t equals = line.text.find('=');
            if (equals == std::string_view::npos) {
                result.append(line.text).append("=");
            } else {
                result.append(line.text.substr(0, equals + 1));
            }
            result.append(value).append(line.end);
            continue;
        }
        result.append(line.text).append(line.end);
        if (i == place.lastLine && place.key == SIZE_MAX) {
            if (line.end.empty()) result.append(end);
            result.append(key).append("=").append(value).append(end);
        }
    }
    if (place.section == SIZE_MAX) {
        if (!lines.empty() && lines.back().end.empty()) result.append(end);
        result.append("[").append(section).append("]").append(end);
        result.append(key).append("=").append(value).append(end);
    }
    return result;
}

}  // namespace platform::portable
