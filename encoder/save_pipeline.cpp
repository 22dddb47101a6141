// Writing the host's DIB as a PNG file: fioSaveHeader and fioSaveDIBImg.
#include "reviru32.h"

extern "C" {

int32_t RV_API fioSaveHeader(int32_t /*ignored1*/, ImageHeader* /*header*/,
                             int32_t /*usePalette*/, int32_t /*ignored2*/) {
    return 1;
}

int32_t RV_API fioSaveDIBImg(RvFile /*file*/, ImageBuffer* /*buffer*/, int32_t /*offset*/) {
    return 0;
}

}  // extern "C"
