// The benchmarks' files on POSIX systems, and the profile they write.
#include "bench_support.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/profile.h"
#include "platform/strings.h"
#include "plugin/save_settings.h"
#include "resources/resource_ids.h"

namespace bench {

namespace {

// Built on the first call, so code that runs during static initialisation also finds a constructed
// string. It stays empty until SetCorpusDirectory is called.
std::string& Corpus() {
    static std::string directory;
    return directory;
}

// A handle that fstat refuses, such as -1 from a failed open, gives 0 and so looks like an empty
// file.
std::uint64_t SizeOf(RvFile handle) {
    struct stat status {};
    return ::fstat(static_cast<int>(handle), &status) == 0 ? std::uint64_t(status.st_size) : 0;
}

bool WriteSetting(unsigned keyId, int value) {
    char section[kProfileTextSize];
    char key[kProfileTextSize];
    platform::LoadModuleString(IDS_SECTION_PNG, section, sizeof section);
    platform::LoadModuleString(keyId, key, sizeof key);
    return platform::WriteProfileValue(section, key, std::to_string(value).c_str(), profilePath);
}

}  // namespace

const std::string& CorpusDirectory() { return Corpus(); }

void SetCorpusDirectory(const std::string& directory) { Corpus() = directory; }

// An existing file that this process may not read also gives the empty string, since access is
// asked for R_OK.
std::string CorpusImage(const std::string& name) {
    const std::string path = Corpus() + "/" + name;
    return ::access(path.c_str(), R_OK) == 0 ? path : std::string();
}

InputFile::InputFile(const std::string& path) : handle_(::open(path.c_str(), O_RDONLY)) {}

InputFile::~InputFile() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::uint64_t InputFile::Size() const { return SizeOf(handle_); }

OutputFile::OutputFile() : handle_(::memfd_create("reviru-bench", MFD_CLOEXEC)) {}

OutputFile::~OutputFile() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

// Truncating does not move the file offset. Without the seek the next write would start at the old
// end and leave a gap of zeros before it.
void OutputFile::Rewind() {
    if (::ftruncate(static_cast<int>(handle_), 0) != 0) return;
    ::lseek(static_cast<int>(handle_), 0, SEEK_SET);
}

std::uint64_t OutputFile::Size() const { return SizeOf(handle_); }

bool UseSaveOptions(int quality, int interlace) {
    // The place the save itself reads from: beside the module's own file,
    // which for this program is the program.
    locateProfile();
    // The first result is kept and tested last, so that && cannot skip the interlace write when
    // the quality write failed.
    const bool qualityWritten = WriteSetting(IDS_KEY_QUALITY, quality);
    return WriteSetting(IDS_KEY_INTERLACE, interlace) && qualityWritten;
}

}  // namespace bench
