// The one kind of failure the tools report: a message for the user, printed as one line.
#pragma once

#include <stdexcept>

namespace render {

struct RenderError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace render
