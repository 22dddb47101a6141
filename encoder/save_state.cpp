/*
 * Defines the storage both save calls share.
 */
#include "save_state.h"

IhdrChunk saveHeader;
// While 0, WriteStream leaves out PLTE.
platform::PaletteHandle savePalette = 0;
