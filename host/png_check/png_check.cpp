// The checks follow the chunk layout: the 8-byte signature, then chunks of
// length, type, data and CRC, IHDR first, IDAT in one run, IEND last; the
// concatenated IDAT data must be one complete zlib stream holding exactly the
// rows that the header asks for, each led by a defined filter type.
#include "png_check/png_check.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "adam7.h"

namespace png_check {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kLastFilterType = 4;  // None, Sub, Up, Average, Paeth

std::uint32_t BigEndian32(const std::uint8_t* p) {
    // Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would not
    // fit a signed int. The bytes 00 00 01 00 give 256.
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

// Builds a fresh report, so whatever had been gathered in another one, chunks and header fields
// included, is not passed on.
Report Fail(Verdict verdict, std::string reason) {
    Report report;
    report.verdict = verdict;
    report.reason = std::move(reason);
    return report;
}

// Keeps the first fault of a file that is otherwise still read on.
void Note(Report& report, Verdict verdict, const std::string& reason, bool recoverable) {
    // The first reason stays, but recoverable can still drop from true to false and never rises
    // again. A CRC error followed by a missing IDAT chunk is reported as the CRC error, yet as not
    // recoverable.
    if (report.verdict != Verdict::Valid) {
        report.recoverable = report.recoverable && recoverable;
        return;
    }
    report.verdict = verdict;
    report.reason = reason;
    report.recoverable = recoverable;
}

// A signature with a few bytes changed is a PNG damaged in transfer (a
// text-mode copy turns CR LF into LF or back, or clears the top bit); anything
// else is some other kind of file.
Report CheckSignature(const std::uint8_t* data, std::size_t size) {
    if (size >= 8 && std::memcmp(data, kSignature, 8) == 0) return {};
    if (size == 0) return Fail(Verdict::NotPng, "not a PNG file (the file is empty)");
    if (size < 8 && size > 0 && std::memcmp(data, kSignature, size) == 0)
        return Fail(Verdict::Truncated, "truncated PNG file (it ends inside the signature)");
    // One surviving letter in its place is enough, along with the first byte. Masking the top bit
    // lets both 0x89 and 0x09 through, as 0x89 & 0x7F is 0x09.
    const bool looksLikePng = size >= 4 && (data[1] == 'P' || data[2] == 'N' || data[3] == 'G') &&
                              (data[0] & 0x7F) == 0x09;
    if (looksLikePng)
        return Fail(Verdict::Corrupted,
                    "corrupted PNG file: its signature is damaged (as by a text-mode transfer)");
    return Fail(Verdict::NotPng, "not a PNG file");
}

// Meant for messages and the chunk list: bytes outside printable ASCII become '?', so different
// types can get the same name. Decisions use the raw bytes through IsType.
std::string TypeName(const std::uint8_t* type) {
    std::string name;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t c = type[i];
        name += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    return name;
}

bool IsType(const std::uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

int Channels(std::uint8_t colourType) {
    switch (colourType) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        // Grey and palette images have one sample per pixel. Undefined colour types also land
        // here, but HeaderIsUsable turns them away before a row layout is made.
        default:
            return 1;
    }
}

// The byte length of every row the image data holds, pass by pass, as a
// list of (rows, bytes per row with the filter byte).
struct RowRun {
    std::uint64_t rows;
    std::uint64_t bytes;
};

std::vector<RowRun> RowLayout(const Report& header) {
    const std::uint64_t bits =
        std::uint64_t{static_cast<unsigned>(Channels(header.colourType))} * header.bitDepth;
    // One filter byte, then the pixels rounded up to whole bytes. Ten pixels of 1 bit take 1 + (10
    // + 7) / 8 = 3 bytes; three RGB pixels of 8 bits take 1 + (72 + 7) / 8 = 10.
    const auto rowBytes = [bits](std::uint64_t pixels) { return 1 + (pixels * bits + 7) / 8; };
    if (header.interlace == 0) return {{header.height, rowBytes(header.width)}};
    std::vector<RowRun> runs;
    for (const Adam7Pass& pass : kAdam7) {
        const std::uint64_t columns = PassColumns(pass, header.width);
        const std::uint64_t rows = PassRows(pass, header.height);
        // An empty pass has no bytes in the stream, not even filter bytes. RowWalker also relies
        // on this: a run of zero rows would never be counted as finished. A 1 x 1 image has just
        // one run.
        if (columns != 0 && rows != 0) runs.push_back({rows, rowBytes(columns)});
    }
    return runs;
}

// Follows the inflated bytes through the row layout without keeping them.
class RowWalker {
public:
    explicit RowWalker(std::vector<RowRun> layout) : layout_(std::move(layout)) {
        for (const RowRun& run : layout_) needed_ += run.rows;
    }

    // The position is kept between calls, so a row may be split over several buffers. After a bad
    // filter type or surplus data the walker takes in nothing more that matters, and
    // CheckImageData stops inflating.
    void Feed(const std::uint8_t* bytes, std::size_t size) {
        while (size != 0 && !badFilter_) {
            // Tested before a byte is looked at, because past the last run there is no layout
            // entry to index. Being here with bytes left means surplus data.
            if (run_ == layout_.size()) {
                extra_ = true;
                return;
            }
            // Zero marks the start of a row, where the filter byte stands. The bad row is not
            // counted, so its number is complete() + 1.
            if (inRow_ == 0) {
                if (bytes[0] > kLastFilterType) {
                    badFilter_ = true;
                    filterType_ = bytes[0];
                    return;
                }
            }
            const std::uint64_t left = layout_[run_].bytes - inRow_;
            // Takes the rest of the row or the rest of the buffer, whichever is smaller. With
            // 10-byte rows, inRow_ at 7 and 5 bytes supplied, 3 finish the row and 2 begin the
            // next.
            const std::size_t take = left < size ? static_cast<std::size_t>(left) : size;
            inRow_ += take;
            bytes += take;
            size -= take;
            if (inRow_ == layout_[run_].bytes) NextRow();
        }
    }

    std::uint64_t needed() const { return needed_; }
    std::uint64_t complete() const { return complete_; }
    bool extra() const { return extra_; }
    bool badFilter() const { return badFilter_; }
    int filterType() const { return filterType_; }

private:
    void NextRow() {
        inRow_ = 0;
        ++complete_;
        // Moving on as soon as the last row is done keeps rowInRun_ below the row count of the
        // current run, and leaves run_ equal to layout_.size() once the image is complete.
        if (++rowInRun_ == layout_[run_].rows) {
            rowInRun_ = 0;
            ++run_;
        }
    }

    std::vector<RowRun> layout_;
    std::uint64_t needed_ = 0;
    std::uint64_t complete_ = 0;
    std::size_t run_ = 0;
    std::uint64_t rowInRun_ = 0;
    std::uint64_t inRow_ = 0;
    bool extra_ = false;
    bool badFilter_ = false;
    int filterType_ = 0;
};

std::string RowCount(const RowWalker& rows) {
    return std::to_string(rows.complete()) + " of the " + std::to_string(rows.needed()) + " rows";
}

// Inflates the gathered image data to its end through the row walker.
void CheckImageData(const std::vector<std::uint8_t>& compressed, Report& report) {
    // Needs a header that HeaderIsUsable has accepted, as the layout is worked out from its
    // fields.
    RowWalker rows(RowLayout(report));
    report.rowsNeeded = rows.needed();
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        Note(report, Verdict::Corrupted, "cannot check the image data", false);
        return;
    }
    std::uint8_t sink[16384];
    stream.next_in = const_cast<Bytef*>(compressed.data());
    // The whole input is handed over at once, so a later demand for more can only mean that the
    // data has ended.
    stream.avail_in = static_cast<uInt>(compressed.size());
    int status = Z_OK;
    while (status == Z_OK && !rows.badFilter() && !rows.extra()) {
        stream.next_out = sink;
        stream.avail_out = sizeof sink;
        status = inflate(&stream, Z_NO_FLUSH);
        // Fed whatever the status is, so rows that came out just before an error still count. The
        // same buffer is then reused, which keeps memory use independent of the image size.
        rows.Feed(sink, sizeof sink - stream.avail_out);
        // No progress despite free output space means that inflate wants input that is not there.
        // The status is left as it is and leads to the truncated verdict below.
        if (status == Z_BUF_ERROR && stream.avail_out != 0) break;  // input used up
        if (status == Z_BUF_ERROR) status = Z_OK;
    }
    inflateEnd(&stream);
    report.rowsFound = rows.complete();
    // These two findings stop the loop while the status may still be Z_OK, so they are tested
    // before the status; otherwise they would be reported as truncation.
    if (rows.badFilter()) {
        Note(report, Verdict::Corrupted,
             "corrupted PNG file: row " + std::to_string(rows.complete() + 1) +
                 " of the image data has the undefined filter type " +
                 std::to_string(rows.filterType()),
             true);
    } else if (rows.extra()) {
        Note(report, Verdict::Corrupted,
             "corrupted PNG file: the image data holds more than the " +
                 std::to_string(rows.needed()) + " rows the header needs",
             true);
    } else if (status == Z_STREAM_END && rows.complete() < rows.needed()) {
        Note(report, Verdict::Corrupted,
             "corrupted PNG file: the image data holds only " + RowCount(rows) +
                 " that the header needs",
             true);
    } else if (status == Z_BUF_ERROR || status == Z_OK) {
        Note(report, Verdict::Truncated,
             "truncated PNG file (the image data ends early, after " + RowCount(rows) + ")", true);
    } else if (status != Z_STREAM_END) {
        Note(report, Verdict::Corrupted,
             "corrupted PNG file: the compressed image data is damaged (after " + RowCount(rows) +
                 ")",
             true);
    }
}

void CountChunk(Report& report, const std::string& name) {
    // Neighbouring chunks of one type share an entry: IHDR, IDAT, IDAT, IEND makes three entries,
    // with IDAT counted twice. A type that returns after another one gets a new entry.
    if (report.chunks.empty() || report.chunks.back().type != name) report.chunks.push_back({name});
    ++report.chunks.back().count;
}

// Reads up to body[12], so the caller must first have made sure of the 13 bytes. Bytes 10 and 11,
// the compression and filter methods, are not kept.
void ReadHeader(const std::uint8_t* body, Report& result) {
    result.width = BigEndian32(body);
    result.height = BigEndian32(body + 4);
    result.bitDepth = body[8];
    result.colourType = body[9];
    result.interlace = body[12];
}

// The combinations of colour type and bit depth that a PNG may have.
bool DepthFitsColourType(std::uint8_t colourType, std::uint8_t bitDepth) {
    const bool lowDepth = bitDepth == 1 || bitDepth == 2 || bitDepth == 4;
    switch (colourType) {
        case 0:
            return lowDepth || bitDepth == 8 || bitDepth == 16;
        case 3:
            return lowDepth || bitDepth == 8;
        case 2:
        case 4:
        case 6:
            return bitDepth == 8 || bitDepth == 16;
        default:
            return false;
    }
}

bool HeaderIsUsable(const Report& result) {
    // PNG limits both sizes to 31 bits. Interlace must be 0 or 1 because RowLayout treats whatever
    // is not 0 as Adam7.
    return result.width != 0 && result.height != 0 && result.width <= 0x7FFFFFFFu &&
           result.height <= 0x7FFFFFFFu && result.interlace <= 1 &&
           DepthFitsColourType(result.colourType, result.bitDepth);
}

}  // namespace

