// The render tool from the outside: its command line, the files it writes and the ones it
// refuses, run as a user runs it.
#include <elf.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Holds one decoded file: libsndfile's description of it next to all its samples as floats. A
// default-made Audio has zero frames and no samples, which is what readAudio returns when a file
// does not open.
struct Audio {
    SF_INFO info{};
    std::vector<float> samples;  // interleaved
    float at(sf_count_t frame, int channel) const {
        // Samples lie frame by frame, so frame 100, channel 1 of a stereo file is element 100 * 2
        // + 1 = 201. The index is not checked against the size: assert the frame count before
        // reading many frames.
        return samples[static_cast<size_t>(frame * info.channels + channel)];
    }
};

// Makes the input files by calling sample for each frame and, within it, for each channel in turn.
// The values are given as floats and libsndfile converts them to the sample width in format, so a
// 16-bit file holds rounded values. Zero frames is allowed and gives a file with a header and no
// audio. It returns nothing because ASSERT_NE needs a void function.
void writeAudio(const fs::path& path, int format, int channels, int rate, sf_count_t frames,
                const std::function<float(sf_count_t, int)>& sample) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // With no handle to ask, sf_strerror(nullptr) gives the reason the last open failed.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> data;
    for (sf_count_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) data.push_back(sample(f, c));
    // The count is in frames, not samples: libsndfile takes frames * channels floats from data,
    // exactly what the loop pushed.
    sf_writef_float(file, data.data(), frames);
    // Closing also brings the sizes in the header up to date, so the file must be closed before
    // the tool or readAudio opens it.
    sf_close(file);
}

// Decodes a whole file to floats, whatever its sample width. Integer formats come back scaled to
// -1..1, so results in different formats compare directly with the input.
Audio readAudio(const fs::path& path) {
    Audio audio;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &audio.info);
    // A function that returns a value cannot use ASSERT_, so a file that does not open comes back
    // without samples, and the caller's check of the frame count is what fails.
    if (file == nullptr) return audio;
    audio.samples.resize(static_cast<size_t>(audio.info.frames * audio.info.channels));
    sf_readf_float(file, audio.samples.data(), audio.info.frames);
    sf_close(file);
    return audio;
}

// Returns the bytes of a file as they are, zeros included, which lets it serve for audio as well
// as text. A file that cannot be opened gives an empty string, the same as an empty file, so
// callers that compare two results should also check that there is something in them.
std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What one run of the tool left behind for a test to check. The two streams share one string, so a
// test that expects exact output also catches a stray line on either of them.
struct ToolRun {
    int status;
    std::string output;  // standard output and standard error together
};

// Makes one shell word of any text by putting it in single quotes. A quote inside closes the
// quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty word becomes
// '', so the cases with an empty program value still pass an argument to the tool.
std::string shellQuoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The shell words that load a library into the tool ahead of the others. An instrumented tool
// would refuse a library loaded ahead of its sanitizer's.
std::string preloading(const std::string& library) {
    // The ${...:+...} form keeps options already set in the environment and adds the colon only
    // when there are some: a=1 becomes a=1:verify_asan_link_order=0, and an unset variable leaves
    // just the last part. Both assignments stand before a command word, so they hold for that
    // command alone and not for the shell that starts it.
    return "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 LD_PRELOAD=" +
           shellQuoted(library);
}

// prefix: shell words run before the tool, such as "cd DIR &&" or "HOME=DIR".
ToolRun runTool(const std::vector<std::string>& args, const std::string& prefix = "",
                const std::string& tool = RENDER_TOOL_PATH) {
    // The prefix goes in unquoted, because the shell must read it as assignments or a cd, while
    // the tool and each argument are quoted and arrive unchanged. A caller that puts a path into
    // the prefix must quote it first.
    std::string command = prefix + " " + shellQuoted(tool);
    for (const std::string& a : args) command += " " + shellQuoted(a);
    // Joins standard error to the pipe, which popen alone would not read. Tests rely on it for the
    // refusals, which they look for in the same string.
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    // Output is read to its end before pclose waits for the process; waiting first could hang once
    // a long listing filled the pipe.
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    const int status = pclose(pipe);
    // -1 stands for a shell that did not exit normally. It matches neither 0 nor 1, so a crash
    // cannot pass for a success or for a refusal.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Gives each test its own new directory holding one short mono input, and removes it afterwards.
// strayFiles and snapshot are the two ways to look at that directory after a run: the first asks
// for unexpected names, the second for any change in content, kind or permissions.
class RenderTool : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X characters, so the pattern must be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/render_test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        mono = dir / "mono.wav";
        out = dir / "out.wav";
        // 1000 frames at 48 kHz last about 0.02 s, the time the tool's messages show. The sine is
        // rounded to 16 bits when written, so tests compare results with the file read back and
        // not with this formula.
        writeAudio(mono, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 1000,
                   [](sf_count_t f, int) { return 0.5f * std::sin(0.05f * f); });
    }
    // Removes links themselves and not what they point to, so a test may leave links in the
    // directory.
    void TearDown() override { fs::remove_all(dir); }

    // Files in the directory other than the ones a test made: a leftover temporary file shows.
    std::vector<std::string> strayFiles(const std::vector<fs::path>& expected) const {
        std::vector<std::string> stray;
        // Only the top level is looked at. Paths are compared as written, so an expected path must
        // be built from dir, as mono and out are; another spelling of the same file would count as
        // stray.
        for (const auto& entry : fs::directory_iterator(dir)) {
            bool known = false;
            for (const fs::path& e : expected) known = known || entry.path() == e;
            if (!known) stray.push_back(entry.path().filename());
        }
        return stray;
    }

    // Every entry under the directory with what it holds: a file's permissions and a hash of its
    // bytes, a link's target. A refusal must leave it as it was: no temporary file, nothing
    // changed.
    std::map<std::string, std::string> snapshot() const {
        // A map keeps its entries sorted by path, so two snapshots compare equal whatever order
        // the directory is read in. Times are not recorded: a file rewritten with the same bytes
        // and permissions counts as unchanged.
        std::map<std::string, std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            // symlink_status looks at the entry itself. Plain status would follow a link and
            // describe its target, so a link replaced by a regular file with the same bytes would
            // go unnoticed.
            const fs::file_status status = entry.symlink_status();
            std::string& held = entries[entry.path().string()];
            // Links are sorted out first, and regular files come last, because only those may have
            // their contents read: opening a FIFO that has no writer would block the test.
            if (fs::is_symlink(status))
                held = "link to " + fs::read_symlink(entry.path()).string();
            else if (fs::is_directory(status))
                held = "directory";
            // A FIFO, socket or device node is never opened: its kind is what must stay.
            else if (!fs::is_regular_file(status))
                held = "kind " + std::to_string(static_cast<int>(status.type()));
            else
                held = std::to_string(static_cast<int>(status.permissions())) + " " +
                       std::to_string(std::hash<std::string>{}(fileText(entry.path())));
        }
        return entries;
    }

    fs::path dir;
    fs::path mono;
    // Only a name at first: SetUp does not create the file, so a test that needs an earlier output
    // writes one itself.
    fs::path out;
};

