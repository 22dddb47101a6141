// Where the chunk reads take their bytes: straight from the host's handle
// (FileCalls) or from a window over it that reads the file in large pieces
// (FileWindow, file_window.h). Positions count from the file's start.
#pragma once

#include <cstdint>

#include "../platform/files.h"

enum class Fetched { Ok, SeekFailed, ReadFailed };

class ChunkSource {
public:
    virtual ~ChunkSource() = default;
    // Copies up to `count` bytes from `position` on into `buffer` and stores
    // how many arrived in `*done`: fewer only where the file ends. After a
    // failure the bytes of `buffer` are not to be used: `*done` may count
    // those of earlier pieces of the request (a FileWindow's copies) or none.
    virtual Fetched Fetch(std::int64_t position, void* buffer, std::uint32_t count,
                          std::uint32_t* done) = 0;
    // The file's size in bytes; false when the system cannot tell.
    virtual bool Size(std::int64_t* size) = 0;
};

// Copies exactly `count` bytes from `position`: Ok, or the failure, with a
// file that ends first a ReadFailed.
Fetched FetchAll(ChunkSource& source, std::int64_t position, void* buffer, std::uint32_t count);

// The host's handle through one family of file calls (platform/files.h), a
// position and a read for each Fetch, the position skipped where the handle
// already stands there after this object's own previous read (so nothing
// else may move the handle between two Fetches of one object).
class FileCalls : public ChunkSource {
public:
    enum class Family { Legacy, Newer };
    FileCalls(platform::FileHandle file, Family family) : file_(file), family_(family) {}
    Fetched Fetch(std::int64_t position, void* buffer, std::uint32_t count,
                  std::uint32_t* done) override;
    bool Size(std::int64_t* size) override;

private:
    bool Position(std::int64_t position);
    bool Read(void* buffer, std::uint32_t count, std::uint32_t* done);

    platform::FileHandle file_;
    Family family_;
    std::int64_t standsAt_ = -1;  // unknown until a read of ours ended there
};
