// What the host needs from the system, one implementation per platform
// (host_platform_posix.cpp, host_platform_win32.cpp): files as the module's
// handles, the memory blocks and palettes that a host hands to the module,
// and whether standard error is a terminal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bmp/bmp.h"
#include "reviru32.h"

namespace host {

// Every failure below comes back as one short phrase in `error`, the same
// phrase on both platforms: "no such file", "permission denied", ...

// The program's arguments in UTF-8. On Windows they come from the wide
// command line, and an argument with * or ? in its last component becomes
// the files it matches, as Windows programs do (its shells leave that to the
// program); one that matches nothing stays as it is.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Writes UTF-8 text to standard output or error: on a Windows console as
// the characters it holds, otherwise as its bytes.
void WriteText(std::FILE* stream, const std::string& text);

// Reads the whole file.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);

// Opens an existing file for reading, once. `seekable` says whether it is a
// file on a disk that the module can read by position (not a FIFO, a pipe or
// a device).
bool OpenForReading(const std::string& path, RvFile& file, bool& seekable, std::string& error);

// Standard input and output as the module's handles (binary mode on Windows).
RvFile StandardInput();
RvFile StandardOutput();

// Reads up to `count` bytes; `got` 0 is the end of the file.
bool ReadSome(RvFile file, void* buffer, std::size_t count, std::size_t& got, std::string& error);

// The size of an open file on a disk.
bool SizeOfFile(RvFile file, std::uint64_t& size, std::string& error);

// Moves the position of an open file on a disk back to its start.
bool Rewind(RvFile file, std::string& error);

// Creates a new file (failing if it exists) for reading and writing.
bool CreateNewFile(const std::string& path, RvFile& file, std::string& error);

// A file open for reading and writing that has no name, so that nothing can
// leave it behind: it goes when it is closed or the process ends, however.
bool CreateAnonymousFile(RvFile& file, std::string& error);

// Forbids every later change of an anonymous file's bytes or size, where
// the system can (a sealed memory file); where it cannot, nothing else has
// the file anyway.
bool SealFile(RvFile file, std::string& error);

// A read-only view of the first bytes of an open file on a disk.
class FileView {
public:
    FileView() = default;
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;
    ~FileView() { Unmap(); }
    bool Map(RvFile file, std::uint64_t size, std::string& error);
    void Unmap();
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr;  // the system's object behind the view, where it has one
};

// Writes all bytes.
bool WriteAll(RvFile file, const std::uint8_t* bytes, std::size_t size, std::string& error);
inline bool WriteAll(RvFile file, const std::vector<std::uint8_t>& bytes, std::string& error) {
    return WriteAll(file, bytes.data(), bytes.size(), error);
}

// Forces the written bytes to the disk, so that a rename never exposes a file
// whose contents are not there yet.
bool FlushFile(RvFile file, std::string& error);

void CloseFile(RvFile file);

// Moves `from` to `to`. With `replace`, an existing `to` is replaced in one
// step; without, the move fails ("already exists") when `to` exists.
bool ReplaceFile(const std::string& from, const std::string& to, bool replace, std::string& error);

void RemoveFile(const std::string& path);

bool IsDirectory(const std::string& path);

// Whether this process may create files in `directory` by the system's word
// (true where the system only tells by trying); `error` says why not.
bool MayCreateFilesIn(const std::string& directory, std::string& error);

// A number that tells this process from others, for temporary names.
unsigned long ProcessId();

bool StandardErrorIsTerminal();

// Whether the user can answer at a terminal: standard input and output are one.
bool StandardStreamsAreTerminal();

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
    std::uint32_t owner = 0, group = 0;
    bool readOnly = false;   // no write permission bit, or the read-only attribute
    bool writable = true;    // the user may write it (the system's own answer)
    bool ownedAsNew = true;  // owner and group are those a new file of ours gets
};

// False when the path cannot be looked at (other than by not existing).
bool InspectFile(const std::string& path, FileFacts& facts, std::string& error);

// Both paths name one file (same device and file number); false when either is missing.
bool SameFile(const std::string& a, const std::string& b);

