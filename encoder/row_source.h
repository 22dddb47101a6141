// The uncompressed image data of a save, handed to deflate a strip at a time:
// the encoders lay out (and filter) a few rows straight from the host's DIB
// into one small buffer, deflate takes them in, and the buffer is used again.
// Deflate's stream does not depend on how its input is cut, so the file is
// the same as from the whole image laid out at once; the save only no longer
// holds the image twice.
#pragma once

#include <cstdint>

struct EncodeGeometry;

class RowSource {
public:
    virtual ~RowSource() = default;
    // The next piece of the data and its size in bytes: whole rows, at least
    // one while any remain; 0 bytes once they are all handed out. The piece
    // stays valid until the next call.
    virtual const std::uint8_t* Next(std::uint32_t* bytes) = 0;
};

// The bytes of a strip buffer for `g`: about 128 KB of whole rows (at least
// the longest row, at most the whole data), small enough to stay in the cache
// between being written and being deflated. `longestRow` includes its filter
// byte.
std::uint32_t StripBytes(const EncodeGeometry& g, std::uint32_t longestRow);