// ---------------------------------------------------------------------------------------------
// Refusals: one line on standard error, a non-zero exit, and every file as it was, the input and
// an earlier output included, with no temporary file left beside them.

struct Refusal {
    // Names the case in a failure's trace, and in the note printed when it is skipped.
    const char* why;
    std::vector<std::string> args;  // "{in}", "{out}", "{dir}", "{fixture}"... are replaced
    // Searched for anywhere in the output, after its placeholders are replaced like those of args,
    // so a row can quote the whole message or only the part that matters.
    const char* message;            // part of the one-line error
    bool deviceNode = false;        // needs device nodes, which only root may make
};

// Each row is one command line that must fail without touching a file. All rows run against the
// same directory, so the files they name must be made in the test before the first snapshot. In
// the AIFF row the 384 input frames and 3600 * 384000 of tail make 1382400384 frames; at 8 bytes
// each that is 11059203072 bytes, the 10.30 GiB in the message.
const Refusal kRefusals[] = {
    {"missing input",
     {"{dir}/absent.wav", "{out}"},
     "cannot read \"{dir}/absent.wav\": No such file"},
    {"a directory as input", {"{dir}/sub", "{out}"}, "it is a directory"},
    {"a text file as input", {"{dir}/text.wav", "{out}"}, "is not an audio file we can read"},
    {"three channels", {"{dir}/three.wav", "{out}"}, "has 3 channels: only mono and stereo"},
    {"an input without frames",
     {"{dir}/empty.wav", "{out}"},
     "\"{dir}/empty.wav\" holds no audio frames: nothing to render"},
    {"output into a missing directory", {"{in}", "{dir}/none/out.wav"}, "cannot write"},
    {"output is the input", {"{in}", "{in}"}, "\"{in}\" is the input file"},
    {"output is the input by another path",
     {"{in}", "{dir}/./mono.wav"},
     "\"{dir}/./mono.wav\" is the input file"},
    {"output a symbolic link to the input",
     {"{in}", "{dir}/link.wav"},
     "\"{dir}/link.wav\" is the input file"},
    {"output a hard link to the input",
     {"{in}", "{dir}/hard.wav"},
     "\"{dir}/hard.wav\" is the input file"},
    {"input a symbolic link to the output",
     {"{dir}/link.wav", "{in}"},
     "\"{in}\" is the input file"},
    {"a read-only output without --force",
     {"{in}", "{dir}/readonly.wav"},
     "\"{dir}/readonly.wav\" is read-only: --force replaces it"},
    // The final rename would put a regular file in their place.
    {"output a directory",
     {"{in}", "{dir}/folder.wav"},
     "\"{dir}/folder.wav\" is not a regular file (a directory): give a file name for OUTPUT"},
    {"output a FIFO",
     {"{in}", "{dir}/fifo.wav"},
     "\"{dir}/fifo.wav\" is not a regular file (a FIFO)"},
    {"output a link to a FIFO",
     {"{in}", "{dir}/to-fifo.wav"},
     "\"{dir}/to-fifo.wav\" is not a regular file (a FIFO)"},
    {"output a socket",
     {"{in}", "{dir}/socket.wav"},
     "\"{dir}/socket.wav\" is not a regular file (a socket)"},
    {"output a link to a character device",
     {"{in}", "{dir}/to-null.wav"},
     "\"{dir}/to-null.wav\" is not a regular file (a character device)",
     true},
    {"output a block device",
     {"{in}", "{dir}/disk.wav"},
     "\"{dir}/disk.wav\" is not a regular file (a block device)",
     true},
    // 1 ms at 384 kHz and an hour's tail, as 32-bit float stereo.
    {"an AIFF output of 4 GiB and more",
     {"-t", "3600", "{dir}/fast.wav", "{dir}/out.aiff"},
     "cannot write \"{dir}/out.aiff\": 10.30 GiB of samples pass the 4 GiB an AIFF file holds; "
     "name a .w64 OUTPUT, or .wav (written as RF64)"},
    // libsndfile itself refuses to open the file: FLAC holds rates up to 655350 Hz.
    {"a FLAC output at 1 MHz",
     {"{dir}/mega.wav", "{dir}/out.flac"},
     "cannot write \"{dir}/out.flac\": "},
    {"an extension of no format we write",
     {"{in}", "{dir}/out.mp3"},
     "\".mp3\" is not a format this tool writes (.wav, .w64, .aiff, .flac or .ogg)"},
    {"no extension", {"{in}", "{dir}/out"}, "no extension to name its format"},
    {"FLAC asked for float",
     {"--bits", "32", "{in}", "{dir}/out.flac"},
     "FLAC holds 16- or 24-bit samples, not 32-bit float"},
    {"OGG Vorbis asked for a width",
     {"--pcm24", "{in}", "{dir}/out.ogg"},
     "OGG Vorbis is lossy: it takes no --bits or --pcm24"},
    {"a width no format has", {"--bits=20", "{in}", "{out}"}, "--bits takes 16, 24 or 32, not 20"},
    {"program number past the end",
     {"-p", "17", "{in}", "{out}"},
     "program 17 does not exist: the plug-in has programs 0 to 16"},
    {"negative program number",
     {"-p", "-1", "{in}", "{out}"},
     "program -1 does not exist: the plug-in has programs 0 to 16"},
    {"empty program", {"-p", "", "{in}", "{out}"}, "-p needs a value, not \"\""},
    {"empty program, attached",
     {"--program=", "{in}", "{out}"},
     "--program needs a value, not \"\""},
    {"unknown program name", {"-p", "Mega Sub", "{in}", "{out}"}, "unknown program \"Mega Sub\""},
    {"unknown parameter id", {"{in}", "{out}", "sub3=10"}, "unknown parameter id \"sub3\""},
    {"no id before =", {"{in}", "{out}", "=10"}, "is not of the form id=value"},
    {"a setting without its =",
     {"{in}", "{out}", "sub1"},
     "\"sub1\" after INPUT and OUTPUT: expected id=value"},
    {"above the range",
     {"{in}", "{out}", "filter=20000"},
     "filter=20000: out of range 150 to 12000 Hz"},
    {"a parameter given twice",
     {"{in}", "{out}", "sub1=10", "filter=900", "SUB1=90"},
     "sub1 is given twice (sub1=10 and SUB1=90): give each parameter once"},
    {"below the range", {"{in}", "{out}", "out=-30"}, "out=-30: out of range -24 to 12 dB"},
    {"not a number", {"{in}", "{out}", "sub1=lots"}, "sub1=lots: not a number"},
    {"a unit after the number", {"{in}", "{out}", "filter=900Hz"}, "filter=900Hz: not a number"},
    {"not a number: nan", {"{in}", "{out}", "dry=nan"}, "dry=nan: not a number"},
    {"choice label not offered",
     {"{in}", "{out}", "mode=Loose"},
     "mode=Loose: not one of Smooth, Tight"},
    {"choice index past the end", {"{in}", "{out}", "up1int=2"}, "not one of Octave, Fifth"},
    {"switch with a number word", {"{in}", "{out}", "freeze=2"}, "expected on or off"},
    {"plug-in file missing",
     {"--plugin", "{dir}/none.so", "{in}", "{out}"},
     "cannot load plug-in \"{dir}/none.so\": No such file or directory"},
    {"plug-in file not a library",
     {"--plugin", "{dir}/text.wav", "{in}", "{out}"},
     "cannot load plug-in \"{dir}/text.wav\": not a shared library"},
    // A bare name is a file in the current folder, not a library found on the search path.
    {"plug-in by a bare name not in the folder",
     {"--plugin", "libc.so.6", "{in}", "{out}"},
     "cannot load plug-in \"libc.so.6\": No such file or directory"},
    {"plug-in for 64-bit ARM",
     {"--plugin", "{dir}/arm64.so", "{in}", "{out}"},
     "it is built for 64-bit ARM (arm64), and this tool runs on x86_64"},
    {"plug-in for 32-bit ARM",
     {"--plugin={dir}/armhf.so", "{in}", "{out}"},
     "it is built for 32-bit ARM (armhf or armel), and this tool runs on x86_64"},
    {"library without the entry point",
     {"--plugin", "{no_entry}", "{in}", "{out}"},
     "no VSTPluginMain: not a VST 2.x plug-in"},
    {"an instrument: no audio inputs",
     {"--plugin", "{instrument}", "{in}", "{out}"},
     "has 0 inputs and 2 outputs: not an audio effect"},
    {"without descriptor: value beyond 0..1",
     {"--plugin", "{fixture}", "{in}", "{out}", "gain=2"},
     "the plug-in does not accept this value (without a descriptor, give 0 to 1)"},
    {"without descriptor: unknown name",
     {"--plugin", "{fixture}", "{in}", "{out}", "volume=1"},
     "unknown parameter id \"volume\""},
    {"block size 0", {"-b", "0", "{in}", "{out}"}, "-b 0 is out of range 1 to 65536"},
    {"block size with a fraction",
     {"--block-size", "1.5", "{in}", "{out}"},
     "--block-size needs a whole number"},
    {"negative tail", {"-t", "-1", "{in}", "{out}"}, "-t -1 is out of range 0 to 3600"},
    {"tail not a number",
     {"--tail", "long", "{in}", "{out}"},
     "--tail needs a number, not \"long\""},
    {"tail not a number, attached", {"-tlong", "{in}", "{out}"}, "-t needs a number, not \"long\""},
    {"option without its value", {"{in}", "{out}", "-p"}, "-p needs a value"},
    {"a switch given a value", {"--list=all"}, "--list takes no value"},
    {"unknown option", {"--gain", "3", "{in}", "{out}"}, "unknown option --gain"},
    {"output file missing", {"{in}"}, "an INPUT and an OUTPUT file are needed"},
    {"a third file", {"{in}", "{out}", "{dir}/text.wav"}, "more than two files given"},
    {"--list with files", {"--list", "{in}"}, "--list takes no files"},
};

