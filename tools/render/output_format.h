// The output file's format, named by its extension: WAV, WAVE64, AIFF, FLAC or OGG Vorbis, with
// the sample width the user asked for or the format's own default.
#pragma once

#include <cstdint>
#include <string>

namespace render {

struct OutputFormat {
    int sndfileFormat = 0;    // libsndfile's major format | subtype
    bool integer = false;     // integer samples: beyond full scale they must clip, not wrap
    std::string description;  // "WAV, 32-bit float", for the line that says what was written
};

// bits: 16 or 24 (integer), 32 (float), or 0 for the format's default. Throws RenderError for an
// extension we do not write or a width the format cannot hold.
OutputFormat outputFormatFor(const std::string& path, int bits);

// Bytes of one sample of a libsndfile format (major | subtype); 0 for a compressed subtype.
int sampleBytes(int sndfileFormat);

// Whether frames of this many channels and bytes per sample need more than the 32-bit sizes of
// a WAV or AIFF header hold, room for the header chunks included.
bool passes32BitSizes(int64_t frames, int channels, int bytesPerSample);

// The format for an output of a known length: a WAV that passes the 32-bit sizes becomes RF64,
// the same samples with 64-bit sizes. Throws RenderError for an AIFF that passes them, which
// has no such form. Other formats come back as they are.
OutputFormat formatForLength(const OutputFormat& format, const std::string& path, int64_t frames,
                             int channels);

// The extensions outputFormatFor takes, for messages and help: ".wav, .w64, ...".
extern const char* const kOutputExtensions;

}  // namespace render
