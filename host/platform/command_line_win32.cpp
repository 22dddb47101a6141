// The command line and the text streams on Windows: the arguments as the
// wide command line holds them, wildcards expanded by the program, and text
// written to a console as characters, whatever its code page.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cctype>

#include "platform/host_platform.h"
#include "platform/wide_win32.h"

namespace host {

namespace {

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// Orders names as a listing shows them: letters without regard to case.
bool ListedBefore(const std::string& a, const std::string& b) {
    const auto folded = [](unsigned char c) { return std::tolower(c); };
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
            return folded(static_cast<unsigned char>(x)) < folded(static_cast<unsigned char>(y));
        });
}

// The files that `pattern` names, its wildcards in the last component only
// and matched by the system (without regard to case); folders are left out.
// Each match keeps the folder part as it was written.
std::vector<std::string> Matches(const std::string& pattern) {
    const std::size_t slash = pattern.find_last_of("/\\:");
    const std::string folder = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
    std::vector<std::string> found;
    if (HasWildcard(folder)) return found;
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW(SystemPath(pattern).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            found.push_back(folder + Narrowed(entry.cFileName, wcslen(entry.cFileName)));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    std::sort(found.begin(), found.end(), ListedBefore);
    return found;
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        const std::string argument = Narrowed(wide[i], wcslen(wide[i]));
        std::vector<std::string> matches;
        if (argument.rfind('-', 0) != 0 && HasWildcard(argument)) matches = Matches(argument);
        if (matches.empty())
            arguments.push_back(argument);
        else
            arguments.insert(arguments.end(), matches.begin(), matches.end());
    }
    LocalFree(wide);
    return arguments;
}

void WriteText(std::FILE* stream, const std::string& text) {
    std::fflush(stream);
    HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(handle, &mode)) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    const std::wstring characters = Widened(text);
    DWORD written = 0;
    WriteConsoleW(handle, characters.data(), static_cast<DWORD>(characters.size()), &written,
                  nullptr);
}

}  // namespace host
