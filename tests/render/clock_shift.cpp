// Preloaded into a process, moves its wall clock forward by CLOCK_SHIFT_SECONDS (read at every
// call, so a test may change it between two writes): two runs "at different times" without
// waiting for the clock. Only the wall clock moves; the monotonic clocks stay as they are.
#include <dlfcn.h>
#include <sys/time.h>

#include <cstdlib>
#include <ctime>

namespace {

time_t shiftSeconds() {
    const char* text = std::getenv("CLOCK_SHIFT_SECONDS");
    return text == nullptr ? 0 : static_cast<time_t>(std::strtoll(text, nullptr, 10));
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

// Tells a test that the shift is in place.
__attribute__((visibility("default"))) int clockShiftLoaded() { return 1; }

__attribute__((visibility("default"))) time_t time(time_t* out) noexcept {
    static const auto real = next<time_t (*)(time_t*)>("time");
    const time_t now = real(nullptr) + shiftSeconds();
    if (out != nullptr) *out = now;
    return now;
}

__attribute__((visibility("default"))) int gettimeofday(struct timeval* tv, void* zone) noexcept {
    static const auto real = next<int (*)(struct timeval*, void*)>("gettimeofday");
    const int result = real(tv, zone);
    if (result == 0) tv->tv_sec += shiftSeconds();
    return result;
}

__attribute__((visibility("default"))) int clock_gettime(clockid_t clock,
                                                         struct timespec* ts) noexcept {
    static const auto real = next<int (*)(clockid_t, struct timespec*)>("clock_gettime");
    const int result = real(clock, ts);
    if (result == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE))
        ts->tv_sec += shiftSeconds();
    return result;
}

}  // extern "C"
