// The wuffs PNG decoder as a peer of the decoding benchmarks: compiled from
// the peers folder at build time of the benchmarks only (never part of the
// module), built for this machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace side_by_side {

// Decodes one PNG file from memory into a buffer of its own, as close to the
// module's DIB as the peer goes: blue-green-red for colour images, one byte a
// pixel for grey and palette images (the module packs 1-, 2- and 4-bit
// pixels; the peer widens them to a byte), 16-bit samples reduced.
class WuffsPeer {
public:
    WuffsPeer();
    ~WuffsPeer();
    // Reads the header and sizes the buffers; false when the peer cannot
    // decode the file.
    bool Load(const std::uint8_t* file, std::size_t bytes);
    // One whole decode; false when it failed.
    bool Decode();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace side_by_side
