#include "files/input_file.h"

#include <algorithm>

#include "files/safe_output.h"
#include "files/shown_name.h"

namespace host {

namespace {

// Where the bytes of an input go as they are read.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool Take(const std::uint8_t* bytes, std::size_t count, std::string& error) = 0;
};

class MemorySink : public ByteSink {
public:
    explicit MemorySink(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    bool Take(const std::uint8_t* bytes, std::size_t count, std::string&) override {
        bytes_.insert(bytes_.end(), bytes, bytes + count);
        return true;
    }

private:
    std::vector<std::uint8_t>& bytes_;
};

class FileSink : public ByteSink {
public:
    explicit FileSink(RvFile file) : file_(file) {}
    bool Take(const std::uint8_t* bytes, std::size_t count, std::string& error) override {
        return WriteAll(file_, bytes, count, error);
    }

private:
    RvFile file_;
};

// Passes what `file` holds to `sink`, stopping after the signature when the
// file does not start with it, and failing beyond `form.largest` bytes;
// `total` counts what was passed on.
bool ReadBounded(RvFile file, const InputForm& form, ByteSink& sink, std::uint64_t& total,
                 std::string& error) {
    std::uint8_t chunk[65536];
    const std::uint64_t signature = form.signature.size();
    total = 0;
    for (;;) {
        const std::size_t want =
            total < signature ? static_cast<std::size_t>(signature - total) : sizeof chunk;
        std::size_t got = 0;
        if (!ReadSome(file, chunk, want, got, error)) return false;
        if (got == 0) return true;
        if (total + got > form.largest) {
            error = std::string("the input is larger than any ") + form.what +
                    " file the module can take (" + std::to_string(form.largest) + " bytes)";
            return false;
        }
        const bool inSignature = total < signature;
        const std::size_t offset = static_cast<std::size_t>(std::min(total, signature));
        if (!sink.Take(chunk, got, error)) return false;
        total += got;
        if (inSignature &&
            form.signature.compare(offset, got, reinterpret_cast<const char*>(chunk), got) != 0)
            return true;
    }
}

}  // namespace

InputFile::~InputFile() { Release(); }

void InputFile::Release() {
    view_.Unmap();
    if (open_) CloseFile(file_);
    open_ = false;
    bytes_ = std::vector<std::uint8_t>();
}

bool InputFile::Load(const std::string& path, const InputForm& form, bool forModule,
                     std::string& error) {
    Release();
    forModule_ = forModule;
    RvFile source = StandardInput();
    bool seekable = false;
    const bool standard = IsStandardStream(path);
    if (!standard && !OpenForReading(path, source, seekable, error)) return false;
    const bool read = Read(source, seekable, form, error);
    if (!standard) CloseFile(source);
    return read;
}

bool InputFile::Read(RvFile source, bool seekable, const InputForm& form, std::string& error) {
    std::uint64_t size = 0;
    if (seekable && SizeOfFile(source, size, error) && size > form.largest) {
        error = std::string("the file is larger than any ") + form.what +
                " file the module can take (" + std::to_string(form.largest) + " bytes)";
        return false;
    }
    std::uint64_t total = 0;
    if (!forModule_) {
        if (seekable) bytes_.reserve(static_cast<std::size_t>(size));
        MemorySink memory(bytes_);
        return ReadBounded(source, form, memory, total, error);
    }
    std::string reason;
    if (!CreateAnonymousFile(file_, reason)) {
        error = "cannot keep the input in a spool: " + reason;
        return false;
    }
    open_ = true;
    // A file on a disk goes straight into the spool. A stream is gathered in
    // memory first, where a memory limit holds it to what it allows, as an
    // endless one would otherwise fill the spool up to the bound.
    bool kept = true;
    if (seekable) {
        FileSink spool(file_);
        if (!ReadBounded(source, form, spool, total, error)) return false;
    } else {
        MemorySink memory(bytes_);
        if (!ReadBounded(source, form, memory, total, error)) return false;
        kept = WriteAll(file_, bytes_, reason);
        bytes_ = std::vector<std::uint8_t>();
    }
    kept =
        kept && SealFile(file_, reason) && Rewind(file_, reason) && view_.Map(file_, total, reason);
    if (!kept) error = "cannot keep the input in a spool: " + reason;
    return kept;
}

}  // namespace host
