// The save options: the profile file and the options dialog.
#include "reviru32.h"

extern "C" int32_t RV_API fioSetSaveOption(void) { return 0; }
