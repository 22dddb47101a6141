/*
 * Open inspects the target, settles on one of three ways and creates the file that takes the
 * bytes; the caller writes through file() and calls Commit, which branches on that way. The facts
 * are taken once, in Open, so Commit works with the owner, attributes and resolved path seen
 * before any byte was written. While open_ is true, file_ is this object's to close, and each way
 * of committing ends with it false. For the two ways that have a target, an empty temporary_ means
 * a file without a name, which needs no removal.
 */
#include "files/safe_output.h"

#include <cstdio>

#include "files/shown_name.h"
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

// Whether a new file renamed over the target keeps what matters of it: its
// links, owner and group, access control list and extended attributes.
bool RenameKeepsIt(const FileFacts& facts) {
    return facts.kind == FileKind::Missing ||
           (facts.links == 1 && MayGiveOwner(facts) && WhatANewFileCannotKeep(facts).empty());
}

const char kInPlaceHint[] = "; give --in-place to write into it";

}  // namespace

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// Of the rules only inPlace counts here; noClobber is handed on when CommitByRename puts the file
// in place.
std::string RefusalToReplace(const std::string& target, const OutputRules& rules,
                             FileFacts& facts) {
    std::string reason;
    const std::string prefix = "cannot write " + Shown(target) + ": ";
    if (!InspectFile(target, facts, reason)) return prefix + reason;
    switch (facts.kind) {
        case FileKind::Missing:
            return {};
        case FileKind::Regular:
            // On POSIX systems a rename needs only a writable directory, so without these two
            // checks a write-protected file could be replaced. They hold for --in-place too.
            if (facts.readOnly) return prefix + "the file is read-only";
            if (!facts.writable) return prefix + "permission denied";
            if (rules.inPlace || RenameKeepsIt(facts)) return {};
            // Both ways need a temporary file beside it: no hint that cannot work.
            if (!MayCreateFilesIn(DirectoryOf(facts.resolved), reason))
                return "cannot write in directory " + Shown(DirectoryOf(facts.resolved)) + ": " +
                       reason;
            if (facts.links > 1)
                return prefix + "it has " + std::to_string(facts.links) +
                       " hard links, which a new file in its place would not keep" + kInPlaceHint;
            if (!MayGiveOwner(facts))
                return prefix + "it has an owner or group that a new file of this user cannot get" +
                       kInPlaceHint;
            // The links and the owner have passed by now, so RenameKeepsIt can only have failed on
            // this third test, and the text is not empty.
            return prefix + WhatANewFileCannotKeep(facts) + kInPlaceHint;
        case FileKind::DanglingLink:
            return prefix + "a symbolic link to a file that does not exist";
        default:
            return prefix + "it is " + KindName(facts.kind) + ", not a regular file";
    }
}

SafeOutput::~SafeOutput() { Discard(); }

bool SafeOutput::Open(const std::string& target, const OutputRules& rules, std::string& error) {
    Discard();
    rules_ = rules;
    target_ = target;
    std::string reason;
    if (IsStandardStream(target)) {
        facts_ = FileFacts{};
        way_ = Way::StandardOutput;
        if (!CreateAnonymousFile(file_, reason)) {
            error = "cannot make a spool for standard output: " + reason;
            return false;
        }
        open_ = true;
        return true;
    }
    const std::string refusal = RefusalToReplace(target, rules, facts_);
    if (!refusal.empty()) {
        error = refusal;
        return false;
    }
    // A target that a rename would change gets this far only with inPlace set, so InPlace is
    // always the user's choice. With inPlace set, a target that a rename keeps is still renamed
    // over, and a missing one is simply created.
    way_ = RenameKeepsIt(facts_) ? Way::Rename : Way::InPlace;
    const std::string directory = DirectoryOf(facts_.resolved);
    // A file without a name leaves nothing behind, whatever ends the process.
    // In place, the temporary file may become the only whole copy: it has a
    // name from the start.
    temporary_.clear();
    // A failure here is not reported: the named temporary file below takes over.
    if (way_ == Way::Rename && CreateNamelessFile(directory, file_, reason)) {
        open_ = true;
        return true;
    }
    InterruptsHeld held;  // no interrupt between creating the file and remembering it
    if (!CreateTemporaryFile(directory, temporary_, file_, reason)) {
        error = "cannot write in directory " + Shown(directory) + ": " + reason;
        return false;
    }
    slot_ = RememberTemporary(temporary_, false);
    open_ = true;
    return true;
}

bool SafeOutput::Commit(std::string& error) {
    if (!open_) {
        error = "no output file is open";
        return false;
    }
    switch (way_) {
        case Way::StandardOutput:
            return CommitToStandardOutput(error);
        case Way::InPlace:
            return CommitInPlace(error);
        default:
            return CommitByRename(error);
    }
}

