// The host's look at a PNG file before the module reads it: recipes over one
// valid PngSuite file (cut at N, patch a byte, fix the CRC) and the verdict
// each must get.
#include "png_check/png_check.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

using Bytes = std::vector<std::uint8_t>;
using png_check::Verdict;

// Binary mode keeps the CR and LF bytes of the PNG signature as they are. A file that cannot be
// opened gives an empty vector and no error, so a missing data folder shows up only as failed
// checks in the tests.
Bytes Suite(const char* name) {
    std::ifstream in(std::string(REVIRU_TEST_DATA) + "/pngsuite/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The heap block ends exactly at `size`, so the address sanitizer catches a read past a cut. For
// size 0 one byte is allocated but 0 is still passed on, and the memcpy is skipped because an
// empty vector's data() may be null. `size` must not exceed the file's own size.
png_check::Report CheckExact(const Bytes& file, std::size_t size) {
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size == 0 ? 1 : size]);
    if (size != 0) std::memcpy(copy.get(), file.data(), size);
    return png_check::Check(copy.get(), size);
}

// The chunk of `type` in `file`: its offset (the length field), or 0.
std::size_t ChunkAt(const Bytes& file, const char* type) {
    // The walk starts after the 8-byte signature. A chunk takes at least 12 bytes: length, type
    // and CRC of 4 bytes each around its data.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length =
            file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        if (std::memcmp(&file[at + 4], type, 4) == 0) return at;
        // The length counts only the data: IHDR at 8 with 13 bytes leads to the next chunk at 8 +
        // 12 + 13 = 33.
        at += 12 + length;
    }
    // No chunk can start at 0, where the signature lies, so 0 is free to mean that none was found.
    return 0;
}

