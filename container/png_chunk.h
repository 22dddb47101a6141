// One PNG chunk: length, type, data, CRC, with a read from a file position and
// a write at the file's current position. The chunk kinds replace Read and
// Write; the codecs work on the public fields directly.
//
// A chunk owns `data` (from the module's heap): every operation that gives it
// a new buffer frees the old one, and Release and destruction free it.
#pragma once

#include <cstdint>

#include "../platform/files.h"
#include "chunk_source.h"
#include "result_code.h"

class PngChunk {
public:
    PngChunk();
    virtual std::uint32_t GetLength();
    virtual std::uint8_t* GetType();
    virtual std::uint8_t* GetData();
    virtual std::uint32_t GetCrc();
    virtual int IsCritical();
    virtual int IsPublic();
    virtual int IsUnsafeToCopy();
    // Reads the chunk whose length field lies at `offset` from the file's
    // start, from any source of the file's bytes; the chunk kinds replace
    // this. The CRC is taken as it stands; nothing is verified.
    virtual ResultCode ReadFrom(ChunkSource& source, std::int32_t offset);
    // Writes length, type, data and crc as they are, at the current position.
    virtual ResultCode Write(platform::FileHandle file);
    // How many of the chunk's bytes the latest Write delivered, a failed one
    // included: a chunk that never started leaves the file whole, a broken one
    // does not.
    std::uint32_t BytesWritten() const { return bytesWritten_; }
    virtual void Release();
    virtual ResultCode Set(std::uint32_t newLength, std::uint8_t* newData,
                           const std::uint8_t* newType, std::uint32_t newCrc);
    virtual ~PngChunk();

    PngChunk(const PngChunk&) = delete;
    PngChunk& operator=(const PngChunk&) = delete;

    std::uint32_t length = 0;
    std::uint8_t type[5] = {0, 0, 0, 0, 0};  // the four type bytes and a zero
    std::uint8_t* data = nullptr;
    std::uint32_t crc = 0;

protected:
    // Frees `data` and gives the chunk a new buffer of `bytes`; null when the
    // memory runs out (data is then null too).
    std::uint8_t* ReplaceData(std::uint32_t bytes);
    void SetType(const char* fourCharacters);

private:
    // Writes `count` bytes and counts those that went out; false unless all did.
    bool Deliver(platform::FileHandle file, const void* bytes, std::uint32_t count);

    std::uint32_t bytesWritten_ = 0;
};
