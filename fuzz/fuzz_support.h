// What the fuzz targets need around the module: the input as a file handle,
// a way to report a broken invariant, the host's side of palettes and the
// cursor, and the save options in the profile file.
//
// The targets are built twice: as libFuzzer programs (check_abort.cpp stops
// at the first broken invariant, so the fuzzer keeps the input), and into a
// replay test over the seed corpus and the saved crashers (the replay reports
// each broken invariant as a test failure and goes on).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "reviru32.h"

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

// Reports that `condition` did not hold at file:line. Defined by the program
// the targets are linked into.
void ReportViolation(const char* condition, const char* file, int line);

// A temporary read-write file that holds `size` bytes of `data` and stands at
// position 0; closed and gone when the object dies. Handle() is the module's
// file handle for it (a descriptor, a HANDLE on Windows).
class MemoryFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    bool IsOpen() const { return open_; }
    RvFile Handle() const { return handle_; }
    // Everything the file holds now, whatever its position.
    Bytes Contents() const;

private:
    RvFile handle_{};
    bool open_ = false;
};

// Once per process: what the module needs that a loader would give it (the
// instance handle its string resources come from, on Windows).
void PrepareModule();

// Deletes a palette that the module handed out; the host owns it.
void DeletePalette(RvPalette palette);

// The cursor that is current now.
std::uintptr_t CurrentCursor();

// Makes the next save use `quality` (0 Normal, 1 Best Size, 2 Best Speed) and
// `interlace` (0 or 1): the save reads them from the profile beside the
// module, so they are written there.
void UseSaveOptions(int quality, int interlace);

// Big-endian 32-bit value at `bytes`.
inline std::uint32_t BigEndian32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace fuzz

// Checks an invariant of the module: a failure is a finding, like a crash.
#define FUZZ_CHECK(condition) \
    ((condition) ? (void)0 : ::fuzz::ReportViolation(#condition, __FILE__, __LINE__))
