/*
 * Turns saves and reads into tab-separated lines, so that builds can be compared as plain text.
 * SaveLines saves each combination of compressor, image, settings and resolution, reads the file
 * straight back, and puts both outcomes into one line; ReadLines does the like for a fixed list of
 * test files. Long data is reduced to digests, while sizes, results and resolutions stay readable
 * and hint at what changed. Each line begins with its inputs, and KeyOf counts on that order when
 * it cuts the line after them.
 */
#include "parity_table.h"

#include <cstring>

#include "../decoder/read_helpers.h"
#include "../encoder/save_fixture.h"
#include "progress_recorder.h"
#include "support/dib_image.h"

namespace parity {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct SavedImage {
    const char* name;
    std::uint32_t width, height, bitsPerPixel, seed;
};

// Odd sizes, so that rows end in padding and in unused bits.
constexpr SavedImage kImages[] = {
    {"rgb24-13x7", 13, 7, 24, 41},
    {"pal8-10x6", 10, 6, 8, 42},
    {"pal4-9x5", 9, 5, 4, 43},
    {"pal1-17x3", 17, 3, 1, 44},
};

// For 150 dpi the product is 5905.5, so the slightest difference in arithmetic or rounding moves
// the stored value by one. 32750 is also close to the top of the 16-bit range, 32767.
struct Resolution {
    std::int16_t x, y;
};

// 150, 250, 50, 750 and 32750 dpi have products with 39.37 that end in a half.
constexpr Resolution kResolutions[] = {{0, 0}, {72, 96}, {150, 250}, {50, 750}, {300, 32750}};

// Both the signed 16-bit resolutions and the unsigned 32-bit pHYs values fit long long unchanged.
std::string Pair(long long x, long long y) { return std::to_string(x) + "x" + std::to_string(y); }

// The caller makes sure that four bytes exist from the given position; nothing is checked here. 00
// 00 0B 13 gives 2835.
std::uint32_t BigEndian(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// Nine bytes are two four-byte densities and a unit byte. The unit is not printed, but the digest
// of the whole file covers it. A chunk of another size counts as none, which also keeps BigEndian
// within the data.
std::string PhysOf(const Bytes& file) {
    const auto chunks = save_fixture::Chunks(file);
    const save_fixture::Chunk* phys = save_fixture::FindChunk(chunks, "pHYs");
    if (phys == nullptr || phys->data.size() != 9) return "none";
    return Pair(BigEndian(phys->data, 0), BigEndian(phys->data, 4));
}

// Each value goes in low byte first by shifting, so the digest does not depend on the machine's
// byte order: 258 becomes 02 01 00 00. The count in front tells a changed number of calls from
// changed values.
std::string ProgressDigest(const std::vector<ProgressCall>& calls) {
    Bytes bytes;
    for (const ProgressCall& call : calls)
        for (int value : {call.start, call.end, call.current})
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(value) >> shift));
    return std::to_string(calls.size()) + ":" + dib_image::Hash(bytes);
}

// The record's bytes, but for the palette handle, whose value is the
// system's: whether there is one is in the palette field.
std::string RecordDigest(const ImageHeader& header) {
    ImageHeader copy = header;
    copy.palette = 0;
    Bytes bytes(sizeof copy);
    std::memcpy(bytes.data(), &copy, sizeof copy);
    return dib_image::Hash(bytes);
}

// Copies just the three components, so that nothing else in the colour type can reach the digest.
// No palette gives "0:" and the digest of no bytes.
std::string PaletteDigest(const std::vector<host::Rgb>& colours) {
    Bytes rgb;
    for (const host::Rgb& c : colours) rgb.insert(rgb.end(), {c.red, c.green, c.blue});
    return std::to_string(colours.size()) + ":" + dib_image::Hash(rgb);
}

// KeyOf counts the tabs, so a field must not contain one.
std::string Join(std::initializer_list<std::string> fields) {
    std::string line;
    for (const std::string& field : fields) line += (line.empty() ? "" : "\t") + field;
    return line;
}

}  // namespace

