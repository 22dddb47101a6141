// Small recipes for PNG files made in memory: chunks with their length, type,
// data and CRC (computed by zlib, independently of the module), and the cuts
// and patches that make damaged files out of good ones.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "container/png_chunk.h"

namespace recipe {

using Bytes = std::vector<std::uint8_t>;

Bytes BigEndian(std::uint32_t value);
Bytes Text(const std::string& text);  // the characters as bytes, no terminator
Bytes Concat(std::initializer_list<Bytes> parts);
Bytes Filled(std::size_t count, std::uint8_t first = 0);  // first, first + 1, ...

// The CRC of `type` followed by `data`, as zlib computes it.
std::uint32_t OracleCrc(const Bytes& type, const Bytes& data);

Bytes Signature();
// A chunk with its correct CRC; `type` holds the four type bytes.
Bytes Chunk(const Bytes& type, const Bytes& data);
Bytes Chunk(const char* type, const Bytes& data);
// A chunk with the CRC given, right or wrong.
Bytes ChunkWithCrc(const char* type, const Bytes& data, std::uint32_t crc);
// Only a chunk header: a length that need not match what follows, and the type.
Bytes ChunkHeader(std::uint32_t length, const char* type);

Bytes IhdrData(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
               std::uint8_t colorType, std::uint8_t interlace = 0);
Bytes Ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth, std::uint8_t colorType,
           std::uint8_t interlace = 0);
Bytes Iend();

// What a chunk object holds as data (empty for none), and a copy of `bytes`
// on the module's heap, for handing to a chunk.
Bytes DataOf(const PngChunk& chunk);
std::uint8_t* HeapCopy(const Bytes& bytes);

// A signature, an 8-bit grey 1 x 1 IHDR, then `chunks`, then IEND.
Bytes MinimalFile(std::initializer_list<Bytes> chunks);

Bytes Cut(const Bytes& file, std::size_t size);  // the first `size` bytes

}  // namespace recipe