bool SafeOutput::CommitToStandardOutput(std::string& error) {
    std::string reason;
    std::uint64_t size = 0;
    // Text still in the stdio buffer goes out first, or it would land after bytes written directly
    // to the handle.
    std::fflush(stdout);
    bool done = SizeOfFile(file_, size, reason) && Rewind(file_, reason);
    std::vector<std::uint8_t> chunk(1 << 20);
    while (done) {
        std::size_t got = 0;
        done = ReadSome(file_, chunk.data(), chunk.size(), got, reason);
        // A read of zero bytes is the end of the spool and leaves `done` true; a failed read or
        // write leaves it false, with the cause in `reason`.
        if (!done || got == 0) break;
        done = WriteAll(StandardOutput(), chunk.data(), got, reason);
    }
    Discard();
    if (!done) error = "cannot write standard output: " + reason;
    return done;
}

bool SafeOutput::CommitByRename(std::string& error) {
    std::string reason;
    const bool existing = facts_.kind != FileKind::Missing;
    // The owner first: giving a file away clears its set-user and set-group
    // bits. The permission bits last: they agree with the ACL copied before.
    const bool ready =
        FlushFile(file_, reason) &&
        (!existing || (GiveOwner(file_, facts_, reason) && CopyAttributes(file_, facts_, reason) &&
                       MatchPermissions(file_, facts_, reason)));
    if (!ready) {
        error = "cannot write " + Shown(target_) + ": " + reason;
        Discard();
        return false;
    }
    // Held until ForgetTemporary has run, so that the interrupt handler never acts on a name
    // already renamed or removed.
    InterruptsHeld held;
    if (temporary_.empty()) {
        // A nameless file lives only as long as its handle, so it must get its name before the
        // handle is closed. The named file below is closed first, as renaming an open file can
        // fail on Windows.
        const bool placed = PlaceNamelessFile(file_, facts_.resolved, !rules_.noClobber, reason);
        CloseFile(file_);
        open_ = false;
        if (!placed) error = "cannot replace " + Shown(target_) + ": " + reason;
        return placed;
    }
    CloseFile(file_);
    open_ = false;
    const bool replaced = ReplaceFile(temporary_, facts_.resolved, !rules_.noClobber, reason);
    if (!replaced) {
        error = "cannot replace " + Shown(target_) + ": " + reason;
        RemoveFile(temporary_);
    }
    ForgetTemporary(slot_);
    return replaced;
}

// The complete bytes are copied into the file itself. Until the first byte
// of it changes, a failure leaves it as it was; after that, the temporary
// file is the only whole copy and stays, named in the message.
bool SafeOutput::CommitInPlace(std::string& error) {
    std::string reason;
    std::uint64_t size = 0;
    if (!FlushFile(file_, reason) || !SizeOfFile(file_, size, reason)) {
        error = "cannot write " + Shown(target_) + ": " + reason;
        Discard();
        return false;
    }
    const std::string kept = "the new contents are kept in " + Shown(temporary_);
    // This comes before the first byte is overwritten: an interrupt during the copy must say where
    // the whole copy is, not delete it.
    KeepTemporaryOnInterrupt(slot_, "reviru: interrupted while writing " + Shown(target_) +
                                        " in place; " + kept);
    bool touched = false;
    const bool done = OverwriteInPlace(facts_, file_, size, touched, reason);
    // After success, or a failure that changed nothing, the temporary file can go. After a
    // half-way failure Discard would delete the only whole copy, so just the handle and the slot
    // are given up, and the name in the message stays valid.
    if (done || !touched) {
        Discard();
    } else {
        CloseFile(file_);
        ForgetTemporary(slot_);
        open_ = false;
    }
    if (!done)
        error = "cannot write " + Shown(target_) + " in place: " + reason +
                (touched ? "; " + kept : "; it is unchanged");
    return done;
}

// Does nothing once open_ is false, so the destructor may follow a Commit, and Open may start with
// it.
void SafeOutput::Discard() {
    if (!open_) return;
    CloseFile(file_);
    open_ = false;
    // The way is tested first because temporary_ may still hold a name from an earlier Open when
    // the target is standard output.
    if (way_ == Way::StandardOutput || temporary_.empty()) return;
    // Removed before it is forgotten, so an interrupt between the two steps still finds it in the
    // table.
    RemoveFile(temporary_);
    ForgetTemporary(slot_);
}

// Both parts are complete in memory, so standard output needs no spool here, though a failed write
// may leave some bytes there. For a file, an early return destroys `output`, whose destructor
// discards the temporary file.
bool WriteSafely(const std::string& path, const OutputRules& rules,
                 const std::vector<std::uint8_t>& head, const std::uint8_t* body, std::size_t size,
                 std::string& error) {
    std::string reason;
    if (IsStandardStream(path)) {
        std::fflush(stdout);
        if (WriteAll(StandardOutput(), head, reason) &&
            WriteAll(StandardOutput(), body, size, reason))
            return true;
        error = "cannot write standard output: " + reason;
        return false;
    }
    SafeOutput output;
    if (!output.Open(path, rules, error)) return false;
    if (!WriteAll(output.file(), head, reason) || !WriteAll(output.file(), body, size, reason)) {
        error = "cannot write " + Shown(path) + ": " + reason;
        return false;
    }
    return output.Commit(error);
}

}  // namespace host
