// The sanitizer build's library loaded as a host loads it (dlopen, no module
// code linked into the program), a file decoded and saved through it, and the
// leak checker run over the whole process: it must be able to walk every
// thread and find nothing. Built only with AddressSanitizer, whose leak
// checker this runs. Arguments: the library, a PNG file, a file to write.
#include <dlfcn.h>
#include <fcntl.h>
#include <sanitizer/lsan_interface.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "reviru32.h"

namespace {

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) std::fprintf(stderr, "the module has no %s\n", name);
    return function != nullptr;
}

struct Exports {
    decltype(&fioReadHeader) readHeader = nullptr;
    decltype(&fioReadDIBImg) readDib = nullptr;
    decltype(&fioSaveHeader) saveHeader = nullptr;
    decltype(&fioSaveDIBImg) saveDib = nullptr;
    decltype(&rvDeletePalette) deletePalette = nullptr;
};

// Decodes `input` and saves it as `output`; true when both succeed.
bool RoundTrip(const Exports& module, const char* input, const char* output) {
    const int in = ::open(input, O_RDONLY);
    const int out = ::open(output, O_RDWR | O_CREAT | O_TRUNC, 0600);
    bool done = false;
    ImageHeader header{};
    if (in >= 0 && out >= 0 && module.readHeader(in, &header, 1) == 1) {
        std::vector<std::uint8_t> pixels(std::size_t{header.bytesPerLine} *
                                         static_cast<std::size_t>(header.height));
        ImageBuffer buffer{};
        buffer.storage = storagePointer;
        buffer.bits = pixels.data();
        done = module.readDib(in, &buffer, 0) == 1 && module.saveHeader(0, &header, 1, 0) == 1 &&
               module.saveDib(out, &buffer, 0) == 1;
        module.deletePalette(header.palette);
    }
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    return done;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    void* library = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], ::dlerror());
        return 1;
    }
    Exports module;
    if (!Find(library, "fioReadHeader", module.readHeader) ||
        !Find(library, "fioReadDIBImg", module.readDib) ||
        !Find(library, "fioSaveHeader", module.saveHeader) ||
        !Find(library, "fioSaveDIBImg", module.saveDib) ||
        !Find(library, "rvDeletePalette", module.deletePalette))
        return 1;
    const bool done = RoundTrip(module, argv[2], argv[3]);
    ::unlink(argv[3]);
    if (!done) {
        std::fprintf(stderr, "the decode or the save of %s failed\n", argv[2]);
        return 1;
    }
    // With the library still loaded, as a host keeps it.
    if (__lsan_do_recoverable_leak_check() != 0) return 1;
    ::dlclose(library);
    return 0;
}
