// An Ogg stream names itself by a serial number in every page, which libsndfile draws from the
// clock when it writes. A render must give the same bytes every time, so the written file takes
// a serial number made from its own pages instead.
#pragma once

#include <string>

namespace render {

// Gives every page of the Ogg file at path one serial number, a hash of all the pages' packet
// data, and each page the checksum that goes with it. Throws RenderError when the file cannot be
// read or written, or is not a sequence of whole Ogg pages of one stream.
void setOggSerialFromContent(const std::string& path);

}  // namespace render
