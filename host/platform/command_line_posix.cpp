// The command line and the text streams on POSIX: the shell has expanded
// the arguments already, and names are bytes (UTF-8 by convention).
#include "platform/host_platform.h"

namespace host {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void WriteText(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace host
