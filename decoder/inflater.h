// The inflated stream as the decoders read it: a run of bytes at a time, each
// run with zlib's answer for it. Two sources give it: one inflate call over the
// whole gathered stream into one buffer, when the image's filtered data fits a
// bound and that call decodes the stream completely and correctly; otherwise
// the module-wide zStream, inflating each run into a reused buffer, its input
// read from the file piece by piece when the image is above the bound (the
// stream is then never gathered; see idat_input.h).
//
// The one-call path is taken only when libdeflate decodes the stream from its
// header through its check value into exactly the image's bytes. zlib decodes
// such a stream into the same bytes, answers Z_OK for every run short of the
// end and Z_STREAM_END for the run that ends it (once the output is full it
// still reads the end of the last block and the check value), so a decoder
// sees the same runs from either source. Every other stream (damaged, cut,
// short or long, a wrong or missing check value, a preset dictionary), and an
// image whose buffer cannot be had, goes through zlib from the start, before
// anything is reported to the host.
//
// One class of streams differs: libdeflate 1.14 accepts some constructions
// that zlib refuses as invalid deflate data (length symbols 286 and 287 and
// distance symbols 30 and 31, which it decodes as 285 and 29; more than 286
// length or 30 distance codes declared; a code-length repeat running past the
// declared codes; the unused codeword of a one-code tree; a precode of one
// code; a length symbol read while the distance tree has no code at all, one
// distance code declared of length 0, which it takes as distance 1). No encoder writes them, but
// damage can: a bit flipped in a fixed-code symbol 285 makes a 287 that inflates to the same bytes,
// check value and all. Such a stream decodes in full here where zlib stops at that symbol.
#pragma once

#include <cstdint>

#include "container/result_code.h"

class IdatInput;

class InflatedStream {
public:
    virtual ~InflatedStream() = default;
    // The most bytes one call of Next delivers.
    virtual std::uint32_t RunBytes() const = 0;
    // Delivers the next `bytes` bytes (at most RunBytes()) at *data, *produced
    // of them, and returns zlib's answer: Z_OK, Z_STREAM_END, or an error.
    // The bytes stay valid until the next call, and may be changed in place.
    virtual int Next(std::uint32_t bytes, std::uint8_t** data, std::uint32_t* produced) = 0;
    // Every byte delivered so far.
    virtual std::uint32_t Total() const = 0;
};

// What decodes an image from its inflated stream.
class StreamDecoder {
public:
    virtual ~StreamDecoder() = default;
    virtual ResultCode Decode(InflatedStream& stream) = 0;
};

// Runs `decoder` over the inflated stream of `input`, which holds
// `imageBytes` bytes when whole; within the bound the input is gathered first.
// Through zlib, a run holds up to `runBytes` bytes, or `minimumRunBytes` where
// memory is short for more. OutOfMemory (nothing decoded) when zlib or the
// buffer cannot be had; the gather's failure (nothing decoded) when it fails;
// Failed when zlib refuses to start; otherwise what the decoder returns.
ResultCode InflateImage(IdatInput& input, std::uint64_t imageBytes, std::uint32_t runBytes,
                        std::uint32_t minimumRunBytes, StreamDecoder& decoder);

// True when zlib lacked memory during the latest InflateImage: its window is
// allocated on the first inflate call that delivers output, so this can
// happen in the middle of a stream, which a decoder sees as a damaged one.
bool InflaterRanOutOfMemory();

// Ok, or how the input read from the file failed during the latest
// InflateImage (ReadError, OutOfMemory): the decoders see the stream end
// there, and the rows before it are stored.
ResultCode InflaterInputFailure();

// The most bytes of whole rows one zlib inflate call of a decoder fills (at
// least one row): 128 KB unless a test sets it. One row per call is the
// reference the several-row calls are tested against: the pixels, the
// progress and the result are the same for every stream either way.
constexpr std::uint32_t kDefaultInflateChunkBytes = 128 * 1024;
void SetInflateChunkBytes(std::uint32_t bytes);
std::uint32_t InflateChunkBytes();

// The largest filtered image (filter bytes included) inflated in one call:
// 1 GiB (a 256-megapixel image of 3 bytes a pixel), or 64 MiB in a 32-bit
// process, whose address space a second copy of a larger image would crowd.
// A buffer that cannot be had sends the image through zlib; above the bound
// the memory beyond the host's block stays what zlib's runs and one piece of
// input take. 0 sends every image through zlib (tests compare the two sources).
std::uint64_t DefaultWholeInflateBound();
void SetWholeInflateBound(std::uint64_t bytes);
std::uint64_t WholeInflateBound();

// How many images each source has served since the module was loaded.
struct InflatePathCounts {
    std::uint64_t whole;           // inflated in one call
    std::uint64_t zlib;            // inflated through zlib
    std::uint64_t zlibDataErrors;  // of those, the ones zlib found damaged
};
InflatePathCounts InflatePathsTaken();

// A buffer on the module's heap, released when the object goes. Its bytes are
// undefined unless `cleared`; a buffer of 0 bytes is none (null).
class HeapBuffer {
public:
    explicit HeapBuffer(std::uint32_t bytes = 0, bool cleared = false);
    ~HeapBuffer();
    HeapBuffer(const HeapBuffer&) = delete;
    HeapBuffer& operator=(const HeapBuffer&) = delete;

    std::uint8_t* get() const { return bytes_; }
    // Releases the bytes and takes a new buffer (null when there is none, or
    // for 0 bytes).
    void Reset(std::uint32_t bytes);

private:
    std::uint8_t* bytes_;
};
