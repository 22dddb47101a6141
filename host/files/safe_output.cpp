#include "files/safe_output.h"

#include "platform/host_platform.h"

namespace host {

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

SafeOutput::~SafeOutput() { Discard(); }

bool SafeOutput::Open(const std::string& target, std::string& error) {
    Discard();
    if (IsDirectory(target)) {
        error = "cannot write " + target + ": is a directory";
        return false;
    }
    // A name no other run picks: the process id and a counter of this run.
    static unsigned counter = 0;
    const std::string temporary = target + ".reviru-" + std::to_string(ProcessId()) + "-" +
                                  std::to_string(++counter) + ".tmp";
    std::string reason;
    if (!CreateNewFile(temporary, file_, reason)) {
        error = "cannot write in directory " + DirectoryOf(target) + ": " + reason;
        return false;
    }
    target_ = target;
    temporary_ = temporary;
    open_ = true;
    return true;
}

bool SafeOutput::Commit(std::string& error) {
    if (!open_) {
        error = "no output file is open";
        return false;
    }
    std::string reason;
    if (!FlushFile(file_, reason)) {
        error = "cannot write " + target_ + ": " + reason;
        Discard();
        return false;
    }
    CloseFile(file_);
    open_ = false;
    if (!ReplaceFile(temporary_, target_, reason)) {
        error = "cannot replace " + target_ + ": " + reason;
        RemoveFile(temporary_);
        return false;
    }
    return true;
}

void SafeOutput::Discard() {
    if (!open_) return;
    CloseFile(file_);
    RemoveFile(temporary_);
    open_ = false;
}

}  // namespace host
