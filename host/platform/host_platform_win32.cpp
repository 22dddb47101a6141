// The host's system layer on Windows: Win32 file handles, GlobalAlloc blocks
// and GDI palettes, as an image application hands them to a format module.
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "platform/host_platform.h"

namespace host {

namespace {

std::string Reason(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return "no such file";
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return "no such directory";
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
        default:
            return "system error " + std::to_string(error);
    }
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    RvFile file = nullptr;
    if (!OpenForReading(path, file, error)) return false;
    bytes.clear();
    std::uint8_t chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
            error = Reason(GetLastError());
            CloseFile(file);
            return false;
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    CloseFile(file);
    return true;
}

bool OpenForReading(const std::string& path, RvFile& file, std::string& error) {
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
    file = handle;
    return true;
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

bool WriteAll(RvFile file, const std::vector<std::uint8_t>& bytes, std::string& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD put = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        if (!WriteFile(file, bytes.data() + done, want, &put, nullptr) || put == 0) {
            error = Reason(GetLastError());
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

bool ReplaceFile(const std::string& from, const std::string& to, std::string& error) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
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

bool OverwriteInPlace(const std::string& path, const std::vector<std::uint8_t>& bytes,
                      std::string& error) {
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = Reason(GetLastError());
        return false;
    }
    const bool written = WriteAll(handle, bytes, error) && FlushFile(handle, error);
    CloseHandle(handle);
    return written;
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

bool ReadStandardInput(std::vector<std::uint8_t>& bytes, std::string& error) {
    bytes.clear();
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::uint8_t chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(input, chunk, sizeof chunk, &got, nullptr)) {
            const DWORD code = GetLastError();
            if (code == ERROR_BROKEN_PIPE) return true;  // the writer closed its end
            error = Reason(code);
            return false;
        }
        if (got == 0) return true;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

bool WriteStandardOutput(const std::vector<std::uint8_t>& bytes, std::string& error) {
    std::fflush(stdout);
    return WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes, error);
}

namespace {

void (*interruptCleanup)() = nullptr;

// Runs on a thread of its own; returning FALSE lets the default handler end
// the process. The temporary files are open with FILE_SHARE_DELETE, so they
// go when the process closes them.
BOOL WINAPI OnControl(DWORD) {
    if (interruptCleanup != nullptr) interruptCleanup();
    return FALSE;
}

}  // namespace

void OnInterrupt(void (*cleanup)()) {
    interruptCleanup = cleanup;
    SetConsoleCtrlHandler(OnControl, TRUE);
}

InterruptsHeld::InterruptsHeld() : saved_{} {}
InterruptsHeld::~InterruptsHeld() = default;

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

}  // namespace host
