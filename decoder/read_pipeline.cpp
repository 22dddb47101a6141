// Describing a PNG file to the host: fioReadHeader and fioReadPalette.
#include "reviru32.h"

extern "C" {

RvPalette RV_API fioReadPalette(RvFile /*file*/) { return 0; }

int32_t RV_API fioReadHeader(RvFile /*file*/, ImageHeader* /*header*/, int32_t /*wantPalette*/) {
    return 0;
}

}  // extern "C"
