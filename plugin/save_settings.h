// The save options and the profile file that keeps them.
//
// The lasting copy of the options is section "PNG", keys "QUALITY" and
// "INTERLACE" of the profile "RUZEDA.INI" beside the module (the names come
// from the string resources). Every save and every opening of the options
// dialog loads them again, so a choice reaches a later save only through the
// file. Module-wide, used under the module lock.
#pragma once

#include <cstdint>

enum : std::int32_t { qualityNormal = 0, qualityBestSize = 1, qualityBestSpeed = 2 };

// Room for the longest path either system names: Windows paths reach 32767
// UTF-16 units, which take at most 3 bytes each in UTF-8, more than PATH_MAX.
constexpr int kProfilePathSize = 3 * 32768;
constexpr int kProfileTextSize = 32;   // room for each name loaded from the resources

// The working copy, as loaded: stored values are taken as they are, without a
// range check (the save treats every quality other than 1 and 2 as Normal,
// every nonzero interlace value as interlaced).
extern std::int32_t qualitySetting;
extern std::int32_t interlaceSetting;

// Filled anew by every load: the profile's path, its section, and the key
// being read or written.
extern char profilePath[kProfilePathSize];
extern char sectionName[kProfileTextSize];
extern char keyName[kProfileTextSize];

// Puts the profile's path into profilePath: the module's directory and the
// profile's name, whatever the directory's name and length, or the bare name
// when the module lies on a CD-ROM drive (a read-only medium; on the
// portable build also a folder the user may not write) or when the system
// cannot tell the module's path. False, with no path to use, when the
// module's path could not be fetched for lack of memory.
bool locateProfile();

// Loads sectionName, runs locateProfile and reads both settings; a missing
// file, section or key reads as 0. False, with the settings as they were,
// when the profile could not be located or read for lack of memory: the
// caller fails rather than act on values the user did not choose.
bool loadSaveOptions();
