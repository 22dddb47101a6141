// Windows: Win32 file handles, a temporary file deleted on close, GDI palettes.
#include <windows.h>

#include <algorithm>

#include "encode_bench_host.h"
#include "platform/module_instance.h"

namespace {

// The program carries the module's resources and is the module: it gets no
// DllMain call, so it names itself.
const bool instanceSet = [] {
    // A null name asks for the handle of the running executable. The call happens while statics
    // are initialised, before main.
    platform::KeepModuleInstance(GetModuleHandleA(nullptr));
    return true;
}();

}  // namespace

namespace encode_bench {

RvFile OpenForReading(const std::string& path) {
    // Other readers may share the file, writers may not. Failure gives INVALID_HANDLE_VALUE rather
    // than null, which is what IsValid tests.
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void CloseFile(RvFile file) { CloseHandle(file); }

bool IsValid(RvFile file) { return file != INVALID_HANDLE_VALUE; }

RvFile CreateScratchFile() {
    char folder[MAX_PATH + 1] = {};
    char path[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, folder);
    // With 0 as its number this call picks an unused name and creates the file, so the open below
    // replaces an existing empty one.
    GetTempFileNameA(folder, "rve", 0, path);
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

void Rewind(RvFile file) {
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    // Cuts the file at the current position, so the move to the start must come first. Without the
    // cut, a shorter save would keep the tail of a longer one and Contents would return both.
    SetEndOfFile(file);
}

Bytes Contents(RvFile file) {
    const DWORD size = GetFileSize(file, nullptr);
    Bytes bytes(size);
    // A move of 0 bytes only reports the position, which is put back after the read.
    const DWORD position = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    DWORD done = 0;
    if (size != 0 && (!ReadFile(file, bytes.data(), size, &done, nullptr) || done != size))
        bytes.clear();
    SetFilePointer(file, static_cast<LONG>(position), nullptr, FILE_BEGIN);
    return bytes;
}

RvPalette MakePalette(const Bytes& rgb) {
    const std::size_t count = rgb.size() / 3;
    // LOGPALETTE already includes one entry, so 2 colours take 8 + 8 bytes, one entry to spare.
    std::vector<unsigned char> storage(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(storage.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(count);
    for (std::size_t i = 0; i < count; ++i)
        logical->palPalEntry[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 0};
    return CreatePalette(logical);
}

void DeletePalette(RvPalette palette) { DeleteObject(palette); }

std::vector<std::string> PngFilesIn(const std::string& directory) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((directory + "\\*.png").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    // The search has already filled in the first match, hence the test at the end. Names come
    // without their folder.
    do names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace encode_bench
