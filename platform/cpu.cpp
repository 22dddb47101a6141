#include "cpu.h"

#if REVIRU_SHUFFLE_LOOPS
#include <cpuid.h>
#endif

namespace {

// -1 until the first question, then whether the processor has the unit.
int processorHasVectorUnit = -1;
int processorHasShuffles = -1;
int processorHasBlends = -1;
bool vectorLoopsAllowed = true;
bool shuffleLoopsAllowed = true;

#if REVIRU_SHUFFLE_LOOPS
constexpr unsigned kSsse3 = bit_SSSE3;
constexpr unsigned kSse41 = bit_SSE4_1;
#else
constexpr unsigned kSsse3 = 0;
constexpr unsigned kSse41 = 0;
#endif

bool AskProcessor() {
#if defined(REVIRU_SSE2_BY_CPUID)
    // __get_cpuid answers 0 where the processor has no CPUID instruction.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & bit_SSE2) != 0;
#elif REVIRU_SSE2_LOOPS || defined(__ARM_NEON)
    return true;  // the build's baseline
#else
    return false;
#endif
}

// Whether CPUID's feature bits in ECX hold `feature`. SSSE3 and SSE4.1,
// which no build's baseline holds, are asked of every x86 processor.
bool AskProcessorForFeature([[maybe_unused]] unsigned feature) {
#if REVIRU_SHUFFLE_LOOPS
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & feature) != 0;
#else
    return false;
#endif
}

}  // namespace

namespace platform {

namespace cpu_detail {

// Constant-initialised, so that a test's static set-up may ask before any
// dynamic initialisation has run.
int vectorLoopsState = -1;
int shuffleLoopsState = -1;
int blendLoopsState = -1;

bool DecideVectorLoops() {
    if (processorHasVectorUnit < 0) processorHasVectorUnit = AskProcessor() ? 1 : 0;
    const bool run = vectorLoopsAllowed && processorHasVectorUnit == 1;
    vectorLoopsState = run ? 1 : 0;
    return run;
}

bool DecideShuffleLoops() {
    if (processorHasShuffles < 0) processorHasShuffles = AskProcessorForFeature(kSsse3) ? 1 : 0;
    const bool run = shuffleLoopsAllowed && processorHasShuffles == 1 && VectorLoops();
    shuffleLoopsState = run ? 1 : 0;
    return run;
}

bool DecideBlendLoops() {
    if (processorHasBlends < 0) processorHasBlends = AskProcessorForFeature(kSse41) ? 1 : 0;
    const bool run = processorHasBlends == 1 && ShuffleLoops();
    blendLoopsState = run ? 1 : 0;
    return run;
}

}  // namespace cpu_detail

bool AllowVectorLoops(bool allow) {
    const bool before = vectorLoopsAllowed;
    vectorLoopsAllowed = allow;
    cpu_detail::vectorLoopsState = -1;  // decided again at the next question
    cpu_detail::shuffleLoopsState = -1;
    cpu_detail::blendLoopsState = -1;
    return before;
}

bool AllowShuffleLoops(bool allow) {
    const bool before = shuffleLoopsAllowed;
    shuffleLoopsAllowed = allow;
    cpu_detail::shuffleLoopsState = -1;
    cpu_detail::blendLoopsState = -1;
    return before;
}

}  // namespace platform
