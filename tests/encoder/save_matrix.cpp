#include "save_matrix.h"

#include <random>

#include "support/dib_image.h"

namespace save_matrix {

namespace {

using save_fixture::Bytes;

// Small and odd sizes, passes left empty, rows of one byte and rows that end
// inside a byte.
const std::uint32_t kSmallSizes[][2] = {{1, 1}, {1, 9},   {3, 1},  {2, 3},   {5, 7},
                                        {8, 8}, {13, 17}, {31, 4}, {64, 65}, {257, 3}};

// Widths whose image data takes about 300 KB at each depth, and one tall
// narrow image: many strips, with matches reaching back across their edges.
std::uint32_t WideWidth(std::uint32_t bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1:
            return 8191;
        case 2:
            return 4001;
        case 4:
            return 3001;
        case 8:
            return 1501;
        default:
            return 601;
    }
}

// Palette sizes: as the depth allows, fewer, more (the save cuts them), one.
int PaletteSizeFor(std::uint32_t bitsPerPixel, std::uint32_t index) {
    if (bitsPerPixel == 24) return -1;
    const int sizes[] = {-1, 3, (1 << bitsPerPixel) + 5, 1};
    return sizes[index % 4];
}

// Only resolutions whose pixels per metre are far from a rounding edge.
const std::int16_t kResolutions[][2] = {{0, 0}, {72, 96}, {300, 300}, {20, 72}};

const char* QualityName(int quality) {
    switch (quality) {
        case 0:
            return "normal";
        case 1:
            return "bestsize";
        default:
            return "bestspeed";
    }
}

// Gradients in blocks that repeat every few rows, a little noise: what
// deflate compresses with long matches, as it does real images.
void FillSmooth(save_fixture::HostImage* image, std::uint32_t seed) {
    encoder_fixtures::Dib& dib = image->dib;
    std::mt19937 random(seed);
    const std::uint32_t pixelBytes = dib.PixelBytes();
    for (std::uint32_t y = 0; y < dib.height; ++y) {
        std::uint8_t* row = dib.bytes.data() + static_cast<std::size_t>(y) * dib.stride;
        for (std::uint32_t x = 0; x < pixelBytes; ++x) {
            std::uint32_t value = (x / 5) * 13 + (y % 97 / 7) * 29 + (((x ^ y) & 8) != 0 ? 40 : 0);
            if (random() % 16 == 0) value = random();
            row[x] = static_cast<std::uint8_t>(value);
        }
    }
}

}  // namespace

std::string Case::Name() const {
    return std::to_string(bitsPerPixel) + "bit_" + QualityName(quality) +
           (interlace != 0 ? "_adam7_" : "_sequential_") + std::to_string(width) + "x" +
           std::to_string(height) + "_palette" + std::to_string(paletteSize) + "_dpi" +
           std::to_string(xResolution) + "x" + std::to_string(yResolution) +
           (smooth ? "_smooth" : "_noise");
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    std::uint32_t seed = 1;
    for (std::uint32_t bits : {1u, 2u, 4u, 8u, 24u}) {
        for (int quality : {0, 1, 2}) {
            for (int interlace : {0, 1}) {
                std::uint32_t index = 0;
                auto add = [&](std::uint32_t width, std::uint32_t height, bool smooth) {
                    const std::int16_t* dpi = kResolutions[index % 4];
                    cases.push_back({bits, width, height, quality, interlace,
                                     PaletteSizeFor(bits, index), dpi[0], dpi[1], smooth, seed++});
                    ++index;
                };
                for (const auto& size : kSmallSizes) add(size[0], size[1], false);
                add(WideWidth(bits), 200, true);
                add(3, 9000, true);
            }
        }
    }
    return cases;
}

save_fixture::HostImage ImageOf(const Case& c) {
    save_fixture::HostImage image =
        save_fixture::MakeImage(c.width, c.height, c.bitsPerPixel, c.seed, c.paletteSize);
    if (c.smooth) FillSmooth(&image, c.seed);
    image.xResolution = c.xResolution;
    image.yResolution = c.yResolution;
    return image;
}

std::string OutcomeLine(const Case& c) {
    save_fixture::WriteSettings(c.quality, c.interlace);
    const save_fixture::Saved saved = save_fixture::Save(ImageOf(c));
    std::string progress;
    for (int value : save_fixture::Currents(saved.progress))
        progress += (progress.empty() ? "" : ",") + std::to_string(value);
    return c.Name() + "\t" + std::to_string(saved.result) + "\t" + progress + "\t" +
           std::to_string(saved.file.size()) + "\t" + dib_image::Hash(saved.file);
}

std::vector<std::string> OutcomeLinesOnBothPaths(const std::vector<Case>& cases) {
    std::vector<std::string> lines;
    for (const std::uint64_t bound : save_fixture::BothCompressors()) {
        const save_fixture::DeflateBound path(bound);
        for (const Case& c : cases) lines.push_back((bound == 0 ? "zlib:" : "") + OutcomeLine(c));
    }
    return lines;
}

}  // namespace save_matrix
