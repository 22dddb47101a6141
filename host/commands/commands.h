// The subcommands of reviru. Each takes the arguments after its name and
// returns the exit status: 0 when every file went through, 1 when one failed
// (with one line on standard error for each), 2 for a usage error (nothing
// done), 130 and 143 when interrupted (as the shell reports a signal).
#pragma once

#include <string>
#include <vector>

#include "module/module_api.h"

namespace host {

using Arguments = std::vector<std::string>;

constexpr int kSucceeded = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// What the run was given before the command: where the module lies and how
// much to say (0 with -q, 1 by default, 2 with -v).
struct Session {
    std::string modulePath;
    int verbosity = 1;
};

struct Command {
    const char* name;
    const char* summary;  // one line for reviru --help
    const char* help;     // the command's own --help
    int (*run)(Session& session, const Arguments& arguments);
};

const std::vector<Command>& Commands();
const Command* FindCommand(const std::string& name);

// "reviru: " and the message, on standard error.
void Complain(const std::string& message);

// A usage error: the message and where to find help, status 2.
int UsageError(const std::string& command, const std::string& message);

}  // namespace host