// The CRC covers the type and the data but not the length, hence length + 4 bytes from chunk + 4.
// It is stored big-endian behind the data: for IHDR at 8 with 13 bytes, at 29 to 32. The length
// field must already be right and room for the CRC present, since both the range and the place are
// worked out from it.
void FixCrc(Bytes& file, std::size_t chunk) {
    const std::uint32_t length =
        file[chunk] << 24 | file[chunk + 1] << 16 | file[chunk + 2] << 8 | file[chunk + 3];
    const auto crc = static_cast<std::uint32_t>(crc32(0, &file[chunk + 4], length + 4));
    for (int i = 0; i < 4; ++i)
        file[chunk + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
}

TEST(PngCheckTest, ValidFilesPassAndReportTheirHeader) {
    const png_check::Report report =
        png_check::Check(Suite("basn3p04.png").data(), Suite("basn3p04.png").size());
    EXPECT_EQ(report.verdict, Verdict::Valid) << report.reason;
    EXPECT_EQ(report.width, 32u);
    EXPECT_EQ(report.colourType, 3);
    EXPECT_EQ(report.bitDepth, 4);
    const Bytes interlaced = Suite("basi6a16.png");
    EXPECT_EQ(png_check::Check(interlaced.data(), interlaced.size()).verdict, Verdict::Valid);
}

TEST(PngCheckTest, EveryCutShortFileIsTruncatedOrNotPng) {
    const Bytes file = Suite("basn0g08.png");
    const std::size_t iend = ChunkAt(file, "IEND");
    // IEND has no data, so iend + 12 is the full file, and the last cut tried lacks just one byte.
    for (std::size_t size = 0; size < iend + 12; ++size) {
        const png_check::Report report = CheckExact(file, size);
        // With no bytes at all nothing hints at a PNG. From one byte on, even a part of the
        // signature counts as a PNG cut short.
        if (size == 0)
            EXPECT_EQ(report.verdict, Verdict::NotPng);
        else
            EXPECT_EQ(report.verdict, Verdict::Truncated)
                << "cut at " << size << ": " << report.reason;
    }
}

struct Recipe {
    const char* what;
    const char* chunk;  // patched chunk, or null for an absolute offset
    std::size_t at;     // offset in the chunk's data (or in the file)
    std::uint8_t value;
    // Left false, the stale CRC is itself what a changed data byte is caught by; set true, the
    // damage gets past the CRC check and must be found by a later one.
    bool fixCrc;
    Verdict verdict;
    const char* reason;
};

// The two length cases differ only in the top byte. 0x7F keeps the length within PNG's limit of
// 2^31 - 1 but far past the end of the file, so it looks truncated; 0xFF exceeds the limit, which
// no cut can explain, so it is corrupted.
const Recipe kRecipes[] = {
    {"first byte text", nullptr, 0, 'G', false, Verdict::NotPng, "not a PNG file"},
    {"signature CR lost", nullptr, 4, '\n', false, Verdict::Corrupted, "signature is damaged"},
    {"top bit cleared", nullptr, 0, 0x09, false, Verdict::Corrupted, "signature is damaged"},
    {"IHDR data changed", "IHDR", 9, 2, false, Verdict::Corrupted, "CRC error in chunk IHDR"},
    {"IDAT data changed", "IDAT", 5, 0x55, false, Verdict::Corrupted, "CRC error in chunk IDAT"},
    {"zlib header broken, CRC fixed", "IDAT", 0, 0x00, true, Verdict::Corrupted,
     "image data is damaged"},
    {"IDAT renamed, CRC fixed", "IDAT", static_cast<std::size_t>(-4), 'X', true, Verdict::Corrupted,
     "no IDAT chunk"},
    {"IHDR renamed, CRC fixed", "IHDR", static_cast<std::size_t>(-4), 'X', true, Verdict::Corrupted,
     "does not begin with IHDR"},
    {"IDAT length huge", "IDAT", static_cast<std::size_t>(-8), 0x7F, false, Verdict::Truncated,
     "ends inside chunk IDAT"},
    {"IDAT length impossible", "IDAT", static_cast<std::size_t>(-8), 0xFF, false,
     Verdict::Corrupted, "impossible length"},
};

TEST(PngCheckTest, DamagedFilesGetTheirVerdict) {
    const Bytes valid = Suite("basn0g08.png");
    for (const Recipe& r : kRecipes) {
        SCOPED_TRACE(r.what);
        Bytes file = valid;
        const std::size_t chunk = r.chunk == nullptr ? 0 : ChunkAt(file, r.chunk);
        // Chunk data starts 8 bytes after the length field. Offsets cast from -4 and -8 wrap round
        // in unsigned arithmetic and land on the first byte of the type and of the length.
        const std::size_t at = r.chunk == nullptr ? r.at : chunk + 8 + r.at;
        file[at] = r.value;
        // This must follow the patch, or the CRC would match the old bytes. The recipes with an
        // absolute offset have fixCrc false, so the placeholder chunk 0 is not used here.
        if (r.fixCrc) FixCrc(file, chunk);
        const png_check::Report report = CheckExact(file, file.size());
        EXPECT_EQ(report.verdict, r.verdict) << report.reason;
        EXPECT_NE(report.reason.find(r.reason), std::string::npos) << report.reason;
    }
}

TEST(PngCheckTest, ImageDataThatStopsShortIsTruncated) {
    // The zlib stream cut in half and the CRC made right: a file cut short by
    // a writer that crashed, not by the transfer.
    Bytes file = Suite("basn0g08.png");
    const std::size_t idat = ChunkAt(file, "IDAT");
    const std::uint32_t length =
        file[idat] << 24 | file[idat + 1] << 16 | file[idat + 2] << 8 | file[idat + 3];
    const std::uint32_t half = length / 2;
    // Only the second half of the data goes; the old CRC bytes slide down behind the first half
    // and are overwritten by FixCrc.
    file.erase(file.begin() + static_cast<std::ptrdiff_t>(idat + 8 + half),
               file.begin() + static_cast<std::ptrdiff_t>(idat + 8 + length));
    // The new length has to be in place before FixCrc, which finds the end of the data through it.
    for (int i = 0; i < 4; ++i) file[idat + i] = static_cast<std::uint8_t>(half >> (24 - 8 * i));
    FixCrc(file, idat);
    const png_check::Report report = CheckExact(file, file.size());
    EXPECT_EQ(report.verdict, Verdict::Truncated) << report.reason;
    EXPECT_NE(report.reason.find("image data ends early"), std::string::npos) << report.reason;
}

// A PNG built here: 8-bit grey rows of `width` pixels, each led by the filter
// byte given, compressed as one complete zlib stream.
Bytes GreyPng(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& filters,
              std::uint8_t interlace = 0) {
    // The number of filters, not `height`, decides how many rows the stream holds, so a test can
    // make stream and header disagree. Each row is 1 + width bytes.
    Bytes raw;
    for (std::uint8_t filter : filters) {
        raw.push_back(filter);
        raw.insert(raw.end(), width, 0x80);
    }
    // compressBound gives the worst case. compress reads packedSize as the room available and
    // replaces it with the bytes written, so the buffer is trimmed afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packedSize);
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto chunk = [&file](const char* type, const Bytes& body) {
        const std::size_t at = file.size();
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<std::uint8_t>(body.size() >> (24 - 8 * i)));
        file.insert(file.end(), type, type + 4);
        file.insert(file.end(), body.begin(), body.end());
        // Four zeros make room for the CRC, which FixCrc then fills in.
        file.insert(file.end(), 4, 0);
        FixCrc(file, at);
    };
    // The 13 bytes of IHDR: width, height, bit depth at 8, colour type at 9, compression, filter
    // method and interlace at 12. Colour type 0, grey, comes from the zero fill.
    Bytes header(13, 0);
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        header[4 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    header[8] = 8;
    header[12] = interlace;
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return file;
}

// The rows of the stream against the rows of the header, each kind of
// mismatch with the rows found before it.
struct RowCase {
    const char* what;
    std::uint32_t width, height;
    std::vector<std::uint8_t> filters;
    // With 1 for Adam7 the rows are those of the passes. GreyPng still writes rows of full width,
    // which fits the interlaced cases because their images are one pixel wide.
    std::uint8_t interlace;
    Verdict verdict;
    const char* reason;
    // Counts the good rows before the mismatch: filter type 7 in row 3 leaves 2, and a sixth row
    // in a 5-row image leaves 5.
    std::uint64_t rowsFound;
    bool recoverable;
};

const RowCase kRowCases[] = {
    {"every row, every filter type", 8, 5, {0, 1, 2, 3, 4}, 0, Verdict::Valid, "", 5, false},
    {"filter type 7 in row 3",
     8,
     5,
     {0, 1, 7, 0, 0},
     0,
     Verdict::Corrupted,
     "row 3 of the image data has the undefined filter type 7",
     2,
     true},
    {"10 of 64 rows", 16, 64, std::vector<std::uint8_t>(10, 0), 0, Verdict::Corrupted,
     "holds only 10 of the 64 rows", 10, true},
    {"a row too many", 8, 5, std::vector<std::uint8_t>(6, 0), 0, Verdict::Corrupted,
     "more than the 5 rows", 5, true},
    {"no complete row", 8, 5, {}, 0, Verdict::Corrupted, "holds only 0 of the 5 rows", 0, false},
    // Adam7: a 1 x 1 image is one row of pass 1; 1 x 2 adds one row of pass 7.
    {"interlaced 1 x 1, one pass row", 1, 1, {0}, 1, Verdict::Valid, "", 1, false},
    {"interlaced 1 x 2, second pass row missing",
     1,
     2,
     {0},
     1,
     Verdict::Corrupted,
     "holds only 1 of the 2 rows",
     1,
     true},
};

TEST(PngCheckTest, TheStreamMustHoldExactlyTheRowsOfTheHeader) {
    for (const RowCase& c : kRowCases) {
        SCOPED_TRACE(c.what);
        const Bytes file = GreyPng(c.width, c.height, c.filters, c.interlace);
        const png_check::Report report = CheckExact(file, file.size());
        EXPECT_EQ(report.verdict, c.verdict) << report.reason;
        // The valid cases have an empty reason, which find locates at 0, so this check passes for
        // them whatever the report says.
        EXPECT_NE(report.reason.find(c.reason), std::string::npos) << report.reason;
        EXPECT_EQ(report.rowsFound, c.rowsFound);
        if (c.verdict != Verdict::Valid) {
            EXPECT_EQ(report.recoverable, c.recoverable);
        }
    }
}

TEST(PngCheckTest, AHugeHeaderOverATinyStreamIsRefusedWithoutItsPixels) {
    // 32767 x 32767 promised, one row held: the walk keeps no pixels, so the
    // 1 GiB the header asks for is never needed to see that it is not there.
    const Bytes file = GreyPng(32767, 32767, {0});
    const png_check::Report report = CheckExact(file, file.size());
    EXPECT_EQ(report.verdict, Verdict::Corrupted);
    EXPECT_NE(report.reason.find("holds only 1 of the 32767 rows"), std::string::npos)
        << report.reason;
    // The rows needed come from the header alone and are reported even though the stream holds
    // just one.
    EXPECT_EQ(report.rowsNeeded, 32767u);
}

TEST(PngCheckTest, ABrokenCrcStillCountsTheRowsForPartialRecovery) {
    Bytes file = Suite("basn0g08.png");
    // The image data as it was, the IEND CRC broken.
    file[file.size() - 1] ^= 0xFF;
    const png_check::Report report = CheckExact(file, file.size());
    EXPECT_EQ(report.verdict, Verdict::Corrupted);
    EXPECT_NE(report.reason.find("CRC error in chunk IEND"), std::string::npos) << report.reason;
    EXPECT_TRUE(report.recoverable);
    EXPECT_EQ(report.rowsFound, 32u);
    EXPECT_EQ(report.rowsNeeded, 32u);
}

TEST(PngCheckTest, TheFormAndTheChunksAreReported) {
    const Bytes file = Suite("tbbn3p08.png");
    const png_check::Report report = CheckExact(file, file.size());
    ASSERT_EQ(report.verdict, Verdict::Valid) << report.reason;
    EXPECT_TRUE(report.hasTransparency);
    EXPECT_EQ(png_check::ColourTypeName(report.colourType), "palette");
    // Joining the runs into one string lets a single comparison check the names, the order and the
    // counts.
    std::string chunks;
    for (const png_check::ChunkRun& run : report.chunks)
        chunks += run.type + "x" + std::to_string(run.count) + " ";
    EXPECT_EQ(chunks, "IHDRx1 gAMAx1 PLTEx1 tRNSx1 bKGDx1 IDATx1 IENDx1 ");
    const Bytes interlaced = Suite("basi0g08.png");
    EXPECT_EQ(CheckExact(interlaced, interlaced.size()).interlace, 1);
}

}  // namespace
