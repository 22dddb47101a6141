// Run-length compressed pixels of 4 and 8 bits (RLE4, RLE8), decoded into
// uncompressed rows. The stream is a series of two-byte commands:
//
//   n v       n > 0: n pixels of index v (RLE4: alternately v's high and low nibble)
//   0 0       end of the row: go to the start of the next one
//   0 1       end of the image: the remaining pixels stay index 0
//   0 2 dx dy skip right dx pixels and up dy rows, leaving them index 0
//   0 n ...   n >= 3: n indexes follow as they are, padded to an even byte count
//
// Every run, literal and skip is checked against the image before a byte is
// written: a stream that would leave the image is damaged, not clipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bmp {

// Decodes `size` bytes of `bitCount` (4 or 8) into `rows` rows of `stride`
// bytes, each `width` pixels wide; `pixels` holds stride * rows zeroed bytes.
// Stream row 0 goes to the first row of `pixels`, or with `lastRowFirst` to
// the last one (a top-down file into a bottom-up DIB). False with one line
// in `error` when the stream is damaged or ends before the image does.
bool DecodeRle(const std::uint8_t* data, std::size_t size, int bitCount, std::int32_t width,
               std::int32_t rows, std::uint32_t stride, bool lastRowFirst, std::uint8_t* pixels,
               std::string& error);

}  // namespace bmp
