// The host's system layer on Windows: Win32 file handles, GlobalAlloc blocks
// and GDI palettes, as an image application hands them to a format module.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/host_platform.h"
#include "platform/wide_win32.h"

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
            return "permission denied";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return "in use by another program";
        case ERROR_FILENAME_EXCED_RANGE:
            return "the name is too long";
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

// The same three codes that Reason words as a broken pipe. WriteAll needs them apart, since on
// standard output they end the program instead of coming back as an error.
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
    HANDLE handle = CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = Reason(GetLastError());
        return false;
    }
    seekable = GetFileType(handle) == FILE_TYPE_DISK;
    file = handle;
    return true;
}

// These are raw handles used with ReadFile and WriteFile, with no C runtime stream between, so
// line ends are not translated and binary data passes unchanged.
RvFile StandardInput() { return GetStdHandle(STD_INPUT_HANDLE); }
RvFile StandardOutput() { return GetStdHandle(STD_OUTPUT_HANDLE); }

bool ReadSome(RvFile file, void* buffer, std::size_t count, std::size_t& got, std::string& error) {
    DWORD read = 0;
    // ReadFile takes a 32-bit count, so a request is capped at 1 GiB. A plain cast would turn 4
    // GiB into 0, and the empty read would look like the end of the file. Callers must accept
    // short reads anyway.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    if (!ReadFile(file, buffer, want, &read, nullptr)) {
        const DWORD code = GetLastError();
        // A pipe whose writer has closed fails with this code where POSIX reads 0 bytes, so it is
        // turned into the normal end of input.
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
    HANDLE handle =
        CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE,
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
        HANDLE handle = CreateFileW(
            SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
            CREATE_NEW,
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
        // Capped like the reads; the loop brings the rest, so a 3 GiB buffer takes at least three
        // calls.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        if (!WriteFile(file, bytes + done, want, &put, nullptr) || put == 0) {
            const DWORD code = GetLastError();
            // Windows sends no signal for a lost reader, so the case is caught here. It applies to
            // standard output alone; on another handle a broken pipe is an ordinary error for the
            // caller.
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

namespace {

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Whether another program holds `path` open without letting it be deleted:
// opening it for deletion, sharing everything, is then refused.
bool HeldByAnotherProgram(const std::wstring& path) {
    HANDLE handle =
        CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return false;
    }
    const DWORD code = GetLastError();
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

// Windows answers "access denied" for a target that another program holds
// open; that is said as what it is.
std::string ReplaceFailure(DWORD code, const std::wstring& target) {
    if (code == ERROR_ACCESS_DENIED && HeldByAnotherProgram(target))
        return Reason(ERROR_SHARING_VIOLATION);
    return Reason(code);
}

bool IsInUse(DWORD code) { return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION; }

// The attributes a user sets on a file and that the replacing file takes.
constexpr DWORD kUserAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Gives the replaced file's attributes back where the replacement did not
// keep them (the rename never does, and not every ReplaceFileW does).
void KeepAttributes(const std::wstring& target, DWORD before) {
    const DWORD now = GetFileAttributesW(target.c_str());
    if (before == INVALID_FILE_ATTRIBUTES || now == INVALID_FILE_ATTRIBUTES ||
        (now & kUserAttributes) == (before & kUserAttributes))
        return;
    DWORD wanted =
        (now & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_TEMPORARY)) | (before & kUserAttributes);
    if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
    SetFileAttributesW(target.c_str(), wanted);
}

}  // namespace

bool ReplaceFile(const std::string& from, const std::string& to, bool replace, std::string& error) {
    const std::wstring source = SystemPath(from);
    const std::wstring target = SystemPath(to);
    // ReplaceFileW keeps the old file's identity: its ACL, attributes,
    // alternate streams, creation time and short name pass to the new bytes.
    // Where it does not apply (a file system or a share that cannot) and
    // the new file still stands, the rename replaces it instead.
    const DWORD before = replace ? GetFileAttributesW(target.c_str()) : INVALID_FILE_ATTRIBUTES;
    if (before != INVALID_FILE_ATTRIBUTES) {
        // Asked first: some implementations leave a file of their own
        // behind when the target cannot be moved.
        if (HeldByAnotherProgram(target)) {
            error = Reason(ERROR_SHARING_VIOLATION);
            return false;
        }
        if (::ReplaceFileW(target.c_str(), source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                           nullptr, nullptr)) {
            KeepAttributes(target, before);
            return true;
        }
        const DWORD code = GetLastError();
        if (IsInUse(code) || !Exists(source)) {
            error = ReplaceFailure(code, target);
            return false;
        }
    }
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExW(source.c_str(), target.c_str(), flags)) {
        KeepAttributes(target, before);
        return true;
    }
    error = ReplaceFailure(GetLastError(), target);
    return false;
}

