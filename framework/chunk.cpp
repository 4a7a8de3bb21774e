// The state chunk: every parameter keyed by its id, then the effect's own extra block. The host's
// bytes are untrusted: every field is checked against the byte count before it is read.
#include <cmath>
#include <cstring>

#include "little_endian.h"
#include "plugin.h"

namespace mpc {
namespace {

constexpr uint8_t kMagic[4] = {'M', 'P', 'C', 'P'};
constexpr uint32_t kWrittenVersion = 2;
constexpr uint32_t kFirstVersionWithCandidate = 2;
constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kMaxIdLength = 255;
// Relative tolerance of the candidate test: loose enough for the float32 rounding of the
// plain <-> normalised mappings, tight enough to catch a changed range or curve.
constexpr float kCandidateTolerance = 1e-4f;

// The stored normalised value is used when it still maps to the stored plain value; it keeps the
// round trip exact where plain -> normalised would round.
bool candidateFits(const Parameter& p, float candidate, float plain) {
    if (!(candidate >= 0.0f && candidate <= 1.0f)) return false;
    return std::fabs(p.toPlain(candidate) - plain) <=
           (std::fabs(plain) + 1.0f) * kCandidateTolerance;
}

// The parameter whose id is these bytes, or -1: a record for a parameter the effect no longer
// has is skipped.
int32_t indexOfId(const std::vector<Parameter>& params, const uint8_t* id, uint64_t length) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        const std::string& own = params[i].id;
        if (own.size() == length && std::memcmp(own.data(), id, length) == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Walks the records of a chunk that has passed the header checks, handing each to onRecord with
// the record's id, its plain value and (for version 2 and up) its candidate; pos ends after the
// last record. False when a record is cut short by the end of the data.
template <typename OnRecord>
bool walkRecords(const uint8_t* bytes, uint64_t size, uint64_t& pos, OnRecord onRecord) {
    const bool hasCandidate = readU32(bytes + 4) >= kFirstVersionWithCandidate;
    const uint32_t count = readU32(bytes + 8);
    pos = kHeaderSize;
    for (uint32_t record = 0; record < count; ++record) {
        if (pos >= size) return false;
        const uint64_t idLength = bytes[pos];
        const uint64_t idStart = pos + 1;
        const uint64_t plainAt = idStart + idLength;
        const uint64_t end = plainAt + 4 + (hasCandidate ? 4 : 0);
        if (end > size) return false;
        pos = end;
        onRecord(bytes + idStart, idLength, bytes + plainAt, hasCandidate);
    }
    return true;
}

bool headerFits(const void* data, intptr_t byteCount) {
    // A negative count from the host is as unusable as a short one.
    if (data == nullptr || byteCount < static_cast<intptr_t>(kHeaderSize)) return false;
    return std::memcmp(data, kMagic, sizeof kMagic) == 0;
}

}  // namespace

ChunkView Plugin::getChunk() {
    chunkBuffer.assign(kMagic, kMagic + sizeof kMagic);  // clears, keeps the capacity
    appendU32(chunkBuffer, kWrittenVersion);
    appendU32(chunkBuffer, static_cast<uint32_t>(numParams()));
    for (int32_t i = 0; i < numParams(); ++i) {
        const std::string& id = param(i).id;
        const std::size_t length = id.size() < kMaxIdLength ? id.size() : kMaxIdLength;
        chunkBuffer.push_back(static_cast<uint8_t>(length));
        chunkBuffer.insert(chunkBuffer.end(), id.begin(),
                           id.begin() + static_cast<std::ptrdiff_t>(length));
        appendF32(chunkBuffer, plainValue(i));
        appendF32(chunkBuffer, cellValue(i));
    }
    std::vector<uint8_t> extra;
    saveExtraState(extra);
    appendU32(chunkBuffer, static_cast<uint32_t>(extra.size()));
    chunkBuffer.insert(chunkBuffer.end(), extra.begin(), extra.end());
    return ChunkView{chunkBuffer.data(), static_cast<uint32_t>(chunkBuffer.size())};
}

bool chunkIsWhole(const void* data, intptr_t byteCount) {
    if (!headerFits(data, byteCount)) return false;
    uint64_t pos = 0;
    return walkRecords(static_cast<const uint8_t*>(data), static_cast<uint64_t>(byteCount), pos,
                       [](const uint8_t*, uint64_t, const uint8_t*, bool) {});
}

int32_t Plugin::setChunk(const void* data, intptr_t byteCount) {
    if (!headerFits(data, byteCount)) return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // 64-bit positions: no sum of a position and a field length can wrap on a 32-bit target.
    const uint64_t size = static_cast<uint64_t>(byteCount);
    const uint8_t mask = programLockMask();

    uint64_t pos = 0;
    const auto apply = [&](const uint8_t* id, uint64_t idLength, const uint8_t* values,
                           bool hasCandidate) {
        const int32_t index = indexOfId(params_, id, idLength);
        if (index < 0 || (mask != 0 && isLocked(index, mask))) return;

        const Parameter& p = param(index);
        const float plain = readF32(values);
        // A NaN plain value has no usable candidate either: the cell keeps its value, whatever
        // the kind (a switch would otherwise map NaN to off).
        if (std::isnan(plain)) return;
        const float candidate = hasCandidate ? readF32(values + 4) : 0.0f;
        const bool useCandidate = hasCandidate && candidateFits(p, candidate, plain);
        writeCell(index, useCandidate ? candidate : p.toNormalized(plain));
    };
    if (!walkRecords(bytes, size, pos, apply)) return 0;

    // The extra block is optional: missing, empty or cut short, it is skipped.
    if (size - pos >= 4) {
        const uint32_t extraLength = readU32(bytes + pos);
        if (extraLength != 0 && size - pos - 4 >= extraLength)
            loadExtraState(bytes + pos + 4, extraLength);
    }
    requestReset();
    return 1;
}

void Plugin::loadDefaultState() {
    const uint8_t mask = programLockMask();
    for (int32_t i = 0; i < numParams(); ++i) {
        if (mask != 0 && isLocked(i, mask)) continue;
        const Parameter& p = param(i);
        writeCell(i, p.toNormalized(p.defaultValue));
    }
    requestReset();
}

}  // namespace mpc
