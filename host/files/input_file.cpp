/*
 * Reads an input once into memory, stopping early on a wrong signature and failing past a size
 * bound, and can leave a rewound handle for the module. Load picks the source, ReadBounded drains
 * it, and a source that cannot seek is then copied into an anonymous file. The handle in file_ is
 * closed here only while open_ is set, which standard input's own handle never causes.
 */
#include "files/input_file.h"

#include "files/safe_output.h"
#include "files/shown_name.h"
#include "platform/host_platform.h"

namespace host {

namespace {

// Appends what `file` holds to `bytes`, stopping after the signature when the
// file does not start with it, and failing beyond `form.largest` bytes.
bool ReadBounded(RvFile file, const InputForm& form, std::vector<std::uint8_t>& bytes,
                 std::string& error) {
    std::uint8_t chunk[65536];
    for (;;) {
        // Until the signature is complete, only its missing bytes are asked for: with 8 needed and
        // 3 read, want is 5. Full chunks follow only after a match.
        const std::size_t want =
            bytes.size() < form.signature.size() ? form.signature.size() - bytes.size() : sizeof chunk;
        std::size_t got = 0;
        if (!ReadSome(file, chunk, want, got, error)) return false;
        if (got == 0) return true;
        // Tested before the append, so bytes never grows past the bound, even for a stream whose
        // size was not known beforehand.
        if (bytes.size() + got > form.largest) {
            error = std::string("the input is larger than any ") + form.what +
                    " file the module can take (" + std::to_string(form.largest) + " bytes)";
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() <= form.signature.size() &&
            form.signature.compare(0, bytes.size(), reinterpret_cast<const char*>(bytes.data()),
                                   bytes.size()) != 0)
            return true;
    }
}

}  // namespace

InputFile::~InputFile() {
    if (open_) CloseFile(file_);
}

bool InputFile::Load(const std::string& path, const InputForm& form, bool forModule,
                     std::vector<std::uint8_t>& bytes, std::string& error) {
    bytes.clear();
    RvFile source{};
    bool seekable = false;
    const bool standard = IsStandardStream(path);
    if (standard) {
        source = StandardInput();
    } else if (!OpenForReading(path, source, seekable, error)) {
        return false;
    } else {
        file_ = source;
        open_ = true;
    }
    std::uint64_t size = 0;
    if (seekable && SizeOfFile(source, size, error) && size > form.largest) {
        error = std::string("the file is larger than any ") + form.what +
                " file the module can take (" + std::to_string(form.largest) + " bytes)";
        return false;
    }
    if (seekable) bytes.reserve(static_cast<std::size_t>(size));
    if (!ReadBounded(source, form, bytes, error)) return false;
    if (!forModule) return true;
    // Reading moved the position, and the module must start at the first byte.
    if (seekable) return Rewind(file_, error);
    // Standard input or a stream: a copy that the module can read by position.
    RvFile spool{};
    std::string reason;
    if (!CreateAnonymousFile(spool, reason)) {
        error = "cannot keep the input in a spool: " + reason;
        return false;
    }
    // A named stream is closed before file_ takes the spool; standard input was never owned and
    // stays open.
    if (open_) CloseFile(file_);
    file_ = spool;
    open_ = true;
    if (!WriteAll(spool, bytes, reason) || !Rewind(spool, reason)) {
        error = "cannot keep the input in a spool: " + reason;
        return false;
    }
    return true;
}

}  // namespace host
