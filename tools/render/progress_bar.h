// A progress bar on standard error, drawn only when it is a terminal and the job is long enough
// for someone to wonder whether it is still running.
#pragma once

#include <cstdint>

namespace render {

class ProgressBar {
public:
    // total and minimumToShow in the same unit (frames).
    ProgressBar(int64_t total, int64_t minimumToShow);
    ~ProgressBar();
    void update(int64_t done);

private:
    int64_t total_;
    bool shown_;
    int drawn_ = -1;  // the percentage last drawn
};

}  // namespace render
