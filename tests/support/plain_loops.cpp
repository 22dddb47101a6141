// Every test program runs on the plain loops when REVIRU_PLAIN_LOOPS is set in
// its environment: CTest sets it for the second run of the decode and encode
// tables, so that both paths of the codecs meet the same tables. Read once,
// before any test starts.
#include <cstdlib>

#include "platform/cpu.h"

namespace {

[[maybe_unused]] const bool plainLoops = [] {
    const bool plain = std::getenv("REVIRU_PLAIN_LOOPS") != nullptr;
    if (plain) platform::AllowVectorLoops(false);
    return plain;
}();

}  // namespace
