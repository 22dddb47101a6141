// The cost of the module lock per call, through the product itself (the
// shared library, or REVIRU32.DLL under Wine): the cheapest export that takes
// the lock (fioSetWaitingCallback) against one that takes none
// (fioNeedSaveOption). A plain program, so that the mingw build runs it too.
#include <chrono>
#include <cstdio>

#include "reviru32.h"

#ifdef _WIN32
namespace {

template <typename Function>
Function Export(const char* name) {
    static HMODULE module = LoadLibraryA("REVIRU32.DLL");
    return module == nullptr
               ? nullptr
               : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const auto setCallback = Export<decltype(&fioSetWaitingCallback)>("fioSetWaitingCallback");
const auto needSaveOption = Export<decltype(&fioNeedSaveOption)>("fioNeedSaveOption");

bool ExportsFound() { return setCallback != nullptr && needSaveOption != nullptr; }

}  // namespace
#else
namespace {
const auto setCallback = &fioSetWaitingCallback;
const auto needSaveOption = &fioNeedSaveOption;
bool ExportsFound() { return true; }  // linked
}  // namespace
#endif

namespace {

constexpr int kCalls = 10000000;
constexpr int kRounds = 5;

// Nanoseconds per call, the fastest of kRounds rounds.
template <typename Call>
double BestNanoseconds(Call call) {
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i) call();
        const std::chrono::duration<double, std::nano> took =
            std::chrono::steady_clock::now() - start;
        if (took.count() / kCalls < best) best = took.count() / kCalls;
    }
    return best;
}

volatile int sink = 0;

}  // namespace

int main() {
    if (!ExportsFound()) {
        std::fprintf(stderr, "the module or its exports cannot be found\n");
        return 1;
    }
    const double locked = BestNanoseconds([] { setCallback(nullptr); });
    const double unlocked = BestNanoseconds([] { sink = sink + needSaveOption(); });
    std::printf("fioSetWaitingCallback (locked)  %.1f ns per call\n", locked);
    std::printf("fioNeedSaveOption (no lock)     %.1f ns per call\n", unlocked);
    std::printf("the lock                        %.1f ns per call\n", locked - unlocked);
    return 0;
}
