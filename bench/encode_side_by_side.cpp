// Encoding, side by side with its floor, in one run: every corpus image (as
// the module decodes it for a host) and a set of synthetic ones, saved through
// fioSaveHeader and fioSaveDIBImg at each quality, interlaced and not, and
// beside each save the floor of any encoder built on zlib: one deflate of the
// same uncompressed image data (the rows as the save filtered them, taken from
// its own file) at the same level, with the output buffer already at hand.
// Runs alternate between the two and the fastest of each counts, so that the
// load of a shared machine weighs on both alike. Also: CRC-32 throughput, and
// the peak of the module's heap during a save against the size of the image
// data (the output buffer alone is 1.001 of it).
//
//   reviru_encode_bench [--corpus=DIR] [--reps=N] [--filter=TEXT]
//                       [--quality=0|1|2] [--interlace=0|1] [--no-corpus] [--no-synthetic]
//                       [--no-crc] [--small=DIR] [--paths | --levels]
//
// --paths: every save through zlib's streaming path and through the default
// (one-call) path side by side, time and size. --levels: libdeflate's levels
// and the row filters per quality, against zlib's path, through EncodeImage.
//
// Nothing here is a test: it prints figures and asserts none.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_options.h"
#include "container/crc32.h"
#include "container/idat_stream.h"
#include "counting_heap.h"
#include "encode_bench_host.h"
#include "encoder/save_pipeline.h"
#include "encoder/whole_deflate.h"
#include "fastest_round.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "plugin/save_settings.h"
#include "resources/resource_ids.h"

namespace {

using encode_bench::Bytes;
using Clock = std::chrono::steady_clock;

struct Options {
    std::string corpus = REVIRU_BENCH_CORPUS;
    int reps = 3;
    std::string filter;
    int quality = -1, interlace = -1;
    bool corpusImages = true, syntheticImages = true, crc = true, levels = false, paths = false;
    std::string small;
};

struct HostImage {
    std::string name, group;
    ImageHeader header{};
    Bytes rows;
};

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// --- The images ---

bool DecodeWithModule(const std::string& path, HostImage* image) {
    const RvFile file = encode_bench::OpenForReading(path);
    if (!encode_bench::IsValid(file)) return false;
    bool decoded = fioReadHeader(file, &image->header, 1) == 1;
    if (decoded) {
        image->rows.assign(
            std::size_t{image->header.bytesPerLine} * std::size_t(image->header.height), 0);
        ImageBuffer buffer{};
        buffer.storage = storagePointer;
        buffer.bits = image->rows.data();
        decoded = fioReadDIBImg(file, &buffer, 0) == 1;
    }
    encode_bench::CloseFile(file);
    return decoded;
}

std::string KindName(int bitsPerPixel) { return std::to_string(bitsPerPixel) + "-bit"; }

// Pixels of a synthetic image, from its column, row and a noise source.
using PixelRule = std::uint32_t (*)(std::uint32_t x, std::uint32_t y, std::uint32_t noise);

std::uint32_t Noise(std::uint32_t, std::uint32_t, std::uint32_t noise) { return noise; }
std::uint32_t Gradient(std::uint32_t x, std::uint32_t y, std::uint32_t noise) {
    return ((x / 3 + y / 2) & 0xFF) * 0x010101u + (noise & 0x030303u);
}
std::uint32_t Flat(std::uint32_t, std::uint32_t, std::uint32_t) { return 0x336699u; }
// Dark text on light ground with coloured bars: a screenshot.
std::uint32_t Screen(std::uint32_t x, std::uint32_t y, std::uint32_t noise) {
    if (y % 200 < 24) return 0x2050A0u;
    const bool glyph = (y % 18) < 12 && (x % 9) < 6 && (noise & 7) < 3;
    return glyph ? 0x101010u : 0xF4F4F4u;
}
std::uint32_t Stripes(std::uint32_t x, std::uint32_t y, std::uint32_t) {
    return ((x / 40) + (y / 30)) % 16 * 0x111111u;
}
std::uint32_t Checker(std::uint32_t x, std::uint32_t y, std::uint32_t) {
    return ((x / 8) ^ (y / 8)) & 1 ? 0xFFFFFFu : 0;
}

HostImage Synthetic(const std::string& name, int bitsPerPixel, std::uint32_t width,
                    std::uint32_t height, PixelRule rule) {
    HostImage image;
    image.name = name;
    image.group = "synthetic " + KindName(bitsPerPixel);
    ImageHeader& h = image.header;
    h.width = static_cast<std::int16_t>(width);
    h.height = static_cast<std::int16_t>(height);
    h.bitsPerPixel = static_cast<std::int16_t>(bitsPerPixel);
    const std::uint32_t stride = (width * std::uint32_t(bitsPerPixel) + 31) / 32 * 4;
    h.bytesPerLine = static_cast<std::uint16_t>(stride);
    h.xResolution = h.yResolution = 96;
    image.rows.assign(std::size_t{stride} * height, 0);
    std::uint32_t seed = 0x9E3779B9u;
    const std::uint32_t levels = bitsPerPixel == 24 ? 0 : 1u << bitsPerPixel;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = image.rows.data() + std::size_t{stride} * (height - 1 - y);
        for (std::uint32_t x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const std::uint32_t colour = rule(x, y, seed >> 8);
            if (bitsPerPixel == 24) {
                row[3 * x] = std::uint8_t(colour);
                row[3 * x + 1] = std::uint8_t(colour >> 8);
                row[3 * x + 2] = std::uint8_t(colour >> 16);
                continue;
            }
            // Palette images index a grey ramp by the colour's brightness.
            const std::uint32_t index = (colour >> 8 & 0xFF) * levels / 256;
            const std::uint32_t bit = x * std::uint32_t(bitsPerPixel);
            const unsigned shift = 8 - bitsPerPixel - bit % 8;
            row[bit / 8] = std::uint8_t(row[bit / 8] | index << shift);
        }
    }
    if (bitsPerPixel < 24) {
        Bytes rgb;
        for (std::uint32_t i = 0; i < levels; ++i)
            rgb.insert(rgb.end(), 3, std::uint8_t(i * 255 / (levels - 1)));
        h.palette = encode_bench::MakePalette(rgb);
    }
    return image;
}