std::string ColourTypeName(std::uint8_t colourType) {
    switch (colourType) {
        case 0:
            return "grey";
        case 2:
            return "RGB";
        case 3:
            return "palette";
        case 4:
            return "grey and alpha";
        case 6:
            return "RGB and alpha";
        default:
            return "colour type " + std::to_string(colourType);
    }
}

// Walks the chunks once, noting faults and gathering the IDAT data, and inflates that data only
// after the loop. A break therefore still has the data read so far checked, while a return gives
// up on it.
Report Check(const std::uint8_t* data, std::size_t size) {
    Report signature = CheckSignature(data, size);
    if (signature.verdict != Verdict::Valid) return signature;

    Report result;
    std::vector<std::uint8_t> imageData;
    bool seenHeader = false, seenPalette = false, inImageData = false, imageDataEnded = false;
    std::size_t at = 8;
    for (;;) {
        // The smallest chunk takes 12 bytes: length, type and CRC of 4 each. The subtraction
        // cannot wrap, as at never passes size.
        if (size - at < 12) {
            Note(result, Verdict::Truncated,
                 at == size ? "truncated PNG file (no IEND chunk)"
                            : "truncated PNG file (it ends inside a chunk)",
                 seenHeader);
            break;
        }
        const std::uint32_t length = BigEndian32(data + at);
        const std::uint8_t* type = data + at + 4;
        const std::string name = TypeName(type);
        if (length > 0x7FFFFFFFu) {
            Note(result, Verdict::Corrupted,
                 "corrupted PNG file: chunk " + name + " has an impossible length", seenHeader);
            break;
        }
        // Written as a subtraction so that no sum can overflow. With 40 bytes left, 28 remain for
        // data, and a length of 30 is refused. The cut chunk adds nothing to imageData, so rows
        // lying in it are not counted.
        if (size - at - 12 < length) {
            Note(result, Verdict::Truncated,
                 "truncated PNG file (it ends inside chunk " + name + ")", seenHeader);
            break;
        }
        const std::uint8_t* body = type + 4;
        const std::uint32_t stored = BigEndian32(body + length);
        // The CRC covers the type and the data but not the length field, hence the start at type
        // and the 4 extra bytes.
        const auto computed =
            static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), type, length + 4));
        // A wrong CRC does not stop the walk; the chunk is used as it stands, so the rows can
        // still be counted.
        if (stored != computed)
            Note(result, Verdict::Corrupted, "corrupted PNG file: CRC error in chunk " + name,
                 true);
        if (!seenHeader) {
            // The length is checked here because ReadHeader trusts it. Without this chunk nothing
            // later can be interpreted, so the report starts afresh and an earlier CRC note is
            // dropped.
            if (!IsType(type, "IHDR") || length != 13)
                return Fail(Verdict::Corrupted, "corrupted PNG file: it does not begin with IHDR");
            seenHeader = true;
            ReadHeader(body, result);
        } else if (IsType(type, "IHDR")) {
            return Fail(Verdict::Corrupted, "corrupted PNG file: a second IHDR chunk");
        }
        CountChunk(result, name);
        if (IsType(type, "PLTE")) seenPalette = true;
        if (IsType(type, "tRNS")) result.hasTransparency = true;
        if (IsType(type, "IDAT")) {
            if (imageDataEnded) {
                Note(result, Verdict::Corrupted,
                     "corrupted PNG file: its IDAT chunks are not in one run", false);
                return result;
            }
            inImageData = true;
            imageData.insert(imageData.end(), body, body + length);
        } else if (inImageData) {
            inImageData = false;
            imageDataEnded = true;
        }
        at += 12 + static_cast<std::size_t>(length);
        // Bytes after IEND are not looked at.
        if (IsType(type, "IEND")) break;
    }
    // Both flags are needed: a file that breaks off within the IDAT run leaves inImageData set and
    // imageDataEnded still false.
    if (!imageDataEnded && !inImageData) {
        Note(result, Verdict::Corrupted, "corrupted PNG file: it has no IDAT chunk", false);
        return result;
    }
    if (result.colourType == 3 && !seenPalette) {
        Note(result, Verdict::Corrupted, "corrupted PNG file: a palette image without PLTE chunk",
             false);
        return result;
    }
    // Must come before CheckImageData, which builds the row layout from these fields.
    if (!HeaderIsUsable(result)) {
        Note(result, Verdict::Corrupted,
             "corrupted PNG file: its IHDR chunk is not valid (" + std::to_string(result.width) +
                 " x " + std::to_string(result.height) + " pixels, colour type " +
                 std::to_string(result.colourType) + ", bit depth " +
                 std::to_string(result.bitDepth) + ", interlace method " +
                 std::to_string(result.interlace) + ")",
             false);
        return result;
    }
    CheckImageData(imageData, result);
    // Nothing to show of a file without one complete row.
    if (result.rowsFound == 0) result.recoverable = false;
    return result;
}

}  // namespace png_check
