// Module-wide state of the save side: what fioSaveHeader records for the next
// fioSaveDIBImg. Used under the module lock only.
#pragma once

#include "../container/ihdr_chunk.h"
#include "../platform/palette.h"

// The header of the next save. Constructed by the run-time start-up when the
// module is loaded and destroyed when it is unloaded; each save fills its
// writing fields and writes it, which replaces its data buffer.
extern IhdrChunk saveHeader;

// The host's palette for the next save; the host keeps owning it.
extern platform::PaletteHandle savePalette;
