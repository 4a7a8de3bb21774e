/*
 * Loads test files as raw bytes from the source tree, and turns hexadecimal text into byte values.
 */
#include "test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace testdata {

std::string read(const char* name) {
    std::ifstream in(std::string(VELMORAX_SOURCE_DIR) + "/tests/data/" + name, std::ios::binary);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(in.good()) << "cannot read tests/data/" << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<uint8_t> hexBytes(const std::string& text) {
    std::istringstream in(text);
    std::vector<uint8_t> bytes;
    unsigned v;
    while (in >> std::hex >> v) bytes.push_back(static_cast<uint8_t>(v));
    // Reading ends at the first token that is not hexadecimal, without an error.
    return bytes;
}

std::string velmoraxDescriptor() {
    std::string text = read("velmorax_descriptor.json");
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace testdata
