// Checks a file of reviru_big_save with libpng, a row at a time: an 8-bit RGB
// image of N x N pixels whose pixel at column x of row y holds the pattern
// the program writes (red (s ^ 0x5A), green 3s, blue s, s = x + y, mod 256).
//
//   reviru_big_save_check FILE.png
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: reviru_big_save_check FILE.png\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) return 2;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        std::printf("libpng refused the file\n");
        return 1;
    }
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8 ||
        width != height) {
        std::printf("not the 8-bit RGB square the program writes\n");
        return 1;
    }
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    std::uint64_t wrong = 0;
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (png_uint_32 x = 0; x < width; ++x) {
            const auto s = static_cast<std::uint8_t>(x + y);
            wrong += row[3 * x] != static_cast<std::uint8_t>(s ^ 0x5A) ||
                     row[3 * x + 1] != static_cast<std::uint8_t>(3 * s) || row[3 * x + 2] != s;
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    std::printf("%u x %u, %llu pixels differ from the pattern\n", width, height,
                static_cast<unsigned long long>(wrong));
    return wrong == 0 ? 0 : 1;
}