void RemoveFile(const std::string& path) { DeleteFileW(SystemPath(path).c_str()); }

bool IsDirectory(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

unsigned long ProcessId() { return GetCurrentProcessId(); }

bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console, so an error stream sent to a file or a pipe gives
    // false.
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// The options dialog is a window of its own: no terminal is needed.
bool StandardStreamsAreTerminal() { return true; }

namespace {

bool Identify(const std::string& path, BY_HANDLE_FILE_INFORMATION& information) {
    HANDLE handle = CreateFileW(SystemPath(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const BOOL got = GetFileInformationByHandle(handle, &information);
    CloseHandle(handle);
    return got != 0;
}

}  // namespace

bool InspectFile(const std::string& path, FileFacts& facts, std::string& error) {
    facts = FileFacts{};
    facts.resolved = path;
    const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
        // A wildcard that matched nothing was left as it was typed: it names no file.
        const std::size_t last = path.find_last_of("\\/");
        if (code == ERROR_INVALID_NAME &&
            path.find_first_of("*?", last == std::string::npos ? 0 : last) != std::string::npos)
            return true;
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
    // The handle is null when the process was started without that stream. Pipes and consoles have
    // no file number to compare, so they stop here too.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK)
        return false;
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(handle, &information)) {
        if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
        identity.device = information.dwVolumeSerialNumber;
        identity.inode = std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow;
        // A serial number of 0 is taken as "not told", and FileIdentity then compares the file
        // numbers alone.
        identity.deviceKnown = identity.device != 0;
        return true;
    }
    // Looked up when needed: Windows XP has no such call, and the program runs there.
    using Query = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
    const auto query = reinterpret_cast<Query>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFileInformationByHandleEx")));
    FILE_ID_INFO id{};
    // `query` is null where the system lacks the call; the stream then counts as not identified.
    if (query == nullptr || !query(handle, FileIdInfo, &id, sizeof id)) return false;
    std::uint64_t low = 0;
    // The identifier has sixteen bytes and the first eight are used. On NTFS these hold the same
    // 64-bit file number that the branch above puts together from its two halves.
    std::memcpy(&low, id.FileId.Identifier, sizeof low);
    identity.device = id.VolumeSerialNumber;
    identity.inode = low;
    identity.deviceKnown = identity.device != 0;
    return true;
}

}  // namespace

bool IdentifyRegularFile(const std::string& path, FileIdentity& identity) {
    HANDLE handle = CreateFileW(SystemPath(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool identified = IdentifyHandle(handle, identity);
    CloseHandle(handle);
    return identified;
}

bool IdentifyStandardInput(FileIdentity& identity) {
    // The standard handle belongs to the process and must stay open, so it is not closed here as
    // the one opened by name is.
    return IdentifyHandle(GetStdHandle(STD_INPUT_HANDLE), identity);
}

bool IdentifyStandardOutput(FileIdentity& identity) {
    return IdentifyHandle(GetStdHandle(STD_OUTPUT_HANDLE), identity);
}

namespace {

// Whether the process of this id may still be running: only a process that
// is known to be gone (no such id, or ended) counts as dead.
bool ProcessMayBeAlive(unsigned long id) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

// The id in ".reviru-ID-N.tmp" (or "-sN"), 0 when the name is not of that form.
unsigned long OwnerOfTemporary(const std::wstring& name) {
    const std::wstring prefix = L".reviru-";
    if (name.rfind(prefix, 0) != 0 || name.size() < prefix.size() + 6 ||
        name.compare(name.size() - 4, 4, L".tmp") != 0)
        return 0;
    unsigned long id = 0;
    std::size_t at = prefix.size();
    for (; at < name.size() && name[at] >= L'0' && name[at] <= L'9'; ++at)
        id = id * 10 + static_cast<unsigned long>(name[at] - L'0');
    return at < name.size() && name[at] == L'-' ? id : 0;
}

// A process killed while it wrote leaves its temporary file: the next run
// that writes into the same folder removes those of processes that are gone.
// A temporary that is still open anywhere is never removed: it is opened
// for deletion without sharing, which fails while anyone holds it.
void RemoveStaleTemporaries(const std::string& directory) {
    static std::vector<std::string> swept;
    if (std::find(swept.begin(), swept.end(), directory) != swept.end()) return;
    swept.push_back(directory);
    std::wstring folder = SystemPath(directory);
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L".reviru-*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const unsigned long owner = OwnerOfTemporary(found.cFileName);
        // This process's own id on an old file: an earlier process had the
        // id, as ids are reused; this run's own temporaries are open.
        if (owner == 0 || (owner != ProcessId() && ProcessMayBeAlive(owner)) ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        HANDLE stale = CreateFileW((folder + found.cFileName).c_str(), DELETE, 0, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (stale != INVALID_HANDLE_VALUE) CloseHandle(stale);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

bool CreateTemporaryFile(const std::string& directory, std::string& path, RvFile& file,
                         std::string& error) {
    RemoveStaleTemporaries(directory);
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

// InspectFile leaves `ownedAsNew` true on this system, so there is never an owner to hand over and
// yes is the fitting answer.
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
    // The end of the file is set at the current position, so the pointer moves first. With 100
    // bytes held and 250 wanted, the file grows by 150.
    if (!SetFilePointerEx(target, end, nullptr, FILE_BEGIN) || !SetEndOfFile(target)) {
        error = Reason(GetLastError());
        LARGE_INTEGER back{};
        back.QuadPart = static_cast<LONGLONG>(held);
        // If growing failed, the end goes back to the old length and `touched` stays false.
        if (SetFilePointerEx(target, back, nullptr, FILE_BEGIN)) SetEndOfFile(target);
        return false;
    }
    // The file is longer from here on, so a later failure no longer leaves it as it was.
    touched = true;
    // The pointer stands at the new end; without this step the copy would be written behind it.
    return Rewind(target, error);
}

}  // namespace

bool OverwriteInPlace(const FileFacts& facts, RvFile source, std::uint64_t size, bool& touched,
                      std::string& error) {
    touched = false;
    // No sharing: a second writer (or reader) waits its turn by failing.
    HANDLE target = CreateFileW(SystemPath(facts.resolved).c_str(), GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH) return ".";
    std::string directory = Narrowed(buffer, length);
    while (!directory.empty() && (directory.back() == '\\' || directory.back() == '/'))
        directory.pop_back();
    return directory;
}

namespace {

// The id in "reviru-ID-N", 0 when the name is not of that form.
unsigned long OwnerOfPrivateFolder(const std::wstring& name) {
    const std::wstring prefix = L"reviru-";
    if (name.rfind(prefix, 0) != 0) return 0;
    unsigned long id = 0;
    std::size_t at = prefix.size();
    for (; at < name.size() && name[at] >= L'0' && name[at] <= L'9'; ++at)
        id = id * 10 + static_cast<unsigned long>(name[at] - L'0');
    return at > prefix.size() && at + 1 < name.size() && name[at] == L'-' ? id : 0;
}

// The files directly in `folder` (a module's copy and its profile), then the
// folder; a file still loaded or open stays, and so does the folder then.
void RemoveFolderOfFiles(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                DeleteFileW((folder + L"\\" + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

// The private folders of runs that were killed: removed by the next run that
// makes one, once per run, when their process is gone.
void RemoveStalePrivateFolders() {
    static bool swept = false;
    if (swept) return;
    swept = true;
    const std::wstring temporary = SystemPath(TemporaryDirectory()) + L"\\";
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((temporary + L"reviru-*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const unsigned long owner = OwnerOfPrivateFolder(found.cFileName);
        // Before this run made its own, a folder of its id is an earlier one's.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && owner != 0 &&
            (owner == ProcessId() || !ProcessMayBeAlive(owner)))
            RemoveFolderOfFiles(temporary + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

bool CreatePrivateDirectory(std::string& path, std::string& error) {
    RemoveStalePrivateFolders();
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = TemporaryDirectory() + "\\reviru-" + std::to_string(ProcessId()) + "-" +
               std::to_string(++counter);
        if (CreateDirectoryW(SystemPath(path).c_str(), nullptr)) return true;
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
    const std::wstring name = SystemPath(path);
    if (directory)
        RemoveDirectoryW(name.c_str());
    else
        DeleteFileW(name.c_str());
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
    // No destructor deletes the section, since a handler may hold it until the process ends.
    HandlerLock() { InitializeCriticalSection(&section); }
    CRITICAL_SECTION section;
};
HandlerLock& TheHandlerLock() {
    static HandlerLock lock;
    return lock;
}

// Returning FALSE lets the default handler end the process.
BOOL WINAPI OnControl(DWORD) {
    // Waits here while the main thread is inside an InterruptsHeld scope, so the clean-up sees
    // each file either made and remembered or not yet made.
    EnterCriticalSection(&TheHandlerLock().section);
    if (interruptCleanup != nullptr) interruptCleanup();
    return FALSE;
}

// Runs on the writing thread. A critical section lets its owner enter again, so this works inside
// an InterruptsHeld scope too. If OnControl came first, this call waits until the process ends, so
// the clean-up does not run twice.
void EndAsBrokenPipe() {
    EnterCriticalSection(&TheHandlerLock().section);
    if (interruptCleanup != nullptr) interruptCleanup();
    ExitProcess(141);
}

}  // namespace

void OnInterrupt(void (*cleanup)()) {
    // Builds the lock on the main thread before a handler can run, so the handler thread finds it
    // ready.
    TheHandlerLock();
    interruptCleanup = cleanup;
    SetConsoleCtrlHandler(OnControl, TRUE);
}

// Entries by the same thread are counted, so scopes may nest, and the handler gets in only after
// the outermost one ends.
InterruptsHeld::InterruptsHeld() : saved_{} { EnterCriticalSection(&TheHandlerLock().section); }
InterruptsHeld::~InterruptsHeld() { LeaveCriticalSection(&TheHandlerLock().section); }

RvMemory AllocateBlock(std::uint32_t bytes) {
    return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
}
// A movable block has an address only while it is locked, so each lock needs its own unlock and
// the pointer must not be used afterwards.
void* LockBlock(RvMemory block) { return GlobalLock(block); }
void UnlockBlock(RvMemory block) { GlobalUnlock(block); }
void FreeBlock(RvMemory block) { GlobalFree(block); }

RvPalette CreatePalette(const std::vector<bmp::Rgb>& colours) {
    // LOGPALETTE already contains one entry, so the buffer has room for one more than needed: 256
    // colours take 8 + 1024 = 1032 bytes. An empty list therefore still gives a whole structure.
    std::vector<unsigned char> storage(sizeof(LOGPALETTE) + colours.size() * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(storage.data());
    logical->palVersion = 0x300;
    // The count field has 16 bits, so a palette can hold at most 65535 colours.
    logical->palNumEntries = static_cast<WORD>(colours.size());
    PALETTEENTRY* entries = logical->palPalEntry;
    for (std::size_t i = 0; i < colours.size(); ++i)
        entries[i] = {colours[i].red, colours[i].green, colours[i].blue, 0};
    // The leading :: picks the GDI function; without it the name would refer to this function in
    // the host namespace.
    return ::CreatePalette(logical);
}

std::vector<bmp::Rgb> PaletteColours(RvPalette palette) {
    // For a palette GetObjectA writes a 16-bit count, so the variable must be a WORD.
    WORD count = 0;
    if (palette == nullptr || GetObjectA(palette, sizeof count, &count) == 0) return {};
    std::vector<PALETTEENTRY> entries(count);
    // Cut to the number of entries really copied; a failed call returns 0 and leads to an empty
    // list.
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
