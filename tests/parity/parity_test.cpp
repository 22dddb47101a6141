// Both builds give the saves and reads of the golden table that the native
// build wrote, byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "parity_table.h"

namespace {

// Reads the golden table into a map from each line's identifying fields to the whole line, then
// looks up freshly made save and read lines in it. The key picks the case and the full line must
// match, so a changed digest fails against its own case. Duplicate keys would merge silently in
// the map, which is why the number of lines read is counted as well.
std::map<std::string, std::string> GoldenLines(std::size_t* count) {
    std::ifstream table(std::string(REVIRU_TEST_DATA) + "/" + parity::kGoldenFile);
    std::map<std::string, std::string> lines;
    *count = 0;
    std::string line;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#') continue;
        lines[parity::KeyOf(line)] = line;
        ++*count;
    }
    return lines;
}

void ExpectGolden(const std::vector<std::string>& lines, const char* kind) {
    std::size_t count = 0;
    const auto golden = GoldenLines(&count);
    ASSERT_FALSE(golden.empty()) << "no golden table: build and run write_parity_golden";
    ASSERT_EQ(golden.size(), count) << "the golden table names a case twice";
    std::size_t goldenOfKind = 0;
    for (const auto& entry : golden)
        if (entry.first.rfind(kind, 0) == 0) ++goldenOfKind;
    // The loop below looks up just the lines this build made, so a golden case it no longer makes
    // shows here alone.
    EXPECT_EQ(lines.size(), goldenOfKind) << "the golden table has other " << kind << " cases";
    for (const std::string& line : lines) {
        const auto expected = golden.find(parity::KeyOf(line));
        if (expected == golden.end()) {
            ADD_FAILURE() << "not in the golden table: " << line;
            continue;
        }
        EXPECT_EQ(line, expected->second);
    }
}

TEST(Parity, SavesGiveTheGoldenFiles) { ExpectGolden(parity::SaveLines(), "save\t"); }

TEST(Parity, ReadsGiveTheGoldenRecordsBlocksAndProgress) {
    ExpectGolden(parity::ReadLines(), "read\t");
}

}  // namespace
