// A look at a PNG file before the module gets it. The module trusts what it
// reads (it does not verify CRCs, and it decodes a cut-short stream as far as
// it goes), so the host checks the file's structure first and inflates the
// image data, walking the rows' filter bytes: a damaged file then gets one
// clear message instead of a picture with garbage in it. The walk keeps no
// pixels, so a header that promises far more than the stream holds costs
// nothing before it is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace png_check {

enum class Verdict {
    Valid,
    NotPng,     // no PNG signature at all
    Truncated,  // the file ends inside a chunk, before IEND, or inside the image data
    Corrupted,  // a damaged signature, a CRC mismatch, a broken chunk sequence or image data
};

// A chunk type and how many chunks of it follow one another there.
struct ChunkRun {
    std::string type;
    std::uint32_t count = 0;
};

struct Report {
    Verdict verdict = Verdict::Valid;
    std::string reason;  // the first fault, one line; empty when valid
    // From the IHDR chunk, when it could be read.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bitDepth = 0;
    std::uint8_t colourType = 0;
    std::uint8_t interlace = 0;
    bool hasTransparency = false;  // a tRNS chunk
    std::vector<ChunkRun> chunks;  // in file order, up to the fault that stopped the look
    // The rows of the image data (of all interlace passes together): how many
    // the header needs, and how many complete rows with a defined filter type
    // come before the first fault.
    std::uint64_t rowsNeeded = 0;
    std::uint64_t rowsFound = 0;
    // A damaged file whose header and chunk sequence can still be read: the
    // module decodes as much as it holds (`reviru decode --partial`).
    bool recoverable = false;
};

Report Check(const std::uint8_t* data, std::size_t size);

// "palette", "grey", "grey and alpha", "RGB", "RGB and alpha", or "colour type N".
std::string ColourTypeName(std::uint8_t colourType);

}  // namespace png_check
