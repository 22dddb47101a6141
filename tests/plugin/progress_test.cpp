/*
 * Runs begin, step and end against a recording callback and compares the calls it receives. Ending
 * an operation uninstalls the callback but keeps the range, so a test that wants a further
 * operation reported must install the recorder again.
 */
#include "plugin/progress.h"

#include <gtest/gtest.h>

#include "plugin/module_state.h"
#include "progress_recorder.h"

namespace {

using Calls = std::vector<ProgressCall>;

TEST(Progress, ReportsRangeStepsAndEndThenUninstalls) {
    ProgressRecorder recorder;
    beginProgress(0, 4);
    for (int row = 0; row < 4; ++row) stepProgress(row);
    endProgress();
    // Begin reports the start as current, the steps report rows 0 to 3, and end reports 4: six
    // calls, with 0 appearing twice.
    EXPECT_EQ(recorder.calls(),
              (Calls{{0, 4, 0}, {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}}));
    EXPECT_EQ(installedCallback, nullptr);

    // Uninstalled: a second operation is silent but still records its range.
    recorder.Clear();
    beginProgress(0, 160);
    stepProgress(16);
    endProgress();
    EXPECT_TRUE(recorder.calls().empty());
    EXPECT_EQ(rangeStart, 0);
    EXPECT_EQ(rangeEnd, 160);
}

TEST(Progress, RangeSurvivesBetweenOperations) {
    ProgressRecorder recorder;
    beginProgress(3, 9);
    endProgress();
    recorder.Install();
    // Drops the calls of the first operation, leaving only the step and the end to compare.
    recorder.Clear();
    stepProgress(5);  // a step without a begin still uses the last range
    endProgress();
    EXPECT_EQ(recorder.calls(), (Calls{{3, 9, 5}, {3, 9, 9}}));
}

TEST(Progress, CallbackResultChangesNothing) {
    for (int answer : {0, 1, -1, 12345}) {
        // A new recorder each round installs the callback again; its destructor sets the answer
        // back to 0.
        ProgressRecorder recorder;
        ProgressRecorder::answer = answer;
        beginProgress(0, 2);
        stepProgress(1);
        endProgress();
        EXPECT_EQ(recorder.currents(), (std::vector<int>{0, 1, 2})) << "answer " << answer;
    }
}

// Fails the test if it is ever called.
int32_t RV_API FirstCallback(int32_t, int32_t, int32_t) {
    ADD_FAILURE() << "the replaced callback was called";
    return 0;
}

TEST(Progress, SecondCallbackReplacesFirstAndNullUninstalls) {
    fioSetWaitingCallback(&FirstCallback);
    ProgressRecorder recorder;  // installs its own over the first
    beginProgress(0, 1);
    endProgress();
    EXPECT_EQ(recorder.calls().size(), 2u);

    // endProgress has already uninstalled the callback, so it is put back to give the null
    // something to remove.
    recorder.Install();
    fioSetWaitingCallback(nullptr);
    recorder.Clear();
    beginProgress(0, 1);
    EXPECT_TRUE(recorder.calls().empty());
}

}  // namespace
