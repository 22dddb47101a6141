// An input file, opened once and read once. For the module it becomes a
// spool of the host's own: a file that has no name and that nothing else can
// change (a sealed memory file on Linux), which the host checks through a
// read-only view and the module then reads by position, so that what is
// decoded is exactly what was checked, even when the input changes or is cut
// meanwhile (a file still being copied). Standard input, a FIFO, a pipe given
// by name (a process substitution) or a device is read to its end the same
// way, as far as the bound allows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host_platform.h"
#include "reviru32.h"

namespace host {

// What an input must look like: the bytes it starts with, and the most that
// is read of it.
struct InputForm {
    std::string signature;
    std::uint64_t largest = 0;
    const char* what = "";  // "PNG", "BMP": for the message about the bound
};

class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Reads the input ("-" for standard input). When its first bytes are not
    // `form.signature`, reading stops there: data() holds those, for the
    // format's reader to say what they are. `forModule` asks for the spool
    // and its handle; otherwise the bytes are held in memory only.
    bool Load(const std::string& path, const InputForm& form, bool forModule, std::string& error);

    // The bytes read, as the module will read them.
    const std::uint8_t* data() const { return forModule_ ? view_.data() : bytes_.data(); }
    std::size_t size() const { return forModule_ ? view_.size() : bytes_.size(); }

    // The spool for the module, at its start.
    RvFile get() const { return file_; }

    // The bytes are not needed any more: their memory goes back.
    void Release();

private:
    bool Read(RvFile source, bool seekable, const InputForm& form, std::string& error);

    std::vector<std::uint8_t> bytes_;
    FileView view_;
    RvFile file_{};
    bool open_ = false;
    bool forModule_ = false;
};

}  // namespace host
