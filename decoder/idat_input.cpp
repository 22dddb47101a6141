/*
 * Feeds the inflater compressed IDAT bytes, either as one gathered buffer or as pieces read from
 * the file into a reused buffer. A successful Gather selects the first route; otherwise NextPiece
 * walks the chunks. Gather has to come before the first NextPiece, which moves the position both
 * start from.
 */
#include "idat_input.h"

#include "container/idat_run.h"

ResultCode IdatInput::Gather() {
    const ResultCode read = gathered_.ReadFrom(file_, static_cast<std::int32_t>(nextHeader_));
    isGathered_ = read == ResultCode::Ok;
    return read;
}

ResultCode IdatInput::NextPiece(const std::uint8_t** data, std::uint32_t* length) {
    *data = nullptr;
    *length = 0;
    if (ended_) return ResultCode::Ok;
    if (!isGathered_) {
        const ResultCode read = NextPieceFromFile(data, length);
        // Failure or an empty piece is final: later calls return Ok with length 0, so an error is
        // reported once.
        if (read != ResultCode::Ok || *length == 0) ended_ = true;
        return read;
    }
    ended_ = true;
    *data = gathered_.data;
    *length = gathered_.data == nullptr ? 0 : gathered_.length;
    return ResultCode::Ok;
}

ResultCode IdatInput::NextPieceFromFile(const std::uint8_t** data, std::uint32_t* length) {
    // Loops because a zero-length chunk inside the run would otherwise look like the end of the
    // stream.
    while (leftInChunk_ == 0) {
        IdatRunHeader header;
        switch (ReadIdatRunHeader(file_, nextHeader_, &header)) {
            case IdatRunStep::Unreadable:
                return ResultCode::ReadError;
            case IdatRunStep::EndsRun:
                return ResultCode::Ok;
            case IdatRunStep::InRun:
                dataAt_ = header.dataStart;
                leftInChunk_ = header.dataLength;
                nextHeader_ = header.nextChunk;
                break;
        }
    }
    if (piece_.get() == nullptr) {
        piece_.Reset(kPieceBytes);
        if (piece_.get() == nullptr) return ResultCode::OutOfMemory;
    }
    // A chunk of 150000 bytes comes as pieces of 65536, 65536 and 18928.
    const std::uint32_t wanted = leftInChunk_ < kPieceBytes ? leftInChunk_ : kPieceBytes;
    std::uint32_t done = 0;
    if (file_.Fetch(dataAt_, piece_.get(), wanted, &done) != Fetched::Ok)
        return ResultCode::ReadError;
    // A file that ends inside the chunk's data ends the stream with the bytes
    // that were there, as the gathered run does.
    if (done != wanted) {
        leftInChunk_ = 0;
        nextHeader_ = -1;
    } else {
        dataAt_ += done;
        leftInChunk_ -= done;
    }
    *data = piece_.get();
    *length = done;
    return ResultCode::Ok;
}
