#include "commands/arguments.h"

namespace host {

namespace {

const OptionSpec kCommon[] = {
    {"--quiet", "-q", false},
    {"--verbose", "-v", false},
    {"--help", "-h", false},
};

const OptionSpec* Find(const std::vector<OptionSpec>& accepted, const std::string& name) {
    for (const OptionSpec& spec : kCommon)
        if (name == spec.name || (spec.shortName != nullptr && name == spec.shortName))
            return &spec;
    for (const OptionSpec& spec : accepted)
        if (name == spec.name || (spec.shortName != nullptr && name == spec.shortName))
            return &spec;
    return nullptr;
}

}  // namespace

int ParseArguments(const std::string& command, const std::vector<OptionSpec>& accepted,
                   const Arguments& arguments, Session& session, ParsedArguments& parsed) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            parsed.operands.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = a.rfind("--", 0) == 0 ? a.find('=') : std::string::npos;
        const std::string name = a.substr(0, equals);
        const OptionSpec* spec = Find(accepted, name);
        if (spec == nullptr) return UsageError(command, "unknown option '" + name + "'");
        std::string value;
        if (spec->takesValue) {
            if (equals != std::string::npos) {
                value = a.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                return UsageError(command, name + " needs a value");
            }
        } else if (equals != std::string::npos) {
            return UsageError(command, name + " takes no value");
        }
        const std::string key = spec->name;
        if (key == "--quiet") session.verbosity = 0;
        if (key == "--verbose") session.verbosity = 2;
        if (key == "--help") parsed.help = true;
        parsed.values[key] = value;
    }
    return 0;
}

}  // namespace host
