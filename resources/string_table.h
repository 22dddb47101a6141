// The module's strings, as one table: the resource script of the DLL is
// checked against it, and the portable build loads its strings from it.
#pragma once

struct StringResource {
    unsigned id;
    const char* text;
};

extern const StringResource kStringTable[];
extern const unsigned kStringTableSize;
