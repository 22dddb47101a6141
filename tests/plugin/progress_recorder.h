// A WaitingCallback that records every call, for the progress tests of any
// subsystem.
#pragma once

#include <vector>

#include "reviru32.h"

struct ProgressCall {
    int start, end, current;
    bool operator==(const ProgressCall& o) const {
        return start == o.start && end == o.end && current == o.current;
    }
};

class ProgressRecorder {
public:
    // Installs the recording callback; its calls go to calls().
    ProgressRecorder();
    ~ProgressRecorder();
    void Install() const;
    const std::vector<ProgressCall>& calls() const;
    std::vector<int> currents() const;
    void Clear();

    // What the callback answers the module (ignored by it).
    static int answer;
};
