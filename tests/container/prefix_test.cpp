// Every chunk operation on every prefix of a few valid files: a file cut at
// any byte must give a result, never a crash, a leak or a read past a buffer.
// The whole files are parsed by a walker of the test's own, which says what
// each cut still holds.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "adam7.h"
#include "container/byte_order.h"
#include "container/chunk_search.h"
#include "container/file_window.h"
#include "container/idat_chunk.h"
#include "container/ihdr_chunk.h"
#include "container/phys_chunk.h"
#include "container/plte_chunk.h"
#include "png_recipe.h"
#include "support/faulty_heap.h"
#include "support/host_services.h"
#include "support/temp_file.h"
#include "support/handle_reads.h"

namespace {

using recipe::Bytes;
using test_file::TempFile;

// Where one chunk stands in the whole file. The cuts are judged by these places, so they stay
// those of the uncut file.
struct ChunkPlace {
    std::string type;
    std::size_t position;  // of the length field
    std::uint32_t length;
    // The first byte after the chunk; the 12 are length, type and CRC at 4 bytes each. An IHDR at
    // 8 with 13 data bytes ends at 33.
    std::size_t End() const { return position + 12 + length; }
};

// Takes each length field at its word, which is why it is run on the whole valid file and not on a
// cut. It starts after the signature and goes on while a chunk head of 8 bytes still fits; each
// step moves at least 12 bytes, so the loop ends.
std::vector<ChunkPlace> Walk(const Bytes& file) {
    std::vector<ChunkPlace> chunks;
    for (std::size_t at = 8; at + 8 <= file.size();) {
        const ChunkPlace place{std::string(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                           file.begin() + static_cast<std::ptrdiff_t>(at + 8)),
                               at, LoadBigEndian32(&file[at])};
        chunks.push_back(place);
        at = place.End();
    }
    return chunks;
}

// The result points into `chunks`, so it holds only while that vector is alive and unchanged. Null
// means the file has no such chunk.
const ChunkPlace* FirstOf(const std::vector<ChunkPlace>& chunks, const std::string& type) {
    for (const ChunkPlace& place : chunks)
        if (place.type == type) return &place;
    return nullptr;
}

// The IDAT data of the whole file, joined, as the test's walker sees it.
Bytes IdatStream(const Bytes& file, const std::vector<ChunkPlace>& chunks) {
    // Deflate data may be split between IDAT chunks at any byte, so only the joined data can be
    // compared or inflated. Each part starts 8 bytes into its chunk, past length and type.
    Bytes stream;
    for (const ChunkPlace& place : chunks)
        if (place.type == "IDAT")
            stream.insert(stream.end(), file.begin() + static_cast<std::ptrdiff_t>(place.position + 8),
                          file.begin() + static_cast<std::ptrdiff_t>(place.position + 8 + place.length));
    return stream;
}

// Each row is padded to whole bytes and led by its filter byte: 9 columns at 1 bit take 2 bytes,
// so 3 such rows take 9.
std::size_t FilteredRowsBytes(std::uint32_t columns, std::uint32_t rows, std::uint32_t bitsPerPixel) {
    // A pass without columns has no rows in the stream either; without this line its rows would
    // still count a filter byte each.
    if (columns == 0 || rows == 0) return 0;
    return rows * (1 + (std::size_t{columns} * bitsPerPixel + 7) / 8);
}

// The inflated size of the image data: one filter byte per row (or pass row).
std::size_t FilteredImageBytes(const IhdrChunk& header) {
    const auto height = static_cast<std::uint32_t>(header.height);
    if (header.interlaceMethod == 0)
        return FilteredRowsBytes(header.width, height, header.bitsPerPixel);
    // Interlaced data is a series of smaller images, each with its own row padding and filter
    // bytes, so their sizes are summed one by one. In a 1 x 1 image just the first pass counts.
    std::size_t bytes = 0;
    for (const Adam7Pass& pass : kAdam7)
        bytes += FilteredRowsBytes(PassColumns(pass, header.width), PassRows(pass, height),
                                   header.bitsPerPixel);
    return bytes;
}

// True for the named codes alone; a number outside them, cast to the type, falls through to false.
bool IsResultCode(ResultCode result) {
    switch (result) {
        case ResultCode::Failed:
        case ResultCode::Ok:
        case ResultCode::BadArgument:
        case ResultCode::ReadError:
        case ResultCode::SeekError:
        case ResultCode::WriteError:
        case ResultCode::BadHeader:
        case ResultCode::OutOfMemory:
        case ResultCode::CompressError: return true;
    }
    return false;
}

// The parameter is the name of an image file. Each test gets the whole file and the places of its
// chunks, loaded afresh.
class EveryPrefix : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        whole_ = test_file::ReadWholeFile(std::string(REVIRU_PNGSUITE) + "/" + GetParam());
        // A fatal failure here keeps the test body from running, so a missing image does not pass
        // as an empty one.
        ASSERT_GT(whole_.size(), 8u) << "missing test image " << GetParam();
        chunks_ = Walk(whole_);
    }

    Bytes whole_;
    std::vector<ChunkPlace> chunks_;
};