// The first bytes of a shared library built for another processor: all the tool reads of it.
void writeForeignElfHeader(const fs::path& path, unsigned char elfClass, uint16_t machine) {
    // The first seven bytes identify the file: four magic bytes, the class (32 or 64 bits), the
    // byte order and the version. What is not set here stays zero.
    unsigned char header[64] = {ELFMAG0,  ELFMAG1,     ELFMAG2,   ELFMAG3,
                                elfClass, ELFDATA2LSB, EV_CURRENT};
    // The file type is a 16-bit field at offset 16 and the machine one at offset 18, the same in
    // 32-bit and 64-bit headers, so one function serves both classes. ET_DYN fits in the low byte.
    header[16] = ET_DYN;
    // Low byte first, to agree with the ELFDATA2LSB set above: EM_AARCH64 is 183, written as 0xb7
    // and then 0x00.
    header[18] = static_cast<unsigned char>(machine & 0xff);
    header[19] = static_cast<unsigned char>(machine >> 8);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the tool is run on it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(header), sizeof header);
}

// A socket file left behind by a closed listener: a kind of file a render must not replace.
void makeSocket(const fs::path& path) {
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, because strcpy also copies the closing zero and the field has a fixed size. A
    // long temporary path fails here and is not written past the end.
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    // An EXPECT, so that a failed bind still goes on to close the descriptor. It is bind that
    // creates the socket file; listen is not needed for that.
    EXPECT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Closing the descriptor does not remove the name from the directory, so the socket file stays
    // for the refusal to find.
    close(listener);
}

// Fills in the placeholders of a row, in its arguments and in its expected message alike, so that
// both name the same temporary paths. Text in braces that is not in the table stays as it is.
std::string expand(std::string text, const fs::path& dir, const fs::path& in, const fs::path& out) {
    const std::pair<std::string, std::string> names[] = {{"{dir}", dir.string()},
                                                         {"{in}", in.string()},
                                                         {"{out}", out.string()},
                                                         {"{fixture}", FIXTURE_EFFECT_PATH},
                                                         {"{instrument}", FIXTURE_INSTRUMENT_PATH},
                                                         {"{no_entry}", FIXTURE_NO_ENTRY_PATH}};
    // Each search starts again from the beginning of the text, so all occurrences are replaced,
    // but a value that contained its own placeholder would never let the loop end.
    for (const auto& [name, value] : names)
        for (size_t at; (at = text.find(name)) != std::string::npos;)
            text.replace(at, name.size(), value);
    return text;
}

