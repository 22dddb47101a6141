// Whole images through the exported operations, as a host calls them:
// decoding corpus images of each kind, and encoding decoded ones at each
// quality, interlaced and not.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

// Mid-size images of the kinds the decoder treats differently.
const char* const kDecodedImages[] = {
    "kstars-scheduler-1743x845-pal8.png",            // palette, 8 bits
    "fantasy-painting-1488x1486-rgb8.png",           // true colour
    "debian-emerald-logo-1689x1800-rgba8.png",       // true colour with alpha
    "debian-emerald-logo-1689x1800-rgba8-adam7.png"  // the same, Adam7
};

// The host images of each kind the encoder writes, taken from the corpus.
const char* const kEncodedImages[] = {
    "opencv-digits-2000x1000-g1.png",      // 1 bit, grey ramp palette
    "kstars-scheduler-1743x845-pal8.png",  // 8 bits with palette
    "kodak-kodim23-768x512-rgb8.png"       // 24 bits
};

const char* const kQualityNames[] = {"normal", "best_size", "best_speed"};

// A decoded image as a host holds it: its record, palette and DIB rows.
struct HostImage {
    ImageHeader header{};
    std::vector<std::uint8_t> rows;
};

bool Decode(RvFile file, HostImage* image) {
    if (fioReadHeader(file, &image->header, 1) != 1) return false;
    image->rows.resize(std::size_t{image->header.bytesPerLine} * std::size_t(image->header.height));
    ImageBuffer buffer{};
    buffer.storage = storagePointer;
    buffer.bits = image->rows.data();
    return fioReadDIBImg(file, &buffer, 0) == 1;
}

std::string Label(const ImageHeader& header) {
    return std::to_string(header.width) + "x" + std::to_string(header.height) + " " +
           std::to_string(header.bitsPerPixel) + " bpp";
}

void DecodeImage(benchmark::State& state, const std::string& path) {
    const bench::InputFile file(path);
    HostImage image;
    if (!file.IsOpen() || !Decode(file.Handle(), &image)) {
        state.SkipWithError("the module cannot read this image");
        return;
    }
    rvDeletePalette(image.header.palette);
    for (auto _ : state) {
        if (!Decode(file.Handle(), &image)) {
            state.SkipWithError("a decode failed");
            break;
        }
        rvDeletePalette(image.header.palette);
        benchmark::ClobberMemory();
    }
    state.SetLabel(Label(image.header));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(image.rows.size()));
    state.counters["png_bytes_per_second"] =
        benchmark::Counter(double(file.Size()) * double(state.iterations()),
                           benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
}

// Each source image is decoded once and kept, palette included, for every
// encode benchmark that uses it.
const HostImage* SourceImage(const std::string& path) {
    static std::map<std::string, HostImage> images;
    auto found = images.find(path);
    if (found == images.end()) {
        HostImage image;
        const bench::InputFile file(path);
        if (!file.IsOpen() || !Decode(file.Handle(), &image)) return nullptr;
        found = images.emplace(path, std::move(image)).first;
    }
    return &found->second;
}

void EncodeImage(benchmark::State& state, const std::string& path, int quality, int interlace) {
    const HostImage* source = SourceImage(path);
    bench::OutputFile file;
    if (source == nullptr || !file.IsOpen() || !bench::UseSaveOptions(quality, interlace)) {
        state.SkipWithError("no source image, output file or profile");
        return;
    }
    ImageHeader header = source->header;
    ImageBuffer buffer{};
    buffer.storage = storagePointer;
    buffer.bits = const_cast<std::uint8_t*>(source->rows.data());  // the save only reads it
    for (auto _ : state) {
        file.Rewind();
        fioSaveHeader(0, &header, 1, 0);
        if (fioSaveDIBImg(file.Handle(), &buffer, 0) != 1) {
            state.SkipWithError("a save failed");
            break;
        }
    }
    state.SetLabel(Label(header));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(source->rows.size()));
    state.counters["png_bytes"] = double(file.Size());
}

std::string Stem(const std::string& name) { return name.substr(0, name.rfind('.')); }

}  // namespace

namespace bench {

// Registers one benchmark per corpus image that is there; says which are not.
void RegisterCorpusBenchmarks() {
    for (const char* name : kDecodedImages) {
        const std::string path = CorpusImage(name);
        if (path.empty()) {
            std::fprintf(stderr, "skipped: %s is not in %s\n", name, CorpusDirectory().c_str());
            continue;
        }
        benchmark::RegisterBenchmark(("BM_Decode/" + Stem(name)).c_str(), DecodeImage, path)
            ->Unit(benchmark::kMillisecond);
    }
    for (const char* name : kEncodedImages) {
        const std::string path = CorpusImage(name);
        if (path.empty()) {
            std::fprintf(stderr, "skipped: %s is not in %s\n", name, CorpusDirectory().c_str());
            continue;
        }
        for (int quality = 0; quality < 3; ++quality)
            for (int interlace = 0; interlace < 2; ++interlace)
                benchmark::RegisterBenchmark(
                    ("BM_Encode/" + Stem(name) + "/" + kQualityNames[quality] +
                     (interlace != 0 ? "/adam7" : "/sequential"))
                        .c_str(),
                    EncodeImage, path, quality, interlace)
                    ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace bench
