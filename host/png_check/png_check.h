// A look at a PNG file before the module gets it. The module trusts what it
// reads (it does not verify CRCs, and it decodes a cut-short stream as far as
// it goes), so the host checks the file's structure first: a damaged file
// then gets one clear message instead of a picture with garbage in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace png_check {

enum class Verdict {
    Valid,
    NotPng,     // no PNG signature at all
    Truncated,  // the file ends inside a chunk, before IEND, or inside the image data
    Corrupted,  // a damaged signature, a CRC mismatch, a broken chunk sequence or image data
};

struct Report {
    Verdict verdict = Verdict::Valid;
    std::string reason;  // one line, empty when valid
    // From the IHDR chunk, when it could be read.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bitDepth = 0;
    std::uint8_t colourType = 0;
};

Report Check(const std::uint8_t* data, std::size_t size);

}  // namespace png_check
