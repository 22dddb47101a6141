// What the host needs from the system, one implementation per platform
// (host_platform_posix.cpp, host_platform_win32.cpp): files as the module's
// handles, the memory blocks and palettes that a host hands to the module,
// and whether standard error is a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bmp/bmp.h"
#include "reviru32.h"

namespace host {

// Every failure below comes back as one short phrase in `error`, the same
// phrase on both platforms: "no such file", "permission denied", ...

// Reads the whole file.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);

// Opens an existing file for the module to read.
bool OpenForReading(const std::string& path, RvFile& file, std::string& error);

// Creates a new file (failing if it exists) for writing.
bool CreateNewFile(const std::string& path, RvFile& file, std::string& error);

// Writes all bytes.
bool WriteAll(RvFile file, const std::vector<std::uint8_t>& bytes, std::string& error);

// Forces the written bytes to the disk, so that a rename never exposes a file
// whose contents are not there yet.
bool FlushFile(RvFile file, std::string& error);

void CloseFile(RvFile file);

// Moves `from` over `to`, replacing `to` if it exists.
bool ReplaceFile(const std::string& from, const std::string& to, std::string& error);

void RemoveFile(const std::string& path);

bool IsDirectory(const std::string& path);

// A number that tells this process from others, for temporary names.
unsigned long ProcessId();

bool StandardErrorIsTerminal();

// Movable memory blocks, as the module locks them for storageGlobalHandle.
// A new block is all zeros: the module writes the pixels of each DIB row but
// not always the padding after them, which the BMP file then holds as zeros
// instead of whatever the memory held before.
RvMemory AllocateBlock(std::uint32_t bytes);
void* LockBlock(RvMemory block);
void UnlockBlock(RvMemory block);
void FreeBlock(RvMemory block);

// Palettes. The handles that the module hands out are the host's to delete.
RvPalette CreatePalette(const std::vector<bmp::Rgb>& colours);
std::vector<bmp::Rgb> PaletteColours(RvPalette palette);  // empty for no palette
void DeletePalette(RvPalette palette);

}  // namespace host