// The device and file number of a regular file, by name or by open stream.
// A system that cannot tell the device of a stream (Wine, for the standard
// streams it inherits) leaves `deviceKnown` false: the file numbers alone
// are compared then.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool deviceKnown = true;
    bool operator==(const FileIdentity& other) const {
        return inode == other.inode &&
               (!deviceKnown || !other.deviceKnown || device == other.device);
    }
};
// False when `path` is no regular file.
bool IdentifyRegularFile(const std::string& path, FileIdentity& identity);
// False when standard input (or output) is no regular file.
bool IdentifyStandardInput(FileIdentity& identity);
bool IdentifyStandardOutput(FileIdentity& identity);

// Creates a new file of a short name of its own in `directory` (the name
// does not grow with any target's name, so it always fits), open for
// reading and writing.
bool CreateTemporaryFile(const std::string& directory, std::string& path, RvFile& file,
                         std::string& error);

// A new file in `directory` that has no name until PlaceNamelessFile gives
// it one, so that nothing of it outlives the process however it ends, even
// by SIGKILL (Linux's O_TMPFILE). False where the system or the file system
// makes none: a named temporary file (CreateTemporaryFile) stands in then.
bool CreateNamelessFile(const std::string& directory, RvFile& file, std::string& error);

// Puts the complete nameless `file` at `to`: linked in straight when nothing
// is there, otherwise (with `replace`) linked under a temporary name beside
// it and renamed over it, so that `to` holds the old or the new file at every
// instant. Without `replace`, fails ("already exists") when `to` exists.
bool PlaceNamelessFile(RvFile file, const std::string& to, bool replace, std::string& error);

// Gives the open file the permission bits of `facts`, before it replaces that file.
bool MatchPermissions(RvFile file, const FileFacts& facts, std::string& error);

// What else a file carries that a new file in its place must get: on Linux
// its access control list and its extended attributes. The first says why a
// new file of this process cannot get them all (naming the first that it
// cannot), or nothing when it can; the second gives them to the open file,
// replacing whatever it took from its folder (a default ACL): never more
// access than the old file granted. Windows keeps them by the way it
// replaces a file.
std::string WhatANewFileCannotKeep(const FileFacts& facts);
bool CopyAttributes(RvFile file, const FileFacts& facts, std::string& error);

// Whether this process may give a new file the owner and group of `facts`,
// and gives them to the open file.
bool MayGiveOwner(const FileFacts& facts);
bool GiveOwner(RvFile file, const FileFacts& facts, std::string& error);

// Cuts or extends an open file to `size` bytes.
bool SetFileSize(RvFile file, std::uint64_t size, std::string& error);

// Copies the `size` bytes of `source` (from its start) to `target` at its
// position (its start), cuts `target` there and forces it to the disk.
// `touched` says whether a byte of `target` was written before a failure.
bool CopyInto(RvFile target, RvFile source, std::uint64_t size, bool& touched, std::string& error);

// Copies the `size` bytes of `source` (from its start) into the existing
// file that `facts` describes, keeping the file itself (its links, owner and
// permissions): the file is opened without blocking, checked to be that
// same regular file, locked against other writers, its space reserved, then
// written, cut to `size` and forced to the disk. `touched` says whether a
// byte of it was changed before a failure.
bool OverwriteInPlace(const FileFacts& facts, RvFile source, std::uint64_t size, bool& touched,
                      std::string& error);

// The system's folder for temporary files, and a new private folder in it.
std::string TemporaryDirectory();
bool CreatePrivateDirectory(std::string& path, std::string& error);

// Removal and a message that are safe inside a signal handler: no
// allocation, no locks.
void RemovePathNow(const char* path, bool directory);
void SayNow(const char* message);

// Runs `cleanup` when the user interrupts, the process is told to end or the
// reader of standard output goes away (Ctrl-C, SIGTERM, SIGHUP, SIGPIPE),
// then ends the process as the signal would.
void OnInterrupt(void (*cleanup)());

// Holds the interrupt back while alive, around the few steps that must not
// be split (a file made and remembered, renamed and forgotten); never across
// a call that can wait. On Windows, where the handler runs on a thread of its
// own, it keeps the handler waiting.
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
