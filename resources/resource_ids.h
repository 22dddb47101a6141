// Identifiers of the module's resources. The resource script of the DLL and
// the portable tables take their numbers from here.
#pragma once

#define IDS_PROFILE_NAME 82
#define IDS_SECTION_PNG 8051
#define IDS_KEY_INTERLACE 8052
#define IDS_KEY_QUALITY 8054

#define IDD_SAVE_OPTIONS 8001
#define IDC_INTERLACE 8002
#define IDC_QUALITY_NORMAL 8008
#define IDC_QUALITY_BEST_SIZE 8009
#define IDC_QUALITY_BEST_SPEED 8010