std::vector<std::string> SaveLines() {
    std::vector<std::string> lines;
    // Both compressors: the default path, then zlib's streaming path alone,
    // whose images are named "zlib:".
    for (const std::uint64_t bound : save_fixture::BothCompressors()) {
        // Stays alive for the whole turn of the loop, so that every save below happens under this
        // bound.
        const save_fixture::DeflateBound path(bound);
        // Without the prefix both passes would give the same keys for different files.
        const std::string prefix = bound == 0 ? "zlib:" : "";
        for (const SavedImage& spec : kImages) {
            // Made once for all its 30 saves (3 qualities, 2 interlace settings, 5 resolutions);
            // between them only the resolution fields are set anew.
            save_fixture::HostImage image =
                save_fixture::MakeImage(spec.width, spec.height, spec.bitsPerPixel, spec.seed);
            for (int quality = 0; quality <= 2; ++quality) {
                for (int interlace = 0; interlace <= 1; ++interlace) {
                    save_fixture::WriteSettings(quality, interlace);
                    for (const Resolution& r : kResolutions) {
                        image.xResolution = r.x;
                        image.yResolution = r.y;
                        const save_fixture::Saved saved = save_fixture::Save(image);
                        const read_helpers::ReadResult back = read_helpers::ReadPng(saved.file);
                        // The first five fields are the inputs and form the key. A new result
                        // belongs after them, and a new input needs the count in KeyOf raised.
                        lines.push_back(Join(
                            {"save", prefix + spec.name, "quality=" + std::to_string(quality),
                             "interlace=" + std::to_string(interlace), Pair(r.x, r.y) + "dpi",
                             "result=" + std::to_string(saved.result),
                             "bytes=" + std::to_string(saved.file.size()),
                             "pHYs=" + PhysOf(saved.file),
                             "readback=" + Pair(back.header.xResolution, back.header.yResolution) +
                                 "dpi",
                             "file=" + dib_image::Hash(saved.file),
                             "progress=" + ProgressDigest(saved.progress)}));
                    }
                }
            }
        }
    }
    // Has to follow the loops, as every turn writes the settings again.
    save_fixture::RemoveProfile();
    return lines;
}

std::vector<std::string> ReadLines() {
    // Grey, colour, palette and alpha, 1 to 16 bits, interlaced and not, odd
    // sizes, transparency, and the one pHYs chunk in metres (1000 per metre).
    static const char* const files[] = {
        "basn0g01.png", "basn0g16.png", "basn2c16.png", "basn3p04.png", "basi3p02.png",
        "basi6a08.png", "basn4a16.png", "s09i3p02.png", "tbrn2c08.png", "cdun2c08.png",
    };
    std::vector<std::string> lines;
    for (const char* name : files) {
        const Bytes png = read_helpers::LoadTestFile(std::string("pngsuite/") + name);
        // Made before the read and anew for each file, so that its calls are those of this one
        // read.
        ProgressRecorder recorder;
        const read_helpers::ReadResult read = read_helpers::ReadPng(png);
        const ImageHeader& h = read.header;
        lines.push_back(
            Join({"read", name, "header=" + std::to_string(read.headerResult),
                  "pixels=" + std::to_string(read.pixelResult),
                  Pair(h.width, h.height) + "x" + std::to_string(h.bitsPerPixel),
                  Pair(h.xResolution, h.yResolution) + "dpi", "record=" + RecordDigest(h),
                  "palette=" + PaletteDigest(read.palette), "block=" + dib_image::Hash(read.block),
                  "progress=" + ProgressDigest(recorder.calls())}));
    }
    return lines;
}

// For example "read", "basn0g01.png" for a read, or "save", "rgb24-13x7", "quality=0",
// "interlace=0", "72x96dpi" for a save, with the tabs between them kept and the one after them
// dropped.
std::string KeyOf(const std::string& line) {
    // A read line is known by its file, a save line by image, settings and resolution.
    const int fields = line.rfind("read\t", 0) == 0 ? 2 : 5;
    std::size_t end = 0;
    for (int field = 0; field < fields; ++field) {
        // Later searches start one past the tab just found, or they would find the same one again.
        end = line.find('\t', field == 0 ? 0 : end + 1);
        // A line with too few tabs is its own key.
        if (end == std::string::npos) return line;
    }
    return line.substr(0, end);
}

}  // namespace parity
