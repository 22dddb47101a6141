// Module-wide state of the plug-in interface and the state both codecs share.
// Everything here starts as zero when the module is loaded. Every export that
// touches it holds the module lock (module_call.h), so it is never used by two
// calls at once.
#pragma once

#include <zlib.h>

#include <cstdint>

#include "reviru32.h"

// Progress reporting: the host's callback (null when none is installed) and
// the range of the latest beginProgress, kept between operations.
extern WaitingCallback installedCallback;
extern std::int32_t rangeStart;
extern std::int32_t rangeEnd;

// The resolution in pixels per metre: set by every fioReadHeader and every
// fioSaveHeader, written into the pHYs chunk of the next save.
extern std::int32_t resolutionX;
extern std::int32_t resolutionY;

// The one inflater/deflater of the module, shared by the decoders and the
// encoders; only one of them runs at a time.
extern z_stream zStream;

// Points zStream's allocation hooks at the module's heap, so that zlib's
// memory runs out where the module's does and is counted with it. Called
// before every inflateInit and deflateInit.
void RouteZlibToModuleHeap();
