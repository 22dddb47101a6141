// One way of reading options for every command: "-x" and "--name" flags,
// "--name VALUE" or "--name=VALUE", short flags in one word ("-qv", "-qo DIR"),
// an option with a value given once only, "--" ends the options, "-" alone is an
// operand (standard input or output). -q, -v and -h/--help are understood
// everywhere. An unknown option is a usage error, said the same way by all.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "commands/commands.h"

namespace host {

struct OptionSpec {
    const char* name;       // "--output"
    const char* shortName;  // "-o", or null
    bool takesValue;
};

struct ParsedArguments {
    std::map<std::string, std::string> values;  // by long name; "" for a flag
    std::vector<std::string> operands;
    bool help = false;
    bool Has(const char* name) const { return values.count(name) != 0; }
};

// Reads `arguments` for `command` (shown in messages; "" for reviru itself).
// Returns 0, or the usage status after saying what is wrong. -q and -v set
// the session's verbosity.
int ParseArguments(const std::string& command, const std::vector<OptionSpec>& accepted,
                   const Arguments& arguments, Session& session, ParsedArguments& parsed);

}  // namespace host
