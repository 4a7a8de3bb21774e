// Pieces of compact JSON text for the descriptor.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace mpc {

// Appends the bytes as a JSON string: quote and backslash escaped, control bytes as \u00xx,
// every other byte (UTF-8 included) unchanged.
void appendJsonString(std::string& out, const char* text, std::size_t length);
inline void appendJsonString(std::string& out, const std::string& text) {
    appendJsonString(out, text.data(), text.size());
}
inline void appendJsonString(std::string& out, const char* text) {
    appendJsonString(out, text, std::strlen(text));
}

}  // namespace mpc
