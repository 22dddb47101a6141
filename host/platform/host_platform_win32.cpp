// The host's system layer on Windows: Win32 file handles, GlobalAlloc blocks
// and GDI palettes, as an image application hands them to a format module.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/host_platform.h"

namespace host {

namespace {

std::string Reason(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return "no such file";
        case ERROR_PATH_NOT_FOUND:
            return "no such directory";
        case ERROR_INVALID_NAME:
            return "not a valid file name on this system";
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return "permission denied";
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return "already exists";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "no space left on the disk";
        case ERROR_WRITE_PROTECT:
            return "read-only file system";
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
        case ERROR_PIPE_NOT_CONNECTED:
            return "the reader went away (broken pipe)";
        default:
            return "system error " + std::to_string(error);
    }
}

}  // namespace

namespace {

bool IsBrokenPipe(DWORD code) {
    return code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA || code == ERROR_PIPE_NOT_CONNECTED;
}

// The reader of standard output went away: the program ends as a POSIX one
// ends by SIGPIPE, silently with status 141, its temporaries removed first.
[[noreturn]] void EndAsBrokenPipe();

}  // namespace

bool OpenForReading(const std::string& path, RvFile& file, bool& seekable, std::string& error) {
    if (IsDirectory(path)) {
        error = "is a directory";
        return false;
    }
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = Reason(GetLastError());
        return false;
    }
    seekable = GetFileType(handle) == FILE_TYPE_DISK;
    file = handle;
    return true;
}

RvFile StandardInput() { return GetStdHandle(STD_INPUT_HANDLE); }
RvFile StandardOutput() { return GetStdHandle(STD_OUTPUT_HANDLE); }

bool ReadSome(RvFile file, void* buffer, std::size_t count, std::size_t& got, std::string& error) {
    DWORD read = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    if (!ReadFile(file, buffer, want, &read, nullptr)) {
        const DWORD code = GetLastError();
        if (code == ERROR_BROKEN_PIPE) {  // the writer closed its end
            got = 0;
            return true;
        }
        error = Reason(code);
        return false;
    }
    got = read;
    return true;
}

bool SizeOfFile(RvFile file, std::uint64_t& size, std::string& error) {
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(file, &length)) {
        error = Reason(GetLastError());
        return false;
    }
    size = static_cast<std::uint64_t>(length.QuadPart);
    return true;
}

bool Rewind(RvFile file, std::string& error) {
    LARGE_INTEGER start{};
    if (SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return true;
    error = Reason(GetLastError());
    return false;
}

bool CreateNewFile(const std::string& path, RvFile& file, std::string& error) {
    // Shared for deletion: the interrupt handler removes it while it is open.
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        error = code == ERROR_FILE_NOT_FOUND ? "no such directory" : Reason(code);
        return false;
    }
    file = handle;
    return true;
}

bool CreateAnonymousFile(RvFile& file, std::string& error) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = TemporaryDirectory() + "\\.reviru-" +
                                 std::to_string(ProcessId()) + "-s" + std::to_string(++counter) +
                                 ".tmp";
        HANDLE handle = CreateFileA(
            path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            file = handle;
            return true;
        }
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            error = Reason(code);
            return false;
        }
    }
    error = "already exists";
    return false;
}

bool WriteAll(RvFile file, const std::uint8_t* bytes, std::size_t size, std::string& error) {
    std::size_t done = 0;
    while (done < size) {
        DWORD put = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        if (!WriteFile(file, bytes + done, want, &put, nullptr) || put == 0) {
            const DWORD code = GetLastError();
            if (file == GetStdHandle(STD_OUTPUT_HANDLE) && IsBrokenPipe(code)) EndAsBrokenPipe();
            error = Reason(code);
            return false;
        }
        done += put;
    }
    return true;
}

bool FlushFile(RvFile file, std::string& error) {
    if (FlushFileBuffers(file)) return true;
    error = Reason(GetLastError());
    return false;
}

void CloseFile(RvFile file) { CloseHandle(file); }

bool ReplaceFile(const std::string& from, const std::string& to, bool replace, std::string& error) {
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExA(from.c_str(), to.c_str(), flags)) return true;
    error = Reason(GetLastError());
    return false;
}

void RemoveFile(const std::string& path) { DeleteFileA(path.c_str()); }

