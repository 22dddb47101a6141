// What the benchmarks that set columns side by side share: the columns timed
// in turns with each one's fastest round kept, and the geometric mean of
// their ratios.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <vector>

namespace bench {

// When the rounds stop: every column has had `minRounds` rounds and at least
// `minSeconds` in all, or `maxRounds` rounds have gone by.
struct RoundLimits {
    int minRounds;
    double minSeconds;
    int maxRounds;
};

inline double SecondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The fastest round of each of `columns` columns, `run(c)` doing one round of
// column c (false when its work failed). One untimed round each first; then
// the columns take turns, so that a busy moment of the machine falls on all
// of them alike. Negative for a column whose work failed.
template <typename Run>
std::vector<double> FastestRounds(std::size_t columns, Run run, const RoundLimits& limits) {
    std::vector<double> best(columns, 1e30), spent(columns, 0);
    std::vector<bool> failed(columns, false);
    for (std::size_t c = 0; c < columns; ++c) failed[c] = !run(c);  // warm-up
    for (int round = 0;; ++round) {
        bool enough = round >= limits.minRounds;
        for (std::size_t c = 0; c < columns; ++c) {
            if (failed[c]) continue;
            const double start = SecondsNow();
            failed[c] = !run(c);
            const double seconds = SecondsNow() - start;
            best[c] = std::min(best[c], seconds);
            spent[c] += seconds;
            enough = enough && spent[c] >= limits.minSeconds;
        }
        if (enough || round > limits.maxRounds) break;
    }
    for (std::size_t c = 0; c < columns; ++c)
        if (failed[c]) best[c] = -1;
    return best;
}

// The geometric mean of the ratios added; ratios of 0 or less (no figure)
// are left out.
struct GeoMean {
    double logSum = 0;
    int count = 0;
    void Add(double ratio) {
        if (ratio > 0) logSum += std::log(ratio), ++count;
    }
    double Value() const { return count == 0 ? 0 : std::exp(logSum / count); }
};

}  // namespace bench
