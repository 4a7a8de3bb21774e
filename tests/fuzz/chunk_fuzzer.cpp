// Fuzzes effSetChunk with arbitrary bytes. On Velmorax, whatever was loaded must survive a save
// and a load bit for bit; on an effect with a program lock, the locked parameter must not move.
// chunkIsWhole, which the LV2 state checks before it loads, must foretell effSetChunk's answer.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_instances.h"

namespace {

intptr_t setChunk(fuzz::Instance& instance, const void* data, intptr_t size) {
    return instance.dispatch(effSetChunk, 0, size, const_cast<void*>(data));
}

void sameCells(fuzz::Instance& a, fuzz::Instance& b) {
    for (int32_t i = 0; i < a.plugin().numParams(); ++i) {
        const float x = a.plugin().cellValue(i), y = b.plugin().cellValue(i);
        if (std::memcmp(&x, &y, sizeof x) != 0) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // libFuzzer's buffer is exactly size bytes long: any read past it is reported.
    const auto length = static_cast<intptr_t>(size);

    fuzz::Instance loaded(fuzz::Target::Velmorax);
    const bool whole = mpc::chunkIsWhole(data, length);
    if ((setChunk(loaded, data, length) == 1) != whole) std::abort();
    loaded.checkCells();
    void* chunk = nullptr;
    const intptr_t chunkLength = loaded.dispatch(effGetChunk, 0, 0, &chunk);
    fuzz::Instance restored(fuzz::Target::Velmorax);
    if (setChunk(restored, chunk, chunkLength) != 1) std::abort();
    sameCells(loaded, restored);

    fuzz::Instance locked(fuzz::Target::Mpe);
    const float lockedBefore = locked.plugin().cellValue(0);
    setChunk(locked, data, length);
    locked.checkCells();
    if (locked.plugin().cellValue(0) != lockedBefore) std::abort();
    return 0;
}
