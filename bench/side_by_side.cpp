// The runner of the side-by-side benchmark: corpus walk, timing rounds, the
// table of ratios and the geo-means by image class; optionally the times in a
// file, and the module's times against those of another run (the DLL under
// Wine against the native build).
#include "side_by_side.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "bench_options.h"
#include "fastest_round.h"

namespace side_by_side {

namespace {

// Takes the most significant byte first, the order PNG uses for its integers, so the bytes 00 00
// 01 00 give 256. The first bytes are made 32-bit unsigned before the shift, because a plain byte
// would be promoted to a signed int and a top bit shifted by 24 would land on its sign. Four bytes
// must be readable at p.
std::uint32_t BigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

struct Options {
    std::string corpus = REVIRU_BENCH_CORPUS;
    std::string only;          // a part of the file names to keep
    std::string timesOut;      // write every time into this file
    std::string against;       // the times of another run, for the module column
    double minSeconds = 0.25;  // per column and file
    int minRounds = 3;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    // Read before the flags, so that the folder it names is the fallback handed to --corpus below;
    // an empty variable counts as unset.
    if (const char* env = std::getenv("REVIRU_CORPUS"); env != nullptr && *env != '\0')
        options.corpus = env;
    bench::CommandLine line(argc, argv);
    options.corpus = line.Text("--corpus", options.corpus);
    options.only = line.Text("--only", options.only);
    options.timesOut = line.Text("--times", options.timesOut);
    options.against = line.Text("--against", options.against);
    options.minSeconds = line.Real("--min-time", options.minSeconds);
    options.minRounds = line.Number("--rounds", options.minRounds);
    line.ExitOnUnknown(
        "[--corpus=DIR] [--only=TEXT] [--min-time=SECONDS] [--rounds=N] [--times=FILE] "
        "[--against=FILE]");
    return options;
}

// The corpus files in the order of its manifest (name in the first column).
std::vector<std::string> CorpusNames(const std::string& corpus) {
    std::ifstream manifest(corpus + "/MANIFEST.tsv");
    std::vector<std::string> names;
    std::string line;
    while (std::getline(manifest, line)) {
        // A line without a tab is taken whole, since substr accepts npos as a length.
        const std::string name = line.substr(0, line.find('\t'));
        // The length test comes first so that size() - 4 cannot wrap around. Lines whose first
        // column does not end in .png, such as a heading, drop out here.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) names.push_back(name);
    }
    return names;
}

bool ReadWhole(const std::string& path, Bytes* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

using bench::GeoMean;

// Fastest round of every column; negative for a column whose work failed.
std::vector<double> TimeColumns(Table& table, std::size_t columns, const Options& options) {
    // The last figure caps the rounds of very quick columns: at 0.1 ms a round, the default 0.25 s
    // would take 2500 of them.
    return bench::FastestRounds(columns, [&table](std::size_t c) { return table.Run(c); },
                                {options.minRounds, options.minSeconds, 1000});
}

// Times of another run: "table<TAB>variant<TAB>file<TAB>column<TAB>seconds".
std::map<std::string, double> ReadTimes(const std::string& path) {
    std::map<std::string, double> times;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Everything before the last tab is the key, the same text RunTable builds from title,
        // variant, file and column. An empty variant only leaves two tabs side by side and does no
        // harm. If a key occurs twice, the later time wins.
        const std::size_t tab = line.rfind('\t');
        if (tab != std::string::npos)
            times[line.substr(0, tab)] = std::atof(line.c_str() + tab + 1);
    }
    return times;
}

// Columns are read by position: 0 is the floor that the others are divided by, 1 the module, 2 the
// peer. Each ratio is printed in the file's row and also added to two sets of means, that of the
// file's class and "all".
void RunTable(Table& table, const std::vector<CorpusFile>& files, const Options& options,
              const std::map<std::string, double>& against, std::FILE* timesOut) {
    const std::vector<std::string> columns = table.Columns();
    for (const std::string& variant : table.Variants()) {
        std::printf("\n== %s%s%s: time of each column / %s\n", table.Title().c_str(),
                    variant.empty() ? "" : " ", variant.c_str(), columns[0].c_str());
        std::printf("%-48s %-10s %9s", "file", "class", "floor ms");
        for (std::size_t c = 1; c < columns.size(); ++c) std::printf(" %12s", columns[c].c_str());
        if (columns.size() > 2) std::printf(" %12s", "module/peer");
        if (!against.empty()) std::printf(" %12s", "vs other run");
        const auto ratios = table.Ratios();
        // Cut to the 12 characters of the column, so module/libdeflate is headed module/libde.
        for (const auto& [first, second] : ratios)
            std::printf(" %12s", (columns[first] + "/" + columns[second]).substr(0, 12).c_str());
        std::printf("\n");
        std::map<std::string, std::vector<GeoMean>> byClass;
        for (const CorpusFile& file : files) {
            if (!table.Load(file, variant)) continue;
            const std::vector<double> best = TimeColumns(table, columns.size(), options);
            // Both references stay valid although the second lookup may insert, because a std::map
            // does not move its elements.
            std::vector<GeoMean>& classMeans = byClass[file.ImageClass()];
            std::vector<GeoMean>& allMeans = byClass["all"];
            // With n columns, slots 1 to n-1 hold column/floor, slot n module/peer, slot n+1
            // module/other run, and the table's own ratios start at n+2. Five columns and one
            // ratio make 8 slots, the ratio in slot 7. Slot 0 stays empty, and after the first
            // file of a class the resize changes nothing.
            classMeans.resize(columns.size() + 2 + ratios.size());
            allMeans.resize(columns.size() + 2 + ratios.size());
            std::printf("%-48s %-10s %9.2f", file.name.c_str(), file.ImageClass().c_str(),
                        best[0] * 1e3);
            for (std::size_t c = 1; c < columns.size(); ++c) {
                // A failed column has a negative time; its ratio becomes 0, which is printed but
                // left out by GeoMean::Add.
                const double ratio = best[0] > 0 && best[c] > 0 ? best[c] / best[0] : 0;
                std::printf(" %12.3f", ratio);
                classMeans[c].Add(ratio);
                allMeans[c].Add(ratio);
            }
            if (columns.size() > 2) {
                const double ratio = best[2] > 0 && best[1] > 0 ? best[1] / best[2] : 0;
                std::printf(" %12.3f", ratio);
                classMeans[columns.size()].Add(ratio);
                allMeans[columns.size()].Add(ratio);
            }
            const std::string key = table.Title() + "\t" + variant + "\t" + file.name + "\t";
            if (!against.empty()) {
                // The key must match what the times file is written with below, column name
                // included. A file the other run did not time gives 0 and so does not touch the
                // means.
                const auto other = against.find(key + columns[1]);
                const double ratio =
                    other != against.end() && other->second > 0 ? best[1] / other->second : 0;
                std::printf(" %12.3f", ratio);
                classMeans[columns.size() + 1].Add(ratio);
                allMeans[columns.size() + 1].Add(ratio);
            }
            for (std::size_t r = 0; r < ratios.size(); ++r) {
                const double top = best[ratios[r].first], bottom = best[ratios[r].second];
                const double ratio = top > 0 && bottom > 0 ? top / bottom : 0;
                std::printf(" %12.3f", ratio);
                classMeans[columns.size() + 2 + r].Add(ratio);
                allMeans[columns.size() + 2 + r].Add(ratio);
            }
            std::printf("\n");
            std::fflush(stdout);
            // Nine decimals keep nanoseconds. A failed column is written as -1, which the test for
            // a positive time discards when this file is later read through --against.
            if (timesOut != nullptr)
                for (std::size_t c = 0; c < columns.size(); ++c)
                    std::fprintf(timesOut, "%s%s\t%.9f\n", key.c_str(), columns[c].c_str(),
                                 best[c]);
        }
        std::printf("-- geo-means by class\n");
        for (const auto& [name, means] : byClass) {
            std::printf("%-48s %-10s %9s", name == "all" ? "ALL FILES" : "", name.c_str(), "");
            for (std::size_t c = 1; c < means.size(); ++c) {
                // These two slots are skipped under the same conditions that left out their
                // headings, so the means stay beneath the right columns.
                if (c == columns.size() && columns.size() <= 2) continue;
                if (c == columns.size() + 1 && against.empty()) continue;
                std::printf(" %12.3f", means[c].Value());
            }
            std::printf("\n");
        }
    }
}

}  // namespace

// The order of the tests decides: an interlaced 16-bit RGB file counts as adam7, not as 16-bit or
// rgb. Each file thus falls into one class.
std::string CorpusFile::ImageClass() const {
    if (interlace != 0) return "adam7";
    if (bitDepth == 16) return "16-bit";
    switch (colorType) {
        case 0:
            return "grey";
        case 2:
            return "rgb";
        case 3:
            return "palette";
        case 4:
            return "grey+alpha";
        case 6:
            return "rgba";
        default:
            return "other";
    }
}

bool ParsePng(CorpusFile* file) {
    const Bytes& b = file->bytes;
    // 33 bytes are the 8-byte signature and a whole IHDR chunk: length 4, type 4, data 13, CRC 4.
    // The fixed offsets below rest on this.
    if (b.size() < 33 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return false;
    file->width = BigEndian32(b.data() + 16);
    file->height = BigEndian32(b.data() + 20);
    file->bitDepth = b[24];
    file->colorType = b[25];
    file->interlace = b[28];
    file->idat.clear();
    // Each chunk is length, type, data and CRC, 12 bytes besides the data. An IDAT of 100 bytes at
    // offset 33 has its data at 41 to 140, and the next chunk starts at 145.
    for (std::size_t at = 8; at + 12 <= b.size();) {
        const std::uint32_t length = BigEndian32(b.data() + at);
        // Compared by subtraction, which cannot wrap because the loop condition guarantees the 12
        // bytes; a chunk running past the end rejects the file.
        if (length > b.size() - at - 12) return false;
        // One zlib stream may be split over several IDAT chunks, so their data is joined in file
        // order.
        if (std::memcmp(b.data() + at + 4, "IDAT", 4) == 0)
            file->idat.insert(file->idat.end(), b.begin() + static_cast<std::ptrdiff_t>(at + 8),
                              b.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        at += 12 + std::size_t{length};
    }
    return !file->idat.empty();
}

void Register(std::unique_ptr<Table> table) { Tables().push_back(std::move(table)); }

// The static is built at the first call, so a table registered during another file's static
// initialisation finds the list ready, whatever the order of initialisation.
std::vector<std::unique_ptr<Table>>& Tables() {
    static std::vector<std::unique_ptr<Table>> tables;
    return tables;
}

}  // namespace side_by_side

int main(int argc, char** argv) {
    using namespace side_by_side;
    const Options options = ParseOptions(argc, argv);
    std::vector<CorpusFile> files;
    for (const std::string& name : CorpusNames(options.corpus)) {
        if (!options.only.empty() && name.find(options.only) == std::string::npos) continue;
        CorpusFile file;
        file.name = name;
        file.path = options.corpus + "/" + name;
        if (!ReadWhole(file.path, &file.bytes) || !ParsePng(&file)) {
            std::fprintf(stderr, "skipped: %s\n", file.path.c_str());
            continue;
        }
        files.push_back(std::move(file));
    }
    if (files.empty()) {
        std::fprintf(stderr, "no corpus files in %s (MANIFEST.tsv)\n", options.corpus.c_str());
        return 1;
    }
    // Opening for writing empties the file before ReadTimes runs, so --times and --against must
    // name different files.
    std::FILE* timesOut =
        options.timesOut.empty() ? nullptr : std::fopen(options.timesOut.c_str(), "w");
    const std::map<std::string, double> against =
        options.against.empty() ? std::map<std::string, double>() : ReadTimes(options.against);
    // The vector of files must not grow from here on: a table may keep the address of the file it
    // loaded, as InflatePathsTable does.
    for (auto& table : Tables()) RunTable(*table, files, options, against, timesOut);
    if (timesOut != nullptr) std::fclose(timesOut);
    return 0;
}
