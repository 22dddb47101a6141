// libdeflate is the system's shared library here: its allocator belongs to
// the whole process, whose other users allocate and free through it too, so
// the module leaves it as it is.
#include "whole_deflate.h"

void RouteLibdeflateToModuleHeap() {}
