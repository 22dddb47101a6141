// What the host does with files the same way on every system, through the
// calls of host_platform.h.
#include "platform/host_platform.h"

namespace host {

// Reads until ReadSome reports zero bytes instead of asking for the size, so pipes work too. A
// failed open leaves `bytes` as it was; a later read error leaves what had arrived so far.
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

bool CopyInto(RvFile target, RvFile source, std::uint64_t size, bool& touched, std::string& error) {
    if (!Rewind(source, error)) return false;
    std::vector<std::uint8_t> chunk(1 << 20);
    std::uint64_t done = 0;
    while (done < size) {
        std::size_t got = 0;
        if (!ReadSome(source, chunk.data(), chunk.size(), got, error)) return false;
        if (got == 0) {
            error = "the temporary file ended early";
            return false;
        }
        // Set before the write, since even a failing WriteAll may have changed part of the target.
        touched = true;
        if (!WriteAll(target, chunk.data(), got, error)) return false;
        done += got;
    }
    // Only now is a longer old target cut: 300 new bytes over 500 leave 200 stale ones until here.
    return SetFileSize(target, size, error) && FlushFile(target, error);
}

}  // namespace host
