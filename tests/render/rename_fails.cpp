// Preloaded into the render tool: every rename fails, as one over another user's file in a sticky
// folder does, so that a test can watch a render that cannot be finished.
#include <cerrno>

extern "C" __attribute__((visibility("default"))) int rename(const char*, const char*) {
    errno = EPERM;
    return -1;
}