std::vector<HostImage> SyntheticImages() {
    return {Synthetic("noise-1600x1200", 24, 1600, 1200, Noise),
            Synthetic("gradient-1600x1200", 24, 1600, 1200, Gradient),
            Synthetic("flat-1600x1200", 24, 1600, 1200, Flat),
            Synthetic("screen-1600x1200", 24, 1600, 1200, Screen),
            Synthetic("noise-1600x1200", 8, 1600, 1200, Noise),
            Synthetic("gradient-1600x1200", 8, 1600, 1200, Gradient),
            Synthetic("screen-1600x1200", 8, 1600, 1200, Screen),
            Synthetic("stripes-1600x1200", 4, 1600, 1200, Stripes),
            Synthetic("noise-1600x1200", 4, 1600, 1200, Noise),
            Synthetic("checker-2400x1600", 1, 2400, 1600, Checker),
            Synthetic("screen-2400x1600", 1, 2400, 1600, Screen),
            Synthetic("noise-2400x1600", 1, 2400, 1600, Noise)};
}

// --- The save and its floor ---

bool UseSaveOptions(int quality, int interlace) {
    locateProfile();
    char section[kProfileTextSize], qualityKey[kProfileTextSize], interlaceKey[kProfileTextSize];
    platform::LoadModuleString(IDS_SECTION_PNG, section, sizeof section);
    platform::LoadModuleString(IDS_KEY_QUALITY, qualityKey, sizeof qualityKey);
    platform::LoadModuleString(IDS_KEY_INTERLACE, interlaceKey, sizeof interlaceKey);
    const bool written = platform::WriteProfileValue(section, qualityKey,
                                                     std::to_string(quality).c_str(), profilePath);
    return platform::WriteProfileValue(section, interlaceKey, std::to_string(interlace).c_str(),
                                       profilePath) &&
           written;
}

