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

// What a path names, with symbolic links followed.
enum class FileKind { Missing, Regular, Directory, Fifo, Device, Socket, Other, DanglingLink };

struct FileFacts {
    FileKind kind = FileKind::Missing;
    bool symbolicLink = false;
    std::string resolved;  // the file itself, every link followed (the path when none)
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t links = 1;
    std::uint32_t mode = 0;  // the permission bits (POSIX)
    bool readOnly = false;   // no write permission bit, or the read-only attribute
    bool writable = true;    // the user may write it (the system's own answer)
    bool ownedAsNew = true;  // owner and group are those a new file of ours gets
};

// False when the path cannot be looked at (other than by not existing).
bool InspectFile(const std::string& path, FileFacts& facts, std::string& error);

// Both paths name one file (same device and file number); false when either is missing.
bool SameFile(const std::string& a, const std::string& b);

// Creates a new file of a short name of its own in `directory` (the name
// does not grow with any target's name, so it always fits).
bool CreateTemporaryFile(const std::string& directory, std::string& path, RvFile& file,
                         std::string& error);

// Gives the open file the permission bits of `facts`, before it replaces that file.
bool MatchPermissions(RvFile file, const FileFacts& facts, std::string& error);

// Writes `bytes` over the existing file at `path`, keeping the file itself
// (its links, owner and permissions), and forces them to the disk.
bool OverwriteInPlace(const std::string& path, const std::vector<std::uint8_t>& bytes,
                      std::string& error);

// The system's folder for temporary files, and a new private folder in it.
std::string TemporaryDirectory();
bool CreatePrivateDirectory(std::string& path, std::string& error);

// Removal that is safe inside a signal handler: no allocation, no locks.
void RemovePathNow(const char* path, bool directory);

// Standard input and output as bytes (binary mode on Windows).
bool ReadStandardInput(std::vector<std::uint8_t>& bytes, std::string& error);
bool WriteStandardOutput(const std::vector<std::uint8_t>& bytes, std::string& error);

// Runs `cleanup` when the user interrupts or the process is told to end
// (Ctrl-C, SIGTERM, SIGHUP), then ends the process as the signal would.
void OnInterrupt(void (*cleanup)());

// Holds the interrupt signals back while alive: an in-place write finishes
// before the process ends.
class InterruptsHeld {
public:
    InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
    ~InterruptsHeld();

private:
    alignas(16) unsigned char saved_[256];
};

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
