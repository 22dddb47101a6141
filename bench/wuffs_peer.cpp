/*
 * Runs wuffs' PNG decoder over a file held in memory. Load picks a pixel format, sizes the buffers
 * for it and tries the choice out with one Decode; Decode then repeats the whole job in those same
 * buffers, which it never resizes. Load must succeed first, and the file's bytes must stay in
 * place while Decode is in use, because only their address is kept.
 */
#include "wuffs_peer.h"

#include <vector>

// The declarations only; the implementation is its own C object, compiled for
// this machine (bench/CMakeLists.txt).
#include REVIRU_BENCH_WUFFS_HEADER

namespace side_by_side {

struct WuffsPeer::State {
    const std::uint8_t* file = nullptr;
    std::size_t bytes = 0;
    std::uint32_t format = 0;
    // The decoder is held as raw bytes because its size comes from a call at run time.
    std::vector<std::uint8_t> decoder, pixels, work;
};

namespace {

std::uint32_t BytesPerPixel(std::uint32_t format) {
    return format == WUFFS_BASE__PIXEL_FORMAT__BGR ? 3 : 1;
}

}  // namespace

WuffsPeer::WuffsPeer() : state_(new State) {}
// Defined here, where State is complete, as unique_ptr needs to delete it.
WuffsPeer::~WuffsPeer() = default;

bool WuffsPeer::Load(const std::uint8_t* file, std::size_t bytes) {
    State& s = *state_;
    s.file = file;
    s.bytes = bytes;
    s.decoder.assign(sizeof__wuffs_png__decoder(), 0);
    auto* png = reinterpret_cast<wuffs_png__decoder*>(s.decoder.data());
    if (!wuffs_png__decoder__initialize(png, s.decoder.size(), WUFFS_VERSION,
                                        WUFFS_INITIALIZE__DEFAULT_OPTIONS)
             .is_ok())
        return false;
    wuffs_base__io_buffer source =
        wuffs_base__ptr_u8__reader(const_cast<std::uint8_t*>(file), bytes, true);
    wuffs_base__image_config config{};
    if (!wuffs_png__decoder__decode_image_config(png, &config, &source).is_ok()) return false;
    // The colour type is byte 25: 8 of signature, 8 of chunk length and type, 8 of width and
    // height, 1 of bit depth.
    const std::uint8_t colorType = bytes > 25 ? file[25] : 0;
    s.format = colorType == 3                     ? WUFFS_BASE__PIXEL_FORMAT__INDEXED__BGRA_BINARY
               : colorType == 0 || colorType == 4 ? WUFFS_BASE__PIXEL_FORMAT__Y
                                                  : WUFFS_BASE__PIXEL_FORMAT__BGR;
    const std::uint32_t width = config.pixcfg.width(), height = config.pixcfg.height();
    // Widened before multiplying, so that a 64-bit size_t holds the product. A 640 x 480 grey
    // image takes 307200 bytes here, 921600 in the retry below.
    s.pixels.assign(std::size_t{width} * height * BytesPerPixel(s.format), 0);
    s.work.assign(wuffs_png__decoder__workbuf_len(png).max_incl, 0);
    if (Decode()) return true;
    s.format = WUFFS_BASE__PIXEL_FORMAT__BGR;  // no swizzler to the narrower form
    s.pixels.assign(std::size_t{width} * height * 3, 0);
    return Decode();
}

bool WuffsPeer::Decode() {
    State& s = *state_;
    auto* png = reinterpret_cast<wuffs_png__decoder*>(s.decoder.data());
    // A decode uses up the decoder's state, so each round starts it afresh; the default options do
    // not require zeroed memory.
    if (!wuffs_png__decoder__initialize(png, s.decoder.size(), WUFFS_VERSION,
                                        WUFFS_INITIALIZE__DEFAULT_OPTIONS)
             .is_ok())
        return false;
    wuffs_base__io_buffer source =
        wuffs_base__ptr_u8__reader(const_cast<std::uint8_t*>(s.file), s.bytes, true);
    wuffs_base__image_config config{};
    if (!wuffs_png__decoder__decode_image_config(png, &config, &source).is_ok()) return false;
    const std::uint32_t width = config.pixcfg.width(), height = config.pixcfg.height();
    wuffs_base__pixel_config pixels{};
    wuffs_base__pixel_config__set(&pixels, s.format, WUFFS_BASE__PIXEL_SUBSAMPLING__NONE, width,
                                  height);
    wuffs_base__pixel_buffer buffer{};
    if (!wuffs_base__pixel_buffer__set_from_slice(
             &buffer, &pixels, wuffs_base__make_slice_u8(s.pixels.data(), s.pixels.size()))
             .is_ok())
        return false;
    // SRC overwrites the pixels, so nothing of an earlier round shows through.
    return wuffs_png__decoder__decode_frame(png, &buffer, &source, WUFFS_BASE__PIXEL_BLEND__SRC,
                                            wuffs_base__make_slice_u8(s.work.data(), s.work.size()),
                                            nullptr)
        .is_ok();
}

}  // namespace side_by_side
