/*
 * Frames a buffered deflate stream as one PNG chunk. The buffer's pieces are walked twice, first
 * for the CRC and then for the file.
 */
#include "idat_stream.h"

#include "byte_order.h"
#include "crc32.h"

namespace {

bool WriteAll(platform::FileHandle file, const void* bytes, std::uint32_t count) {
    const std::int32_t put = platform::LegacyWrite(file, bytes, count);
    // The sign is tested first, because a result of -1 would turn into 4294967295 in the cast.
    return put >= 0 && static_cast<std::uint32_t>(put) == count;
}

}  // namespace

ResultCode IdatStream::Write(platform::FileHandle file) const {
    static const std::uint8_t kType[4] = {'I', 'D', 'A', 'T'};
    // The CRC covers type and data, not the length, and is inverted only when stored.
    std::uint32_t crc = UpdateCrc(0xFFFFFFFFu, kType, 4);
    data.ForEachPiece([&crc](const std::uint8_t* bytes, std::uint32_t count) {
        crc = UpdateCrc(crc, bytes, static_cast<std::int32_t>(count));
        return true;
    });
    std::uint8_t field[4];
    StoreBigEndian32(field, data.Size());
    if (!WriteAll(file, field, sizeof field) || !WriteAll(file, kType, sizeof kType))
        return ResultCode::WriteError;
    const bool whole = data.ForEachPiece([file](const std::uint8_t* bytes, std::uint32_t count) {
        return WriteAll(file, bytes, count);
    });
    if (!whole) return ResultCode::WriteError;
    StoreBigEndian32(field, ~crc);
    return WriteAll(file, field, sizeof field) ? ResultCode::Ok : ResultCode::WriteError;
}
