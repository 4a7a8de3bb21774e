// Files checked in under tests/data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testdata {

// The whole file, or an empty text (and a test failure) when it cannot be read.
std::string read(const char* name);
// Whitespace-separated hexadecimal bytes, as in the .hex files.
std::vector<uint8_t> hexBytes(const std::string& text);
// The expected Velmorax descriptor, without the newline an editor may have added.
std::string velmoraxDescriptor();

}  // namespace testdata
