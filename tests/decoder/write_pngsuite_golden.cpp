// Writes the PngSuite golden table from the libpng oracle to standard output:
//   write_pngsuite_golden > tests/data/pngsuite-golden.tsv
#include <iostream>

#include "read_helpers.h"
#include "support/dib_image.h"
#include "support/png_oracle.h"

int main() {
    std::cout << dib_image::kGoldenHeading << '\n';
    for (const read_helpers::SuiteFile& file : read_helpers::SuiteFiles()) {
        if (file.corrupt) continue;
        const auto expected =
            png_oracle::Decode(read_helpers::LoadTestFile("pngsuite/" + file.name));
        if (!expected.decoded) {
            std::cerr << file.name << ": " << expected.error << '\n';
            return 1;
        }
        std::cout << png_oracle::GoldenLine(file.name, expected) << '\n';
    }
    return 0;
}
