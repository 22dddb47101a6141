// The two inflate paths of the decoders side by side: zlib's one-call inflate
// of the gathered stream (the floor), the module reading the file with the
// one-call path allowed (as shipped) and forbidden (every image through zlib
// in runs), and libdeflate's one-call zlib decompression alone, into a buffer
// at hand and into a new one from the module's heap. The module is
// linked from its objects with a counting heap, so that the path can be chosen
// and the peak of the module's heap (zlib's state included) measured; the
// peaks are printed when the program ends, against stream + filtered data +
// block.
#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <map>

#include "counting_heap.h"
#include "decoder/inflater.h"
#include "inflate_floor.h"
#include "platform/memory.h"
#include "reviru32.h"
#include "side_by_side.h"
#include "side_by_side_files.h"
#ifdef REVIRU_BENCH_WUFFS_PEER
#include "wuffs_peer.h"
#endif

namespace {

using side_by_side::Bytes;
using side_by_side::CorpusFile;

// What one file's decode holds at most, by path.
struct Memory {
    std::string name;
    bool wholeTaken = false;
    std::size_t streamBytes = 0, filteredBytes = 0, blockBytes = 0;
    std::size_t wholePeak = 0, zlibPeak = 0;
};

class Report {
public:
    ~Report() {
        if (rows_.empty()) return;
        std::printf(
            "\n== inflate-paths memory: the module's heap at its peak (KB), the host's "
            "block added\n");
        std::printf("%-48s %6s %10s %10s %10s %14s\n", "file", "path", "one call", "zlib",
                    "stream+data", "+block limit");
        for (const Memory& m : rows_) {
            const std::size_t bound = m.streamBytes + m.filteredBytes + m.blockBytes;
            std::printf("%-48s %6s %10.0f %10.0f %10.0f %14.0f\n", m.name.c_str(),
                        m.wholeTaken ? "one" : "zlib", double(m.wholePeak + m.blockBytes) / 1024,
                        double(m.zlibPeak + m.blockBytes) / 1024,
                        double(m.streamBytes + m.filteredBytes) / 1024, double(bound) / 1024 + 256);
        }
    }
    void Add(const Memory& m) { rows_.push_back(m); }

private:
    std::vector<Memory> rows_;
};
Report report;

class InflatePathsTable : public side_by_side::Table {
public:
    std::string Title() const override { return "inflate-paths"; }

    std::vector<std::string> Columns() const override {
#ifdef REVIRU_BENCH_WUFFS_PEER
        return {"inflate", "module", "module-zlib", "libdeflate", "ld+alloc", "wuffs"};
#else
        return {"inflate", "module", "module-zlib", "libdeflate", "ld+alloc"};
#endif
    }

    // The module against its floor of libdeflate alone, and against wuffs.
    std::vector<std::pair<std::size_t, std::size_t>> Ratios() const override {
#ifdef REVIRU_BENCH_WUFFS_PEER
        return {{1, 3}, { 1, 5 }};
#else
        return {{1, 3}};
#endif
    }

    bool Load(const CorpusFile& file, const std::string&) override {
        file_ = &file;
        if (!handle_.Open(file.path) || fioReadHeader(handle_.Get(), &header_, 1) != 1)
            return false;
        side_by_side::DeletePalette(header_.palette);
        block_.assign(std::size_t{header_.bytesPerLine} * std::size_t(header_.height), 0);
        filtered_ = InflatedSize();
        inflated_.assign(filtered_ + 1, 0);
        if (decompressor_ == nullptr) decompressor_ = libdeflate_alloc_decompressor();
        Memory m;
        m.name = file.name;
        m.streamBytes = file.idat.size();
        m.filteredBytes = filtered_;
        m.blockBytes = block_.size();
        const std::uint64_t wholeBefore = InflatePathsTaken().whole;
        m.zlibPeak = PeakOf(false);
        m.wholePeak = PeakOf(true);
        m.wholeTaken = InflatePathsTaken().whole > wholeBefore;
        report.Add(m);
#ifdef REVIRU_BENCH_WUFFS_PEER
        if (!wuffs_.Load(file.bytes.data(), file.bytes.size()))
            std::fprintf(stderr, "wuffs cannot decode %s\n", file.name.c_str());
#endif
        return true;
    }

    bool Run(std::size_t column) override {
        switch (column) {
            case 0:
                return side_by_side::InflateWhole(file_->idat, &inflated_);
            case 1:
                return Decode(true);
            case 2:
                return Decode(false);
            case 3:
                return libdeflate_zlib_decompress(decompressor_, file_->idat.data(),
                                                  file_->idat.size(), inflated_.data(), filtered_,
                                                  nullptr) == LIBDEFLATE_SUCCESS;
            case 4: {  // the same into a new buffer of the module's heap, as the module does
                void* fresh = platform::HeapAllocate(filtered_, platform::HeapUser::Module);
                const bool ok = libdeflate_zlib_decompress(decompressor_, file_->idat.data(),
                                                           file_->idat.size(), fresh, filtered_,
                                                           nullptr) == LIBDEFLATE_SUCCESS;
                platform::HeapRelease(fresh, platform::HeapUser::Module);
                return ok;
            }
#ifdef REVIRU_BENCH_WUFFS_PEER
            case 5:
                return wuffs_.Decode();
#endif
            default:
                return false;
        }
    }

private:
    // The decoders' own count of the bytes the stream inflates to.
    std::size_t InflatedSize() {
        std::size_t size = 0;
        z_stream z{};
        if (inflateInit(&z) != Z_OK) return 0;
        Bytes piece(1 << 16);
        z.next_in = const_cast<Bytef*>(file_->idat.data());
        z.avail_in = static_cast<uInt>(file_->idat.size());
        int status = Z_OK;
        while (status == Z_OK) {
            z.next_out = piece.data();
            z.avail_out = static_cast<uInt>(piece.size());
            status = inflate(&z, Z_NO_FLUSH);
            size += piece.size() - z.avail_out;
        }
        inflateEnd(&z);
        return size;
    }

    // What a host does: the header (with its palette), then the pixels.
    bool Decode(bool wholeAllowed) {
        SetWholeInflateBound(wholeAllowed ? DefaultWholeInflateBound() : 0);
        ImageHeader header{};
        bool decoded = fioReadHeader(handle_.Get(), &header, 1) == 1;
        side_by_side::DeletePalette(header.palette);
        ImageBuffer buffer{};
        buffer.storage = storagePointer;
        buffer.bits = block_.data();
        decoded = decoded && fioReadDIBImg(handle_.Get(), &buffer, 0) == 1;
        SetWholeInflateBound(DefaultWholeInflateBound());
        return decoded;
    }

    std::size_t PeakOf(bool wholeAllowed) {
        const std::size_t before = counting_heap::InUse();
        counting_heap::ForgetPeak();
        Decode(wholeAllowed);
        return counting_heap::Peak() - before;
    }

    const CorpusFile* file_ = nullptr;
    side_by_side::ReadOnlyFile handle_;
    ImageHeader header_{};
    Bytes inflated_, block_;
    std::size_t filtered_ = 0;
    libdeflate_decompressor* decompressor_ = nullptr;
#ifdef REVIRU_BENCH_WUFFS_PEER
    side_by_side::WuffsPeer wuffs_;
#endif
};

side_by_side::Registration<InflatePathsTable> registration;

}  // namespace
