// POSIX: file descriptors, an in-memory scratch file, the portable layer's
// palettes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "encode_bench_host.h"

namespace encode_bench {

RvFile OpenForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY); }

void CloseFile(RvFile file) { ::close(static_cast<int>(file)); }

bool IsValid(RvFile file) { return file >= 0; }

// The memory file has no name in any folder, so closing its last descriptor is all the removal it
// needs.
RvFile CreateScratchFile() { return ::memfd_create("reviru-encode-bench", MFD_CLOEXEC); }

void Rewind(RvFile file) {
    // Truncating leaves the file offset where the last save ended; without the seek the next save
    // would start there and leave a gap of zeros in front.
    if (::ftruncate(static_cast<int>(file), 0) == 0) ::lseek(static_cast<int>(file), 0, SEEK_SET);
}

Bytes Contents(RvFile file) {
    struct stat status {};
    if (::fstat(static_cast<int>(file), &status) != 0) return {};
    Bytes bytes(static_cast<std::size_t>(status.st_size));
    // Reading at an explicit offset leaves the file position alone. A failed or short read gives
    // the same empty result as an empty file.
    if (::pread(static_cast<int>(file), bytes.data(), bytes.size(), 0) !=
        static_cast<ssize_t>(bytes.size()))
        return {};
    return bytes;
}

RvPalette MakePalette(const Bytes& rgb) {
    std::vector<RvPaletteEntry> entries;
    // An incomplete triple at the end is dropped: 7 bytes give entries at 0 and 3, then 6 + 2 < 7
    // fails.
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        entries.push_back({rgb[i], rgb[i + 1], rgb[i + 2], 0});
    return rvCreatePalette(entries.data(), static_cast<std::uint32_t>(entries.size()));
}

void DeletePalette(RvPalette palette) { rvDeletePalette(palette); }

std::vector<std::string> PngFilesIn(const std::string& directory) {
    std::vector<std::string> names;
    DIR* folder = ::opendir(directory.c_str());
    if (folder == nullptr) return names;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        // The match is case-sensitive, and a file named just ".png" is left out.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) names.push_back(name);
    }
    ::closedir(folder);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace encode_bench