// Builds one directory with every file the rows need, takes a snapshot, then runs the rows one
// after another and compares with that first snapshot each time. A row that changes something
// therefore also fails the rows after it: look at the first failure.
TEST_F(RenderTool, RefusesBadInputWithOneLineAndLeavesEveryFileAsItWas) {
    fs::create_directory(dir / "sub");
    fs::create_directory(dir / "folder.wav");
    // The name promises a WAV file and the content is text. Rows use it as an unreadable input, as
    // a plug-in that is not a library and as a third file.
    std::ofstream(dir / "text.wav") << "this is not audio\n";
    writeAudio(dir / "three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 44100, 100,
               [](sf_count_t, int) { return 0.1f; });
    writeAudio(dir / "empty.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 0,
               [](sf_count_t, int) { return 0.0f; });
    // The target is relative to the folder of the link, so it leads to mono.wav whatever folder
    // the tool is started in.
    fs::create_symlink("mono.wav", dir / "link.wav");
    // A hard link has a path of its own and nothing in it points to mono.wav; only the identity of
    // the file on disk shows that the two are the same.
    fs::create_hard_link(mono, dir / "hard.wav");
    std::ofstream(dir / "readonly.wav") << "kept";
    // The permissions of a file do not stop a rename over it, since that needs write access to the
    // folder only. The refusal therefore has to come from a check by the tool itself.
    fs::permissions(dir / "readonly.wav", fs::perms::owner_read | fs::perms::group_read);
    writeForeignElfHeader(dir / "arm64.so", ELFCLASS64, EM_AARCH64);
    writeForeignElfHeader(dir / "armhf.so", ELFCLASS32, EM_ARM);
    writeAudio(dir / "fast.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 384000, 384,
               [](sf_count_t, int) { return 0.1f; });
    writeAudio(dir / "mega.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1000000, 100,
               [](sf_count_t, int) { return 0.1f; });
    ASSERT_EQ(mkfifo((dir / "fifo.wav").c_str(), 0644), 0);
    fs::create_symlink("fifo.wav", dir / "to-fifo.wav");
    makeSocket(dir / "socket.wav");
    // Nodes of our own, never the system's /dev/null: were the refusal to fail, that would be
    // replaced.
    const bool deviceNodes = mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                             mknod((dir / "disk.wav").c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0;
    // The link is made even where mknod was refused and then points to nothing. That does no harm
    // here, because the rows that need a device node are skipped in that case.
    fs::create_symlink("null", dir / "to-null.wav");
    // Puts an earlier result at the output name, so the rows that give {out} also show that a
    // refused run leaves it alone.
    std::ofstream(out) << "earlier result";
    // Taken after the last file is made; anything created later would look like a change made by
    // the tool.
    const auto before = snapshot();
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.why);
        // Both nodes must have been made for either row to run. The skip is printed so that a run
        // without root does not look like full cover.
        if (r.deviceNode && !deviceNodes) {
            std::printf("skipped, mknod is refused here (not root?): %s\n", r.why);
            continue;
        }
        std::vector<std::string> args;
        for (const std::string& a : r.args) args.push_back(expand(a, dir, mono, out));
        const ToolRun run = runTool(args);
        EXPECT_EQ(run.status, 1);
        // rfind with position 0 can match only at the very start, so this checks that the line
        // begins with the tool's name.
        EXPECT_EQ(run.output.rfind("velmorax_render: ", 0), 0u) << run.output;
        EXPECT_NE(run.output.find(expand(r.message, dir, mono, out)), std::string::npos)
            << run.output;
        // Exactly one newline: a usage text or a second message after the error would fail here.
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        // Compared inside the loop, so that the trace names the row that made the change.
        EXPECT_EQ(snapshot(), before);
    }
}

// ---------------------------------------------------------------------------------------------
// Rendering through the fixture: exact samples show the block loop, the tail and the settings.

TEST_F(RenderTool, FeedsMonoToBothInputsInOddBlocksAndAppendsTheTail) {
    // A gain of 0.25 makes the fixture multiply by 2 * 0.25 = 0.5. Blocks of 7 fit neither length:
    // 1000 is 142 blocks and 6 frames, and 1480 is 211 blocks and 3 frames, so a loop that handles
    // only full blocks would lose or shift samples.
    const ToolRun run = runTool({"--plugin", FIXTURE_EFFECT_PATH, "-b", "7", "-t", "0.01",
                                 mono.string(), out.string(), "gain=0.25"});
    ASSERT_EQ(run.status, 0) << run.output;
    const Audio input = readAudio(mono);
    const Audio result = readAudio(out);
    ASSERT_EQ(result.info.channels, 2);
    ASSERT_EQ(result.info.frames, 1000 + 480);  // 10 ms at 48 kHz
    EXPECT_EQ(result.info.samplerate, 48000);
    EXPECT_EQ(result.info.format, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);
    for (sf_count_t f = 0; f < result.info.frames; ++f) {
        // Exact comparison works because halving a float loses nothing and the output is written
        // as float. The fixture keeps no earlier samples, so its tail must be pure zeros.
        const float expected = f < 1000 ? 0.5f * input.at(f, 0) : 0.0f;
        ASSERT_EQ(result.at(f, 0), expected) << "frame " << f;
        ASSERT_EQ(result.at(f, 1), expected) << "frame " << f;
    }
    EXPECT_EQ(strayFiles({mono, out}), std::vector<std::string>{});
}

TEST_F(RenderTool, AppliesTheProgramThenTheParameters) {
    struct Case {
        const char* why;
        std::vector<std::string> settings;
        // The fixture's 2 * gain: program 1, Quiet, sets 0.25 and gives 0.5, while Gain=0.5 after
        // it goes back to 1. Were the program applied after the parameter, that case would give
        // 0.5.
        float factor;
        // The input's length unless a case asks for a tail: 0.01 s at 48 kHz adds 480 frames,
        // hence 1480.
        sf_count_t frames = 1000;
    } cases[] = {
        {"plug-in's own start", {}, 1.0f},
        {"program by number", {"-p", "1"}, 0.5f},
        {"program by number, attached", {"-p1"}, 0.5f},
        {"program by number, long form with =", {"--program=1"}, 0.5f},
        {"program by name, any case", {"--program", "quiet"}, 0.5f},
        {"parameter after the program wins", {"-p", "Quiet", "Gain=0.5"}, 1.0f},
        {"normalised value without a descriptor", {"gain=0"}, 0.0f},
        {"tail, long form with = (the last tail given wins)", {"--tail=0.01"}, 1.0f, 1480},
        {"tail, attached", {"-t0.01"}, 1.0f, 1480},
    };
    const Audio input = readAudio(mono);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A tail of 0 is set first, so the cases with a tail also show that a later option
        // replaces an earlier one.
        std::vector<std::string> args{"--plugin", FIXTURE_EFFECT_PATH, "-t",
                                      "0",        mono.string(),       out.string()};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        const ToolRun run = runTool(args);
        ASSERT_EQ(run.status, 0) << run.output;
        const Audio result = readAudio(out);
        ASSERT_EQ(result.info.frames, c.frames);
        // One frame is enough to read the factor, as long as the input is not near zero there: at
        // frame 100 the sine is sin(5), so the sample is about -0.48.
        EXPECT_EQ(result.at(100, 0), c.factor * input.at(100, 0));
    }
}