TEST_P(EveryPrefix, TheWholeFileGathersToOneCompleteDeflateStream) {
    const ChunkPlace* first = FirstOf(chunks_, "IDAT");
    ASSERT_NE(first, nullptr);
    TempFile file(whole_);
    ASSERT_EQ(FindChunk(file.Handle(), "IDAT", 0), static_cast<std::int32_t>(first->position));
    IdatChunk idat;
    // Reading at the first IDAT gathers the data of those that follow it too, so the result is
    // compared with the joined stream.
    ASSERT_EQ(ReadFromHandle(idat, file.Handle(), static_cast<std::int32_t>(first->position)),
              ResultCode::Ok);
    const Bytes stream = IdatStream(whole_, chunks_);
    ASSERT_EQ(Bytes(idat.data, idat.data + idat.length), stream);

    // zlib, not the module, says the gathered bytes are the image's stream.
    IhdrChunk header;
    ASSERT_EQ(ReadFromHandle(header, file.Handle(), 8), ResultCode::Ok);
    Bytes pixels(FilteredImageBytes(header));
    // Holds the room on the way in and the bytes produced on the way out. The buffer has exactly
    // the expected size: a longer image would not give Z_OK, and a shorter one is caught by the
    // size check.
    uLongf size = static_cast<uLongf>(pixels.size());
    EXPECT_EQ(uncompress(pixels.data(), &size, idat.data, idat.length), Z_OK);
    EXPECT_EQ(size, pixels.size());
}

// Runs from the empty file up to and including the whole one, so each operation is seen both
// failing and succeeding.
TEST_P(EveryPrefix, EveryOperationOnEveryCutGivesAResultAndFreesItsMemory) {
    const std::size_t live = test_heap::LiveBlocks();
    const Bytes stream = IdatStream(whole_, chunks_);
    for (std::size_t size = 0; size <= whole_.size(); ++size) {
        SCOPED_TRACE(testing::Message() << GetParam() << " cut at " << size);
        TempFile file(recipe::Cut(whole_, size));
        const bool hasSignature = size >= 8;

        // Chunks are read at their places in the whole file, even where the cut lies before them.
        // A chunk is Ok from the cut that holds its last CRC byte, and not one byte earlier.
        for (const ChunkPlace& place : chunks_) {
            PngChunk chunk;
            const ResultCode result =
                ReadFromHandle(chunk, file.Handle(), static_cast<std::int32_t>(place.position));
            EXPECT_EQ(result == ResultCode::Ok, size >= place.End()) << place.type;
        }

        for (const char* wanted : {"IHDR", "PLTE", "pHYs", "IDAT", "IEND", "tEXt"}) {
            const ChunkPlace* place = FirstOf(chunks_, wanted);
            const std::int32_t found = FindChunk(file.Handle(), wanted, 0);
            // Three answers: 0 without a full signature, which no chunk can have as its position;
            // the position once the chunk's 8-byte head is there, even if its data is cut;
            // otherwise -1. IHDR at 8 is thus found from size 16, though it reads as Ok only from
            // 33.
            const std::int32_t expected =
                !hasSignature ? 0
                : place != nullptr && size >= place->position + 8
                    ? static_cast<std::int32_t>(place->position)
                    : -1;
            EXPECT_EQ(found, expected) << wanted;
        }

        {
            IhdrChunk header;
            const ResultCode result = ReadFromHandle(header, file.Handle(), 8);
            EXPECT_TRUE(IsResultCode(result));
            // 33 is the signature's 8 bytes and the IHDR chunk's 12 + 13.
            EXPECT_EQ(result == ResultCode::Ok, size >= 33u);
        }

        // Unlike the other chunks, IDAT reads as Ok at every cut, even of an empty file: a broken
        // run yields the bytes that are there instead of an error.
        if (const ChunkPlace* place = FirstOf(chunks_, "IDAT")) {
            IdatChunk idat;
            ASSERT_EQ(
                ReadFromHandle(idat, file.Handle(), static_cast<std::int32_t>(place->position)),
                ResultCode::Ok);
            // Only bytes the cut file really holds, and exactly those of the stream.
            ASSERT_LE(idat.length, stream.size());
            EXPECT_EQ(Bytes(idat.data, idat.data + idat.length),
                      Bytes(stream.begin(), stream.begin() + idat.length));
            // No bytes gathered means no buffer either.
            EXPECT_EQ(idat.data == nullptr, idat.length == 0);
        }

        if (const ChunkPlace* place = FirstOf(chunks_, "PLTE")) {
            PlteChunk plte;
            const ResultCode result =
                ReadFromHandle(plte, file.Handle(), static_cast<std::int32_t>(place->position));
            EXPECT_EQ(result == ResultCode::Ok, size >= place->End());
            if (result == ResultCode::Ok) {
                // The palette belongs to the caller and has to be deleted here, apart from the
                // chunk. A PLTE entry takes 3 bytes, hence the division by 3 below.
                const RvPalette palette = plte.ToPalette();
                EXPECT_EQ(host::PaletteColours(palette).size(), place->length / 3);
                host::DeletePalette(palette);
            }
        }

        if (const ChunkPlace* place = FirstOf(chunks_, "pHYs")) {
            PhysChunk phys;
            const ResultCode result =
                ReadFromHandle(phys, file.Handle(), static_cast<std::int32_t>(place->position));
            EXPECT_EQ(result == ResultCode::Ok, size >= place->End());
        }

        // Checked after each cut, when the chunk objects above are gone, so a leak is pinned to
        // the size that caused it and ends the test there.
        ASSERT_EQ(test_heap::LiveBlocks(), live);
    }
}

