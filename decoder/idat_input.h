// The compressed stream of an image as the inflater takes it: the data of the
// run of consecutive IDAT chunks at a position of the file, either gathered
// into one buffer (what the one-call inflate needs) or read piece by piece
// through the file's ChunkSource as zlib asks for it, so that the memory
// beyond the host's block stays near one piece's size however large the
// stream is.
#pragma once

#include <cstdint>

#include "container/chunk_source.h"
#include "container/idat_chunk.h"
#include "container/result_code.h"
#include "inflater.h"

class IdatInput {
public:
    // The bytes a piece read from the file holds at most.
    static constexpr std::uint32_t kPieceBytes = 64 * 1024;

    IdatInput(ChunkSource& file, std::int32_t position) : file_(file), nextHeader_(position) {}

    // Gathers the whole run into one buffer, as IdatChunk::ReadFrom does, and
    // returns its result; the pieces then come from that buffer.
    ResultCode Gather();
    // The gathered run; empty unless Gather succeeded.
    const IdatChunk& Gathered() const { return gathered_; }

    // The next piece of the stream at *data, *length bytes of it: the whole
    // gathered run at once, or up to kPieceBytes from the file. A length of 0
    // is the end of the run, or of the file inside it. ReadError when the
    // file fails, OutOfMemory when there is no buffer for a piece; the input
    // has ended then too.
    ResultCode NextPiece(const std::uint8_t** data, std::uint32_t* length);

private:
    ResultCode NextPieceFromFile(const std::uint8_t** data, std::uint32_t* length);

    ChunkSource& file_;
    IdatChunk gathered_;
    bool isGathered_ = false;
    bool ended_ = false;
    HeapBuffer piece_;
    std::int64_t nextHeader_;        // the chunk header after the current chunk
    std::int64_t dataAt_ = 0;        // the next unread data byte of the current chunk
    std::uint32_t leftInChunk_ = 0;  // its data bytes not read yet
};