TEST_F(RenderTool, ReadsEachFormatAndKeepsStereoSides) {
    struct Case {
        const char* name;
        int format;
        int rate;
    } cases[] = {
        {"in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 22050},
        {"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 96000},
        {"in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path in = dir / c.name;
        // The sides differ in sign and in size: at frame 9 they are 0.225 and -0.45. Swapped,
        // mixed or copied channels would therefore all show.
        writeAudio(in, c.format, 2, c.rate, 300, [](sf_count_t f, int ch) {
            return (ch == 0 ? 0.25f : -0.5f) * (f % 10) / 10.0f;
        });
        const ToolRun run = runTool(
            {"--plugin", FIXTURE_EFFECT_PATH, "--pcm24", "-t", "0", in.string(), out.string()});
        ASSERT_EQ(run.status, 0) << run.output;
        const Audio input = readAudio(in);
        const Audio result = readAudio(out);
        // Integer WAV keeps the plain header; the extensible one is expected for float output
        // only.
        EXPECT_EQ(result.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
        EXPECT_EQ(result.info.samplerate, c.rate);
        ASSERT_EQ(result.info.frames, 300);
        // One step of a 24-bit sample is allowed for rounding on output. The result is compared
        // with the input as read back, so the rounding of the input file itself does not count.
        for (sf_count_t f = 0; f < 300; ++f)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_NEAR(result.at(f, ch), input.at(f, ch), 1.0 / (1 << 23)) << f << " " << ch;
    }
}

TEST_F(RenderTool, WritesTheFormatTheExtensionNamesAndSaysWhatItWrote) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int format;
        const char* description;
        // Zero where float samples pass through unchanged, one step of the sample width for
        // integer formats, and a wide margin for OGG Vorbis, which is lossy. The fixture starts at
        // unity gain, so the samples should match the input.
        double tolerance;  // of the samples read back
    } cases[] = {
        // Float WAV carries the extensible header, whose fmt chunk has the extended part.
        {"out.wav", {}, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, "WAV, 32-bit float", 0.0},
        {"out.wav",
         {"--pcm24"},
         SF_FORMAT_WAV | SF_FORMAT_PCM_24,
         "WAV, 24-bit integer",
         1.0 / (1 << 23)},
        {"out.wav",
         {"--bits", "16"},
         SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         "WAV, 16-bit integer",
         1.0 / (1 << 15)},
        {"out.w64", {}, SF_FORMAT_W64 | SF_FORMAT_FLOAT, "WAVE64, 32-bit float", 0.0},
        {"out.aiff", {}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "AIFF, 32-bit float", 0.0},
        {"OUT.AIF",
         {"--bits=24"},
         SF_FORMAT_AIFF | SF_FORMAT_PCM_24,
         "AIFF, 24-bit integer",
         1.0 / (1 << 23)},
        {"out.flac",
         {},
         SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
         "FLAC, 24-bit integer",
         1.0 / (1 << 23)},
        {"out.flac",
         {"--bits", "16"},
         SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
         "FLAC, 16-bit integer",
         1.0 / (1 << 15)},
        {"out.ogg", {}, SF_FORMAT_OGG | SF_FORMAT_VORBIS, "OGG Vorbis", 0.05},
    };
    const Audio input = readAudio(mono);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.description);
        const fs::path target = dir / c.name;
        std::vector<std::string> args{"--plugin", FIXTURE_EFFECT_PATH, "-t",
                                      "0",        mono.string(),       target.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun run = runTool(args);
        ASSERT_EQ(run.status, 0) << run.output;
        // The whole output is compared, so any extra line fails. 1000 frames at 48000 Hz are
        // 0.0208 s, shown as 0.02.
        EXPECT_EQ(run.output, "wrote \"" + target.string() +
                                  "\": 1000 frames, 0.02 s at 48000 Hz, 2 channels (" +
                                  c.description + ")\n");
        const Audio result = readAudio(target);
        EXPECT_EQ(result.info.format, c.format);
        ASSERT_EQ(result.info.frames, 1000);
        for (sf_count_t f = 0; f < 1000; ++f)
            ASSERT_NEAR(result.at(f, 1), input.at(f, 0), c.tolerance) << "frame " << f;
        // Several cases share a name; removing the file makes each one create its output anew.
        fs::remove(target);
    }
    const ToolRun quiet =
        runTool({"--plugin", FIXTURE_EFFECT_PATH, "-q", mono.string(), out.string()});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.output, "");
}

// A render a day later gives the same bytes in every format and width the tool writes: no time
// of writing (the PEAK chunk of float WAV and AIFF) and no serial number drawn from the clock
// (an Ogg stream's).
TEST_F(RenderTool, WritesTheSameBytesAtAnotherTime) {
    // Used as a prefix it changes the clock of one command only. 90061 s is a little more than a
    // day.
    const std::string later = "CLOCK_SHIFT_SECONDS=90061 " + preloading(CLOCK_SHIFT_PATH);
    // Runs date through the same helper to prove that the shift takes effect. If the library were
    // not loaded, the comparisons below would pass without testing anything.
    const ToolRun now = runTool({"+%s"}, "", "date");
    const ToolRun shifted = runTool({"+%s"}, later, "date");
    // The 5 s allow for the time that passes between the two calls.
    ASSERT_NEAR(std::stoll(shifted.output) - std::stoll(now.output), 90061, 5) << "no shift";

    // Two seconds of changing stereo, so that the Ogg stream and the FLAC file span many pages
    // and frames.
    const fs::path in = dir / "in.wav";
    writeAudio(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 96000, [](sf_count_t f, int c) {
        // The right side has twice the frequency of the left. The second term looks like noise but
        // is worked out from the frame number alone, passing through all 1000 steps before it
        // repeats, so the input is the same on every run.
        return 0.4f * std::sin(0.01f * f * (1 + c)) +
               0.1f * static_cast<float>(f * 7919 % 1000) / 1000.0f;
    });
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"out.wav", "32"},  {"out.wav", "24"},  {"out.wav", "16"},  {"out.w64", "32"},
        {"out.w64", "24"},  {"out.w64", "16"},  {"out.aiff", "32"}, {"out.aiff", "24"},
        {"out.aiff", "16"}, {"out.flac", "24"}, {"out.flac", "16"}, {"out.ogg", nullptr},
    };
    for (const auto& [name, bits] : cases) {
        SCOPED_TRACE(std::string(name) + " " + (bits == nullptr ? "" : bits));
        std::vector<std::string> args{"--plugin", FIXTURE_EFFECT_PATH, "-q", in.string()};
        // OGG Vorbis has no width here, because the tool refuses --bits for it.
        if (bits != nullptr) args.insert(args.end(), {"--bits", bits});
        std::string bytes[2];
        for (int run = 0; run < 2; ++run) {
            // The run number goes in front of the name, giving 0out.ogg and 1out.ogg, so both
            // results exist side by side and the extension still names the format.
            const fs::path target = dir / (std::to_string(run) + name);
            // The target is added for one run and taken off again, so both runs have the same
            // arguments except for the output name.
            args.push_back(target.string());
            const ToolRun result = runTool(args, run == 0 ? "" : later);
            args.pop_back();
            ASSERT_EQ(result.status, 0) << result.output;
            bytes[run] = fileText(target);
        }
        // Guards the comparison below: two empty strings, as fileText gives for files it cannot
        // open, would be equal too.
        EXPECT_GT(bytes[0].size(), 1000u);
        // Compared with == inside EXPECT_TRUE so that a difference does not print both binary
        // files.
        EXPECT_TRUE(bytes[0] == bytes[1]) << "the files differ";
    }
    // The rewritten Ogg stream still reads: its pages' checksums hold.
    EXPECT_EQ(readAudio(dir / "0out.ogg").info.frames, 96000);
}

