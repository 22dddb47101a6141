// Decoding a PNG file's pixels into the host's block: fioReadDIBImg.
#include "reviru32.h"

extern "C" int32_t RV_API fioReadDIBImg(RvFile /*file*/, ImageBuffer* /*buffer*/,
                                        int32_t /*offset*/) {
    return 0;
}
