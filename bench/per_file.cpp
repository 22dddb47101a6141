// The cost of one file, as a host browsing a folder pays it: for every PNG
// file of a folder, the module and libpng each open the file by name, read
// its header with the palette, allocate the pixel block, decode the pixels
// into it and close the file. The two take turns, round after round, and
// each keeps its fastest round; the ratios are then grouped by file size.
// The times can go to a file, and a run of the other build can be set against
// them (the DLL under Wine against the native shared library).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fastest_round.h"
#include "reviru32.h"
#include "side_by_side_files.h"

#ifdef REVIRU_BENCH_LIBPNG
#include <png.h>
#endif

namespace {

namespace fs = std::filesystem;

struct Options {
    std::string folder = REVIRU_BENCH_SMALL;
    std::string timesOut;      // every file's times go here
    std::string against;       // the times of another run
    double minSeconds = 0.02;  // per column and file
    int minRounds = 5;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t equals = arg.find('=');
        const std::string flag = arg.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : arg.substr(equals + 1);
        if (flag == "--folder")
            options.folder = value;
        else if (flag == "--times")
            options.timesOut = value;
        else if (flag == "--against")
            options.against = value;
        else if (flag == "--min-time")
            options.minSeconds = std::atof(value.c_str());
        else if (flag == "--rounds")
            options.minRounds = std::atoi(value.c_str());
        else {
            std::fprintf(stderr,
                         "usage: %s [--folder=DIR] [--min-time=SECONDS] [--rounds=N] "
                         "[--times=FILE] [--against=FILE]\n",
                         argv[0]);
            std::exit(2);
        }
    }
    return options;
}

struct File {
    std::string name, path;
    std::uintmax_t bytes = 0;
};

std::vector<File> PngFiles(const std::string& folder) {
    std::vector<File> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".png") continue;
        files.push_back({entry.path().filename().string(), entry.path().string(),
                         entry.file_size()});
    }
    std::sort(files.begin(), files.end(),
              [](const File& a, const File& b) { return a.name < b.name; });
    return files;
}

// The size bands the geo-means are grouped by, the smallest first.
const struct Band {
    const char* name;
    std::uintmax_t below;
} kBands[] = {{"under 1 KB", 1024},
              {"1-2 KB", 2048},
              {"2-4 KB", 4096},
              {"4-16 KB", 16384},
              {"16 KB and up", UINTMAX_MAX}};

const char* BandOf(std::uintmax_t bytes) {
    for (const Band& band : kBands)
        if (bytes < band.below) return band.name;
    return kBands[0].name;
}

// What a host does with the module: the file opened by name, the header with
// its palette, a block of the size it gives, the pixels, and everything given
// back again.
bool ReadWithModule(const File& file) {
    side_by_side::ReadOnlyFile handle;
    if (!handle.Open(file.path)) return false;
    ImageHeader header{};
    if (side_by_side::ReadHeader(handle.Get(), &header, 1) != 1) return false;
    side_by_side::DeletePalette(header.palette);
    std::vector<std::uint8_t> block(std::size_t{header.bytesPerLine} *
                                    static_cast<std::size_t>(header.height));
    ImageBuffer buffer{};
    buffer.storage = storagePointer;
    buffer.bits = block.data();
    return side_by_side::ReadPixels(handle.Get(), &buffer, 0) == 1;
}

#ifdef REVIRU_BENCH_LIBPNG
void Quiet(png_structp, png_const_charp) {}

// 2-bit pixels to 4-bit ones in place, from the right.
void WidenTwoBitRow(png_bytep row, png_uint_32 width) {
    for (png_uint_32 x = width; x-- > 0;) {
        const unsigned value = (row[x / 4] >> (6 - 2 * (x % 4))) & 3u;
        png_byte& out = row[x / 2];
        out = static_cast<png_byte>(x % 2 == 0 ? (out & 0x0F) | (value << 4)
                                               : (out & 0xF0) | value);
    }
}

// The same work with libpng reading the file through stdio, into the DIB
// layout the module gives: rows bottom-up, blue-green-red, alpha dropped,
// 8-bit samples, 2-bit pixels widened to 4; the palette is taken as well.
bool ReadWithLibpng(const File& file) {
    std::FILE* stream = std::fopen(file.path.c_str(), "rb");
    if (stream == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Quiet, Quiet);
    png_infop info = png_create_info_struct(png);
    std::vector<std::uint8_t> block;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(stream);
        return false;
    }
    png_init_io(png, stream);
    png_read_info(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    png_get_PLTE(png, info, &palette, &entries);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) != 0 && colorType != PNG_COLOR_TYPE_PALETTE)
        png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 sampleBits = bitDepth == 2 ? 4u : bitDepth > 8 ? 8u : png_uint_32(bitDepth);
    const png_uint_32 bits = png_get_channels(png, info) * sampleBits;
    const std::size_t stride = (std::size_t{bits} * width + 31) / 32 * 4;
    block.resize(stride * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = block.data() + (height - 1 - y) * stride;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(stream);
    if (bitDepth == 2)
        for (png_bytep row : rows) WidenTwoBitRow(row, width);
    return true;
}
#endif

