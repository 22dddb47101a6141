/*
 * Gathers the whole list, from a file or in chunks from standard input, before parsing it, since a
 * line or a UTF-16 unit may straddle two chunks.
 */
#include "files/file_list.h"
#include "files/safe_output.h"
#include "platform/host_platform.h"

namespace host {

bool ReadFileList(const std::string& source, std::vector<std::string>& names, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!IsStandardStream(source)) {
        if (!ReadWholeFile(source, bytes, error)) return false;
    } else {
        std::uint8_t chunk[65536];
        for (;;) {
            std::size_t got = 0;
            if (!ReadSome(StandardInput(), chunk, sizeof chunk, got, error)) return false;
            if (got == 0) break;
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
    }
    // Reached only after a complete read; a failure leaves `names` as it was.
    names = ParseFileList(bytes);
    return true;
}

}  // namespace host
