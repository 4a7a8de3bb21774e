// Where a render may go: never onto its own input, never over anything but a regular file, never
// over a read-only file unless forced, and through a symbolic link to the file it names, so the
// link stays a link.
#pragma once

#include <string>

namespace render {

// The file to write for the output path: output itself, or the file its symbolic links end at.
// Throws RenderError when that file is the input (by device and inode, whatever the names), is
// not a regular file (a directory, device, FIFO or socket), or is read-only and force is false.
// Nothing is written here.
std::string checkedOutputFile(const std::string& output, const std::string& input, bool force);

}  // namespace render
