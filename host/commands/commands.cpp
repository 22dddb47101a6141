#include "commands/commands.h"

#include <cstdio>
#include <set>

#include "commands/conversions.h"
#include "platform/host_platform.h"
#include "platform/options_dialog.h"

namespace host {

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int UsageError(const std::string& command, const std::string& message) {
    Complain(message + " (try 'reviru " + command + " --help')");
    return kUsage;
}

// The last path component without its extension: "dir/a.b.png" gives "a.b".
std::string Stem(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

// Inputs and where each one's output goes: "IN OUT", or "IN... -o DIR".
struct Jobs {
    std::vector<std::pair<std::string, std::string>> pairs;
};

int PlanJobs(const char* command, const Arguments& arguments, const char* extension, Jobs& jobs) {
    std::vector<std::string> files;
    std::string directory;
    bool toDirectory = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "-o" || a == "--output") {
            if (i + 1 == arguments.size()) return UsageError(command, a + " needs a directory");
            directory = arguments[++i];
            toDirectory = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError(command, "unknown option '" + a + "'");
        } else {
            files.push_back(a);
        }
    }
    if (!toDirectory) {
        if (files.size() != 2)
            return UsageError(command, "give one input and one output file, or inputs and -o DIR");
        jobs.pairs.emplace_back(files[0], files[1]);
        return 0;
    }
    if (files.empty()) return UsageError(command, "no input files");
    if (!IsDirectory(directory)) {
        Complain(directory + ": no such directory");
        return kFailed;
    }
    for (const std::string& file : files)
        jobs.pairs.emplace_back(file, directory + "/" + Stem(file) + extension);
    return 0;
}

// Runs `convert` over the jobs; one failing file does not stop the others.
int RunJobs(const ModuleApi& api, const Jobs& jobs,
            bool (*convert)(const ModuleApi&, const std::string&, const std::string&,
                            std::string&)) {
    int status = 0;
    std::set<std::string> written;
    for (const auto& [input, output] : jobs.pairs) {
        std::string error;
        if (!written.insert(output).second) {
            Complain(input + ": not converted: " + output + " was written from another input");
            status = kFailed;
        } else if (!convert(api, input, output, error)) {
            Complain(input + ": " + error);
            status = kFailed;
        } else {
            std::printf("%s -> %s\n", input.c_str(), output.c_str());
        }
    }
    return status;
}

int Decode(const ModuleApi& api, const Arguments& arguments) {
    Jobs jobs;
    if (const int status = PlanJobs("decode", arguments, ".bmp", jobs)) return status;
    return RunJobs(api, jobs, DecodeToBmp);
}

int Encode(const ModuleApi& api, const Arguments& arguments) {
    Jobs jobs;
    if (const int status = PlanJobs("encode", arguments, ".png", jobs)) return status;
    return RunJobs(api, jobs, EncodeToPng);
}

std::string Resolution(const ImageHeader& header) {
    if (header.xResolution == 0 && header.yResolution == 0) return "resolution not given";
    return std::to_string(header.xResolution) + " x " + std::to_string(header.yResolution) + " dpi";
}

int Info(const ModuleApi& api, const Arguments& arguments) {
    if (arguments.empty()) return UsageError("info", "no input files");
    int status = 0;
    for (const std::string& file : arguments) {
        PngFacts facts;
        std::string error;
        if (!DescribePng(api, file, facts, error)) {
            Complain(file + ": " + error);
            status = kFailed;
            continue;
        }
        const ImageHeader& h = facts.header;
        std::printf("%s: %d x %d pixels, %d bit%s per pixel, %u bytes per line, %s, %s\n",
                    file.c_str(), h.width, h.height, h.bitsPerPixel, h.bitsPerPixel == 1 ? "" : "s",
                    unsigned{h.bytesPerLine}, Resolution(h).c_str(),
                    facts.paletteSize == 0
                        ? "no palette"
                        : ("palette of " + std::to_string(facts.paletteSize) + " colours").c_str());
    }
    return status;
}

const char* const kQualityNames[] = {"normal", "best-size", "best-speed"};

