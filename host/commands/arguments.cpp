/*
 * Turns a command's words into option values and operands by one left-to-right pass. Each word
 * that looks like an option is first looked up whole; a single-dash word that matches nothing is
 * then read letter by letter as a group of short options. Both paths end in the same step, which
 * stores the value under the long name and changes the session's verbosity at once. The first
 * error stops the pass and leaves what was stored before it in place.
 */
#include "commands/arguments.h"

namespace host {

namespace {

const OptionSpec kCommon[] = {
    {"--quiet", "-q", false},
    {"--verbose", "-v", false},
    {"--help", "-h", false},
};

// The common options are searched first, so a command cannot give -q, -v or -h another meaning.
// The pointer returned may point into `accepted`, which must therefore stay unchanged while it is
// used.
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

namespace {

// Takes one option (its spec found) and its value; false after a usage error.
int Take(const std::string& command, const OptionSpec& spec, const std::string& shownName,
         const std::string& value, Session& session, ParsedArguments& parsed) {
    const std::string key = spec.name;
    // Only an option with a value is refused when repeated; a second flag just stores the same
    // empty value again.
    if (spec.takesValue && parsed.Has(spec.name))
        return UsageError(command, shownName + " is given twice");
    // The last one wins: "-qv" leaves verbosity at 2, "-vq" at 0.
    if (key == "--quiet") session.verbosity = 0;
    if (key == "--verbose") session.verbosity = 2;
    if (key == "--help") parsed.help = true;
    parsed.values[key] = value;
    return 0;
}

// "-qv", "-qo DIR", "-oDIR": short options in one word, as getopt takes them.
int TakeShortGroup(const std::string& command, const std::vector<OptionSpec>& accepted,
                   const Arguments& arguments, std::size_t& i, Session& session,
                   ParsedArguments& parsed) {
    const std::string& a = arguments[i];
    for (std::size_t at = 1; at < a.size(); ++at) {
        const OptionSpec* spec = Find(accepted, std::string("-") + a[at]);
        if (spec == nullptr) return UsageError(command, "unknown option '" + a + "'");
        std::string value;
        if (spec->takesValue) {
            // In "-oDIR" the rest of the word is the value; in "-qo DIR" the word ends at "o", so
            // the next argument is taken and `i` moves past it for the caller too.
            if (at + 1 < a.size()) {
                value = a.substr(at + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                return UsageError(command, std::string(spec->shortName) + " needs a value");
            }
            return Take(command, *spec, spec->shortName, value, session, parsed);
        }
        if (const int status = Take(command, *spec, spec->shortName, value, session, parsed))
            return status;
    }
    return 0;
}

}  // namespace

int ParseArguments(const std::string& command, const std::vector<OptionSpec>& accepted,
                   const Arguments& arguments, Session& session, ParsedArguments& parsed) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // The size test keeps "-" and an empty word as operands.
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            parsed.operands.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        const bool isLong = a.rfind("--", 0) == 0;
        // Only long names are split at "=": "-o=DIR" goes to the short group, where the value
        // becomes "=DIR".
        const std::size_t equals = isLong ? a.find('=') : std::string::npos;
        const std::string name = a.substr(0, equals);
        const OptionSpec* spec = Find(accepted, name);
        if (spec == nullptr && !isLong) {
            if (const int status = TakeShortGroup(command, accepted, arguments, i, session, parsed))
                return status;
            continue;
        }
        if (spec == nullptr) return UsageError(command, "unknown option '" + name + "'");
        std::string value;
        if (spec->takesValue) {
            if (equals != std::string::npos) {
                value = a.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // The next word is taken whatever it looks like, even "--" or "-q".
                value = arguments[++i];
            } else {
                return UsageError(command, name + " needs a value");
            }
        } else if (equals != std::string::npos) {
            return UsageError(command, name + " takes no value");
        }
        if (const int status = Take(command, *spec, name, value, session, parsed)) return status;
    }
    return 0;
}

}  // namespace host
