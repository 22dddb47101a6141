// The processor's vector unit, as the codecs' loops use it.
#pragma once

// REVIRU_SSE2_LOOPS is 1 where the build has SSE2 loops. Where SSE2 is the
// build's baseline (x86-64) the whole file may use it. On 32-bit x86 without
// it (the DLL, which runs on any i686) only the code between
// REVIRU_BEGIN_SSE2 and REVIRU_END_SSE2 is compiled for SSE2, and it runs
// only where VectorLoops() says so; everything else stays plain i686 code.
// Lambdas in that stretch are not compiled for SSE2: vector code there goes
// into named functions.
#if defined(__SSE2__)
#define REVIRU_SSE2_LOOPS 1
#define REVIRU_BEGIN_SSE2
#define REVIRU_END_SSE2
#elif defined(__i386__) && defined(__GNUC__) && !defined(__clang__)
#define REVIRU_SSE2_LOOPS 1
#define REVIRU_SSE2_BY_CPUID 1
#define REVIRU_BEGIN_SSE2 _Pragma("GCC push_options") _Pragma("GCC target(\"sse2\")")
#define REVIRU_END_SSE2 _Pragma("GCC pop_options")
#else
#define REVIRU_SSE2_LOOPS 0
#define REVIRU_BEGIN_SSE2
#define REVIRU_END_SSE2
#endif

// REVIRU_SHUFFLE_LOOPS is 1 where the build also has loops for the byte
// shuffle of SSSE3 (pshufb). No build takes SSSE3 as its baseline: those
// loops are functions marked REVIRU_SHUFFLE_TARGET, and they run only where
// ShuffleLoops() says so.
#if REVIRU_SSE2_LOOPS && (defined(__GNUC__) || defined(__clang__))
#define REVIRU_SHUFFLE_LOOPS 1
#define REVIRU_SHUFFLE_TARGET __attribute__((target("ssse3")))
#else
#define REVIRU_SHUFFLE_LOOPS 0
#define REVIRU_SHUFFLE_TARGET
#endif

// Loops that also blend bytes with SSE4.1 (pblendvb) are marked
// REVIRU_BLEND_TARGET; they exist where the shuffle loops do and run only
// where BlendLoops() says so.
#if REVIRU_SHUFFLE_LOOPS
#define REVIRU_BLEND_TARGET __attribute__((target("sse4.1")))
#else
#define REVIRU_BLEND_TARGET
#endif

namespace platform {

namespace cpu_detail {
// -1 until the first question, then 1 when the loops run, 0 when not.
extern int vectorLoopsState;
extern int shuffleLoopsState;
extern int blendLoopsState;
bool DecideVectorLoops();
bool DecideShuffleLoops();
bool DecideBlendLoops();
}  // namespace cpu_detail

// True when the codecs run their vector loops: the build has them, the
// processor has the unit they need (asked once, with CPUID, where the build's
// baseline does not promise it) and they are allowed. Inline, since the loops
// ask for every row.
inline bool VectorLoops() {
    const int state = cpu_detail::vectorLoopsState;
    return state >= 0 ? state == 1 : cpu_detail::DecideVectorLoops();
}

// Allows the vector loops (the default) or keeps the codecs on their plain
// loops, and returns whether they were allowed before; allowing them changes
// nothing on a processor without the unit. The tests run the decode and
// encode tables both ways, and the two must agree byte for byte.
bool AllowVectorLoops(bool allow);

// True when the loops that shuffle bytes with SSSE3 run: the vector loops
// run, the processor has SSSE3 and they are allowed. Where they do not, the
// SSE2 loops do the same work.
inline bool ShuffleLoops() {
    const int state = cpu_detail::shuffleLoopsState;
    return state >= 0 ? state == 1 : cpu_detail::DecideShuffleLoops();
}

// True when the loops that blend bytes with SSE4.1 run: the SSSE3 loops run
// and the processor has SSE4.1. Where they do not, the SSE2 loops do the same
// work.
inline bool BlendLoops() {
    const int state = cpu_detail::blendLoopsState;
    return state >= 0 ? state == 1 : cpu_detail::DecideBlendLoops();
}

// Allows the SSSE3 and SSE4.1 loops (the default) or keeps the codecs on
// SSE2, and returns whether they were allowed before; the tests compare the
// two.
bool AllowShuffleLoops(bool allow);

}  // namespace platform
