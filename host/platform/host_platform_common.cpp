// What the host does with files the same way on every system, through the
// calls of host_platform.h.
#include "platform/host_platform.h"

namespace host {

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    RvFile file{};
    bool seekable = false;
    if (!OpenForReading(path, file, seekable, error)) return false;
    bytes.clear();
    std::uint8_t chunk[65536];
    for (;;) {
        std::size_t got = 0;
        if (!ReadSome(file, chunk, sizeof chunk, got, error)) {
            CloseFile(file);
            return false;
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    CloseFile(file);
    return true;
}

}  // namespace host
