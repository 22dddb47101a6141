// The host's file read in large pieces, for the reading exports: a small file
// comes in with one read, a larger one in windows of kWindowBytes, and chunk
// heads, chunk data and the IDAT run are copied out of memory. A request that
// is not smaller than the window goes straight into its destination.
//
// The window reads with the older family of file calls (LegacySeek and
// LegacyRead), positions the file only where it does not already stand, and
// asks for the file's size once; so nothing else may read or position the
// handle while a window over it is in use. The handle is left where the last
// read ended. Nothing is kept beyond the object, so every export sees the
// file as it is when the export runs.
#pragma once

#include <cstdint>

#include "chunk_source.h"

class FileWindow : public ChunkSource {
public:
    static constexpr std::uint32_t kWindowBytes = 64 * 1024;

    // A capacity of 0 would hold nothing of any file and make every file
    // read as empty: it is refused, and the window takes kWindowBytes.
    explicit FileWindow(platform::FileHandle file, std::uint32_t capacity = kWindowBytes);
    ~FileWindow() override;
    FileWindow(const FileWindow&) = delete;
    FileWindow& operator=(const FileWindow&) = delete;

    Fetched Fetch(std::int64_t position, void* buffer, std::uint32_t count,
                  std::uint32_t* done) override;
    bool Size(std::int64_t* size) override;

private:
    // Reads up to `window` bytes from `position` into the window, which
    // holds nothing of the file when that fails; an empty window afterwards
    // means the file ends there.
    Fetched Refill(std::int64_t position, std::uint32_t window);
    // The bytes a window at `position` can hold: its capacity, or less where
    // the file is known to end sooner.
    std::uint32_t WindowAt(std::int64_t position);
    // Gets the buffer the first time one is needed; without memory for it the
    // window stays empty and every request goes to the file.
    void EnsureBuffer();

    FileCalls calls_;
    std::uint32_t capacity_;
    std::uint8_t* bytes_ = nullptr;
    std::uint32_t allocated_ = 0;
    bool triedBuffer_ = false;
    std::int64_t start_ = 0;   // file position of bytes_[0]
    std::uint32_t filled_ = 0; // bytes of the window that hold the file
    int sizeKnown_ = -1;       // -1 not asked yet, 0 unknown, 1 in size_
    std::int64_t size_ = 0;
};
