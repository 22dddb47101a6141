// Replacements of the global allocation functions that refuse allocations on
// request, for test programs that check what code does when `new` throws.
// Link failing_new.cpp into a program of its own: it replaces operator new
// and operator delete for everything in it.
#pragma once

namespace failing_new {

// Lets `allowed` allocations through, then refuses the next one, and when
// `fromThenOn` every one after it too, until RefuseNone.
void RefuseAfter(long allowed, bool fromThenOn);
// Lets every allocation through.
void RefuseNone();
// Allocations refused since the program started.
long Refusals();

}  // namespace failing_new
