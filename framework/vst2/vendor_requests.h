// The two vendor requests carried by effVendorSpecific (index: the request's code, value: the
// selector or operation, ptr: the request's block), shared by the plug-in, our tools and tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vst_abi.h"

namespace mpc {

// 'MPcs': the descriptor and the bulk exchange of plain values.
constexpr int32_t kDescriptorRequest = fourCharCode("MPcs");
// ptr: a char* the plug-in sets to its JSON text; answers the text's length.
constexpr int32_t kSelectorDescriptor = 1;
// ptr: int32 count, then count plain floats; answers count when it matches the parameters.
constexpr int32_t kSelectorSetPlain = 2;
// ptr: room for one plain float per parameter; answers the parameter count.
constexpr int32_t kSelectorGetPlain = 3;

// 'MPEs': the MPE zone settings record.
constexpr int32_t kMpeRequest = fourCharCode("MPEs");
constexpr int32_t kMpeGet = 1;
constexpr int32_t kMpeSet = 2;

// The MPE record: 32-bit fields in native byte order, at these byte offsets, in a block of at
// least kMpeRecordSize bytes whose first field says how large it is.
constexpr int32_t kMpeRecordSize = 64;
enum MpeField : std::size_t {
    kFieldSize = 0,
    kFieldAnswer = 4,
    kFieldEnabled = 8,
    kFieldZone = 12,
    kFieldFirstChannel = 16,
    kFieldLastChannel = 20,
    kFieldBendRange = 24,
};

}  // namespace mpc
