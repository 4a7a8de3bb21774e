// The state chunk of a plug-in instance opened through our host.
#pragma once

#include <cstdint>
#include <vector>

#include "vst_host.h"

namespace testfx {

// effGetChunk's bytes, copied out of the plug-in's buffer (which the next request overwrites);
// empty when the plug-in gave none.
inline std::vector<uint8_t> chunkOf(vhost::Instance& instance) {
    void* data = nullptr;
    const intptr_t size = instance.dispatch(effGetChunk, 0, 0, &data);
    if (data == nullptr || size <= 0) return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

}  // namespace testfx
