// reviru: converts PNG files to BMP and back through the PNG format module,
// calling it the way an image application does.
#include <cstdio>
#include <string>

#include "commands/commands.h"
#include "module/module_api.h"

namespace {

void PrintUsage() {
    std::printf(
        "usage: reviru [--module PATH] COMMAND [ARGUMENTS]\n"
        "\n"
        "Converts PNG files to BMP and back with the PNG format module, which it\n"
        "loads from PATH or from its own folder.\n"
        "\n"
        "commands:\n");
    for (const host::Command& command : host::Commands())
        std::printf("  %-8s %s\n", command.name, command.summary);
    std::printf(
        "\n"
        "'reviru COMMAND --help' says more about each. Exit status: 0 when every\n"
        "file was converted, 1 when one failed, 2 for a usage error.\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string modulePath = DefaultModulePath();
    std::size_t next = 0;
    if (next < arguments.size() && arguments[next] == "--module") {
        if (next + 1 == arguments.size()) {
            host::Complain("--module needs a path (try 'reviru --help')");
            return 2;
        }
        modulePath = arguments[next + 1];
        next += 2;
    }
    if (next == arguments.size()) {
        PrintUsage();
        return 2;
    }
    const std::string name = arguments[next++];
    if (name == "--help" || name == "-h" || name == "help") {
        const host::Command* about =
            next < arguments.size() ? host::FindCommand(arguments[next]) : nullptr;
        if (about != nullptr)
            std::printf("%s\n", about->help);
        else
            PrintUsage();
        return 0;
    }
    const host::Command* command = host::FindCommand(name);
    if (command == nullptr) {
        host::Complain("unknown command '" + name + "' (try 'reviru --help')");
        return 2;
    }
    const host::Arguments rest(arguments.begin() + static_cast<std::ptrdiff_t>(next),
                               arguments.end());
    for (const std::string& argument : rest) {
        if (argument == "--help" || argument == "-h") {
            std::printf("%s\n", command->help);
            return 0;
        }
    }
    ModuleApi api;
    std::string error;
    if (!LoadModule(modulePath, api, error)) {
        host::Complain(error);
        return 1;
    }
    return command->run(api, rest);
}