bool IsDirectory(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

unsigned long ProcessId() { return GetCurrentProcessId(); }

bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// The options dialog is a window of its own: no terminal is needed.
bool StandardStreamsAreTerminal() { return true; }

namespace {

bool Identify(const std::string& path, BY_HANDLE_FILE_INFORMATION& information) {
    HANDLE handle =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const BOOL got = GetFileInformationByHandle(handle, &information);
    CloseHandle(handle);
    return got != 0;
}

}  // namespace

bool InspectFile(const std::string& path, FileFacts& facts, std::string& error) {
    facts = FileFacts{};
    facts.resolved = path;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
        error = Reason(code);
        return false;
    }
    facts.kind =
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory : FileKind::Regular;
    if (path.rfind("\\\\.\\", 0) == 0) facts.kind = FileKind::Device;  // \\.\NAME
    facts.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    BY_HANDLE_FILE_INFORMATION information{};
    if (Identify(path, information)) {
        facts.device = information.dwVolumeSerialNumber;
        facts.inode = std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow;
        facts.links = information.nNumberOfLinks;
    }
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    return Identify(a, first) && Identify(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

namespace {

// By the handle's file information, or where that is not granted (a
// standard stream inherited under Wine) by its file identifier.
bool IdentifyHandle(HANDLE handle, FileIdentity& identity) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK)
        return false;
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(handle, &information)) {
        if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
        identity.device = information.dwVolumeSerialNumber;
        identity.inode = std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow;
        identity.deviceKnown = identity.device != 0;
        return true;
    }
    // Looked up when needed: Windows XP has no such call, and the program runs there.
    using Query = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
    const auto query = reinterpret_cast<Query>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFileInformationByHandleEx")));
    FILE_ID_INFO id{};
    if (query == nullptr || !query(handle, FileIdInfo, &id, sizeof id)) return false;
    std::uint64_t low = 0;
    std::memcpy(&low, id.FileId.Identifier, sizeof low);
    identity.device = id.VolumeSerialNumber;
    identity.inode = low;
    identity.deviceKnown = identity.device != 0;
    return true;
}

}  // namespace

bool IdentifyRegularFile(const std::string& path, FileIdentity& identity) {
    HANDLE handle =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool identified = IdentifyHandle(handle, identity);
    CloseHandle(handle);
    return identified;
}

bool IdentifyStandardInput(FileIdentity& identity) {
    return IdentifyHandle(GetStdHandle(STD_INPUT_HANDLE), identity);
}

bool IdentifyStandardOutput(FileIdentity& identity) {
    return IdentifyHandle(GetStdHandle(STD_OUTPUT_HANDLE), identity);
}

bool CreateTemporaryFile(const std::string& directory, std::string& path, RvFile& file,
                         std::string& error) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = directory + "\\.reviru-" + std::to_string(ProcessId()) + "-" +
               std::to_string(++counter) + ".tmp";
        if (CreateNewFile(path, file, error)) return true;
        if (error != "already exists") return false;
    }
    return false;
}

bool MatchPermissions(RvFile, const FileFacts&, std::string&) { return true; }

bool MayGiveOwner(const FileFacts&) { return true; }
bool GiveOwner(RvFile, const FileFacts&, std::string&) { return true; }

namespace {

// The file made as long as the new output before its bytes are copied in,
// so that a full disk shows before the first byte changes: only bytes after
// the old end (zeros) are added. A shorter output needs no more space.
bool ReserveSpace(HANDLE target, std::uint64_t size, bool& touched, std::string& error) {
    std::uint64_t held = 0;
    if (!SizeOfFile(target, held, error)) return false;
    if (size <= held) return true;
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(target, end, nullptr, FILE_BEGIN) || !SetEndOfFile(target)) {
        error = Reason(GetLastError());
        LARGE_INTEGER back{};
        back.QuadPart = static_cast<LONGLONG>(held);
        if (SetFilePointerEx(target, back, nullptr, FILE_BEGIN)) SetEndOfFile(target);
        return false;
    }
    touched = true;
    return Rewind(target, error);
}

}  // namespace

bool OverwriteInPlace(const FileFacts& facts, RvFile source, std::uint64_t size, bool& touched,
                      std::string& error) {
    touched = false;
    // No sharing: a second writer (or reader) waits its turn by failing.
    HANDLE target = CreateFileA(facts.resolved.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
        error = Reason(GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(target) != FILE_TYPE_DISK || !GetFileInformationByHandle(target, &information) ||
        information.dwVolumeSerialNumber != facts.device ||
        (std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow) !=
            facts.inode) {
        error = "it was replaced by another file meanwhile";
        CloseHandle(target);
        return false;
    }
    const bool done =
        ReserveSpace(target, size, touched, error) && CopyInto(target, source, size, touched, error);
    CloseHandle(target);
    return done;
}

std::string TemporaryDirectory() {
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof buffer, buffer);
    if (length == 0 || length > MAX_PATH) return ".";
    std::string directory(buffer, length);
    while (!directory.empty() && (directory.back() == '\\' || directory.back() == '/'))
        directory.pop_back();
    return directory;
}

bool CreatePrivateDirectory(std::string& path, std::string& error) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = TemporaryDirectory() + "\\reviru-" + std::to_string(ProcessId()) + "-" +
               std::to_string(++counter);
        if (CreateDirectoryA(path.c_str(), nullptr)) return true;
        const DWORD code = GetLastError();
        if (code != ERROR_ALREADY_EXISTS) {
            error = Reason(code);
            return false;
        }
    }
    error = "already exists";
    return false;
}

