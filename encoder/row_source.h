// The uncompressed image data of a save, handed to the compressor a piece at
// a time: the encoders lay out (and filter) rows straight from the host's DIB
// into one strip buffer. For the one-call compressor the strip holds the whole
// data; for zlib's streaming deflate it holds about 128 KB of whole rows,
// which deflate takes in before the next strip is laid out in the same
// buffer. Deflate's stream does not depend on how its input is cut, so the
// file is the same as from the whole data laid out at once.
#pragma once

#include <cstdint>

#include "../container/result_code.h"

class IdatStream;
struct EncodeGeometry;

class RowSource {
public:
    virtual ~RowSource() = default;
    // The next piece of the data and its size in bytes: whole rows, at least
    // one while any remain; 0 bytes once they are all handed out. The piece
    // stays valid until the next call.
    virtual const std::uint8_t* Next(std::uint32_t* bytes) = 0;
    // Starts again from the first row, its rows filtered with `filterType`
    // where the layout filters rows at all.
    virtual void Restart(std::int32_t filterType) = 0;
};

// Data that is laid out already: one piece.
class WholeBuffer : public RowSource {
public:
    WholeBuffer(const std::uint8_t* input, std::uint32_t size) : input_(input), size_(size) {}
    const std::uint8_t* Next(std::uint32_t* bytes) override {
        *bytes = size_;
        size_ = 0;
        return input_;
    }
    void Restart(std::int32_t) override {}

private:
    const std::uint8_t* input_;
    std::uint32_t size_;
};

// What an encoder lays out: the scratch its rows need behind the strip,
// whether it lays out the image at all, and its rows over a strip.
class RowLayout {
public:
    virtual ~RowLayout() = default;
    virtual std::uint64_t ScratchBytes() const = 0;
    virtual bool CanLayOut() const = 0;
    // The rows over `scratch`: a strip of `stripBytes`, then ScratchBytes().
    virtual RowSource& Rows(std::uint8_t* scratch, std::uint32_t stripBytes) = 0;
};

// The steps both encoders share. Takes the strip: the whole data when idat
// asks for the one-call compressor and the data fits its bound, else (also
// when the heap cannot give that much) about 128 KB of whole rows, at least
// one row of g.rowPitch bytes, the longest of either layout. Reports progress
// 16, then, when the layout can lay the image out, 48; compresses the rows
// into idat.data, limited to g.outputSize bytes, and reports 96. A whole
// strip goes to libdeflate in one call (and the alternative layout of idat,
// if any, is tried too); where libdeflate cannot make the stream, zlib
// deflates the same strip. OutOfMemory when no strip can be had (or its size
// does not fit), Failed when the layout cannot lay the image out,
// CompressError when the buffer cannot grow as far as the stream needs or
// deflate fails.
ResultCode EncodeLayout(IdatStream& idat, const EncodeGeometry& g, RowLayout& layout);
