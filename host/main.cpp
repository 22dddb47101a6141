// reviru: converts PNG files to BMP and back through the PNG format module,
// calling it the way an image application does.
#include <cstdio>
#include <new>
#include <string>

#include "commands/commands.h"
#include "files/temporaries.h"
#include "module/module_api.h"
#include "platform/host_platform.h"

namespace {

void PrintUsage() {
    std::printf(
        "usage: reviru [--module PATH] [-q|-v] COMMAND [OPTIONS] [--] [FILES]\n"
        "       reviru --version | --help | COMMAND --help\n"
        "\n"
        "Converts PNG files to BMP and back with the PNG format module, which it\n"
        "loads from PATH or from its own folder.\n"
        "\n"
        "commands:\n");
    // The list comes from host::Commands(), so a new entry there shows up without a change here.
    // Names longer than eight characters would push their summaries out of line.
    for (const host::Command& command : host::Commands())
        std::printf("  %-8s %s\n", command.name, command.summary);
    // The limit of 21844 pixels follows from bitmap rows being padded to a multiple of four bytes:
    // 21844 x 3 = 65532 fits as it is, while 21845 x 3 = 65535 is padded to 65536, one too many.
    // This text is a format string, so a percent sign in it must be doubled.
    std::printf(
        "\n"
        "options of every command:\n"
        "  -q, --quiet    say nothing but errors and warnings\n"
        "  -v, --verbose  say more (on standard error)\n"
        "  -h, --help     the command's own help\n"
        "  --             the arguments after it are files, even those starting with -\n"
        "  -              as a file: standard input or standard output\n"
        "\n"
        "A conversion keeps the pixels, the palette and the resolution. Going to\n"
        "BMP, alpha channels and tRNS transparency are dropped, 16-bit samples\n"
        "become 8 bits, and colour profiles, gamma and text are not kept. The\n"
        "module takes at most 32767 x 32767 pixels and bitmap rows of 65535\n"
        "bytes: at most 21844 pixels wide in 24-bit colour.\n"
        "\n"
        "exit status:\n"
        "  0    every file was converted (or described)\n"
        "  1    a file failed (each gets one line on standard error)\n"
        "  2    a usage error: nothing was done\n"
        "  130  interrupted (Ctrl-C), 143 told to end, 129 hung up: no temporary\n"
        "       file is left\n"
        "  141  the reader of standard output went away (as in | head)\n");
}

}  // namespace

// Options before the command name are handled here; the arguments after it go to the command
// unread, and its result is the exit status.
int main(int argc, char** argv) {
    host::RemoveTemporariesOnInterrupt();
    const std::vector<std::string> arguments = host::ProgramArguments(argc, argv);
    host::Session session;
    session.modulePath = DefaultModulePath();
    std::size_t next = 0;
    // A lone "-" is no option and ends the loop, as does the first argument without a leading
    // dash.
    for (; next < arguments.size() && arguments[next].size() > 1 && arguments[next][0] == '-';
         ++next) {
        const std::string& a = arguments[next];
        if (a == "--module" || a.rfind("--module=", 0) == 0) {
            if (a != "--module") {
                // Nine is the length of "--module=", so "--module=x" gives "x".
                session.modulePath = a.substr(9);
            } else if (next + 1 < arguments.size()) {
                // The step past the value keeps the loop from reading the path as an option or a
                // command.
                session.modulePath = arguments[++next];
            } else {
                return host::UsageError("", "--module needs a path");
            }
        } else if (a == "--quiet") {
            session.verbosity = 0;
        } else if (a == "--verbose") {
            session.verbosity = 2;
        } else if (a.find_first_not_of("qv", 1) == std::string::npos) {  // -q, -v, -qv
            // The last letter wins: -qv sets 0, then 2.
            for (std::size_t i = 1; i < a.size(); ++i) session.verbosity = a[i] == 'q' ? 0 : 2;
        } else if (a == "--version") {
            std::printf("reviru %s, the command-line host of the PNG format module\n",
                        REVIRU_VERSION);
            return host::kSucceeded;
        } else if (a == "--help" || a == "-h") {
            // A name that FindCommand does not know falls back to the general usage, still with
            // success.
            const host::Command* about =
                next + 1 < arguments.size() ? host::FindCommand(arguments[next + 1]) : nullptr;
            if (about != nullptr)
                std::printf("%s\n", about->help);
            else
                PrintUsage();
            return host::kSucceeded;
        } else {
            // Only the part before "=" is shown: "--foo=1" is reported as "--foo". Without "=",
            // find gives npos and substr keeps the whole argument.
            return host::UsageError("", "unknown option '" + a.substr(0, a.find('=')) + "'");
        }
    }
    if (next == arguments.size()) return host::UsageError("", "no command given");
    const std::string name = arguments[next++];
    if (name == "help") {
        const host::Command* about =
            next < arguments.size() ? host::FindCommand(arguments[next]) : nullptr;
        if (about != nullptr)
            std::printf("%s\n", about->help);
        else
            PrintUsage();
        return host::kSucceeded;
    }
    const host::Command* command = host::FindCommand(name);
    if (command == nullptr) return host::UsageError("", "unknown command '" + name + "'");
    const host::Arguments rest(arguments.begin() + static_cast<std::ptrdiff_t>(next),
                               arguments.end());
    // Catching the exception here makes the stack unwind before the message, so a SafeOutput still
    // open in the command discards its temporary file. For an uncaught exception C++ does not
    // promise that destructors run.
    try {
        return command->run(session, rest);
    } catch (const std::bad_alloc&) {
        host::Complain("out of memory");
        return host::kFailed;
    }
}
