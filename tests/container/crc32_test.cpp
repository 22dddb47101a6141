/*
 * Checks the CRC code against known values, against an independent oracle and against a plain
 * bitwise version. UpdateCrc works on the raw register, so callers start it at all ones and
 * complement the end result, while ChunkCrc returns the finished value for a type and its data.
 * The tests keep these two conventions apart.
 */
#include "container/crc32.h"

#include <gtest/gtest.h>

#include "png_recipe.h"

namespace {

using recipe::Bytes;

std::uint32_t CrcOf(const Bytes& bytes) {
    // With no bytes the register stays at all ones, and its complement gives the 0 expected for
    // empty input.
    return ~UpdateCrc(0xFFFFFFFFu, bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

struct CheckValue {
    const char* name;
    Bytes bytes;
    std::uint32_t expected;
};

TEST(Crc32, GivesThePublishedCheckValues) {
    const CheckValue cases[] = {
        {"IEND with no data", recipe::Text("IEND"), 0xAE426082u},
        {"the digits 1 to 9", recipe::Text("123456789"), 0xCBF43926u},
        {"nothing", {}, 0x00000000u},
        {"one zero byte", {0x00}, 0xD202EF8Du},
    };
    for (const CheckValue& c : cases) EXPECT_EQ(CrcOf(c.bytes), c.expected) << c.name;
}

TEST(Crc32, AgreesWithZlibOnChunksOfManySizes) {
    for (std::size_t size : {0u, 1u, 3u, 13u, 255u, 256u, 4097u}) {
        // The cast wraps for larger sizes: 256 passes 0 and 4097 passes 1.
        const Bytes data = recipe::Filled(size, static_cast<std::uint8_t>(size));
        const Bytes type = recipe::Text("IDAT");
        EXPECT_EQ(ChunkCrc(type.data(), data.data(), static_cast<std::uint32_t>(size)),
                  recipe::OracleCrc(type, data))
            << size << " data bytes";
    }
}

TEST(Crc32, SplitUpdatesEqualOneUpdate) {
    const Bytes all = recipe::Concat({recipe::Text("pHYs"), recipe::Filled(9, 0xF0)});
    const std::uint32_t whole = CrcOf(all);
    // Both ends are included, so the first and the last split each pair an empty part with the
    // whole.
    for (std::size_t split = 0; split <= all.size(); ++split) {
        std::uint32_t crc = UpdateCrc(0xFFFFFFFFu, all.data(), static_cast<std::int32_t>(split));
        // The raw register goes straight into the second call; complementing it between the parts
        // would change the result.
        crc = UpdateCrc(crc, all.data() + split, static_cast<std::int32_t>(all.size() - split));
        EXPECT_EQ(~crc, whole) << "split at " << split;
    }
}

// The register bit by bit, as the CRC is defined (reflected, polynomial
// 0xEDB88320): UpdateCrc takes and gives the register uncomplemented, from any
// value (not only the start value), over any length and alignment.
std::uint32_t UpdateBitByBit(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        // The low bit decides each step: a register of 1 shifts to 0 and becomes 0xEDB88320, while
        // a register of 2 just becomes 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc;
}

TEST(Crc32, UpdateMatchesTheDefinitionBitByBit) {
    Bytes bytes(300);
    // A fixed seed gives the same bytes on each run, so a failure can be repeated. Unsigned
    // arithmetic wraps by definition, and the top eight bits are taken because the low bits of
    // such a generator repeat quickly.
    std::uint32_t seed = 12345;
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>((seed = seed * 69069 + 1) >> 24);
    for (std::uint32_t start : {0xFFFFFFFFu, 0u, 0x12345678u, 0x80000001u}) {
        for (std::size_t offset : {0u, 1u, 3u, 7u}) {
            // Steps of 13 vary the count's remainder for any power-of-two block size, and the sum
            // in the condition keeps the read inside the 300 bytes: at offset 7 the last count is
            // 286.
            for (std::size_t count = 0; count + offset <= bytes.size(); count += 13) {
                EXPECT_EQ(UpdateCrc(start, bytes.data() + offset, static_cast<std::int32_t>(count)),
                          UpdateBitByBit(start, bytes.data() + offset, count))
                    << std::hex << start << std::dec << ", " << count << " bytes at " << offset;
            }
        }
    }
}

TEST(Crc32, ChunkCrcOfNoDataCoversTheTypeOnly) {
    const Bytes type = recipe::Text("IEND");
    EXPECT_EQ(ChunkCrc(type.data(), nullptr, 0), 0xAE426082u);
}

// The count is signed, so -1 must be treated as nothing to do; taken as unsigned it would run far
// past the single byte.
TEST(Crc32, CountOfZeroOrLessLeavesTheRegister) {
    const std::uint8_t byte = 0x55;
    EXPECT_EQ(UpdateCrc(0x12345678u, &byte, 0), 0x12345678u);
    EXPECT_EQ(UpdateCrc(0x12345678u, &byte, -1), 0x12345678u);
}

}  // namespace
