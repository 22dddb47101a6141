#include "commands/progress_bar.h"

#include <cstdio>

#include "platform/host_platform.h"

namespace host {

namespace {

// The callback has no context argument: one bar at a time, held here.
struct Bar {
    std::string label;
    bool enabled = false;
    bool drawn = false;
    int lastCells = -1;
};
Bar bar;

constexpr int kCells = 30;

// Fraction done as cells; `current` may pass `end` near the end of an
// interlaced decode, and a range may be empty (an image of one row).
int CellsDone(int32_t start, int32_t end, int32_t current) {
    if (end <= start) return kCells;
    const long long done = static_cast<long long>(current) - start;
    const long long span = static_cast<long long>(end) - start;
    if (done <= 0) return 0;
    if (done >= span) return kCells;
    return static_cast<int>(done * kCells / span);
}

// The columns a label takes on a terminal, near enough to clear it: a
// character of three or four UTF-8 bytes (CJK, emoji) counts as two.
int ColumnsOf(const std::string& text) {
    int columns = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) columns += byte >= 0xE0 ? 2 : 1;
    }
    return columns;
}

}  // namespace

void BeginProgressBar(const std::string& label) {
    EndProgressBar();
    bar.label = label;
    bar.enabled = StandardErrorIsTerminal();
    bar.lastCells = -1;
}

void EndProgressBar() {
    // Spaces rather than an escape sequence: every console understands them.
    if (bar.drawn) {
        const int width = ColumnsOf(bar.label) + kCells + 8;
        WriteText(stderr, "\r" + std::string(static_cast<std::size_t>(width), ' ') + "\r");
        std::fflush(stderr);
    }
    bar.drawn = false;
}

int32_t RV_API DrawProgress(int32_t start, int32_t end, int32_t current) {
    if (!bar.enabled) return 1;
    const int cells = CellsDone(start, end, current);
    if (cells == bar.lastCells) return 1;
    bar.lastCells = cells;
    char rest[64];
    std::snprintf(rest, sizeof rest, " [%.*s%*s] %3d%%", cells, "##############################",
                  kCells - cells, "", cells * 100 / kCells);
    WriteText(stderr, "\r" + bar.label + rest);
    std::fflush(stderr);
    bar.drawn = true;
    return 1;
}

}  // namespace host
