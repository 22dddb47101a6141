// The side-by-side benchmark: for every corpus file, the module's time next to
// its floor (what zlib alone needs for the same work) and its peers (other
// decoders or encoders doing the same job), all timed in one process and one
// run, so that the ratios hold however busy the machine is.
//
// A table is one kind of work (decoding, encoding at one level, ...). It names
// its columns: column 0 is the floor, column 1 the module, any further ones are
// peers. For each corpus file the runner loads the table, then times
// Run(column) for every column in turn, round after round, and keeps each
// column's fastest round.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace side_by_side {

using Bytes = std::vector<std::uint8_t>;

// A corpus file as the tables see it: its bytes and its header fields.
struct CorpusFile {
    std::string path;
    std::string name;
    Bytes bytes;
    std::uint32_t width = 0, height = 0;
    std::uint8_t bitDepth = 0, colorType = 0, interlace = 0;
    Bytes idat;  // the IDAT data of the file, gathered

    // The image class the geo-means are grouped by: palette, grey, grey+alpha,
    // rgb, rgba, 16-bit or adam7.
    std::string ImageClass() const;
};

class Table {
public:
    virtual ~Table() = default;
    virtual std::string Title() const = 0;
    // Column 0 is the floor, column 1 the module, the others its peers.
    virtual std::vector<std::string> Columns() const = 0;
    // Variants of the work on the same file (say, compression levels); one
    // row each. Most tables have one, unnamed.
    virtual std::vector<std::string> Variants() const { return {""}; }
    // Prepares everything a Run needs; false leaves the file out of the table.
    virtual bool Load(const CorpusFile& file, const std::string& variant) = 0;
    // One timed round of one column; false when the work failed.
    virtual bool Run(std::size_t column) = 0;
    // Further ratios printed per file and in the geo-means: time of column
    // `first` / time of column `second`, for each pair.
    virtual std::vector<std::pair<std::size_t, std::size_t>> Ratios() const { return {}; }
};

// Tables register themselves from their own source file:
//   static side_by_side::Registration<MyTable> registration;
void Register(std::unique_ptr<Table> table);
std::vector<std::unique_ptr<Table>>& Tables();

template <typename T>
struct Registration {
    Registration() { Register(std::unique_ptr<Table>(new T())); }
};

// Parses the header and gathers the IDAT data; false for a file that is no PNG.
bool ParsePng(CorpusFile* file);

}  // namespace side_by_side
