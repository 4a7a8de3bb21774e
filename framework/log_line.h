// The framework's one diagnostics channel: "[plugin] " + message + newline on standard error.
#pragma once

namespace mpc {

void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace mpc
