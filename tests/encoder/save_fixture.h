// Saving a host image through the module as a host does (fioSaveHeader, then
// fioSaveDIBImg into a file), the profile beside the program, and a reader of
// the chunks the module wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "encoder_fixtures.h"
#include "progress_recorder.h"
#include "reviru32.h"
#include "support/host_services.h"

namespace save_fixture {

using encoder_fixtures::Bytes;
using encoder_fixtures::Dib;

struct HostImage {
    Dib dib;
    std::int16_t bitsPerPixel = 24;
    std::vector<host::Rgb> palette;  // empty: no palette handle
    std::int16_t xResolution = 0, yResolution = 0;
};

// Random pixels; palette images get `paletteSize` random colours (by default
// 2 to the power of the bit depth).
HostImage MakeImage(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel,
                    std::uint32_t seed, int paletteSize = -1);

struct Request {
    std::int32_t usePalette = 1;
    std::int16_t bitsPerPixel = 0;  // 0: the image's own
    std::uint16_t storage = storagePointer;
};

struct Saved {
    int result = -1;
    std::vector<ProgressCall> progress;
    Bytes file;  // what the file holds afterwards
};

// fioSaveHeader and fioSaveDIBImg into `file` from where it stands, with a
// recording callback installed; `file` is not read back.
Saved SaveTo(RvFile file, const HostImage& image, const Request& request = {});
// The same into a new temporary file, which is read back.
Saved Save(const HostImage& image, const Request& request = {});

std::vector<int> Currents(const std::vector<ProgressCall>& calls);

// The profile beside the program, which the module's code in it uses.
std::string ProfilePath();
void WriteProfile(const std::string& text);
void WriteSettings(int quality, int interlace);
void RemoveProfile();

struct Chunk {
    std::string type;
    Bytes data;
    bool crcMatches = false;
};
// The chunks after the 8-byte signature at `from`; empty when the signature
// is not there. A chunk cut by the end of the file ends the list.
std::vector<Chunk> Chunks(const Bytes& file, std::size_t from = 0);
std::vector<std::string> ChunkTypes(const std::vector<Chunk>& chunks);
const Chunk* FindChunk(const std::vector<Chunk>& chunks, const char* type);

// The image data of the file: the IDAT chunks' stream inflated.
Bytes ImageData(const std::vector<Chunk>& chunks);

struct ReadBack {
    int headerResult = 0, pixelResult = 0;
    ImageHeader header{};
    std::vector<host::Rgb> palette;
    Bytes pixels;  // padding and unused bits masked
};
// fioReadHeader and fioReadDIBImg of the module over `file`.
ReadBack ReadWithModule(const Bytes& file);

// The host image's pixels with padding and unused bits masked.
Bytes MaskedPixels(const Dib& dib);

// Sets the one-call deflate bound for its lifetime (0: every save through
// zlib's streaming deflate), and the default again after.
class DeflateBound {
public:
    explicit DeflateBound(std::uint64_t bytes);
    ~DeflateBound();
    DeflateBound(const DeflateBound&) = delete;
    DeflateBound& operator=(const DeflateBound&) = delete;
};

// The bounds the round trips run under: the default, and zlib only.
std::vector<std::uint64_t> BothCompressors();

}  // namespace save_fixture
