// Replays every input of the seed corpus and of the saved crashers through
// one fuzz target (linked in as LLVMFuzzerTestOneInput), so that each build
// keeps the targets' invariants without a fuzzer: one test per input, and a
// broken invariant is a test failure naming the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

void ReportViolation(const char* condition, const char* file, int line) {
    ADD_FAILURE_AT(file, line) << "invariant broken: " << condition;
}

}  // namespace fuzz

namespace {

namespace fs = std::filesystem;

// The seed corpus and the inputs that once broke this target; a directory
// that does not exist holds no inputs.
std::vector<std::string> InputFiles() {
    std::vector<std::string> files;
    std::error_code error;
    // The image files of the seed corpus, not its manifest and licence texts.
    for (const auto& entry : fs::directory_iterator(fs::path(REVIRU_SEED_DIRECTORY), error))
        if (entry.is_regular_file() && entry.path().extension() == REVIRU_SEED_EXTENSION)
            files.push_back(entry.path().string());
    for (const auto& entry : fs::directory_iterator(fs::path(REVIRU_CRASHER_DIRECTORY), error))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
    std::string name = std::to_string(info.index) + "_" + fs::path(info.param).stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class Replay : public testing::TestWithParam<std::string> {};

TEST_P(Replay, KeepsTheInvariants) {
    const std::vector<std::uint8_t> input = ReadFile(GetParam());
    static const std::uint8_t kNoBytes = 0;  // libFuzzer never passes null
    LLVMFuzzerTestOneInput(input.empty() ? &kNoBytes : input.data(), input.size());
}

INSTANTIATE_TEST_SUITE_P(Inputs, Replay, testing::ValuesIn(InputFiles()), TestName);

// A replay that found no inputs would pass without showing anything.
TEST(ReplayInputs, AreThere) { EXPECT_GE(InputFiles().size(), std::size_t{REVIRU_MINIMUM_INPUTS}); }

}  // namespace