// The reading exports take the same chunks out of a window over the file,
// which serves their heads and data from memory and reads large data
// straight: every cut gives what the handle's own calls give.
TEST_P(EveryPrefix, AWindowOfAnySizeReadsEveryCutAsTheHandleDoes) {
    const std::size_t live = test_heap::LiveBlocks();
    // The step grows with the size: 1 below 16, 11 at 160. Short cuts are all tried, longer ones
    // are sampled.
    for (std::size_t size = 0; size <= whole_.size(); size += 1 + size / 16) {
        SCOPED_TRACE(testing::Message() << GetParam() << " cut at " << size);
        // A window counts on the handle standing where its own reads left it.
        TempFile file(recipe::Cut(whole_, size)), windowFile(recipe::Cut(whole_, size));
        // A window of 7 bytes cannot hold even a chunk head of 8, so each head takes more than one
        // filling.
        for (const std::uint32_t capacity : {7u, 100u, FileWindow::kWindowBytes}) {
            SCOPED_TRACE(capacity);
            FileWindow window(windowFile.Handle(), capacity);
            for (const ChunkPlace& place : chunks_) {
                const auto at = static_cast<std::int32_t>(place.position);
                PngChunk direct, windowed;
                // One window serves all the chunks in turn, so a read may start on bytes kept from
                // the one before. Failures must agree as well, in their code and in the length and
                // CRC left behind.
                ASSERT_EQ(windowed.ReadFrom(window, at), ReadFromHandle(direct, file.Handle(), at));
                EXPECT_EQ(windowed.length, direct.length);
                EXPECT_EQ(windowed.crc, direct.crc);
                if (direct.data != nullptr && windowed.data != nullptr) {
                    EXPECT_EQ(Bytes(windowed.data, windowed.data + windowed.length),
                              Bytes(direct.data, direct.data + direct.length));
                }
                // Gathering is tried from each IDAT, not just the first, so runs that begin in the
                // middle of the stream are compared too.
                if (place.type != "IDAT") continue;
                IdatChunk run, windowedRun;
                ASSERT_EQ(windowedRun.ReadFrom(window, at), ReadFromHandle(run, file.Handle(), at));
                EXPECT_EQ(Bytes(windowedRun.data, windowedRun.data + windowedRun.length),
                          Bytes(run.data, run.data + run.length));
            }
            // Goes back to the start of the file after the walk, so the window must also serve a
            // position behind the bytes it holds.
            IhdrChunk header, windowedHeader;
            EXPECT_EQ(windowedHeader.ReadFrom(window, 8), ReadFromHandle(header, file.Handle(), 8));
        }
    }
    EXPECT_EQ(test_heap::LiveBlocks(), live);
}

// The set covers 1-bit grey, a palette image, 16-bit colour with alpha and, with basi0g08, an
// interlaced one, which takes the pass-by-pass size above.
INSTANTIATE_TEST_SUITE_P(PngSuite, EveryPrefix,
                         ::testing::Values("basn0g01.png", "basn3p08.png", "basn6a16.png",
                                           "basi0g08.png"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             // Test names may not contain a dot, so the extension is dropped:
                             // "basn0g01.png" becomes "basn0g01".
                             std::string name = param.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
