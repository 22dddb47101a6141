// reviru: converts PNG files to BMP and back through the PNG format module,
// calling it the way an image application does.
#include <cstdio>
#include <cstring>
#include <string>

#include "module_api.h"

namespace {

void PrintUsage() {
    std::puts(
        "usage: reviru [--module PATH] COMMAND\n"
        "\n"
        "commands:\n"
        "  caps    print the module's capability record");
}

// The 44 capability bytes, in hexadecimal, and what they say.
int PrintCapabilities(const ModuleApi& api) {
    unsigned char record[44] = {};
    api.getCap(record);
    for (unsigned char byte : record) std::printf("%02X ", byte);
    std::printf("\nformat %s, module %s\n", reinterpret_cast<const char*>(record),
                reinterpret_cast<const char*>(record + 24));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string modulePath = DefaultModulePath();
    int arg = 1;
    if (arg + 1 < argc && std::strcmp(argv[arg], "--module") == 0) {
        modulePath = argv[arg + 1];
        arg += 2;
    }
    if (arg >= argc || std::strcmp(argv[arg], "--help") == 0) {
        PrintUsage();
        return arg >= argc ? 2 : 0;
    }
    ModuleApi api;
    std::string error;
    if (!LoadModule(modulePath, api, error)) {
        std::fprintf(stderr, "reviru: %s\n", error.c_str());
        return 1;
    }
    if (std::strcmp(argv[arg], "caps") == 0) return PrintCapabilities(api);
    std::fprintf(stderr, "reviru: unknown command '%s' (try --help)\n", argv[arg]);
    return 2;
}
