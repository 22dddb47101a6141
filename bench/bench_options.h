// The command line of the benchmark programs, for every system: the
// side-by-side runner and the encoding benchmark read their options through
// it.
#pragma once

#include <string>
#include <vector>

namespace bench {

// The command line of a benchmark program: options of the form --name=VALUE
// and flags --name, each read by the program that takes it, the last one
// given counting; anything no call read is an unknown option (bench_options.cpp).
class CommandLine {
public:
    CommandLine(int argc, char** argv);
    std::string Text(const char* name, const std::string& fallback);
    int Number(const char* name, int fallback);
    double Real(const char* name, double fallback);
    bool Flag(const char* name);
    // Prints the unknown option and `usage` and ends the program with 2 when
    // an argument was not read.
    void ExitOnUnknown(const char* usage) const;

private:
    struct Argument {
        std::string text;
        bool taken;
    };
    const char* Find(const char* name);

    std::string program_;
    std::vector<Argument> arguments_;
};

}  // namespace bench
