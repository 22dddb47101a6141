// The floor of the decoding tables: what any decoder built on zlib needs at
// least, one inflate of the file's whole IDAT stream in one call.
#pragma once

#include "side_by_side.h"

namespace side_by_side {

// Inflates `stream` into `out`, which must already hold every byte it
// inflates to; false unless the stream ended there.
bool InflateWhole(const Bytes& stream, Bytes* out);

}  // namespace side_by_side
