#include "output_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "render_error.h"

namespace render {

namespace {

// Follows the last component's links one hop at a time; a dangling link ends at the file it
// names, which the render then creates.
std::string followLinks(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        std::string target(static_cast<size_t>(status.st_size) + 256, '\0');
        const ssize_t length = readlink(path.c_str(), &target[0], target.size());
        if (length < 0) return path;
        target.resize(static_cast<size_t>(length));
        const size_t slash = path.rfind('/');
        path = target[0] == '/' || slash == std::string::npos ? target
                                                              : path.substr(0, slash + 1) + target;
    }
    throw RenderError("cannot write \"" + path + "\": " + std::strerror(ELOOP));
}

// By its permission bits as well as by access(), so that root, whom access() lets write
// anything, still keeps its hands off a file someone made read-only.
bool readOnly(const std::string& path, const struct stat& status) {
    return (status.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0;
}

// What a file that is not a regular one is, for the refusal.
const char* kindOf(const struct stat& status) {
    if (S_ISDIR(status.st_mode)) return "a directory";
    if (S_ISCHR(status.st_mode)) return "a character device";
    if (S_ISBLK(status.st_mode)) return "a block device";
    if (S_ISFIFO(status.st_mode)) return "a FIFO";
    if (S_ISSOCK(status.st_mode)) return "a socket";
    return "a file of another kind";
}

}  // namespace

std::string checkedOutputFile(const std::string& output, const std::string& input, bool force) {
    const std::string file = followLinks(output);
    struct stat target {};
    if (stat(file.c_str(), &target) != 0) return file;  // a new file
    struct stat source {};
    if (stat(input.c_str(), &source) == 0 && source.st_dev == target.st_dev &&
        source.st_ino == target.st_ino)
        throw RenderError("\"" + output + "\" is the input file: give another OUTPUT");
    // The rename would put a regular file in the place of a device node or a FIFO, even
    // /dev/null behind a link when run as root.
    if (!S_ISREG(target.st_mode))
        throw RenderError("\"" + output + "\" is not a regular file (" + kindOf(target) +
                          "): give a file name for OUTPUT");
    if (readOnly(file, target) && !force)
        throw RenderError("\"" + output + "\" is read-only: --force replaces it");
    return file;
}

}  // namespace render
