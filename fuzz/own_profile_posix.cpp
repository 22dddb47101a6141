// fuzz_roundtrip writes the save options into the profile beside the program
// before each save. Processes of one parallel run (-fork, -jobs, -workers)
// start the same program, so they would share that file and race on it.
// Each process therefore runs from a hard link of its own, in a folder named
// after its process id, and the profile beside that link is its alone. The
// link, the profile and the folder are removed when the process ends.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string ProgramPath() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    return std::string(path, static_cast<std::size_t>(length));
}

std::string OwnFolder;
std::string OwnLink;

void RemoveOwnFolder() {
    ::unlink((OwnFolder + "/RUZEDA.INI").c_str());
    ::unlink(OwnLink.c_str());
    ::rmdir(OwnFolder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** argv) {
    std::string program = ProgramPath();
    if (program.empty()) return 0;
    const std::size_t slash = program.rfind('/');
    const std::string name = program.substr(slash + 1);
    const std::string parent = program.substr(0, slash);
    // Running from the link already: the exec below keeps the process id.
    const std::string mark = ".profiles/" + std::to_string(::getpid());
    if (parent.size() > mark.size() + 1 &&
        parent.compare(parent.size() - mark.size(), mark.size(), mark) == 0) {
        OwnFolder = parent;
        OwnLink = program;
        std::atexit(RemoveOwnFolder);
        return 0;
    }
    const std::string profiles = program + ".profiles";
    const std::string folder = profiles + "/" + std::to_string(::getpid());
    ::mkdir(profiles.c_str(), 0755);
    ::mkdir(folder.c_str(), 0755);
    const std::string link = folder + "/" + name;
    ::unlink(link.c_str());
    if (::link(program.c_str(), link.c_str()) == 0) {
        // argv[0] stays as it was: the children of a -fork run start the
        // original program, and each of them takes a folder of its own.
        ::execv(link.c_str(), *argv);
        ::unlink(link.c_str());
    }
    ::rmdir(folder.c_str());
    std::fprintf(stderr,
                 "fuzz_roundtrip: no folder of its own (%s); the profile beside the "
                 "program is shared with parallel processes\n",
                 folder.c_str());
    return 0;
}
