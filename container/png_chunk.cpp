#include "png_chunk.h"

#include "../platform/memory.h"
#include "byte_order.h"

namespace {

// Reads exactly `count` bytes at `position`: Ok, SeekError when the source
// cannot be positioned there, else ReadError (a file that ends first too).
ResultCode ReadExactly(ChunkSource& source, std::int64_t position, void* buffer,
                       std::uint32_t count) {
    const Fetched fetched = FetchAll(source, position, buffer, count);
    if (fetched == Fetched::Ok) return ResultCode::Ok;
    return fetched == Fetched::SeekFailed ? ResultCode::SeekError : ResultCode::ReadError;
}

// Type bytes have their top bit clear; the property bits are tested on the rest.
bool PropertyBitClear(std::uint8_t typeByte) { return (typeByte & 0x20u) == 0; }

}  // namespace

PngChunk::PngChunk() = default;

PngChunk::~PngChunk() { platform::HeapRelease(data); }

std::uint32_t PngChunk::GetLength() { return length; }

std::uint8_t* PngChunk::GetType() { return type; }

std::uint8_t* PngChunk::GetData() { return data; }

std::uint32_t PngChunk::GetCrc() { return crc; }

int PngChunk::IsCritical() { return PropertyBitClear(type[0]) ? 1 : 0; }

int PngChunk::IsPublic() { return PropertyBitClear(type[1]) ? 1 : 0; }

int PngChunk::IsUnsafeToCopy() { return PropertyBitClear(type[3]) ? 1 : 0; }

ResultCode PngChunk::ReadFrom(ChunkSource& source, std::int32_t offset) {
    std::uint8_t head[8];
    const ResultCode headRead = ReadExactly(source, offset, head, sizeof head);
    // The file could not be positioned at the chunk: only a failure of the
    // first step says so.
    if (headRead != ResultCode::Ok) return headRead;
    length = LoadBigEndian32(head);
    for (int i = 0; i < 4; ++i) type[i] = head[4 + i];
    for (int i = 0; i < 4; ++i)
        if (type[i] >= 0x80u) return ResultCode::ReadError;
    const std::int64_t dataStart = std::int64_t{offset} + 8;
    if (length != 0) {
        // The data read leaves no partial buffer behind: a file that ends
        // inside the data gives a chunk without data. A length beyond the end
        // of the file is known to end so before anything is allocated: a
        // 20-byte file must not make the module ask for 4 GiB.
        std::int64_t fileSize = 0;
        const bool beyondTheEnd = source.Size(&fileSize) && dataStart + length > fileSize;
        if (beyondTheEnd || ReplaceData(length) == nullptr ||
            ReadExactly(source, dataStart, data, length) != ResultCode::Ok) {
            platform::HeapRelease(data);
            data = nullptr;
            return ResultCode::ReadError;
        }
    }
    std::uint8_t field[4];
    if (ReadExactly(source, dataStart + length, field, sizeof field) != ResultCode::Ok)
        return ResultCode::ReadError;
    crc = LoadBigEndian32(field);
    return ResultCode::Ok;
}

ResultCode PngChunk::Write(platform::FileHandle file) {
    bytesWritten_ = 0;
    std::uint8_t field[4];
    StoreBigEndian32(field, length);
    if (!Deliver(file, field, sizeof field)) return ResultCode::WriteError;
    if (!Deliver(file, type, 4)) return ResultCode::WriteError;
    if (length != 0 && data != nullptr && !Deliver(file, data, length))
        return ResultCode::WriteError;
    StoreBigEndian32(field, crc);
    if (!Deliver(file, field, sizeof field)) return ResultCode::WriteError;
    return ResultCode::Ok;
}

bool PngChunk::Deliver(platform::FileHandle file, const void* bytes, std::uint32_t count) {
    const std::int32_t put = platform::LegacyWrite(file, bytes, count);
    if (put > 0) bytesWritten_ += static_cast<std::uint32_t>(put);
    return put >= 0 && static_cast<std::uint32_t>(put) == count;
}

void PngChunk::Release() {
    length = 0;
    crc = 0;
    platform::HeapRelease(data);
    data = nullptr;
}

ResultCode PngChunk::Set(std::uint32_t newLength, std::uint8_t* newData,
                         const std::uint8_t* newType, std::uint32_t newCrc) {
    if (newData == nullptr && newLength != 0) return ResultCode::BadArgument;
    if (data != newData) platform::HeapRelease(data);
    data = newData;
    length = newLength;
    if (newType == nullptr) return ResultCode::BadArgument;
    for (int i = 0; i < 4; ++i) type[i] = newType[i];
    crc = newCrc;
    return ResultCode::Ok;
}

std::uint8_t* PngChunk::ReplaceData(std::uint32_t bytes) {
    platform::HeapRelease(data);
    data = static_cast<std::uint8_t*>(platform::HeapAllocate(bytes));
    return data;
}

void PngChunk::SetType(const char* fourCharacters) {
    for (int i = 0; i < 4; ++i) type[i] = static_cast<std::uint8_t>(fourCharacters[i]);
    type[4] = 0;
}
