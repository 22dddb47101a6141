// The profile file on Windows: the system's own profile services, reached
// through their wide forms, so that a folder whose name the ANSI code page
// cannot spell (Chinese under a Western code page) still holds the profile.
// The module's paths and texts are UTF-8 here.
#include <windows.h>

#include <cstring>
#include <cwchar>

#include "../memory.h"
#include "../module_instance.h"
#include "../profile.h"

namespace platform {

const char kDirectorySeparator = '\\';

namespace {

// No Windows path is longer than this many UTF-16 units, with its end.
constexpr std::size_t kLongestPath = 32768;

// A zero-terminated UTF-16 text: in place up to MAX_PATH units, which is
// every path the profile functions take, from the module's heap beyond.
class WideText {
public:
    WideText() = default;
    ~WideText() { Release(); }
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;

    // Room for `units` units and the end, keeping the text; false when there
    // is no memory.
    bool Reserve(std::size_t units) {
        if (units < capacity_) return true;
        auto* grown =
            static_cast<wchar_t*>(HeapAllocate((units + 1) * sizeof(wchar_t), HeapUser::Module));
        if (grown == nullptr) {
            outOfMemory_ = true;
            return false;
        }
        std::memcpy(grown, text_, (length_ + 1) * sizeof(wchar_t));
        Release();
        text_ = grown;
        capacity_ = units + 1;
        return true;
    }
    // The UTF-8 text `utf8`; false when it is not UTF-8 or too long.
    bool FromUtf8(const char* utf8) {
        const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
        if (units <= 0 || static_cast<std::size_t>(units) > kLongestPath ||
            !Reserve(static_cast<std::size_t>(units)))
            return false;
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, text_, units);
        length_ = static_cast<std::size_t>(units) - 1;
        return true;
    }
    // `prefix` followed by the first `units` units of `text`.
    bool Join(const wchar_t* prefix, const wchar_t* text, std::size_t units) {
        const std::size_t prefixLength = std::wcslen(prefix);
        if (!Reserve(prefixLength + units)) return false;
        std::memmove(text_ + prefixLength, text, units * sizeof(wchar_t));
        std::memcpy(text_, prefix, prefixLength * sizeof(wchar_t));
        SetLength(prefixLength + units);
        return true;
    }
    bool Append(const wchar_t* tail) {
        const std::size_t tailLength = std::wcslen(tail);
        if (!Reserve(length_ + tailLength)) return false;
        std::memcpy(text_ + length_, tail, (tailLength + 1) * sizeof(wchar_t));
        length_ += tailLength;
        return true;
    }
    void SetLength(std::size_t length) {
        length_ = length;
        text_[length] = L'\0';
    }
    wchar_t* Data() { return text_; }
    const wchar_t* Get() const { return text_; }
    std::size_t Length() const { return length_; }
    std::size_t Capacity() const { return capacity_; }
    // Whether some operation failed for lack of memory.
    bool OutOfMemory() const { return outOfMemory_; }

private:
    void Release() {
        if (text_ != inPlace_) HeapRelease(text_, HeapUser::Module);
        text_ = inPlace_;
        capacity_ = MAX_PATH;
    }

