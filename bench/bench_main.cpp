// The benchmark program. Besides Google Benchmark's own flags it takes
// --corpus=DIR, the directory of the corpus images; without it the
// environment variable REVIRU_CORPUS, and else the directory the build was
// configured with (REVIRU_BENCH_CORPUS).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"

namespace bench {
void RegisterCorpusBenchmarks();
}

namespace {

// Takes --corpus=DIR out of the arguments, so that Google Benchmark does not
// see a flag it does not know.
std::string TakeCorpusFlag(int* argc, char** argv) {
    static const char kFlag[] = "--corpus=";
    std::string directory;
    int kept = 0;
    for (int i = 0; i < *argc; ++i) {
        if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0)
            directory = argv[i] + sizeof kFlag - 1;
        else
            argv[kept++] = argv[i];
    }
    *argc = kept;
    return directory;
}

}  // namespace

int main(int argc, char** argv) {
    std::string corpus = TakeCorpusFlag(&argc, argv);
    if (corpus.empty()) {
        const char* fromEnvironment = std::getenv("REVIRU_CORPUS");
        corpus = fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment
                                                                        : REVIRU_BENCH_CORPUS;
    }
    bench::SetCorpusDirectory(corpus);
    bench::RegisterCorpusBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