using Reader = bool (*)(const File&);

struct Column {
    const char* name;
    Reader read;
};

const Column kColumns[] = {
    {"module", ReadWithModule},
#ifdef REVIRU_BENCH_LIBPNG
    {"libpng", ReadWithLibpng},
#endif
};
constexpr std::size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];

using bench::GeoMean;

// The fastest round of each column; negative for one that failed.
std::vector<double> TimeFile(const File& file, const Options& options) {
    return bench::FastestRounds(
        kColumnCount, [&file](std::size_t c) { return kColumns[c].read(file); },
        {options.minRounds, options.minSeconds, 100000});
}

// The module's times of another run, by file name ("name<TAB>column<TAB>seconds").
std::map<std::string, double> ModuleTimesOf(const std::string& path) {
    std::map<std::string, double> times;
    std::ifstream in(path);
    std::string name, column;
    double seconds = 0;
    while (std::getline(in, name, '\t') && std::getline(in, column, '\t') && in >> seconds) {
        in.ignore(1);
        if (column == "module") times[name] = seconds;
    }
    return times;
}

// The geo-means of one group of files: module time, module / libpng, and
// module / the other run's module.
struct Summary {
    GeoMean moduleTime, againstPeer, againstOther;
    int files = 0;
};

void PrintSummary(const char* name, const Summary& s, bool withOther) {
    std::printf("%-16s %6d %11.1f", name, s.files, s.moduleTime.Value() * 1e6);
    if (kColumnCount > 1) std::printf(" %14.3f", s.againstPeer.Value());
    if (withOther) std::printf(" %14.3f", s.againstOther.Value());
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    const std::vector<File> files = PngFiles(options.folder);
    if (files.empty()) {
        std::fprintf(stderr, "no PNG files in %s\n", options.folder.c_str());
        return 1;
    }
    const std::map<std::string, double> other = options.against.empty()
                                                    ? std::map<std::string, double>()
                                                    : ModuleTimesOf(options.against);
    std::FILE* timesOut =
        options.timesOut.empty() ? nullptr : std::fopen(options.timesOut.c_str(), "w");
    std::map<std::string, Summary> byBand;
    Summary underTwo, all;
    std::printf("%-72s %8s %11s", "file", "bytes", "module µs");
    if (kColumnCount > 1) std::printf(" %14s", "module/libpng");
    if (!other.empty()) std::printf(" %14s", "vs other run");
    std::printf("\n");
    for (const File& file : files) {
        const std::vector<double> best = TimeFile(file, options);
        if (best[0] <= 0) {
            std::printf("%-72s %8ju  module failed\n", file.name.c_str(), file.bytes);
            continue;
        }
        const double peer = kColumnCount > 1 && best[1] > 0 ? best[0] / best[1] : 0;
        const auto found = other.find(file.name);
        const double vsOther = found != other.end() && found->second > 0 ? best[0] / found->second : 0;
        std::printf("%-72s %8ju %11.1f", file.name.c_str(), file.bytes, best[0] * 1e6);
        if (kColumnCount > 1) std::printf(" %14.3f", peer);
        if (!other.empty()) std::printf(" %14.3f", vsOther);
        std::printf("\n");
        for (Summary* s : {&byBand[BandOf(file.bytes)], &all, file.bytes < 2048 ? &underTwo : nullptr}) {
            if (s == nullptr) continue;
            ++s->files;
            s->moduleTime.Add(best[0]);
            s->againstPeer.Add(peer);
            s->againstOther.Add(vsOther);
        }
        if (timesOut != nullptr)
            for (std::size_t c = 0; c < kColumnCount; ++c)
                std::fprintf(timesOut, "%s\t%s\t%.9f\n", file.name.c_str(), kColumns[c].name,
                             best[c]);
    }
    if (timesOut != nullptr) std::fclose(timesOut);
    std::printf("\n-- geo-means by size band\n%-16s %6s %11s", "band", "files", "module µs");
    if (kColumnCount > 1) std::printf(" %14s", "module/libpng");
    if (!other.empty()) std::printf(" %14s", "vs other run");
    std::printf("\n");
    for (const Band& band : kBands)
        if (byBand.count(band.name) != 0) PrintSummary(band.name, byBand[band.name], !other.empty());
    PrintSummary("under 2 KB", underTwo, !other.empty());
    PrintSummary("all files", all, !other.empty());
    return 0;
}
