// The profile file on POSIX systems: the Windows profile format, read and
// written by the module itself.
//
// Where it lies: beside the module's own file, as on Windows. When that file
// is on a read-only file system (our counterpart of the CD-ROM drive), the
// profile goes by its bare name, and a bare name means the user's home
// directory (from the password database: the module takes no setting from
// the environment), the counterpart of
// the Windows directory: a fixed place that does not change with the current
// directory of whichever program loaded the module.
//
// The format, as the Windows profile functions keep it: "[section]" lines, then
// "key=value" lines; names match without regard to case and around blanks; the
// first matching section and key count; lines starting with ';' are comments.
// A write rewrites only the one line of its key (or adds one line, or a
// section at the end of the file), so every other byte of the file stays as it
// was; the new file replaces the old one by a rename, so that a failed write
// never leaves half a file of the sibling modules' settings behind. Lines that
// a write adds end as the file's lines end (CR LF or LF; LF for a new file).
//
// The profile service stands in for the operating system's, so it keeps its
// text in standard strings rather than on the module's heap, just as the
// Windows functions use memory of their own.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "../profile.h"
#include "profile_path.h"

namespace platform {

const char kDirectorySeparator = '/';

namespace {

// --- Where files lie ---

std::string ExecutablePath() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    return std::string(path, static_cast<std::size_t>(length));
}

// The file the module's code was loaded from: the shared library, or the
// program itself when the module's code is linked into it.
std::string ModulePath() {
    Dl_info info{};
    link_map* map = nullptr;
    if (::dladdr1(reinterpret_cast<void*>(&ModuleFileName), &info, reinterpret_cast<void**>(&map),
                  RTLD_DL_LINKMAP) == 0)
        return {};
    // The main program's map has an empty name.
    if (map == nullptr || map->l_name == nullptr || map->l_name[0] == '\0') return ExecutablePath();
    char resolved[PATH_MAX];
    if (::realpath(map->l_name, resolved) == nullptr) return map->l_name;
    return resolved;
}

// --- Reading the format ---

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// One line of the file: its bytes without the line end, and the line end.
struct Line {
    std::string_view text;
    std::string_view end;
};

std::vector<Line> SplitLines(std::string_view file) {
    std::vector<Line> lines;
    while (!file.empty()) {
        const std::size_t newline = file.find('\n');
        if (newline == std::string_view::npos) {
            lines.push_back({file, {}});
            break;
        }
        const std::size_t textEnd =
            newline > 0 && file[newline - 1] == '\r' ? newline - 1 : newline;
        lines.push_back({file.substr(0, textEnd), file.substr(textEnd, newline + 1 - textEnd)});
        file.remove_prefix(newline + 1);
    }
    return lines;
}

// The section name of a "[name]" line; false for any other line.
bool SectionOf(std::string_view text, std::string_view* name) {
    text = Trim(text);
    if (text.empty() || text.front() != '[') return false;
    text.remove_prefix(1);
    *name = Trim(text.substr(0, text.find(']')));
    return true;
}

// The key and the value of a "key=value" line; false for comments and lines
// without '='.
bool EntryOf(std::string_view text, std::string_view* key, std::string_view* value) {
    const std::string_view trimmed = Trim(text);
    if (trimmed.empty() || trimmed.front() == ';') return false;
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return false;
    *key = Trim(text.substr(0, equals));
    *value = Trim(text.substr(equals + 1));
    return true;
}

// Where a section and a key lie among the lines of a file.
struct Place {
    std::size_t section = SIZE_MAX;   // its "[name]" line
    std::size_t lastLine = SIZE_MAX;  // its last entry, else its "[name]" line
    std::size_t key = SIZE_MAX;       // the key's line
};

Place Find(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    Place place;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view name, entryKey, value;
        if (SectionOf(lines[i].text, &name)) {
            if (place.section != SIZE_MAX) break;  // the first matching section counts
            if (SameName(name, section)) place.section = place.lastLine = i;
            continue;
        }
        if (place.section == SIZE_MAX || !EntryOf(lines[i].text, &entryKey, &value)) continue;
        // A new key goes after the last entry, not after the blank lines or
        // comments that may head the next section.
        place.lastLine = i;
        if (place.key == SIZE_MAX && SameName(entryKey, key)) place.key = i;
    }
    return place;
}

bool ReadWholeFile(const std::string& path, std::string* contents) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    char buffer[4096];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        contents->append(buffer, static_cast<std::size_t>(got));
    }
    ::close(descriptor);
    return ok;
}

// A value as the Windows profile functions read numbers: blanks, a sign, then
// decimal digits up to the first other character, kept in 32 bits.
std::int32_t ParseDecimal(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = Trim(value.substr(1, value.size() - 2));
    bool negative = false;
    if (!value.empty() && (value.front() == '-' || value.front() == '+')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    std::uint32_t number = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') break;
        number = number * 10u + static_cast<std::uint32_t>(c - '0');
    }
    return static_cast<std::int32_t>(negative ? 0u - number : number);
}

