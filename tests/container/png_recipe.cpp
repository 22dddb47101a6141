/*
 * Builds PNG bytes from small pieces that the tests join, damage or cut. Concat is the base: the
 * chunk builders put a big-endian length, the type, the data and a CRC through it, and the file
 * builder adds the signature and the closing chunk. The CRC comes from zlib, so a mistake in the
 * tested code cannot hide in the expected values. DataOf and HeapCopy move bytes out of and into
 * PngChunk objects.
 */
#include "png_recipe.h"

#include "platform/memory.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace recipe {

Bytes BigEndian(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Values wrap after 255: three bytes from 254 are 254, 255, 0.
Bytes Filled(std::size_t count, std::uint8_t first) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

std::uint32_t OracleCrc(const Bytes& type, const Bytes& data) {
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, type.data(), static_cast<uInt>(type.size()));
    // An empty vector may have a null data pointer, and crc32 answers a null buffer with its start
    // value, which would throw away the CRC of the type.
    if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    return static_cast<std::uint32_t>(crc);
}

Bytes Signature() { return {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}; }

// The length counts the data alone, and the CRC covers type and data but not the length. An empty
// chunk is therefore 12 bytes.
Bytes Chunk(const Bytes& type, const Bytes& data) {
    return Concat({BigEndian(static_cast<std::uint32_t>(data.size())), type, data,
                   BigEndian(OracleCrc(type, data))});
}

Bytes Chunk(const char* type, const Bytes& data) { return Chunk(Text(type), data); }

Bytes ChunkWithCrc(const char* type, const Bytes& data, std::uint32_t crc) {
    return Concat(
        {BigEndian(static_cast<std::uint32_t>(data.size())), Text(type), data, BigEndian(crc)});
}

Bytes ChunkHeader(std::uint32_t length, const char* type) {
    return Concat({BigEndian(length), Text(type)});
}

Bytes IhdrData(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
               std::uint8_t colorType, std::uint8_t interlace) {
    // 4 + 4 + 5 = 13 bytes. The two fixed zeros are the compression and filter methods.
    return Concat({BigEndian(width), BigEndian(height), {bitDepth, colorType, 0, 0, interlace}});
}

Bytes Ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth, std::uint8_t colorType,
           std::uint8_t interlace) {
    return Chunk("IHDR", IhdrData(width, height, bitDepth, colorType, interlace));
}

Bytes Iend() { return Chunk("IEND", {}); }

// No IDAT is added unless the caller passes one. With no chunks the file is 8 + 25 + 12 = 45
// bytes.
Bytes MinimalFile(std::initializer_list<Bytes> chunks) {
    Bytes file = Concat({Signature(), Ihdr(1, 1, 8, 0)});
    for (const Bytes& chunk : chunks) file.insert(file.end(), chunk.begin(), chunk.end());
    const Bytes end = Iend();
    file.insert(file.end(), end.begin(), end.end());
    return file;
}

Bytes Cut(const Bytes& file, std::size_t size) {
    // A size past the end is clamped and gives the whole file.
    return Bytes(file.begin(),
                 file.begin() + static_cast<std::ptrdiff_t>(std::min(size, file.size())));
}

Bytes DataOf(const PngChunk& chunk) {
    if (chunk.data == nullptr) return {};
    return Bytes(chunk.data, chunk.data + chunk.length);
}

// The chunk frees what it is given, so the copy has to come from the platform heap, not from new
// or a vector. The caller owns it until Set takes it.
std::uint8_t* HeapCopy(const Bytes& bytes) {
    auto* copy = static_cast<std::uint8_t*>(platform::HeapAllocate(bytes.size()));
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    return copy;
}

}  // namespace recipe
