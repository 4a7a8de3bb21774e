// JSON string escaping, shared by the descriptor and the LV2 bundle's Turtle text.
#include "json_text.h"

namespace mpc {

void appendJsonString(std::string& out, const char* text, std::size_t length) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t k = 0; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[k]);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += static_cast<char>(byte);
        }
    }
    out += '"';
}

}  // namespace mpc
