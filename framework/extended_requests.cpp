// The 'MPcs' request: hands out the descriptor text (selector 1) and exchanges every parameter's
// plain value in one block (selectors 2 and 3).
#include <cstring>

#include "plugin.h"
#include "vendor_requests.h"

namespace mpc {

intptr_t Plugin::extendedRequest(int32_t selector, void* ptr) {
    if (ptr == nullptr) return 0;
    // The host's value blocks carry no promise of alignment: fields are copied byte-wise.
    auto* bytes = static_cast<uint8_t*>(ptr);
    switch (selector) {
        case kSelectorDescriptor: {
            writeDescriptor();
            char* text = &descriptorText[0];
            std::memcpy(ptr, &text, sizeof text);
            return static_cast<int32_t>(descriptorText.size());
        }
        case kSelectorSetPlain: {
            int32_t count;
            std::memcpy(&count, bytes, sizeof count);
            if (count != numParams()) return 0;
            for (int32_t i = 0; i < count; ++i) {
                float plain;
                std::memcpy(&plain, bytes + 4 + 4 * static_cast<std::size_t>(i), sizeof plain);
                writeCell(i, params[static_cast<std::size_t>(i)].toNormalized(plain));
            }
            resetPending.store(true, std::memory_order_release);
            return count;
        }
        case kSelectorGetPlain:
            for (int32_t i = 0; i < numParams(); ++i) {
                const float plain = plainValue(i);
                std::memcpy(bytes + 4 * static_cast<std::size_t>(i), &plain, sizeof plain);
            }
            return numParams();
        default:
            return 0;
    }
}

}  // namespace mpc
