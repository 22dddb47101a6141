// What the BMP reader's tests share.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bmp/bmp.h"

namespace bmp_test {

using Bytes = std::vector<std::uint8_t>;

// Reads from a heap copy of exactly `size` bytes, so that the address
// sanitizer catches a read past the end.
inline bool ReadExact(const Bytes& file, std::size_t size, bmp::Bitmap& bitmap,
                      std::string& error) {
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size == 0 ? 1 : size]);
    if (size != 0) std::memcpy(copy.get(), file.data(), size);
    return bmp::Read(copy.get(), size, bitmap, error);
}

}  // namespace bmp_test
