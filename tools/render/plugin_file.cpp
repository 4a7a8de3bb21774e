/*
 * Finds the plug-in file and checks, by reading its ELF header, that it matches this process
 * before the loader sees it. findDefaultPlugin walks a list of folders and returns the first
 * readable match without looking inside. checkPluginFile then compares class and machine with
 * those of the running executable, and loadablePath shapes the name for dlopen; the plug-in loader
 * calls these two in that order.
 */
#include "plugin_file.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render_error.h"

namespace render {

namespace {

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// readlink adds no terminating null, so the string is built from the returned length. An empty
// result makes searchFolders leave this folder out.
std::string ownDirectory() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    return directoryOf(std::string(path, static_cast<size_t>(length)));
}

// The order is the priority: a copy beside the tool hides one in ~/.vst, and VST_PATH comes last.
std::vector<std::string> searchFolders() {
    std::vector<std::string> folders;
    const std::string own = ownDirectory();
    if (!own.empty()) folders.push_back(own);
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        folders.push_back(std::string(home) + "/.vst");
    folders.push_back("/usr/local/lib/vst");
    folders.push_back("/usr/lib/vst");
    const std::string list = std::getenv("VST_PATH") ? std::getenv("VST_PATH") : "";
    for (size_t start = 0; start <= list.size();) {
        // The clamp turns "no more colons" into the end of the list, and empty entries are
        // dropped: "/a::/b" adds "/a" and "/b".
        const size_t end = std::min(list.find(':', start), list.size());
        if (end > start) folders.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

// The first bytes of an ELF file: enough for its class and machine.
struct ElfIdentity {
    unsigned char elfClass = 0;
    unsigned machine = 0;
};

// On failure, error tells two cases apart: an errno value when the file did not open, 0 when it
// opened but is no ELF file or is too short.
bool readIdentity(const std::string& path, ElfIdentity& identity, int& error) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        error = errno;
        return false;
    }
    // The machine field sits right after the identification bytes and the two-byte file type, at
    // the same place in 32-bit and 64-bit files.
    unsigned char header[EI_NIDENT + 4] = {};
    const ssize_t got = read(fd, header, sizeof header);
    close(fd);
    error = 0;
    if (got < static_cast<ssize_t>(sizeof header) || std::memcmp(header, ELFMAG, SELFMAG) != 0)
        return false;
    identity.elfClass = header[EI_CLASS];
    const unsigned lo = header[EI_NIDENT + 2], hi = header[EI_NIDENT + 3];
    // The field is stored in the file's own byte order: a little-endian x86_64 file holds 0x3E
    // then 0x00, which gives 62.
    identity.machine = header[EI_DATA] == ELFDATA2MSB ? (lo << 8 | hi) : (hi << 8 | lo);
    return true;
}

std::string processorName(const ElfIdentity& id) {
    // x32 files share the x86_64 machine number and differ only in class, which is why
    // checkPluginFile compares both.
    const bool wide = id.elfClass == ELFCLASS64;
    switch (id.machine) {
        case EM_X86_64:
            return wide ? "x86_64" : "x86_64 (32-bit x32)";
        case EM_386:
            return "32-bit x86 (i386)";
        case EM_AARCH64:
            return "64-bit ARM (arm64)";
        case EM_ARM:
            return "32-bit ARM (armhf or armel)";
        case EM_RISCV:
            return wide ? "64-bit RISC-V" : "32-bit RISC-V";
        default:
            return "processor number " + std::to_string(id.machine);
    }
}

}  // namespace

std::string findDefaultPlugin(const std::string& fileName) {
    std::string tried;
    for (const std::string& folder : searchFolders()) {
        const std::string path = folder + "/" + fileName;
        if (access(path.c_str(), R_OK) == 0) return path;
        tried += (tried.empty() ? "" : ", ") + folder;
    }
    throw RenderError("no " + fileName + " found in " + tried +
                      ": --plugin PATH names the plug-in to load");
}

void checkPluginFile(const std::string& path) {
    const std::string where = "cannot load plug-in \"" + path + "\": ";
    struct stat status {};
    // A directory can be opened for reading, so without this test it would be reported as "not a
    // shared library". A failed stat is passed over, as the open in readIdentity then supplies the
    // reason.
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        throw RenderError(where + "it is a directory");
    ElfIdentity plugin, self;
    int error = 0;
    if (!readIdentity(path, plugin, error))
        throw RenderError(where + (error != 0 ? std::strerror(error) : "not a shared library"));
    if (!readIdentity("/proc/self/exe", self, error)) return;  // the loader will tell
    if (plugin.elfClass != self.elfClass || plugin.machine != self.machine)
        throw RenderError(where + "it is built for " + processorName(plugin) +
                          ", and this tool runs on " + processorName(self));
}

// dlopen searches the library path only for names without a slash, so "fx.so" becomes "./fx.so"
// and "sub/fx.so" stays as it is.
std::string loadablePath(const std::string& path) {
    return path.find('/') == std::string::npos ? "./" + path : path;
}

}  // namespace render
