// An input file, opened once and read once: its bytes for the host, and a
// handle that the module can read by position. A file on a disk is that
// handle itself; standard input, a FIFO, a pipe given by name (a process
// substitution) or a device is read to its end, as far as the bound allows,
// into a spool that has no name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

    // Reads the input ("-" for standard input) into `bytes`. When its first
    // bytes are not `form.signature`, reading stops there: `bytes` holds
    // those, for the format's reader to say what they are. `forModule` asks
    // for the handle as well.
    bool Load(const std::string& path, const InputForm& form, bool forModule,
              std::vector<std::uint8_t>& bytes, std::string& error);

    // The handle for the module, at the start of the file.
    RvFile get() const { return file_; }

private:
    RvFile file_{};
    bool open_ = false;
};

}  // namespace host
