// Fuzzes effVendorSpecific: the 'MPEs' settings record and the 'MPcs' selectors, on Velmorax and
// on an effect that assigns the MPE roles. Input layout:
//   byte 0: bit 0 target (0 Velmorax, 1 MPE effect), bits 1-2 index ('MPEs', 'MPcs', 0, byte 5..8),
//           bit 3 null pointer
//   bytes 1-4: value (int32, little-endian): the operation or selector
//   bytes 5..: the block the pointer addresses
// The harness hands over only as many bytes as the request may use, so that any read or write
// beyond them is reported.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_instances.h"
#include "little_endian.h"
#include "vendor_requests.h"

namespace {

constexpr std::size_t kHeader = 5;
constexpr std::size_t kMpeRecordSize = 64;

int32_t requestIndex(uint32_t choice, const uint8_t* payload, std::size_t payloadSize) {
    switch (choice) {
        case 0:
            return mpc::kMpeRequest;
        case 1:
            return mpc::kDescriptorRequest;
        case 2:
            return 0;
        default:
            return payloadSize >= 4 ? static_cast<int32_t>(mpc::readU32(payload)) : 0;
    }
}

// The MPE record is as long as its size field promises, up to the 64 bytes that are used.
std::vector<uint8_t> mpeRecord(const uint8_t* payload, std::size_t payloadSize) {
    std::vector<uint8_t> record(4, 0);
    std::memcpy(record.data(), payload, payloadSize < 4 ? payloadSize : 4);
    int32_t declared;
    std::memcpy(&declared, record.data(), sizeof declared);
    if (declared >= static_cast<int32_t>(kMpeRecordSize)) {
        record.assign(kMpeRecordSize, 0);
        std::memcpy(record.data(), payload,
                    payloadSize < kMpeRecordSize ? payloadSize : kMpeRecordSize);
    }
    return record;
}

// What each 'MPcs' selector may touch: room for a pointer, the count and values, room for the
// values, or nothing at all.
std::vector<uint8_t> extendedBlock(int32_t selector, int32_t numParams, const uint8_t* payload,
                                   std::size_t payloadSize, bool& skip) {
    const std::size_t values = 4 * static_cast<std::size_t>(numParams);
    switch (selector) {
        case 1:
            return std::vector<uint8_t>(sizeof(char*), 0);
        case 2: {
            if (payloadSize < 4) {
                skip = true;
                return {};
            }
            const bool matches = static_cast<int32_t>(mpc::readU32(payload)) == numParams;
            // With the right count the host must send every value; with a wrong one only the count
            // may be read.
            if (matches && payloadSize < 4 + values) {
                skip = true;
                return {};
            }
            return std::vector<uint8_t>(payload, payload + (matches ? 4 + values : 4));
        }
        case 3:
            return std::vector<uint8_t>(values, 0);
        default:
            return std::vector<uint8_t>(payload, payload + payloadSize);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < kHeader) return 0;
    const uint8_t flags = data[0];
    const auto value = static_cast<int32_t>(mpc::readU32(data + 1));
    const uint8_t* payload = data + kHeader;
    const std::size_t payloadSize = size - kHeader;

    fuzz::Instance instance((flags & 1) != 0 ? fuzz::Target::Mpe : fuzz::Target::Velmorax);
    const int32_t index = requestIndex((flags >> 1) & 3u, payload, payloadSize);
    std::vector<uint8_t> block;
    bool skip = false;
    if (index == mpc::kMpeRequest)
        block = mpeRecord(payload, payloadSize);
    else if (index == mpc::kDescriptorRequest)
        block = extendedBlock(value, instance.plugin().numParams(), payload, payloadSize, skip);
    if (skip) return 0;
    // A heap block of exactly the bytes allowed; an empty one still gives a valid pointer.
    auto* exact = new uint8_t[block.size()];
    if (!block.empty()) std::memcpy(exact, block.data(), block.size());
    void* ptr = (flags & 8) != 0 ? nullptr : exact;

    const intptr_t result = instance.dispatch(effVendorSpecific, index, value, ptr);
    instance.checkCells();
    if (index == mpc::kDescriptorRequest && value == mpc::kSelectorDescriptor && ptr != nullptr) {
        const char* text;
        std::memcpy(&text, exact, sizeof text);
        if (text == nullptr || std::strlen(text) != static_cast<std::size_t>(result)) std::abort();
    }
    delete[] exact;
    return 0;
}
