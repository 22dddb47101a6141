#include "bmp/rle.h"

namespace bmp {

namespace {

// The write position of the decoder: a row inside the image or just past
// its end (y == rows), any column. ImageMagick runs its rows on into the
// padding of the row (width 37, 8 bits: 40 pixels a row), so pixels past
// the width are dropped, never carried into the next row.
class RleTarget {
public:
    RleTarget(int bitCount, std::int32_t width, std::int32_t rows, std::uint32_t stride,
              bool lastRowFirst, std::uint8_t* pixels)
        : bitCount_(bitCount),
          width_(width),
          rows_(rows),
          stride_(stride),
          lastRowFirst_(lastRowFirst),
          pixels_(pixels) {}

    bool InImage() const { return y_ < rows_; }
    void Put(std::uint8_t index) {
        if (x_ >= width_) {
            ++x_;
            return;
        }
        const std::int64_t target = lastRowFirst_ ? rows_ - 1 - y_ : y_;
        std::uint8_t* row = pixels_ + static_cast<std::size_t>(target) * stride_;
        if (bitCount_ == 8) {
            row[x_] = index;
        } else {
            const int shift = x_ % 2 == 0 ? 4 : 0;
            row[x_ / 2] = static_cast<std::uint8_t>(row[x_ / 2] | (index & 0x0F) << shift);
        }
        ++x_;
    }
    void NextRow() {
        x_ = 0;
        ++y_;
    }
    bool Skip(std::uint32_t dx, std::uint32_t dy) {
        if (x_ + dx > width_ || y_ + dy > rows_) return false;
        x_ += dx;
        y_ += dy;
        return true;
    }
    bool Done() const { return y_ >= rows_; }
    std::int64_t row() const { return y_; }

private:
    int bitCount_;
    std::int64_t width_, rows_;  // wide, so that the column count cannot wrap
    std::uint32_t stride_;
    bool lastRowFirst_;
    std::uint8_t* pixels_;
    std::int64_t x_ = 0, y_ = 0;
};

std::string Damaged(const char* what, std::int64_t row) {
    return "damaged RLE data in this BMP file (" + std::string(what) + " in row " +
           std::to_string(row + 1) + ")";
}

}  // namespace

bool DecodeRle(const std::uint8_t* data, std::size_t size, int bitCount, std::int32_t width,
               std::int32_t rows, std::uint32_t stride, bool lastRowFirst, std::uint8_t* pixels,
               std::string& error) {
    RleTarget target(bitCount, width, rows, stride, lastRowFirst, pixels);
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {  // a run
            if (!target.InImage()) {
                error = Damaged("a run past the last row", target.row());
                return false;
            }
            for (unsigned i = 0; i < count; ++i)
                target.Put(bitCount == 8 || i % 2 == 1 ? value : value >> 4);
            continue;
        }
        if (value == 0) {
            target.NextRow();
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (at + 2 > size) break;
            if (!target.Skip(data[at], data[at + 1])) {
                error = Damaged("a skip out of the image", target.row());
                return false;
            }
            at += 2;
        } else {  // `value` indexes as they are
            const std::size_t bytes = bitCount == 8 ? value : (value + 1u) / 2;
            if (at + bytes > size) break;
            if (!target.InImage()) {
                error = Damaged("pixels past the last row", target.row());
                return false;
            }
            for (unsigned i = 0; i < value; ++i) {
                const std::uint8_t byte = data[at + (bitCount == 8 ? i : i / 2)];
                target.Put(bitCount == 8 || i % 2 == 1 ? byte : byte >> 4);
            }
            at += bytes + bytes % 2;
        }
    }
    // Writers end the image explicitly; a stream that stops after its last
    // row without saying so is whole all the same.
    if (target.Done()) return true;
    error = "truncated BMP file (the RLE data ends in row " + std::to_string(target.row() + 1) +
            " of " + std::to_string(rows) + ")";
    return false;
}

}  // namespace bmp
