// Float WAV, RF64 and AIFF files from libsndfile carry a PEAK chunk: each channel's peak and the
// time of writing. A render must give the same bytes every time, so the written file's chunk
// keeps the peaks and takes the time 0 instead.
#pragma once

#include <string>

namespace render {

// Sets the time of the PEAK chunk in the header of the RIFF, RF64 or AIFF file at path to 0; a
// file without one is left as it is. Throws RenderError when the file cannot be read or written.
void clearPeakTime(const std::string& path);

}  // namespace render
