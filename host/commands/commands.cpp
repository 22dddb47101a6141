/*
 * Carries out the reviru commands info, decode, encode, options and caps, and holds the table they
 * are looked up in. The two conversions share one path: the options are parsed, listed inputs are
 * added, PlanJobs turns the names into jobs, the module is loaded, and RunJobs works through the
 * jobs with a function that converts one file. The plan is finished before the module is loaded or
 * an output is touched, so a wrong command line converts nothing. The options command instead
 * looks at the module's profile before and after its dialog, to tell whether the choice was really
 * stored. A helper that returns a nonzero status has already told the user why, so its caller only
 * passes the status on.
 */
#include "commands/commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <new>

#include "bmp/little_endian.h"
#include "commands/arguments.h"
#include "commands/conversions.h"
#include "files/file_list.h"
#include "files/safe_output.h"
#include "files/shown_name.h"
#include "module/private_module.h"
#include "module/stored_profile.h"
#include "platform/host_platform.h"
#include "platform/options_dialog.h"

namespace host {

namespace {

// The last path component without its extension: "dir/a.b.png" gives "a.b".
std::string Stem(const std::string& path) {
    // Both separators count on every platform, so a backslash in a name ends a folder here even on
    // Linux.
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A dot in first place is part of the name: ".png" stays ".png", where erasing from it would
    // leave an empty stem.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

// Compares without regard to case, but only the path's characters are lowered, so `extension` must
// be given in lower case: "A.BMP" matches ".bmp" and would not match ".BMP".
bool EndsWithExtension(const std::string& path, const std::string& extension) {
    // A path no longer than the extension has nothing before it; leaving here also keeps the index
    // of `before` below from wrapping under zero.
    if (path.size() <= extension.size()) return false;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        const char c = path[path.size() - extension.size() + i];
        if (std::tolower(static_cast<unsigned char>(c)) != extension[i]) return false;
    }
    // The extension needs a name in front of it: "dir/.bmp" is a file called .bmp, not a BMP
    // output, and is refused by the separator before its dot.
    const char before = path[path.size() - extension.size() - 1];
    return before != '/' && before != '\\';
}

// Shown only from verbosity 2 on. It goes through Complain to standard error, so these lines
// cannot mix with an image that is being written to standard output.
void Say(const Session& session, const std::string& message) {
    if (session.verbosity >= 2) Complain(message);
}

// What was printed of a file reaches a log file or a pipe as the file ends,
// not when the buffer fills: a batch interrupted later keeps its lines.
void EndOfFileLines() { std::fflush(stdout); }

// Reports its own failure, so a caller only has to return kFailed. The paths are asked of `api`,
// which is why they are shown after the load and not before.
bool LoadSessionModule(const Session& session, ModuleApi& api) {
    std::string error;
    if (!LoadModule(session.modulePath, api, error)) {
        Complain(error);
        return false;
    }
    Say(session, "module " + LoadedModulePath(api) + ", profile " + StoredProfilePath(api));
    return true;
}

// One conversion, with the names as they were typed or built. Only the two-name form can have a
// standard stream here: PlanJobs refuses one among batch inputs and makes each batch output from
// the folder and a stem.
struct Job {
    std::string input;
    std::string output;
};

// A name in quotes, as usage errors show it (Shown() quotes the odd ones itself).
std::string Quoted(const std::string& path) {
    const std::string shown = Shown(path);
    return !shown.empty() && shown.front() == '\'' ? shown : "'" + shown + "'";
}

// Whether standard output is one of the inputs (a regular file, the same by
// device and file number), as with `decode a.png - >>a.png`: writing it would
// change the input while it is read.
bool WritesIntoAnInput(const std::vector<std::string>& inputs) {
    FileIdentity output;
    // When standard output cannot be identified as a regular file, as with a pipe or a terminal,
    // there is no file that an input could share with it.
    if (!IdentifyStandardOutput(output)) return false;
    for (const std::string& input : inputs) {
        FileIdentity identity;
        // Standard input is compared by the file it was redirected from, so `decode - - <a >>a` is
        // caught as well. An input that cannot be identified counts as different, and any trouble
        // with it is left to show when it is opened.
        const bool known = IsStandardStream(input) ? IdentifyStandardInput(identity)
                                                   : IdentifyRegularFile(input, identity);
        if (known && identity == output) return true;
    }
    return false;
}

// The inputs that --files-from names, after those of the command line;
// a list that cannot be read is a usage error (nothing is done).
int TakeListedInputs(ParsedArguments& parsed) {
    // Has to run before the operands are counted or planned, because it changes them. The names
    // are put at the end, so the last listed name becomes the last operand: in `decode a.png DIR
    // --files-from LIST` a nonempty LIST moves DIR out of the last place that PlanJobs tests for a
    // folder, and -o DIR is needed.
    if (!parsed.Has("--files-from")) return 0;
    const std::string& list = parsed.values.at("--files-from");
    std::vector<std::string> listed;
    std::string reason;
    if (!ReadFileList(list, listed, reason)) {
        Complain("cannot read the list of files " + Quoted(list) + ": " + reason +
                 "; nothing done");
        return kUsage;
    }
    parsed.operands.insert(parsed.operands.end(), listed.begin(), listed.end());
    return 0;
}

// Inputs and where each one's output goes: "IN OUT", "IN... -o DIR", or
// "IN... DIR" with an existing folder DIR, which is -o DIR. The two-name form
// is taken only when OUT cannot be one more input: it has the extension of
// what the command writes and is not the input itself. Nothing is converted
// when the plan is wrong.
int PlanJobs(const char* command, const ParsedArguments& parsed, const char* extension,
             std::vector<Job>& jobs, bool& batch) {
    // A copy, because a folder in the last place is taken off the list below while `parsed` is
    // const.
    std::vector<std::string> files = parsed.operands;
    batch = parsed.Has("--output");
    std::string directory = batch ? parsed.values.at("--output") : std::string();
    // An existing folder as the last of several operands is -o, as for cp.
    if (!batch && files.size() >= 2 && !IsStandardStream(files.back()) &&
        IsDirectory(files.back())) {
        // From here on the folder form and -o are the same. `decode a.png out` with an existing
        // folder out is a batch of one job, a.png to out/a.bmp, and ends with the count line like
        // any other batch.
        batch = true;
        directory = files.back();
        files.pop_back();
    }
    if (!batch) {
        if (files.size() != 2)
            return UsageError(command, "give one input and one output file, or inputs and -o DIR");
        const std::string& input = files[0];
        const std::string& output = files[1];
        if (!IsStandardStream(output) && !EndsWithExtension(output, extension))
            return UsageError(command, Quoted(output) + " does not end in " + extension +
                                           ", so it may be an input; nothing converted: name "
                                           "the output *" +
                                           extension + ", or give -o DIR");
        // The extension test does not cover this case: `decode x.bmp x.bmp` passes it, and so
        // would a second path to the same file.
        if (!IsStandardStream(input) && !IsStandardStream(output) && SameFile(input, output))
            return UsageError(command, Quoted(input) + " and " + Quoted(output) +
                                           " are the same file; nothing converted");
        // A redirected standard output has no name to hand to SameFile, so it is compared by the
        // file behind it.
        if (IsStandardStream(output) && WritesIntoAnInput({input}))
            return UsageError(command, "standard output is the input " + Quoted(input) +
                                           "; nothing converted");
        jobs.push_back({input, output});
        return 0;
    }
    // Only -o can lead here with no inputs: the folder form needs at least two operands and takes
    // just one of them away.
    if (files.empty()) return UsageError(command, "no input files");
    // A stream has no file name, so there would be no stem to name its output by in the folder.
    for (const std::string& file : files)
        if (IsStandardStream(file))
            return UsageError(command, "standard input needs an output name: give - OUT");
    if (!IsDirectory(directory)) {
        FileFacts facts;
        std::string reason;
        // This only picks the wording of the message; the command ends with the usage status
        // either way.
        const bool exists = InspectFile(directory, facts, reason) && facts.kind != FileKind::Missing;
        // Nothing was converted: a usage error, as README's exit status says.
        Complain(Shown(directory) + (exists ? ": not a directory" : ": no such directory") +
                 "; nothing converted");
        return kUsage;
    }
    // Keeps "out/" from becoming "out//a.bmp", while plain "out" still gets its separator.
    const bool endsInSlash = directory.find_last_of("/\\") == directory.size() - 1;
    // Every output is compared with every input, not just with its own, because one job's output
    // can be another job's source: `encode a.bmp a.png -o .` would write ./a.png over the second
    // input. The number of comparisons grows with the square of the number of files. Two jobs with
    // the same output, such as a/x.png and b/x.png, pass here and are settled in RunJobs.
    for (const std::string& file : files) {
        const std::string output = directory + (endsInSlash ? "" : "/") + Stem(file) + extension;
        for (const std::string& other : files)
            if (SameFile(output, other))
                return UsageError(command, Quoted(output) + " would overwrite the input " +
                                               Quoted(other) + "; nothing converted");
        jobs.push_back({file, output});
    }
    return 0;
}

using Conversion = bool (*)(const ModuleApi&, const Job&, std::string& note, std::string& error,
                            const ParsedArguments& parsed);

// Whether `output` is a file this run has already written, by what the file
// is rather than by its name: "b/PHOTO.bmp" where "b/photo.bmp" was made on a
// system that folds case, or a link to an earlier output.
bool AlreadyWritten(const std::vector<FileIdentity>& made, const std::string& output) {
    // An output that does not exist yet cannot be identified and so was not written. The test for
    // an empty list comes first, which saves looking at the file system before the first success.
    FileIdentity identity;
    if (made.empty() || IsStandardStream(output) || !IdentifyRegularFile(output, identity))
        return false;
    return std::find(made.begin(), made.end(), identity) != made.end();
}

// An input that is not there fails as itself, before its output is looked
// at: a Windows wildcard that matched nothing stays as it was typed.
bool InputIsMissing(const std::string& input, std::string& reason) {
    // On a true result `reason` holds the text to report; RunJobs passes its `error` for it, so a
    // missing input needs no further message.
    if (IsStandardStream(input)) return false;
    FileFacts facts;
    // A link that cannot be followed by name (a process substitution's
    // /dev/fd/N) is left to the conversion, which opens it.
    if (!InspectFile(input, facts, reason)) return !facts.symbolicLink;
    // A symbolic link whose target is missing is left to the conversion too, like the links above.
    if (facts.kind != FileKind::Missing || facts.symbolicLink) return false;
    reason = "no such file";
    return true;
}

// Runs `convert` over the jobs; one failing file does not stop the others,
// and neither does a lack of memory. With -n, an existing output is kept and
// its job skipped. A batch ends with a count of each.
int RunJobs(const Session& session, const ModuleApi& api, const std::vector<Job>& jobs, bool batch,
            const ParsedArguments& parsed, Conversion convert) {
    // The name map and the identity list catch different repeats. A name is entered before its
    // conversion runs, an identity only after a success, when there is a file to identify.
    std::map<std::string, std::string> written;  // each output, and the input it came from
    std::vector<FileIdentity> made;              // the files those outputs are
    // An input given twice enters none of these counts, so they can add up to less than the number
    // of jobs: a.png, a.png again and a missing b.png give "1 converted, 1 failed".
    std::size_t converted = 0, failed = 0, kept = 0;
    const bool noClobber = parsed.Has("--no-clobber");
    for (const Job& job : jobs) {
        std::string error, note;
        FileFacts existing;
        std::string reason;
        // Comes before the tests on the input, so with -n a job whose output exists is skipped
        // even when its input is missing. A symbolic link counts as existing even if its target
        // does not. An output made earlier in this run counts as well: after a/x.png was converted
        // into the folder, b/x.png is kept back here and is not a failure.
        if (noClobber && !IsStandardStream(job.output) && InspectFile(job.output, existing, reason) &&
            (existing.kind != FileKind::Missing || existing.symbolicLink)) {
            Say(session, "not replaced: " + Shown(job.output) + " exists");
            ++kept;
            continue;
        }
        bool ok = false;
        // The same output name has two outcomes: from the same input it is a harmless repeat, from
        // a different input it is an error. The test is on the input as a file as well as by name,
        // so "a.png" and "./a.png" are one input.
        const auto earlier = written.find(job.output);
        if (earlier != written.end() &&
            (earlier->second == job.input || SameFile(earlier->second, job.input))) {
            // As cp says of a source given twice: one conversion, no failure.
            Complain(Shown(job.input) + ": given twice; converted once");
            continue;
        }
        const bool missing = InputIsMissing(job.input, error);
        // For a missing input `error` is already set and both branches are passed by, so the job
        // fails with that reason and not with one about its output.
        if (!missing && (earlier != written.end() || AlreadyWritten(made, job.output))) {
            error = "not converted: " + Shown(job.output) + " was written from another input";
        } else if (!missing) {
            // Entered before the conversion, so the name stays taken whatever the result: the same
            // input given again is passed over and not tried a second time.
            written.emplace(job.output, job.input);
            try {
                ok = convert(api, job, note, error, parsed);
            } catch (const std::bad_alloc&) {
                error = "out of memory";
            }
        }
        // A note is printed whether or not the conversion succeeded, and ahead of the error, since
        // `convert` may fill both.
        if (!note.empty()) Complain(Shown(job.input) + ": " + note);
        if (!ok) {
            Complain(Shown(job.input) + ": " + error);
            ++failed;
            continue;
        }
        ++converted;
        // Identified only now because replacing an output by renaming a new file over it gives the
        // name a different file number; one taken before the conversion would not match later.
        FileIdentity identity;
        if (!IsStandardStream(job.output) && IdentifyRegularFile(job.output, identity))
            made.push_back(identity);
        // With standard output as the target this line would land in the image data.
        if (session.verbosity >= 2 && !IsStandardStream(job.output))
            WriteText(stdout, Shown(job.input) + " -> " + Shown(job.output) + "\n");
        EndOfFileLines();
    }
    // A batch writes its outputs into a folder, so standard output is free for the count.
    if (batch && session.verbosity >= 1) {
        std::printf("%zu converted, %zu failed", converted, failed);
        if (kept > 0) std::printf(", %zu kept", kept);
        std::printf("\n");
        EndOfFileLines();
    }
    // Outputs kept by -n and inputs given twice leave the run a success; one failed job is enough
    // for kFailed.
    return failed == 0 ? kSucceeded : kFailed;
}

// The conversion is told of -n even though RunJobs has already looked for the output, as a file
// can appear between that look and the writing.
OutputRules RulesOf(const ParsedArguments& parsed) {
    OutputRules rules;
    rules.inPlace = parsed.Has("--in-place");
    rules.noClobber = parsed.Has("--no-clobber");
    return rules;
}

// The options that say how existing outputs are treated, for both conversions.
void AddOutputOptions(std::vector<OptionSpec>& accepted) {
    accepted.push_back({"--output", "-o", true});
    accepted.push_back({"--in-place", nullptr, false});
    accepted.push_back({"--no-clobber", "-n", false});
    accepted.push_back({"--files-from", nullptr, true});
}

bool DecodeJob(const ModuleApi& api, const Job& job, std::string& note, std::string& error,
               const ParsedArguments& parsed) {
    DecodeOptions options;
    options.partial = parsed.Has("--partial");
    options.rules = RulesOf(parsed);
    return DecodeToBmp(api, job.input, job.output, options, note, error);
}

// The save options are not among the parameters here: they come with the module behind `api`,
// which Encode has loaded either as it is or with the options of this run.
bool EncodeJob(const ModuleApi& api, const Job& job, std::string& note, std::string& error,
               const ParsedArguments& parsed) {
    return EncodeToPng(api, job.input, job.output, RulesOf(parsed), note, error);
}

int Decode(Session& session, const Arguments& arguments) {
    ParsedArguments parsed;
    std::vector<OptionSpec> accepted = {{"--partial", nullptr, false}};
    AddOutputOptions(accepted);
    // The spec list and the help lookup below use the same command name, which also appears in the
    // messages for a wrong option.
    if (const int status = ParseArguments("decode", accepted, arguments, session, parsed))
        return status;
    // The comma discards what printf returns, so help ends with kSucceeded. It comes before the
    // list is read and the names are planned, so --help works next to operands that would be
    // refused.
    if (parsed.help) return std::printf("%s\n", FindCommand("decode")->help), kSucceeded;
    if (const int status = TakeListedInputs(parsed)) return status;
    std::vector<Job> jobs;
    bool batch = false;
    if (const int status = PlanJobs("decode", parsed, ".bmp", jobs, batch)) return status;
    // The module is loaded last, so a mistake in the command line is reported even where the
    // module cannot be loaded.
    ModuleApi api;
    if (!LoadSessionModule(session, api)) return kFailed;
    return RunJobs(session, api, jobs, batch, parsed, DecodeJob);
}

// The position is the quality number: ParseSaveOptions stores the index of the name it finds, and
// Options prints a number by indexing here. Changing the order changes what a given name saves as,
// and a fourth name needs the loop bound in ParseSaveOptions raised.
const char* const kQualityNames[] = {"normal", "best-size", "best-speed"};

// The values of --quality and --interlace; -1 for one not given.
int ParseSaveOptions(const char* command, const ParsedArguments& parsed, DialogScript& script) {
    if (parsed.Has("--quality")) {
        const std::string& value = parsed.values.at("--quality");
        for (int q = 0; q < 3; ++q)
            if (value == kQualityNames[q]) script.quality = q;
        // A name that matched nothing leaves the value as it came in, so this relies on the caller
        // passing a fresh script in which quality is still negative. "best-speed" would have made
        // it 2.
        if (script.quality < 0)
            return UsageError(command,
                              "quality '" + value + "' is not normal, best-size or best-speed");
    }
    if (parsed.Has("--interlace")) {
        const std::string& value = parsed.values.at("--interlace");
        if (value != "on" && value != "off")
            return UsageError(command, "interlace '" + value + "' is not on or off");
        script.interlace = value == "on" ? 1 : 0;
    }
    return 0;
}

// Encode adds the output options to a copy of this list, while Options accepts it as it stands; -o
// is therefore an unknown option there.
const std::vector<OptionSpec> kSaveOptions = {{"--quality", nullptr, true},
                                              {"--interlace", nullptr, true}};

int Encode(Session& session, const Arguments& arguments) {
    ParsedArguments parsed;
    std::vector<OptionSpec> accepted = kSaveOptions;
    AddOutputOptions(accepted);
    if (const int status = ParseArguments("encode", accepted, arguments, session, parsed))
        return status;
    if (parsed.help) return std::printf("%s\n", FindCommand("encode")->help), kSucceeded;
    DialogScript forThisRun;
    if (const int status = ParseSaveOptions("encode", parsed, forThisRun)) return status;
    if (const int status = TakeListedInputs(parsed)) return status;
    std::vector<Job> jobs;
    bool batch = false;
    if (const int status = PlanJobs("encode", parsed, ".png", jobs, batch)) return status;
    ModuleApi api;
    // Declared out here and not in the branch that loads it, so that it is still alive while
    // RunJobs uses the `api` it filled.
    PrivateModule privateModule;
    // One option is enough to take this way, and the other is passed on as -1: --quality best-size
    // alone loads with 1 and -1. With neither given, the module runs with its stored options.
    if (forThisRun.quality >= 0 || forThisRun.interlace >= 0) {
        std::string error;
        if (!privateModule.Load(session.modulePath, forThisRun.quality, forThisRun.interlace, api,
                                error)) {
            Complain(error);
            return kFailed;
        }
        Say(session, "the save options of this run are in " + privateModule.profile());
    } else if (!LoadSessionModule(session, api)) {
        return kFailed;
    }
    return RunJobs(session, api, jobs, batch, parsed, EncodeJob);
}

std::string Resolution(const ImageHeader& header) {
    // Only two zeros mean that no resolution was given; a zero on one axis is printed as it is,
    // for example "0 x 72 dpi".
    if (header.xResolution == 0 && header.yResolution == 0) return "resolution not given";
    return std::to_string(header.xResolution) + " x " + std::to_string(header.yResolution) + " dpi";
}

// The PNG's own form: what a conversion to BMP keeps or loses of it.
std::string PngForm(const png_check::Report& form) {
    std::string text = png_check::ColourTypeName(form.colourType) + ", " +
                       std::to_string(form.bitDepth) + "-bit samples, ";
    // PNG colour types 4 and 6 carry an alpha sample in each pixel, and the standard forbids a
    // tRNS chunk with them, so one phrase covers both questions.
    if (form.colourType == 4 || form.colourType == 6)
        text += "alpha channel";
    else
        text += form.hasTransparency ? "tRNS transparency" : "no transparency";
    text += form.interlace ? ", interlaced" : ", not interlaced";
    text += "; chunks";
    // A run of one shows just its type and a longer one its count, so three IDAT chunks in a row
    // read "IDAT x3".
    for (const png_check::ChunkRun& run : form.chunks)
        text += " " + run.type + (run.count > 1 ? " x" + std::to_string(run.count) : "");
    return text;
}

int Info(Session& session, const Arguments& arguments) {
    ParsedArguments parsed;
    if (const int status =
            ParseArguments("info", {{"--files-from", nullptr, true}}, arguments, session, parsed))
        return status;
    if (parsed.help) return std::printf("%s\n", FindCommand("info")->help), kSucceeded;
    if (const int status = TakeListedInputs(parsed)) return status;
    if (parsed.operands.empty()) return UsageError("info", "no input files");
    ModuleApi api;
    if (!LoadSessionModule(session, api)) return kFailed;
    // A file that cannot be described sets this to kFailed and the loop goes on; later successes
    // do not set it back.
    int status = kSucceeded;
    for (const std::string& file : parsed.operands) {
        PngFacts facts;
        std::string error;
        if (!DescribePng(api, file, facts, error)) {
            Complain(Shown(file) + ": " + error);
            status = kFailed;
            continue;
        }
        const ImageHeader& h = facts.header;
        WriteText(stdout, Shown(file) + ": ");
        // The strings built for the %s arguments are temporaries that last until this printf call
        // ends, so their c_str() pointers must not be kept beyond it. The braces in unsigned{}
        // refuse a narrowing conversion, which keeps the argument in step with %u.
        std::printf("%d x %d pixels, %d bit%s per pixel, %u bytes per line, %s, %s\n", h.width,
                    h.height, h.bitsPerPixel, h.bitsPerPixel == 1 ? "" : "s",
                    unsigned{h.bytesPerLine}, Resolution(h).c_str(),
                    facts.paletteSize == 0 ? "no palette"
                                           : ("palette of " + std::to_string(facts.paletteSize) +
                                              (facts.paletteSize == 1 ? " colour" : " colours"))
                                                 .c_str());
        std::printf("  PNG: %s\n", PngForm(facts.form).c_str());
        EndOfFileLines();
    }
    return status;
}

// The profile's bytes and which file holds them, to tell whether anything
// wrote it while the dialog ran.
struct ProfileState {
    bool exists = false;
    FileIdentity identity;
    std::vector<std::uint8_t> bytes;
    // Two absent profiles are equal whatever the other fields hold. For two that exist, a file
    // replaced by one with the same bytes still counts as changed, because its identity differs.
    bool operator==(const ProfileState& other) const {
        return exists == other.exists &&
               (!exists || (identity == other.identity && bytes == other.bytes));
    }
};

ProfileState StateOfProfile(const std::string& profile) {
    ProfileState state;
    std::string error;
    // A profile that is not a regular file or cannot be read counts as absent, and the reason is
    // dropped. The identity may then be filled in all the same, which is why the comparison looks
    // at `exists` first.
    state.exists =
        IdentifyRegularFile(profile, state.identity) && ReadWholeFile(profile, state.bytes, error);
    return state;
}

// A negative choice is one that was not made and matches anything stored. With quality 1 and no
// interlace chosen, a profile of quality 1 holds it; with quality 1 and interlace 0 chosen, one
// that lacks the interlace key does not. A profile with neither key holds no choice at all, not
// even an empty one.
bool Holds(const StoredOptions& stored, const ShownOptions& chosen) {
    const bool anyKey = stored.quality >= 0 || stored.interlace >= 0;
    return anyKey && (chosen.quality < 0 || stored.quality == chosen.quality) &&
           (chosen.interlace < 0 || stored.interlace == chosen.interlace);
}

// The profile must hold what was chosen: the module's dialog cannot tell
// when its write failed, so the file is read back. A profile that holds
// other options but was written meanwhile was saved, then changed by another
// run (two runs at once): that is said as a warning, and the run succeeds.
bool ChoiceWasStored(const ModuleApi& api, const ShownOptions& chosen, const ProfileState& before,
                     std::string& error, std::string& warning) {
    const std::string profile = StoredProfilePath(api);
    if (Holds(ReadStoredOptions(profile), chosen)) return true;
    // The choice is not there, and the profile is as it was before the dialog, so no write took
    // effect. Had it changed, another run's options would have replaced the ones saved: quality 1
    // was chosen, say, and the file now has 2.
    if (StateOfProfile(profile) == before) {
        error = "options not saved: the module could not write its profile " + Shown(profile);
        return false;
    }
    warning = "options saved in " + Shown(profile) +
              ", then changed by another run; the options in force follow";
    return true;
}

int Options(Session& session, const Arguments& arguments) {
    ParsedArguments parsed;
    if (const int status = ParseArguments("options", kSaveOptions, arguments, session, parsed))
        return status;
    if (parsed.help) return std::printf("%s\n", FindCommand("options")->help), kSucceeded;
    if (!parsed.operands.empty())
        return UsageError("options", "options takes no files ('" + parsed.operands[0] + "')");
    DialogScript script;
    if (const int status = ParseSaveOptions("options", parsed, script)) return status;
    const bool scripted = script.quality >= 0 || script.interlace >= 0;
    // Asked before the module is loaded, so a run from a script without flags ends as a usage
    // error and does not wait for an answer nobody can give.
    if (!scripted && !StandardStreamsAreTerminal())
        return UsageError("options",
                          "choosing interactively needs a terminal; give --quality or --interlace");
    ModuleApi api;
    if (!LoadSessionModule(session, api)) return kFailed;
    // What ChoiceWasStored will look for. The flags fill it in a scripted run; in an interactive
    // one both values are still negative here, and the dialog call gets the object itself.
    ShownOptions chosen;
    chosen.quality = script.quality;
    chosen.interlace = script.interlace;
    // Has to be taken before the dialog runs, or a failed write could not be told from one that
    // another run has since replaced.
    const ProfileState before = StateOfProfile(StoredProfilePath(api));
    const int32_t end =
        scripted ? RunScriptedDialog(api, script) : RunInteractiveDialog(api, chosen);
    if (end == kPresenterRefused) {
        Complain("options not changed: the module refused the host's dialog presenter");
        return kFailed;
    }
    // 1 is OK and 2 is cancel; any other end code means that the dialog did not run to a choice.
    if (end != 1 && end != 2) {
        Complain("the module's options dialog could not be shown (end code " + std::to_string(end) +
                 ")");
        return kFailed;
    }
    std::string error, warning;
    // Only OK has something to verify. A cancelled dialog passes by and still ends in success.
    if (end == 1 && !ChoiceWasStored(api, chosen, before, error, warning)) {
        Complain(error);
        return kFailed;
    }
    // The warning already says that the options were saved, so it takes the place of that line. It
    // is shown with -q too, unlike the line.
    if (!warning.empty())
        Complain(warning);
    else if (session.verbosity >= 1)
        WriteText(stdout, (end == 1 ? "options saved in " + Shown(StoredProfilePath(api))
                                    : std::string("cancelled: options unchanged")) +
                              "\n");
    // The options in force, as the module itself shows them when its dialog opens.
    ShownOptions shown;
    // Read even when -q will keep the result from being printed, so that a failure here still
    // reaches the exit status.
    if (!ReadShownOptions(api, shown, error)) {
        Complain("cannot read the options back: " + error);
        return kFailed;
    }
    if (session.verbosity < 1) return kSucceeded;
    // A quality from 0 to 2 is an index into kQualityNames, and a negative one means that none is
    // stored. Interlace is on only for 1; any other value, a negative one included, prints as off.
    std::printf("quality: %s\ninterlace: %s\n",
                shown.quality < 0 ? "none chosen (a save compresses as normal)"
                                  : kQualityNames[shown.quality],
                shown.interlace == 1 ? "on" : "off");
    return kSucceeded;
}

// A zero-ended text of at most `size` bytes.
std::string TextField(const unsigned char* bytes, std::size_t size) {
    // When no zero is found the end is bytes + size, so a field that is filled completely is
    // returned whole without reading into the next one.
    const unsigned char* end = std::find(bytes, bytes + size, '\0');
    return std::string(bytes, end);
}

// The capability record's fields: the names it holds and its numbers by
// offset (their meaning is the host application's); with -v its 44 bytes too.
int Capabilities(Session& session, const Arguments& arguments) {
    ParsedArguments parsed;
    if (const int status = ParseArguments("caps", {}, arguments, session, parsed)) return status;
    if (parsed.help) return std::printf("%s\n", FindCommand("caps")->help), kSucceeded;
    if (!parsed.operands.empty()) return UsageError("caps", "caps takes no arguments");
    ModuleApi api;
    if (!LoadSessionModule(session, api)) return kFailed;
    unsigned char record[44] = {};
    api.getCap(record);
    // The text fields lie at bytes 0 to 3 and 24 to 37. The numbers printed below fill the rest:
    // five of 4 bytes from 4 to 23, one of 2 bytes at 38, and one of 4 bytes at 40 that ends
    // exactly at 44.
    std::printf("format %s, module %s\n", TextField(record, 4).c_str(),
                TextField(record + 24, 14).c_str());
    std::printf("numbers by offset:");
    // Read byte by byte as little-endian, so neither the alignment of the record nor the byte
    // order of the machine matters.
    for (int offset = 4; offset <= 20; offset += 4)
        std::printf(" %d=%u", offset, unsigned{bmp::Get32(record + offset)});
    std::printf(" 38=%u 40=%u\n", unsigned{bmp::Get16(record + 38)},
                unsigned{bmp::Get32(record + 40)});
    if (session.verbosity >= 2) {
        for (unsigned char byte : record) std::printf("%02X ", byte);
        std::printf("\n");
    }
    return kSucceeded;
}

}  // namespace

void Complain(const std::string& message) {
    // Standard output is buffered, so what was printed earlier is pushed out first; otherwise the
    // message could appear ahead of it when both streams go to one terminal or log. The line end
    // is added here, so messages come without one.
    std::fflush(stdout);
    WriteText(stderr, "reviru: " + message + "\n");
}

// Returns the status so that a caller can report and leave in one statement. An empty command, for
// reviru itself, gives "try 'reviru --help'"; "decode" gives "try 'reviru decode --help'".
int UsageError(const std::string& command, const std::string& message) {
    Complain(message + " (try 'reviru " + (command.empty() ? "" : command + " ") + "--help')");
    return kUsage;
}

const std::vector<Command>& Commands() {
    // Built once, on the first call, and never changed, so the references and pointers handed out
    // stay valid for the rest of the run. The command functions look up their own help here by
    // name and use the result without a null test, so an entry's name must stay equal to the
    // string in its function.
    static const std::vector<Command> commands = {
        {"info", "describe PNG files as the module reads them",
         "usage: reviru info [-q|-v] [--files-from LIST] FILE.png...\n"
         "\n"
         "Prints, for each file, what the module's header call reports: width and\n"
         "height, bits per pixel of the bitmap it decodes to, bytes per line,\n"
         "resolution and palette size; then the PNG's own form: colour type, bit\n"
         "depth, alpha channel or tRNS transparency, interlacing and its chunks.\n"
         "A file that is damaged or that the module refuses gets one line on\n"
         "standard error saying why. FILE may be - for standard input; LIST names\n"
         "more files, one a line (- for standard input).",
         Info},
        {"decode", "convert PNG files to BMP files",
         "usage: reviru decode [--partial] [-n|--in-place] [-q|-v] IN.png OUT.bmp\n"
         "       reviru decode [--partial] [-n|--in-place] [-q|-v] FILE.png... -o DIR\n"
         "\n"
         "Decodes each PNG file with the module into a Windows bitmap (1, 4, 8 or\n"
         "24 bits per pixel). IN may be - for standard input and OUT - for standard\n"
         "output. The two-name form needs an OUT that ends in .bmp and is not IN, so\n"
         "that a list of inputs is never taken for one input and an output; with -o\n"
         "(or an existing folder as the last name), each FILE.png becomes\n"
         "DIR/FILE.bmp, and a line counts what was converted.\n"
         "--files-from LIST adds the inputs that LIST names, one a line (- reads it\n"
         "from standard input), for batches longer than a command line takes. On\n"
         "Windows, reviru expands * and ? in the last part of a FILE itself.\n"
         "Two inputs never write one output: a second one that would (such as\n"
         "a/photo.png and b/PHOTO.png where names ignore case) is refused.\n"
         "\n"
         "A damaged PNG file (a broken CRC or stream, too few or too many rows, a\n"
         "row of an undefined filter type) is refused. --partial converts it as far\n"
         "as it holds and says how many rows were recovered; the rows missing are\n"
         "left black.\n"
         "\n"
         "What a BMP keeps: the pixels, the palette and the resolution. Alpha\n"
         "channels and tRNS transparency are dropped, 16-bit samples become 8 bits,\n"
         "and colour profiles, gamma and text chunks are not kept.\n"
         "\n"
         "An output appears only when its conversion succeeds. An existing output\n"
         "is replaced only when it is a regular file that may be written, by a new\n"
         "file renamed over it: at every instant it holds its old bytes or the whole\n"
         "new output. A symbolic link is written through; the permissions, the\n"
         "access control list and extended attributes (Linux), and the owner and\n"
         "group where this user may give them, are kept. A read-only file, a FIFO\n"
         "or a device is refused, and so is a file that a new one would change: one\n"
         "with other hard links, or an owner, group or attribute this user cannot\n"
         "give.\n"
         "\n"
         "  -n, --no-clobber  keep every existing output; its input is skipped\n"
         "  --in-place        write into such a file itself, keeping its links, owner\n"
         "                    and group: only after the whole new output is made, with\n"
         "                    its space reserved first and other writers locked out.\n"
         "                    Being killed or losing power during that copy can leave\n"
         "                    the file half old and half new; a copy that fails keeps\n"
         "                    the new output in a temporary file beside it and says so.",
         Decode},
        {"encode", "convert BMP files to PNG files",
         "usage: reviru encode [--quality normal|best-size|best-speed]\n"
         "                     [--interlace on|off] [-n|--in-place] [-q|-v]\n"
         "                     IN.bmp OUT.png\n"
         "       reviru encode [options] FILE.bmp... -o DIR\n"
         "\n"
         "Encodes each Windows bitmap with the module, using the save options that\n"
         "'reviru options' stored; --quality and --interlace apply to this run only\n"
         "and leave the stored options as they are. IN and OUT may be - for the\n"
         "standard streams. The two-name form needs an OUT that ends in .png and is\n"
         "not IN; with -o, each FILE.bmp becomes DIR/FILE.png, and a line counts\n"
         "what was converted. Outputs are written as 'reviru decode' writes them,\n"
         "with -n, --in-place and --files-from as there.\n"
         "\n"
         "Reads the BMP files that other programs write: 1, 4, 8, 16, 24 and 32 bits\n"
         "per pixel, RLE4 and RLE8, bit fields, OS/2, V4 and V5 headers, rows either\n"
         "way up. 16 and 32 bits become 24; an alpha channel is dropped, with a\n"
         "warning when it was not opaque.\n"
         "\n"
         "The module takes 1, 4, 8 and 24 bits per pixel, at most 32767 x 32767\n"
         "pixels and rows of at most 65535 bytes: 21844 pixels wide at 24 bits.",
         Encode},
        {"options", "choose the save options (quality, interlacing)",
         "usage: reviru options [--quality normal|best-size|best-speed]\n"
         "                      [--interlace on|off]\n"
         "\n"
         "Runs the module's save-options dialog. With flags, the dialog's controls\n"
         "are set as given (the others stay as they were) and OK is pressed; without\n"
         "flags, the dialog is shown for you to choose (in the terminal on Linux,\n"
         "which must then be standard input and output; as a window on Windows).\n"
         "The module keeps the choice in its profile RUZEDA.INI: beside the module\n"
         "when you may write its folder, otherwise (Linux) in your home folder.\n"
         "Every later 'reviru encode' uses it. The choice is read back from the\n"
         "profile: when it is not there, the command fails; when another run\n"
         "changed it meanwhile, a warning says so. Prints the options in force.",
         Options},
        {"caps", "print the module's capability record",
         "usage: reviru caps [-v]\n"
         "\n"
         "Prints what the module's capability record holds: the format and module\n"
         "names, and its numbers by their byte offset in the record (their meaning\n"
         "is the host application's). -v adds the record's 44 bytes in hexadecimal.",
         Capabilities},
    };
    return commands;
}

// Names must match exactly, case included. An unknown name gives null, which a caller with a name
// typed by the user has to test for.
const Command* FindCommand(const std::string& name) {
    for (const Command& command : Commands())
        if (name == command.name) return &command;
    return nullptr;
}

}  // namespace host
