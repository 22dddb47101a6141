#include "files/safe_output.h"

#include "files/temporaries.h"

namespace host {

namespace {

const char* KindName(FileKind kind) {
    switch (kind) {
        case FileKind::Directory:
            return "a directory";
        case FileKind::Fifo:
            return "a FIFO";
        case FileKind::Device:
            return "a device";
        case FileKind::Socket:
            return "a socket";
        default:
            return "not a regular file";
    }
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string RefusalToReplace(const std::string& target, FileFacts& facts) {
    std::string reason;
    if (!InspectFile(target, facts, reason)) return "cannot write " + target + ": " + reason;
    switch (facts.kind) {
        case FileKind::Missing:
            return {};
        case FileKind::Regular:
            if (facts.readOnly) return "cannot write " + target + ": the file is read-only";
            if (!facts.writable) return "cannot write " + target + ": permission denied";
            return {};
        case FileKind::DanglingLink:
            return "cannot write " + target + ": a symbolic link to a file that does not exist";
        default:
            return "cannot write " + target + ": it is " + KindName(facts.kind) +
                   ", not a regular file";
    }
}

SafeOutput::~SafeOutput() { Discard(); }

bool SafeOutput::Open(const std::string& target, std::string& error) {
    Discard();
    std::string directory;
    if (IsStandardStream(target)) {
        facts_ = FileFacts{};
        directory = TemporaryDirectory();
    } else {
        const std::string refusal = RefusalToReplace(target, facts_);
        if (!refusal.empty()) {
            error = refusal;
            return false;
        }
        directory = DirectoryOf(facts_.resolved);
    }
    std::string reason;
    InterruptsHeld held;  // no interrupt between creating the file and remembering it
    if (!CreateTemporaryFile(directory, temporary_, file_, reason)) {
        error = "cannot write in directory " + directory + ": " + reason;
        return false;
    }
    slot_ = RememberTemporary(temporary_, false);
    target_ = target;
    open_ = true;
    return true;
}

bool SafeOutput::Commit(std::string& error) {
    if (!open_) {
        error = "no output file is open";
        return false;
    }
    std::string reason;
    const bool renames = !IsStandardStream(target_) && (facts_.kind == FileKind::Missing ||
                                                        (facts_.links == 1 && facts_.ownedAsNew));
    const bool ready = FlushFile(file_, reason) && (facts_.kind == FileKind::Missing || !renames ||
                                                    MatchPermissions(file_, facts_, reason));
    if (!ready) {
        error = "cannot write " + target_ + ": " + reason;
        Discard();
        return false;
    }
    CloseFile(file_);
    open_ = false;
    if (!renames) return PutInPlace(error);
    InterruptsHeld held;
    if (!ReplaceFile(temporary_, facts_.resolved, reason)) {
        error = "cannot replace " + target_ + ": " + reason;
        RemoveFile(temporary_);
        ForgetTemporary(slot_);
        return false;
    }
    ForgetTemporary(slot_);
    return true;
}

// Standard output, or a file that must stay the same file: the complete
// bytes are copied into it.
bool SafeOutput::PutInPlace(std::string& error) {
    std::vector<std::uint8_t> bytes;
    std::string reason;
    bool done = ReadWholeFile(temporary_, bytes, reason);
    if (done) {
        InterruptsHeld held;
        done = IsStandardStream(target_) ? WriteStandardOutput(bytes, reason)
                                         : OverwriteInPlace(facts_.resolved, bytes, reason);
    }
    RemoveFile(temporary_);
    ForgetTemporary(slot_);
    if (!done)
        error = "cannot write " + (IsStandardStream(target_) ? "standard output" : target_) + ": " +
                reason;
    return done;
}

void SafeOutput::Discard() {
    if (!open_) return;
    CloseFile(file_);
    RemoveFile(temporary_);
    ForgetTemporary(slot_);
    open_ = false;
}

bool WriteSafely(const std::string& path, const std::vector<std::uint8_t>& bytes,
                 std::string& error) {
    SafeOutput output;
    if (!output.Open(path, error)) return false;
    std::string reason;
    if (!WriteAll(output.file(), bytes, reason)) {
        error = "cannot write " + path + ": " + reason;
        return false;
    }
    return output.Commit(error);
}

}  // namespace host
