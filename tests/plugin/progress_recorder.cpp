/*
 * Keeps the calls in one file-wide list, because the callback is a plain function with no object
 * passed to it. All recorders therefore share that list, and constructing one empties it.
 */
#include "progress_recorder.h"

namespace {

std::vector<ProgressCall> recorded;

int32_t RV_API Record(int32_t start, int32_t end, int32_t current) {
    recorded.push_back({start, end, current});
    return ProgressRecorder::answer;
}

}  // namespace

int ProgressRecorder::answer = 0;

ProgressRecorder::ProgressRecorder() {
    recorded.clear();
    Install();
}

ProgressRecorder::~ProgressRecorder() {
    // Uninstalls whatever callback is set and resets the shared answer, so neither reaches the
    // next test.
    fioSetWaitingCallback(nullptr);
    answer = 0;
}

void ProgressRecorder::Install() const { fioSetWaitingCallback(&Record); }

const std::vector<ProgressCall>& ProgressRecorder::calls() const { return recorded; }

std::vector<int> ProgressRecorder::currents() const {
    std::vector<int> values;
    for (const ProgressCall& call : recorded) values.push_back(call.current);
    return values;
}

void ProgressRecorder::Clear() { recorded.clear(); }