// A cut-off copy: libsndfile reads up to where the file ends, and the tool says so.
TEST_F(RenderTool, WarnsOfACutShortInputAndRendersWhatItHolds) {
    struct Case {
        const char* name;
        int format;
        // 192000 mono frames of 2 bytes make the 384000 promised, and cutting 92000 frames takes
        // off 184000 bytes, which leaves 200000. The AIFF figures are each 8 higher.
        const char* promise;  // what the warning quotes of the header
    } cases[] = {
        {"cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         "its data chunk promises 384000 bytes, the file holds 200000"},
        // The sound data chunk counts its 8-byte offset and block size fields too.
        {"cut.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
         "its SSND chunk promises 384008 bytes, the file holds 200008"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path in = dir / c.name;
        writeAudio(in, c.format, 1, 48000, 4 * 48000,
                   [](sf_count_t f, int) { return 0.25f * std::sin(0.01f * f); });
        // 100000 of the 192000 frames the header promises stay.
        fs::resize_file(in, fs::file_size(in) - 2 * (192000 - 100000));
        const ToolRun run =
            runTool({"--plugin", FIXTURE_EFFECT_PATH, "-t", "0", in.string(), out.string()});
        ASSERT_EQ(run.status, 0) << run.output;
        // A cut input is a warning and not a refusal: the status is 0 and the warning comes before
        // the usual line. The 100000 frames kept last 2.083 s at 48 kHz, shown as 2.08 in both
        // lines.
        EXPECT_EQ(run.output,
                  "velmorax_render: warning: \"" + in.string() + "\" is cut short: " + c.promise +
                      "; rendering the 2.08 s it holds\n"
                      "wrote \"" +
                      out.string() +
                      "\": 100000 frames, 2.08 s at 48000 Hz, 2 channels (WAV, 32-bit float)\n");
        const Audio input = readAudio(in);
        const Audio result = readAudio(out);
        ASSERT_EQ(result.info.frames, 100000);
        // Checks every 997th frame, 101 of them spread over the whole length, with exact equality
        // because the fixture is at unity gain and the output is float.
        for (sf_count_t f = 0; f < 100000; f += 997)
            ASSERT_EQ(result.at(f, 0), input.at(f, 0)) << "frame " << f;
        EXPECT_EQ(strayFiles({mono, in, out}), std::vector<std::string>{});
        fs::remove(in);
    }
    const ToolRun whole =
        runTool({"--plugin", FIXTURE_EFFECT_PATH, "-t", "0", mono.string(), out.string()});
    // The counterpart: an input whose header tells the truth must not bring the warning.
    EXPECT_EQ(whole.output.find("warning"), std::string::npos) << whole.output;

    // A cut OGG stream has no end libsndfile can find and promises no length: it is counted
    // (not taken as endless, which no AIFF could hold) and rendered without a warning.
    const fs::path ogg = dir / "cut.ogg";
    const fs::path aiff = dir / "out.aiff";
    // Noise, so that the stream spans many pages and half of them stay.
    writeAudio(ogg, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 48000, 4 * 48000, [](sf_count_t f, int) {
        return 0.25f * static_cast<float>(f * 7919 % 1000) / 1000.0f;
    });
    fs::resize_file(ogg, fs::file_size(ogg) / 2);
    const ToolRun cutOgg =
        runTool({"--plugin", FIXTURE_EFFECT_PATH, "-t", "0", "-q", ogg.string(), aiff.string()});
    ASSERT_EQ(cutOgg.status, 0) << cutOgg.output;
    EXPECT_EQ(cutOgg.output, "");
    const sf_count_t held = readAudio(aiff).info.frames;
    // Half of the bytes is not exactly half of the time in a compressed stream, so the bounds are
    // wide: more than 1 s and less than 3 s of the original 4 s.
    EXPECT_GT(held, 48000);
    EXPECT_LT(held, 3 * 48000);
}

TEST_F(RenderTool, ReplacesAnExistingOutputKeepingItsPermissionsAndLinks) {
    const fs::perms privateFile = fs::perms::owner_read | fs::perms::owner_write;
    const fs::perms readOnly =
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    struct Case {
        const char* why;
        // Runs just before its own case and not while the table is built, so the cases do not
        // disturb each other's files.
        std::function<void()> prepare;  // makes {dir}/out.wav what the case replaces
        std::vector<std::string> options;
        // Differs from out in the link cases, where the audio must arrive at the file the link
        // names.
        fs::path written;  // where the render must land
        // perms::unknown means that the permissions are not checked, as for a file that did not
        // exist before.
        fs::perms perms;
    } cases[] = {
        {"a private file stays private",
         [&] {
             std::ofstream(out) << "old";
             fs::permissions(out, privateFile);
         },
         {},
         out,
         privateFile},
        {"a read-only file with --force, still read-only",
         [&] {
             std::ofstream(out) << "old";
             fs::permissions(out, readOnly);
         },
         {"--force"},
         out,
         readOnly},
        {"a link: the file it points to is replaced, the link stays",
         [&] {
             std::ofstream(dir / "kept.wav") << "old";
             fs::create_symlink("kept.wav", out);
         },
         {},
         dir / "kept.wav",
         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
             fs::perms::others_read},
        {"a dangling link: the file it names is created",
         [&] { fs::create_symlink(dir / "new.wav", out); },
         {},
         dir / "new.wav",
         fs::perms::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ::umask(022);
        // The umask set just before gives files made here mode 0644 whatever the caller's setting,
        // and the link case expects exactly that mode on kept.wav.
        c.prepare();
        std::vector<std::string> args{"--plugin", FIXTURE_EFFECT_PATH, "-t",        "0",
                                      "-q",       mono.string(),       out.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun run = runTool(args);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(readAudio(c.written).info.frames, 1000);
        if (c.written != out) {
            // is_symlink looks at out itself, so it fails if the render put a regular file in
            // place of the link.
            EXPECT_TRUE(fs::is_symlink(out));
        }
        if (c.perms != fs::perms::unknown) {
            EXPECT_EQ(fs::status(c.written).permissions(), c.perms);
        }
        // All three names are tried because remove takes away a link and not its target; a name
        // that does not exist is no error. After this only a leftover temporary file could still
        // be stray.
        for (const fs::path& p : {out, dir / "kept.wav", dir / "new.wav"}) fs::remove(p);
        EXPECT_EQ(strayFiles({mono}), std::vector<std::string>{});
    }
}

// The finished file cannot be moved onto the output name, as when a normal user writes over
// another user's file in a sticky folder (here every rename fails): the tool says so and fails,
// and the earlier output stays, with no temporary file beside it.
TEST_F(RenderTool, AFinishThatCannotRenameFailsAndKeepsTheEarlierOutput) {
    std::ofstream(out) << "earlier result";
    const auto before = snapshot();
    // The rendering itself succeeds here and only the last step fails, so the snapshot below shows
    // that the finished temporary file is cleaned up as well.
    const ToolRun run =
        runTool({"--plugin", FIXTURE_EFFECT_PATH, "-t", "0", mono.string(), out.string()},
                preloading(RENAME_FAILS_PATH));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              "velmorax_render: cannot write \"" + out.string() + "\": Operation not permitted\n");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(RenderTool, LoadsAPluginByItsBareNameFromTheCurrentFolder) {
    const fs::path fixture = FIXTURE_EFFECT_PATH;
    // The tool starts in the fixture's own folder and gets only a file name. The input and output
    // paths are absolute, so the change of folder does not affect them.
    const ToolRun run =
        runTool({"--plugin", fixture.filename().string(), "-t", "0", mono.string(), out.string()},
                "cd " + shellQuoted(fixture.parent_path().string()) + " &&");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readAudio(out).info.frames, 1000);
}

// A copied or installed tool finds Velmorax beside itself, then in the usual VST folders.
TEST_F(RenderTool, FindsItsPluginBesideItselfThenInTheVstFolders) {
    const fs::path plugin = VELMORAX_PLUGIN_PATH;
    const std::string name = plugin.filename().string();
    // The system folders are searched between ~/.vst and VST_PATH and the test cannot redirect
    // them. A copy installed there would be found in the case that expects none, and before those
    // in VST_PATH.
    for (const char* installed : {"/usr/local/lib/vst/", "/usr/lib/vst/"})
        if (fs::exists(installed + name)) GTEST_SKIP() << installed << name << " is installed here";
    for (const char* sub : {"bin", "home/.vst", "vst1", "vst2"}) fs::create_directories(dir / sub);
    const fs::path tool = dir / "bin" / "velmorax_render";
    // The first place searched is the folder the tool is in, so it is copied to one whose content
    // the test decides.
    fs::copy_file(RENDER_TOOL_PATH, tool);
    // Replaces the user's own HOME and VST_PATH for the run, so plug-ins installed for that user
    // are not found.
    const std::string environment =
        "HOME=" + shellQuoted((dir / "home").string()) +
        " VST_PATH=" + shellQuoted((dir / "vst1").string() + ":" + (dir / "vst2").string());
    struct Case {
        const char* why;
        // The order cases put the small fixture under Velmorax's file name in one folder and the
        // real plug-in in another. The name the listing then shows tells which of the two was
        // loaded.
        std::vector<std::pair<fs::path, fs::path>> copies;  // plug-in file, where it is put
        const char* listed;  // the first words of --list, or of the one-line refusal
    } cases[] = {
        {"nowhere: the refusal names every folder tried and --plugin",
         {},
         "velmorax_render: no {name} found in {dir}/bin, {dir}/home/.vst, /usr/local/lib/vst, "
         "/usr/lib/vst, {dir}/vst1, {dir}/vst2: --plugin PATH names the plug-in to load\n"},
        {"in a VST_PATH folder", {{plugin, dir / "vst2" / name}}, "Velmorax by KAVO318"},
        {"beside the tool before ~/.vst",
         {{FIXTURE_EFFECT_PATH, dir / "home/.vst" / name}, {plugin, dir / "bin" / name}},
         "Velmorax by KAVO318"},
        {"~/.vst before VST_PATH",
         {{FIXTURE_EFFECT_PATH, dir / "home/.vst" / name}, {plugin, dir / "vst1" / name}},
         "Fixture by"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        for (const auto& [from, to] : c.copies) fs::copy_file(from, to);
        const ToolRun run = runTool({"--list"}, environment, tool.string());
        std::string expected = c.listed;
        // {name} is known to this test only, so it is replaced here before expand does the others;
        // 6 is the length of the placeholder.
        for (size_t at; (at = expected.find("{name}")) != std::string::npos;)
            expected.replace(at, 6, name);
        expected = expand(expected, dir, mono, out);
        // Compares just the beginning, since a listing goes on after these words. Output shorter
        // than expected counts as different.
        EXPECT_EQ(run.output.compare(0, expected.size(), expected), 0) << run.output;
        EXPECT_EQ(run.status, c.copies.empty() ? 1 : 0);
        for (const auto& copy : c.copies) fs::remove(copy.second);
    }
}

TEST_F(RenderTool, TakesThePluginsOwnValueTextsWhereItReadsThem) {
    struct Case {
        const char* plugin;
        const char* setting;
        // The fixture that reads texts divides by 200 and then applies twice the gain: 50 becomes
        // 0.25 and a factor of 0.5, and 0.5 becomes 0.0025 and a factor of 0.005. Read as a
        // normalised value, 0.5 would give 1.
        float factor;
        const char* listed;
    } cases[] = {
        // The text is read first: "50" is half of unity, and "0.5" too is a text, not normalised.
        {FIXTURE_READS_TEXT_PATH, "Gain=50", 0.5f,
         "values as the plug-in shows them, or normalised from 0 to 1"},
        {FIXTURE_READS_TEXT_PATH, "Gain=0.5", 0.005f, "values as the plug-in shows them"},
        {FIXTURE_EFFECT_PATH, "Gain=0.25", 0.5f,
         "values are normalised, 0 to 1 only: the plug-in does not read the texts it shows"},
    };
    const Audio input = readAudio(mono);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const ToolRun list = runTool({"--plugin", c.plugin, "--list"});
        EXPECT_NE(list.output.find(c.listed), std::string::npos) << list.output;
        const ToolRun run =
            runTool({"--plugin", c.plugin, "-t", "0", mono.string(), out.string(), c.setting});
        ASSERT_EQ(run.status, 0) << run.output;
        // Allows a small error, because 0.5 / 200 has no exact float value, unlike the powers of
        // two used in the other tests.
        EXPECT_NEAR(readAudio(out).at(100, 0), c.factor * input.at(100, 0), 1e-6);
    }
}

// ---------------------------------------------------------------------------------------------
// Our plug-in, through its descriptor.

// The line of a listing whose first word is the given one.
std::string listingLine(const std::string& listing, const std::string& firstWord) {
    // Compares whole words, after any leading spaces, so asking for 1 does not find the line of
    // 16. Without a match it returns an empty line, in which the caller's searches then fail.
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        if (words >> word && word == firstWord) return line;
    }
    return "";
}

TEST_F(RenderTool, ListsVelmoraxParametersAndProgramsFromThePlugin) {
    // No --plugin is given, so the tool has to find its plug-in by itself.
    const ToolRun run = runTool({"--list"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.rfind(
                  "Velmorax by KAVO318: 16 parameters, 17 programs, 2 inputs, 2 outputs\n", 0),
              0u);
    const std::vector<std::vector<std::string>> rows = {
        // first word, then what the rest of its line shows in order
        {"filter", "Filter", "150 to 12000", "Hz", "12000"},
        {"out", "Output", "-24 to 12", "dB", "0"},
        {"mode", "Mode", "Smooth | Tight", "Smooth"},
        {"freeze", "(unused)", "off | on", "off"},
        {"0", "Sub Layer", "(all defaults)"},
        {"1", "Deep Sub", "sub2=75 sub1=0 filter=900"},  // in parameter order
        {"16", "Fifth Stack", "sub1=50 up1=50 filter=5200 up1int=Fifth"},
    };
    for (const auto& row : rows) {
        const std::string line = listingLine(run.output, row[0]);
        // Each search goes on from the last hit, so the order in the row counts. After a miss this
        // is npos, and the rest of the row fails with it.
        size_t at = 0;
        for (size_t i = 1; i < row.size(); ++i) {
            at = line.find(row[i], at);
            EXPECT_NE(at, std::string::npos) << row[i] << " in: " << line;
        }
    }
}

TEST_F(RenderTool, VelmoraxSettingsReachTheSound) {
    // Each run says what it wrote in its one line and changes no file but the output.
    auto peak = [&](std::vector<std::string> settings) {
        std::vector<std::string> args{mono.string(), out.string()};
        args.insert(args.end(), settings.begin(), settings.end());
        // Removes the result of the previous call, so that the output is new in each run and the
        // earlier snapshot does not contain it.
        fs::remove(out);
        const auto before = snapshot();
        const ToolRun run = runTool(args);
        // EXPECT and not ASSERT, because this lambda returns a value and ASSERT_ can only return
        // from a void function.
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output,
                  "wrote \"" + out.string() +
                      "\": 5096 frames, 0.11 s at 48000 Hz, 2 channels (WAV, 32-bit float)\n");
        auto after = snapshot();
        // erase returns 1 only if the output was there. With that entry gone, the rest must equal
        // the snapshot taken before the run.
        EXPECT_EQ(after.erase(out.string()), 1u);
        EXPECT_EQ(after, before);
        const Audio result = readAudio(out);
        EXPECT_EQ(result.info.channels, 2);
        EXPECT_EQ(result.info.frames, 1000 + 4096);  // the plug-in's own tail by default
        // The largest absolute sample over both channels and the tail, so a result of exactly 0
        // means silence throughout.
        float p = 0.0f;
        for (float s : result.samples) p = std::max(p, std::fabs(s));
        return p;
    };
    EXPECT_GT(peak({}), 0.1f);
    // Mixes a program by name, a choice by label, a switch and a number. The program's own filter
    // value is 5200, so filter=900 is a setting that has to replace one of the program's.
    EXPECT_GT(peak({"-p", "Fifth Stack", "mode=Tight", "freeze=on", "filter=900"}), 0.1f);
    // Every level at zero leaves nothing, so ids did reach their parameters. Every range's bottom
    // and top is taken as written, with no rounding past the end.
    EXPECT_EQ(peak({"dry=0", "sub2=0", "sub1=0", "up1=0", "up2=0", "filter=150", "attack=0",
                    "detune=0", "out=-24"}),
              0.0f);
    // The other end of each range. The text must be accepted at exactly the maximum, where a
    // conversion that rounds upwards would be refused as out of range.
    EXPECT_GT(peak({"dry=100", "sub2=100", "sub1=100", "up1=100", "up2=100", "filter=12000",
                    "attack=100", "detune=50", "out=12"}),
              0.1f);
}

// Without --tail the tool renders the tail the plug-in reports at the file's rate, which grows
// with the voices' distances from 64 kHz on.
TEST_F(RenderTool, DefaultTailIsThePluginsAtTheFilesRate) {
    for (const auto& [rate, tail] : {std::pair{48000, 4096}, {96000, 8192}, {192000, 16384}}) {
        const fs::path in = dir / ("at" + std::to_string(rate) + ".wav");
        writeAudio(in, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, rate, 1000,
                   [](sf_count_t f, int) { return 0.5f * std::sin(0.05f * f); });
        // Neither a plug-in nor a tail is given, so the length depends on what Velmorax reports
        // once it knows the file's rate: 9192 frames in all at 96 kHz, for example.
        const ToolRun run = runTool({in.string(), out.string()});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(readAudio(out).info.frames, 1000 + tail) << "at " << rate << " Hz";
    }
}

// A reported tail of 1 is the interface's "no tail" and 0 reports none: either way the output is
// exactly as long as the input. A longer tail is rendered.
TEST_F(RenderTool, NoTailReportedMeansNoTail) {
    for (const auto& [plugin, frames] : {std::pair{FIXTURE_EFFECT_PATH, 1000},
                                         {FIXTURE_NO_TAIL_PATH, 1000},
                                         {FIXTURE_TAIL_300_PATH, 1300}}) {
        SCOPED_TRACE(plugin);
        // No -t here, unlike most runs of the fixture, because the reported tail is what is
        // tested.
        const ToolRun run = runTool({"--plugin", plugin, mono.string(), out.string()});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(readAudio(out).info.frames, frames);
    }
}

TEST_F(RenderTool, RendersThroughAThirdPartyPlugin) {
    const char* const plugin = "/usr/lib/vst/MaPitchshift-vst.so";
    // Depends on a plug-in installed on the machine, so the test is skipped, not failed, where the
    // file does not exist.
    if (!fs::exists(plugin)) GTEST_SKIP() << plugin << " is not installed (dpf-plugins-vst)";
    const ToolRun list = runTool({"--plugin", plugin, "--list"});
    ASSERT_EQ(list.status, 0) << list.output;
    EXPECT_NE(list.output.find("0 to 1 only: the plug-in does not read the texts it shows"),
              std::string::npos)
        << list.output;
    const ToolRun run = runTool({"--plugin", plugin, mono.string(), out.string(), "-t", "0.1"});
    ASSERT_EQ(run.status, 0) << run.output;
    // Only the length is checked, 0.1 s at 48 kHz being 4800 frames of tail; how this plug-in
    // should sound is not laid down here.
    EXPECT_EQ(readAudio(out).info.frames, 1000 + 4800);
}

}  // namespace
