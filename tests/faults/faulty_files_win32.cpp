// Windows: the module's code is linked into the test program, which calls the
// system's file functions through its import table. The entries of the
// functions the module uses are pointed at stand-ins that pass every call on,
// but for the one they are told to fail.
#include <windows.h>

#include <cstring>

#include "faulty_files_detail.h"

namespace {

using faulty_files::Call;
using faulty_files::Fault;

decltype(&::_lwrite) realLwrite = nullptr;
decltype(&::_lread) realLread = nullptr;
decltype(&::_llseek) realLlseek = nullptr;
decltype(&::WriteFile) realWriteFile = nullptr;
decltype(&::ReadFile) realReadFile = nullptr;
decltype(&::SetFilePointer) realSetFilePointer = nullptr;

// HFILE is an int, so it is widened with its sign to pointer size before Hit compares it with the
// armed handle.
RvFile FromHfile(HFILE file) { return reinterpret_cast<RvFile>(static_cast<INT_PTR>(file)); }

// The count a transfer moves under `fault`; false when it is to fail outright.
bool FaultedCount(Fault fault, DWORD count, DWORD* moved) {
    // Half is rounded down, so 5 bytes become 2. A single byte stays 1, since halving it would
    // turn Short into Zero.
    if (fault == Fault::Short) *moved = count > 1 ? count / 2 : count;
    if (fault == Fault::Zero) *moved = 0;
    // For Once and FromThenOn `*moved` is left as it was; the callers return their error before
    // they use it.
    return fault == Fault::Short || fault == Fault::Zero;
}

UINT WINAPI Lwrite(HFILE file, LPCCH bytes, UINT count) {
    Fault fault;
    if (!faulty_files::Hit(FromHfile(file), Call::Write, &fault))
        return realLwrite(file, bytes, count);
    DWORD moved = 0;
    if (!FaultedCount(fault, count, &moved)) return static_cast<UINT>(HFILE_ERROR);
    // A count of zero is answered here without the real call, so the file and its position stay
    // untouched.
    return moved == 0 ? 0 : realLwrite(file, bytes, moved);
}

UINT WINAPI Lread(HFILE file, LPVOID bytes, UINT count) {
    Fault fault;
    if (!faulty_files::Hit(FromHfile(file), Call::Read, &fault))
        return realLread(file, bytes, count);
    DWORD moved = 0;
    if (!FaultedCount(fault, count, &moved)) return static_cast<UINT>(HFILE_ERROR);
    return moved == 0 ? 0 : realLread(file, bytes, moved);
}

LONG WINAPI Llseek(HFILE file, LONG offset, int origin) {
    Fault fault;
    if (faulty_files::Hit(FromHfile(file), Call::Seek, &fault)) return HFILE_ERROR;
    return realLlseek(file, offset, origin);
}

BOOL WINAPI WriteFileStandIn(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD done,
                             LPOVERLAPPED overlapped) {
    Fault fault;
    if (!faulty_files::Hit(file, Call::Write, &fault))
        return realWriteFile(file, bytes, count, done, overlapped);
    DWORD moved = 0;
    // Cleared first, so that the failing and the zero-byte paths both report no bytes; on a short
    // transfer the real call stores the smaller count. The pointer may be null, as overlapped
    // callers are allowed to pass none.
    if (done != nullptr) *done = 0;
    if (!FaultedCount(fault, count, &moved)) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return moved == 0 ? TRUE : realWriteFile(file, bytes, moved, done, overlapped);
}

BOOL WINAPI ReadFileStandIn(HANDLE file, LPVOID bytes, DWORD count, LPDWORD done,
                            LPOVERLAPPED overlapped) {
    Fault fault;
    if (!faulty_files::Hit(file, Call::Read, &fault))
        return realReadFile(file, bytes, count, done, overlapped);
    DWORD moved = 0;
    if (done != nullptr) *done = 0;
    if (!FaultedCount(fault, count, &moved)) {
        SetLastError(ERROR_READ_FAULT);
        return FALSE;
    }
    return moved == 0 ? TRUE : realReadFile(file, bytes, moved, done, overlapped);
}

DWORD WINAPI SetFilePointerStandIn(HANDLE file, LONG distance, PLONG high, DWORD method) {
    Fault fault;
    if (faulty_files::Hit(file, Call::Seek, &fault)) {
        // INVALID_SET_FILE_POINTER can also be the low half of a valid position in a large file,
        // so a caller may need the last error to recognise the failure.
        SetLastError(ERROR_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    return realSetFilePointer(file, distance, high, method);
}

// Points the program's import entry that holds `real` at `standIn`.
void Redirect(void* real, void* standIn) {
    // The offsets in the headers count from the load address of the executable. Only its own
    // import table is walked, so calls made from inside other DLLs keep going to the system.
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return;
    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        // Once the program is loaded, this array holds the addresses of the imported functions and
        // ends with a zero entry. Comparing addresses finds the function whatever library name it
        // was imported under.
        for (auto* entry = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
             entry->u1.Function != 0; ++entry) {
            if (reinterpret_cast<void*>(entry->u1.Function) != real) continue;
            DWORD protection = 0;
            // The page of the table may be read-only, so it is opened for this one store and then
            // given its former protection. The loop goes on afterwards, so a second entry with the
            // same address is redirected as well.
            VirtualProtect(&entry->u1.Function, sizeof entry->u1.Function, PAGE_READWRITE,
                           &protection);
            entry->u1.Function = reinterpret_cast<ULONG_PTR>(standIn);
            VirtualProtect(&entry->u1.Function, sizeof entry->u1.Function, protection, &protection);
        }
    }
}

template <typename Function>
bool Take(const char* name, Function* real, Function standIn) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    *real = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(kernel, name)));
    if (*real == nullptr) return false;
    Redirect(reinterpret_cast<void*>(*real), reinterpret_cast<void*>(standIn));
    return true;
}

}  // namespace

namespace faulty_files {

bool Intercept() {
    static const bool inPlace = Take("_lwrite", &realLwrite, &Lwrite) &&
                                Take("_lread", &realLread, &Lread) &&
                                Take("_llseek", &realLlseek, &Llseek) &&
                                Take("WriteFile", &realWriteFile, &WriteFileStandIn) &&
                                Take("ReadFile", &realReadFile, &ReadFileStandIn) &&
                                Take("SetFilePointer", &realSetFilePointer, &SetFilePointerStandIn);
    return inPlace;
}

}  // namespace faulty_files