int ParseOptions(const Arguments& arguments, DialogScript& script, bool& scripted) {
    scripted = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a != "--quality" && a != "--interlace")
            return UsageError("options", "unknown option '" + a + "'");
        if (i + 1 == arguments.size()) return UsageError("options", a + " needs a value");
        const std::string& value = arguments[++i];
        scripted = true;
        if (a == "--quality") {
            script.quality = -1;
            for (int q = 0; q < 3; ++q)
                if (value == kQualityNames[q]) script.quality = q;
            if (script.quality < 0)
                return UsageError("options",
                                  "quality '" + value + "' is not normal, best-size or best-speed");
        } else if (value == "on" || value == "off") {
            script.interlace = value == "on" ? 1 : 0;
        } else {
            return UsageError("options", "interlace '" + value + "' is not on or off");
        }
    }
    return 0;
}

int Options(const ModuleApi& api, const Arguments& arguments) {
    DialogScript script;
    bool scripted = false;
    if (const int status = ParseOptions(arguments, script, scripted)) return status;
    const int32_t end = scripted ? RunScriptedDialog(api, script) : RunInteractiveDialog(api);
    if (end != 1 && end != 2) {
        Complain("the module's options dialog could not be shown (end code " + std::to_string(end) +
                 ")");
        return kFailed;
    }
    std::printf("%s\n", end == 1 ? "options saved" : "cancelled: options unchanged");
    // The options in force, as the module itself shows them when its dialog opens.
    ShownOptions shown;
    std::string error;
    if (!ReadShownOptions(api, shown, error)) {
        Complain("cannot read the options back: " + error);
        return kFailed;
    }
    std::printf("quality: %s\ninterlace: %s\n",
                shown.quality < 0 ? "none chosen (a save compresses as normal)"
                                  : kQualityNames[shown.quality],
                shown.interlace ? "on" : "off");
    return 0;
}

// The 44 capability bytes, in hexadecimal, and what they say.
int Capabilities(const ModuleApi& api, const Arguments& arguments) {
    if (!arguments.empty()) return UsageError("caps", "caps takes no arguments");
    unsigned char record[44] = {};
    api.getCap(record);
    for (unsigned char byte : record) std::printf("%02X ", byte);
    std::printf("\nformat %s, module %s\n", reinterpret_cast<const char*>(record),
                reinterpret_cast<const char*>(record + 24));
    return 0;
}

}  // namespace

void Complain(const std::string& message) { std::fprintf(stderr, "reviru: %s\n", message.c_str()); }

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"info", "describe PNG files as the module reads them",
         "usage: reviru info FILE.png...\n"
         "\n"
         "Prints, for each file, what the module's header call reports: width and\n"
         "height, bits per pixel of the bitmap it decodes to, bytes per line,\n"
         "resolution and palette size. A file that is damaged or that the module\n"
         "refuses gets one line on standard error saying why.",
         Info},
        {"decode", "convert PNG files to BMP files",
         "usage: reviru decode IN.png OUT.bmp\n"
         "       reviru decode FILE.png... -o DIR\n"
         "\n"
         "Decodes each PNG file with the module into a Windows bitmap (1, 4, 8 or\n"
         "24 bits per pixel). With -o, each FILE.png becomes DIR/FILE.bmp. An output\n"
         "appears only when its conversion succeeds; an existing file is replaced\n"
         "only then.",
         Decode},
        {"encode", "convert BMP files to PNG files",
         "usage: reviru encode IN.bmp OUT.png\n"
         "       reviru encode FILE.bmp... -o DIR\n"
         "\n"
         "Encodes each uncompressed Windows bitmap of 1, 4, 8 or 24 bits per pixel\n"
         "(bottom-up or top-down) with the module, using the save options that\n"
         "'reviru options' set. With -o, each FILE.bmp becomes DIR/FILE.png. An\n"
         "output appears only when its conversion succeeds.",
         Encode},
        {"options", "choose the save options (quality, interlacing)",
         "usage: reviru options [--quality normal|best-size|best-speed] [--interlace on|off]\n"
         "\n"
         "Runs the module's save-options dialog. With flags, the dialog's controls\n"
         "are set as given (the others stay as they were) and OK is pressed; without\n"
         "flags, the dialog is shown for you to choose (in the terminal on Linux, as\n"
         "a window on Windows). The choice is kept in RUZEDA.INI next to the module\n"
         "and used by every later 'reviru encode'. Prints the options in force.",
         Options},
        {"caps", "print the module's capability record",
         "usage: reviru caps\n"
         "\n"
         "Prints the 44 bytes of the module's capability record in hexadecimal, then\n"
         "the format and module names it holds.",
         Capabilities},
    };
    return commands;
}

const Command* FindCommand(const std::string& name) {
    for (const Command& command : Commands())
        if (name == command.name) return &command;
    return nullptr;
}

}  // namespace host
