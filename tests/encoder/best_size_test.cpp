// Best Size is never larger than Normal: over generated images of every kind
// the module writes (noise, a plasma, a flat screenshot, a smooth palette
// image, 4-bit stripes, 1-bit text) and the photographs and the 16-bit image
// of the corpus, where one filter for every row at a higher level can give
// the larger file, each sequential and interlaced; every file reads back as
// the host's pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "save_fixture.h"
#include "support/temp_file.h"

namespace {

using namespace save_fixture;

class BestSize : public ::testing::Test {
protected:
    void SetUp() override { RemoveProfile(); }
    void TearDown() override { RemoveProfile(); }
};

using Rule = std::uint32_t (*)(std::uint32_t x, std::uint32_t y, std::uint32_t noise);

std::uint32_t Noise(std::uint32_t, std::uint32_t, std::uint32_t noise) { return noise; }

std::uint32_t Plasma(std::uint32_t x, std::uint32_t y, std::uint32_t) {
    const double v = std::sin(x / 13.0) + std::sin(y / 7.0) + std::sin((x + y) / 17.0) +
                     std::sin(std::sqrt(double(x * x + y * y)) / 9.0);
    const auto level = static_cast<std::uint32_t>((v + 4.0) * 31.9);
    return (level & 0xFF) | ((level * 3) & 0xFF) << 8 | ((255 - level) & 0xFF) << 16;
}

// Dark text on light ground with a coloured title bar.
std::uint32_t Screen(std::uint32_t x, std::uint32_t y, std::uint32_t noise) {
    if (y % 150 < 20) return 0x2050A0u;
    const bool glyph = (y % 18) < 12 && (x % 9) < 6 && (noise & 7) < 3;
    return glyph ? 0x101010u : 0xF4F4F4u;
}

std::uint32_t Gradient(std::uint32_t x, std::uint32_t y, std::uint32_t noise) {
    return ((x / 3 + y / 2) & 0xFF) * 0x010101u + (noise & 0x030303u);
}

std::uint32_t Stripes(std::uint32_t x, std::uint32_t y, std::uint32_t) {
    return ((x / 40) + (y / 30)) % 16 * 0x111111u;
}

// A host image of `bits` per pixel from the rule; palette images index a grey
// ramp by the colour's green byte.
HostImage Generated(std::uint32_t width, std::uint32_t height, std::uint32_t bits, Rule rule) {
    HostImage image = MakeImage(width, height, bits, 1);
    const std::uint32_t levels = bits == 24 ? 0 : 1u << bits;
    for (std::uint32_t i = 0; i < levels; ++i) {
        const auto grey = static_cast<std::uint8_t>(i * 255 / (levels - 1));
        image.palette[i] = {grey, grey, grey};
    }
    std::uint32_t seed = 0x9E3779B9u;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = image.dib.bytes.data() + std::size_t{image.dib.stride} * y;
        std::fill(row, row + image.dib.PixelBytes(), 0);
        for (std::uint32_t x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const std::uint32_t colour = rule(x, y, seed >> 8);
            if (bits == 24) {
                row[3 * x] = static_cast<std::uint8_t>(colour);
                row[3 * x + 1] = static_cast<std::uint8_t>(colour >> 8);
                row[3 * x + 2] = static_cast<std::uint8_t>(colour >> 16);
                continue;
            }
            const std::uint32_t index = (colour >> 8 & 0xFF) * levels / 256;
            const std::uint32_t bit = x * bits;
            row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | index << (8 - bits - bit % 8));
        }
    }
    return image;
}

// A corpus image as the module reads it for a host; false when it is not there.
bool FromCorpus(const std::string& name, HostImage* image) {
    const std::string path = std::string(REVIRU_CORPUS) + "/" + name;
    if (!std::ifstream(path, std::ios::binary)) return false;
    const ReadBack back = ReadWithModule(test_file::ReadWholeFile(path));
    if (back.pixelResult != 1) return false;
    image->bitsPerPixel = back.header.bitsPerPixel;
    image->dib.width = static_cast<std::uint32_t>(back.header.width);
    image->dib.height = static_cast<std::uint32_t>(back.header.height);
    image->dib.bitsPerPixel = static_cast<std::uint32_t>(back.header.bitsPerPixel);
    image->dib.stride = back.header.bytesPerLine;
    image->dib.bytes = back.pixels;
    image->palette = back.palette;
    return true;
}

TEST_F(BestSize, NeverLargerThanNormal) {
    struct Case {
        std::string name;
        HostImage image;
        std::vector<int> layouts;  // interlace settings
    };
    std::vector<Case> cases = {
        {"noise", Generated(300, 200, 24, Noise), {0, 1}},
        {"plasma", Generated(640, 400, 24, Plasma), {0, 1}},
        {"screenshot", Generated(800, 500, 24, Screen), {0, 1}},
        {"gradient-palette", Generated(500, 300, 8, Gradient), {0, 1}},
        {"screenshot-palette", Generated(500, 300, 8, Screen), {0, 1}},
        {"stripes-4-bit", Generated(700, 300, 4, Stripes), {0, 1}},
        {"text-1-bit", Generated(900, 300, 1, Screen), {0, 1}},
    };
    const struct {
        const char* file;
        std::vector<int> layouts;
    } corpus[] = {{"photo-raindrops-1920x1200-rgb8.png", {0}},
                  {"photo-raindrops-1920x1200-rgb8-adam7.png", {1}},
                  {"kodak-kodim23-768x512-rgb8.png", {0, 1}},
                  {"stellarium-sedna-512x256-rgba16.png", {0, 1}}};
    for (const auto& c : corpus) {
        HostImage image;
        if (FromCorpus(c.file, &image))
            cases.push_back({c.file, image, c.layouts});
        else
            std::cout << "not in the corpus, skipped: " << c.file << "\n";
    }
    for (const Case& c : cases)
        for (int interlace : c.layouts) {
            SCOPED_TRACE(c.name + (interlace != 0 ? ", interlaced" : ""));
            std::size_t bytes[2] = {0, 0};
            for (int quality : {0, 1}) {
                WriteSettings(quality, interlace);
                const Saved saved = Save(c.image);
                ASSERT_EQ(saved.result, 1);
                bytes[quality] = saved.file.size();
                const ReadBack back = ReadWithModule(saved.file);
                EXPECT_EQ(back.pixels, MaskedPixels(c.image.dib)) << "quality " << quality;
            }
            EXPECT_LE(bytes[1], bytes[0]);
        }
}

}  // namespace
