// Every save of the matrix against the golden table: the same result, the
// same progress values and the same file, byte for byte (by its hash), as the
// module wrote when the table was taken. The encoder may change how it gets
// there (strips, filtering straight from the DIB); never what it writes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "save_fixture.h"
#include "save_matrix.h"

namespace {

std::map<std::string, std::string> GoldenTable() {
    std::ifstream table(std::string(REVIRU_TEST_DATA) + "/save-matrix-golden.tsv");
    std::map<std::string, std::string> lines;
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) lines[line.substr(0, line.find('\t'))] = line;
    return lines;
}

class SaveMatrix : public ::testing::Test {
protected:
    void SetUp() override { save_fixture::RemoveProfile(); }
    void TearDown() override { save_fixture::RemoveProfile(); }
};

// On both compressors: the one-call path and zlib's streaming path, whose
// lines ("zlib:" names) are the files the module wrote before it had the
// one-call path.
TEST_F(SaveMatrix, EverySaveWritesWhatTheGoldenTableHolds) {
    const auto golden = GoldenTable();
    const std::vector<std::string> lines =
        save_matrix::OutcomeLinesOnBothPaths(save_matrix::Cases());
    ASSERT_EQ(golden.size(), lines.size()) << "the table and the matrix differ";
    for (const std::string& line : lines) {
        const std::string name = line.substr(0, line.find('\t'));
        const auto expected = golden.find(name);
        ASSERT_NE(expected, golden.end()) << name << " is not in the table";
        EXPECT_EQ(line, expected->second);
    }
}

}  // namespace