std::uint32_t BigEndian(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// The zlib stream of a PNG file: its IDAT chunks' data, in order.
Bytes IdatStream(const Bytes& file) {
    Bytes stream;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = BigEndian(&file[at]);
        if (at + 12 + length > file.size()) break;
        if (std::memcmp(&file[at + 4], "IDAT", 4) == 0)
            stream.insert(stream.end(), file.begin() + long(at) + 8,
                          file.begin() + long(at) + 8 + long(length));
        at += 12 + length;
    }
    return stream;
}

Bytes Inflated(const Bytes& stream) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    Bytes out;
    std::uint8_t piece[1 << 16];
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = piece;
        z.avail_out = sizeof piece;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), piece, piece + (sizeof piece - z.avail_out));
    }
    inflateEnd(&z);
    return status == Z_STREAM_END ? out : Bytes();
}

int LevelOf(int quality) { return quality == 1 ? 9 : quality == 2 ? 1 : 6; }

// One deflate of the whole data at the level, into room that is already there.
std::size_t Floor(const Bytes& data, int level, Bytes* output) {
    z_stream z{};
    if (deflateInit(&z, level) != Z_OK) return 0;
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = output->data();
    z.avail_out = static_cast<uInt>(output->size());
    const int status = deflate(&z, Z_FINISH);
    const std::size_t produced = z.total_out;
    deflateEnd(&z);
    return status == Z_STREAM_END ? produced : 0;
}

struct Measured {
    double module = 1e30, floor = 1e30;
    std::size_t fileBytes = 0, dataBytes = 0, heapPeak = 0;
    bool sameStream = false;
};

bool Save(const HostImage& image, RvFile file) {
    ImageHeader header = image.header;
    ImageBuffer buffer{};
    buffer.storage = storagePointer;
    buffer.bits = const_cast<std::uint8_t*>(image.rows.data());  // the save only reads it
    encode_bench::Rewind(file);
    fioSaveHeader(0, &header, 1, 0);
    return fioSaveDIBImg(file, &buffer, 0) == 1;
}

bool Measure(const HostImage& image, int quality, int reps, RvFile file, Measured* m) {
    counting_heap::ForgetPeak();
    const std::size_t before = counting_heap::InUse();
    if (!Save(image, file)) return false;
    m->heapPeak = counting_heap::Peak() - before;
    const Bytes written = encode_bench::Contents(file);
    const Bytes stream = IdatStream(written);
    const Bytes data = Inflated(stream);
    if (data.empty()) return false;
    m->fileBytes = written.size();
    m->dataBytes = data.size();
    Bytes output(static_cast<std::size_t>(double(data.size()) * 1.001) + 12);
    const std::size_t produced = Floor(data, LevelOf(quality), &output);
    m->sameStream =
        produced == stream.size() && std::equal(stream.begin(), stream.end(), output.begin());
    for (int rep = 0; rep < reps; ++rep) {
        Clock::time_point start = Clock::now();
        if (!Save(image, file)) return false;
        m->module = std::min(m->module, Seconds(start));
        start = Clock::now();
        if (Floor(data, LevelOf(quality), &output) == 0) return false;
        m->floor = std::min(m->floor, Seconds(start));
    }
    return true;
}

// --- libdeflate's levels against zlib's path, per quality ---

struct QualityRow {
    const char* name;
    int zlibLevel;
    std::uint8_t filter;  // today's
    std::vector<int> filters, levels;
};

void FillHeader(const HostImage& image, std::uint8_t filter, IhdrChunk& h) {
    h.width = static_cast<std::uint32_t>(image.header.width);
    h.height = image.header.height;
    const bool trueColour = image.header.bitsPerPixel == 24;
    h.headerBitDepth = static_cast<std::uint8_t>(trueColour ? 8 : image.header.bitsPerPixel);
    h.headerColorType = trueColour ? 2 : 3;
    h.filterType = filter;
}

