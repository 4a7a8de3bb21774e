// The state chunk.
#include "plugin.h"

namespace mpc {

ChunkView Plugin::getChunk() { return ChunkView{chunkBuffer.data(), 0}; }
int32_t Plugin::setChunk(const void*, intptr_t) { return 0; }

}  // namespace mpc
