// Builds state chunks byte by byte, including malformed ones, for chunk tests and fuzz inputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "little_endian.h"

namespace testfx {

class ChunkBuilder {
public:
    ChunkBuilder& header(uint32_t version, uint32_t count, const char* magic = "MPCP") {
        bytes.insert(bytes.end(), magic, magic + 4);
        mpc::appendU32(bytes, version);
        mpc::appendU32(bytes, count);
        return *this;
    }
    // A version-0/1 record: id and plain value.
    ChunkBuilder& record(const std::string& id, float plain) {
        bytes.push_back(static_cast<uint8_t>(id.size()));
        bytes.insert(bytes.end(), id.begin(), id.end());
        mpc::appendF32(bytes, plain);
        return *this;
    }
    // A version-2 record: id, plain value and the candidate normalised value.
    ChunkBuilder& record(const std::string& id, float plain, float normalized) {
        record(id, plain);
        mpc::appendF32(bytes, normalized);
        return *this;
    }
    ChunkBuilder& u32(uint32_t v) {
        mpc::appendU32(bytes, v);
        return *this;
    }
    ChunkBuilder& raw(const std::vector<uint8_t>& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }

    std::vector<uint8_t> bytes;
};

}  // namespace testfx
