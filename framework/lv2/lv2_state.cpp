// The state extension: one property holding the same chunk as effGetChunk and effSetChunk, so a
// sound saved by one format's host restores exactly in the other's.
#include <lv2/state/state.h>

#include <cstdint>
#include <cstring>

#include "lv2_binding.h"
#include "lv2_instance.h"

namespace mpc {
namespace lv2 {
namespace {

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                      uint32_t, const LV2_Feature* const*) {
    auto& self = *static_cast<Instance*>(handle);
    if (self.chunkKey == 0) return LV2_STATE_ERR_NO_FEATURE;
    try {
        const ChunkView chunk = self.plugin->getChunk();
        // The host copies the value before store returns.
        return store(state, self.chunkKey, chunk.data, chunk.size, self.chunkType,
                     LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    } catch (...) {
        return LV2_STATE_ERR_NO_SPACE;  // only the chunk's allocation can throw
    }
}

// A state without the chunk gives the defaults, so that a host can reset the plug-in with an
// empty state. A value of another type, or bytes that are not a whole chunk, change nothing: a
// cut chunk would otherwise apply its first records.
// Safe beside run() on another thread (state:threadSafeRestore): it writes only the value cells
// and the reset request, which are atomic, and tells the next run through `restored`; the
// engine's own state is reset by the audio thread at the next block.
LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle state, uint32_t, const LV2_Feature* const*) {
    auto& self = *static_cast<Instance*>(handle);
    if (self.chunkKey == 0) return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    const void* data = retrieve(state, self.chunkKey, &size, &type, &flags);
    if (data == nullptr) {
        self.plugin->loadDefaultState();
    } else {
        if (type != self.chunkType) return LV2_STATE_ERR_BAD_TYPE;
        if (size > static_cast<size_t>(INTPTR_MAX)) return LV2_STATE_ERR_UNKNOWN;
        const auto byteCount = static_cast<intptr_t>(size);
        if (!chunkIsWhole(data, byteCount)) return LV2_STATE_ERR_UNKNOWN;
        self.plugin->setChunk(data, byteCount);
    }
    self.restored.store(true, std::memory_order_release);
    return LV2_STATE_SUCCESS;
}

const LV2_State_Interface kStateInterface = {save, restore};

}  // namespace

const void* extensionData(const char* uri) {
    if (uri != nullptr && std::strcmp(uri, LV2_STATE__interface) == 0) return &kStateInterface;
    return nullptr;
}

}  // namespace lv2
}  // namespace mpc