// --- Writing ---

bool WriteAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(descriptor, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

bool WriteInPlace(const std::string& path, int flags, std::string_view contents) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0666);
    if (descriptor < 0) return false;
    const bool written = WriteAll(descriptor, contents);
    return ::close(descriptor) == 0 && written;
}

// Replaces the file at `path` with `contents`: a new file is written in place;
// an existing one by way of a temporary file beside it that takes its place by
// a rename, keeping the old file's permissions, or in place when its directory
// takes no new files.
bool ReplaceFile(const std::string& path, std::string_view contents) {
    char resolved[PATH_MAX];
    struct stat status {};
    if (::realpath(path.c_str(), resolved) == nullptr || ::stat(resolved, &status) != 0)
        return WriteInPlace(path, O_CREAT | O_EXCL, contents);
    // A file the user may not write stays as it is, as the Windows profile
    // service leaves a read-only one; the rename below would replace it.
    if (::access(resolved, W_OK) != 0) return false;
    std::string temporary = std::string(resolved) + ".XXXXXX";
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) return WriteInPlace(resolved, O_TRUNC, contents);
    const bool written = ::fchmod(descriptor, status.st_mode & 07777) == 0 &&
                         WriteAll(descriptor, contents) && ::fsync(descriptor) == 0;
    const bool closed = ::close(descriptor) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), resolved) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::string_view LineEndOf(const std::vector<Line>& lines) {
    for (const Line& line : lines)
        if (!line.end.empty()) return line.end;
    return "\n";
}

std::string WithEntry(std::string_view file, std::string_view section, std::string_view key,
                      std::string_view value) {
    const std::vector<Line> lines = SplitLines(file);
    const std::string_view end = LineEndOf(lines);
    const Place place = Find(lines, section, key);
    const std::string entry = std::string(key) + "=" + std::string(value);

    std::string result;
    result.reserve(file.size() + entry.size() + section.size() + 8);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == place.key) {
            // Only the value changes: the key keeps its spelling and spacing.
            const std::string_view text = lines[i].text;
            result.append(text.substr(0, text.find('=') + 1)).append(value).append(lines[i].end);
            continue;
        }
        result.append(lines[i].text).append(lines[i].end);
        if (i == place.lastLine && place.key == SIZE_MAX) {
            if (lines[i].end.empty()) result.append(end);
            result.append(entry).append(end);
        }
    }
    if (place.section == SIZE_MAX) {
        if (!result.empty() && result.back() != '\n') result.append(end);
        result.append("[").append(section).append("]").append(end);
        result.append(entry).append(end);
    }
    return result;
}

}  // namespace

namespace portable {

std::string HomeDirectory() {
    const passwd* entry = ::getpwuid(::getuid());
    if (entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
    return ".";
}

std::string ResolveProfilePath(const char* path) {
    if (std::strchr(path, '/') != nullptr) return path;
    return HomeDirectory() + "/" + path;
}

}  // namespace portable

std::uint32_t ModuleFileName(char* buffer, std::uint32_t size) {
    if (buffer == nullptr || size == 0) return 0;
    const std::string path = ModulePath();
    const std::size_t copied = path.size() < size ? path.size() : size - 1;
    std::memcpy(buffer, path.data(), copied);
    buffer[copied] = '\0';
    return static_cast<std::uint32_t>(path.size() < size ? path.size() : size);
}

bool IsOnReadOnlyMedium(const char* path) {
    struct statvfs status {};
    return ::statvfs(path, &status) == 0 && (status.f_flag & ST_RDONLY) != 0;
}

std::int32_t ReadProfileInt(const char* section, const char* key, std::int32_t defaultValue,
                            const char* path) {
    if (section == nullptr || key == nullptr || path == nullptr) return defaultValue;
    std::string file;
    if (!ReadWholeFile(portable::ResolveProfilePath(path), &file)) return defaultValue;
    const std::vector<Line> lines = SplitLines(file);
    const Place place = Find(lines, section, key);
    if (place.key == SIZE_MAX) return defaultValue;
    std::string_view entryKey, value;
    EntryOf(lines[place.key].text, &entryKey, &value);
    if (value.empty()) return defaultValue;
    return ParseDecimal(value);
}

bool WriteProfileValue(const char* section, const char* key, const char* value, const char* path) {
    if (section == nullptr || key == nullptr || value == nullptr || path == nullptr) return false;
    const std::string resolved = portable::ResolveProfilePath(path);
    std::string file;
    if (!ReadWholeFile(resolved, &file) && errno != ENOENT) return false;
    return ReplaceFile(resolved, WithEntry(file, section, key, value));
}

}  // namespace platform
