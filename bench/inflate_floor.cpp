/*
 * Z_FINISH with the whole output room asks for everything in a single call, so a truncated stream
 * or a short buffer gives false.
 */
#include "inflate_floor.h"

#include <zlib.h>

namespace side_by_side {

bool InflateWhole(const Bytes& stream, Bytes* out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out->data();
    z.avail_out = static_cast<uInt>(out->size());
    const int result = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return result == Z_STREAM_END;
}

}  // namespace side_by_side
