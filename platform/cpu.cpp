#include "cpu.h"

#if defined(REVIRU_SSE2_BY_CPUID)
#include <cpuid.h>
#endif

namespace {

// -1 until the first question, then whether the processor has the unit.
int processorHasVectorUnit = -1;
bool vectorLoopsAllowed = true;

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

}  // namespace

namespace platform {

bool VectorLoops() {
    if (processorHasVectorUnit < 0) processorHasVectorUnit = AskProcessor() ? 1 : 0;
    return vectorLoopsAllowed && processorHasVectorUnit == 1;
}

bool AllowVectorLoops(bool allow) {
    const bool before = vectorLoopsAllowed;
    vectorLoopsAllowed = allow;
    return before;
}

}  // namespace platform
