// The output file's format, named by its extension: WAV, WAVE64, AIFF, FLAC or OGG Vorbis, with
// the sample width the user asked for or the format's own default.
#pragma once

#include <string>

namespace render {

struct OutputFormat {
    int sndfileFormat = 0;  // libsndfile's major format | subtype
    bool integer = false;   // integer samples: beyond full scale they must clip, not wrap
    std::string description;  // "WAV, 32-bit float", for the line that says what was written
};

// bits: 16 or 24 (integer), 32 (float), or 0 for the format's default. Throws RenderError for an
// extension we do not write or a width the format cannot hold.
OutputFormat outputFormatFor(const std::string& path, int bits);

// The extensions outputFormatFor takes, for messages and help: ".wav, .w64, ...".
extern const char* const kOutputExtensions;

}  // namespace render
