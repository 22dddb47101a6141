// The subcommands of reviru. Each takes the arguments after its name and
// returns the exit status: 0 when every file went through, 1 when one failed
// (with one line on standard error for each), 2 for a usage error.
#pragma once

#include <string>
#include <vector>

#include "module/module_api.h"

namespace host {

using Arguments = std::vector<std::string>;

struct Command {
    const char* name;
    const char* summary;  // one line for reviru --help
    const char* help;     // the command's own --help
    int (*run)(const ModuleApi& api, const Arguments& arguments);
};

const std::vector<Command>& Commands();
const Command* FindCommand(const std::string& name);

// "reviru: " and the message, on standard error.
void Complain(const std::string& message);

}  // namespace host
