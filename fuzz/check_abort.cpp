// Broken invariants in the libFuzzer programs: stop at once, so that the
// fuzzer keeps the input that broke one as a crash.
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"

namespace fuzz {

void ReportViolation(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    std::abort();
}

}  // namespace fuzz
