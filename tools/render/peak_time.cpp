#include "peak_time.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "render_error.h"

namespace render {

namespace {

// libsndfile writes the PEAK chunk among the header chunks, before the audio, which this covers.
constexpr size_t kHeaderRoom = 65536;
constexpr size_t kChunkHeader = 8;
// In the chunk: a version, then the time (seconds since 1970), then one peak per channel.
constexpr size_t kTimeAt = kChunkHeader + 4;

uint32_t chunkSize(const unsigned char* at, bool bigEndian) {
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size |= uint32_t{at[bigEndian ? 3 - i : i]} << (8 * i);
    return size;
}

[[noreturn]] void fail(const std::string& path) {
    throw RenderError("writing \"" + path + "\" failed: " + std::strerror(errno));
}

}  // namespace

void clearPeakTime(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR);
    if (fd < 0) fail(path);
    std::vector<unsigned char> header(kHeaderRoom);
    const ssize_t got = pread(fd, header.data(), header.size(), 0);
    if (got < 0) {
        close(fd);
        fail(path);
    }
    const size_t held = static_cast<size_t>(got);
    const bool riff = held >= 12 && (std::memcmp(&header[0], "RIFF", 4) == 0 ||
                                     std::memcmp(&header[0], "RF64", 4) == 0);
    const bool aiff = held >= 12 && std::memcmp(&header[0], "FORM", 4) == 0;
    // Chunks follow the 12-byte form header, each padded to an even size, up to the audio.
    for (size_t at = 12; (riff || aiff) && at + kTimeAt + 4 <= held;) {
        const unsigned char* chunk = &header[at];
        if (std::memcmp(chunk, "data", 4) == 0 || std::memcmp(chunk, "SSND", 4) == 0) break;
        if (std::memcmp(chunk, "PEAK", 4) == 0) {
            const unsigned char zero[4] = {};
            const bool written = pwrite(fd, zero, sizeof zero, static_cast<off_t>(at + kTimeAt)) ==
                                 static_cast<ssize_t>(sizeof zero);
            if (!written) {
                close(fd);
                fail(path);
            }
            break;
        }
        const uint32_t size = chunkSize(chunk + 4, aiff);
        at += kChunkHeader + size + (size & 1);
    }
    close(fd);
}

}  // namespace render
