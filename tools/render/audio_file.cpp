#include "audio_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "ogg_serial.h"
#include "peak_time.h"
#include "render_error.h"

namespace render {

namespace {

// The temporary file being written, for the interrupt handler: Ctrl-C must not leave it behind.
char pendingPath[4096] = {};

void removePendingAndExit(int signal) {
    if (pendingPath[0] != '\0') unlink(pendingPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void watchInterrupts(const std::string& path) {
    std::snprintf(pendingPath, sizeof pendingPath, "%s", path.c_str());
    std::signal(SIGINT, removePendingAndExit);
    std::signal(SIGTERM, removePendingAndExit);
    std::signal(SIGHUP, removePendingAndExit);
}

void stopWatching() { pendingPath[0] = '\0'; }

// libsndfile's compression level from 0 to 1 for FLAC's levels 0 to 8: level 2.
constexpr double kFlacFixedPredictors = 0.25;

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

// libsndfile reads a cut-off WAV or AIFF file up to where it ends, and its log keeps the size
// the header gave for the audio chunk: "data : 384000 (should be 200000)".
std::string shortfallIn(SNDFILE* file) {
    char log[16384] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        char chunk[8] = {};
        long long promised = 0;
        long long held = 0;
        if (std::sscanf(line.c_str(), " %7s : %lld (should be %lld)", chunk, &promised, &held) ==
                3 &&
            (std::strcmp(chunk, "data") == 0 || std::strcmp(chunk, "SSND") == 0) && promised > held)
            return std::string("its ") + chunk + " chunk promises " + std::to_string(promised) +
                   " bytes, the file holds " + std::to_string(held);
    }
    return "";
}

// Frames to the end of the stream, read through from the start; the file is left at its start.
sf_count_t countFrames(SNDFILE* file, int channels) {
    std::vector<float> block(static_cast<size_t>(4096 * channels));
    sf_count_t frames = 0;
    for (sf_count_t got; (got = sf_readf_float(file, block.data(), 4096)) > 0;) frames += got;
    sf_seek(file, 0, SEEK_SET);
    return frames;
}

}  // namespace

AudioReader::AudioReader(const std::string& path) : path_(path) {
    // libsndfile reports a missing file and a file it cannot decode alike; tell them apart.
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) throw RenderError("cannot read " + quoted(path) + ": " + std::strerror(errno));
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        close(fd);
        throw RenderError("cannot read " + quoted(path) + ": it is a directory");
    }
    file_ = sf_open_fd(fd, SFM_READ, &info_, SF_TRUE);
    if (file_ == nullptr)
        throw RenderError(quoted(path) + " is not an audio file we can read (" +
                          sf_strerror(nullptr) + ")");
    if (info_.channels > 2) {
        sf_close(file_);
        throw RenderError(quoted(path) + " has " + std::to_string(info_.channels) +
                          " channels: only mono and stereo files are rendered");
    }
    shortfall_ = shortfallIn(file_);
    if (info_.frames == SF_COUNT_MAX) info_.frames = countFrames(file_, info_.channels);
}

AudioReader::~AudioReader() { sf_close(file_); }

int64_t AudioReader::read(float* interleaved, int64_t count) {
    const sf_count_t got = sf_readf_float(file_, interleaved, count);
    if (got < count && sf_error(file_) != SF_ERR_NO_ERROR)
        throw RenderError("reading " + quoted(path_) + " failed: " + sf_strerror(file_));
    return got;
}

AudioWriter::AudioWriter(const std::string& target, int channels, int sampleRate,
                         const OutputFormat& format)
    : target_(target), container_(format.sndfileFormat & SF_FORMAT_TYPEMASK) {
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string pattern = dir + "." + base + ".part-XXXXXX";
    const int fd = mkstemp(&pattern[0]);
    if (fd < 0) throw RenderError("cannot write " + quoted(target) + ": " + std::strerror(errno));
    temporary_ = pattern;
    watchInterrupts(temporary_);
    // mkstemp makes the file private; the result gets the permissions of the file it replaces,
    // or the usual ones.
    struct stat replaced {};
    if (stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
        fchmod(fd, replaced.st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }

    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = format.sndfileFormat;
    file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (file_ == nullptr) {
        const std::string why = sf_strerror(nullptr);  // libsndfile has closed fd
        discard();
        throw RenderError("cannot write " + quoted(target) + ": " + why);
    }
    // Integer samples beyond full scale are clipped rather than wrapped around.
    if (format.integer) sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // libFLAC chooses its linear prediction routines by the processor (AVX2 and FMA or not) and
    // then now and then encodes a block differently. Its fixed predictors (level 2 of 0 to 8)
    // are integer arithmetic: the same bytes on every processor, for files a few % larger.
    if (container_ == SF_FORMAT_FLAC) {
        double level = kFlacFixedPredictors;
        sf_command(file_, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    }
}

AudioWriter::~AudioWriter() {
    if (!committed_) discard();
}

void AudioWriter::write(const float* interleaved, int64_t count) {
    if (sf_writef_float(file_, interleaved, count) != count)
        throw RenderError("writing " + quoted(target_) + " failed: " + sf_strerror(file_));
}

void AudioWriter::commit() {
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (closed != 0) throw RenderError("writing " + quoted(target_) + " failed");
    // libsndfile writes the clock into two formats; the same render must give the same bytes.
    if (container_ == SF_FORMAT_OGG) setOggSerialFromContent(temporary_);
    if (container_ == SF_FORMAT_WAV || container_ == SF_FORMAT_WAVEX ||
        container_ == SF_FORMAT_RF64 || container_ == SF_FORMAT_AIFF)
        clearPeakTime(temporary_);
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw RenderError("cannot write " + quoted(target_) + ": " + std::strerror(errno));
    committed_ = true;
    stopWatching();
}

void AudioWriter::discard() {
    if (file_ != nullptr) sf_close(file_);
    file_ = nullptr;
    unlink(temporary_.c_str());
    stopWatching();
}

}  // namespace render
