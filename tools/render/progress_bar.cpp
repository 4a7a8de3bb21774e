/*
 * Redraws a fixed-width bar in place on standard error, and only when the whole percentage has
 * changed, so frequent updates cost little.
 */
#include "progress_bar.h"

#include <unistd.h>

#include <cstdio>

namespace render {

ProgressBar::ProgressBar(int64_t total, int64_t minimumToShow)
    : total_(total), shown_(total >= minimumToShow && total > 0 && isatty(STDERR_FILENO)) {}

ProgressBar::~ProgressBar() {
    if (shown_ && drawn_ >= 0) std::fputc('\n', stderr);
}

void ProgressBar::update(int64_t done) {
    if (!shown_) return;
    // Division rounds down: 511 of 512 frames gives 99, and 100 appears only once done reaches
    // total_.
    const int percent = static_cast<int>(done >= total_ ? 100 : done * 100 / total_);
    if (percent == drawn_) return;
    drawn_ = percent;
    constexpr int kWidth = 40;
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i) bar[i] = i < percent * kWidth / 100 ? '#' : '.';
    bar[kWidth] = '\0';
    std::fprintf(stderr, "\r[%s] %3d%%", bar, percent);
    std::fflush(stderr);
}

}  // namespace render
