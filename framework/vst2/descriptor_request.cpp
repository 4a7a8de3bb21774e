// The 'MPcs' request: hands out the descriptor text (selector 1) and exchanges every parameter's
// plain value in one block (selectors 2 and 3).
#include <cstring>

#include "vendor_requests.h"
#include "vst2_binding.h"

namespace mpc {
namespace vst2 {

intptr_t extendedRequest(Plugin& plugin, int32_t selector, void* ptr) {
    if (ptr == nullptr) return 0;
    // The host's value blocks carry no promise of alignment: fields are copied byte-wise.
    auto* bytes = static_cast<uint8_t*>(ptr);
    switch (selector) {
        case kSelectorDescriptor: {
            const std::string& descriptor = plugin.writeDescriptor();
            const char* text = descriptor.c_str();
            std::memcpy(ptr, &text, sizeof text);
            return static_cast<int32_t>(descriptor.size());
        }
        case kSelectorSetPlain: {
            int32_t count;
            std::memcpy(&count, bytes, sizeof count);
            if (count != plugin.numParams()) return 0;
            for (int32_t i = 0; i < count; ++i) {
                float plain;
                std::memcpy(&plain, bytes + 4 + 4 * static_cast<std::size_t>(i), sizeof plain);
                plugin.setParameterPlain(i, plain);
            }
            plugin.requestReset();
            return count;
        }
        case kSelectorGetPlain:
            for (int32_t i = 0; i < plugin.numParams(); ++i) {
                const float plain = plugin.plainValue(i);
                std::memcpy(bytes + 4 * static_cast<std::size_t>(i), &plain, sizeof plain);
            }
            return plugin.numParams();
        default:
            return 0;
    }
}

}  // namespace vst2
}  // namespace mpc