// One sequential encode straight through EncodeImage: libdeflate at
// `wholeLevel`, or zlib's streaming path at `zlibLevel` when it is 0.
bool EncodeOnce(const HostImage& image, std::uint8_t filter, int zlibLevel, int wholeLevel,
                double* seconds, std::size_t* bytes) {
    ::IdatStream idat;
    idat.compressionLevel = zlibLevel;
    idat.wholeLevel = wholeLevel;
    IhdrChunk header;
    FillHeader(image, filter, header);
    const Clock::time_point start = Clock::now();
    const ResultCode result = EncodeImage(idat, header, image.rows.data());
    *seconds = Seconds(start);
    *bytes = idat.data.Size();
    return result == ResultCode::Ok && idat.oneCall == (wholeLevel != 0);
}

// The time and size ratios of one row of a summary against zlib's path: their
// geometric means and the largest size ratio.
struct RatioSummary {
    bench::GeoMean time, size;
    double largestSize = 0;
    void Add(double timeRatio, double sizeRatio) {
        time.Add(timeRatio);
        size.Add(sizeRatio);
        largestSize = std::max(largestSize, sizeRatio);
    }
};

// For every quality: zlib's path with the quality's filter as the module had
// it, and libdeflate at each level with each candidate filter (5: chosen per
// row), and for Best Size each beside Normal's stream (Paeth at level 6),
// keeping the smaller. Prints per file and the geo-means of time and size
// against zlib's, and the worst size.
void ReportLevels(const std::vector<HostImage>& images, int reps, int quality) {
    const QualityRow rows[] = {{"Normal", 6, 3, {3, 4, 5}, {5, 6, 7}},
                               {"BestSize", 9, 4, {4, 5}, {10, 11, 12}},
                               {"BestSpeed", 1, 1, {1, 4, 5}, {1, 2}}};
    for (int q = 0; q < 3; ++q) {
        if (quality >= 0 && q != quality) continue;
        const QualityRow& row = rows[q];
        std::map<std::string, RatioSummary> summaries;
        for (const HostImage& image : images) {
            double zlibTime = 1e30;
            std::size_t zlibBytes = 0;
            std::map<std::string, double> best;
            std::map<std::string, std::size_t> size;
            for (int rep = 0; rep < reps; ++rep) {
                double t = 0;
                if (!EncodeOnce(image, row.filter, row.zlibLevel, 0, &t, &zlibBytes)) return;
                zlibTime = std::min(zlibTime, t);
                auto run = [&](const std::string& key, int filter, int level) {
                    std::size_t b = 0;
                    if (!EncodeOnce(image, std::uint8_t(filter), row.zlibLevel, level, &t, &b))
                        return;
                    best[key] = best.count(key) != 0 ? std::min(best[key], t) : t;
                    size[key] = b;
                };
                for (int filter : row.filters)
                    for (int level : row.levels)
                        run("f" + std::to_string(filter) + "L" + std::to_string(level), filter,
                            level);
                if (row.filter == 4) run("normal", 4, 6);
            }
            if (best.count("normal") != 0)
                for (int filter : row.filters)
                    for (int level : row.levels) {
                        const std::string key =
                            "f" + std::to_string(filter) + "L" + std::to_string(level);
                        best[key + "+n"] = best[key] + best["normal"];
                        size[key + "+n"] = std::min(size[key], size["normal"]);
                    }
            std::printf("%-10s %-44s zlib %8.2f ms %9zu B |", row.name, image.name.c_str(),
                        zlibTime * 1e3, zlibBytes);
            for (const auto& entry : best) {
                const double tr = entry.second / zlibTime;
                const double sr = double(size[entry.first]) / double(zlibBytes);
                std::printf(" %s %.3f/%.4f", entry.first.c_str(), tr, sr);
                summaries[entry.first].Add(tr, sr);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
        std::printf("%s geo-means (time / size against zlib's path):\n", row.name);
        for (const auto& [key, summary] : summaries)
            std::printf("  %-12s %.3f / %.4f  (worst size %.4f, %d images)\n", key.c_str(),
                        summary.time.Value(), summary.size.Value(), summary.largestSize,
                        summary.time.count);
        std::fflush(stdout);
    }
}

// --- The save's two paths side by side ---

const char* const kQualityNames[] = {"Normal", "BestSize", "BestSpeed"};

// Every image saved at each quality through zlib's streaming path alone (as
// the module saved before it had the one-call path) and through the default
// path, alternating, the fastest of `reps` each: time and file size of the
// default against zlib's, per file and as geo-means by group, and whether
// Best Size came out larger than Normal anywhere.
void ReportPaths(const std::vector<HostImage>& images, const Options& options, RvFile file) {
    std::map<std::string, RatioSummary> summaries;
    std::map<std::string, std::size_t> normalBytes;
    int bestSizeLarger = 0;
    std::printf("%-18s %-44s %-9s %-5s %10s %10s %6s %10s %10s %7s\n", "group", "image", "quality",
                "adam7", "zlib ms", "new ms", "time", "zlib B", "new B", "size");
    for (int quality = 0; quality < 3; ++quality) {
        if (options.quality >= 0 && quality != options.quality) continue;
        for (int interlace = 0; interlace < 2; ++interlace) {
            if (options.interlace >= 0 && interlace != options.interlace) continue;
            if (!UseSaveOptions(quality, interlace)) return;
            for (const HostImage& image : images) {
                double seconds[2] = {1e30, 1e30};
                std::size_t bytes[2] = {0, 0};
                bool saved = true;
                for (int rep = 0; rep < options.reps && saved; ++rep)
                    for (int path = 0; path < 2 && saved; ++path) {
                        SetWholeDeflateBound(path == 0 ? 0 : DefaultWholeDeflateBound());
                        const Clock::time_point start = Clock::now();
                        saved = Save(image, file);
                        seconds[path] = std::min(seconds[path], Seconds(start));
                        bytes[path] = encode_bench::Contents(file).size();
                    }
                SetWholeDeflateBound(DefaultWholeDeflateBound());
                if (!saved) {
                    std::printf("%-18s %-44s the save failed\n", image.group.c_str(),
                                image.name.c_str());
                    continue;
                }
                const double time = seconds[1] / seconds[0];
                const double size = double(bytes[1]) / double(bytes[0]);
                std::printf("%-18s %-44s %-9s %-5s %10.2f %10.2f %6.3f %10zu %10zu %7.4f\n",
                            image.group.c_str(), image.name.c_str(), kQualityNames[quality],
                            interlace != 0 ? "yes" : "no", seconds[0] * 1e3, seconds[1] * 1e3, time,
                            bytes[0], bytes[1], size);
                std::fflush(stdout);
                const std::string layout = interlace != 0 ? " adam7" : " sequential";
                const std::string key = std::string(kQualityNames[quality]) + layout;
                for (const std::string& k : {key + "\t" + image.group, key + "\tall"})
                    summaries[k].Add(time, size);
                const std::string imageKey = image.group + image.name + layout;
                if (quality == 0) normalBytes[imageKey] = bytes[1];
                if (quality == 1 && normalBytes.count(imageKey) != 0 &&
                    bytes[1] > normalBytes[imageKey]) {
                    std::printf("  Best Size larger than Normal: %s\n", image.name.c_str());
                    ++bestSizeLarger;
                }
            }
        }
    }
    std::printf("\nGeometric means of the default path against zlib's (time, size):\n");
    for (const auto& [key, summary] : summaries) {
        const std::size_t tab = key.find('\t');
        std::printf("  %-20s %-18s %6.3f %7.4f  (largest size %6.4f, %d images)\n",
                    key.substr(0, tab).c_str(), key.substr(tab + 1).c_str(), summary.time.Value(),
                    summary.size.Value(), summary.largestSize, summary.time.count);
    }
    std::printf("Best Size larger than Normal: %d images\n", bestSizeLarger);
}

// --- CRC-32 ---

void ReportCrc() {
    constexpr std::int32_t kBytes = 1 << 20;
    Bytes bytes(kBytes);
    std::uint32_t seed = 0x12345678u;
    for (std::uint8_t& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    auto rate = [&](auto&& step) {
        double best = 1e30;
        for (int round = 0; round < 5; ++round) {
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < 64; ++i) step();
            best = std::min(best, Seconds(start) / 64);
        }
        return kBytes / best / 1e9;
    };
    std::uint32_t module = 0xFFFFFFFFu;
    uLong zlib = 0;
    const double moduleRate = rate([&] { module = UpdateCrc(module, bytes.data(), kBytes); });
    const double zlibRate = rate([&] { zlib = crc32(zlib, bytes.data(), kBytes); });
    const bool same = ~UpdateCrc(0xFFFFFFFFu, bytes.data(), kBytes) ==
                      static_cast<std::uint32_t>(crc32(0, bytes.data(), kBytes));
    std::printf("CRC-32 over 1 MiB: UpdateCrc %.2f GB/s, zlib crc32() %.2f GB/s, %s\n\n",
                moduleRate, zlibRate, same ? "same value" : "VALUES DIFFER");
}

// What every save costs whatever the image: reading the options from the
// profile, the allocations, zlib's set-up, the six chunk writes. A 1 x 1
// true-colour image, the fastest of many saves.
void ReportFixedCost(RvFile file) {
    HostImage pixel;
    pixel.header.width = pixel.header.height = 1;
    pixel.header.bitsPerPixel = 24;
    pixel.header.bytesPerLine = 4;
    pixel.rows = {10, 20, 30, 0};
    if (!UseSaveOptions(0, 0)) return;
    double best = 1e30;
    for (int i = 0; i < 200; ++i) {
        const Clock::time_point start = Clock::now();
        if (!Save(pixel, file)) return;
        best = std::min(best, Seconds(start));
    }
    std::printf("A 1 x 1 save (profile, allocations, zlib set-up, chunk writes): %.1f us\n\n",
                best * 1e6);
}

// --- The run ---

Options ParseOptions(int argc, char** argv) {
    Options o;
    bench::CommandLine line(argc, argv);
    o.corpus = line.Text("--corpus", o.corpus);
    o.reps = std::max(1, line.Number("--reps", o.reps));
    o.filter = line.Text("--filter", o.filter);
    o.quality = line.Number("--quality", o.quality);
    o.interlace = line.Number("--interlace", o.interlace);
    o.small = line.Text("--small", o.small);
    o.corpusImages = !line.Flag("--no-corpus");
    o.syntheticImages = !line.Flag("--no-synthetic");
    o.crc = !line.Flag("--no-crc");
    o.levels = line.Flag("--levels");
    o.paths = line.Flag("--paths");
    line.ExitOnUnknown(
        "[--corpus=DIR] [--reps=N] [--filter=TEXT] [--quality=0|1|2] [--interlace=0|1] "
        "[--no-corpus] [--no-synthetic] [--no-crc] [--small=DIR] [--paths | --levels]");
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    // The peak of a save is what the module itself holds: zlib's own state
    // (about 268 KB for deflate) is the same for every image.
    counting_heap::CountZlibBlocks(false);
    const Options options = ParseOptions(argc, argv);
    if (options.crc) ReportCrc();

    std::vector<HostImage> images;
    if (options.corpusImages) {
        for (const std::string& name : encode_bench::PngFilesIn(options.corpus)) {
            if (!options.filter.empty() && name.find(options.filter) == std::string::npos) continue;
            HostImage image;
            image.name = name.substr(0, name.size() - 4);
            if (!DecodeWithModule(options.corpus + "/" + name, &image)) {
                std::printf("skipped: the module cannot read %s\n", name.c_str());
                continue;
            }
            image.group = "corpus " + KindName(image.header.bitsPerPixel);
            images.push_back(std::move(image));
        }
    }
    if (options.syntheticImages)
        for (HostImage& image : SyntheticImages())
            if (options.filter.empty() || image.name.find(options.filter) != std::string::npos)
                images.push_back(std::move(image));
    if (!options.small.empty()) {
        for (const std::string& name : encode_bench::PngFilesIn(options.small)) {
            HostImage image;
            image.name = "small/" + name.substr(0, name.size() - 4);
            if (!DecodeWithModule(options.small + "/" + name, &image)) continue;
            image.group = "small " + KindName(image.header.bitsPerPixel);
            images.push_back(std::move(image));
        }
    }
    if (options.levels) {
        ReportLevels(images, options.reps, options.quality);
        return 0;
    }

    const RvFile file = encode_bench::CreateScratchFile();
    if (!encode_bench::IsValid(file)) {
        std::printf("no scratch file\n");
        return 1;
    }
    if (options.paths) {
        ReportPaths(images, options, file);
        encode_bench::CloseFile(file);
        return 0;
    }
    ReportFixedCost(file);
    // Log ratios by group, quality and interlacing, for the geometric means.
    std::map<std::string, std::vector<double>> logRatios;
    std::printf("%-18s %-44s %-9s %-5s %9s %9s %6s %7s %s\n", "group", "image", "quality", "adam7",
                "save ms", "floor ms", "ratio", "peak/im", "note");
    for (int quality = 0; quality < 3; ++quality) {
        if (options.quality >= 0 && quality != options.quality) continue;
        for (int interlace = 0; interlace < 2; ++interlace) {
            if (options.interlace >= 0 && interlace != options.interlace) continue;
            if (!UseSaveOptions(quality, interlace)) {
                std::printf("the profile cannot be written\n");
                return 1;
            }
            for (const HostImage& image : images) {
                Measured m;
                if (!Measure(image, quality, options.reps, file, &m)) {
                    std::printf("%-18s %-44s the save failed\n", image.group.c_str(),
                                image.name.c_str());
                    continue;
                }
                const double ratio = m.module / m.floor;
                // The heap's peak against the image data alone: the output
                // buffer is that size again (and a thousandth), so 2 is the
                // image plus the output.
                const double peakShare = double(m.heapPeak) / double(m.dataBytes);
                std::printf("%-18s %-44s %-9s %-5s %9.2f %9.2f %6.3f %7.3f %s\n",
                            image.group.c_str(), image.name.c_str(), kQualityNames[quality],
                            interlace != 0 ? "yes" : "no", m.module * 1e3, m.floor * 1e3, ratio,
                            peakShare, m.sameStream ? "" : "(floor stream differs)");
                std::fflush(stdout);
                const std::string key = std::string(kQualityNames[quality]) +
                                        (interlace != 0 ? " adam7" : " sequential");
                logRatios[key + "\t" + image.group].push_back(std::log(ratio));
                logRatios[key + "\tall"].push_back(std::log(ratio));
            }
        }
    }
    encode_bench::CloseFile(file);

    std::printf("\nGeometric means of save / floor:\n");
    for (const auto& entry : logRatios) {
        double sum = 0;
        double worst = -1e30;
        for (double value : entry.second) {
            sum += value;
            worst = std::max(worst, value);
        }
        const std::string key = entry.first;
        const std::size_t tab = key.find('\t');
        std::printf("  %-20s %-18s %6.3f  (worst %6.3f, %zu images)\n", key.substr(0, tab).c_str(),
                    key.substr(tab + 1).c_str(), std::exp(sum / double(entry.second.size())),
                    std::exp(worst), entry.second.size());
    }
    return 0;
}
