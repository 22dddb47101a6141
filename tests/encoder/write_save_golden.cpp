// Writes the save matrix's golden table to standard output, from the module's
// code linked into this program, with the profile beside the program, for
// both compressors:
//   write_save_golden > tests/data/save-matrix-golden.tsv
// Only a build whose saves are known to be right may write it: the table is
// what every later build must reproduce byte for byte.
#include <iostream>

#include "save_fixture.h"
#include "save_matrix.h"

int main() {
    std::cout << save_matrix::kHeading << '\n';
    for (const std::string& line : save_matrix::OutcomeLinesOnBothPaths(save_matrix::Cases()))
        std::cout << line << '\n';
    save_fixture::RemoveProfile();
    return 0;
}
