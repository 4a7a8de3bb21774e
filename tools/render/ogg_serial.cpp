#include "ogg_serial.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "render_error.h"

namespace render {

namespace {

// A page: a 27-byte header, a table of segment lengths, then the packet data.
constexpr size_t kHeaderBytes = 27;
constexpr size_t kSerialAt = 14;
constexpr size_t kChecksumAt = 22;
constexpr size_t kSegmentCountAt = 26;
constexpr size_t kLargestPage = kHeaderBytes + 255 + 255 * 255;

uint32_t readLittle32(const unsigned char* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

void writeLittle32(unsigned char* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The page checksum: CRC-32 with polynomial 0x04C11DB7, most significant bit first, starting
// from 0 and not inverted, over the whole page with its checksum field zero.
uint32_t pageChecksum(const unsigned char* page, size_t size) {
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit) r = r & 0x80000000u ? r << 1 ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) crc = crc << 8 ^ table[(crc >> 24 ^ page[i]) & 0xFF];
    return crc;
}

class OggFile {
public:
    explicit OggFile(const std::string& path) : path_(path) {
        fd_ = open(path.c_str(), O_RDWR);
        if (fd_ < 0) fail(std::strerror(errno));
    }
    ~OggFile() { close(fd_); }
    OggFile(const OggFile&) = delete;
    OggFile& operator=(const OggFile&) = delete;

    // Calls visit(page, size, offset) for each page in order; the page may be changed in place
    // and written back with rewrite().
    void eachPage(const std::function<void(unsigned char*, size_t, off_t)>& visit) {
        std::vector<unsigned char> page(kLargestPage);
        uint32_t serial = 0;
        for (off_t offset = 0;;) {
            const ssize_t got = pread(fd_, page.data(), kHeaderBytes, offset);
            if (got == 0 && offset > 0) return;
            if (got != static_cast<ssize_t>(kHeaderBytes) ||
                std::memcmp(page.data(), "OggS", 4) != 0)
                fail("not a whole Ogg page at byte " + std::to_string(offset));
            if (offset == 0) serial = readLittle32(&page[kSerialAt]);
            if (readLittle32(&page[kSerialAt]) != serial)
                fail("a second stream at byte " + std::to_string(offset));
            const size_t segments = page[kSegmentCountAt];
            readAt(&page[kHeaderBytes], segments, offset + kHeaderBytes);
            size_t body = 0;
            for (size_t s = 0; s < segments; ++s) body += page[kHeaderBytes + s];
            const size_t size = kHeaderBytes + segments + body;
            readAt(&page[kHeaderBytes + segments], body, offset + kHeaderBytes + segments);
            visit(page.data(), size, offset);
            offset += static_cast<off_t>(size);
        }
    }

    void rewriteHeader(const unsigned char* page, off_t offset) {
        if (pwrite(fd_, page, kHeaderBytes, offset) != static_cast<ssize_t>(kHeaderBytes))
            fail(std::strerror(errno));
    }

private:
    void readAt(unsigned char* to, size_t count, off_t offset) {
        if (pread(fd_, to, count, offset) != static_cast<ssize_t>(count))
            fail("a page cut short at byte " + std::to_string(offset));
    }

    [[noreturn]] void fail(const std::string& why) const {
        throw RenderError("writing \"" + path_ + "\" failed: " + why);
    }

    std::string path_;
    int fd_ = -1;
};

}  // namespace

void setOggSerialFromContent(const std::string& path) {
    OggFile file(path);
    // FNV-1a over the packet data of every page: the same audio and settings give the same
    // number, another render most likely another, so chained files keep distinct streams.
    uint32_t serial = 2166136261u;
    file.eachPage([&](unsigned char* page, size_t size, off_t) {
        const size_t data = kHeaderBytes + page[kSegmentCountAt];
        for (size_t i = data; i < size; ++i) serial = (serial ^ page[i]) * 16777619u;
    });
    file.eachPage([&](unsigned char* page, size_t size, off_t offset) {
        writeLittle32(&page[kSerialAt], serial);
        writeLittle32(&page[kChecksumAt], 0);
        writeLittle32(&page[kChecksumAt], pageChecksum(page, size));
        file.rewriteHeader(page, offset);
    });
}

}  // namespace render
