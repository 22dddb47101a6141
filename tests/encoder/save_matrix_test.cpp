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

TEST_F(SaveMatrix, EverySaveWritesWhatTheGoldenTableHolds) {
    const auto golden = GoldenTable();
    const std::vector<save_matrix::Case> cases = save_matrix::Cases();
    ASSERT_EQ(golden.size(), cases.size()) << "the table and the matrix differ";
    for (const save_matrix::Case& c : cases) {
        const auto expected = golden.find(c.Name());
        ASSERT_NE(expected, golden.end()) << c.Name() << " is not in the table";
        EXPECT_EQ(save_matrix::OutcomeLine(c), expected->second);
    }
}

}  // namespace