    wchar_t inPlace_[MAX_PATH] = {};
    wchar_t* text_ = inPlace_;
    std::size_t capacity_ = MAX_PATH;
    std::size_t length_ = 0;
    bool outOfMemory_ = false;
};

bool StartsWith(const wchar_t* text, const wchar_t* prefix) {
    return std::wcsncmp(text, prefix, std::wcslen(prefix)) == 0;
}

// The bytes of UTF-16 unit `at` of `text` in UTF-8: a surrogate pair takes
// four for both units.
std::size_t Utf8Bytes(const wchar_t* text, std::size_t at, std::size_t length) {
    const wchar_t unit = text[at];
    if (unit < 0x80) return 1;
    if (unit < 0x800) return 2;
    if (unit >= 0xD800 && unit < 0xDC00 && at + 1 < length && text[at + 1] >= 0xDC00 &&
        text[at + 1] < 0xE000)
        return 4;
    return 3;
}

// `wide` in UTF-8 in `buffer` of `size` bytes, cut after the last whole
// character that fits; returns the length of the whole text in UTF-8.
std::uint32_t ToUtf8(const WideText& wide, char* buffer, std::uint32_t size) {
    const int whole = WideCharToMultiByte(CP_UTF8, 0, wide.Get(), static_cast<int>(wide.Length()),
                                          nullptr, 0, nullptr, nullptr);
    if (whole <= 0) return 0;
    std::size_t units = 0;
    std::size_t bytes = 0;
    while (units < wide.Length()) {
        const std::size_t next = Utf8Bytes(wide.Get(), units, wide.Length());
        if (bytes + next > size - 1) break;
        bytes += next;
        units += next == 4 ? 2 : 1;
    }
    WideCharToMultiByte(CP_UTF8, 0, wide.Get(), static_cast<int>(units), buffer,
                        static_cast<int>(size), nullptr, nullptr);
    buffer[bytes] = '\0';
    return static_cast<std::uint32_t>(whole);
}

// The module's path from the system, in a buffer that grows until the path
// fits: the system cuts a longer path without saying so (and older systems
// leave it unterminated).
bool ModulePath(WideText* path) {
    for (;;) {
        const DWORD capacity = static_cast<DWORD>(path->Capacity());
        const DWORD length =
            GetModuleFileNameW(static_cast<HMODULE>(ModuleInstance()), path->Data(), capacity);
        if (length == 0) return false;
        if (length < capacity) {
            path->SetLength(length);
            return true;
        }
        if (capacity >= kLongestPath || !path->Reserve(2 * capacity)) return false;
    }
}

// `path` in the form that lets the system's path functions take it at any
// length: "\\?\C:\..." or "\\?\UNC\server\share\...".
bool WithLongPrefix(const wchar_t* path, std::size_t units, WideText* prefixed) {
    if (StartsWith(path, L"\\\\?\\")) return prefixed->Join(L"", path, units);
    if (StartsWith(path, L"\\\\")) return prefixed->Join(L"\\\\?\\UNC\\", path + 2, units - 2);
    return prefixed->Join(L"\\\\?\\", path, units);
}

// The prefix of WithLongPrefix taken off again.
void WithoutLongPrefix(WideText* path) {
    std::size_t drop = 0;
    const wchar_t* lead = L"";
    if (StartsWith(path->Get(), L"\\\\?\\UNC\\")) {
        drop = 8;
        lead = L"\\\\";
    } else if (StartsWith(path->Get(), L"\\\\?\\")) {
        drop = 4;
    }
    if (drop == 0) return;
    const std::size_t rest = path->Length() - drop;
    std::memmove(path->Data() + std::wcslen(lead), path->Data() + drop, rest * sizeof(wchar_t));
    std::memcpy(path->Data(), lead, std::wcslen(lead) * sizeof(wchar_t));
    path->SetLength(std::wcslen(lead) + rest);
}

// The profile at `utf8Path` as the system's profile functions can reach it:
// the path itself when it is shorter than MAX_PATH, which is all they take;
// a longer one through the short (8.3) form of its folder. False when there
// is no such form (a volume without short names): those functions must not
// see the longer path, which they would cut to some other file's name.
// `*outOfMemory` tells a failure for lack of memory from an unreachable file.
bool ReachableProfile(const char* utf8Path, WideText* reachable, bool* outOfMemory) {
    WideText path, folder;
    const bool reached = [&] {
        if (!path.FromUtf8(utf8Path)) return false;
        if (path.Length() < MAX_PATH) return reachable->Join(L"", path.Get(), path.Length());
        const wchar_t* separator = std::wcsrchr(path.Get(), L'\\');
        if (separator == nullptr) return false;
        const std::size_t folderLength = static_cast<std::size_t>(separator + 1 - path.Get());
        if (!WithLongPrefix(path.Get(), folderLength, &folder) || !reachable->Reserve(MAX_PATH + 8))
            return false;
        const DWORD shortLength = GetShortPathNameW(folder.Get(), reachable->Data(),
                                                    static_cast<DWORD>(reachable->Capacity()));
        if (shortLength == 0 || shortLength >= reachable->Capacity()) return false;
        reachable->SetLength(shortLength);
        WithoutLongPrefix(reachable);
        return reachable->Append(separator + 1) && reachable->Length() < MAX_PATH;
    }();
    *outOfMemory = path.OutOfMemory() || folder.OutOfMemory() || reachable->OutOfMemory();
    return reached;
}

}  // namespace

std::uint32_t ModuleFileName(char* buffer, std::uint32_t size, bool* outOfMemory) {
    if (outOfMemory != nullptr) *outOfMemory = false;
    if (buffer == nullptr || size == 0) return 0;
    buffer[0] = '\0';
    WideText path;
    const bool found = ModulePath(&path);
    if (outOfMemory != nullptr) *outOfMemory = path.OutOfMemory();
    return found ? ToUtf8(path, buffer, size) : 0;
}

bool IsOnReadOnlyMedium(const char* path) {
    // The drive's root, such as E:\ for a module on drive E, also behind the
    // long-path prefix; a network path gives no drive root and so no CD-ROM.
    if (std::strncmp(path, "\\\\?\\", 4) == 0 && path[4] != '\0' && path[5] == ':') path += 4;
    char root[4] = {};
    for (int i = 0; i < 3 && path[i] != '\0'; ++i) root[i] = path[i];
    return GetDriveTypeA(root) == DRIVE_CDROM;
}

bool ReadProfileSetting(const char* section, const char* key, std::int32_t defaultValue,
                        const char* path, std::int32_t* value) {
    if (value == nullptr) return true;
    *value = defaultValue;
    if (section == nullptr || key == nullptr || path == nullptr) return true;
    WideText wideSection, wideKey, profile;
    bool outOfMemory = false;
    if (!wideSection.FromUtf8(section) || !wideKey.FromUtf8(key) ||
        !ReachableProfile(path, &profile, &outOfMemory))
        return !(outOfMemory || wideSection.OutOfMemory() || wideKey.OutOfMemory());
    *value = static_cast<std::int32_t>(
        GetPrivateProfileIntW(wideSection.Get(), wideKey.Get(), defaultValue, profile.Get()));
    return true;
}

bool WriteProfileValue(const char* section, const char* key, const char* value, const char* path) {
    // A null key or value would delete a section or a key.
    if (section == nullptr || key == nullptr || value == nullptr || path == nullptr) return false;
    WideText wideSection, wideKey, wideValue, profile;
    bool outOfMemory = false;
    if (!wideSection.FromUtf8(section) || !wideKey.FromUtf8(key) || !wideValue.FromUtf8(value) ||
        !ReachableProfile(path, &profile, &outOfMemory))
        return false;
    return WritePrivateProfileStringW(wideSection.Get(), wideKey.Get(), wideValue.Get(),
                                      profile.Get()) != FALSE;
}

}  // namespace platform
