#include "platform/cpu.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The codecs' choice against the compiler's own reading of the processor.
TEST(VectorLoops, RunWhereTheProcessorHasSse2UntilTurnedOff) {
    const bool before = platform::AllowVectorLoops(true);
    // the test programs start on the plain loops exactly when this is set
    EXPECT_EQ(before, std::getenv("REVIRU_PLAIN_LOOPS") == nullptr);
#if defined(__i386__) || defined(__x86_64__)
    EXPECT_EQ(REVIRU_SSE2_LOOPS, 1) << "every x86 build has the SSE2 loops";
    __builtin_cpu_init();
    EXPECT_EQ(platform::VectorLoops(), __builtin_cpu_supports("sse2") != 0);
#endif
    EXPECT_TRUE(platform::AllowVectorLoops(false));
    EXPECT_FALSE(platform::VectorLoops());
    EXPECT_FALSE(platform::AllowVectorLoops(before));
}

// The byte-shuffle loops run only where SSSE3 is and the vector loops run,
// the blend loops only where SSE4.1 is too; one switch holds both back.
TEST(VectorLoops, ShuffleLoopsRunWhereTheProcessorHasSsse3) {
    const bool vectors = platform::AllowVectorLoops(true);
    const bool before = platform::AllowShuffleLoops(true);
#if defined(__i386__) || defined(__x86_64__)
    EXPECT_EQ(REVIRU_SHUFFLE_LOOPS, 1);
    __builtin_cpu_init();
    EXPECT_EQ(platform::ShuffleLoops(),
              platform::VectorLoops() && __builtin_cpu_supports("ssse3") != 0);
    EXPECT_EQ(platform::BlendLoops(),
              platform::ShuffleLoops() && __builtin_cpu_supports("sse4.1") != 0);
#endif
    EXPECT_TRUE(platform::AllowShuffleLoops(false));
    EXPECT_FALSE(platform::ShuffleLoops());
    EXPECT_FALSE(platform::BlendLoops());
    platform::AllowShuffleLoops(true);
    platform::AllowVectorLoops(false);
    EXPECT_FALSE(platform::ShuffleLoops());
    EXPECT_FALSE(platform::BlendLoops());
    platform::AllowVectorLoops(vectors);
    platform::AllowShuffleLoops(before);
}

}  // namespace
