// Audio files through libsndfile: any format it reads, mono or stereo, in; the format the
// output's name asks for out, written to a temporary file beside the target and renamed only
// when complete, the same bytes for the same samples whenever it is written.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>

#include "output_format.h"

namespace render {

class AudioReader {
public:
    // Throws RenderError when the file is missing, unreadable, not audio or not mono/stereo.
    // A stream whose end cannot be found (a cut OGG file) is read through once to count it.
    explicit AudioReader(const std::string& path);
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    int channels() const { return info_.channels; }
    int sampleRate() const { return info_.samplerate; }
    int64_t frames() const { return info_.frames; }
    // When the header promises more audio than the file holds (a cut-off download or copy),
    // what it promises and what is there, from libsndfile's log; frames() counts what is
    // there. Else empty.
    const std::string& shortfall() const { return shortfall_; }
    // Reads up to count interleaved frames; returns how many were read (0 at the end).
    int64_t read(float* interleaved, int64_t count);

private:
    std::string path_;
    std::string shortfall_;
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
};

class AudioWriter {
public:
    // Creates the temporary file beside target; throws RenderError when it cannot. A file it
    // replaces passes on its permissions.
    AudioWriter(const std::string& target, int channels, int sampleRate,
                const OutputFormat& format);
    // Removes the temporary file unless commit() succeeded.
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    void write(const float* interleaved, int64_t count);
    // Closes the file, takes the clock out of it (a PEAK chunk's time, an Ogg stream's serial
    // number) and renames it to the target.
    void commit();

private:
    void discard();

    std::string target_;
    std::string temporary_;
    int container_;  // libsndfile's major format
    SNDFILE* file_ = nullptr;
    bool committed_ = false;
};

}  // namespace render
