// The host's file handle, through the two families of calls the module uses.
//
// Every read (the reading exports' FileWindow: chunk search, chunks and the
// IDAT gathering) and the chunk writes of a save use the older family
// (LegacySeek, LegacyRead, LegacyWrite); the fixed signature and IEND bytes of
// a save go out through the newer one (WriteToFile), whose positioning and
// reading calls (SetFilePosition, ReadFromFile) serve FileCalls of that
// family. Both work on the one handle the host passes; the module never
// opens, closes, truncates or flushes it.
#pragma once

#include <cstdint>

#include "reviru32.h"

namespace platform {

using FileHandle = RvFile;

// Positions the file at `offset` bytes from its start. False on failure
// (a negative offset included).
bool LegacySeek(FileHandle file, std::int32_t offset);

// Reads up to `count` bytes. Returns the number read (short only at the end of
// the file) or -1 on failure.
std::int32_t LegacyRead(FileHandle file, void* buffer, std::uint32_t count);

// Writes `count` bytes. Returns the number written or -1 on failure.
std::int32_t LegacyWrite(FileHandle file, const void* buffer, std::uint32_t count);

// The file's size in bytes; false when the system cannot tell. Reads use it
// to size their buffers by what the file really holds, never by what a length
// field claims.
bool FileSize(FileHandle file, std::int64_t* size);

enum class SeekFrom { Start, Current };

// Moves the file position by `distance` from the start or from where it
// stands. False when the move fails or the result would be negative.
bool SetFilePosition(FileHandle file, std::int32_t distance, SeekFrom from);

// Reads up to `count` bytes and stores how many arrived in `*done` (fewer only
// at the end of the file). False on failure.
bool ReadFromFile(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* done);

// Writes `count` bytes and stores how many went out in `*done`. False on failure.
bool WriteToFile(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t* done);

}  // namespace platform
