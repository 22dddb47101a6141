/*
 * Pairs resource ids with their texts; the entry count is computed from the array.
 */
#include "string_table.h"

#include "resource_ids.h"

const StringResource kStringTable[] = {
    {IDS_PROFILE_NAME, "RUZEDA.INI"},
    {IDS_SECTION_PNG, "PNG"},
    {IDS_KEY_INTERLACE, "INTERLACE"},
    {IDS_KEY_QUALITY, "QUALITY"},
};

const unsigned kStringTableSize = sizeof kStringTable / sizeof kStringTable[0];
