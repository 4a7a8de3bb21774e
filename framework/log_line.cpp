/*
 * Streams each message to stderr in successive stdio calls, with no buffer limiting its length.
 */
#include "log_line.h"

#include <cstdarg>
#include <cstdio>

namespace mpc {

void logLine(const char* format, ...) {
    std::fputs("[plugin] ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

}  // namespace mpc
