// The plug-in's version: the one number behind the effect record, the LV2 bundle, the render
// tool's --version and the packages (the build reads it from this line).
#pragma once

#include <cstdint>

// Thousands count the major version, the rest the minor one: 2000 is version 2.0.
constexpr int32_t kVelmoraxVersion = 2000;
