// Writes the parity golden table from this (the native) build into FILE:
//   write_parity_golden tests/data/parity-golden.tsv
// which the target parity_golden does.
#include <fstream>
#include <iostream>

#include "parity_table.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: write_parity_golden FILE\n";
        return 2;
    }
    const auto saves = parity::SaveLines();
    const auto reads = parity::ReadLines();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "# The saves and reads that every build must give byte for byte, written by\n"
           "# write_parity_golden on the native build (target parity_golden).\n";
    for (const auto* lines : {&saves, &reads})
        for (const std::string& line : *lines) out << line << '\n';
    out.close();
    if (!out) {
        std::cerr << "write_parity_golden: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
