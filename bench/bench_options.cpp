// The benchmarks' command line, for every system.
#include "bench_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

CommandLine::CommandLine(int argc, char** argv) : program_(argc > 0 ? argv[0] : "bench") {
    for (int i = 1; i < argc; ++i) arguments_.push_back({argv[i], false});
}

// Marks each match as read, so a repeated option is not reported as unknown, and returns the last
// one's value: null when absent, "" for a bare --name or --name=. The pointer refers into
// arguments_.
const char* CommandLine::Find(const char* name) {
    const std::size_t n = std::strlen(name);
    const char* found = nullptr;
    for (Argument& argument : arguments_) {
        const std::string& text = argument.text;
        if (text.compare(0, n, name) != 0) continue;
        if (text.size() == n) {
            found = text.c_str() + n;
        } else if (text[n] == '=') {
            found = text.c_str() + n + 1;
        } else {
            // Only the prefix matched: looking for --size, --sizes=4 has 's' where '=' must stand
            // and stays unread.
            continue;
        }
        argument.taken = true;
    }
    return found;
}

std::string CommandLine::Text(const char* name, const std::string& fallback) {
    const char* value = Find(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

int CommandLine::Number(const char* name, int fallback) {
    const char* value = Find(name);
    // Text without a leading number gives 0, not the fallback; "12x" gives 12.
    return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

double CommandLine::Real(const char* name, double fallback) {
    const char* value = Find(name);
    return value != nullptr && *value != '\0' ? std::atof(value) : fallback;
}

bool CommandLine::Flag(const char* name) {
    const char* value = Find(name);
    // --name=1 yields false, yet Find has marked it as read.
    return value != nullptr && *value == '\0';
}

// Must follow all the reads, since only Find marks arguments; it stops at the first unread one.
void CommandLine::ExitOnUnknown(const char* usage) const {
    for (const Argument& argument : arguments_) {
        if (argument.taken) continue;
        std::fprintf(stderr, "%s: unknown option %s\nusage: %s %s\n", program_.c_str(),
                     argument.text.c_str(), program_.c_str(), usage);
        std::exit(2);
    }
}

}  // namespace bench
