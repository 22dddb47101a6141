/*
 * Turns a read at a file position into a seek and a read on the host's handle, through the call
 * family the object was made with. Fetch remembers where its last good read ended and seeks only
 * when the next one starts elsewhere. FetchAll works over any source and makes a short read a
 * failure.
 */
#include "chunk_source.h"

Fetched FetchAll(ChunkSource& source, std::int64_t position, void* buffer, std::uint32_t count) {
    std::uint32_t done = 0;
    const Fetched fetched = source.Fetch(position, buffer, count, &done);
    if (fetched != Fetched::Ok) return fetched;
    return done == count ? Fetched::Ok : Fetched::ReadFailed;
}

Fetched FileCalls::Fetch(std::int64_t position, void* buffer, std::uint32_t count,
                         std::uint32_t* done) {
    *done = 0;
    if (position < 0 || (position != standsAt_ && !Position(position))) {
        standsAt_ = -1;
        return Fetched::SeekFailed;
    }
    // Forgotten before the read, since a failed one may leave the handle anywhere; the next Fetch
    // then seeks.
    standsAt_ = -1;
    if (!Read(buffer, count, done)) return Fetched::ReadFailed;
    standsAt_ = position + *done;
    return Fetched::Ok;
}

bool FileCalls::Size(std::int64_t* size) { return platform::FileSize(file_, size); }

bool FileCalls::Position(std::int64_t position) {
    if (position < 0 || position > INT32_MAX) return false;
    const auto at = static_cast<std::int32_t>(position);
    return family_ == Family::Legacy
               ? platform::LegacySeek(file_, at)
               : platform::SetFilePosition(file_, at, platform::SeekFrom::Start);
}

bool FileCalls::Read(void* buffer, std::uint32_t count, std::uint32_t* done) {
    if (family_ == Family::Newer) return platform::ReadFromFile(file_, buffer, count, done);
    const std::int32_t got = platform::LegacyRead(file_, buffer, count);
    *done = got < 0 ? 0 : static_cast<std::uint32_t>(got);
    return got >= 0;
}
