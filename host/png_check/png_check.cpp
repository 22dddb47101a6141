// The checks follow the chunk layout: the 8-byte signature, then chunks of
// length, type, data and CRC, IHDR first, IDAT in one run, IEND last; the
// concatenated IDAT data must be one complete zlib stream.
#include "png_check/png_check.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace png_check {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

Report Fail(Verdict verdict, std::string reason) {
    Report report;
    report.verdict = verdict;
    report.reason = std::move(reason);
    return report;
}

// A signature with a few bytes changed is a PNG damaged in transfer (a
// text-mode copy turns CR LF into LF or back, or clears the top bit); anything
// else is some other kind of file.
Report CheckSignature(const std::uint8_t* data, std::size_t size) {
    if (size >= 8 && std::memcmp(data, kSignature, 8) == 0) return {};
    if (size == 0) return Fail(Verdict::NotPng, "not a PNG file (the file is empty)");
    if (size < 8 && size > 0 && std::memcmp(data, kSignature, size) == 0)
        return Fail(Verdict::Truncated, "truncated PNG file (it ends inside the signature)");
    const bool looksLikePng = size >= 4 && (data[1] == 'P' || data[2] == 'N' || data[3] == 'G') &&
                              (data[0] & 0x7F) == 0x09;
    if (looksLikePng)
        return Fail(Verdict::Corrupted,
                    "corrupted PNG file: its signature is damaged (as by a text-mode transfer)");
    return Fail(Verdict::NotPng, "not a PNG file");
}

std::string TypeName(const std::uint8_t* type) {
    std::string name;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t c = type[i];
        name += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    return name;
}

bool IsType(const std::uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// Inflates the gathered image data to its end; the output is thrown away.
Report CheckImageData(const std::vector<std::uint8_t>& compressed) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return Fail(Verdict::Corrupted, "cannot check the image data");
    std::uint8_t sink[16384];
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = sink;
        stream.avail_out = sizeof sink;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_BUF_ERROR && stream.avail_out != 0) break;  // input used up
        if (status == Z_BUF_ERROR) status = Z_OK;
    }
    inflateEnd(&stream);
    if (status == Z_STREAM_END) return {};
    if (status == Z_BUF_ERROR || status == Z_OK)
        return Fail(Verdict::Truncated, "truncated PNG file (the image data ends early)");
    return Fail(Verdict::Corrupted, "corrupted PNG file: the compressed image data is damaged");
}

}  // namespace

Report Check(const std::uint8_t* data, std::size_t size) {
    Report signature = CheckSignature(data, size);
    if (signature.verdict != Verdict::Valid) return signature;

    Report result;
    std::vector<std::uint8_t> imageData;
    bool seenHeader = false, seenPalette = false, inImageData = false, imageDataEnded = false;
    std::size_t at = 8;
    for (;;) {
        if (size - at < 12)
            return Fail(Verdict::Truncated, at == size
                                                ? "truncated PNG file (no IEND chunk)"
                                                : "truncated PNG file (it ends inside a chunk)");
        const std::uint32_t length = BigEndian32(data + at);
        const std::uint8_t* type = data + at + 4;
        const std::string name = TypeName(type);
        if (length > 0x7FFFFFFFu)
            return Fail(Verdict::Corrupted,
                        "corrupted PNG file: chunk " + name + " has an impossible length");
        if (size - at - 12 < length)
            return Fail(Verdict::Truncated,
                        "truncated PNG file (it ends inside chunk " + name + ")");
        const std::uint8_t* body = type + 4;
        const std::uint32_t stored = BigEndian32(body + length);
        const auto computed =
            static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), type, length + 4));
        if (stored != computed)
            return Fail(Verdict::Corrupted, "corrupted PNG file: CRC error in chunk " + name);
        if (!seenHeader) {
            if (!IsType(type, "IHDR") || length != 13)
                return Fail(Verdict::Corrupted, "corrupted PNG file: it does not begin with IHDR");
            seenHeader = true;
            result.width = BigEndian32(body);
            result.height = BigEndian32(body + 4);
            result.bitDepth = body[8];
            result.colourType = body[9];
        } else if (IsType(type, "IHDR")) {
            return Fail(Verdict::Corrupted, "corrupted PNG file: a second IHDR chunk");
        }
        if (IsType(type, "PLTE")) seenPalette = true;
        if (IsType(type, "IDAT")) {
            if (imageDataEnded)
                return Fail(Verdict::Corrupted,
                            "corrupted PNG file: its IDAT chunks are not in one run");
            inImageData = true;
            imageData.insert(imageData.end(), body, body + length);
        } else if (inImageData) {
            inImageData = false;
            imageDataEnded = true;
        }
        at += 12 + static_cast<std::size_t>(length);
        if (IsType(type, "IEND")) break;
    }
    if (!imageDataEnded && !inImageData)
        return Fail(Verdict::Corrupted, "corrupted PNG file: it has no IDAT chunk");
    if (result.colourType == 3 && !seenPalette)
        return Fail(Verdict::Corrupted, "corrupted PNG file: a palette image without PLTE chunk");
    Report stream = CheckImageData(imageData);
    if (stream.verdict != Verdict::Valid) return stream;
    return result;
}

}  // namespace png_check
