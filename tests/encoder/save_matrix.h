// The save matrix: every host kind (1, 2, 4, 8 and 24 bits), every quality,
// interlaced and not, over widths and heights from 1 up, odd sizes, palettes
// shorter and longer than the bit depth allows, and images large enough to
// span many of the encoder's strips. Each case names its save completely, so
// that its outcome (result, progress, the file's bytes) can be kept in a table
// and compared on every build: tests/data/save-matrix-golden.tsv, written by
// write_save_golden from a build whose output is known to be right.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "save_fixture.h"

namespace save_matrix {

struct Case {
    std::uint32_t bitsPerPixel, width, height;
    int quality, interlace;
    int paletteSize;  // -1: 2 to the power of the depth
    std::int16_t xResolution, yResolution;
    bool smooth;  // gradients with repeats deflate finds far apart, else noise
    std::uint32_t seed;

    std::string Name() const;
};

std::vector<Case> Cases();

// The host image of a case; padding bytes and unused bits are not zero.
save_fixture::HostImage ImageOf(const Case& c);

// One line of the table: name, export result, progress values, file size and
// the file's hash, tab-separated. Saves with the case's options in the profile.
std::string OutcomeLine(const Case& c);

// The lines of every case, first through the module's default path, then
// with every save forced through zlib's streaming deflate, those names
// prefixed "zlib:".
std::vector<std::string> OutcomeLinesOnBothPaths(const std::vector<Case>& cases);

constexpr const char* kHeading = "name\tresult\tprogress\tbytes\tfileHash";

}  // namespace save_matrix
