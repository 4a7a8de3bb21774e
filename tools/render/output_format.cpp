/*
 * Maps an output path and a requested sample width to a libsndfile format, then adapts that format
 * to the length of the render. outputFormatFor looks the extension up in a fixed table and settles
 * the width; formatForLength takes its result once the frame count is known and swaps WAV for
 * RF64, or refuses AIFF, when 32-bit chunk sizes would not do. The description travels with the
 * format and is rewritten along with it.
 */
#include "output_format.h"

#include <sndfile.h>

#include <cctype>
#include <cstdio>

#include "render_error.h"

namespace render {

// Written by hand beside kContainers, so a new format has to be added to both. Alternative
// spellings the table also takes, such as .aif and .oga, are left out.
const char* const kOutputExtensions = ".wav, .w64, .aiff, .flac or .ogg";

namespace {

// Unused extension slots are null and skipped in the lookup. The name must hold no comma, because
// formatForLength cuts the description at the first one.
struct Container {
    const char* extensions[3];
    int major;
    const char* name;
    int defaultBits;  // 0: the format has no sample width (lossy)
    bool holdsFloat;
};

const Container kContainers[] = {
    // Float WAV needs the extended fmt chunk, which only the extensible form writes.
    {{"wav", "wave", nullptr}, SF_FORMAT_WAV, "WAV", 32, true},
    {{"w64", nullptr, nullptr}, SF_FORMAT_W64, "WAVE64", 32, true},
    {{"aiff", "aif", "aifc"}, SF_FORMAT_AIFF, "AIFF", 32, true},
    {{"flac", nullptr, nullptr}, SF_FORMAT_FLAC, "FLAC", 24, false},
    {{"ogg", "oga", nullptr}, SF_FORMAT_OGG, "OGG Vorbis", 0, false},
};

// The folder part goes first, so the dot in "takes.v2/out" is not mistaken for an extension.
// "OUT.WAV" gives "wav"; "out", "out." and ".wav" give an empty string.
std::string extensionOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0) return "";
    std::string ext = base.substr(dot + 1);
    // The cast to unsigned char matters for non-ASCII names: tolower is undefined for negative
    // values other than EOF.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

const Container* containerFor(const std::string& ext) {
    for (const Container& c : kContainers)
        for (const char* e : c.extensions)
            if (e != nullptr && ext == e) return &c;
    return nullptr;
}

}  // namespace

OutputFormat outputFormatFor(const std::string& path, int bits) {
    const std::string where = "cannot write \"" + path + "\": ";
    const std::string ext = extensionOf(path);
    if (ext.empty())
        throw RenderError(where + "no extension to name its format (" + kOutputExtensions + ")");
    const Container* c = containerFor(ext);
    if (c == nullptr)
        throw RenderError(where + "\"." + ext + "\" is not a format this tool writes (" +
                          kOutputExtensions + ")");
    OutputFormat format;
    // A lossy format returns early with integer left false and a description without a width.
    if (c->defaultBits == 0) {
        if (bits != 0)
            throw RenderError(where + c->name + " is lossy: it takes no --bits or --pcm24");
        format.sndfileFormat = c->major | SF_FORMAT_VORBIS;
        format.description = c->name;
        return format;
    }
    // The default is filled in before the float check, so FLAC without --bits becomes 24 and
    // passes; only an explicit 32 is refused.
    if (bits == 0) bits = c->defaultBits;
    if (bits == 32 && !c->holdsFloat)
        throw RenderError(where + c->name + " holds 16- or 24-bit samples, not 32-bit float");
    const bool isFloat = bits == 32;
    const int major = isFloat && c->major == SF_FORMAT_WAV ? SF_FORMAT_WAVEX : c->major;
    // Any width other than 32 or 24 ends up as 16-bit here, so callers must pass only the values
    // parseOptions lets through.
    format.sndfileFormat = major | (isFloat      ? SF_FORMAT_FLOAT
                                    : bits == 24 ? SF_FORMAT_PCM_24
                                                 : SF_FORMAT_PCM_16);
    format.integer = !isFloat;
    format.description = std::string(c->name) + ", " + std::to_string(bits) + "-bit " +
                         (isFloat ? "float" : "integer");
    return format;
}

int sampleBytes(int sndfileFormat) {
    switch (sndfileFormat & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW:
            return 1;
        case SF_FORMAT_PCM_16:
            return 2;
        case SF_FORMAT_PCM_24:
            return 3;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
            return 4;
        case SF_FORMAT_DOUBLE:
            return 8;
        default:
            return 0;
    }
}

// Dividing the limit avoids the overflow that multiplying a huge frame count could cause, and the
// test for zero guards that division. Stereo 32-bit float has 8 bytes per frame, so 536870399
// frames still fit and one more does not.
bool passes32BitSizes(int64_t frames, int channels, int bytesPerSample) {
    // The outer chunk's size counts the header chunks too; libsndfile's take well under this.
    constexpr int64_t kHeaderRoom = 4096;
    constexpr int64_t kLargestSize = 0xFFFFFFFF;
    const int64_t frameBytes = int64_t{channels} * bytesPerSample;
    return frameBytes > 0 && frames > (kLargestSize - kHeaderRoom) / frameBytes;
}

OutputFormat formatForLength(const OutputFormat& format, const std::string& path, int64_t frames,
                             int channels) {
    const int major = format.sndfileFormat & SF_FORMAT_TYPEMASK;
    const int bytes = sampleBytes(format.sndfileFormat);
    if ((major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_AIFF) ||
        !passes32BitSizes(frames, channels, bytes))
        return format;
    if (major == SF_FORMAT_AIFF) {
        char size[32];
        std::snprintf(size, sizeof size, "%.2f GiB",
                      static_cast<double>(frames) * channels * bytes / (1024.0 * 1024.0 * 1024.0));
        throw RenderError("cannot write \"" + path + "\": " + size +
                          " of samples pass the 4 GiB an AIFF file holds; name a .w64 OUTPUT, "
                          "or .wav (written as RF64)");
    }
    OutputFormat large = format;
    // Only the container changes: the subtype is kept, and the copied integer flag with it.
    large.sndfileFormat = SF_FORMAT_RF64 | (format.sndfileFormat & SF_FORMAT_SUBMASK);
    // "WAV, 24-bit integer" becomes "RF64 (WAV past 4 GiB), 24-bit integer". The description must
    // contain a comma, as those outputFormatFor builds for WAV do; without one, substr would
    // throw.
    large.description =
        "RF64 (WAV past 4 GiB)" + format.description.substr(format.description.find(','));
    return large;
}

}  // namespace render