void RemovePathNow(const char* path, bool directory) {
    if (directory)
        RemoveDirectoryA(path);
    else
        DeleteFileA(path);
}

void SayNow(const char* message) {
    DWORD put = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), message, static_cast<DWORD>(std::strlen(message)),
              &put, nullptr);
}

namespace {

void (*interruptCleanup)() = nullptr;

// The handler runs on a thread of its own while the main thread goes on; the
// lock keeps it out of the steps the main thread holds it for, and the
// handler never gives it back, so that the main thread makes no new
// temporary file once the clean-up ran.
struct HandlerLock {
    HandlerLock() { InitializeCriticalSection(&section); }
    CRITICAL_SECTION section;
};
HandlerLock& TheHandlerLock() {
    static HandlerLock lock;
    return lock;
}

// Returning FALSE lets the default handler end the process.
BOOL WINAPI OnControl(DWORD) {
    EnterCriticalSection(&TheHandlerLock().section);
    if (interruptCleanup != nullptr) interruptCleanup();
    return FALSE;
}

void EndAsBrokenPipe() {
    EnterCriticalSection(&TheHandlerLock().section);
    if (interruptCleanup != nullptr) interruptCleanup();
    ExitProcess(141);
}

}  // namespace

void OnInterrupt(void (*cleanup)()) {
    TheHandlerLock();
    interruptCleanup = cleanup;
    SetConsoleCtrlHandler(OnControl, TRUE);
}

InterruptsHeld::InterruptsHeld() : saved_{} { EnterCriticalSection(&TheHandlerLock().section); }
InterruptsHeld::~InterruptsHeld() { LeaveCriticalSection(&TheHandlerLock().section); }

RvMemory AllocateBlock(std::uint32_t bytes) {
    return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
}
void* LockBlock(RvMemory block) { return GlobalLock(block); }
void UnlockBlock(RvMemory block) { GlobalUnlock(block); }
void FreeBlock(RvMemory block) { GlobalFree(block); }

RvPalette CreatePalette(const std::vector<bmp::Rgb>& colours) {
    std::vector<unsigned char> storage(sizeof(LOGPALETTE) + colours.size() * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(storage.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(colours.size());
    PALETTEENTRY* entries = logical->palPalEntry;
    for (std::size_t i = 0; i < colours.size(); ++i)
        entries[i] = {colours[i].red, colours[i].green, colours[i].blue, 0};
    return ::CreatePalette(logical);
}

std::vector<bmp::Rgb> PaletteColours(RvPalette palette) {
    WORD count = 0;
    if (palette == nullptr || GetObjectA(palette, sizeof count, &count) == 0) return {};
    std::vector<PALETTEENTRY> entries(count);
    entries.resize(GetPaletteEntries(palette, 0, count, entries.data()));
    std::vector<bmp::Rgb> colours;
    for (const PALETTEENTRY& e : entries) colours.push_back({e.peRed, e.peGreen, e.peBlue});
    return colours;
}

void DeletePalette(RvPalette palette) {
    if (palette != nullptr) DeleteObject(palette);
}

// The spool is opened for this process alone: nothing else may write it.
bool SealFile(RvFile, std::string&) { return true; }

bool FileView::Map(RvFile file, std::uint64_t size, std::string& error) {
    Unmap();
    if (size == 0) return true;
    if (size > SIZE_MAX) {
        error = "out of memory";
        return false;
    }
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    void* view = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    if (view == nullptr) {
        const DWORD code = GetLastError();
        if (mapping != nullptr) CloseHandle(mapping);
        error = code == ERROR_NOT_ENOUGH_MEMORY ? "out of memory" : Reason(code);
        return false;
    }
    mapping_ = mapping;
    data_ = static_cast<const std::uint8_t*>(view);
    size_ = static_cast<std::size_t>(size);
    return true;
}

void FileView::Unmap() {
    if (data_ != nullptr) UnmapViewOfFile(data_);
    if (mapping_ != nullptr) CloseHandle(static_cast<HANDLE>(mapping_));
    data_ = nullptr;
    size_ = 0;
    mapping_ = nullptr;
}

// Windows makes no file without a name: a named temporary file stands in.
bool CreateNamelessFile(const std::string&, RvFile&, std::string& error) {
    error = "not supported";
    return false;
}
bool PlaceNamelessFile(RvFile, const std::string&, bool, std::string& error) {
    error = "not supported";
    return false;
}

bool SetFileSize(RvFile file, std::uint64_t size, std::string& error) {
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    if (SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file)) return true;
    error = Reason(GetLastError());
    return false;
}

// The replacement keeps the file's own security and streams.
std::string WhatANewFileCannotKeep(const FileFacts&) { return {}; }
bool CopyAttributes(RvFile, const FileFacts&, std::string&) { return true; }

// Windows tells only by trying: the temporary file's creation says why not.
bool MayCreateFilesIn(const std::string&, std::string&) { return true; }

}  // namespace host
